// The report page images over a 24-hour history: how long the export takes, how long the page
// holds the plug lock while it copies what it draws, and the longest wait of a thread that takes
// the lock every 5.3 ms (as an audio callback of 256 frames at 48 kHz does) while the page is
// copied, drawn and written. The history is a wandering programme level, so the curves are as
// busy as a real day's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

vtrtest::TemporaryHome gHome("vtr-bench-report-page");

constexpr int64_t kHours = 24;
constexpr int64_t kBlocks100 = kHours * 3600 * 10;
constexpr int64_t kBlocks10 = kHours * 3600 * 100;

void FillDay(LoudnessEngine& engine)
{
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  };
  float level = -23.0f;
  for (int64_t i = 0; i < kBlocks10; ++i)
  {
    level = std::clamp(level + noise() * 0.4f, -45.0f, -8.0f);
    const float momentary = level + noise() * 6.0f;
    engine.momentaryHistory.Set(i, momentary);
    engine.shortTermHistory.Set(i, level);
    engine.truePeakHistory.Set(i, std::min(0.5f, level + 12.0f + noise() * 4.0f));
    engine.psrHistory.Set(i, 8.0f + noise() * 6.0f);
    engine.validity10.Set(i, 1);
  }
}

// kind: ExportKind; expand: parameter ExportExpandWidth (0 OFF, 1 MAX).
void BM_ReportPage(benchmark::State& state)
{
  const int kind = static_cast<int>(state.range(0));
  const int expand = static_cast<int>(state.range(1));
  MeterHandle meter = CreateMeter();
  meter->GetParam(ParameterIndex::RamUsageHours)->Set(static_cast<double>(kHours));
  {
    PlugMutexLock lock(meter->GetMutex());
    LoudnessEngine& engine = meter->GetEngine();
    engine.ReserveHistories(kBlocks100, kBlocks10);
    engine.PadHistories(kBlocks100, kBlocks10);
    FillDay(engine);
  }
  meter->GetParam(ParameterIndex::ExportFileType)->Set(kind);
  meter->GetParam(ParameterIndex::ExportResolutionIndex)->Set(1);  // 1920 x 1080
  meter->GetParam(ParameterIndex::ExportContent)->Set(6);
  meter->GetParam(ParameterIndex::ExportExpandWidth)->Set(expand);
  ReportExporter exporter(meter->GetEngine(), nullptr, nullptr, *meter);
  const std::string folder = gHome.Path() + "/reports";
  std::filesystem::create_directories(folder);
  exporter.SetExportFolder(folder);
  exporter.SetExportName("day");

  double longestWaitMs = 0.0, exportMs = 0.0, lockMs = 0.0;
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
    lockMs = std::max(lockMs, exporter.GetLastImageLockSeconds() * 1000.0);
    std::filesystem::remove(exporter.GetExportPath());
  }
  state.counters["export_ms"] = exportMs;
  state.counters["page_lock_hold_ms"] = lockMs;
  state.counters["longest_lock_wait_ms"] = longestWaitMs;
  state.counters["width"] = exporter.GetImageWidth();
}

}  // namespace

BENCHMARK(BM_ReportPage)
    ->ArgNames({"kind", "expand"})
    ->Args({kExportPdf, 0})
    ->Args({kExportPng, 0})
    ->Args({kExportSvg, 0})
    ->Args({kExportPng, 1})
    ->Args({kExportPdf, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
