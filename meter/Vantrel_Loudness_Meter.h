#pragma once
// The meter object: the one plug-in object that every deliverable builds. It owns the
// measurement engine, the host transport tracker, the range recalculation with its worker, the
// two key/value stores, the changelog text, the game sound state, the saved-state machinery and
// the window with all its controls (through the graphics object of the plug-in base).
//
// Format class. The meter derives from the format class of its deliverable (standalone program,
// VST3, VST2, AAX or command line), which derives from IPlugBase. Each deliverable compiles the
// meter's own files for its format class (vtr_meter_build in meter/CMakeLists.txt), defining
// VTR_METER_FORMAT_HEADER (the header to include) and VTR_METER_FORMAT_CLASS (the class), so no
// binary holds two layouts of this class. The subsystems never include this header: they reach
// the meter through MeterAccess.
//
// Where the bodies live:
//   Vantrel_Loudness_Meter.cpp    construction, teardown, history reservation, measurement reset,
//                                 the engine steps (ResetEngine, dialogue channels, segments)
//   MeterAudioProcessing.cpp      audio blocks, FeedMeter, distributions, ResetDsp, AutoLayoutId
//   MeterParamChanged.cpp         the parameter-change handler and the GUI-thread queue
//   MeterWindowHooks.cpp          the window: construction steps (resize corner, background, GUI
//                                 builder, display buffers), open, close, resize, maximise,
//                                 arrangement, the overlay, page and bars animations
//   MeterStartup.cpp              stores and settings at start-up: histogram host default,
//                                 legacy migration, global settings, presets, App-Session
//   MeterGameSound.cpp            the game sound (ResetGameAudio, RenderGameSound,
//                                 ReleaseGameSounds)
//   MeterLayoutActions.cpp        the operations the window's buttons call (MakeLayoutActions)
//   MeterMenus.cpp                the meter's side of its drop-down menus (the menu record)
//   MeterFactory.cpp              CreateMeter: this deliverable's meter on its format class
//   MeterAbSwap.cpp               the A/B swap (RunPendingAbSwap)
//   MeterStateChunk.cpp           SaveState, LoadState, WriteStateFields, ReadStateFields,
//                                 RunReadStep, CaptureStateRecord, ApplyStateRecord
//   WhatsNewMarker.cpp            WhatsNewMarker, StoreWhatsNewMarker, IsWhatsNewSeen
// The graph block of the state (GraphHistorySerializer) lives in meter/core, shared with the
// graph-memory import, and so does the record's field table (StateRecord), which reads a
// record without a meter.
//
// Threads. Construction and destruction on the constructing (GUI) thread, under the process-
// wide construction lock the deliverable holds. ProcessAudioBlock on the audio thread;
// ResetDsp on the host's thread; FeedMeter on the audio thread or the analysis worker;
// ParamChanged on any of them. Each of these holds the plug lock for its whole run. What a
// parameter change does to the window runs on the GUI thread only: a change that arrives on
// another thread is queued (lock-free, no allocation) and applied by the next GUI tick.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if !defined(VTR_METER_FORMAT_HEADER) || !defined(VTR_METER_FORMAT_CLASS)
#error "The meter is compiled per deliverable: define VTR_METER_FORMAT_HEADER and VTR_METER_FORMAT_CLASS"
#endif
#include VTR_METER_FORMAT_HEADER
using VantrelMeterFormatBase = VTR_METER_FORMAT_CLASS;

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/engine/EngineOwner.h"
#include "meter/core/GlobalDrawingState.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/extras/GameAudio.h"
#include "meter/extras/ServerRequest.h"
#include "meter/extras/WhatsNewText.h"
#include "meter/layout/MeterLayout.h"

class ChannelDropDownMenu;
class ControlGroup;
class HistogramModeDropDownMenu;
class IControl;
class IGraphics;
class GraphHistorySerializer;
struct GraphHistoryLimits;
class NormalizationPathSelection;
class PresetCatalogue;
class SetGUIScaleDropDownMenu;
class StandardDropDownMenu;
struct StateRecord;

// A default text style of the meter (font name, size, three colours).
struct MeterTextStyle
{
  std::string font = "Roboto-Regular";
  int32_t size = 14;
  Color colors[3] = {Color{255, 250, 250, 250}, Color{255, 250, 250, 250}, Color{255, 250, 250, 250}};
};

