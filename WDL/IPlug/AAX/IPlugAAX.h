#pragma once
// The AAX format class: the plug-in base as an AAX host drives it through our interface layer
// (AaxInterface.h). One object is the plug-in base and the wrapper's effect-parameters object;
// the meter derives from it. It publishes "Master Bypass" only (the meter's settings travel in
// its chunk), takes the host's name, stem formats and sample rate, renders the host's audio
// through the meter, keeps the meter's state in one chunk and answers the transport queries
// from the host's transport.
//
// Threads: construction and destruction under the process-wide construction lock (the creation
// procedure and Release); render (audio thread), host parameter updates, chunks and the
// AudioSuite analysis take the plug lock; the GUI calls run on the host's GUI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/AAX/AaxBase.h"
#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/StateChunk.h"

class IParam;

// What the creation procedure hands to the meter; AAX needs nothing.
struct IPlugAAXInstanceInfo
{
};

// The wrapper's effect-parameters class (the part of IPlugAAX that the host holds).
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
};

// The 8-byte private data of context field 7: the instance's effect-parameters object.
struct AAX_SIPlugPrivateData
{
  AAX_CIPlugParameters* mParameters = nullptr;
};
static_assert(sizeof(AAX_SIPlugPrivateData) == 8);

// The taper of a published double parameter: the IParam's own shape and range.
class AAX_CIPlugTaperDelegate final : public AAX_ITaperDelegate
{
public:
  explicit AAX_CIPlugTaperDelegate(const IParam& param) : mParam(param) {}
  AAX_ITaperDelegate* Clone() const override { return new AAX_CIPlugTaperDelegate(mParam); }
  double GetMaximumValue() const override;
  double GetMinimumValue() const override;
  double ConstrainRealValue(double value) const override;
  double NormalizedToReal(double normalized) const override;
  double RealToNormalized(double real) const override;

private:
  const IParam& mParam;
};

class IPlugAAX : public IPlugBase, public AAX_CIPlugParameters
{
public:
  using InstanceInfo = IPlugAAXInstanceInfo;

  static constexpr bool kIsStandaloneProgram = false;
  static constexpr bool kIsCommandLine = false;
  static constexpr int kBlockSize = 1024;
  static constexpr int32_t kTimerPeriodMs = 20;
  // Ticks per quarter note of the host's transport.
  static constexpr double kTicksPerQuarter = 960000.0;

  explicit IPlugAAX(const InstanceInfo& info = InstanceInfo());
  ~IPlugAAX() override;

  // The channel-configuration id of an input stem-format index, -1 for none. Any thread.
  static int FormatAutoLayoutId(int stemIndex);
  // The IPlugAAX behind an effect-parameters interface (null when it is none).
  static IPlugAAX* FromParameters(AAX_IEffectParameters* parameters);
  // How many objects of the module are alive (instances, GUIs, processors).
  static std::atomic<int>& LiveObjects();

  // ---- Effect parameters ----
  // Destroys the meter under the construction lock.
  void Release() override;
  AAX_Result UpdateParameterNormalizedValue(const char* id, double value) override;
  AAX_Result ResetFieldData(int32_t field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) const override;
  AAX_Result RenderAudio_Hybrid(AAX_SHybridRenderInfo* info) override;

  // One render call of the host (audio thread).
  void RenderAudio(AAX_SIPlugContext* context);
  // The component's native render callback: every instance of the batch.
  static void AlgorithmProcessFunction(AAX_SIPlugContext* const* begin, AAX_SIPlugContext* const* end);

  // The AudioSuite analysis of one window of the clip (offline worker): the meter measures the
  // inputs; nothing is written to the host. Plug lock taken.
  void AnalyzeClipWindow(const float* const* inputs, int32_t inputCount, int32_t frames);

  // ---- AudioSuite hooks of the wrapper: not implemented (-20009) ----
  virtual AAX_Result AudioSuitePreAnalyze() { return AAX_ERROR_UNIMPLEMENTED; }
  virtual AAX_Result AudioSuitePostAnalyze() { return AAX_ERROR_UNIMPLEMENTED; }
  virtual AAX_Result AudioSuitePreRender() { return AAX_ERROR_UNIMPLEMENTED; }
  virtual AAX_Result AudioSuitePostRender() { return AAX_ERROR_UNIMPLEMENTED; }
  virtual AAX_Result AudioSuiteClipNameSuffix(int32_t, char*) { return AAX_ERROR_UNIMPLEMENTED; }

