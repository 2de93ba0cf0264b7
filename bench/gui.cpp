// Cost of the GUI frame over a meter-sized control set (500 controls in 60 groups) in the
// headless graphics object: the idle tick, and one tick with a meter-sized dirty region that is
// collected, grown and painted.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "tests/kit/QuietPlug.h"

namespace {

// A control that paints a filled rectangle and a frame, about what a simple panel element does.
class PanelControl : public IControl {
public:
  PanelControl(const Rect& r, const Color& c) : IControl(r, -1), mColor(c) {}
  void Draw(IGraphics* g) override {
    g->FillRect(mColor, mDrawRect);
    g->DrawRect(Color(255, 40, 40, 40), mDrawRect, 1.0f);
  }

private:
  Color mColor;
};

struct MeterSizedGui {
  vtrtest::QuietPlug plug;
  IGraphicsHeadless* gui = nullptr;
  IControl* meter = nullptr;

  MeterSizedGui() {
    gui = new IGraphicsHeadless(&plug);
    plug.SetGUI(gui);
    gui->AttachControl(new PanelControl(Rect(0, 0, 1390, 630), Color(255, 20, 22, 25)));
    // 499 controls in a grid of 50 x 20 cells with gaps, in 60 groups (6 roots of 9 children).
    constexpr int kControls = 499;
    std::vector<ControlGroup*> groups;
    for (int r = 0; r < 6; ++r) {
      ControlGroup* root = gui->CreateControlGroup();
      groups.push_back(root);
      for (int c = 0; c < 9; ++c) groups.push_back(root->AddChildGroup());
    }
    for (int i = 0; i < kControls; ++i) {
      ControlGroup* g = groups[static_cast<size_t>(i % groups.size())];
      g->Begin();
      const float x = 4.0f + static_cast<float>(i % 25) * 55.0f;
      const float y = 4.0f + static_cast<float>(i / 25) * 31.0f;
      IControl* c = gui->AttachControl(new PanelControl(Rect(x, y, x + 50.0f, y + 26.0f), Color(255, 60, 90, 120)));
      if (i == 30) meter = c;
      g->End();
    }
    // The loudness bar: a meter-sized region over the grid.
    meter->SetTargetAndDrawRects(Rect(60, 40, 100, 580));
    gui->OpenWindow(nullptr);
    for (int i = 0; i < 3; ++i) gui->Tick();
  }
};

void BM_IdleTick(benchmark::State& state) {
  MeterSizedGui m;
  Rect r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.gui->CollectDirtyRect(r));
  }
  state.SetLabel("500 controls, nothing dirty");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_CollectAndDrawMeterRegion(benchmark::State& state) {
  MeterSizedGui m;
  Rect r;
  for (auto _ : state) {
    m.meter->SetDirty(false);
    if (m.gui->CollectDirtyRect(r)) m.gui->DrawDirty(r);
  }
  state.SetLabel("one 40 x 540 meter region, cairo image");
}
BENCHMARK(BM_CollectAndDrawMeterRegion)->Unit(benchmark::kMicrosecond);

void BM_FullTickMeterRegion(benchmark::State& state) {
  MeterSizedGui m;
  for (auto _ : state) {
    m.meter->SetDirty(false);
    benchmark::DoNotOptimize(m.gui->Tick());
  }
  state.SetLabel("tick + paint with frame bracket");
}
BENCHMARK(BM_FullTickMeterRegion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