class Vantrel_Loudness_Meter : public VantrelMeterFormatBase, public EngineOwner, public MeterAccess
{
public:
  // The instance information of the deliverable, passed unchanged to the format class.
  using InstanceInfo = VantrelMeterFormatBase::InstanceInfo;

  // Builds the meter in the fixed order of its construction (see the .cpp): engine, tracker,
  // recalculation worker, buffers, changelog, parameters, graphics object, stores, resize
  // corner, fonts, GUI, parameter re-application, sample rate, global settings, default preset,
  // default program and history reservation. Constructing thread, under the process-wide
  // construction lock. Throws when construction fails (what was built is released).
  explicit Vantrel_Loudness_Meter(const InstanceInfo& info = InstanceInfo());

  // Shuts the controls down and closes the window, saves the "Settings" and "News" stores,
  // writes the App-Session in the standalone program when parameter SaveAppSession is on, then releases
  // the members in reverse order (the recalculation worker is stopped and joined). The thread
  // that owns the meter, after audio has stopped.
  ~Vantrel_Loudness_Meter() override;

  Vantrel_Loudness_Meter(const Vantrel_Loudness_Meter&) = delete;
  Vantrel_Loudness_Meter& operator=(const Vantrel_Loudness_Meter&) = delete;

  // ---- Overridden operations of IPlugBase, in the order of its table ----

  // New sample rate or channel setup: counts the connected channels, rewrites parameters 146
  // and 145, re-derives everything that depends on the rate when it changed, re-initialises
  // the dialogue front end, updates the distributions and re-arranges the peak meters. Plug
  // lock held for the whole run. Host's thread.
  void ResetDsp() override;
  // The single reaction point for parameter changes (source: 0 host/preset/follow-up, 1 re-
  // application, 2 the meter's own controls). The engine, tracker, meter members and derived
  // parameters change at once on any thread, without allocating; the window's groups, controls,
  // animations and texts, and the check boxes kept in the "Settings" store, change at once on
  // the GUI thread and are queued for the next GUI tick on any other thread. Plug lock held.
  void ParamChanged(int index, int source) override;
  // One audio block (inputs and outputs: one double buffer per channel; outputs may be null).
  // Copies through, applies the input gain (standalone), meters the block, updates the
  // distributions and plays the game sound. Audio thread; plug lock held; never allocates.
  void ProcessAudioBlock(double** inputs, double** outputs, int frames) override;
  // The window opened / is about to close. GUI thread.
  void GuiOpened() override;
  void GuiClosed() override;
  // Drains the queue of window reactions (the window's own tick drains it as well, for the
  // deliverables whose framework timer does not call this). GUI thread.
  void OnIdle() override;
  // Appends the versioned state (measurement record, A/B tail, parameter block); returns the
  // parameter block's result. Any thread; plug lock held while it runs.
  bool SaveState(StateChunk& chunk) override;
  // Reads a state written by SaveState (any version from 20000 up to this one) at position;
  // returns the position after it, or -1 (measurement reset) for short or foreign data.
  int LoadState(const StateChunk& chunk, int position) override;
  // The whole state with the graph history whatever parameter GraphSaving says and whatever the
  // host, so that a refused outside state puts the measurement back as it was.
  bool SaveStateToRestore(StateChunk& chunk) override;
  // The window's logical size was applied (restored: the stored size restored on open). GUI.
  void WindowResized(float width, float height, bool restored) override;
  // The channel-configuration id for the host's channel-layout code, -1 for none: in this build
  // the layout of the channel count (LayoutForChannelCount). Any thread; never allocates.
  int AutoLayoutId(int hostLayout) override;

  // ---- EngineOwner ----

  PlugMutex& GetPlugMutex() override { return GetMutex(); }
  double GetSampleRate() const override { return mSampleRate; }
  void SetParameterValue(int32_t index, double value) override;
  int32_t GetHostLayoutValue() const override { return GetHostLayout(); }
  using VantrelMeterFormatBase::ResolveChannelLayout;

  // ---- MeterAccess ----

