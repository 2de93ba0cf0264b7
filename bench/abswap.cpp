// The A/B switch over 24 hours of history: the swap stores the running measurement with its
// graphs in the slot being left, resets, and reads the other slot back, all under the plug lock.
// A thread that takes the lock every 5.3 ms (as an audio callback of 256 frames at 48 kHz does)
// measures how long it waits; the longest wait is the stall the audio thread sees. A second run
// takes the lock every 50 us, so that even a short hold of the lock is met by a waiting taker.
//
// Counters: longest_lock_wait_ms (A to B, storing 24 hours; and B to A, reading them back),
// swap_ms (the swap itself), slot_mb (the stored measurement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "kit/TemporaryHome.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

vtrtest::TemporaryHome gHome("vtr-bench-abswap");

constexpr int64_t kHours = 24;
constexpr int64_t kBlocks100 = kHours * 3600 * 10;
constexpr int64_t kBlocks10 = kHours * 3600 * 100;

// The longest wait of a 5.3 ms lock taker while run() runs, and run()'s own time.
template <class F>
void MeasureStall(MeterAccess& meter, F run, double& longestMs, double& runMs, int64_t periodUs)
{
  std::atomic<bool> done{false};
  double longest = 0.0;
  std::thread probe([&] {
    while (!done.load())
    {
      std::this_thread::sleep_for(std::chrono::microseconds(periodUs));
      const auto before = std::chrono::steady_clock::now();
      PlugMutexLock lock(meter.GetMutex());
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  run();
  runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  done.store(true);
  probe.join();
  longestMs = longest;
}

// direction 0: A to B (stores the 24 hours); 1: B to A (reads them back).
void BM_AbSwapLockWait(benchmark::State& state)
{
  const bool back = state.range(0) != 0;
  const int64_t periodUs = state.range(1);
  MeterHandle meter = CreateMeter();
  meter->GetParam(ParameterIndex::RamUsageHours)->Set(static_cast<double>(kHours));
  meter->GetParam(ParameterIndex::GraphSaving)->Set(1);
  double longest = 0.0, swapMs = 0.0, slotMb = 0.0;
  for (auto _ : state)
  {
    state.PauseTiming();
    {
      PlugMutexLock lock(meter->GetMutex());
      LoudnessEngine& engine = meter->GetEngine();
      engine.ReserveHistories(kBlocks100, kBlocks10);
      engine.PadHistories(kBlocks100, kBlocks10);
    }
    meter->Plug().SetParamAndNotify(ParameterIndex::AbState, 1, kParamChangeFromGui);
    if (back)
    {
      meter->RunPendingAbSwap();
      meter->Plug().SetParamAndNotify(ParameterIndex::AbState, 0, kParamChangeFromGui);
    }
    state.ResumeTiming();
    double wait = 0.0, ms = 0.0;
    MeasureStall(*meter, [&] { meter->RunPendingAbSwap(); }, wait, ms, periodUs);
    longest = std::max(longest, wait);
    swapMs = ms;
    slotMb = std::max(meter->GetSlotState(0).Size(), meter->GetSlotState(1).Size()) / (1024.0 * 1024.0);
    state.PauseTiming();
    if (!back) meter->Plug().SetParamAndNotify(ParameterIndex::AbState, 0, kParamChangeFromGui), meter->RunPendingAbSwap();
    state.ResumeTiming();
  }
  state.counters["longest_lock_wait_ms"] = longest;
  state.counters["swap_ms"] = swapMs;
  state.counters["slot_mb"] = slotMb;
}

}  // namespace

BENCHMARK(BM_AbSwapLockWait)
    ->ArgNames({"back", "probe_us"})
    ->ArgsProduct({{0, 1}, {5300, 50}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
