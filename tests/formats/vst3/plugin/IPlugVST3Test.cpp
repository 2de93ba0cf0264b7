// The meter on the VST3 format class, driven directly: the automatic channel layout from the
// host's arrangement, the window's controls fed on the GUI thread only, the plug-in's link to a
// view the host released, the host-handler fallbacks, program changes and the detection of
// audio while the host's transport is stopped, and calls that bring no input buffers in either
// sample size. The program links the counting allocator (kit/CountingAllocator.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/vst3/IPlugVST3View.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/controls/PausedMeasurementsDraw.h"
#include "kit/CountingAllocator.h"
#include "kit/SpeechSignals.h"
#include "support/TestEnv.h"

namespace {

using namespace vst3;

template <typename Interface>
class HostObject : public Interface {
 public:
  tresult queryInterface(const TUID iid, void** obj) override {
    *obj = nullptr;
    if (SameUid(iid, kFUnknownIid) || SameUid(iid, IidOf())) {
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    return kNoInterface;
  }
  uint32_t addRef() override { return 2; }
  uint32_t release() override { return 1; }
  virtual const Uid& IidOf() const = 0;
};

class Queue : public HostObject<IParamValueQueue> {
 public:
  Queue(ParamID i, double v) : id(i), value(v) {}
  const Uid& IidOf() const override { return kIParamValueQueueIid; }
  ParamID getParameterId() override { return id; }
  int32_t getPointCount() override { return 1; }
  tresult getPoint(int32_t index, int32_t* offset, ParamValue* v) override {
    *offset = 0;
    *v = value;
    return index == 0 ? kResultOk : kResultFalse;
  }
  tresult addPoint(int32_t, ParamValue, int32_t*) override { return kResultFalse; }
  ParamID id;
  double value;
};

class Changes : public HostObject<IParameterChanges> {
 public:
  const Uid& IidOf() const override { return kIParameterChangesIid; }
  int32_t getParameterCount() override { return static_cast<int32_t>(queues.size()); }
  IParamValueQueue* getParameterData(int32_t i) override { return queues[static_cast<size_t>(i)]; }
  IParamValueQueue* addParameterData(const ParamID*, int32_t*) override { return nullptr; }
  std::vector<IParamValueQueue*> queues;
};

class Handler : public HostObject<IComponentHandler> {
 public:
  const Uid& IidOf() const override { return kIComponentHandlerIid; }
  tresult beginEdit(ParamID) override { return kResultOk; }
  tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult endEdit(ParamID) override { return kResultOk; }
  tresult restartComponent(int32_t flags) override {
    lastRestart = flags;
    return kResultOk;
  }
  int32_t lastRestart = 0;
};

struct Plugin {
  Plugin() : meter(new Vantrel_Loudness_Meter()) {
    EXPECT_EQ(meter->initialize(nullptr), kResultOk);
  }
  ~Plugin() {
    meter->terminate();
    meter->release();
  }
  void Prepare(uint64_t arrangement, int32_t size = kSample64, double rate = 48000.0) {
    uint64_t in = arrangement, out = arrangement;
    meter->setBusArrangements(&in, 1, &out, 1);
    ProcessSetup setup{kRealtime, size, 512, rate};
    ASSERT_EQ(meter->setupProcessing(&setup), kResultOk);
    meter->setActive(1);
    meter->setProcessing(1);
  }
  // One 512-frame block of a 997 Hz sine at dbfs on two channels.
  void Block(double dbfs, ProcessContext* context, IParameterChanges* changes = nullptr) {
    std::vector<double> l(512), r(512), ol(512), orr(512);
    for (int i = 0; i < 512; ++i) l[i] = r[i] = std::pow(10.0, dbfs / 20.0) * std::sin(i * 0.13);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), orr.data()};
    AudioBusBuffers ib{}, ob{};
    ib.numChannels = ob.numChannels = 2;
    ib.channelBuffers64 = in;
    ob.channelBuffers64 = out;
    ProcessData d{};
    d.symbolicSampleSize = kSample64;
    d.numSamples = 512;
    d.numInputs = d.numOutputs = 1;
    d.inputs = &ib;
    d.outputs = &ob;
    d.processContext = context;
    d.inputParameterChanges = changes;
    ASSERT_EQ(meter->process(&d), kResultOk);
  }
  // How a call brings its input: a tone at dbfs, or silence as zeros, as no input bus at all, or
  // as a bus without its buffer array.
  enum class Input { kTone, kZeros, kNoBus, kNoBuffers };
  // One 512-frame block on two channels of Sample (float: 32-bit, double: 64-bit samples).
  template <typename Sample>
  void Call(Input how, double dbfs, ProcessContext* context) {
    std::vector<Sample> l(512, Sample(0)), r(512, Sample(0)), ol(512), orr(512);
    if (how == Input::kTone)
      for (int i = 0; i < 512; ++i) l[i] = r[i] = static_cast<Sample>(std::pow(10.0, dbfs / 20.0) * std::sin(i * 0.13));
    Sample* in[2] = {l.data(), r.data()};
    Sample* out[2] = {ol.data(), orr.data()};
    AudioBusBuffers ib{}, ob{};
    ib.numChannels = ob.numChannels = 2;
    if constexpr (std::is_same_v<Sample, float>) {
      ib.channelBuffers32 = how == Input::kNoBuffers ? nullptr : in;
      ob.channelBuffers32 = out;
    } else {
      ib.channelBuffers64 = how == Input::kNoBuffers ? nullptr : in;
      ob.channelBuffers64 = out;
    }
    ProcessData d{};
    d.symbolicSampleSize = std::is_same_v<Sample, float> ? kSample32 : kSample64;
    d.numSamples = 512;
    d.numInputs = how == Input::kNoBus ? 0 : 1;
    d.numOutputs = 1;
    d.inputs = how == Input::kNoBus ? nullptr : &ib;
    d.outputs = &ob;
    d.processContext = context;
    tresult result = kResultFalse;
    processAllocations += vtrtest::CountAllocations([&] { result = meter->process(&d); });
    ASSERT_EQ(result, kResultOk);
  }
  // How a call brings its output: the host's buffers, no output bus (a count of 0), a null
  // array of busses, or a bus without its channel array.
  enum class Output { kGiven, kNoBus, kNullArray, kNoChannels };
  // One 512-frame call of a tone at dbfs on two channels of Sample, its output as `how` says
  // (into `out` when given).
  template <typename Sample>
  void CallWithOutput(Output how, double dbfs, std::vector<Sample> (&out)[2]) {
    std::vector<Sample> l(512), r(512);
    for (int i = 0; i < 512; ++i) l[i] = r[i] = static_cast<Sample>(std::pow(10.0, dbfs / 20.0) * std::sin(i * 0.13));
    Sample* in[2] = {l.data(), r.data()};
    Sample* outs[2] = {out[0].data(), out[1].data()};
    AudioBusBuffers ib{}, ob{};
    ib.numChannels = ob.numChannels = 2;
    if constexpr (std::is_same_v<Sample, float>) {
      ib.channelBuffers32 = in;
      ob.channelBuffers32 = how == Output::kNoChannels ? nullptr : outs;
    } else {
      ib.channelBuffers64 = in;
      ob.channelBuffers64 = how == Output::kNoChannels ? nullptr : outs;
    }
    ProcessData d{};
    d.symbolicSampleSize = std::is_same_v<Sample, float> ? kSample32 : kSample64;
    d.numSamples = 512;
    d.numInputs = 1;
    d.inputs = &ib;
    d.numOutputs = how == Output::kNoBus ? 0 : 1;
    d.outputs = how == Output::kNullArray ? nullptr : &ob;
    tresult result = kResultFalse;
    processAllocations += vtrtest::CountAllocations([&] { result = meter->process(&d); });
    ASSERT_EQ(result, kResultOk);
  }
  Vantrel_Loudness_Meter* meter;
  // The heap allocations the calls of Call made on the audio thread.
  int64_t processAllocations = 0;
};

