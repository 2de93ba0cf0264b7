#pragma once
// The VST 2.4 format class: the plug-in base as a VST2 host drives it on Linux. It owns the
// AEffect record the host sees, keeps the host callback, and answers the host through the
// dispatcher and the audio and parameter callbacks; the meter derives from it.
//
// Threads: construction and destruction under the process-wide construction lock; every host
// call but effEditGetRect runs under the plug lock. The window is drawn only on the thread that
// opened the editor (the host's GUI thread): control updates that arrive on another thread go
// through a queue that the GUI thread drains on its idle calls.
#include <cstdint>
#include <string>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "formats/vst2/VstAbi.h"
#include "formats/vst2/VstControlQueue.h"

// What the module entry hands to the meter: the host callback.
struct IPlugVSTInstanceInfo
{
  vst2::HostCallback hostCallback = nullptr;
};

class IPlugVST : public IPlugBase
{
public:
  using InstanceInfo = IPlugVSTInstanceInfo;

  static constexpr bool kIsStandaloneProgram = false;
  static constexpr bool kIsCommandLine = false;
  static constexpr int kBlockSize = 1024;
  static constexpr int32_t kTimerPeriodMs = 20;
  // The chunk framing of effGetChunk/effSetChunk: "tffp" and the format version.
  static constexpr int32_t kChunkMagic = 0x70666674;
  static constexpr int32_t kChunkVersion = 0x10000;
  // Vendor-specific requests.
  static constexpr int32_t kVendorPreS = 0x50726553;  // 'PreS'
  static constexpr int32_t kVendorAeCs = 0x41654373;  // 'AeCs'
  static constexpr intptr_t kVendorAnswer = 0xBEEF;
  static constexpr intptr_t kCockosAnswer = 0xBEEF0000;
  // The longest preset name kept.
  static constexpr size_t kMaxPresetName = 255;

  explicit IPlugVST(const InstanceInfo& info = InstanceInfo());
  ~IPlugVST() override;

  vst2::AEffect* GetAEffect() { return &mAEffect; }
  // The plug-in object behind an AEffect (null for none).
  static IPlugVST* FromEffect(vst2::AEffect* effect);

  // The VST2 arrangement types accepted for a channel count, the first being the default.
  static int SpeakerArrangementTypesForChannels(int channels, int32_t* types, int maxTypes);
  // The channel-configuration id for a VST2 arrangement type (-1 for none). Any thread.
  static int FormatAutoLayoutId(int arrangementType);

  // ---- IPlugBase operations of this build ----
  void HostBeginParamEdit(int index) override;
  void HostParamChanged(int index, double normalized) override;
  void HostEndParamEdit(int index) override;
  void HostUpdateDisplay() override;
  bool IsRenderingOffline() override;
  int64_t GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int& numerator, int& denominator) override;
  void GetTimeInfo(HostTimeInfo& info) override;
  HostId GetHost() override;
  bool ResizeHostWindow(int width, int height) override;
  void InitForHost() override;
  void AttachGui(IPlugEditor* editor) override;
  void SetLatencySamples(int samples) override;
  bool SendMidiMessage(const MidiMessage& message) override;
  bool SendSysEx(const SysExBlock& block) override;

  // ---- Preset slots (bank chunks) ----
  // Stores the current state into the current slot, renamed when name is non-empty.
  void ModifyCurrentPreset(const char* name = nullptr);
  // Appends every slot (name length, name, initialised byte, state). True.
  bool SerializePresets(StateChunk& chunk);
  // Reads every slot from position; returns the position after the last slot, or -1.
  int UnserializePresets(const StateChunk& chunk, int position);
  // Applies slot index (loads its state, or initialises it from the current state).
  bool LoadPresetSlot(int index);

  // ---- For tests and the entry point ----
  const vst2::ERect& GetEditorRect() const { return mEditorRect; }
  const vst2::VstSpeakerArrangement& GetInputArrangement() const { return mInputArrangement; }
  int32_t GetCockosFlags() const { return mCockosFlags; }
  VstControlQueue& GetControlQueue() { return mControlQueue; }
  // Applies the queued control updates (the GUI thread).
  void DrainControlQueue();

  // The AEffect callbacks.
  static intptr_t VSTDispatcher(vst2::AEffect* effect, int32_t opcode, int32_t index,
                                intptr_t value, void* ptr, float opt);
  static void VSTProcess(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames);
  static void VSTProcessReplacing(vst2::AEffect* effect, float** inputs, float** outputs,
                                  int32_t frames);
  static void VSTProcessDoubleReplacing(vst2::AEffect* effect, double** inputs, double** outputs,
                                        int32_t frames);
  static float VSTGetParameter(vst2::AEffect* effect, int32_t index);
  static void VSTSetParameter(vst2::AEffect* effect, int32_t index, float value);

