// Cost of one frame of the meter's displays with every display control dirty, on the meter's own
// headless window, at GUI scale 1 and 2: the readouts, scales, loudness and peak bars, the three
// distributions, texts, the reset button and the panel shapes of the meter's left half, fed with
// measured values so that bars, curves and numbers are drawn.
#include <benchmark/benchmark.h>

#include "kit/TemporaryHome.h"

#include <memory>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/core/MeterModels.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/DistributionDisplays.h"
#include "meter/gui/displays/LoudnessMeterBars.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ReadoutText.h"
#include "meter/gui/displays/ResetSwitch.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"

namespace {

// The meter's stores stay out of the user's home.
vtrtest::TemporaryHome gHome("vtr-bench-displays");

using namespace ParameterIndex;

// Builds the whole scene in its constructor, so a benchmark only has to mark controls and tick.
// The order of the members matters: gui is obtained from meter, so meter has to be declared first,
// and it is also destroyed last.
struct DisplayWindow
{
  MeterHandle meter = CreateMeter();
  IGraphicsHeadless* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());

  explicit DisplayWindow(float scale)
  {
    MeterAccess& m = *meter;
    gui->AttachControl(new TopRoundedRect(m, Rect(0, 0, 700, 630), 8));
    gui->AttachControl(new FocusRect(m, Rect(470, 60, 690, 560), Color(255, 54, 60, 69), 8));
    // Kept in a variable because the reset switch further down takes these bars as an argument and
    // their levels are reset once all controls are attached.
    auto* bars = new VantrelPeakMeterBars(m, Rect(0, 60, 230, 600));
    gui->AttachControl(bars);
    gui->AttachControl(new MeterText(m, Rect(240, 50, 270, 590)));
    gui->AttachControl(new MeterLines(m, Rect(275, 60, 300, 580)));
    gui->AttachControl(new LoudnessMeterBar(m, Rect(305, 60, 330, 580), kReadoutMomentary));
    gui->AttachControl(new LoudnessMeterBar(m, Rect(335, 60, 360, 580), kReadoutShortTerm));
    gui->AttachControl(new DynamicRangeMeter(m, Rect(365, 60, 385, 580)));
    gui->AttachControl(new LraMeter(m, Rect(390, 60, 420, 580)));
    gui->AttachControl(new MeterTriangle(m, Rect(422, 60, 436, 580), 14));
    const int32_t ids[] = {kReadoutShortTerm, kReadoutIntegrated, kReadoutLoudnessRange, kReadoutPsr, kReadoutPlr,
                           kReadoutMomentaryMax, kReadoutShortTermMax, kReadoutTruePeakMax};
    // The bound has to match the eight entries of ids. Each row takes 62 units: a 16-unit label, a
    // 44-unit readout and a gap of 2. The last row, i = 7, starts at 60 + 434 = 494 and its
    // readout ends at 554, inside the focus rectangle that ends at 560. The label text is the same
    // in every row, as only the cost of drawing it matters here.
    for (int i = 0; i < 8; ++i)
    {
      const float y = 60.0f + 62.0f * i;
      gui->AttachControl(new TextDraw(m, "SHORT TERM", 12, Color(255, 250, 250, 250), Rect(470, y, 690, y + 16), 1, 1, true, false, false));
      gui->AttachControl(new ReadoutText(m, Rect(470, y + 16, 690, y + 60), ids[i]));
    }
    gui->AttachControl(new ClippingChannelIndicator(m, Rect(470, 560, 690, 580)));
    gui->AttachControl(new LoudnessDistributionDisplay(m, Rect(700, 60, 760, 580)));
    gui->AttachControl(new PlrDistributionDisplay(m, Rect(770, 60, 830, 580)));
    gui->AttachControl(new TruePeakDistributionDisplay(m, Rect(840, 60, 900, 580)));
    gui->AttachControl(new MeterTextTP(m, Rect(905, 50, 935, 590)));
    gui->AttachControl(new PLRText(m, Rect(940, 50, 970, 590)));
    gui->AttachControl(new TextDrawBelowMeter(m, 12, Color(255, 250, 250, 250), Rect(300, 585, 360, 600)));
    gui->AttachControl(new ResetSwitch(m, bars, Rect(640, 10, 670, 40)));
    gui->AttachControl(new TitleDraw(m, Rect(0, 0, 700, 50)));
    gui->AttachControl(new Separator(m, Rect(0, 50, 700, 52)));
    gui->AttachControl(new GroupBackground(m, Rect(460, 55, 695, 600)));

    bars->ResetLevels();
    meter->SetParamAndNotify(ChannelLayout, 3, kParamChangeFromGui);
    // The results are written straight into the engine's fields and no audio is processed, so
    // every run draws the same numbers. The layout is changed before this, so that nothing the
    // change may reset can wipe them.
    LoudnessEngine& e = meter->GetEngine();
    e.momentary = -18.0;
    e.shortTerm = -21.0;
    e.integrated = -23.0;
    e.loudnessRange = 7.5;
    e.rangeLow = -30.0;
    e.rangeHigh = -18.0;
    e.psr = 9.0;
    e.plr = 11.0;
    e.momentaryMax = -12.0;
    e.shortTermMax = -16.0;
    e.truePeakMax = -0.5;
    // Each channel sits 1 dB below the one before it, which gives the bars different heights:
    // channel 0 has -6 with a maximum of -1, channel 5 has -11 with a maximum of -6.
    for (int c = 0; c < 6; ++c)
    {
      e.channelTruePeakDb[c] = -6.0 - c;
      e.channelTruePeakMaxDb[c] = -1.0 - c;
    }
    for (int b = 0; b < 1000; ++b)
    {
      // A triangle with its top of 100 at bin 470 that loses one count per bin and reaches zero at
      // bins 370 and 570. The max with 0 keeps the bins further out from going negative. The other
      // two curves are built the same way: 50 at bin 90, zero from 40 and 140 outwards, and 30 at
      // bin 700, zero from 670 and 730 outwards.
      const float bump = static_cast<float>(std::max(0, 100 - std::abs(b - 470)));
      meter->GetLoudnessDistribution().SetCount(static_cast<size_t>(b), bump);
      meter->GetDynamicsDistribution().SetCount(static_cast<size_t>(b), static_cast<float>(std::max(0, 50 - std::abs(b - 90))));
      meter->GetTruePeakDistribution().SetCount(static_cast<size_t>(b), static_cast<float>(std::max(0, 30 - std::abs(b - 700))));
    }
    gui->OpenWindow(nullptr);
    gui->Tick();
    // The scale is applied only if the window has a resize control; without one the benchmark
    // argument changes nothing. The tick after this block draws a frame at the new size before any
    // timing starts.
    if (IGraphicsResize* resize = meter->Plug().GetResizeControl())
    {
      resize->SetGuiScale(scale);
      resize->ApplyWindowSize();
    }
    gui->Tick();
  }
  // The body of a destructor runs before the members are destroyed, so the window is closed while
  // the meter still exists.
  ~DisplayWindow() { gui->CloseWindow(); }
};

