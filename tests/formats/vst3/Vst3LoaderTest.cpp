// A small VST3 host of our own around the built module: loading and the factory, the
// interfaces of one instance, processing at several rates and sample sizes through every bus
// arrangement, the state stream (round trip into a second instance, cut and random streams),
// and the editor embedded in an X11 parent window under Xvfb.
//
// What the meter measured inside the module is read back through its state: the command-line
// build of the same meter (linked into this test) loads the state chunk and reports the
// engine's readouts.
#include <gtest/gtest.h>

#include <cairo/cairo.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "VantrelVersion.h"
#include "formats/vst3/Vst3Abi.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "support/TestEnv.h"
#include "tests/kit/XvfbServer.h"

// Xlib last: its macros (None, Above, Status ...) would rewrite names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>

namespace {

using namespace vst3;

// ---- Host-side objects --------------------------------------------------------------------------

// Host objects live on the test's stack: reference counting is answered but never frees.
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
  uint32_t addRef() override { return ++refs; }
  uint32_t release() override { return --refs; }
  virtual const Uid& IidOf() const = 0;
  int refs = 1;
};

class TestHostApplication : public HostObject<IHostApplication> {
 public:
  explicit TestHostApplication(const char* hostName) : name(hostName) {}
  const Uid& IidOf() const override { return kIHostApplicationIid; }
  tresult getName(char16_t* out) override {
    WidenInto(out, 128, name.c_str());
    return kResultOk;
  }
  tresult createInstance(char*, char*, void** obj) override {
    *obj = nullptr;
    return kResultFalse;
  }
  std::string name;
};

// A memory stream; `limit` cuts what can be read (a stream that ends early) without copying.
class MemoryStream : public HostObject<IBStream> {
 public:
  const Uid& IidOf() const override { return kIBStreamIid; }
  tresult read(void* buffer, int32_t n, int32_t* got) override {
    const int64_t end = std::min<int64_t>(limit, static_cast<int64_t>(data->size()));
    const int64_t take = std::max<int64_t>(0, std::min<int64_t>(n, end - pos));
    if (take > 0) std::memcpy(buffer, data->data() + pos, static_cast<size_t>(take));
    pos += take;
    if (got) *got = static_cast<int32_t>(take);
    return kResultOk;
  }
  tresult write(void* buffer, int32_t n, int32_t* put) override {
    if (pos + n > static_cast<int64_t>(data->size())) data->resize(static_cast<size_t>(pos + n));
    std::memcpy(data->data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (put) *put = n;
    return kResultOk;
  }
  tresult seek(int64_t p, int32_t mode, int64_t* result) override {
    const int64_t end = std::min<int64_t>(limit, static_cast<int64_t>(data->size()));
    const int64_t target = mode == kIBSeekSet ? p : mode == kIBSeekCur ? pos + p : end + p;
    if (target < 0) return kInvalidArgument;
    pos = target;
    if (result) *result = pos;
    return kResultOk;
  }
  tresult tell(int64_t* p) override {
    *p = pos;
    return kResultOk;
  }
  std::vector<uint8_t> own;
  std::vector<uint8_t>* data = &own;
  int64_t pos = 0;
  int64_t limit = INT64_MAX;
};

class SingleValueQueue : public HostObject<IParamValueQueue> {
 public:
  const Uid& IidOf() const override { return kIParamValueQueueIid; }
  ParamID getParameterId() override { return id; }
  int32_t getPointCount() override { return static_cast<int32_t>(values.size()); }
  tresult getPoint(int32_t index, int32_t* offset, ParamValue* value) override {
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    *offset = 0;
    *value = values[static_cast<size_t>(index)];
    return kResultOk;
  }
  tresult addPoint(int32_t, ParamValue, int32_t*) override { return kResultFalse; }
  ParamID id = 0;
  std::vector<double> values;
};

class ParameterChangeList : public HostObject<IParameterChanges> {
 public:
  const Uid& IidOf() const override { return kIParameterChangesIid; }
  int32_t getParameterCount() override { return static_cast<int32_t>(queues.size()); }
  IParamValueQueue* getParameterData(int32_t index) override {
    return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t>(index)] : nullptr;
  }
  IParamValueQueue* addParameterData(const ParamID*, int32_t*) override { return nullptr; }
  std::vector<IParamValueQueue*> queues;
};

// ---- The module -----------------------------------------------------------------------------------

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

struct Module {
  void* handle = nullptr;
  IPluginFactory* factory = nullptr;
  char cid[16] = {};
};

Module& TheModule() {
  static Module m = [] {
    Module mod;
    mod.handle = dlopen(VTR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!mod.handle) return mod;
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(mod.handle, "ModuleEntry"));
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(mod.handle, "GetPluginFactory"));
    if (!entry || !get || !entry(mod.handle)) return mod;
    mod.factory = get();
    PClassInfo info{};
    if (mod.factory && mod.factory->getClassInfo(0, &info) == kResultOk) std::memcpy(mod.cid, info.cid, 16);
    return mod;
  }();
  return m;
}

template <typename T>
T* Query(FUnknown* obj, const Uid& iid) {
  void* out = nullptr;
  if (obj->queryInterface(iid.bytes, &out) != kResultOk) return nullptr;
  return static_cast<T*>(out);
}

