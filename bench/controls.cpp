// Cost of the shared control pieces: a push, colour and pop on the shared drawing-state stack
// (every faded control does it per draw), the tooltip lookup over a meter-sized control list (it
// runs at every pointer move), and one full-window frame with the message box on screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/gui/controls/ToolTipControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"
#include "meter/gui/controls/VantrelMessageBox.h"
#include "tests/kit/QuietPlug.h"

namespace {

// Joins the two bases so that the push, colour and pop calls can be made on a bare control. The
// benchmark never attaches it to a window, so no drawing enters the timing.
class GlobalControl : public IControl, public VantrelIGraphicsGlobal {
public:
  GlobalControl() : IControl(Rect(0, 0, 10, 10), -1) {}
};

class Background : public IControl {
public:
  Background() : IControl(Rect(0, 0, 1390, 630), -1) {}
  void Draw(IGraphics* g) override { g->FillRect(Color(255, 26, 28, 32), mDrawRect); }
};

void BM_DrawingStatePushColourPop(benchmark::State& state) {
  GlobalDrawingStateStack stack{GlobalDrawingState()};
  // Room is reserved before the loop so that growing the stack is not timed. The control is given
  // only the address of this stack, which therefore has to outlive its use in the loop.
  stack.reserve(16);
  GlobalControl c;
  c.SetStateStack(&stack);
  Color out;
  for (auto _ : state) {
    // The pop that ends the iteration balances this push. Without it the stack would get deeper
    // with every iteration, and the cost would depend on the iteration count.
    c.PushState();
    c.MutableTopState()->opacity *= 0.5f;
    c.MutableTopState()->saturation = 0.0f;
    out = c.ApplyToColor(Color(200, 101, 148, 245));
    benchmark::DoNotOptimize(out);
    c.PopState();
  }
}
BENCHMARK(BM_DrawingStatePushColourPop);

void BM_TooltipLookup500Controls(benchmark::State& state) {
  vtrtest::QuietPlug plug;
  auto* gui = new IGraphicsHeadless(&plug);
  plug.SetGUI(gui);
  gui->AttachControl(new Background());
  for (int i = 0; i < 500; ++i) {
    // 25 columns 55 apart and 20 rows 30 apart, so the controls never overlap. The last one, i =
    // 499, is column 24, row 19: x = 1320, y = 570, ending at 1370 by 595, still inside the 1390
    // by 630 background.
    const float x = static_cast<float>((i % 25) * 55), y = static_cast<float>((i / 25) * 30);
    IControl* c = gui->AttachControl(new IControl(Rect(x, y, x + 50, y + 25), -1));
    c->SetTooltip("A tooltip");
  }
  // The point lies in the first control of the grid (0 to 50 by 0 to 25) and in no other grid
  // control.
  for (auto _ : state) benchmark::DoNotOptimize(ToolTipControl::LookUp(*gui, 30, 10));
}
BENCHMARK(BM_TooltipLookup500Controls);

void BM_MessageBoxFullFrame(benchmark::State& state) {
  vtrtest::QuietPlug plug;
  auto* gui = new IGraphicsHeadless(&plug);
  plug.SetGUI(gui);
  if (WindowRenderTarget* t = gui->GetRenderTarget()) t->SetFontName("OpenSans-SemiBold");
  FontTable fonts;
  fonts.RegisterFonts(*gui);
  gui->AttachControl(new Background());
  auto* box = static_cast<VantrelMessageBox*>(gui->AttachControl(new VantrelMessageBox(Rect(0, 0, 1390, 605))));
  GlobalDrawingStateStack stack{GlobalDrawingState()};
  ShareGlobalStateStack(*gui, stack);
  gui->OpenWindow(nullptr);
  box->ShowMessageBox("Would you like to restore all settings to their default values?", "Warning", kMBYesNo, nullptr);
  // These frames run before the loop so that the first drawing after the window and the box open
  // is not timed.
  for (int i = 0; i < 3; ++i) gui->Tick();
  for (auto _ : state) {
    gui->SetAllControlsDirty(true);
    gui->Tick();
  }
}
BENCHMARK(BM_MessageBoxFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
