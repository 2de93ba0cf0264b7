// The scale controls on the meter's window: lines and numbers where the layouts put them, in
// their colours, at both scales; clicks pass through; the short-term pointer triangle.
#include <gtest/gtest.h>

#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

TEST(MeterScaleControls, LinesAndNumbersRenderWhereTheLayoutsPutThem)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    w.Set(LoudnessScaleType, 0);
    w.Set(LoudnessGraphRange, 60);
    w.Set(LoudnessGraphOffset, 0);
    w.Set(LoudnessTarget, -23);
    w.Set(RelativeScale, 0);
    w.Set(LoudnessColorThreshOnScale, 0);
    w.Set(TruePeakScaleType, 2);
    w.Set(PeakMeterTop, 6);
    w.Set(PeakMeterRange, 70);
    w.Set(TruePeakMaxTarget, -1);
    w.Set(DynamicsGraphRange, 24);
    w.Attach(new MeterText(*w.meter, Rect(0, 0, 30, 321)));
    w.Attach(new MeterLines(*w.meter, Rect(35, 10, 95, 311)));
    w.Attach(new MeterTextTP(*w.meter, Rect(100, 0, 130, 370)));
    w.Attach(new MeterLinesTP(*w.meter, Rect(135, 10, 175, 360)));
    w.Attach(new PLRText(*w.meter, Rect(180, 0, 210, 260)));
    w.Attach(new PLRLines(*w.meter, Rect(215, 10, 255, 250)));
    w.Render(260, 370, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("scales_" + tag, Rect(0, 0, 260, 370));

    // Loudness: 5 px per dB; the target -23 in the highlight colour, -18 in white, -21 absent.
    const float yTarget = 10 + 23 * 5 + 0.5f;
    EXPECT_TRUE(disptest::Near(w.StrongestNear(60, yTarget), 251, 198, 72, 12)) << disptest::Describe(w.StrongestNear(60, yTarget));
    const float y18 = 10 + 18 * 5 + 0.5f;
    EXPECT_TRUE(disptest::Near(w.StrongestNear(60, y18), 250, 250, 250, 12)) << disptest::Describe(w.StrongestNear(60, y18));
    EXPECT_EQ(w.Ink(Rect(36, 10 + 20.5f * 5, 94, 10 + 22.5f * 5)), 0);
    // Numbers right-aligned beside their lines.
    EXPECT_GT(w.Ink(Rect(0, yTarget - 5, 30, yTarget + 5)), 0);
    // True peak: the target -1 at its exact place, 5 px per dB.
    const float yTp = 10 + 7 * 5.0f + 0.5f;
    EXPECT_TRUE(disptest::Near(w.StrongestNear(150, yTp), 251, 198, 72, 12)) << disptest::Describe(w.StrongestNear(150, yTp));
    // Dynamics centred: the centre line.
    EXPECT_GT(w.Ink(Rect(216, 129.5f, 254, 131.5f)), 0);
    EXPECT_LT(w.DifferenceFromReference("scales_" + tag, Rect(0, 0, 260, 370)), 0.01);
  }
}

TEST(MeterScaleControls, ClicksPassThroughAndTheTrianglePointsAtShortTerm)
{
  MeterWindow w;
  w.Set(LoudnessGraphOffset, 0);
  w.Set(LoudnessGraphRange, 60);
  const int below = w.gui->GetControlCount() - 1;
  w.Attach(new MeterLines(*w.meter, Rect(0, 0, 50, 50)));
  EXPECT_EQ(w.gui->FindTopmostHit(10, 10), below) << "the scale's target rectangle is empty";

  auto* tri = w.Attach(new MeterTriangle(*w.meter, Rect(100, 0, 114, 300), 14));
  LoudnessEngine& e = w.meter->GetEngine();
  e.shortTerm = -30.0;
  w.Render(200, 310, 1);
  EXPECT_DOUBLE_EQ(tri->TipY(-30.0), 150.0);
  EXPECT_GT(w.Ink(Rect(100, 149, 102, 152)), 0) << "tip on the left edge at half the height";
  EXPECT_DOUBLE_EQ(tri->TipY(-120.0), 293.0) << "clamped so that its lower corner sits on the bottom";
  EXPECT_DOUBLE_EQ(tri->TipY(6.0), -30.0) << "no clamp at the top";
}

}  // namespace