  IPlugBase& Plug() override { return *this; }
  EngineOwner& Owner() override { return *this; }
  GlobalDrawingStateStack& GetDrawingStates() override { return mDrawingStates; }
  void ShowMessage(const char* text, const char* caption, MessageBoxType type = kMBOk,
                   MessageBoxCallback callback = nullptr) override;
  void BeginHistoryRead() override { mHistoryReaders.fetch_add(1); }
  void EndHistoryRead() override { mHistoryReaders.fetch_sub(1); }
  // The plug-in base's operations, not MeterAccess's shorthands for them.
  using VantrelMeterFormatBase::GetMutex;
  using VantrelMeterFormatBase::GetParam;
  using VantrelMeterFormatBase::SetParamAndNotify;
  using VantrelMeterFormatBase::GetGUI;
  using VantrelMeterFormatBase::SetSampleRate;
  using VantrelMeterFormatBase::GetVersionText;
  using VantrelMeterFormatBase::LoadOutsideState;

  // ---- Measurement ----

  // Feeds `frames` sample frames of `channels` channels (inputs[c][i]) to the engine, as the
  // audio block does; also called by the offline file analysis. Plug lock held; no allocation.
  void FeedMeter(double** inputs, int frames, int channels) override;
  // The plug-in builds: the paused overlay sets its incoming-audio flag when audio arrives on a
  // measured channel while the host's transport is stopped (or the host gives no transport).
  // Plug lock held.
  void UpdateSignalWhileStopped(double** inputs, int frames);
  // Adds the newest history point of each engine series to its distribution and takes back a
  // point written a second time. Plug lock held; no allocation.
  void UpdateDistributions();
  // The one measurement reset that every reset runs (the RESET button, a change of parameters
  // HistogramMode or ChannelLayout, ResetMeasurementsCommand, a state that cannot be read, a file
  // analysis, a pending transport reset): the non-finite sample count, tracker position (unless
  // TIME CODE) and clock, the engine's position, the graph view back to live following with its
  // display buffers rebuilt from the emptied history, the engine (its selection with it; the
  // peak bars fall to their floor at their next frame), the three distributions, the drop
  // panel's texts, parameters TimeCodeOffset, SampleRate, SelectionStart, SelectionEnd; then
  // UpdateDistributions. Plug lock held (taken here, re-entrant). GUI thread, analysis worker,
  // or the audio thread for a pending transport reset.
  void ResetMeasurements() override;
  uint64_t NonFiniteSampleCount() const override { return mNonFiniteSamples.load(std::memory_order_relaxed); }
  // Reserves history memory for the hours of parameter RamUsageHours (1..24): the engine's histories and
  // the graph view's display buffers. Reserving commits no memory: pages are committed as the
  // measurement fills them. Does nothing when the reservation already covers the hours.
  // Construction or GUI thread (allocates).
  void ReserveHistoryMemory();
  // The size in bytes of the state of an empty measurement: resets the measurements, writes the
  // state fields into slot A, empties it again. GUI thread.
  int32_t GetSavedStateSize();
  // Creates the graphics object of the deliverable (MakeGraphics) and hands
  // it to the plug-in base. Constructing thread.
  void CreateGraphics();

  // ---- Saved state (bodies in MeterStateChunk.cpp) ----

  // Appends the measurement record for this program's version; forceGraphs includes the graph
  // block whatever parameter GraphSaving says. Plug lock held.
  void WriteStateFields(StateChunk& chunk, bool forceGraphs);
  // SaveState's writing (record, A/B tail, parameter block) for any host. Plug lock held.
  bool WriteWholeState(StateChunk& chunk, bool forceGraphs);
  // The record in three parts: fields 1-18 (returns whether the graph block follows and, in
  // packed, whether it is packed), the graph block (WriteStateGraphBlock, which touches only its
  // arguments: any thread, see RunPendingAbSwap), and fields 20-39. Writing the three into one
  // chunk gives exactly what WriteStateFields writes. Plug lock held.
  bool WriteStateHead(StateChunk& chunk, bool forceGraphs, bool& packed);
  void WriteStateTail(StateChunk& chunk);
  // Fills record with the measurement as the writer stores it (the program's version, the graph
  // block present when forced or parameter GraphSaving says so). Plug lock held.
  void CaptureStateRecord(StateRecord& record, bool forceGraphs);
  // The A/B swap's read-ahead of the entering graph block (any thread, touches only its
  // arguments) and the step of ApplyStateRecord that moves it in when the record's graph block
  // was read ahead (mAbStaged). Bodies in MeterAbSwap.cpp.
  struct AbStagedGraphs;
  static bool StageAbGraphs(const StateChunk& chunk, const GraphHistoryLimits& limits, int64_t reserved100,
                            int64_t reserved10, AbStagedGraphs& staged);
  void TakeStagedAbGraphs();
  // Reads the measurement record at position; returns the position after it or -1 (then the
  // measurement is reset). Plug lock held.
  int ReadStateFields(const StateChunk& chunk, int position);
  // Applies what a read of the record got, in field order, up to the field it stopped at.
  // Plug lock held.
  void ApplyStateRecord(const StateRecord& record);
  // Runs one reading step (reads one field at position, returns the next position or -1); on -1
  // resets the measurements and returns -1.
  using ReadStep = std::function<int(int)>;
  int RunReadStep(int position, const ReadStep& step);