TEST(IPlugVST3Test, AutomaticLayoutFollowsTheRequestedInputArrangement) {
  Plugin p;
  struct Row {
    uint64_t mask;
    int layout;
  } rows[] = {{0x80000, 0},     {0x3, 1},        {0x7, 15},       {0x103, 17},     {0xF, 20},
              {0x10B, 19},      {0x107, 22},     {0x33, 24},      {0x10F, 26},     {0x3B, 25},
              {0x37, 28},       {0x3F, 3},       {0x137, 40},     {0x633, 41},     {0x13F, 45},
              {0x63B, 44},      {0xF7, 50},      {0x637, 49},     {0xFF, 54},      {0x63F, 53},
              {0x1F7, 77},      {0x737, 76},     {0x1FF, 79},     {0x73F, 78},     {0x6F7, 81},
              {0x6FF, 82},      {0x7F7, 91},     {0x7FF, 92},     {0x2D037, 34},   {0x2D03F, 38},
              {0x2D63F, 67},    {0x2D6FF, 85},   {0x6F03F, 94},   {0x3000637, 58}, {0x300063F, 60},
              {0x302D637, 70},  {0x302D63F, 72}, {0x302D6F7, 87}, {0x302D6FF, 89}, {0x7307FFFF, 96}};
  for (const Row& r : rows) {
    uint64_t in = r.mask, out = r.mask;
    EXPECT_EQ(p.meter->setBusArrangements(&in, 1, &out, 1), kResultTrue) << std::hex << r.mask;
    EXPECT_EQ(p.meter->GetRequestedInputArrangement(), static_cast<int64_t>(r.mask));
    EXPECT_EQ(p.meter->AutoLayoutId(p.meter->GetHostLayout()), r.layout) << std::hex << r.mask;
    EXPECT_EQ(p.meter->ResolveChannelLayout(kChannelLayoutAutomatic), r.layout) << std::hex << r.mask;
  }
  // A mask outside the list: the bus gets 5.1, the request stays the host's, AUTO falls back to
  // stereo.
  uint64_t odd = 0x1F8, out = 0x1F8;
  EXPECT_EQ(p.meter->setBusArrangements(&odd, 1, &out, 1), kResultTrue);
  EXPECT_EQ(p.meter->GetRequestedInputArrangement(), 0x1F8);
  EXPECT_EQ(p.meter->ResolveChannelLayout(kChannelLayoutAutomatic), 1);
  EXPECT_EQ(p.meter->AutoLayoutId(-1), -1);
}

