#pragma once
// The VST3 format class: the plug-in base as a VST3 host sees it. One object is the component,
// its audio processor and its edit controller (and answers the unit and process-context
// queries), so the host never needs a separate controller class or a connection between two
// objects. The meter class derives from this class.
//
// What a component-and-controller object needs besides the plug-in base is kept here, as small
// as this plug-in uses it: the audio bus lists, the two host-visible parameters ("Preset" and
// "Bypass"; the meter's own parameters travel only inside its state chunk), the component
// handler and the kept process set-up.
//
// Threads. The host's UI thread calls initialize, the set-up calls, the controller and unit
// queries and the view; the audio thread calls process, which runs under the plug lock, as do
// getState and setState. Parameter values that arrive with a block reach the window's controls
// through a fixed-size queue that the window's tick empties on the GUI thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "formats/vst3/Vst3Abi.h"

class IPlugVST3View;

// The instance information a deliverable hands to its meter; VST3 needs none.
struct IPlugVST3InstanceInfo
{
};

class IPlugVST3 : public IPlugBase,
                  public vst3::IComponent,
                  public vst3::IAudioProcessor,
                  public vst3::IEditController,
                  public vst3::IEditController2,
                  public vst3::IUnitInfo,
                  public vst3::IProcessContextRequirements
{
public:
  using InstanceInfo = IPlugVST3InstanceInfo;

  static constexpr bool kIsStandaloneProgram = false;
  static constexpr bool kIsCommandLine = false;
  static constexpr int32_t kTimerPeriodMs = 20;
  // Ids of the two host-visible parameters (the characters "prst" and "bpas").
  static constexpr vst3::ParamID kProgramParamId = 0x70727374;
  static constexpr vst3::ParamID kBypassParamId = 0x62706173;
  static constexpr vst3::ProgramListID kProgramListId = 0x70727374;
  // Capacity of the queue of parameter values bound for the window's controls.
  static constexpr int kControlQueueSize = 512;

  explicit IPlugVST3(const InstanceInfo& = InstanceInfo());
  ~IPlugVST3() override;

  // ---- FUnknown (one reference count for the whole object) ----
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  uint32_t addRef() override;
  uint32_t release() override;

  // ---- IPluginBase ----
  vst3::tresult initialize(vst3::FUnknown* context) override;
  vst3::tresult terminate() override;

  // ---- IComponent ----
  vst3::tresult getControllerClassId(char* classId) override;
  vst3::tresult setIoMode(int32_t mode) override;
  int32_t getBusCount(int32_t type, int32_t dir) override;
  vst3::tresult getBusInfo(int32_t type, int32_t dir, int32_t index, vst3::BusInfo* bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo* inInfo, vst3::RoutingInfo* outInfo) override;
  vst3::tresult activateBus(int32_t type, int32_t dir, int32_t index, vst3::TBool state) override;
  vst3::tresult setActive(vst3::TBool state) override;
  // The state stream (IComponent and IEditController): int32 length N, N bytes of the meter's
  // state chunk, int32 bypass flag, little-endian.
  vst3::tresult setState(vst3::IBStream* state) override;
  vst3::tresult getState(vst3::IBStream* state) override;

  // ---- IAudioProcessor ----
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                   vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
  vst3::tresult getBusArrangement(int32_t dir, int32_t index, vst3::SpeakerArrangement* arr) override;
  vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t getLatencySamples() override;
  vst3::tresult setupProcessing(vst3::ProcessSetup* setup) override;
  vst3::tresult setProcessing(vst3::TBool state) override;
  vst3::tresult process(vst3::ProcessData* data) override;
  uint32_t getTailSamples() override;

  // ---- IEditController ----
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  int32_t getParameterCount() override;
  vst3::tresult getParameterInfo(int32_t paramIndex, vst3::ParameterInfo* info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized, char16_t* string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, char16_t* string, vst3::ParamValue* valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // ---- IEditController2 ----
  vst3::tresult setKnobMode(int32_t mode) override { return vst3::kResultFalse; }
  vst3::tresult openHelp(vst3::TBool onlyCheck) override { return vst3::kResultFalse; }
  vst3::tresult openAboutBox(vst3::TBool onlyCheck) override { return vst3::kResultFalse; }

  // ---- IUnitInfo ----
  int32_t getUnitCount() override;
  vst3::tresult getUnitInfo(int32_t unitIndex, vst3::UnitInfo* info) override;
  int32_t getProgramListCount() override;
  vst3::tresult getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo* info) override;
  vst3::tresult getProgramName(vst3::ProgramListID listId, int32_t programIndex, char16_t* name) override;
  vst3::tresult getProgramInfo(vst3::ProgramListID, int32_t, const char*, char16_t*) override
  {
    return vst3::kNotImplemented;
  }
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID, int32_t) override { return vst3::kNotImplemented; }
  vst3::tresult getProgramPitchName(vst3::ProgramListID, int32_t, int16_t, char16_t*) override
  {
    return vst3::kNotImplemented;
  }
  vst3::UnitID getSelectedUnit() override { return vst3::kRootUnitId; }
  vst3::tresult selectUnit(vst3::UnitID) override { return vst3::kNotImplemented; }
  vst3::tresult getUnitByBus(int32_t, int32_t, int32_t, int32_t, vst3::UnitID*) override
  {
    return vst3::kNotImplemented;
  }
  vst3::tresult setUnitProgramData(int32_t, int32_t, vst3::IBStream*) override { return vst3::kNotImplemented; }

  // ---- IProcessContextRequirements ----
  uint32_t getProcessContextRequirements() override;

  // ---- IPlugBase host operations ----
  void HostBeginParamEdit(int index) override;
  void HostParamChanged(int index, double normalized) override;
  void HostEndParamEdit(int index) override;
  void HostUpdateDisplay() override;
  bool IsRenderingOffline() override;
  int64_t GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int& numerator, int& denominator) override;
  void GetTimeInfo(HostTimeInfo& info) override;
  bool ResizeHostWindow(int width, int height) override;
  void SetLatencySamples(int samples) override;

  // The result of IComponentHandler2::setDirty for HostUpdateDisplay (kNotImplemented when the
  // host's handler lacks the interface).
  vst3::tresult GetLastUpdateDisplayResult() const { return mLastUpdateDisplayResult; }

  // ---- Programs ----
  // Loads the preset slot (an unused one first receives the current state and a "user preset N"
  // name); returns success. Then the slot is current and the controls follow the parameters.
  bool LoadPresetSlot(int index);

  // ---- Channel layouts ----
  // The accepted arrangements for a channel count, the default first (one entry 0 for a count
  // without any); count of entries in n.
  static const uint64_t* SpeakerArrangementsForChannels(int channels, int& n);
  static bool IsSupportedArrangement(uint64_t mask);
  // The channel configuration of a requested input arrangement, -1 for none.
  static int FormatAutoLayoutId(int hostLayout);
  // Requested arrangements of the last setBusArrangements (-1 = none).
  int64_t GetRequestedInputArrangement() const { return mRequestedInput; }
  int64_t GetRequestedOutputArrangement() const { return mRequestedOutput; }

  // ---- The editor view ----
  IPlugVST3View* GetCurrentView() const { return mCurrentView; }
  // The view tells its plug-in that it goes away (destruction or removed()).
  void ForgetView(IPlugVST3View* view);
  void SetCurrentView(IPlugVST3View* view) { mCurrentView = view; }
  // Applies the parameter values queued by process to the window's controls. GUI thread.
  int DrainControlQueue();
  bool IsBypassed() const { return mBypass.load(std::memory_order_relaxed); }