// One plug-in instance as a host holds it.
struct Instance {
  explicit Instance(TestHostApplication& host, Module& m = TheModule()) {
    void* obj = nullptr;
    if (m.factory->createInstance(m.cid, kIComponentIid.bytes, &obj) != kResultOk || !obj) return;
    component = static_cast<IComponent*>(obj);
    initResult = component->initialize(&host);
    processor = Query<IAudioProcessor>(component, kIAudioProcessorIid);
    controller = Query<IEditController>(component, kIEditControllerIid);
  }
  ~Instance() {
    if (!component) return;
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    controller->release();
    processor->release();
    component->release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Re-arranges the busses and sets up processing; returns the setBusArrangements answer.
  tresult Prepare(double rate, int32_t sampleSize, int32_t block, uint64_t arrangement) {
    processor->setProcessing(0);
    component->setActive(0);
    uint64_t in = arrangement, out = arrangement;
    const tresult arranged = processor->setBusArrangements(&in, 1, &out, 1);
    ProcessSetup setup{kRealtime, sampleSize, block, rate};
    EXPECT_EQ(processor->setupProcessing(&setup), kResultOk);
    EXPECT_EQ(component->setActive(1), kResultOk);
    EXPECT_EQ(processor->setProcessing(1), kResultOk);
    sampleSize_ = sampleSize;
    block_ = block;
    rate_ = rate;
    return arranged;
  }

  // Runs `seconds` of a 997 Hz sine at dbfs on every one of `channels` channels through the
  // plug-in (transport playing); returns whether every output equalled its input.
  // playing: the host's transport runs (else it is stopped at its position). sharedFrom: the
  // channels from this one on are all handed the same input buffer (-1: each its own).
  bool ProcessTone(int channels, double seconds, double dbfs, IParameterChanges* changes = nullptr,
                   bool playing = true, int sharedFrom = -1) {
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    const int total = static_cast<int>(seconds * rate_);
    std::vector<std::vector<float>> in32(channels, std::vector<float>(block_)), out32 = in32;
    std::vector<std::vector<double>> in64(channels, std::vector<double>(block_)), out64 = in64;
    std::vector<float*> pin32(channels), pout32(channels);
    std::vector<double*> pin64(channels), pout64(channels);
    for (int c = 0; c < channels; ++c) {
      const int source = sharedFrom >= 0 && c > sharedFrom ? sharedFrom : c;
      pin32[c] = in32[source].data();
      pout32[c] = out32[c].data();
      pin64[c] = in64[source].data();
      pout64[c] = out64[c].data();
    }
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = channels;
    ProcessContext context{};
    context.state = playing ? kPlaying : 0;
    context.sampleRate = rate_;
    context.tempo = 120.0;
    context.timeSigNumerator = context.timeSigDenominator = 4;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize_;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.processContext = &context;
    bool same = true;
    for (int done = 0; done < total; done += block_) {
      const int n = std::min(block_, total - done);
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i) {
          const double v = amplitude * std::sin(2.0 * M_PI * 997.0 * (done + i) / rate_);
          in64[c][i] = v;
          in32[c][i] = static_cast<float>(v);
          out64[c][i] = out32[c][i] = -9.0f;
        }
      if (sampleSize_ == kSample32) {
        inBus.channelBuffers32 = pin32.data();
        outBus.channelBuffers32 = pout32.data();
      } else {
        inBus.channelBuffers64 = pin64.data();
        outBus.channelBuffers64 = pout64.data();
      }
      data.numSamples = n;
      data.inputParameterChanges = done == 0 ? changes : nullptr;
      context.projectTimeSamples = playing ? done : 0;
      context.projectTimeMusic = playing ? done / rate_ * 2.0 : 0.0;
      EXPECT_EQ(processor->process(&data), kResultOk);
      for (int c = 0; c < channels && same; ++c)
        for (int i = 0; i < n && same; ++i)
          same = sampleSize_ == kSample32 ? out32[c][i] == in32[c][i] : out64[c][i] == in64[c][i];
    }
    return same;
  }

  std::vector<uint8_t> SaveState() {
    MemoryStream s;
    EXPECT_EQ(component->getState(&s), kResultOk);
    return s.own;
  }

  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
  tresult initResult = kInternalError;
  int32_t sampleSize_ = kSample32;
  int block_ = 512;
  double rate_ = 48000.0;
};

// The measurement a state stream carries, read by the command-line build of the same meter.
struct Measurement {
  bool loaded = false;
  double integrated = -200.0;
  double maxMomentary = -200.0;
};
Measurement MeasurementOf(const std::vector<uint8_t>& stream) {
  static auto reader = std::make_unique<Vantrel_Loudness_Meter>();
  Measurement m;
  if (stream.size() < 8) return m;
  int32_t n = 0;
  std::memcpy(&n, stream.data(), 4);
  StateChunk chunk;
  chunk.PutBytes(stream.data() + 4, n);
  m.loaded = reader->LoadState(chunk, 0) > 0;
  m.integrated = reader->GetEngine().GetReadout(kReadoutIntegrated);
  m.maxMomentary = reader->GetEngine().GetReadout(kReadoutMomentaryMax);
  return m;
}

std::string Narrow(const char16_t* s) {
  std::string out;
  for (int i = 0; i < 128 && s[i]; ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

class Vst3LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheModule().handle) << "cannot load " << VTR_VST3_MODULE << ": " << dlerror();
    ASSERT_TRUE(TheModule().factory);
  }
  TestHostApplication host{"Vantrel Test Host"};
};

// ---- Module and factory ---------------------------------------------------------------------------

