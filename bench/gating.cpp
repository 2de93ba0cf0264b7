// Cost of one 100 ms block of live measurement with a long history behind it: the engine fed
// 4800 stereo frames at 48 kHz after its histories were filled with 0, 1 or 24 hours of
// programme-like block powers (the gating sets included), so the time per iteration is the
// per-frame work of one block plus the live integrated loudness and loudness range updates that
// end it; and the frame that ends the block on its own. The DIAL integrated loudness's gated mean is measured on its own at the same history
// lengths, as the ordered index the front end keeps and as the full rescan it replaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/GatedPowerIndex.h"
#include "meter/engine/LoudnessEngine.h"
#include "tests/kit/TestOwner.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int64_t kBlocksPerHour = 36000;

uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Block powers around -23 LUFS, spread over +-12 dB, with quiet stretches below the gates.
std::vector<float> BlockPowers(int64_t n, uint32_t seed) {
  std::vector<float> p(static_cast<size_t>(n));
  uint32_t x = seed;
  for (int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(Next(x)) / 4294967296.0;
    const double db = (i / 3000) % 7 == 3 ? -60.0 + 10.0 * u : -35.0 + 24.0 * u;
    p[static_cast<size_t>(i)] = static_cast<float>(std::pow(10.0, db / 10.0));
  }
  return p;
}

// Ten seconds of stereo noise-like programme at -20 dBFS, fed cyclically.
const std::vector<std::vector<double>>& Audio() {
  static std::vector<std::vector<double>> a;
  if (!a.empty()) return a;
  const size_t frames = static_cast<size_t>(kRate) * 10;
  a.assign(2, std::vector<double>(frames));
  uint32_t x = 777;
  for (auto& c : a) {
    double lp = 0.0;
    for (size_t i = 0; i < frames; ++i) {
      const double white = static_cast<double>(Next(x)) / 2147483648.0 - 1.0;
      lp = 0.95 * lp + 0.05 * white;
      c[i] = 0.1 * (0.6 * white + 2.0 * lp);
    }
  }
  return a;
}

struct LongMeasurement {
  vtrtest::TestOwner owner;
  std::unique_ptr<LoudnessEngine> engine = std::make_unique<LoudnessEngine>(&owner);
  size_t frame = 0;

  explicit LongMeasurement(int64_t blocks) {
    LoudnessEngine& e = *engine;
    e.SetSampleRate(kRate);
    e.activeChannels = 2;
    e.layoutId = kChannelLayoutStereo;
    e.layoutChannels = 2;
    e.dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(kChannelLayoutStereo));
    e.SetEcoTruePeak(false);
    e.Reset();
    const int64_t reserve = std::max<int64_t>(blocks, kBlocksPerHour) + 2 * kBlocksPerHour;
    e.ReserveHistories(reserve, reserve * 10);
    if (blocks > 0) {
      const std::vector<float> momentary = BlockPowers(blocks, 1);
      const std::vector<float> shortTerm = BlockPowers(blocks, 2);
      e.momentaryPowerHistory.Assign(momentary.data(), blocks);
      e.shortTermPowerHistory.Assign(shortTerm.data(), blocks);
      e.dialogue.dialMomentaryPowerHistory.Assign(momentary.data(), blocks);
      e.dialogue.dialShortTermPowerHistory.Assign(shortTerm.data(), blocks);
      const std::vector<float> floors(static_cast<size_t>(blocks), -120.0f);
      e.integratedHistory.Assign(floors.data(), blocks);
      e.rangeHistory.Assign(floors.data(), blocks);
      e.dialogue.dialIntegratedHistory.Assign(floors.data(), blocks);
      e.dialogue.dialRangeHistory.Assign(floors.data(), blocks);
      const std::vector<uint8_t> measured(static_cast<size_t>(blocks), 1);
      e.validity100.Assign(measured.data(), blocks);
      e.dialogue.dialValidity100.Assign(measured.data(), blocks);
      for (int64_t i = 0; i < blocks; ++i) {
        const float m = momentary[static_cast<size_t>(i)];
        const float s = shortTerm[static_cast<size_t>(i)];
        if (m >= 1e-7f) {
          e.integratedSum += m;
          e.integratedCount += 1.0;
        }
        if (s >= 1e-7f) {
          e.rangeSum += s;
          e.rangeCount += 1.0;
          e.rangeSet.Insert(s);
          e.dialogue.dialRangeSet.Insert(s);
        }
      }
    }
    // Continue after the history; three seconds of audio fill the windows and settle the
    // gating (and grow the 10 ms series to the position).
    owner.mutex.Lock();
    Run(static_cast<size_t>(blocks) * 4800, static_cast<size_t>(kRate) * 3);
  }
  ~LongMeasurement() { owner.mutex.Unlock(); }

  void Run(size_t position, size_t frames) {
    const auto& a = Audio();
    const double* p[2] = {a[0].data(), a[1].data()};
    LoudnessEngine& e = *engine;
    if (position != 0) e.position = static_cast<int64_t>(position) - 1;
    for (size_t i = 0; i < frames; ++i) {
      e.position = e.position + 1;
      e.ProcessFrame(p, static_cast<int>(frame));
      if (++frame == a[0].size()) frame = 0;
    }
  }
};