protected:
  struct Bus
  {
    std::string name;
    uint64_t arrangement = 0;
    int32_t busType = vst3::kMain;
    uint32_t flags = vst3::kDefaultActive;
    bool active = true;
  };
  struct HostParameter
  {
    vst3::ParameterInfo info{};
    std::vector<std::string> strings;  // a list parameter's texts
  };

  std::vector<Bus>& BusList(int32_t dir) { return dir == vst3::kInput ? mInputBusses : mOutputBusses; }
  void AddAudioBus(int32_t dir, const char* name, uint64_t arrangement);
  const HostParameter* FindHostParameter(vst3::ParamID id) const;
  void SetInputChannelConnections(int first, int count, bool connected);
  void SetOutputChannelConnections(int first, int count, bool connected);
  void PassThroughBuffers(int frames);
  // One block of frames from offset on, in the host's sample type (float or double).
  template <typename Sample>
  void ProcessSamples(vst3::ProcessData& data, int offset, int frames);
  void ApplyParameterChanges(vst3::IParameterChanges* changes);

  std::atomic<uint32_t> mRefCount{1};
  int32_t mHostExposedParamCount = 0;
  int32_t mSideChainChannels = 0;
  bool mSideChainConnected = false;
  vst3::ProcessContext mContext{};
  vst3::ProcessSetup mSetup{vst3::kRealtime, vst3::kSample32, 0, 44100.0};
  IPlugVST3View* mCurrentView = nullptr;
  std::vector<std::string> mInputLabels;
  std::vector<std::string> mOutputLabels;
  std::vector<Bus> mInputBusses;
  std::vector<Bus> mOutputBusses;
  std::vector<HostParameter> mHostParams;
  vst3::FUnknown* mHostContext = nullptr;
  vst3::IComponentHandler* mHandler = nullptr;
  std::atomic<bool> mBypass{false};
  int64_t mRequestedInput = -1;
  int64_t mRequestedOutput = -1;
  vst3::tresult mLastUpdateDisplayResult = vst3::kResultOk;

  // Single-producer (audio thread), single-consumer (GUI thread) ring of (index, value).
  struct QueuedValue
  {
    int32_t index;
    double value;
  };
  std::array<QueuedValue, kControlQueueSize> mControlQueue{};
  std::atomic<uint32_t> mControlQueueHead{0};
  std::atomic<uint32_t> mControlQueueTail{0};
  // Set when values were dropped or every control must follow the parameters.
  std::atomic<bool> mControlQueueOverflow{false};
};