TEST_F(Vst3LoaderTest, ModuleExportsTheEntryPointsAndOneEffectClass) {
  Module& m = TheModule();
  EXPECT_TRUE(dlsym(m.handle, "ModuleExit"));
  EXPECT_FALSE(dlsym(m.handle, "_ZN9IPlugVST37processEPN4vst311ProcessDataE")) << "internal symbols stay hidden";

  auto get = reinterpret_cast<GetFactoryProc>(dlsym(m.handle, "GetPluginFactory"));
  IPluginFactory* again = get();
  EXPECT_EQ(again, m.factory) << "one factory per module";
  again->release();

  PFactoryInfo fi{};
  ASSERT_EQ(m.factory->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Vantrel");
  EXPECT_EQ(fi.flags, kUnicode);
  ASSERT_EQ(m.factory->countClasses(), 1);

  PClassInfo ci{};
  ASSERT_EQ(m.factory->getClassInfo(0, &ci), kResultOk);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "Vantrel Loudness Meter 2");
  EXPECT_EQ(ci.cardinality, kManyInstances);
  const unsigned char expectedCid[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                         'd',  's',  'm',  'K',  'a',  'w',  'm',  'K'};
  EXPECT_EQ(std::memcmp(ci.cid, expectedCid, 16), 0);

  auto* f3 = Query<IPluginFactory3>(m.factory, kIPluginFactory3Iid);
  ASSERT_TRUE(f3);
  PClassInfo2 c2{};
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_STREQ(c2.subCategories, "Fx|Analyzer");
  EXPECT_STREQ(c2.version, kPlugVersionText);
  EXPECT_STREQ(c2.sdkVersion, "VST 3.7.4");
  EXPECT_EQ(c2.classFlags, kSimpleModeSupported);
  PClassInfoW cw{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(Narrow(cw.name), "Vantrel Loudness Meter 2");
  EXPECT_EQ(Narrow(cw.version), kPlugVersionText);
  EXPECT_EQ(f3->getClassInfo(1, &ci), kInvalidArgument);
  f3->release();

  void* obj = reinterpret_cast<void*>(1);
  const char wrong[16] = {1, 2, 3};
  EXPECT_NE(m.factory->createInstance(wrong, kIComponentIid.bytes, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

// ---- Interfaces, busses, parameters, programs -----------------------------------------------------

TEST_F(Vst3LoaderTest, OneObjectAnswersTheComponentProcessorAndControllerInterfaces) {
  Instance inst(host);
  ASSERT_TRUE(inst.component && inst.processor && inst.controller);
  EXPECT_EQ(inst.initResult, kResultOk);

  for (const Uid* iid : {&kFUnknownIid, &kIPluginBaseIid, &kIComponentIid, &kIAudioProcessorIid,
                         &kIEditControllerIid, &kIEditController2Iid, &kIUnitInfoIid,
                         &kIProcessContextRequirementsIid}) {
    FUnknown* answer = Query<FUnknown>(inst.component, *iid);
    EXPECT_TRUE(answer);
    if (answer) answer->release();
  }
  for (const Uid* iid : {&kIConnectionPointIid, &kIPlugViewIid, &kIBStreamIid, &kIPluginFactoryIid}) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(inst.component->queryInterface(iid->bytes, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
  }

  // Busses: one main input and one main output, 22.2.
  ASSERT_EQ(inst.component->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(inst.component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(inst.component->getBusCount(kEvent, kInput), 0);
  BusInfo bus{};
  ASSERT_EQ(inst.component->getBusInfo(kAudio, kInput, 0, &bus), kResultOk);
  EXPECT_EQ(Narrow(bus.name), "Main Input");
  EXPECT_EQ(bus.channelCount, 24);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_EQ(bus.flags, kDefaultActive);
  ASSERT_EQ(inst.component->getBusInfo(kAudio, kOutput, 0, &bus), kResultOk);
  EXPECT_EQ(Narrow(bus.name), "Output");
  uint64_t arr = 0;
  ASSERT_EQ(inst.processor->getBusArrangement(kOutput, 0, &arr), kResultOk);
  EXPECT_EQ(arr, 0x7307FFFFu);

  // Exactly "Preset" and "Bypass".
  ASSERT_EQ(inst.controller->getParameterCount(), 2);
  ParameterInfo p{};
  ASSERT_EQ(inst.controller->getParameterInfo(0, &p), kResultOk);
  EXPECT_EQ(Narrow(p.title), "Preset");
  EXPECT_EQ(p.id, 0x70727374u);
  EXPECT_EQ(p.stepCount, 1);
  EXPECT_EQ(p.flags, kIsProgramChange);
  ASSERT_EQ(inst.controller->getParameterInfo(1, &p), kResultOk);
  EXPECT_EQ(Narrow(p.title), "Bypass");
  EXPECT_EQ(p.id, 0x62706173u);
  EXPECT_EQ(p.flags, kCanAutomate | kIsList | kIsBypass);
  EXPECT_EQ(inst.controller->getParameterInfo(2, &p), kResultFalse);
  double value = -1;
  char16_t on[128];
  WidenInto(on, 128, "on");
  EXPECT_EQ(inst.controller->getParamValueByString(0x62706173, on, &value), kResultOk);
  EXPECT_EQ(value, 1.0);
  char16_t text[128];
  EXPECT_EQ(inst.controller->getParamStringByValue(0x62706173, 1.0, text), kResultFalse);
  EXPECT_EQ(inst.controller->getParamNormalized(0x70727374), 0.0);
  EXPECT_EQ(inst.controller->getParamNormalized(0x62706173), 0.0);
  EXPECT_EQ(inst.controller->createView("Editor"), nullptr);
  EXPECT_EQ(inst.controller->createView(nullptr), nullptr);

  // One unit and one program list with the program "Default".
  auto* units = Query<IUnitInfo>(inst.component, kIUnitInfoIid);
  ASSERT_TRUE(units);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo ui{};
  ASSERT_EQ(units->getUnitInfo(0, &ui), kResultOk);
  EXPECT_EQ(Narrow(ui.name), "Root Unit");
  EXPECT_EQ(ui.parentUnitId, -1);
  EXPECT_EQ(ui.programListId, 0x70727374);
  EXPECT_EQ(units->getUnitInfo(1, &ui), kResultFalse);
  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo pl{};
  ASSERT_EQ(units->getProgramListInfo(0, &pl), kResultOk);
  EXPECT_EQ(Narrow(pl.name), "Factory Presets");
  EXPECT_EQ(pl.programCount, 1);
  char16_t name[128];
  ASSERT_EQ(units->getProgramName(0x70727374, 0, name), kResultOk);
  EXPECT_EQ(Narrow(name), "Default");
  ASSERT_EQ(units->getProgramName(0x70727374, 5, name), kResultOk);
  EXPECT_EQ(Narrow(name), "");
  EXPECT_EQ(units->getProgramName(7, 0, name), kResultFalse);
  units->release();

  // Sample sizes and set-up.
  EXPECT_EQ(inst.processor->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(inst.processor->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(inst.processor->canProcessSampleSize(2), kResultFalse);
  ProcessSetup bad{kRealtime, 2, 512, 48000.0};
  EXPECT_EQ(inst.processor->setupProcessing(&bad), kResultFalse);
  EXPECT_EQ(inst.processor->getLatencySamples(), 0u);
  EXPECT_EQ(inst.processor->getTailSamples(), 0u);

  // A second initialize is refused and adds nothing.
  EXPECT_EQ(inst.component->initialize(&host), kResultFalse);
  EXPECT_EQ(inst.controller->getParameterCount(), 2);
  EXPECT_EQ(inst.component->getBusCount(kAudio, kInput), 1);
}

TEST_F(Vst3LoaderTest, BusArrangementsFollowTheChannelList) {
  Instance inst(host);
  struct Case {
    uint64_t in, out;
    tresult result;
    uint64_t busIn;  // the input bus afterwards
  } cases[] = {
      {0x3, 0x3, kResultTrue, 0x3},
      {0x3F, 0x3F, kResultTrue, 0x3F},
      {0x633, 0x633, kResultTrue, 0x633},
      {0x1F8, 0x1F8, kResultTrue, 0x3F},  // a 6-channel mask outside the list becomes 5.1
      {0x3, 0x3F, kResultFalse, 0x1F8 == 0 ? 0 : 0x3F},  // 2 in, 6 out: no such pair, busses kept
      {0xFFFFF, 0xFFFFF, kResultFalse, 0x3F},            // 20 channels: no such pair
  };
  for (const Case& c : cases) {
    uint64_t in = c.in, out = c.out;
    EXPECT_EQ(inst.processor->setBusArrangements(&in, 1, &out, 1), c.result) << std::hex << c.in;
    uint64_t arr = 0;
    ASSERT_EQ(inst.processor->getBusArrangement(kInput, 0, &arr), kResultOk);
    EXPECT_EQ(arr, c.busIn) << std::hex << c.in;
  }
  BusInfo bus{};
  ASSERT_EQ(inst.component->getBusInfo(kAudio, kInput, 0, &bus), kResultOk);
  EXPECT_EQ(Narrow(bus.name), "Input");

  // Two input busses: rebuilt, then refused.
  uint64_t twoIn[2] = {0x3, 0x3}, out = 0x3;
  EXPECT_EQ(inst.processor->setBusArrangements(twoIn, 2, &out, 1), kResultFalse);

  // In Ardour every proposal is refused and the busses stay 22.2.
  TestHostApplication ardour("Ardour");
  Instance inArdour(ardour);
  uint64_t in = 0x3;
  out = 0x3;
  EXPECT_EQ(inArdour.processor->setBusArrangements(&in, 1, &out, 1), kResultFalse);
  uint64_t arr = 0;
  ASSERT_EQ(inArdour.processor->getBusArrangement(kInput, 0, &arr), kResultOk);
  EXPECT_EQ(arr, 0x7307FFFFu);
}

// ---- Processing -----------------------------------------------------------------------------------

TEST_F(Vst3LoaderTest, EveryRateAndSampleSizePassesStereoThroughAndMeasuresIt) {
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (int32_t size : {kSample32, kSample64}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << (size == kSample32 ? 32 : 64) << "-bit");
      Instance inst(host);
      EXPECT_EQ(inst.Prepare(rate, size, 480, 0x3), kResultTrue);
      EXPECT_TRUE(inst.ProcessTone(2, 4.0, -23.0));
      const Measurement m = MeasurementOf(inst.SaveState());
      EXPECT_TRUE(m.loaded);
      // EBU Tech 3341 case 1: a stereo 1 kHz sine at -23 dBFS per channel reads -23.0 LUFS.
      EXPECT_NEAR(m.integrated, -23.0, 0.1);
    }
}

TEST_F(Vst3LoaderTest, EveryBusArrangementCarriesAToneThroughTheMeter) {
  Instance inst(host);
  for (int channels = 1; channels <= 24; ++channels) {
    int n = 0;
    const uint64_t* list = nullptr;
    // The accepted arrangements per channel count, the default first.
    static const std::vector<std::vector<uint64_t>> kLists = {
        {}, {0x80000}, {0x3}, {0x7, 0x103}, {0x33, 0x107, 0x10B, 0xF}, {0x37, 0x3B, 0x10F},
        {0x3F, 0x633, 0x137}, {0x637, 0xF7, 0x63B, 0x13F}, {0x63F, 0xFF, 0x737, 0x1F7},
        {0x3000637, 0x2D037, 0x73F, 0x1FF, 0x6F7}, {0x300063F, 0x2D03F, 0x6FF, 0x7F7}, {0x7FF},
        {0x2D63F, 0x6F03F}, {0x302D637}, {0x302D63F, 0x2D6FF}, {0x302D6F7}, {0x302D6FF}};
    std::vector<uint64_t> masks = channels < static_cast<int>(kLists.size()) ? kLists[channels]
                                  : channels == 24 ? std::vector<uint64_t>{0x7307FFFF}
                                                   : std::vector<uint64_t>{};
    (void)n;
    (void)list;
    for (uint64_t mask : masks) {
      SCOPED_TRACE(testing::Message() << channels << " channels, mask 0x" << std::hex << mask);
      ASSERT_EQ(inst.Prepare(48000.0, channels % 2 ? kSample32 : kSample64, 512, mask), kResultTrue);
      uint64_t arr = 0;
      ASSERT_EQ(inst.processor->getBusArrangement(kOutput, 0, &arr), kResultOk);
      EXPECT_EQ(arr, mask);
      EXPECT_TRUE(inst.ProcessTone(channels, 0.6, -20.0)) << "pass-through";
      const Measurement m = MeasurementOf(inst.SaveState());
      EXPECT_TRUE(m.loaded);
      EXPECT_GT(m.maxMomentary, -40.0) << "the meter measured the tone";
    }
  }
}

// A host may hand one buffer to many channels of a bus (its silence for the channels a track
// does not feed): each of them is measured and passed through as if it had a buffer of its own.
TEST_F(Vst3LoaderTest, ChannelsThatShareOneHostBufferMeasureAsIfEachHadItsOwn) {
  for (int32_t size : {kSample32, kSample64}) {
    double integrated[2] = {};
    for (int sharedFrom : {-1, 2}) {
      SCOPED_TRACE(testing::Message() << "sample size " << size << ", shared from " << sharedFrom);
      Instance inst(host);
      ASSERT_EQ(inst.Prepare(48000.0, size, 512, 0x7307FFFF), kResultTrue);
      EXPECT_TRUE(inst.ProcessTone(24, 3.0, -30.0, nullptr, true, sharedFrom)) << "pass-through";
      const Measurement m = MeasurementOf(inst.SaveState());
      ASSERT_TRUE(m.loaded);
      integrated[sharedFrom < 0 ? 0 : 1] = m.integrated;
    }
    EXPECT_GT(integrated[0], -40.0);
    EXPECT_EQ(integrated[0], integrated[1]);
  }
}

TEST_F(Vst3LoaderTest, BypassPassesAudioAndLeavesTheMeterAlone) {
  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  SingleValueQueue bypass;
  bypass.id = 0x62706173;
  bypass.values = {0.0, 0.7};
  ParameterChangeList changes;
  changes.queues = {&bypass};
  EXPECT_TRUE(inst.ProcessTone(2, 1.0, -20.0, &changes));
  EXPECT_EQ(inst.controller->getParamNormalized(0x62706173), 1.0);
  const Measurement m = MeasurementOf(inst.SaveState());
  EXPECT_LT(m.maxMomentary, -100.0) << "nothing reached the meter while bypassed";

  // Bypass travels with the state; a new set-up clears it.
  const std::vector<uint8_t> state = inst.SaveState();
  ASSERT_GE(state.size(), 8u);
  int32_t flag = 0;
  std::memcpy(&flag, state.data() + state.size() - 4, 4);
  EXPECT_EQ(flag, 1);
  ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
  inst.processor->setProcessing(0);
  inst.component->setActive(0);
  ASSERT_EQ(inst.processor->setupProcessing(&setup), kResultOk);
  EXPECT_EQ(inst.controller->getParamNormalized(0x62706173), 0.0);
}

// ---- State ----------------------------------------------------------------------------------------

TEST_F(Vst3LoaderTest, StateRestoresTheMeasurementInASecondInstance) {
  std::vector<uint8_t> saved;
  {
    Instance first(host);
    ASSERT_EQ(first.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
    first.ProcessTone(2, 4.0, -23.0);
    saved = first.SaveState();
  }
  ASSERT_GE(saved.size(), 8u);
  int32_t n = 0;
  std::memcpy(&n, saved.data(), 4);
  EXPECT_EQ(static_cast<size_t>(n) + 8, saved.size()) << "length field, chunk, bypass flag";
  const Measurement before = MeasurementOf(saved);
  ASSERT_NEAR(before.integrated, -23.0, 0.1);

  Instance second(host);
  MemoryStream in;
  in.own = saved;
  ASSERT_EQ(second.component->setState(&in), kResultOk);
  const Measurement after = MeasurementOf(second.SaveState());
  EXPECT_DOUBLE_EQ(after.integrated, before.integrated);
  EXPECT_DOUBLE_EQ(after.maxMomentary, before.maxMomentary);

  // The controller's copy takes the same path and never writes into the stream.
  MemoryStream again;
  again.own = saved;
  ASSERT_EQ(second.controller->setComponentState(&again), kResultOk);
  EXPECT_EQ(again.own, saved);
}

TEST_F(Vst3LoaderTest, CutAndRandomStateStreamsAreRefused) {
  Instance source(host);
  ASSERT_EQ(source.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  source.ProcessTone(2, 1.0, -23.0);
  std::vector<uint8_t> good = source.SaveState();
  const double reference = MeasurementOf(good).integrated;

  Instance target(host);
  // Every cut of the stream: the length field, the chunk or the bypass flag ends early.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    MemoryStream s;
    s.data = &good;
    s.limit = static_cast<int64_t>(cut);
    ASSERT_EQ(target.component->setState(&s), kResultFalse) << "cut at " << cut;
  }
  // Random bytes, with and without a length field that fits the stream.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> junk(rng() % 2048 + 1);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    if (round % 2 && junk.size() >= 8) {
      const int32_t n = static_cast<int32_t>(junk.size() - 8);
      std::memcpy(junk.data(), &n, 4);
    }
    MemoryStream s;
    s.own = junk;
    ASSERT_EQ(target.component->setState(&s), kResultFalse) << "round " << round;
  }
  // A length that claims more than the stream holds never sizes a chunk for it.
  std::vector<uint8_t> huge = {0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  MemoryStream h;
  h.own = huge;
  EXPECT_EQ(target.component->setState(&h), kResultFalse);

  // The instance still takes a good state.
  MemoryStream ok;
  ok.own = good;
  ASSERT_EQ(target.component->setState(&ok), kResultOk);
  EXPECT_DOUBLE_EQ(MeasurementOf(target.SaveState()).integrated, reference);
}

// A host chunk the meter refuses (empty, cut, text, junk) leaves a -23 LUFS measurement as it was.
TEST_F(Vst3LoaderTest, RefusedStatesKeepTheMeasurement) {
  Instance source(host);
  ASSERT_EQ(source.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  source.ProcessTone(2, 1.0, -20.0);
  const std::vector<uint8_t> good = source.SaveState();
  // A stream whose length field names all its chunk bytes, followed by the bypass flag.
  const auto stream = [](std::vector<uint8_t> chunk) {
    std::vector<uint8_t> out(4);
    const int32_t n = static_cast<int32_t>(chunk.size());
    std::memcpy(out.data(), &n, 4);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.resize(out.size() + 4, 0);
    return out;
  };
  const std::string text = "[gui]\nversion=20515\n";
  std::vector<uint8_t> junk(3000);
  std::mt19937 rng(40);
  for (auto& b : junk) b = static_cast<uint8_t>(rng());
  struct Case { const char* what; std::vector<uint8_t> bytes; };
  const Case cases[] = {
      {"one zero byte", stream({0})},
      {"cut chunk", stream(std::vector<uint8_t>(good.begin() + 4, good.begin() + 4 + (good.size() - 8) / 2))},
      {"text", stream(std::vector<uint8_t>(text.begin(), text.end()))},
      {"junk", stream(junk)},
  };
  Instance target(host);
  ASSERT_EQ(target.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  target.ProcessTone(2, 4.0, -23.0);
  const Measurement before = MeasurementOf(target.SaveState());
  ASSERT_NEAR(before.integrated, -23.0, 0.1);
  for (const Case& c : cases) {
    MemoryStream s;
    s.own = c.bytes;
    ASSERT_EQ(target.component->setState(&s), kResultFalse) << c.what;
    EXPECT_DOUBLE_EQ(MeasurementOf(target.SaveState()).integrated, before.integrated) << c.what;
  }
}

// ---- The editor under Xvfb ------------------------------------------------------------------------

// A private X server on a display number of its own choosing.
int ThreadsOfThisProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The module loaded, run and unloaded again and again, as a host that scans and closes plug-ins
// does: once the last instance and the factory are released and the library is closed, no
// thread the module started may still run (its code goes with the library), and the library
// must really leave the process.
TEST_F(Vst3LoaderTest, NoThreadOfTheModuleOutlivesItsUnloading) {
  // A private copy: its own handle, so closing it unloads it (the other tests keep the built
  // module loaded).
  const std::filesystem::path copy = std::filesystem::path(std::getenv("HOME")) / "unload-test.so";
  std::filesystem::copy_file(VTR_VST3_MODULE, copy, std::filesystem::copy_options::overwrite_existing);
  const int before = ThreadsOfThisProcess();
  for (int cycle = 0; cycle < 4; ++cycle) {
    Module m;
    m.handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m.handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(m.handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitProc>(dlsym(m.handle, "ModuleExit"));
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(m.handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && get);
    ASSERT_TRUE(entry(m.handle));
    m.factory = get();
    ASSERT_NE(m.factory, nullptr);
    PClassInfo info{};
    ASSERT_EQ(m.factory->getClassInfo(0, &info), kResultOk);
    std::memcpy(m.cid, info.cid, 16);
    for (int run = 0; run < 2; ++run) {  // a second instance after the first one's release
      Instance plug(host, m);
      ASSERT_NE(plug.component, nullptr);
      plug.Prepare(48000.0, kSample32, 512, 0x3);
      EXPECT_TRUE(plug.ProcessTone(2, 1.0, -20.0));
      MemoryStream state;
      state.own = plug.SaveState();
      EXPECT_EQ(plug.component->setState(&state), kResultOk);
      // The probe sees the module's threads: an open instance runs its recalculation worker.
      EXPECT_GT(ThreadsOfThisProcess(), before);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "cycle " << cycle << ": a thread of a released instance still runs";
    m.factory->release();
    ASSERT_TRUE(exit());
    ASSERT_EQ(dlclose(m.handle), 0) << dlerror();
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "cycle " << cycle << ": the module stays in the process after its last close";
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "cycle " << cycle;
  }
  std::filesystem::remove(copy);
}

// The editor tests' own X server: a wider screen than the kit's default, so the editor fits at
// scale 2 (the kit's server runs with -noreset, so resources merged with xrdb stay).
class PrivateXServer : public vtrtest::XvfbServer {
 public:
  explicit PrivateXServer(const char* screen = "1600x900x24") : XvfbServer({}, screen) {}
  const std::string& Display() const { return Name(); }
};

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The host's run loop and frame: registered handlers are served by Pump.
class TestRunLoop : public HostObject<IRunLoop> {
 public:
  const Uid& IidOf() const override { return kIRunLoopIid; }
  tresult registerEventHandler(IEventHandler* h, int fd) override {
    if (!h || fd < 0) return kInvalidArgument;
    handlers.push_back({h, fd});
    return kResultTrue;
  }
  tresult unregisterEventHandler(IEventHandler* h) override {
    auto it = std::find_if(handlers.begin(), handlers.end(), [&](auto& e) { return e.first == h; });
    if (it == handlers.end()) return kResultFalse;
    handlers.erase(it);
    return kResultTrue;
  }
  tresult registerTimer(ITimerHandler* h, uint64_t ms) override {
    if (!h || ms == 0) return kInvalidArgument;
    timers.push_back(h);
    interval = ms;
    return kResultTrue;
  }
  tresult unregisterTimer(ITimerHandler* h) override {
    auto it = std::find(timers.begin(), timers.end(), h);
    if (it == timers.end()) return kResultFalse;
    timers.erase(it);
    return kResultTrue;
  }
  void Pump(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::vector<pollfd> fds;
      for (auto& h : handlers) fds.push_back({h.second, POLLIN, 0});
      poll(fds.data(), fds.size(), static_cast<int>(interval));
      for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
        if (fds[i].revents & POLLIN) handlers[i].first->onFDIsSet(handlers[i].second);
      for (ITimerHandler* t : std::vector<ITimerHandler*>(timers)) t->onTimer();
    }
  }
  std::vector<std::pair<IEventHandler*, int>> handlers;
  std::vector<ITimerHandler*> timers;
  uint64_t interval = 16;
};

class TestPlugFrame : public HostObject<IPlugFrame> {
 public:
  const Uid& IidOf() const override { return kIPlugFrameIid; }
  tresult queryInterface(const TUID iid, void** obj) override {
    if (SameUid(iid, kIRunLoopIid)) {
      *obj = static_cast<IRunLoop*>(&loop);
      loop.addRef();
      return kResultOk;
    }
    return HostObject<IPlugFrame>::queryInterface(iid, obj);
  }
  // As a host does: the parent window takes the new size, then the view is told.
  tresult resizeView(IPlugView* view, ViewRect* r) override {
    ++resizes;
    last = *r;
    if (display && parent) {
      XResizeWindow(display, parent, static_cast<unsigned>(r->right - r->left), static_cast<unsigned>(r->bottom - r->top));
      XSync(display, False);
    }
    view->onSize(r);
    return kResultOk;
  }
  TestRunLoop loop;
  Display* display = nullptr;
  Window parent = 0;
  int resizes = 0;
  ViewRect last{};
};

TEST_F(Vst3LoaderTest, EditorOpensInAnX11ParentWindowAndIsDrivenByTheHostRunLoop) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  PrivateXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.Display().c_str(), 1);

  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  inst.ProcessTone(2, 2.0, -23.0);

  IPlugView* view = inst.controller->createView("editor");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  const int w = size.right - size.left, h = size.bottom - size.top;
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);

  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  const Window parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, w, h, 0, 0, 0x00FF00);
  XMapWindow(dpy, parent);
  XSync(dpy, False);

  TestPlugFrame frame;
  frame.display = dpy;
  frame.parent = parent;
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(frame.loop.handlers.size(), 1u) << "the X connection is served by the host's loop";
  EXPECT_EQ(frame.loop.timers.size(), 1u) << "the frame tick is the host's timer";
  frame.loop.Pump(1.5);

  // The window restored its stored size through the host's frame; the view knows it.
  ASSERT_GE(frame.resizes, 1);
  const int shownW = frame.last.right - frame.last.left, shownH = frame.last.bottom - frame.last.top;
  ASSERT_GT(shownW, 100);
  ASSERT_GT(shownH, 100);
  ViewRect after{};
  ASSERT_EQ(view->getSize(&after), kResultOk);
  EXPECT_EQ(after.right - after.left, shownW);
  EXPECT_EQ(after.bottom - after.top, shownH);

  // The parent's pixels: the meter's window covers the whole (green) parent.
  XImage* image = XGetImage(dpy, parent, 0, 0, shownW, shownH, AllPlanes, ZPixmap);
  ASSERT_TRUE(image);
  int green = 0;
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shownW, shownH);
  for (int y = 0; y < shownH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png));
    for (int x = 0; x < shownW; ++x) {
      row[x] = static_cast<uint32_t>(XGetPixel(image, x, y));
      green += row[x] == 0x00FF00;
    }
  }
  cairo_surface_mark_dirty(png);
  const std::filesystem::path shot = std::filesystem::path(VTR_BINARY_DIR) / "test-output" / "vst3-editor.png";
  std::filesystem::create_directories(shot.parent_path());
  cairo_surface_write_to_png(png, shot.c_str());
  cairo_surface_destroy(png);
  XDestroyImage(image);
  EXPECT_EQ(green, 0) << "the meter's window covers the parent (" << shot << ")";

  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(frame.loop.handlers.empty());
  EXPECT_TRUE(frame.loop.timers.empty());
  view->setFrame(nullptr);
  view->release();
  XDestroyWindow(dpy, parent);
  XCloseDisplay(dpy);
}

// The pixels of a window (0x00RRGGBB), written as a PNG for a look as well.
std::vector<uint32_t> WindowPixels(Display* dpy, Window w, int width, int height, const std::string& png) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  XImage* image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
    for (int x = 0; x < width; ++x)
      row[x] = pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  }
  cairo_surface_mark_dirty(surface);
  const std::filesystem::path shot = std::filesystem::path(VTR_BINARY_DIR) / "test-output" / png;
  std::filesystem::create_directories(shot.parent_path());
  cairo_surface_write_to_png(surface, shot.c_str());
  cairo_surface_destroy(surface);
  XDestroyImage(image);
  return pixels;
}

// A window of another client that lies over the editor while it opens (as a host's tooltip
// does) leaves nothing behind once it goes: every opening paints the whole window, and what the
// other window uncovers is painted again. Each covered opening ends with the same pixels as an
// opening that nothing covered.
TEST_F(Vst3LoaderTest, EditorOpenedUnderAnotherWindowIsPaintedWholeOnceItIsUncovered) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  PrivateXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.Display().c_str(), 1);

  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  inst.ProcessTone(2, 2.0, -23.0);
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  const Window parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0x00FF00);
  XMapWindow(dpy, parent);
  XSync(dpy, False);

  // Opens a new view of the editor in the parent, with a red override-redirect window over the
  // rectangle cover while it opens (none for an empty rectangle); returns the parent's pixels
  // after the cover went.
  int width = 0, height = 0;
  auto open = [&](XRectangle cover, const std::string& png) {
    TestPlugFrame frame;
    frame.display = dpy;
    frame.parent = parent;
    IPlugView* view = inst.controller->createView("editor");
    if (!view) return std::vector<uint32_t>();
    ViewRect size{};
    view->getSize(&size);
    XResizeWindow(dpy, parent, size.right - size.left, size.bottom - size.top);
    Window tooltip = 0;
    if (cover.width > 0) {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.background_pixel = 0xFF0000;
      tooltip = XCreateWindow(dpy, DefaultRootWindow(dpy), cover.x, cover.y, cover.width, cover.height, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(dpy, tooltip);
    }
    XSync(dpy, False);
    view->setFrame(&frame);
    view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID");
    frame.loop.Pump(1.0);
    if (tooltip) {
      XDestroyWindow(dpy, tooltip);
      XSync(dpy, False);
    }
    frame.loop.Pump(0.5);
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, parent, &wa);
    width = std::min(wa.width, DisplayWidth(dpy, 0));
    height = std::min(wa.height, DisplayHeight(dpy, 0));
    std::vector<uint32_t> pixels = WindowPixels(dpy, parent, width, height, png);
    view->removed();
    view->setFrame(nullptr);
    view->release();
    return pixels;
  };

  const std::vector<uint32_t> clean = open(XRectangle{0, 0, 0, 0}, "vst3-editor-uncovered.png");
  ASSERT_FALSE(clean.empty());
  const XRectangle covers[] = {{40, 60, 50, 46}, {0, 0, 300, 200}, {200, 120, 50, 46}};
  int cycle = 0;
  for (const XRectangle& cover : covers) {
    SCOPED_TRACE("cover " + std::to_string(cycle));
    const std::vector<uint32_t> shown = open(cover, "vst3-editor-covered-" + std::to_string(cycle++) + ".png");
    ASSERT_EQ(shown.size(), clean.size());
    int red = 0, differing = 0, differingUnderCover = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        red += shown[i] == 0xFF0000;
        if (shown[i] == clean[i]) continue;
        ++differing;
        differingUnderCover += x >= cover.x && x < cover.x + cover.width && y >= cover.y && y < cover.y + cover.height;
      }
    EXPECT_EQ(red, 0);
    EXPECT_EQ(differingUnderCover, 0) << differing << " pixels differ in all";
  }
  XDestroyWindow(dpy, parent);
  XCloseDisplay(dpy);
}