TEST(IPlugVST3Test, HostValuesReachTheControlsOnlyOnTheGuiThread) {
  Plugin p;
  p.Prepare(0x3);
  ASSERT_TRUE(p.meter->GetEditor()) << "the plug-in has a window to feed";
  ProcessContext ctx{};
  ctx.state = kPlaying;
  Queue q(ParameterIndex::EnableTooltips, 1.0);
  Changes c;
  c.queues = {&q};
  p.Block(-20.0, &ctx, &c);
  EXPECT_EQ(p.meter->GetParam(ParameterIndex::EnableTooltips)->Value(), 1.0) << "the parameter changes at once";
  EXPECT_EQ(p.meter->DrainControlQueue(), 1) << "its controls follow on the GUI tick";
  EXPECT_EQ(p.meter->DrainControlQueue(), 0);
  // More values than the queue holds: none is lost, the controls follow all parameters.
  for (int i = 0; i < IPlugVST3::kControlQueueSize + 10; ++i) p.Block(-20.0, &ctx, &c);
  EXPECT_EQ(p.meter->DrainControlQueue(), IPlugVST3::kControlQueueSize);
}

TEST(IPlugVST3Test, AReleasedViewIsNeverResized) {
  Plugin p;
  IPlugView* view = p.meter->createView("editor");
  ASSERT_TRUE(view);
  EXPECT_NE(p.meter->GetCurrentView(), nullptr);
  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(p.meter->GetCurrentView(), nullptr) << "removed() unlinks the view";
  EXPECT_FALSE(p.meter->ResizeHostWindow(800, 400));

  IPlugView* second = p.meter->createView("editor");
  ASSERT_TRUE(second);
  second->release();  // the host lets go without removing it
  EXPECT_EQ(p.meter->GetCurrentView(), nullptr) << "the destructor unlinks the view";
  EXPECT_FALSE(p.meter->ResizeHostWindow(800, 400));
  view->release();
}

TEST(IPlugVST3Test, HandlerWithoutTheSecondInterfaceAndLatencyChanges) {
  Plugin p;
  Handler h;
  ASSERT_EQ(p.meter->setComponentHandler(&h), kResultTrue);
  p.meter->HostUpdateDisplay();
  EXPECT_EQ(p.meter->GetLastUpdateDisplayResult(), kNotImplemented);
  p.meter->SetLatencySamples(0);
  EXPECT_EQ(h.lastRestart, kLatencyChanged);
  p.meter->setComponentHandler(nullptr);
}