  // ---- What's-new marker (bodies in WhatsNewMarker.cpp) ----

  // "2.5.15" followed by the decimal length of the new-changes text.
  std::string WhatsNewMarker() const;
  // Stores the marker under "Whats New Window Hash" (nothing without the "Settings" store).
  void StoreWhatsNewMarker();
  // True when the what's-new window need not be shown.
  bool IsWhatsNewSeen();

  // ---- Window arrangement ----

  // The standalone program maximised or restored its window. GUI thread.
  void SetWindowMaximized(bool maximized);
  // Lays out the panel row after a display switch changed (applyNow: apply the size at once).
  // GUI thread.
  void ArrangeLayout(bool applyNow);

  // Applies every window reaction queued by parameter changes on other threads, in index order,
  // with the latest source of each. Returns the number applied. GUI thread.
  int DrainGuiQueue();
  // The thread that counts as the GUI thread (the constructing thread unless a deliverable
  // says otherwise). Any thread.
  void SetGuiThread(int32_t threadId) { mGuiThreadId.store(threadId); }
  bool IsGuiThread() const;

  // ---- Read access for the displays, exporters, tests ----

  LoudnessEngine& GetEngine() override { return mEngine; }
  HostTransportTracker& GetTransport() override { return mTransport; }
  VantrelRecalculate& GetRecalculate() override { return mRecalculate; }
  UserSettingsStore* GetUserSettings() override { return mUserSettings.get(); }
  NewsStore* GetNewsStore() override { return mNewsStore.get(); }
  WhatsNewText& GetWhatsNewText() { return mWhatsNewText; }
  DistributionModel& GetLoudnessDistribution() override { return mLoudnessDistribution; }
  DistributionModel& GetDynamicsDistribution() override { return mDynamicsDistribution; }
  DistributionModel& GetTruePeakDistribution() override { return mTruePeakDistribution; }
  GraphViewModel& GetGraphView() override { return mGraphView; }
  ExportModel& GetExportModel() override { return mExport; }
  DropPanelModel& GetDropPanel() override { return mDropPanel; }
  MenuModel& GetMenus() override { return mMenus; }
  ControlValueModel& GetControlValues() override { return mControlValues; }
  MeterGroups& GetGroups() { return mGroups; }
  // The presets (list, rules, application); the preset menu is a view over them.
  PresetCatalogue& GetPresetCatalogue() override { return *mPresets; }
  // The drop-down menus the meter drives (owned by the graphics object; null without a GUI).
  StandardDropDownMenu* GetPresetMenu() { return mControls.presetMenu; }
  ChannelDropDownMenu* GetChannelMenu() { return mControls.channelMenu; }
  ChannelDropDownMenu* GetAnalysisChannelMenu() { return mControls.analysisChannelMenu; }
  HistogramModeDropDownMenu* GetHistogramMenu() { return mControls.histogramMenu; }
  NormalizationPathSelection* GetNormalizationPathMenu() { return mControls.normalizationPathMenu; }
  SetGUIScaleDropDownMenu* GetGuiScaleMenu() { return mControls.guiScaleMenu; }
  MeterViewControls& GetViewControls() { return mViewControls; }
  MeterLayoutControls& GetLayoutControls() { return mControls; }
  // Whether the VIEW panel lies over r (GUI units): while it is open and while it fades out
  // after its close, until it is gone. GUI thread.
  bool ViewPanelCovers(const Rect& r) const;
  StateChunk& GetSlotState(int slot) override { return slot == 0 ? mSlotA : mSlotB; }
  bool RunPendingAbSwap() override;
  double GetInputGain() const { return mInputGain; }
  bool IsMeasuringEnabled() const { return mMeasuring.load(std::memory_order_relaxed) != 0; }
  bool GetCompressGraphs() const { return mCompressGraphs; }
  int32_t GetGraphSavingMode() const { return mGraphSavingMode; }
  int32_t GetLastLayoutId() const { return mLastLayoutId; }
  int32_t GetLayoutChannelCount() const { return mLayoutChannels; }
  int32_t GetLastPresetIndex() const { return mLastPresetIndex; }
  int32_t GetLastHistogramMode() const { return mLastHistogramMode; }
  int32_t GetStateVersion() const { return mStateVersion; }
  int32_t GetSettingsPage() const { return mSettingsPage; }
  int32_t GetViewPage() const { return mViewPage; }
  int32_t GetExportPage() const { return mExportPage; }
  int64_t GetBlockInputs() const { return mBlockInputs; }
  int64_t GetBlockOutputs() const { return mBlockOutputs; }
  bool IsWhatsNewDue() const { return mWhatsNewDue; }
  bool IsWindowOpen() const { return mWindowOpen; }
  int64_t GetReserved100() const { return mReserved100; }
  int64_t GetReserved10() const { return mReserved10; }
  // The two atomic bytes that cross threads.
  std::atomic<uint8_t>& AudioProcessingFlag() override { return mAudioProcessing; }
  std::atomic<uint8_t>& AnalysisHoldsMeterFlag() override { return mAnalysisHoldsMeter; }
  // The game sound state that the game control sets and the audio block reads.
  std::atomic<uint8_t>& GameSoundOnFlag() { return mGameSoundOn; }
  std::atomic<uint8_t>& GameSoundsDecodedFlag() { return mSoundsDecoded; }
  std::array<std::atomic<uint8_t>, 3>& GameEffectTriggers() { return mGameEffectTriggers; }
  std::array<std::vector<double>, 4>& GameSounds() { return mGameSounds; }
  // The game's sound player over that state (the GUI builder hands it to the game control).
  GameAudio* GetGameAudio() override { return &mGameAudio; }
  FontFallbackList* GetFontFallbacks() override { return mFontFallbacks.get(); }