// Mean brightness 0..1 of a box of a grab w pixels wide.
double MeanOf(const std::vector<uint32_t>& pixels, int w, int x0, int y0, int bw, int bh) {
  double sum = 0.0;
  int n = 0;
  for (int y = y0; y < y0 + bh; ++y)
    for (int x = x0; x < x0 + bw; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (i >= pixels.size()) continue;
      const uint32_t p = pixels[i];
      sum += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / (3.0 * 255.0);
      ++n;
    }
  return n ? sum / n : -1.0;
}

// The editor of an instance embedded in a parent window of a private X server, driven by the
// host's run loop; clicks go through xdotool while the loop runs.
struct EmbeddedEditor {
  explicit EmbeddedEditor(Instance& inst, const char* screen = "1600x900x24") : instance(inst), server(screen) {}
  ~EmbeddedEditor() {
    if (view) {
      view->removed();
      view->setFrame(nullptr);
      view->release();
    }
    if (dpy) {
      XDestroyWindow(dpy, parent);
      XCloseDisplay(dpy);
    }
  }
  // Opens the editor at its first size and answers the first start's update question with NO.
  // False when something failed.
  bool Open() {
    if (server.Display().empty()) return false;
    setenv("DISPLAY", server.Display().c_str(), 1);
    view = instance.controller->createView("editor");
    ViewRect size{};
    if (!view || view->getSize(&size) != kResultOk) return false;
    firstWidth = size.right - size.left;
    firstHeight = size.bottom - size.top;
    dpy = XOpenDisplay(server.Display().c_str());
    if (!dpy) return false;
    parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, size.right - size.left, size.bottom - size.top, 0,
                                 0, 0x00FF00);
    XMapWindow(dpy, parent);
    XSync(dpy, False);
    frame.display = dpy;
    frame.parent = parent;
    if (view->setFrame(&frame) != kResultOk || view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != kResultOk)
      return false;
    frame.loop.Pump(1.0);
    ViewRect shown{};
    view->getSize(&shown);
    width = shown.right - shown.left;
    height = shown.bottom - shown.top;
    Click(545 * width / 1050, 373 * height / 630);
    frame.loop.Pump(2.0);
    return true;
  }
  // A click at a point of the editor, 0.3 s later, while the caller runs the loop.
  void Click(int x, int y) {
    const std::string click = "(sleep 0.3; DISPLAY=" + server.Display() + " xdotool mousemove --window " +
                              std::to_string(parent) + " " + std::to_string(x) + " " + std::to_string(y) +
                              " click 1) >/dev/null 2>&1 &";
    std::system(click.c_str());
  }
  std::vector<uint32_t> Grab(const char* name) { return WindowPixels(dpy, parent, width, height, name); }

  Instance& instance;
  PrivateXServer server;
  Display* dpy = nullptr;
  Window parent = 0;
  TestPlugFrame frame;
  IPlugView* view = nullptr;
  int width = 0, height = 0;
  int firstWidth = 0, firstHeight = 0;  // the size asked for before the window opened
};

