// Throughput of the engine's file-analysis paths on the same programme: the frame path
// (ProcessFrame per frame), the block path on one thread (ProcessBlock) and the queued block
// path with the true peak, the K-weighting and the speech detector on worker threads
// (QueueBlock), stereo and 5.1 at 48 kHz in blocks of 4096 frames, as the analysis job feeds
// them.
//
// Counters: x_realtime (seconds of audio per second of wall time) and cpu_per_wall (process CPU
// time over wall time: how many cores the path kept busy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "tests/kit/Signals.h"
#include "tests/kit/TestOwner.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kSeconds = 60;
constexpr int kBlock = 4096;

// Noise-like programme material (level changes, a little tone), planar, deterministic.
const std::vector<std::vector<double>>& Programme(int channels) {
  static std::map<int, std::vector<std::vector<double>>> cache;
  auto& p = cache[channels];
  if (p.empty()) p = vtrtest::WanderingNoise(kRate, channels, kSeconds, 4711u).channels;
  return p;
}

enum Path : int64_t { kFrames = 0, kBlocks = 1, kQueued = 2 };

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_FileAnalysisPath(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const Path path = static_cast<Path>(state.range(1));
  const auto& p = Programme(channels);
  const size_t frames = p[0].size();
  std::vector<const double*> at(p.size());
  double cpu = 0.0;
  double wall = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    vtrtest::TestOwner owner;
    auto engine = std::make_unique<LoudnessEngine>(&owner);
    VantrelRecalculate recalc;
    const ChannelLayoutId layout = channels == 2 ? kChannelLayoutStereo : 3;  // 3 = "5.1 ITU"
    engine->AttachRecalculate(&recalc);
    engine->SetSampleRate(kRate);
    engine->ReserveHistories(static_cast<int64_t>(kSeconds) * 10 + 100, static_cast<int64_t>(kSeconds) * 100 + 100);
    engine->activeChannels = channels;
    engine->layoutId = layout;
    engine->layoutChannels = ChannelCountForResolvedLayout(layout);
    engine->dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layout));
    engine->SetEcoTruePeak(false);
    engine->Reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    {
      PlugMutexLock lock(owner.mutex);
      if (path == kQueued) engine->SetBlockWorkers(true);
      int64_t position = 0;
      for (size_t from = 0; from < frames; from += kBlock) {
        const int n = static_cast<int>(std::min<size_t>(kBlock, frames - from));
        for (size_t c = 0; c < p.size(); ++c) at[c] = p[c].data() + from;
        if (path == kFrames) {
          for (int i = 0; i < n; ++i) {
            engine->position = position + i;
            const uint64_t ticks = engine->ticks100;
            engine->ProcessFrame(at.data(), i);
            engine->UpdateIntegrationSegment(ticks);
          }
        } else if (path == kBlocks) {
          engine->ProcessBlock(at.data(), n, position);
        } else {
          engine->QueueBlock(at.data(), n, position);
        }
        position += n;
      }
      engine->SetBlockWorkers(false);
    }
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(engine->integrated.Get());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cpu_per_wall"] = wall > 0.0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_FileAnalysisPath)
    ->ArgNames({"channels", "path"})
    ->ArgsProduct({{2, 6}, {kFrames, kBlocks, kQueued}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