void BM_DisplayFrameAllDirty(benchmark::State& state)
{
  DisplayWindow w(static_cast<float>(state.range(0)));
  for (auto _ : state)
  {
    // Marked again before every tick, so that each timed frame has all controls to draw and not
    // just those that changed since the last one.
    w.gui->SetAllControlsDirty(false);
    benchmark::DoNotOptimize(w.gui->Tick());
  }
  state.counters["width"] = w.gui->Width();
}
BENCHMARK(BM_DisplayFrameAllDirty)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The frame while audio is measured: the readouts (always dirty) and what the per-block update
// marks (the three distributions and the channel indicator); the window repaints their bounding
// box and every control that meets it.
void BM_DisplayFrameWhileMeasuring(benchmark::State& state)
{
  DisplayWindow w(static_cast<float>(state.range(0)));
  MeterAccess& m = *w.meter;
  for (auto _ : state)
  {
    // Set in every iteration, so that each tick finds the three flags raised even if drawing the
    // previous frame cleared them. No other control is marked here, which is what sets this
    // benchmark apart from the all-dirty one.
    m.GetLoudnessDistribution().redraw.store(true);
    m.GetDynamicsDistribution().redraw.store(true);
    m.GetTruePeakDistribution().redraw.store(true);
    benchmark::DoNotOptimize(w.gui->Tick());
  }
  // Taken from the last frame only. The readouts start at x = 470 and the true peak distribution
  // ends at 900, so a box around both is at least 430 layout units wide.
  state.counters["paint_w"] = w.gui->GetLastPaintRect().W();
}
BENCHMARK(BM_DisplayFrameWhileMeasuring)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