// A host that has stopped its transport while audio keeps arriving: the editor shows the
// incoming-audio warning over the histogram, and DISMISS (clicked with xdotool) hides it.
TEST_F(Vst3LoaderTest, TheEditorWarnsOfAudioWhileTheHostIsStoppedAndDismissHidesIt) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  EmbeddedEditor editor(inst);
  ASSERT_TRUE(editor.Open());
  ASSERT_EQ(editor.width, 1050) << "the points below are the editor's at its first size";

  // The warning never shows in CONTINUOUS: after the first block (which applies the meter's
  // default mode for the host) the host sets ELAPSED.
  inst.ProcessTone(2, 0.05, -20.0, nullptr, true);
  SingleValueQueue mode;
  mode.id = static_cast<ParamID>(ParameterIndex::HistogramMode);
  mode.values = {1.0 / 1001.0};  // the parameter spans -1..1000: ELAPSED is 0
  ParameterChangeList changes;
  changes.queues = {&mode};
  inst.ProcessTone(2, 0.05, -20.0, &changes, false);
  editor.frame.loop.Pump(0.5);

  // The warning's box: its text and buttons lie over the histogram, centred at (740, 262) of
  // the 1050-point window; the histogram there is dark without it.
  const auto warningBrightness = [&](const char* name) { return MeanOf(editor.Grab(name), editor.width, 620, 280, 240, 40); };
  const double before = warningBrightness("vst3-before-warning.png");
  // The smoothed flag passes one half after about 500 ticks of steady audio (8 to 9 s).
  for (int i = 0; i < 170; ++i) {
    inst.ProcessTone(2, 0.1, -20.0, nullptr, false);
    editor.frame.loop.Pump(0.07);
  }
  const double warned = warningBrightness("vst3-warning.png");
  EXPECT_GT(warned, before + 0.05) << "no warning over the histogram (test-output/vst3-warning.png)";

  // DISMISS, left of the box's centre below the text.
  editor.Click(685, 312);
  for (int i = 0; i < 40; ++i) {
    inst.ProcessTone(2, 0.05, -20.0, nullptr, false);
    editor.frame.loop.Pump(0.05);
  }
  const double dismissed = warningBrightness("vst3-dismissed.png");
  EXPECT_LT(dismissed, warned - 0.05) << "the warning stays after DISMISS (test-output/vst3-dismissed.png)";
}

