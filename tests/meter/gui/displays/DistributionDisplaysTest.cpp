// The distribution displays: the bins at the edges of the loudness range, the visible bins for
// the scale, the curve of the counts (a bump where values occurred, scaled to the whole
// histogram), the mirrored dynamics curve, the smoothed true-peak shape, and the clear
// operations; rendered at both scales.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/GuiTestFixtures.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/DistributionDisplays.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

TEST(DistributionDisplays, LoudnessBinsAtTheEdgesAndTheVisibleSpan)
{
  const DistributionModel loudness(DistributionModel::kLoudness);
  struct Case { double value; int32_t bin; };
  const Case cases[] = {{-70.05, 0}, {-70.1, -1}, {-120.0, -1}, {-69.95, 0}, {-69.9, 1}, {-23.0, 470}, {29.95, 999}, {30.0, -1}, {45.0, -1}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(loudness.BinOf(c.value), c.bin) << c.value;
    EXPECT_EQ(loudness.BinOf(static_cast<float>(c.value)), c.bin) << "as the float history holds it: " << c.value;
  }
  const BinSpan span = LoudnessVisibleBins(0, 60);
  EXPECT_EQ(span.first, 100);
  EXPECT_EQ(span.count, 599);
  const BinSpan tp = TruePeakVisibleBins(6, 70);
  EXPECT_EQ(tp.first, 430);
  EXPECT_EQ(tp.count, 349);
}

TEST(DistributionDisplays, CurveIsASmoothBumpScaledToTheWholeHistogram)
{
  // The points of the loudness painter's curve on a 60 px display: count 0 at x = 59 (the
  // right edge less half the line), the histogram's maximum at x = 1.
  vtrtest::RecordingPlug plug;
  InitParameterTable(plug);
  GraphsDraw painter(plug);
  const GraphRect r{0, 0, 60, 300};
  std::vector<float> counts(1000, 0.0f);
  counts[470] = 10.0f;
  std::vector<double> xs = painter.DistributionCurveX(counts, 100, 599, r, 2.0);
  ASSERT_EQ(xs.size(), 300u);
  const size_t peak = static_cast<size_t>(std::min_element(xs.begin(), xs.end()) - xs.begin());
  EXPECT_NEAR(static_cast<double>(peak), (470 - 100) * 300.0 / 599, 2.0);
  EXPECT_NEAR(xs[peak], 1.0, 0.5) << "the only bin is the maximum";
  int raised = 0;
  for (double x : xs)
    if (x < 58.5)
      ++raised;
  EXPECT_GE(raised, 2) << "a single bin spreads over neighbours";
  EXPECT_LE(raised, 8);

  counts[900] = 40.0f;  // outside the shown span, still sets the scale
  xs = painter.DistributionCurveX(counts, 100, 599, r, 2.0);
  ASSERT_EQ(xs.size(), 300u);
  EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 59.0 - 58.0 / 4.0, 2.0) << "a quarter of the maximum";

  const std::vector<float> empty(1000, 0.0f);
  for (double x : painter.DistributionCurveX(empty, 100, 599, r, 2.0))
    EXPECT_EQ(x, 59.0);
}

TEST(DistributionDisplays, RendersTheCurvesAndClearsThem)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    w.Set(LoudnessGraphOffset, 0);
    w.Set(LoudnessGraphRange, 60);
    w.Set(LoudnessColoredBackground, 0);
    w.Set(TruePeakColoredBackground, 0);
    w.Set(PeakMeterTop, 6);
    w.Set(PeakMeterRange, 70);
    w.Set(DynamicsGraphRange, 24);
    auto* ld = w.Attach(new LoudnessDistributionDisplay(*w.meter, Rect(0, 0, 60, 300)));
    auto* pd = w.Attach(new PlrDistributionDisplay(*w.meter, Rect(70, 0, 130, 300)));
    auto* td = w.Attach(new TruePeakDistributionDisplay(*w.meter, Rect(140, 0, 200, 350)));
    {
      PlugMutexLock lock(w.meter->GetMutex());
      DistributionModel& l = w.meter->GetLoudnessDistribution();
      for (int b = 460; b < 480; ++b)
        l.SetCount(static_cast<size_t>(b), 30.0f);
      DistributionModel& d = w.meter->GetDynamicsDistribution();
      for (int b = 70; b < 90; ++b)
        d.SetCount(static_cast<size_t>(b), 30.0f);
      DistributionModel& t = w.meter->GetTruePeakDistribution();
      for (int b = 735; b < 740; ++b)  // -3 .. -2 dBTP
        t.SetCount(static_cast<size_t>(b), 30.0f);
    }
    for (int i = 0; i < 40; ++i)  // the true-peak shape glides towards the counts
    {
      w.clock.AdvanceMs(17);
      w.Render(200, 350, scale);
    }
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("distributions_" + tag, Rect(0, 0, 200, 350));

    // Loudness: the bump at -23 (y = 115) reaches the left part; far from it nothing but lines.
    EXPECT_GT(w.Ink(Rect(5, 110, 30, 120), 120), 0);
    EXPECT_EQ(w.Ink(Rect(5, 20, 50, 28), 120), 0);
    // Dynamics: mirrored about the middle (150) at 7..9 LU (rows about 44..56 px from it).
    EXPECT_GT(w.Ink(Rect(75, 95, 100, 107), 120), 0);
    EXPECT_GT(w.Ink(Rect(75, 193, 100, 205), 120), 0);
    EXPECT_EQ(w.Ink(Rect(75, 10, 120, 60), 120), 0);
    // True peak: the shape rises to the counts' maximum near -2.5 dBTP (y = 42.5).
    float top = 0.0f;
    for (float v : td->GetShape())
      top = std::max(top, v);
    EXPECT_GT(top, 0.99f);
    EXPECT_GT(w.Ink(Rect(145, 38, 170, 47), 120), 0);
    EXPECT_LT(w.DifferenceFromReference("distributions_" + tag, Rect(0, 0, 200, 350)), 0.01);

    {
      PlugMutexLock lock(w.meter->GetMutex());
      ld->ClearDistributionBins();
      pd->ClearDistributionBins();
      td->ClearCounts();
    }
    for (const DistributionModel* m : {&w.meter->GetLoudnessDistribution(), &w.meter->GetDynamicsDistribution(), &w.meter->GetTruePeakDistribution()})
    {
      EXPECT_EQ(m->counts.size(), 1000u);
      for (size_t i = 0; i < m->counts.size(); ++i)
        ASSERT_EQ(m->Count(i), 0.0f);
    }
    EXPECT_TRUE(ld->IsDirty());
    w.Render(200, 350, scale);
    EXPECT_EQ(w.Ink(Rect(5, 110, 30, 120), 120), 0) << "an empty histogram draws an empty curve";
    for (float v : td->GetShape())
      ASSERT_LE(v, 0.9f) << "the shape glides back down";
  }
}

}  // namespace