  // Meter version stored in the "Settings" store.
  static constexpr const char* kKeyMeterVersion = "Meter Version";
  static constexpr const char* kKeyDefaultPresetIndex = "Default Preset Index";
  static constexpr const char* kKeyWhatsNewHash = "Whats New Window Hash";
  // The preset a fresh meter applies, and the range of the built-in presets.
  static constexpr int kDefaultPresetIndex = 29;
  static constexpr int kLastBuiltInPreset = 38;
  static constexpr int kFirstUserPreset = 500;

protected:
  // ---- Parameter-change handler parts (MeterParamChanged.cpp) ----

  // What a change does to the engine, tracker, stores, meter members and derived parameters.
  // Any thread; plug lock held; never allocates.
  void ApplyParamToMeter(int index, int source);
  // What a change does to the window: the preset menu's "*" for a preset-controlled index, then
  // the index's window reaction (GuiReactionOf): groups, control values, animations, layout.
  // GUI thread.
  void ApplyParamToGui(int index, int source);
  // A window reaction: what a change of index does to the window. GUI thread.
  using GuiReaction = void (*)(Vantrel_Loudness_Meter& meter, int index, int source);
  // The window reaction of a parameter index, null when a change of it does nothing to the
  // window. One table: ParamChanged hands a change to the GUI thread only when its index has a
  // reaction (or marks the preset), and ApplyParamToGui runs that same reaction. Any thread.
  static GuiReaction GuiReactionOf(int index);
  // Queues ApplyParamToGui(index, source) for the GUI thread (index -1: every control
  // redrawn). Any thread; lock-free, no allocation.
  void QueueGuiReaction(int index, int source);
  // The controls bound to index take the parameter's value: at once on the GUI thread, else
  // queued for the next GUI tick. Any thread; lock-free.
  void QueueControlsUpdate(int index);
  // Dynamics zone thresholds from the dynamics target (parameter DynamicRangeTarget).
  void ApplyDynamicsThresholdsFromTarget(int source);
  // Sets the gate factor from parameters GateDisabled and RelativeGateLu.
  void ApplyGateFactor();
  // Marks the selected preset as modified: parameter PresetModified = 1 at once on any thread (no
  // allocation); the preset menu's "*" follows on the GUI side of the handler.
  void MarkPresetModified();
  // Clears that mark, the preset menu's caption included. GUI thread.
  void ClearPresetModified();
  // Sets a derived parameter: value, host informed, ParamChanged(index, source).
  void SetAndNotify(int index, double value, int source) { SetParamAndNotify(index, value, source); }
  // The controls bound to index take the parameter's value (GUI thread).
  void UpdateControlsOf(int index);
  // Shows or hides a group (null: nothing).
  static void SetGroupHidden(ControlGroup* group, bool hidden);
  // Greys or ungreys a group's controls (null: nothing).
  static void SetGroupGreyed(ControlGroup* group, bool greyed);
  // Greys or ungreys one control (null: nothing); a greyed control takes no mouse events.
  static void SetControlGreyed(IControl* control, bool greyed);
  // Counts connected channel records (leading connected ones; all when none is).
  int64_t CountConnectedInputs() const;
  int64_t CountConnectedOutputs() const;
  // Whether an index names a preset that can be applied (built-in, or an existing user preset).
  bool PresetIndexExists(int index);
  // Whether a user preset index (500 and above) names a stored user preset.
  bool UserPresetExists(int index);