// FILES, a stereo file chosen in the first row (the chooser is a stand-in on PATH that prints
// the test's choice), CONTINUE: the editor's meter analyses the file; EXPORT then writes beside
// it and COPY SUMMARY holds its lines.
TEST_F(Vst3LoaderTest, FilesAndContinueInTheEditorAnalyseAFileAndTheExportFollowsIt) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  for (const char* tool : {"xdotool", "xclip"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed";
  const std::filesystem::path dir = vtrtest::MakeTempDir("vst3-files");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir / "bin");
  std::ofstream(dir / "bin" / "zenity") << "#!/bin/sh\ncat '" << (dir / "choice").string() << "'\n";
  std::filesystem::permissions(dir / "bin" / "zenity", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  // A stereo 1 kHz sine at -20 dBFS per channel, 4 s, 32-bit float: -20 LUFS.
  const std::string song = (dir / "mysong.wav").string();
  {
    const uint32_t rate = 48000, frames = rate * 4, bytes = frames * 8;
    std::ofstream f(song, std::ios::binary);
    const auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(3), u16(2), u32(rate), u32(rate * 8);
    u16(8), u16(32), f.write("data", 4), u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) {
      const float v = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * i / rate));
      f.write(reinterpret_cast<const char*>(&v), 4), f.write(reinterpret_cast<const char*>(&v), 4);
    }
  }
  std::ofstream(dir / "choice") << song << "\n";

  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  EmbeddedEditor editor(inst);
  ASSERT_TRUE(editor.Open());
  ASSERT_EQ(editor.width, 1050) << "the points below are the editor's at its first size";
  const auto step = [&](int x, int y, double seconds) {
    editor.Click(x, y);
    editor.frame.loop.Pump(seconds);
  };
  step(917, 25, 1.0);   // FILES
  step(814, 130, 1.5);  // the first row's chooser: the stereo file fills both rows
  step(760, 519, 5.0);  // CONTINUE
  editor.Grab("vst3-analysed.png");
  const Measurement m = MeasurementOf(inst.SaveState());
  EXPECT_NEAR(m.integrated, -20.0, 0.1) << "no analysis ran (test-output/vst3-analysed.png)";

  step(985, 25, 1.5);  // the export panel
  editor.Grab("vst3-export-page.png");
  step(970, 489, 3.0);  // EXPORT (PNG; SAVE IN INPUT FILE FOLDER is on)
  EXPECT_TRUE(std::filesystem::exists(dir / "Vantrel Loudness Meter Export.png")) << "test-output/vst3-export-page.png";
  step(950, 314, 1.0);  // COPY SUMMARY
  // The meter owns the clipboard and answers xclip from the host's loop: xclip runs meanwhile.
  const std::string clip = (dir / "clipboard.txt").string();
  std::system(("(DISPLAY=" + editor.server.Display() + " timeout 5 xclip -selection clipboard -o > '" + clip +
               "' 2>/dev/null) &").c_str());
  editor.frame.loop.Pump(2.0);
  std::ifstream in(clip);
  const std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(summary.find("1. L: " + song), std::string::npos) << summary;
  setenv("PATH", path.c_str(), 1);
}

