// The loudness meter bars: bar top, band and brackets where the loudness scale puts them, the
// colour of each part of a bar by its height, silence and an unmeasured range, and a selected
// range shown instead of the live values.
#include <gtest/gtest.h>

#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include <limits>

#include "meter/gui/displays/LoudnessMeterBars.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

void PlainZones(MeterWindow& w)
{
  w.Set(LoudnessGraphOffset, 0);
  w.Set(LoudnessGraphRange, 60);
  w.Set(LoudnessColorTransition, 0);
  w.Set(LoudnessColorThresholdGray, -30);
  for (int i : {LoudnessColorPurpleEnabled, LoudnessColorBlueEnabled, LoudnessColorGreenEnabled,
                LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled})
    w.Set(i, 0);
  w.Set(GraphFillContrast, 0);
  w.Set(GraphFillSaturation, 100);
  for (int i : {PlrColorRedEnabled, PlrColorOrangeEnabled, PlrColorYellowEnabled, PlrColorGreenEnabled, PlrColorBlueEnabled})
    w.Set(i, 0);
  w.Set(PlrColorThresholdGray, 6);
}

TEST(LoudnessMeterBars, BarsBandAndBracketsOnTheLoudnessScale)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    PlainZones(w);
    LoudnessEngine& e = w.meter->GetEngine();
    w.Attach(new LoudnessMeterBar(*w.meter, Rect(10, 0, 40, 300), kReadoutMomentary));
    w.Attach(new LoudnessMeterBar(*w.meter, Rect(50, 0, 80, 300), kReadoutShortTerm));
    w.Attach(new DynamicRangeMeter(*w.meter, Rect(90, 0, 110, 300)));
    auto* lra = w.Attach(new LraMeter(*w.meter, Rect(120, 0, 150, 300)));
    e.momentary = -10.0;
    e.shortTerm = -20.0;
    e.psr = 8.0;
    e.rangeLow = -30.0;
    e.rangeHigh = -15.0;
    w.Render(160, 300, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("loudness_bars_" + tag, Rect(0, 0, 160, 300));

    // Momentary bar: top at 10/60 of the height; red above the grey threshold, grey below.
    EXPECT_EQ(w.Ink(Rect(15, 0, 35, 48)), 0);
    EXPECT_TRUE(disptest::Near(w.At(25, 100), 191, 86, 73)) << disptest::Describe(w.At(25, 100));
    EXPECT_TRUE(disptest::Near(w.At(25, 250), 81, 94, 96)) << disptest::Describe(w.At(25, 250));
    // Short-term bar: top at 20/60.
    EXPECT_EQ(w.Ink(Rect(55, 0, 75, 98)), 0);
    EXPECT_GT(w.Ink(Rect(55, 102, 75, 104)), 0);
    // Dynamics band from 12/60 to 20/60 in the grey-to-purple blend of PSR 8, inset 3 each side.
    EXPECT_EQ(w.Ink(Rect(95, 0, 105, 58)), 0);
    EXPECT_GT(w.Ink(Rect(95, 62, 105, 98)), 0);
    EXPECT_EQ(w.Ink(Rect(95, 102, 105, 300)), 0);
    EXPECT_EQ(w.Ink(Rect(90, 62, 92.5f, 98)), 0);
    EXPECT_TRUE(disptest::Near(w.At(100, 80), 81 + (50 - 81) * 2 / 6, 94 + (46 - 94) * 2 / 6, 96 + (103 - 96) * 2 / 6, 4))
      << disptest::Describe(w.At(100, 80));
    // Brackets at 15/60 and 30/60, grey 180, on both sides.
    EXPECT_GT(w.Ink(Rect(144, 80, 147, 145)), 0);
    EXPECT_GT(w.Ink(Rect(123, 80, 126, 145)), 0);
    EXPECT_EQ(w.Ink(Rect(123, 0, 147, 70)), 0);
    EXPECT_TRUE(lra->GetTargetRect().Empty());
    EXPECT_LT(w.DifferenceFromReference("loudness_bars_" + tag, Rect(0, 0, 160, 300)), 0.01);
  }
}

