#pragma once
// The plug-in base: what every deliverable's plug-in object shares. It owns the parameters,
// the legal channel configurations and the channel records, the preset slots, the plug lock, the
// plug-in's identity, the attached graphics object and resize control, the framework timer, and
// the serialisation of every parameter value into a StateChunk.
//
// Its virtual operations are the contract between the meter class (audio, state and GUI hooks)
// and the format classes (host hooks). Format classes derive from it; the meter derives from
// the format class.
//
// Threads: construction and destruction on the constructing (GUI) thread. The plug lock guards
// the object across the audio, GUI and worker threads; parameter values are atomic, so the
// parameter operations that take no lock may run on any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugEditor.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/PlugParamCount.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "VantrelVersion.h"

class Timer;

// Identity and version of the plug-in.
inline constexpr const char* kPlugEffectName = "Vantrel Loudness Meter 2";
inline constexpr const char* kPlugProductName = "";
inline constexpr const char* kPlugMakerName = "Vantrel";
// Packed version: major << 16 | minor << 8 | patch (132367).
inline constexpr int32_t kPlugPackedVersion =
    (kPlugVersionMajor << 16) | (kPlugVersionMinor << 8) | kPlugVersionPatch;
// The state version written into state chunks and settings files: major x 10000 + minor x 100
// + patch (20515).
inline constexpr int32_t StateVersion =
    kPlugVersionMajor * 10000 + kPlugVersionMinor * 100 + kPlugVersionPatch;
// Four-character codes stored so that their bytes in memory, lowest address first, read
// K, m, w, a and K, m, s, d.
inline constexpr int32_t kPlugUniqueId = 'K' | ('m' << 8) | ('w' << 16) | ('a' << 24);
inline constexpr int32_t kPlugSecondId = 'K' | ('m' << 8) | ('s' << 16) | ('d' << 24);

// Channel I/O lists: "inputs-outputs" tokens separated by single spaces.
inline constexpr const char* kPlugChannelIOList =
    "1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 11-11 12-12 13-13 14-14 15-15 16-16 24-24";
inline constexpr const char* kPlugChannelIOListAAX =
    "1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 11-11 12-12 13-13 14-14 15-15 16-16";

// Plug-in API identifiers (GetAPI).
enum PlugApi : int32_t
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIAAX = 4,
  kAPIStandalone = 5,  // the standalone program and the command-line tool
};

// Sources passed to ParamChanged.
enum ParamChangeSource : int32_t
{
  kParamChangeFromHost = 0,
  kParamChangeRefresh = 1,  // the framework re-applies every parameter (state loaded, ...)
  kParamChangeFromGui = 2,
};

// A legal channel configuration.
struct ChannelIOPair
{
  int32_t inputs = 0;
  int32_t outputs = 0;
};

// One input channel record.
struct InputChannel
{
  bool connected = false;
  double** slot = nullptr;       // this channel's entry of the input pointer array
  std::vector<double> scratch;   // sized by SetMaxBlockSize, zero-filled
  std::string label;             // empty by default
};

// One output channel record.
struct OutputChannel
{
  bool connected = false;
  double** slot = nullptr;            // this channel's entry of the output pointer array
  float* singleDestination = nullptr; // single-precision destination set by a format
  std::vector<double> scratch;
  std::string label;
};

// One preset slot.
struct PresetSlot
{
  bool used = false;
  std::string name;
  StateChunk state{HeapBuffer::kPageGrowthStep};
};

// A MIDI message: sample offset in the block, status byte and two data bytes.
struct MidiMessage
{
  int32_t offset = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// A system-exclusive block (the data is owned by the caller).
struct SysExBlock
{
  int32_t offset = 0;
  const uint8_t* data = nullptr;
  int32_t size = 0;
};

// Host transport information. The defaults are what a host that supplies nothing leaves.
struct HostTimeInfo
{
  double tempo = 120.0;
  double samplePos = -1.0;
  double ppqPos = -1.0;
  double lastBar = -1.0;
  double cycleStart = -1.0;
  double cycleEnd = -1.0;
  int32_t numerator = 4;
  int32_t denominator = 4;
  uint8_t transportIsRunning = 1;
  uint8_t transportLoopEnabled = 0;
};

class IPlugBase
{
public:
  // Builds the plug-in object (construction thread): the members at their initial values, the
  // plug lock free, kPlugParamCount uninitialised parameters, one unused preset slot named
  // "empty", the legal channel configurations of channelIOList (null = kPlugChannelIOList) and
  // one input and one output record per channel of the largest configuration, none connected.
  explicit IPlugBase(int32_t apiId = kAPIStandalone, const char* channelIOList = nullptr);

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Virtual operations ----

