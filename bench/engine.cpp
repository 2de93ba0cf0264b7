// Speed and memory of the loudness engine: stereo and 5.1 at 48 kHz with the default (124-tap)
// and the eco true-peak filter, reported as multiples of real time on one core, beside
// libebur128 measuring the same signal (momentary, short-term, integrated, range, true peak);
// and the engine's resident size after construction and after one hour of stereo audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "tests/kit/Signals.h"
#include "tests/kit/TestOwner.h"

#if VTR_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr int kSeconds = 10;

// Noise-like programme material (level changes, a little tone), planar, deterministic.
const std::vector<std::vector<double>>& Programme(int channels) {
  static std::map<int, std::vector<std::vector<double>>> cache;
  auto& p = cache[channels];
  if (p.empty()) p = vtrtest::WanderingNoise(kRate, channels, kSeconds, 22222u).channels;
  return p;
}

struct Rig {
  explicit Rig(int channels, bool eco) : engine(std::make_unique<LoudnessEngine>(&owner)) {
    const ChannelLayoutId layout = channels == 2 ? kChannelLayoutStereo : 3;  // 3 = "5.1 ITU"
    engine->AttachRecalculate(&recalc);
    engine->SetSampleRate(kRate);
    engine->ReserveHistories(36000, 360000);  // one hour, as the meter reserves by default
    engine->activeChannels = channels;
    engine->layoutId = layout;
    engine->layoutChannels = ChannelCountForResolvedLayout(layout);
    engine->dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layout));
    engine->SetEcoTruePeak(eco);
    engine->Reset();
  }
  // Feeds `frames` frames of the programme (looping), the position running on.
  void Feed(const std::vector<std::vector<double>>& p, size_t frames) {
    std::vector<const double*> ptr;
    for (const auto& c : p) ptr.push_back(c.data());
    const size_t length = p[0].size();
    PlugMutexLock lock(owner.mutex);
    for (size_t done = 0; done < frames;) {
      const size_t from = static_cast<size_t>(position % static_cast<int64_t>(length));
      const size_t n = std::min(frames - done, length - from);
      for (size_t i = from; i < from + n; ++i) {
        engine->position = position++;
        engine->ProcessFrame(ptr.data(), static_cast<int>(i));
      }
      done += n;
    }
  }
  vtrtest::TestOwner owner;
  std::unique_ptr<LoudnessEngine> engine;
  VantrelRecalculate recalc;
  int64_t position = 0;
};

// Resident set size of the process in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0.0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Resident size of one engine (with its recalculation) after construction, and after one hour
// of measured stereo audio (eco true peak, to keep the run short; the filter choice does not
// change memory). Registered first, so that it runs before the other benchmarks leave freed
// memory behind that a new engine could reuse without growing the process.
void BM_EngineMemory(benchmark::State& state) {
  const auto& p = Programme(2);
  for (auto _ : state) {
    const double before = ResidentBytes();
    Rig rig(2, true);
    const double constructed = ResidentBytes();
    rig.Feed(p, static_cast<size_t>(kRate) * 3600);
    const double hour = ResidentBytes();
    state.counters["MiB_after_construction"] = (constructed - before) / 1048576.0;
    state.counters["KiB_engine_object"] = static_cast<double>(sizeof(LoudnessEngine)) / 1024.0;
    state.counters["MiB_after_one_hour"] = (hour - before) / 1048576.0;
  }
}
BENCHMARK(BM_EngineMemory)->Iterations(1)->Unit(benchmark::kSecond);

void SetRealTime(benchmark::State& state, size_t framesPerIteration) {
  // Seconds of audio per second of CPU time: the multiple of real time on one core.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(framesPerIteration) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Engine(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const bool eco = state.range(1) != 0;
  const auto& p = Programme(channels);
  Rig rig(channels, eco);
  const size_t frames = p[0].size();
  for (auto _ : state) {
    rig.Feed(p, frames);
    benchmark::DoNotOptimize(rig.engine->integrated.Get());
  }
  SetRealTime(state, frames);
  state.SetLabel(std::string(channels == 2 ? "stereo" : "5.1") + (eco ? " eco true peak" : " 124-tap true peak"));
}
BENCHMARK(BM_Engine)->Args({2, 0})->Args({2, 1})->Args({6, 0})->Args({6, 1})->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

#if VTR_HAVE_EBUR128
// libebur128 fed in blocks of 10 ms (the engine's resolution) or 100 ms (the least a meter
// needs), with momentary, short-term and true peak read after every block, integrated loudness
// and range at the end of each pass.
void BM_Libebur128(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int blockMs = static_cast<int>(state.range(1));
  const auto& p = Programme(channels);
  const size_t frames = p[0].size();
  std::vector<double> interleaved(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) interleaved[i * channels + c] = p[c][i];
  ebur128_state* st = ebur128_init(channels, static_cast<unsigned long>(kRate),
                                   EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                                       EBUR128_MODE_TRUE_PEAK);
  if (channels == 6) {
    ebur128_set_channel(st, 3, EBUR128_UNUSED);
    ebur128_set_channel(st, 4, EBUR128_LEFT_SURROUND);
    ebur128_set_channel(st, 5, EBUR128_RIGHT_SURROUND);
  }
  const size_t block = static_cast<size_t>(kRate * blockMs / 1000);
  double sink = 0.0;
  for (auto _ : state) {
    for (size_t i = 0; i < frames; i += block) {
      ebur128_add_frames_double(st, interleaved.data() + i * channels, std::min(block, frames - i));
      double m = 0, s = 0, tp = 0;
      ebur128_loudness_momentary(st, &m);
      ebur128_loudness_shortterm(st, &s);
      for (int c = 0; c < channels; ++c) {
        ebur128_prev_true_peak(st, c, &tp);
        sink += tp;
      }
      sink += m + s;
    }
    double integrated = 0, lra = 0;
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &lra);
    sink += integrated + lra;
    benchmark::DoNotOptimize(sink);
  }
  ebur128_destroy(&st);
  SetRealTime(state, frames);
  state.SetLabel(std::string(channels == 2 ? "stereo" : "5.1") + " M|S|I|LRA|TRUE_PEAK, read every " +
                 std::to_string(blockMs) + " ms");
}
BENCHMARK(BM_Libebur128)->Args({2, 10})->Args({2, 100})->Args({6, 10})->Args({6, 100})->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
#endif



}  // namespace

BENCHMARK_MAIN();