  // ---- Construction steps, in the constructor's order (Vantrel_Loudness_Meter.cpp) ----

  // The default drawing state, the graph-history serializer, the font table, the fallback
  // families and the bars animation object.
  void CreateDrawingMembers();
  // Opens the "Settings" and "News" stores, builds the changelog since the version that ran
  // last and stores the running version; returns the version that ran last (0: none).
  int32_t OpenStores();
  // The default font name and the carried fonts registered with the graphics object.
  void RegisterCarriedFonts();
  // Background, presets, every control, the A/B tabs' state size, the histogram-mode menu's
  // state version, the window attached to the plug-in base, the bars animation set up and
  // whether the what's-new window is due.
  void BuildWindow();
  // Every parameter re-applied (source 1), every control marked for redraw.
  void ReapplyAllParameters();
  // The engine, graph view, distributions and game sound take the channel count and the rate.
  void ApplyStartSampleRate();
  // The preset index parameter and the preset a fresh meter starts with (a stored index that
  // names no preset falls back to the default one).
  void ApplyDefaultPreset();

  // ---- Steps that reach into other subsystems (MeterWindowHooks.cpp, MeterStartup.cpp,
  // MeterGameSound.cpp; the engine steps at the end in Vantrel_Loudness_Meter.cpp) ----