TEST(IPlugVST3Test, ProgramChangesSelectOnlyExistingSlots) {
  Plugin p;
  p.Prepare(0x3);
  ProcessContext ctx{};
  ctx.state = kPlaying;
  const double before = p.meter->GetParam(ParameterIndex::DarkTheme)->Value();
  p.meter->GetParam(ParameterIndex::DarkTheme)->Set(before >= 0.5 ? 0.0 : 1.0);
  Queue none(IPlugVST3::kProgramParamId, 1.0);
  Changes c1;
  c1.queues = {&none};
  p.Block(-20.0, &ctx, &c1);
  EXPECT_NE(p.meter->GetParam(ParameterIndex::DarkTheme)->Value(), before) << "slot 1 does not exist";
  Queue first(IPlugVST3::kProgramParamId, 0.99);
  Changes c2;
  c2.queues = {&first};
  p.Block(-20.0, &ctx, &c2);
  EXPECT_EQ(p.meter->GetParam(ParameterIndex::DarkTheme)->Value(), before) << "slot 0 holds the state at start";
}

// The incoming-audio flag of the window's paused overlay (-1 without one).
int Incoming(Plugin& p) {
  PausedMeasurementsDraw* overlay = p.meter->GetLayoutControls().pausedOverlay;
  return overlay ? overlay->IncomingAudio() : -1;
}

TEST(IPlugVST3Test, AudioWhileTheTransportIsStoppedIsNoticed) {
  Plugin p;
  p.Prepare(0x3);
  p.meter->SetParamAndNotify(ParameterIndex::ChannelLayout, 1, kParamChangeFromGui);
  p.meter->SetParamAndNotify(ParameterIndex::HistogramMode, 0, kParamChangeFromGui);
  ProcessContext stopped{};
  stopped.projectTimeSamples = 1000;
  stopped.tempo = 120.0;
  p.Block(-50.0, &stopped);
  EXPECT_EQ(Incoming(p), 1) << "-50 dBFS while stopped";
  p.Block(-70.0, &stopped);
  EXPECT_EQ(Incoming(p), 0) << "-70 dBFS is below the threshold";
  ProcessContext playing = stopped;
  playing.state = kPlaying;
  p.Block(-50.0, &playing);
  EXPECT_EQ(Incoming(p), 0) << "playing";
  p.meter->SetParamAndNotify(ParameterIndex::HistogramMode, 3, kParamChangeFromGui);
  p.Block(-50.0, &stopped);
  EXPECT_EQ(Incoming(p), 0) << "CONTINUOUS never notices";
}

// The momentary, momentary-maximum and integrated readouts after 2 s of a quiet tone, one loud
// block and 3 s of silence brought as `silence` says.
template <typename Sample>
std::array<double, 3> ReadoutsAfterSilence(Plugin::Input silence) {
  Plugin p;
  p.Prepare(0x3, std::is_same_v<Sample, float> ? kSample32 : kSample64);
  ProcessContext playing{};
  playing.state = kPlaying;
  for (int b = 0; b < 190; ++b) p.Call<Sample>(Plugin::Input::kTone, -40.0, &playing);
  p.Call<Sample>(Plugin::Input::kTone, -10.0, &playing);
  for (int b = 0; b < 280; ++b) p.Call<Sample>(silence, 0.0, &playing);
  EXPECT_EQ(p.processAllocations, 0) << "the audio thread allocates nothing";
  const LoudnessEngine& engine = p.meter->GetEngine();
  return {engine.GetReadout(kReadoutMomentary), engine.GetReadout(kReadoutMomentaryMax),
          engine.GetReadout(kReadoutIntegrated)};
}

template <typename Sample>
void ExpectCallsWithoutInputMeasureSilence(const char* size) {
  const std::array<double, 3> zeros = ReadoutsAfterSilence<Sample>(Plugin::Input::kZeros);
  EXPECT_LT(zeros[0], -70.0) << size << ": the zeros measure silence";
  EXPECT_GT(zeros[1], -30.0) << size << ": the loud block was measured";
  for (Plugin::Input how : {Plugin::Input::kNoBus, Plugin::Input::kNoBuffers}) {
    const std::array<double, 3> got = ReadoutsAfterSilence<Sample>(how);
    const char* name = how == Plugin::Input::kNoBus ? "no input bus" : "no buffer array";
    EXPECT_EQ(got[0], zeros[0]) << size << ", " << name << ": momentary";
    EXPECT_EQ(got[1], zeros[1]) << size << ", " << name << ": momentary maximum";
    EXPECT_EQ(got[2], zeros[2]) << size << ", " << name << ": integrated";
  }
}

// A call without input buffers measures silence, never the samples of the block before it.
TEST(IPlugVST3Test, CallsWithoutInputBuffersMeasureSilenceInBothSampleSizes) {
  ExpectCallsWithoutInputMeasureSilence<float>("32-bit");
  ExpectCallsWithoutInputMeasureSilence<double>("64-bit");
}