void BM_LiveBlockWithHistory(benchmark::State& state) {
  const int64_t hours = state.range(0);
  LongMeasurement m(hours * kBlocksPerHour);
  for (auto _ : state) m.Run(0, 4800);
  state.SetLabel(std::to_string(hours) + " h of history");
}
BENCHMARK(BM_LiveBlockWithHistory)->Arg(0)->Arg(1)->Arg(24)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Only the frame that ends each 100 ms block (the 10 ms and 100 ms ticks with the gating
// updates), the 4799 frames before it run untimed.
void BM_BlockEndWithHistory(benchmark::State& state) {
  const int64_t hours = state.range(0);
  LongMeasurement m(hours * kBlocksPerHour);
  for (auto _ : state) {
    state.PauseTiming();
    m.Run(0, 4799);
    state.ResumeTiming();
    m.Run(0, 1);
  }
  state.SetLabel(std::to_string(hours) + " h of history");
}
BENCHMARK(BM_BlockEndWithHistory)->Arg(0)->Arg(1)->Arg(24)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The DIAL integrated loudness's gated mean at one new block: the index (write the block
// through it, sync, read the mean) and the rescan it replaces.
void BM_DialGatedMean(benchmark::State& state) {
  const int64_t blocks = state.range(0) * kBlocksPerHour;
  const bool rescan = state.range(1) != 0;
  const std::vector<float> powers = BlockPowers(blocks + 1024, 3);
  FloatHistorySeries series;
  series.Reserve(blocks + 1024);
  series.Assign(powers.data(), blocks);
  GatedPowerIndex index(true);
  index.Reserve(blocks + 1024);
  index.Sync(series, 0);
  int64_t at = blocks;
  for (auto _ : state) {
    // Overwrite the newest block (so the history length stays put) and take the mean.
    const float v = powers[static_cast<size_t>(at++ & 1023)];
    double mean = 0.0;
    if (rescan) {
      series.SetAt(0, blocks, v, 1e-12f);
      double total = 0.0;
      int64_t count = 0;
      float run[512];
      for (int64_t j = 0; j < series.Length();) {
        const int64_t n = series.Read(j, 512, run);
        for (int64_t q = 0; q < n; ++q)
          if (run[q] > 1e-7f) total += run[q], ++count;
        j += n;
      }
      mean = count > 0 ? total / static_cast<double>(count) : 0.0;
    } else {
      index.SetAt(series, 0, blocks, v, 1e-12f);
      index.Sync(series, 0);
      const SortedPowerSet::Tally t = index.All();
      mean = t.count > 0 ? t.sum / static_cast<double>(t.count) : 0.0;
    }
    benchmark::DoNotOptimize(mean);
  }
  state.SetLabel(std::to_string(state.range(0)) + " h, " + (rescan ? "rescan" : "ordered index"));
}
BENCHMARK(BM_DialGatedMean)->Args({1, 0})->Args({1, 1})->Args({24, 0})->Args({24, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