  // Creates the resize corner, switches on its extra buttons and sets its limits and size.
  void CreateResizeCorner();
  // Attaches the window background control (colour #1A1C20).
  void AttachBackground();
  // Builds every control of the window and fills the groups and control pointers.
  void BuildGui();
  // The meter's operations the window's buttons call (MeterLayoutActions.cpp).
  MeterLayoutActions MakeLayoutActions();
  // Copies the group states of the preset and channel menus into the menu record the saved
  // state reads, so that a state saved on another thread never walks a menu's items while the
  // GUI rebuilds them. GUI thread (the GUI tick, and WriteStateFields on the GUI thread).
  void SyncMenuGroupStates();
  // Gives the A/B tabs the size of one saved state.
  void SetAbTabsStateSize(int32_t bytes);
  // The histogram-mode menu's host default (once per meter).
  void ApplyHistogramHostDefault();
  // Moves the settings of older versions into the global settings.
  void RunLegacySettingsMigration(int32_t storedVersion);
  // Applies the stored global settings to the parameters.
  void LoadGlobalSettings();
  // Applies a preset (PresetCatalogue::ApplyPreset).
  void ApplyPreset(int index);
  // The name of the selected preset (for the exporter's preset text).
  std::string GetSelectedPresetName();
  // Reserves the graph view's display buffers for count points.
  void ReserveDisplayBuffers(int64_t count);
  // Writes the App-Session file (standalone program).
  void WriteAppSession();
  // Restores the App-Session file (standalone program, first window open): a restored graph
  // selection is dropped, every parameter is applied twice and every control marked dirty.
  void RestoreAppSession();
  // Game sound: reset the voices for the rate; mix the sound into out; free decoded sounds
  // (never on the audio thread).
  void ResetGameAudio(double rate);
  void RenderGameSound(double* out, int frames, double gain);
  void ReleaseGameSounds();
  // The graphics-dependent part of the window arrangement, and the animations of the overlays.
  void StartOverlayAnimation(int panelParam, bool open, int source);
  // Also the tab animations of the tabbed pages (pageParam a tab parameter; forwards unused).
  void StartPageAnimation(int pageParam, bool forwards, int source);
  void StartBarsAnimation(bool slideOut);
  // The folder text of the normalisation path menu (parameter NormalizationExportPathIndex).
  std::string NormalizationPathText();
  // The dialogue channel indices of a configuration handed to the engine.
  void ApplyDialogueChannels(int32_t layoutId);
  // The engine begins a new integration segment at its current position. Plug lock.
  void StartIntegrationSegment();
  // Resets the engine's measurement (LoudnessEngine::Reset). Inside an audio block (the
  // audio-processing byte set, under the plug lock) it does not wait for the recalculation
  // worker; elsewhere it waits for a running computation. Plug lock.
  void ResetEngine();

  // ---- Members, in this order ----

