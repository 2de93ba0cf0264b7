// Memory of the meter object: its resident size right after construction (with the default 18
// hours of history reserved) and after an hour of stereo audio. Reserving the histories must
// not commit them: an idle meter stays in the tens of megabytes.
//
// Counters (MB): rss_before (process before the meter), rss_idle (after construction),
// idle_growth (rss_idle - rss_before), rss_hour (after one hour of 48 kHz stereo), hour_growth.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "meter/core/ParameterTable.h"
#include "kit/TemporaryHome.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

// The benchmark keeps its stores out of the user's home.
vtrtest::TemporaryHome gHome("vtr-bench");

double ResidentMegabytes()
{
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r"))
  {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Feeds seconds of pseudo-random stereo programme (about -20 dBFS) in blocks of 512 frames.
void Play(IPlugBase& meter, double seconds, double rate)
{
  constexpr int kBlock = 512;
  std::vector<double> left(kBlock), right(kBlock);
  double* in[2] = {left.data(), right.data()};
  uint32_t x = 12345;
  const int64_t blocks = static_cast<int64_t>(seconds * rate / kBlock);
  for (int64_t b = 0; b < blocks; ++b)
  {
    for (int i = 0; i < kBlock; ++i)
    {
      x = x * 1664525u + 1013904223u;
      const double v = (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.2;
      left[static_cast<size_t>(i)] = v;
      right[static_cast<size_t>(i)] = -v;
    }
    meter.ProcessAudioBlock(in, nullptr, kBlock);
  }
}

void BM_MeterResidentSize(benchmark::State& state)
{
  constexpr double kRate = 48000.0;
  for (auto _ : state)
  {
    const double before = ResidentMegabytes();
    MeterHandle meter = CreateMeter();
    const double idle = ResidentMegabytes();
    IPlugBase& plug = meter->Plug();
    plug.SetChannelBufferCounts(2, 2);
    plug.SetHostLayout(2);
    plug.SetSampleRate(kRate);
    plug.ResetDsp();
    meter->SetParamAndNotify(ParameterIndex::HistogramMode, 3, kParamChangeFromGui);
    Play(plug, 3600.0, kRate);
    const double hour = ResidentMegabytes();
    state.counters["rss_before"] = before;
    state.counters["rss_idle"] = idle;
    state.counters["idle_growth"] = idle - before;
    state.counters["rss_hour"] = hour;
    state.counters["hour_growth"] = hour - idle;
    state.counters["reserved_hours"] = meter->GetParam(ParameterIndex::RamUsageHours)->Value();
    benchmark::DoNotOptimize(meter->GetEngine().GetReadout(kReadoutIntegrated));
    meter.reset();
  }
}
BENCHMARK(BM_MeterResidentSize)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