// After a call with output buffers, a call with other buffers, without an output bus, with a
// null bus array or with a bus without its channel array writes nothing into the first call's buffers: the host may have freed
// or reused them.
template <typename Sample>
void ExpectNoWriteIntoAnEarlierCallsOutputs(const char* size) {
  const struct {
    Plugin::Output how;
    const char* name;
  } cases[] = {{Plugin::Output::kGiven, "outputs given"},
               {Plugin::Output::kNoBus, "no output bus"},
               {Plugin::Output::kNullArray, "null output array"},
               {Plugin::Output::kNoChannels, "no channel array"}};
  for (const auto& [how, name] : cases) {
    Plugin p;
    p.Prepare(0x3, std::is_same_v<Sample, float> ? kSample32 : kSample64);
    std::vector<Sample> first[2] = {std::vector<Sample>(512), std::vector<Sample>(512)};
    p.CallWithOutput<Sample>(Plugin::Output::kGiven, -20.0, first);
    ASSERT_NE(first[0][1], Sample(0)) << size << ": the tone passes through";
    const std::vector<Sample> kept[2] = {first[0], first[1]};
    std::vector<Sample> second[2] = {std::vector<Sample>(512, Sample(7)), std::vector<Sample>(512, Sample(7))};
    for (int call = 0; call < 3; ++call) p.CallWithOutput<Sample>(how, -6.0, second);
    for (int c = 0; c < 2; ++c) {
      int changed = 0;
      for (size_t i = 0; i < 512; ++i) changed += first[c][i] != kept[c][i] ? 1 : 0;
      EXPECT_EQ(changed, 0) << size << ", " << name << ": samples of the first call's channel " << c;
    }
    if (how == Plugin::Output::kGiven)
      EXPECT_NE(second[0][1], Sample(7)) << size << ": the second call writes its own outputs";
    else
      EXPECT_EQ(second[0][1], Sample(7)) << size << ", " << name << ": buffers not handed over stay untouched";
    EXPECT_EQ(p.processAllocations, 0) << size << ", " << name << ": the audio thread allocates nothing";
  }
}

TEST(IPlugVST3Test, ACallNeverWritesIntoTheOutputBuffersOfAnEarlierCall) {
  ExpectNoWriteIntoAnEarlierCallsOutputs<float>("32-bit");
  ExpectNoWriteIntoAnEarlierCallsOutputs<double>("64-bit");
}

// A host's state stream in memory.
class MemoryStream : public HostObject<IBStream> {
 public:
  const Uid& IidOf() const override { return kIBStreamIid; }
  tresult read(void* buffer, int32_t n, int32_t* got) override {
    const int64_t take = std::max<int64_t>(0, std::min<int64_t>(n, static_cast<int64_t>(data.size()) - pos));
    if (take > 0) std::memcpy(buffer, data.data() + pos, static_cast<size_t>(take));
    pos += take;
    if (got) *got = static_cast<int32_t>(take);
    return kResultOk;
  }
  tresult write(void* buffer, int32_t n, int32_t* put) override {
    if (pos + n > static_cast<int64_t>(data.size())) data.resize(static_cast<size_t>(pos + n));
    std::memcpy(data.data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (put) *put = n;
    return kResultOk;
  }
  tresult seek(int64_t p, int32_t mode, int64_t* result) override {
    const int64_t target = mode == kIBSeekSet ? p : mode == kIBSeekCur ? pos + p : static_cast<int64_t>(data.size()) + p;
    if (target < 0) return kInvalidArgument;
    pos = target;
    if (result) *result = pos;
    return kResultOk;
  }
  tresult tell(int64_t* p) override {
    *p = pos;
    return kResultOk;
  }
  std::vector<uint8_t> data;
  int64_t pos = 0;
};

std::vector<uint8_t> StateOf(Vantrel_Loudness_Meter& meter) {
  MemoryStream s;
  EXPECT_EQ(meter.getState(&s), kResultOk);
  return s.data;
}

// The dialogue readouts on screen and the speech record behind the percentage.
struct Dialogue {
  double integrated, range, percent;
  SpeechFractionCounts speech;
};
Dialogue DialogueOf(Vantrel_Loudness_Meter& meter) {
  const LoudnessEngine& e = meter.GetEngine();
  return {e.GetReadout(kReadoutDialIntegrated), e.GetReadout(kReadoutDialLoudnessRange),
          e.dialogue.GetSpeechPercentage(), e.dialogue.speechFraction};
}
void ExpectSameDialogue(const Dialogue& got, const Dialogue& want, const char* what) {
  EXPECT_EQ(got.integrated, want.integrated) << what << ": DIAL integrated";
  EXPECT_EQ(got.range, want.range) << what << ": DIAL range";
  EXPECT_EQ(got.percent, want.percent) << what << ": speech share";
  EXPECT_EQ(got.speech.speechCount, want.speech.speechCount) << what;
  EXPECT_EQ(got.speech.blockCount, want.speech.blockCount) << what;
  EXPECT_EQ(got.speech.previousLast, want.speech.previousLast) << what;
  EXPECT_EQ(got.speech.last, want.speech.last) << what;
}

// Two states byte for byte; a difference is named by its first offset.
void ExpectSameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, const char* what) {
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  EXPECT_TRUE(diff.first == got.end() && diff.second == want.end())
      << what << ": saved again, the state differs from the loaded one at byte " << (diff.first - got.begin())
      << " of " << got.size() << " (loaded " << want.size() << ")";
}

