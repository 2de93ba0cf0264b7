// The meter's sample entry (FeedMeter) on finite input and on input with non-finite samples,
// which are measured as 0: the check on every sample must stay cheap, and a block with NaNs
// must cost no more than one without.
//
// Arguments: non-finite samples per 4096-frame stereo block (0, 1, 4096). Time per block.
// BM_FeedMeterCallback: the standalone program's case, a 512-frame stereo block as one audio
// callback brings it, measuring (1) or paused (0), noise (1) or digital silence (0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kit/TemporaryHome.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "WDL/IPlug/plugin/PlugMutex.h"

namespace {

vtrtest::TemporaryHome gHome("vtr-bench-feed");

void BM_FeedMeter(benchmark::State& state)
{
  constexpr int kBlock = 4096;
  constexpr double kRate = 48000.0;
  MeterHandle meter = CreateMeter();
  IPlugBase& plug = meter->Plug();
  plug.SetChannelBufferCounts(2, 2);
  plug.SetHostLayout(2);
  plug.SetSampleRate(kRate);
  plug.ResetDsp();
  meter->SetParamAndNotify(ParameterIndex::HistogramMode, 3, kParamChangeFromGui);
  meter->SetParamAndNotify(ParameterIndex::MeasurementRunning, 1.0, kParamChangeFromGui);
  std::vector<double> left(kBlock), right(kBlock);
  uint32_t x = 12345;
  for (int i = 0; i < kBlock; ++i)
  {
    x = x * 1664525u + 1013904223u;
    left[static_cast<size_t>(i)] = (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.2;
    right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
  }
  const int bad = static_cast<int>(state.range(0));
  for (int i = 0; i < bad; ++i)
    left[static_cast<size_t>((i * 7919) % kBlock)] = std::numeric_limits<double>::quiet_NaN();
  double* in[2] = {left.data(), right.data()};
  for (auto _ : state)
  {
    PlugMutexLock lock(meter->GetMutex());
    meter->FeedMeter(in, kBlock, 2);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["replaced"] = static_cast<double>(meter->NonFiniteSampleCount());
  benchmark::DoNotOptimize(meter->GetEngine().GetReadout(kReadoutIntegrated));
}
BENCHMARK(BM_FeedMeter)->Arg(0)->Arg(1)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_FeedMeterCallback(benchmark::State& state)
{
  constexpr int kBlock = 512;
  constexpr double kRate = 48000.0;
  MeterHandle meter = CreateMeter();
  IPlugBase& plug = meter->Plug();
  plug.SetChannelBufferCounts(2, 2);
  plug.SetHostLayout(2);
  plug.SetSampleRate(kRate);
  plug.ResetDsp();
  meter->SetParamAndNotify(ParameterIndex::HistogramMode, 3, kParamChangeFromGui);
  meter->SetParamAndNotify(ParameterIndex::MeasurementRunning, state.range(0) ? 1.0 : 0.0, kParamChangeFromGui);
  std::vector<double> left(kBlock), right(kBlock);
  uint32_t x = 12345;
  if (state.range(1))
    for (int i = 0; i < kBlock; ++i)
    {
      x = x * 1664525u + 1013904223u;
      left[static_cast<size_t>(i)] = (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.2;
      right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
    }
  double* in[2] = {left.data(), right.data()};
  for (auto _ : state)
  {
    PlugMutexLock lock(meter->GetMutex());
    meter->FeedMeter(in, kBlock, 2);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  benchmark::DoNotOptimize(meter->GetEngine().GetReadout(kReadoutIntegrated));
}
BENCHMARK(BM_FeedMeterCallback)
    ->ArgNames({"measuring", "noise"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