TEST(LoudnessMeterBars, SilenceAndAnUnmeasuredRangeDrawNoBarsAndASelectionReplacesTheLiveValues)
{
  MeterWindow w;
  PlainZones(w);
  auto* bar = w.Attach(new LoudnessMeterBar(*w.meter, Rect(10, 0, 40, 300), kReadoutShortTerm));
  w.Attach(new LraMeter(*w.meter, Rect(120, 0, 150, 300)));
  w.Render(160, 300, 1);
  EXPECT_EQ(bar->GetLastValue(), -120.0);
  EXPECT_EQ(w.Ink(Rect(10, 0, 40, 298)), 0) << "only the base line shows";
  EXPECT_GT(w.Ink(Rect(10, 299, 40, 300)), 0);
  EXPECT_EQ(w.Ink(Rect(120, 0, 150, 300)), 0) << "low = high: no brackets";

  VantrelRecalculate& r = w.meter->GetRecalculate();
  r.readouts[kReadoutShortTerm].store(-30.0);
  r.selectionStart.store(0);
  r.selectionEnd.store(100);
  // The window's selection lives in parameters 149 and 150; its indicator keeps the
  // recalculation on them.
  w.meter->GetParam(SelectionStart)->Set(0);
  w.meter->GetParam(SelectionEnd)->Set(100);
  w.meter->GetEngine().shortTerm = -10.0;
  w.Render(160, 300, 1);
  EXPECT_EQ(bar->GetLastValue(), -30.0);
  r.ClearSelection();
  w.meter->GetParam(SelectionStart)->Set(-1);
  w.meter->GetParam(SelectionEnd)->Set(-1);
  w.Render(160, 300, 1);
  EXPECT_EQ(bar->GetLastValue(), -10.0);
}

}  // namespace

// A steady tone moves the momentary and short-term values by hundredths of a dB from block to
// block: far less than a pixel, which the bar and the triangle do not repaint for. What moves
// them further from where they were drawn (also bit by bit) is repainted, at every scale.
TEST(LoudnessMeterBars, BarAndTriangleRepaintOnlyForMovesTheyCanShow)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    PlainZones(w);
    LoudnessEngine& e = w.meter->GetEngine();
    auto* bar = w.Attach(new LoudnessMeterBar(*w.meter, Rect(10, 0, 40, 300), kReadoutMomentary));
    auto* triangle = w.Attach(new MeterTriangle(*w.meter, Rect(50, 0, 70, 300), 10));
    e.momentary = -20.0;
    e.shortTerm = -20.0;
    w.Render(80, 300, scale);
    ASSERT_FALSE(bar->IsDirty());
    ASSERT_FALSE(triangle->IsDirty());
    // 60 dB over 300 units: 1/32 pixel is 1/160 dB at scale 1.
    e.momentary = e.shortTerm = -20.002;
    EXPECT_FALSE(bar->IsDirty());
    EXPECT_FALSE(triangle->IsDirty());
    double moved = 0;
    for (double v = -20.002; v > -20.1 && moved == 0; v -= 0.002)
    {
      e.momentary = e.shortTerm = v;
      if (bar->IsDirty() && triangle->IsDirty())
        moved = v;
    }
    EXPECT_LT(moved, -20.002) << "a creep that adds up is repainted";
    EXPECT_GT(moved, -20.02) << "repainted only once the creep could show";
    e.momentary = e.shortTerm = -std::numeric_limits<double>::infinity();
    w.Render(80, 300, scale);
    EXPECT_FALSE(bar->IsDirty()) << "silence drawn is silence still";
    e.momentary = e.shortTerm = -20.0;
    EXPECT_TRUE(bar->IsDirty());
    EXPECT_TRUE(triangle->IsDirty());
  }
}

namespace {

TEST(LoudnessMeterBars, DynamicsColourBlendsTheAdjustedStops)
{
  // Grey at 6 LU, red at 8 LU, full contrast and double saturation: the adjustment clamps, so
  // adjusting the blend (244, 152, 140 at 7 LU) would not give the blend of the adjusted stops.
  MeterWindow w;
  PlainZones(w);
  w.Set(PlrColorRedEnabled, 1);
  w.Set(PlrColorThresholdRed, 8);
  w.Set(PlrColorThresholdGray, 6);  // after the red zone, whose switch moves the grey threshold
  w.Set(GraphFillContrast, 30);
  w.Set(GraphFillSaturation, 200);
  DynamicRangeMeter meter(*w.meter, Rect(0, 0, 20, 300));
  struct Case { double psr; int r, g, b; };
  const Case cases[] = {{5.0, 147, 173, 177}, {6.0, 147, 173, 177}, {7.0, 201, 154, 143}, {8.0, 255, 135, 109}};
  for (const Case& c : cases)
  {
    const Color got = meter.DynamicsColourAt(c.psr);
    EXPECT_NEAR(got.R, c.r, 1) << c.psr;
    EXPECT_NEAR(got.G, c.g, 1) << c.psr;
    EXPECT_NEAR(got.B, c.b, 1) << c.psr;
  }
}

}  // namespace
