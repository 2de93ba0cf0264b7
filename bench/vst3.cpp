// Processing cost of the VST3 plug-in as a host sees it: the built module loaded with dlopen,
// stereo (or the stereo programme on 24 channels) at 48 kHz in 64- to 1024-sample blocks, 32-bit samples, transport playing, editor closed.
// The counter "core_percent" is the share of one core that real-time processing takes.
// "Paced" runs sleep one audio cycle between the calls (untimed), as a host's audio thread
// does: each call then starts with what the sleep left of the caches, which is what a host's
// per-plug-in statistics see.
#include <benchmark/benchmark.h>

#include "kit/TemporaryHome.h"
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/vst3/Vst3Abi.h"

namespace {

// The meter's stores stay out of the user's home.
vtrtest::TemporaryHome gHome("vtr-bench-vst3");

using namespace vst3;

class BenchHost : public IHostApplication {
 public:
  tresult queryInterface(const TUID iid, void** obj) override {
    *obj = nullptr;
    if (SameUid(iid, kFUnknownIid) || SameUid(iid, kIHostApplicationIid)) {
      *obj = static_cast<IHostApplication*>(this);
      return kResultOk;
    }
    return kNoInterface;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  tresult getName(char16_t* name) override {
    WidenInto(name, 128, "Vantrel Bench Host");
    return kResultOk;
  }
  tresult createInstance(char*, char*, void** obj) override {
    *obj = nullptr;
    return kResultFalse;
  }
};

void Vst3Process(benchmark::State& state, bool paced) {
  const int block = static_cast<int>(state.range(0));
  // 2: a stereo bus as most hosts arrange it; 24: the 22.2 busses a host keeps when it refuses
  // to re-arrange them (Ardour), with the stereo programme on the first two channels.
  const int channels = static_cast<int>(state.range(1));
  const double rate = 48000.0;
  void* handle = dlopen(VTR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    state.SkipWithError("the VST3 module does not load");
    return;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
  auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
  entry(handle);
  IPluginFactory* factory = get();
  PClassInfo info{};
  factory->getClassInfo(0, &info);
  void* obj = nullptr;
  factory->createInstance(info.cid, kIComponentIid.bytes, &obj);
  auto* component = static_cast<IComponent*>(obj);
  BenchHost host;
  component->initialize(&host);
  IAudioProcessor* processor = nullptr;
  component->queryInterface(kIAudioProcessorIid.bytes, reinterpret_cast<void**>(&processor));
  uint64_t in = channels == 24 ? 0x7307FFFF : 0x3, out = in;
  processor->setBusArrangements(&in, 1, &out, 1);
  ProcessSetup setup{kRealtime, kSample32, block, rate};
  processor->setupProcessing(&setup);
  component->setActive(1);
  processor->setProcessing(1);

  // Ten seconds of programme-like noise, played in a loop.
  const int total = static_cast<int>(rate * 10);
  std::vector<float> left(total), right(total), silence(total);
  std::vector<std::vector<float>> outs(channels, std::vector<float>(block));
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  for (int i = 0; i < total; ++i) {
    left[i] = noise(rng);
    right[i] = noise(rng);
  }
  std::vector<float*> inPtr(channels), outPtr(channels);
  for (int c = 0; c < channels; ++c)
    outPtr[c] = outs[c].data();
  AudioBusBuffers inBus{}, outBus{};
  inBus.numChannels = outBus.numChannels = channels;
  inBus.channelBuffers32 = inPtr.data();
  outBus.channelBuffers32 = outPtr.data();
  ProcessContext context{};
  context.state = kPlaying;
  context.sampleRate = rate;
  context.tempo = 120.0;
  context.timeSigNumerator = context.timeSigDenominator = 4;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = block;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.processContext = &context;
  int64_t position = 0;
  for (auto _ : state) {
    const int at = static_cast<int>(position % (total - block));
    inPtr[0] = left.data() + at;
    inPtr[1] = right.data() + at;
    for (int c = 2; c < channels; ++c)
      inPtr[c] = silence.data() + at;
    context.projectTimeSamples = position;
    context.projectTimeMusic = position / rate * 2.0;
    if (paced) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::duration<double>(block / rate));
      state.ResumeTiming();
    }
    processor->process(&data);
    position += block;
  }
  state.SetItemsProcessed(state.iterations() * block);
  // Seconds of CPU per second of audio, as a percentage of one core.
  state.counters["core_percent"] = benchmark::Counter(
      block / (100.0 * rate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

  processor->setProcessing(0);
  component->setActive(0);
  component->terminate();
  processor->release();
  component->release();
  factory->release();
  reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"))();
}
void BM_Vst3StereoProcess(benchmark::State& state) { Vst3Process(state, false); }
void BM_Vst3PacedProcess(benchmark::State& state) { Vst3Process(state, true); }

BENCHMARK(BM_Vst3StereoProcess)
    ->Args({64, 2})
    ->Args({512, 2})
    ->Args({64, 24})
    ->Args({1024, 2})
    ->Args({1024, 24})
    ->ArgNames({"block", "channels"})
    ->MinTime(3.0)
    ->Unit(benchmark::kMicrosecond);
// A few seconds of cycles each: the sleeps are not counted by a minimum time.
BENCHMARK(BM_Vst3PacedProcess)
    ->Args({64, 2})
    ->Args({64, 24})
    ->ArgNames({"block", "channels"})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vst3PacedProcess)
    ->Args({1024, 2})
    ->Args({1024, 24})
    ->ArgNames({"block", "channels"})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