// A host on a HiDPI screen (Xft.dpi 192 in the X resources before the editor opens): the editor
// opens at 2100 x 1260 and draws at scale 2.
TEST_F(Vst3LoaderTest, OnA192DpiScreenTheEditorOpensAtTwiceItsSizeDrawnAtScale2) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  if (std::system("command -v xrdb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xrdb or xdotool is not installed";
  Instance inst(host);
  ASSERT_EQ(inst.Prepare(48000.0, kSample32, 512, 0x3), kResultTrue);
  inst.ProcessTone(2, 2.0, -23.0);
  EmbeddedEditor editor(inst, "2400x1400x24");
  ASSERT_FALSE(editor.server.Display().empty()) << "Xvfb did not start";
  ASSERT_EQ(std::system(("echo 'Xft.dpi: 192' | DISPLAY=" + editor.server.Display() + " xrdb -nocpp -merge").c_str()), 0);

  ASSERT_TRUE(editor.Open());
  XWindowAttributes parent{};
  XGetWindowAttributes(editor.dpy, editor.parent, &parent);
  // The host makes its container at the size asked for before the window opens.
  EXPECT_EQ(editor.firstWidth, 2100);
  EXPECT_EQ(editor.firstHeight, 1260);
  EXPECT_EQ(parent.width, 2100);
  EXPECT_EQ(parent.height, 1260);
  EXPECT_EQ(editor.width, 2100);
  EXPECT_EQ(editor.height, 1260);

  // Drawn at scale 2: the light title bar is 100 pixels high (50 points), the dark tooltip bar
  // the bottom 50 (25 points).
  const std::vector<uint32_t> pixels = editor.Grab("vst3-editor-192dpi.png");
  ASSERT_EQ(pixels.size(), static_cast<size_t>(2100) * 1260);
  const auto brightness = [&](int x, int y) {
    const uint32_t p = pixels[static_cast<size_t>(y) * 2100 + static_cast<size_t>(x)];
    return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
  };
  EXPECT_GT(brightness(400, 80), 180u) << "the title bar at y 80";
  EXPECT_LT(brightness(400, 120), 80u) << "below the title bar";
  EXPECT_LT(brightness(400, 1245), 80u) << "the tooltip bar";
}

}  // namespace
