// Processing cost of the VST2 plug-in as a host sees it: the built module loaded with dlopen,
// its 24 inputs and outputs with a stereo programme on the first two (as Ardour feeds a stereo
// track) at 48 kHz in 64- to 1024-sample blocks, 32-bit samples, transport playing, editor
// closed. The counter "core_percent" is the share of one core that real-time processing takes.
// "Paced" runs sleep one audio cycle between the calls (untimed), as a host's audio thread
// does: each call then starts with what the sleep left of the caches, which is what a host's
// per-plug-in statistics see.
#include <benchmark/benchmark.h>

#include "kit/TemporaryHome.h"
#include <dlfcn.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "formats/vst2/VstAbi.h"

namespace {

// The meter's stores stay out of the user's home.
vtrtest::TemporaryHome gHome("vtr-bench-vst2");

using namespace vst2;

VstTimeInfo gTime{};

intptr_t BenchHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      return reinterpret_cast<intptr_t>(&gTime);
    default:
      return 0;
  }
}

void Vst2Process(benchmark::State& state, bool paced) {
  const int block = static_cast<int>(state.range(0));
  const double rate = 48000.0;
  void* handle = dlopen(VTR_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
  auto entry = handle ? reinterpret_cast<AEffect* (*)(HostCallback)>(dlsym(handle, "VSTPluginMain")) : nullptr;
  AEffect* effect = entry ? entry(&BenchHost) : nullptr;
  if (!effect) {
    state.SkipWithError("the VST2 module does not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  const int ins = effect->numInputs, outs = effect->numOutputs;

  // Ten seconds of programme-like noise, played in a loop; the other inputs are silent.
  const int total = static_cast<int>(rate * 10);
  std::vector<float> left(total), right(total), silence(total);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  for (int i = 0; i < total; ++i) {
    left[i] = noise(rng);
    right[i] = noise(rng);
  }
  std::vector<std::vector<float>> outBuffers(outs, std::vector<float>(block));
  std::vector<float*> inPtr(ins), outPtr(outs);
  for (int c = 0; c < outs; ++c) outPtr[c] = outBuffers[c].data();
  gTime.sampleRate = rate;
  gTime.tempo = 120.0;
  gTime.timeSigNumerator = gTime.timeSigDenominator = 4;
  gTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
  int64_t position = 0;
  for (auto _ : state) {
    const int at = static_cast<int>(position % (total - block));
    for (int c = 0; c < ins; ++c) inPtr[c] = (c == 0 ? left.data() : c == 1 ? right.data() : silence.data()) + at;
    gTime.samplePos = static_cast<double>(position);
    gTime.ppqPos = position / rate * 2.0;
    if (paced) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::duration<double>(block / rate));
      state.ResumeTiming();
    }
    effect->processReplacing(effect, inPtr.data(), outPtr.data(), block);
    position += block;
  }
  state.SetItemsProcessed(state.iterations() * block);
  // Seconds of CPU per second of audio, as a percentage of one core.
  state.counters["core_percent"] = benchmark::Counter(
      block / (100.0 * rate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
void BM_Vst2Process(benchmark::State& state) { Vst2Process(state, false); }
void BM_Vst2PacedProcess(benchmark::State& state) { Vst2Process(state, true); }

BENCHMARK(BM_Vst2Process)->Arg(64)->Arg(1024)->ArgName("block")->MinTime(3.0)->Unit(benchmark::kMicrosecond);
// A few seconds of cycles each: the sleeps are not counted by a minimum time.
BENCHMARK(BM_Vst2PacedProcess)->Arg(64)->ArgName("block")->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vst2PacedProcess)->Arg(1024)->ArgName("block")->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
