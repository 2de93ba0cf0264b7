// Cost of the dialogue-gated (DIAL) path: the dialogue front end (resampling to 16 kHz, speech
// classification, delayed windows, DIAL gating) per second of stereo 48 kHz audio, as a share
// of the whole engine, and the whole engine against libebur128's full scan
// (M | S | I | LRA | TRUE_PEAK) of the same signal. Goal: the engine with its dialogue path stays
// at least as fast as libebur128.
//
// Every benchmark processes the same 10 s stereo programme (speech-like modulated noise and a
// steady passage) per iteration; the "x_realtime" counter is seconds of audio per second of CPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/DialogueFrontEnd.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "tests/kit/TestOwner.h"

#ifdef VTR_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 10;
constexpr size_t kFrames = (size_t)kRate * kSeconds;

// Stereo programme: noise bursts with a syllable-like 4 Hz envelope for 6 s, then 4 s of
// steadier noise; the channels differ slightly.
struct Programme {
  std::vector<double> left, right;
  std::vector<double> interleaved;
  Programme() : left(kFrames), right(kFrames), interleaved(2 * kFrames) {
    std::mt19937 rng(12345);
    std::normal_distribution<double> white(0.0, 1.0);
    double lowL = 0.0, lowR = 0.0;
    for (size_t n = 0; n < kFrames; ++n) {
      const double t = (double)n / kRate;
      const double envelope = t < 6.0 ? std::pow(std::fabs(std::sin(3.14159265358979 * 4.0 * t)), 2.0) : 0.6;
      lowL = 0.97 * lowL + 0.03 * white(rng);
      lowR = 0.97 * lowR + 0.03 * white(rng);
      left[n] = 0.5 * envelope * (lowL * 4.0 + 0.05 * white(rng));
      right[n] = 0.5 * envelope * (lowR * 4.0 + 0.05 * white(rng));
      interleaved[2 * n] = left[n];
      interleaved[2 * n + 1] = right[n];
    }
  }
};

const Programme& Signal() {
  static const Programme p;
  return p;
}

void SetCounters(benchmark::State& state) {
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kFrames);
  state.counters["x_realtime"] =
      benchmark::Counter((double)kSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}

struct EngineSetup {
  vtrtest::TestOwner owner;
  std::unique_ptr<LoudnessEngine> engine;
  EngineSetup() : engine(std::make_unique<LoudnessEngine>(&owner)) {
    engine->SetSampleRate(kRate);
    engine->activeChannels = 2;
    engine->layoutId = kChannelLayoutStereo;
    engine->layoutChannels = 2;
    engine->dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(kChannelLayoutStereo));
    engine->ReserveHistories(36000, 360000);
    engine->Reset();
  }
  void Run() {
    const Programme& p = Signal();
    const double* inputs[2] = {p.left.data(), p.right.data()};
    PlugMutexLock lock(owner.mutex);
    for (size_t n = 0; n < kFrames; ++n) {
      engine->position = (int64_t)n;
      engine->ProcessFrame(inputs, (int)n);
    }
  }
};

// The dialogue front end alone, fed the squares the engine would hand it.
struct DialogueSetup {
  std::vector<double> squares;
  std::unique_ptr<DialogueFrontEnd> fe = std::make_unique<DialogueFrontEnd>();
  DialogueSetup() : squares(2 * kFrames) {
    const Programme& p = Signal();
    for (size_t n = 0; n < kFrames; ++n) {
      squares[2 * n] = p.left[n] * p.left[n];
      squares[2 * n + 1] = p.right[n] * p.right[n];
    }
    fe->SetChannelIndices(DialogueChannelsForResolvedLayout(kChannelLayoutStereo));
    fe->ReserveHistories(36000);
  }
  void Restart() {
    fe->PadHistories(0);
    fe->Init(kRate);
  }
  void Run() {
    const Programme& p = Signal();
    const double* inputs[2] = {p.left.data(), p.right.data()};
    for (size_t n = 0; n < kFrames; ++n)
      fe->ProcessFrame(&squares[2 * n], inputs, (int32_t)n, 2, (int64_t)n, true, false, false, false,
                       DialogueHistoryStart{});
  }
};

// The whole engine, dialogue path included.
void BM_EngineWithDialogue(benchmark::State& state) {
  EngineSetup setup;
  for (auto _ : state) {
    state.PauseTiming();
    setup.engine->Reset();
    state.ResumeTiming();
    setup.Run();
    benchmark::DoNotOptimize(setup.engine->dialogue.dialIntegrated.Get());
  }
  SetCounters(state);
}
BENCHMARK(BM_EngineWithDialogue)->Unit(benchmark::kMillisecond);

// The dialogue path alone.
void BM_DialoguePathAlone(benchmark::State& state) {
  DialogueSetup dialogue;
  for (auto _ : state) {
    state.PauseTiming();
    dialogue.Restart();
    state.ResumeTiming();
    dialogue.Run();
    benchmark::DoNotOptimize(dialogue.fe->dialIntegrated.Get());
  }
  SetCounters(state);
}
BENCHMARK(BM_DialoguePathAlone)->Unit(benchmark::kMillisecond);

// Both in one run, timed with the same clock, so the share of the dialogue path in the whole
// engine and the engine without it read directly as counters.
void BM_DialogueShareOfEngine(benchmark::State& state) {
  EngineSetup setup;
  DialogueSetup dialogue;
  double engineSeconds = 0.0, dialogueSeconds = 0.0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    setup.engine->Reset();
    const auto t0 = Clock::now();
    setup.Run();
    const auto t1 = Clock::now();
    dialogue.Restart();
    const auto t2 = Clock::now();
    dialogue.Run();
    const auto t3 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    dialogueSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  const double iterations = (double)state.iterations();
  state.counters["engine_ms_per_s"] = engineSeconds / iterations / kSeconds * 1e3;
  state.counters["dialogue_ms_per_s"] = dialogueSeconds / iterations / kSeconds * 1e3;
  state.counters["engine_without_dialogue_ms_per_s"] = (engineSeconds - dialogueSeconds) / iterations / kSeconds * 1e3;
  state.counters["dialogue_share_pct"] = engineSeconds > 0.0 ? dialogueSeconds / engineSeconds * 100.0 : 0.0;
}
BENCHMARK(BM_DialogueShareOfEngine)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef VTR_HAVE_EBUR128
// libebur128's full scan of the same signal, without any dialogue path.
void BM_Ebur128FullScan(benchmark::State& state) {
  const Programme& p = Signal();
  for (auto _ : state) {
    ebur128_state* st =
        ebur128_init(2, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                                   EBUR128_MODE_TRUE_PEAK);
    if (!st) {
      state.SkipWithError("ebur128_init failed");
      break;
    }
    // In blocks of 1024 frames, as a host would deliver them, reading M and S after each.
    double m = 0.0, s = 0.0;
    for (size_t n = 0; n < kFrames; n += 1024) {
      const size_t count = std::min<size_t>(1024, kFrames - n);
      ebur128_add_frames_double(st, p.interleaved.data() + 2 * n, count);
      ebur128_loudness_momentary(st, &m);
      ebur128_loudness_shortterm(st, &s);
    }
    double integrated = 0.0, range = 0.0, peakL = 0.0, peakR = 0.0;
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &range);
    ebur128_true_peak(st, 0, &peakL);
    ebur128_true_peak(st, 1, &peakR);
    benchmark::DoNotOptimize(m + s + integrated + range + peakL + peakR);
    ebur128_destroy(&st);
  }
  SetCounters(state);
}
BENCHMARK(BM_Ebur128FullScan)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