protected:
  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
  const vst2::VstTimeInfo* GetHostTime(int32_t flags);
  void SetHostName(const char* name, int32_t version);
  intptr_t GetChunk(int32_t index, void** data);
  intptr_t SetChunk(int32_t index, intptr_t size, const void* data);
  intptr_t SetSpeakerArrangement(const vst2::VstSpeakerArrangement* in,
                                 const vst2::VstSpeakerArrangement* out);
  intptr_t String2Parameter(int32_t index, const char* text);
  intptr_t CanDo(const char* text);
  intptr_t VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t PinProperties(bool input, int32_t index, vst2::VstPinProperties* pin);
  void KeepChannels(int count);
  // A host that sends no speaker arrangement still shows how many channels it feeds: it hands
  // the inputs it leaves unfed one shared buffer (or none). The automatic layout follows the
  // default arrangement of that count; a host whose buffers show no such count (none fed, or
  // every input a buffer of its own), or one that has sent an arrangement, keeps the one it has.
  // Under the plug lock (audio thread).
  template <typename Sample>
  void FollowFedInputs(Sample* const* inputs);
  // The number of leading buffers before the first missing one or the first one that later
  // buffers repeat (0 without buffers). Any thread.
  template <typename Sample>
  static int CountFedChannels(Sample* const* buffers, int count)
  {
    if (!buffers)
      return 0;
    for (int i = 0; i < count; ++i)
    {
      if (!buffers[i])
        return i;
      for (int j = 0; j < i; ++j)
        if (buffers[j] == buffers[i])
          return j;
    }
    return count;
  }
  void SetConnection(bool input, int index, bool connected);
  void UpdateArrangementsFromChannels();
  // Marks the controls of index for an update: at once on the GUI thread, else queued.
  void UpdateControlsOf(int index);
  bool OnGuiThread() const;

  // The process callbacks in the host's sample type (float or double), in slices no longer than
  // the channel buffers; accumulate (float only) adds the outputs to what the host buffers hold.
  template <typename Sample>
  void ProcessHostBuffers(Sample** inputs, Sample** outputs, int frames, bool accumulate);

  vst2::HostCallback mHostCallback = nullptr;
  vst2::AEffect mAEffect{};
  StateChunk mStateChunk{HeapBuffer::kPageGrowthStep};
  StateChunk mBankChunk{HeapBuffer::kPageGrowthStep};
  int32_t mHostExposedParamCount = 0;
  bool mHostInitDone = false;
  vst2::ERect mEditorRect{};
  vst2::VstSpeakerArrangement mInputArrangement{};
  vst2::VstSpeakerArrangement mOutputArrangement{};
  // Whether the host has sent an input arrangement (effSetSpeakerArrangement), and the count of
  // fed inputs the automatic layout last followed (-1 for none).
  bool mHostSentArrangement = false;
  int mFollowedFedInputs = -1;
  int32_t mCockosFlags = 0;
  std::string mHostName;
  VstControlQueue mControlQueue;
  int32_t mGuiThread = 0;
  bool mEditorOpen = false;
};