// A session saved and loaded as a host does (state first, then bus arrangement, processing
// set-up and activation) keeps the dialogue measurement of a programme with speech, with the
// graph block saved and without it: the readouts are the saved ones and saving again gives the
// same state. The session runs at 48 kHz, not at the 44.1 kHz a new instance starts at: the
// loaded position keeps its elapsed time through the set-up's new rate.
TEST(IPlugVST3Test, AStateSetBeforeTheProcessingSetUpKeepsTheDialogueMeasurement) {
  constexpr double kRate = 48000.0;
  std::vector<double> programme;
  std::string error;
  ASSERT_TRUE(vtrtest::MakeSpeechThenMusic(kRate, programme, error)) << error;
  for (int graphs : {0, 1}) {
    const char* what = graphs ? "with the graph block" : "without the graph block";
    std::vector<uint8_t> saved;
    Dialogue measured{};
    {
      Plugin a;
      a.Prepare(0x3, kSample64, kRate);
      a.meter->SetParamAndNotify(ParameterIndex::GraphSaving, graphs, kParamChangeFromGui);
      ProcessContext playing{};
      playing.state = kPlaying;
      std::vector<double> out(512);
      for (size_t at = 0; at + 512 <= programme.size(); at += 512) {
        double* in[2] = {programme.data() + at, programme.data() + at};
        double* outs[2] = {out.data(), out.data()};
        AudioBusBuffers ib{}, ob{};
        ib.numChannels = ob.numChannels = 2;
        ib.channelBuffers64 = in;
        ob.channelBuffers64 = outs;
        ProcessData d{};
        d.symbolicSampleSize = kSample64;
        d.numSamples = 512;
        d.numInputs = d.numOutputs = 1;
        d.inputs = &ib;
        d.outputs = &ob;
        d.processContext = &playing;
        ASSERT_EQ(a.meter->process(&d), kResultOk);
      }
      measured = DialogueOf(*a.meter);
      saved = StateOf(*a.meter);
    }
    ASSERT_GT(measured.percent, 30.0) << what << ": the detector found the speech";
    ASSERT_LT(measured.percent, 95.0) << what << ": and not in the music";
    ASSERT_GT(measured.integrated, -40.0) << what;
    ASSERT_GT(measured.range, 0.0) << what;

    Plugin b;
    MemoryStream in;
    in.data = saved;
    ASSERT_EQ(b.meter->setState(&in), kResultOk) << what;
    uint64_t arrangement = 0x3, outArrangement = 0x3;
    b.meter->setBusArrangements(&arrangement, 1, &outArrangement, 1);
    ProcessSetup setup{kRealtime, kSample64, 512, kRate};
    ASSERT_EQ(b.meter->setupProcessing(&setup), kResultOk);
    b.meter->setActive(1);
    b.meter->setProcessing(1);
    ExpectSameDialogue(DialogueOf(*b.meter), measured, what);
    ExpectSameBytes(StateOf(*b.meter), saved, what);

    // A real reset still starts a new dialogue measurement, and the next set-up keeps it new.
    b.meter->ResetMeasurements();
    ASSERT_EQ(b.meter->setupProcessing(&setup), kResultOk);
    const Dialogue reset = DialogueOf(*b.meter);
    EXPECT_EQ(reset.integrated, -120.0) << what;
    EXPECT_EQ(reset.range, 0.0) << what;
    EXPECT_EQ(reset.percent, 0.0) << what;
    EXPECT_EQ(reset.speech.blockCount, 0.0) << what;
  }
}

}  // namespace