// New counts repaint the loudness distribution only when they move the curve: counts that all
// grow in the same proportion, or that stay below their group's maximum (the curve follows the
// maxima of groups of three bins), leave every point of it where it was.
TEST(DistributionDisplays, LoudnessCountsThatLeaveTheCurveInPlaceRepaintNothing)
{
  MeterWindow w;
  auto* ld = w.Attach(new LoudnessDistributionDisplay(*w.meter, Rect(0, 0, 60, 300)));
  DistributionModel& l = w.meter->GetLoudnessDistribution();
  auto setCounts = [&](std::initializer_list<std::pair<size_t, float>> counts) {
    PlugMutexLock lock(w.meter->GetMutex());
    for (const auto& [bin, c] : counts)
      l.SetCount(bin, c);
    l.redraw.store(true);
  };
  setCounts({{465, 10}, {466, 20}, {467, 10}, {470, 5}});
  EXPECT_TRUE(ld->IsDirty());
  w.Render(200, 350, 1.0f);
  EXPECT_FALSE(ld->IsDirty()) << "drawn";

  setCounts({{465, 20}, {466, 40}, {467, 20}, {470, 10}});
  EXPECT_FALSE(ld->IsDirty()) << "every count doubled: the same curve";
  setCounts({{467, 30}});
  EXPECT_FALSE(ld->IsDirty()) << "below the maximum of its group";
  setCounts({{470, 30}});
  EXPECT_TRUE(ld->IsDirty()) << "another group grew more than the others";
  w.Render(200, 350, 1.0f);
  w.Set(LoudnessGraphRange, 30);
  setCounts({{470, 30}});
  EXPECT_TRUE(ld->IsDirty()) << "the same counts under another scale";
}

// A steady tone keeps adding to one bin: the rest of the curve, relative to that maximum, creeps
// by a tiny fraction of a pixel per point. That is not repainted point by point, but the creep
// adds up against the drawn curve until it is repainted.
TEST(DistributionDisplays, LoudnessCurveCreepingBySubPixelStepsIsRepaintedOnceItAddsUp)
{
  MeterWindow w;
  auto* ld = w.Attach(new LoudnessDistributionDisplay(*w.meter, Rect(0, 0, 60, 300)));
  DistributionModel& l = w.meter->GetLoudnessDistribution();
  auto setCount = [&](size_t bin, float c) {
    PlugMutexLock lock(w.meter->GetMutex());
    l.SetCount(bin, c);
    l.redraw.store(true);
  };
  setCount(470, 10);
  setCount(466, 4000);
  w.Render(200, 350, 1.0f);
  ASSERT_FALSE(ld->IsDirty());
  setCount(466, 4001);
  EXPECT_FALSE(ld->IsDirty()) << "one more count at the maximum";
  int repainted = 0;
  float at = 0;
  for (float c = 4100; c <= 8000 && !repainted; c += 100)
  {
    setCount(466, c);
    if (ld->IsDirty())
    {
      repainted = 1;
      at = c;
    }
  }
  EXPECT_TRUE(repainted) << "the creep never added up";
  EXPECT_GT(at, 4500) << "repainted while the curve had hardly moved";
  w.Render(200, 350, 1.0f);
  setCount(466, at + 100);
  EXPECT_FALSE(ld->IsDirty()) << "measured from the curve drawn last";
  setCount(472, 3000);
  EXPECT_TRUE(ld->IsDirty()) << "a new group of counts";
}
