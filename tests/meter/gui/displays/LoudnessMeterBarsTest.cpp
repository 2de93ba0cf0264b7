// The loudness meter bars: bar top, band and brackets where the loudness scale puts them, the
// colour of each part of a bar by its height, silence and an unmeasured range, and a selected
// range shown instead of the live values.
#include <gtest/gtest.h>

#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/gui/displays/LoudnessMeterBars.h"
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
  r.results.shortTermAtEnd.store(-30.0);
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