  // Deletes the graphics object (with every control), the preset slots, the channel records
  // and configurations, stops and deletes the framework timer, releases the parameters.
  virtual ~IPlugBase();
  // Reserved hook; does nothing.
  virtual void ReservedHook() {}
  // Sample rate or block size changed. Base: takes the plug lock and releases it.
  virtual void ResetDsp();
  // A parameter changed (source: ParamChangeSource). Base: takes the plug lock and releases it.
  virtual void ParamChanged(int index, int source);
  // One audio block (audio thread, plug lock held by the caller). Base: copies input i to
  // output i for every output below the input count and zero-fills the other outputs.
  virtual void ProcessAudioBlock(double** inputs, double** outputs, int frames);
  // The window opened / closed (GUI thread). Base: nothing.
  virtual void GuiOpened() {}
  virtual void GuiClosed() {}
  // Called by the standalone program's framework timer. Base: nothing.
  virtual void TimerHook() {}
  // Called every 20 ms by the framework timer of the deliverables that have one. Base: nothing.
  virtual void OnIdle() {}
  // The host (de)activated the plug-in. Base: takes the plug lock and releases it.
  virtual void OnActivate(bool active);
  // A MIDI message arrived. Base: passes it to SendMidiMessage.
  virtual void ProcessMidiMessage(const MidiMessage& message);
  // A system-exclusive block arrived. Base: nothing.
  virtual void ProcessSysEx(const SysExBlock& block) {}
  // Writes the name of a MIDI note; returns whether there is one. Base: empty text, false.
  virtual bool GetMidiNoteText(int note, std::string& text);
  // Appends the plug-in state to chunk; returns success. Base: SerializeParams(chunk).
  virtual bool SaveState(StateChunk& chunk);
  // Reads the plug-in state from chunk at position; returns the position after it or -1.
  // Base: UnserializeParams(chunk, position).
  virtual int LoadState(const StateChunk& chunk, int position);
  // Writes the state that LoadOutsideState puts back when it refuses a state. Base: SaveState.
  virtual bool SaveStateToRestore(StateChunk& chunk) { return SaveState(chunk); }
  // Reads state bytes that came from outside (a host, a file) as LoadState does; a state that
  // LoadState refuses part-way through loses nothing: the plug-in's state before it, kept aside
  // first, is loaded back. Holds the plug lock throughout.
  int LoadOutsideState(const StateChunk& chunk, int position);
  // Runs load (a reading of outside state that returns the position after it or -1) in the
  // same way: on -1 the state kept aside before it is loaded back.
  int LoadOutsideStateWith(const std::function<int()>& load);
  // Returns true when every parameter value equals values[start + i] within 1e-5 (compared in
  // single precision). values must hold start + NParams() entries. Any thread, no lock.
  virtual bool CompareParams(const double* values, int start);
  // Called by the standalone program when it resizes its window. Base: nothing.
  virtual void ResizeHook(int width, int height) {}
  // The host resized its window. Base: nothing.
  virtual void OnHostWindowResized(int width, int height) {}
  // The GUI's design size was applied (restored = set while the stored size is restored as the
  // window opens). GUI thread. Base: nothing.
  virtual void WindowResized(float width, float height, bool restored) {}
  // Offers the plug-in to show its own about box; returns true when it did. Base: false.
  virtual bool OfferAboutBox() { return false; }
  // Base: false.
  virtual bool QueryOption() { return false; }
  // The host finished its set-up. Base: nothing.
  virtual void OnHostReady() {}
  // Spare hook. Base: nothing.
  virtual void SpareHook() {}
  // Returns the channel layout id for the host layout value, -1 when there is none. Base: -1.
  virtual int AutoLayoutId(int hostLayout) { return -1; }
  // A control changed a parameter (GUI thread, no lock): IParam::SetNormalized(normalized),
  // HostParamChanged(index, normalized), ParamChanged(index, 2). An index outside 0..220 is
  // ignored.
  virtual void SetParamFromGui(int index, double normalized);
  // Host notifications; the format classes implement them.
  virtual void HostBeginParamEdit(int index) = 0;
  virtual void HostParamChanged(int index, double normalized) = 0;
  virtual void HostEndParamEdit(int index) = 0;
  virtual void HostUpdateDisplay() = 0;
  // Base: false.
  virtual bool IsRenderingOffline() { return false; }
  // Host transport queries; the format classes implement them.
  virtual int64_t GetSamplePos() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSig(int& numerator, int& denominator) = 0;
  virtual void GetTimeInfo(HostTimeInfo& info) = 0;
  // Returns the host identifier (-1 until a format sets it).
  virtual HostId GetHost() { return mHost; }
  // Returns the API identifier (PlugApi).
  virtual int GetAPI() { return mAPI; }
  // Asks the host to resize its window; returns whether it did. Formats implement it.
  virtual bool ResizeHostWindow(int width, int height) = 0;
  // Format-specific late set-up. Base: nothing.
  virtual void InitForHost() {}
  // Attaches the GUI (GUI thread): nothing for null; otherwise, under the plug lock, attaches
  // the resize control's handles and the resize control (when there is one) and gives every
  // control the normalised value of its parameter.
  virtual void AttachGui(IPlugEditor* editor);
  // Stores the latency in samples. Formats also tell the host.
  virtual void SetLatencySamples(int samples) { mLatency = samples; }
  // Sends MIDI / system-exclusive output; returns whether it was sent. Base: false.
  virtual bool SendMidiMessage(const MidiMessage& message) { return false; }
  virtual bool SendSysEx(const SysExBlock& block) { return false; }
  // Gives every control bound to a parameter its plain value (no lock, no ParamChanged).
  virtual void SyncControlsToParams();
  // The state changed outside a parameter. Base: nothing.
  virtual void MarkStateChanged() {}
  // A preset was renamed. Base: nothing.
  virtual void OnPresetRenamed() {}
  // Sizes every channel's scratch buffer to frames zeros and stores frames; nothing when frames
  // equals the stored size. A negative count counts as 0. Construction or audio set-up thread.
  virtual void SetMaxBlockSize(int frames);