  // ---- IPlugBase operations of this build ----
  void HostBeginParamEdit(int index) override;
  void HostParamChanged(int index, double normalized) override;
  void HostEndParamEdit(int index) override;
  void HostUpdateDisplay() override {}
  int64_t GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int& numerator, int& denominator) override;
  void GetTimeInfo(HostTimeInfo& info) override;
  bool ResizeHostWindow(int width, int height) override;
  void SetLatencySamples(int samples) override;
  void MarkStateChanged() override { CountChange(); }

  // ---- For the GUI, the host processor and tests ----
  AAX_ITransport* GetCurrentTransport() const { return mCurrentTransport; }
  void SetViewContainer(AAX_IViewContainer* container) { mViewContainer = container; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
  int GetOutputLayoutHint() const { return mOutputLayoutHint; }
  const AAX_CParameter* GetMasterBypass() const { return mMasterBypass; }

protected:
  AAX_Result EffectInit() override;
  // Where the parameter block of a stored state lies in chunk: true with the stored counts and
  // the position of the block's first value, when the chunk ends with a readable block.
  bool FindStoredParamBlock(const StateChunk& chunk, int32_t& leading, int32_t& count, int32_t& resize,
                            int& valuesAt) const;
  // Saves the state into chunk; false when nothing was written.
  bool SaveStateInto(StateChunk& chunk);
  // Host buffers through the meter in slices of the channel buffers.
  void RenderBuffers(float* const* inputs, int inputCount, float* const* outputs, int outputCount, int frames,
                     bool bypassed);
  void SetInputConnections(int count);
  void SetOutputConnections(int count);
  // The pass-through of a bypassed block: inputs through the latency delay line, outputs
  // without input zero.
  void PassThrough(int connectedInputs, int frames);
  void ResizeDelayLine(int samples);
  std::string ParamIdText(int index) const;

  AAX_CParameter* mMasterBypass = nullptr;
  AAX_ITransport* mCurrentTransport = nullptr;
  std::vector<std::string> mParamIds;
  int32_t mPublishedParamCount = 0;
  int mOutputLayoutHint = -1;
  AAX_IViewContainer* mViewContainer = nullptr;
  // The latency delay line: one ring of latency samples per input channel.
  std::vector<std::vector<double>> mDelayLine;
  size_t mDelayPosition = 0;
  bool mHasDelayLine = false;
};

// ---- The description (IPlugAAX_Describe.cpp) ----

// One algorithm component's description.
struct AAX_SIPlugComponentSetup
{
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "Vantrel Loudness Meter 2 Midi";
  uint32_t mInputMIDIChannelMask = 1;
  bool mNeedsTransport = true;
  const char* mTransportMIDINodeName = "Transport";
  int32_t mNumMeters = 0;
  const AAX_CTypeID* mMeterIds = nullptr;
  int32_t mInputStemFormat = AAX_eStemFormat_None;
  int32_t mOutputStemFormat = AAX_eStemFormat_None;
  bool mUseHostGeneratedGUI = false;  // true adds property 151 = 1
  bool mCanBypass = true;             // the value of property 60
  AAX_CTypeID mManufacturerID = 0;
  AAX_CTypeID mProductID = 0;
  AAX_CTypeID mPluginID = 0;
  AAX_CTypeID mAudioSuiteID = 0;
  int32_t mLatency = 0;
};

// The stem-format table: 28 entries in their fixed order.
struct AaxStemFormatEntry
{
  int32_t index;
  int32_t format;
  int32_t channels;
};
const AaxStemFormatEntry* AaxStemFormatTable(int* count);

// Describes the plug-in into the collection; 0, -20004 without an effect descriptor, or the
// combined failure of the effect's set-up.
AAX_Result DescribeAaxPlugin(AAX_ICollection* collection);
// Creates, fills and adds one component.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AAX_SIPlugComponentSetup& setup);
// The four-character plug-in id of a stem-format pair (native or AudioSuite).
AAX_CTypeID MakeAaxPluginId(int32_t inputFormat, int32_t outputFormat, bool audioSuite);
// The process-wide host services kept by ACFStartup (may be null).
AAX_IHostServices*& AaxHostServices();
// Reports a failed check to the host services when there are any.
void AaxAssert(bool condition, const char* sourceUnit, const char* text);

// The creation procedures, defined by the module's entry file (the meter build) and by the GUI
// and processor file.
AAX_IEffectParameters* IPlugAAX_CreateEffectParameters();
AAX_IEffectGUI* IPlugAAX_CreateEffectGUI();
AAX_IHostProcessor* IPlugAAX_CreateHostProcessor();
