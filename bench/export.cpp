// The plug lock while a report is written: a thread that takes the lock every 5.3 ms (as an
// audio callback of 256 frames at 48 kHz does) measures how long it waits while the CSV
// writers export 24 hours of history. The writers hold the lock only to read what the report
// needs besides the histories; the longest wait is the figure that matters (a host drops out
// when a callback waits for more than its buffer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "kit/LockWaitProbe.h"
#include "kit/TemporaryHome.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/export/writers/ReportExporter.h"

namespace {

vtrtest::TemporaryHome gHome("vtr-bench-export");

constexpr int64_t kHours = 24;
constexpr int64_t kBlocks100 = kHours * 3600 * 10;
constexpr int64_t kBlocks10 = kHours * 3600 * 100;

// kind: ExportKind; interval: CSV row interval index (0: 0.1 s, 2: 1 s).
void BM_ExportLockWait(benchmark::State& state)
{
  const int kind = static_cast<int>(state.range(0));
  const int interval = static_cast<int>(state.range(1));
  MeterHandle meter = CreateMeter();
  meter->GetParam(ParameterIndex::RamUsageHours)->Set(static_cast<double>(kHours));
  {
    PlugMutexLock lock(meter->GetMutex());
    LoudnessEngine& engine = meter->GetEngine();
    engine.ReserveHistories(kBlocks100, kBlocks10);
    engine.PadHistories(kBlocks100, kBlocks10);
  }
  meter->GetParam(ParameterIndex::ExportFileType)->Set(kind);
  meter->GetParam(ParameterIndex::CsvTimeIntervalIndex)->Set(interval);
  ReportExporter exporter(meter->GetEngine(), nullptr, nullptr, *meter);
  const std::string folder = gHome.Path() + "/reports";
  std::filesystem::create_directories(folder);
  exporter.SetExportFolder(folder);
  exporter.SetExportName("probe");

  double longestWaitMs = 0.0;
  double exportMs = 0.0;
  for (auto _ : state)
  {
    vtrtest::LockWaitProbe probe(meter->GetMutex());
    const auto start = std::chrono::steady_clock::now();
    const bool written = exporter.StartExport(false, false);
    exportMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double longest = probe.Stop();
    if (!written)
    {
      state.SkipWithError("the export failed");
      break;
    }
    longestWaitMs = std::max(longestWaitMs, longest);
    std::filesystem::remove(exporter.GetExportPath());
  }
  state.counters["longest_lock_wait_ms"] = longestWaitMs;
  state.counters["export_ms"] = exportMs;
}

}  // namespace

BENCHMARK(BM_ExportLockWait)
    ->ArgNames({"kind", "interval"})
    ->Args({kExportCsv, 0})
    ->Args({kExportCsv, 2})
    ->Args({kExportDolbyCsv, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