  // ---- Parameters ----

  // Returns the parameter of index (0..220); null for any other index.
  IParam* GetParam(int index) const;
  // Returns the number of parameters (kPlugParamCount).
  int NParams() const { return static_cast<int>(mParams.size()); }
  // Returns the leading parameter count (0): the first block of the serialised parameters.
  int NLeadingParams() const { return mLeadingParamCount; }
  // IParam::Set(value), HostParamChanged(index, normalised stored value),
  // ParamChanged(index, source). No lock; an index outside 0..220 is ignored.
  void SetParamAndNotify(int index, double value, int source);
  // ParamChanged(i, 1) for every parameter in index order.
  void NotifyAllParamsChanged();

  // ---- State ----

  // Appends the parameter state: int32 leading count A, int32 count B, int32 resize count C,
  // C doubles of the resize control's private parameters, A + B doubles of the parameter
  // values. In size-only mode only the size grows. Returns true when the chunk is non-empty.
  bool SerializeParams(StateChunk& chunk);
  // The same layout with every default value in place of the current value.
  bool SerializeDefaultParams(StateChunk& chunk);
  // Reads a parameter state at position and sets every value read (constrained). Stored blocks
  // longer than this build's skip their surplus values. Then, under the plug lock,
  // ParamChanged(i, 1) for every parameter (also after a failed read). Returns the position
  // after the state, or -1 when the chunk ends early.
  int UnserializeParams(const StateChunk& chunk, int position);
  // Rewrites the parameter state in chunk (which starts at position 0) to the current layout
  // with parameter index set to value: stored values are kept where the stored layout has
  // them, defaults fill positions it lacks, surplus stored values and anything after the state
  // are dropped. Returns false, chunk unchanged, when the stored state cannot be read or index
  // is outside 0..NParams()-1.
  bool SetParamInStateChunk(StateChunk& chunk, int index, double value);

  // ---- Presets ----

  // count times: the first unused preset slot becomes used, takes name ("Empty" when null) and
  // receives the current state through SaveState. A pass without a free slot does nothing.
  void CreateDefaultPreset(const char* name, int count);
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  // Returns the preset slot of index, or null.
  PresetSlot* GetPresetSlot(int index) const;
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }

  // ---- Identity ----

