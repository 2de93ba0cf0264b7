// The settings and export panels on the meter's window, at 1390 x 630 scale 1: the meter's
// construction with its whole GUI build, one full frame with a panel open, and one frame of a
// panel page change while its slide runs (the dirty part only).
#include <benchmark/benchmark.h>

#include <memory>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

vtrtest::TemporaryHome gHome("vtr-bench-settings-panels");

std::unique_ptr<Vantrel_Loudness_Meter> OpenMeter(IGraphicsHeadless*& gui)
{
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  gui->SetGUIScale(1.0f);
  gui->Resize(1390, 630);
  gui->OpenWindow(nullptr);
  return meter;
}

void BM_ConstructMeterWithGui(benchmark::State& state)
{
  for (auto _ : state)
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    benchmark::DoNotOptimize(meter.get());
  }
}
BENCHMARK(BM_ConstructMeterWithGui)->Unit(benchmark::kMillisecond);

void BM_FullFrameWithPanelOpen(benchmark::State& state)
{
  IGraphicsHeadless* gui = nullptr;
  auto meter = OpenMeter(gui);
  meter->SetParamAndNotify(static_cast<int>(state.range(0)), 1, kParamChangeFromGui);
  for (int i = 0; i < 200; ++i)
    gui->Tick();
  const Rect all(0, 0, 1390, 630);
  for (auto _ : state)
  {
    gui->SetAllControlsDirty(false);
    gui->Paint(all);
  }
}
BENCHMARK(BM_FullFrameWithPanelOpen)->Arg(SettingsPanelOpen)->Arg(ExportPanelOpen)->Unit(benchmark::kMillisecond);

void BM_SettingsPageChangeFrame(benchmark::State& state)
{
  IGraphicsHeadless* gui = nullptr;
  auto meter = OpenMeter(gui);
  meter->SetParamAndNotify(SettingsPanelOpen, 1, kParamChangeFromGui);
  for (int i = 0; i < 200; ++i)
    gui->Tick();
  int page = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    page = (page + 1) % 8;
    meter->SetParamAndNotify(SettingsPage, page, kParamChangeFromGui);
    state.ResumeTiming();
    gui->Tick();
  }
}
BENCHMARK(BM_SettingsPageChangeFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