  // The window-open byte.
  bool mWindowOpen = false;
  // The measurement engine.
  LoudnessEngine mEngine;
  // The host transport tracker.
  HostTransportTracker mTransport;
  // The range recalculation with its one worker.
  VantrelRecalculate mRecalculate;
  // Channel counts of the current block and of the selected configuration; last A/B state.
  int64_t mBlockInputs = 0;
  int64_t mBlockOutputs = 0;
  int32_t mLayoutChannels = 0;
  int32_t mLastAbState = 0;
  // The selection a pending A/B swap goes to (-1: none); set by the handler, taken on the GUI.
  std::atomic<int32_t> mAbSwapPending{-1};
  // The stored states of the A and B slots.
  StateChunk mSlotA{HeapBuffer::kPageGrowthStep};
  StateChunk mSlotB{HeapBuffer::kPageGrowthStep};
  // The side (0 A, 1 B) whose measurement is the running one. AbState says which side the user
  // asked for; the two differ from a change of AbState until the swap has run. Plug lock.
  int32_t mAbLive = 0;
  // Counts every replacement of the slots and the measurement from outside the swap (a loaded
  // state); a swap that finds it changed drops what it prepared. Plug lock.
  uint64_t mAbSlotGeneration = 0;
  // Held while a swap reads the entering slot without the plug lock, and by every writer of a
  // slot other than the swap (taken after the plug lock, never the other way round).
  std::mutex mAbSlotWriteMutex;
  // During a swap: the entering slot's graph block, already read into spare histories, which
  // ReadStateFields moves into the engine instead of reading the block again. Plug lock.
  AbStagedGraphs* mAbStaged = nullptr;
  // During a swap, until the slot being left is written: its record parts and its histories
  // (moved out of the engine), from which SaveState writes that slot meanwhile. Plug lock.
  struct AbLeavingRecord;
  AbLeavingRecord* mAbLeaving = nullptr;
  // The groups and controls the meter drives (owned by the graphics object).
  MeterGroups mGroups;
  MeterViewControls mViewControls;
  // The presets; made before the window's controls, so the preset menu outlives none of it.
  std::unique_ptr<PresetCatalogue> mPresets;
  // The other controls the meter drives (menus ...), kept by the GUI builder.
  MeterLayoutControls mControls;
  ControlValueModel mControlValues;
  DistributionModel mLoudnessDistribution{DistributionModel::kLoudness};
  DistributionModel mDynamicsDistribution{DistributionModel::kDynamics};
  DistributionModel mTruePeakDistribution{DistributionModel::kTruePeak};
  GraphViewModel mGraphView;
  DropPanelModel mDropPanel;
  ExportModel mExport;
  MenuModel mMenus;
  // The graph selection is the recalculation's selection; the shared drawing-state stack.
  GlobalDrawingStateStack mDrawingStates;
  // The "Settings" and "News" stores.
  std::unique_ptr<UserSettingsStore> mUserSettings;
  std::unique_ptr<NewsStore> mNewsStore;
  // The graph-history serializer and the saved-state members.
  std::unique_ptr<GraphHistorySerializer> mGraphSerializer;
  int32_t mStateVersion = StateVersion;
  std::atomic<bool> mSizingState{false};
  // The font table, the graph-saving mode (parameter GraphSaving), the fallback families.
  std::vector<FontTableEntry> mFontTableEntries;
  std::unique_ptr<FontTable> mFontTable;
  int32_t mGraphSavingMode = 0;
  std::unique_ptr<FontFallbackList> mFontFallbacks;
  // Texts; last sample rate and histogram mode; current pages; session bytes.
  std::string mTexts[3];
  double mLastSampleRate = -1.0;
  // The position and rate of the state loaded last, until audio is metered or the measurement
  // restarts (-1: none). A host may load the state before it sets its rate (VST3 hosts set the
  // state before the processing set-up): the new rate's ResetDsp then gives the loaded position
  // the elapsed time it was saved with, at that rate. Plug lock.
  int64_t mLoadedSamples = -1;
  double mLoadedRate = 0.0;
  int32_t mLastHistogramMode = -1;
  int32_t mSettingsPage = 0;
  int32_t mViewPage = 0;
  int32_t mExportPage = 0;
  bool mAppSessionRestored = false;
  bool mWindowWasOpened = false;
  // The animation that slides the top and bottom bars.
  std::unique_ptr<AnimationNode> mBarsAnimation;
  // What's-new window due; window maximised.
  bool mWhatsNewDue = false;
  bool mWindowMaximized = false;
  // The changelog.
  WhatsNewText mWhatsNewText;
  // The input gain factor (standalone program).
  double mInputGain = 1.0;
  // Measuring enabled (parameter MeasurementRunning).
  std::atomic<uint8_t> mMeasuring{1};
  // Last applied preset index and channel-configuration id.
  int32_t mLastPresetIndex = -1;
  int32_t mLastLayoutId = -1;
  // Compress graphs (parameter CompressGraphs); audio processing in progress; analysis holds the meter.
  bool mCompressGraphs = false;
  std::atomic<uint8_t> mAudioProcessing{0};
  std::atomic<uint8_t> mAnalysisHoldsMeter{0};
  // NaN and infinite input samples measured as 0 since the last measurement reset.
  std::atomic<uint64_t> mNonFiniteSamples{0};
  // Report writers reading the histories outside the plug lock.
  std::atomic<int32_t> mHistoryReaders{0};
  // The default text style.
  MeterTextStyle mDefaultTextStyle;
  // Game sound: effect triggers, sound on, sounds decoded, the decoded sounds. The game
  // sound player decodes on a worker and sets the decoded byte; the audio block only plays them.
  std::array<std::atomic<uint8_t>, 3> mGameEffectTriggers{};
  std::atomic<uint8_t> mGameSoundOn{0};
  std::atomic<uint8_t> mSoundsDecoded{0};
  std::array<std::vector<double>, 4> mGameSounds;
  // The player over the game sound state (declared after it, so it goes first).
  GameAudio mGameAudio{GameSoundState{mGameEffectTriggers, mGameSoundOn, mSoundsDecoded, mGameSounds}, GetMutex()};
  // The last instance to go waits for running update requests (their code is this module's).
  NewsRequestModuleUse mNewsRequestUse;

  // Reserved history counts (100 ms and 10 ms points).
  int64_t mReserved100 = 0;
  int64_t mReserved10 = 0;
  // Window reactions queued by other threads: per index 0 = none, else source + 1.
  std::array<std::atomic<uint8_t>, kPlugParamCount> mGuiQueue{};
  std::array<std::atomic<uint8_t>, kPlugParamCount> mControlQueue{};
  std::atomic<bool> mAllControlsDirtyQueued{false};
  std::atomic<bool> mGuiQueued{false};
  std::atomic<int32_t> mGuiThreadId{0};
};