  const char* GetEffectName() const { return mEffectName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  int32_t GetUniqueID() const { return mUniqueID; }
  int32_t GetMfrID() const { return mMfrID; }
  // Returns the packed version (132367).
  int32_t GetPackedVersion() const { return mVersion; }
  // Returns major x 10000 + minor x 100 + patch (20515, StateVersion).
  int32_t GetVersionNumber() const;
  // Returns "V" major "." minor "." patch ("V2.5.15").
  std::string GetVersionText() const;
  void SetHost(HostId host) { mHost = host; }
  int32_t GetHostVersion() const { return mHostVersion; }
  void SetHostVersion(int32_t version) { mHostVersion = version; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool IsInstrument() const { return mIsInstrument; }
  bool DoesMIDI() const { return mDoesMIDI; }

  // ---- Channels and audio ----

  // Resizes the pointer arrays and channel records to the counts (negative = 0), repoints every
  // record's slot and marks every record connected. Audio set-up thread, plug lock held.
  void SetChannelBufferCounts(int inputs, int outputs);
  int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }
  // Returns the legal channel configuration of index, or null.
  const ChannelIOPair* GetChannelIO(int index) const;
  int NInChannels() const { return static_cast<int>(mInChannels.size()); }
  int NOutChannels() const { return static_cast<int>(mOutChannels.size()); }
  // Returns the input / output channel record of index, or null.
  InputChannel* GetInChannel(int index) const;
  OutputChannel* GetOutChannel(int index) const;
  bool IsInChannelConnected(int index) const;
  bool IsOutChannelConnected(int index) const;
  // The buffer a format that converts samples hands as output `index`, once the inputs of the
  // block are set: the buffer of the same channel's input when that input is connected, else
  // the output's own scratch buffer. Processing works in place, so a channel that is copied
  // through costs no copy, and channels that share one input share one output buffer.
  double* InPlaceOutput(int index);
  // The input / output pointer arrays handed to ProcessAudioBlock.
  double** GetInputPointers() { return mInputPointers.data(); }
  double** GetOutputPointers() { return mOutputPointers.data(); }
  // Connected channel counts kept by the formats (-1 = unknown).
  int64_t GetConnectedInputs() const { return mConnectedInputs; }
  int64_t GetConnectedOutputs() const { return mConnectedOutputs; }
  void SetConnectedInputs(int64_t count) { mConnectedInputs = count; }
  void SetConnectedOutputs(int64_t count) { mConnectedOutputs = count; }
  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double rate) { mSampleRate = rate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  // The host's channel-layout code that AutoLayoutId receives (-1 at construction). Written by
  // the format wrapper or the audio code, read by the channel menus at every GUI tick: any
  // thread.
  int GetHostLayout() const { return mHostLayout.load(); }
  void SetHostLayout(int layout) { mHostLayout.store(layout); }
  // Returns id unchanged unless it is 1000 (automatic); for 1000 AutoLayoutId(host layout),
  // or 1 when that is -1. Any thread.
  int ResolveChannelLayout(int id);

  // ---- GUI, lock and timer ----

  // The graphics object, owned (deleted by the destructor); null until the meter creates it.
  IGraphics* GetGUI() const { return mGraphics; }
  // The same object as the plug-in base sees it (null without one).
  IPlugEditor* GetEditor() const { return mEditor; }
  // Takes ownership of the editor (an earlier one is deleted).
  void SetGUI(IPlugEditor* editor);
  // The resize control; may be null. Owned by the graphics object once AttachGui attached it,
  // until then by this object (its destructor deletes an unattached one).
  IGraphicsResize* GetResizeControl() const { return mResize ? mResize->ResizeControl() : nullptr; }
  void SetResizeControl(IPlugResizeState* resize) { mResize = resize; }
  // The plug lock of this object.
  PlugMutex& GetMutex() { return mMutex; }
  // Takes ownership of the framework timer (an earlier one is stopped and deleted).
  void SetTimer(Timer* timer);
  Timer* GetTimer() const { return mTimer; }

protected:
  // Reads a parameter state's counts and values; see the .cpp.
  struct StoredParamState;
  bool ReadStoredParamState(const StateChunk& chunk, int position, StoredParamState& out,
                            int* nextPosition) const;
  bool SerializeParamValues(StateChunk& chunk, bool defaults);
  int ResizeParamCount() const;
  IParam* GetResizeParam(int index) const;
  // Forgets the resize control, deleting it when it is not attached to the graphics object
  // (an attached one goes with the graphics). GUI thread.
  void DropResizeControl();

  std::vector<std::unique_ptr<ChannelIOPair>> mChannelIO;
  PlugMutex mMutex;
  std::string mEffectName;
  std::string mProductName;
  std::string mMfrName;
  int32_t mUniqueID = kPlugUniqueId;
  int32_t mMfrID = kPlugSecondId;
  int32_t mVersion = kPlugPackedVersion;
  int32_t mAPI = kAPIStandalone;
  HostId mHost = static_cast<HostId>(-1);
  int32_t mHostVersion = 0;
  bool mStateChunks = true;
  bool mIsInstrument = false;
  bool mDoesMIDI = false;
  int32_t mCurrentPresetIdx = 0;
  double mSampleRate = 44100.0;
  int32_t mBlockSize = 0;
  int32_t mLatency = 0;
  int32_t mLeadingParamCount = 0;
  int64_t mConnectedInputs = -1;
  int64_t mConnectedOutputs = -1;
  std::atomic<int> mHostLayout{-1};
  IPlugEditor* mEditor = nullptr;
  IGraphics* mGraphics = nullptr;  // mEditor's graphics object
  IPlugResizeState* mResize = nullptr;
  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<std::unique_ptr<PresetSlot>> mPresets;
  std::vector<double*> mInputPointers;
  std::vector<double*> mOutputPointers;
  std::vector<std::unique_ptr<InputChannel>> mInChannels;
  std::vector<std::unique_ptr<OutputChannel>> mOutChannels;
  Timer* mTimer = nullptr;
};
