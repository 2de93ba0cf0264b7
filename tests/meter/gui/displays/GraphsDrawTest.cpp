#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <string>
#include <vector>

#include "kit/DrawTestCanvas.h"
#include "kit/GuiTestFixtures.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/GraphsDraw.h"

using namespace ParameterIndex;

namespace
{
struct Fixture
{
  vtrtest::RecordingPlug plug;
  Fixture() { InitParameterTable(plug); }
  void Set(Index i, double v) { plug.GetParam(i)->Set(v); }
};

// A programme: a tone at -30 LUFS, a step up to -14, a short silence, then -23.
std::vector<float> Programme(size_t n)
{
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = i < n / 4 ? -30.0f : i < n / 2 ? -14.0f : i < n / 2 + n / 10 ? -120.0f : -23.0f;
  return s;
}

void WritePng(drawtest::Canvas& c, const std::string& name)
{
  const std::string path = std::string(VTR_BINARY_DIR) + "/graph-renders/" + name;
  std::string dir = std::string(VTR_BINARY_DIR) + "/graph-renders";
  (void)!system(("mkdir -p '" + dir + "'").c_str());
  cairo_surface_write_to_png(c.surface->cairoSurface, path.c_str());
}

TEST(GraphsDraw, ZoneListsFollowTheSwitches)
{
  Fixture f;
  for (Index i : {LoudnessColorPurpleEnabled, LoudnessColorBlueEnabled, LoudnessColorGreenEnabled,
                  LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled})
    f.Set(i, 0);
  f.Set(LoudnessGraphOffset, 0);
  f.Set(LoudnessGraphRange, 60);
  f.Set(LoudnessColorThresholdGray, -40);
  GraphsDraw g(f.plug);
  std::vector<double> b;
  std::vector<Color> c;
  g.LoudnessZoneStops(b, c, false);
  ASSERT_EQ(b.size(), 2u);  // grey below the grey threshold, red above it up to 100 LUFS
  EXPECT_DOUBLE_EQ(b[0], 20.0 / 60.0);
  EXPECT_DOUBLE_EQ(b[1], 160.0 / 60.0);
  EXPECT_EQ(c[0], Color(255, 81, 94, 96));
  EXPECT_EQ(c[1], Color(255, 191, 86, 73));
  // Only blue, covering the whole scale: the meter bar shows it in the base colour.
  f.Set(LoudnessColorBlueEnabled, 1);
  f.Set(LoudnessColorThresholdGray, -70);
  f.Set(LoudnessColorThresholdBlue, 10);
  g.LoudnessZoneStops(b, c, true);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1], Color(255, 216, 219, 226));
  g.LoudnessZoneStops(b, c, false);
  EXPECT_EQ(c[1], Color(255, 120, 152, 203));
}

TEST(GraphsDraw, AdjustColorCompositesOverTheBackground)
{
  Fixture f;
  f.Set(GraphFillSaturation, 100);
  GraphsDraw g(f.plug);
  EXPECT_EQ(g.AdjustColor(Color(255, 120, 152, 203), 0.0, 0.0), Color(255, 26, 28, 32));
  EXPECT_EQ(g.AdjustColor(Color(255, 120, 152, 203), 1.0, 0.0), Color(255, 120, 152, 203));
  EXPECT_EQ(g.AdjustColor(Color(255, 100, 100, 250), 1.0, 0.1), Color(255, 125, 125, 255));
  const Color half = g.AdjustColor(Color(255, 226, 228, 232), 0.5, 0.0);
  EXPECT_EQ(half.A, 255);
  EXPECT_NEAR(half.R, 26 + (226 - 26) * 127 / 255, 1);
  f.Set(GraphFillSaturation, 0);
  const Color grey = g.AdjustColor(Color(255, 255, 0, 0), 1.0, 0.0);
  EXPECT_EQ(grey.R, grey.G);
  EXPECT_EQ(grey.G, grey.B);
}

TEST(GraphsDraw, DynamicsZonesEndInPurple)
{
  Fixture f;
  GraphsDraw g(f.plug);
  drawtest::Canvas canvas(10, 10);
  g.SetupDynamicsZoneRenderer(*canvas.context, g.dynamicsMeterRenderer, false);
  const std::vector<double>& stops = g.dynamicsMeterRenderer.stopPositions;
  ASSERT_GE(stops.size(), 2u);
  const double last = stops[stops.size() - 2];
  const double before = stops.size() > 2 ? stops[stops.size() - 3] : 0.0;
  EXPECT_DOUBLE_EQ(stops.back(), last + std::max(1.0, last - before));
  EXPECT_EQ(g.dynamicsMeterRenderer.stopColors.back(), g.AdjustColor(Color(255, 50, 46, 103), 1, f.plug.GetParam(GraphFillContrast)->Value() / 100));
}

TEST(GraphsDraw, CurvePaintsFillAndLineWhereTheValueLies)
{
  for (double scale : {1.0, 2.0})
  {
    Fixture f;
    f.Set(GraphFillSaturation, 100);
    f.Set(GraphFillContrast, 0);
    GraphsDraw g(f.plug);
    drawtest::Canvas canvas(200, 100, scale);
    // A constant -30 on a scale -60 .. 0 lies at half the height.
    const std::vector<float> flat(50, -30.0f);
    g.PaintCurve(*canvas.context, flat, 0, 50, GraphRect{0, 0, 200, 100}, kResampleNone, -60, 0,
                 Color(255, 200, 40, 40), 2.0, true, 1.0);
    const auto below = canvas.At(static_cast<int>(100 * scale), static_cast<int>(80 * scale));
    EXPECT_EQ(below.r, 200);
    EXPECT_EQ(below.g, 40);
    EXPECT_EQ(canvas.Alpha(static_cast<int>(100 * scale), static_cast<int>(20 * scale)), 0);
    EXPECT_TRUE(canvas.context->path.empty());
    WritePng(canvas, "curve-flat@" + std::to_string(static_cast<int>(scale)) + "x.png");
  }
}

// The fill covers the side of the curve that its ink names, up to that edge of the graph.
TEST(GraphsDraw, CurveFillCoversItsSide)
{
  for (const CurveFillSide side : {kFillBelow, kFillAbove})
  {
    Fixture f;
    GraphsDraw g(f.plug);
    drawtest::Canvas canvas(200, 100, 1.0);
    CurveInk ink(2.0);
    ink.fillSide = side;
    const std::vector<float> flat(50, -30.0f);  // half the height on -60 .. 0
    g.PaintCurve(*canvas.context, flat, 0, 50, GraphRect{0, 0, 200, 100}, kResampleNone, -60, 0,
                 Color(255, 200, 40, 40), ink, true, 1.0);
    EXPECT_EQ(canvas.Alpha(100, 50), 255) << side;  // the line
    EXPECT_EQ(canvas.Alpha(100, 80) > 0, side == kFillBelow) << side;
    EXPECT_EQ(canvas.Alpha(100, 20) > 0, side == kFillAbove) << side;
    EXPECT_EQ(canvas.Alpha(100, 2) > 0, side == kFillAbove) << side;  // up to the top edge
  }
}

TEST(GraphsDraw, HorizontalZonesChangeHardAtTheBoundaries)
{
  Fixture f;
  f.Set(GraphFillContrast, 0);
  f.Set(GraphFillSaturation, 100);
  GraphsDraw g(f.plug);
  drawtest::Canvas canvas(100, 100);
  const std::vector<float> top(20, 1.0f);
  const std::vector<Color> colors = {Color(255, 255, 0, 0), Color(255, 0, 255, 0), Color(255, 0, 0, 255)};
  g.PaintCurveHorizontalZones(*canvas.context, top, 0, 20, GraphRect{0, 0, 100, 100}, kResampleNone, 0, 1, colors,
                              {0.3, 0.6, 1.0}, 0.0, 2.0, true, 1.0);
  // Measured from the bottom: red below 30 %, green to 60 %, blue above.
  EXPECT_EQ(canvas.At(50, 85).r, 255);
  EXPECT_EQ(canvas.At(50, 55).g, 255);
  EXPECT_EQ(canvas.At(50, 20).b, 255);
  WritePng(canvas, "horizontal-zones.png");
}

TEST(GraphsDraw, LoudnessGraphRendersInEveryColourMode)
{
  for (int mode : {0, 1, 2})
    for (double scale : {1.0, 2.0})
    {
      Fixture f;
      f.Set(LoudnessGraphColors, mode);
      f.Set(LoudnessFillGraph, 1);
      GraphsDraw g(f.plug);
      drawtest::Canvas canvas(600, 200, scale);
      canvas.context->SetSourceRGBA(26 / 255.0, 28 / 255.0, 32 / 255.0, 1);
      canvas.context->Rectangle(0, 0, 600, 200);
      canvas.context->Fill();
      const std::vector<float> programme = Programme(6000);
      g.DrawLoudnessColorBackground(*canvas.context, GraphRect{0, 0, 600, 200});
      g.DrawLoudnessGraph(*canvas.context, programme, 0, 6000, GraphRect{0, 0, 600, 200}, 2.0, kResamplePerColumn);
      // Never more than about one point per pixel column.
      EXPECT_LE(g.lastPathPoints, 602) << mode;
      const double offset = f.plug.GetParam(LoudnessGraphOffset)->Value();
      const double range = f.plug.GetParam(LoudnessGraphRange)->Value();
      const int yLine = static_cast<int>((offset - (-14.0)) / range * 200 * scale);
      // The -14 step is drawn: something opaque and brighter than the background near its line.
      const auto px = canvas.At(static_cast<int>(225 * scale), yLine);
      EXPECT_GT(px.r + px.g + px.b, 3 * 60) << mode << " " << scale;
      WritePng(canvas, "loudness-mode" + std::to_string(mode) + "@" + std::to_string(static_cast<int>(scale)) + "x.png");
    }
}

TEST(GraphsDraw, ClipMarksAndFlagRuns)
{
  Fixture f;
  f.Set(TruePeakMaxTarget, -1.0);
  GraphsDraw g(f.plug);
  drawtest::Canvas canvas(100, 60);
  std::vector<float> tp(100, -10.0f);
  tp[50] = -0.5f;  // one point above the target: two columns wide (the point and the next)
  g.DrawTruePeakGraph(*canvas.context, tp, 0, 100, GraphRect{0, 0, 100, 60}, 2.0, kResampleNone, true, false, false);
  EXPECT_EQ(canvas.At(50, 0).r, 255);
  EXPECT_EQ(canvas.At(51, 0).r, 255);
  EXPECT_EQ(canvas.Alpha(49, 0), 0);
  EXPECT_EQ(canvas.Alpha(52, 0), 0);
  EXPECT_EQ(canvas.Alpha(50, 5), 0);
  drawtest::Canvas runs(100, 20);
  std::vector<int8_t> flags(1000, 0);
  for (int i = 300; i < 400; ++i)
    flags[static_cast<size_t>(i)] = 1;
  g.PaintFlagRuns(*runs.context, flags, 0, 1000, GraphRect{0, 0, 100, 20}, kResamplePerColumn, Color(255, 255, 255, 255));
  EXPECT_EQ(runs.Alpha(35, 10), 255);
  EXPECT_EQ(runs.Alpha(20, 10), 0);
  EXPECT_EQ(runs.Alpha(60, 10), 0);
}

TEST(GraphsDraw, DecimatedCurveEndsAtTheLastWholeGroup)
{
  Fixture f;
  GraphsDraw g(f.plug);
  drawtest::Canvas canvas(300, 50);
  std::vector<float> s(1001, -20.0f);
  g.PaintCurve(*canvas.context, s, 0, 1001, GraphRect{0, 0, 300, 50}, kResampleDecimate, -60, 0,
               Color(255, 250, 250, 250), 1.0, true, 1.0);
  EXPECT_EQ(g.pathBuffer.size(), 250u);
  EXPECT_EQ(canvas.At(150, 40).r, 250);
}

TEST(GraphsDraw, DistributionOfASingleBinIsASmoothBump)
{
  Fixture f;
  GraphsDraw g(f.plug);
  drawtest::Canvas canvas(60, 300);
  std::vector<float> bins(300, 0.0f);
  bins[150] = 10;
  g.PaintLoudnessDistribution(*canvas.context, bins, 0, 300, GraphRect{0, 0, 60, 300}, 2.0);
  // The envelope spreads over neighbouring bins; its peak reaches the left side.
  int widest = 60, rowOfWidest = -1;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 60; ++x)
      if (canvas.Alpha(x, y) > 0)
      {
        if (x < widest)
        {
          widest = x;
          rowOfWidest = y;
        }
        break;
      }
  EXPECT_LE(widest, 4);
  EXPECT_NEAR(rowOfWidest, 150, 6);
  int inkRows = 0;
  for (int y = 0; y < 300; ++y)
    inkRows += canvas.Alpha(40, y) > 0 ? 1 : 0;
  EXPECT_GT(inkRows, 3);  // more than a one-bin spike
  WritePng(canvas, "distribution-bump.png");
}
} // namespace

// A curve whose points all lie below the graph leaves no ink in it once they lie as far below as
// the ink's reach: with every join (a miter at nearly its limit on sharp peaks), every width and
// its fill; nearer, its ink shows.
TEST(GraphsDraw, CurveInkStaysWithinItsReach)
{
  // Sharp peaks 7.9 px apart over troughs 38 px deeper: a miter join there stands about 9.7
  // half widths above its peak, just inside the limit of 10.
  const auto peaks = [](double below) {
    std::vector<float> s(101);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<float>(-(100.0 + below + (i % 2 ? 38.0 : 0.0)) * 0.6);  // 0 .. -60 over 100 px
    return s;
  };
  const struct
  {
    int join;  // 0 miter, 1 round, 2 bevel
    double width;
    double below;  // px under the bottom edge; < 0: at the ink's reach
    bool ink;
  } cases[] = {{0, 2, -1, false}, {1, 2, -1, false}, {2, 2, -1, false}, {0, 6, -1, false},
               {2, 6, -1, false}, {0, 2, 7, true},   {2, 6, 2, true}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "join " << c.join << ", width " << c.width << ", below " << c.below);
    Fixture f;
    GraphsDraw g(f.plug);
    g.lineJoin = c.join;
    g.skipTolerance = 0;
    drawtest::Canvas canvas(400, 100, 1.0);
    const CurveInk ink(c.width);
    const std::vector<float> s = peaks(c.below < 0 ? ink.ReachAbove(1.0) : c.below);
    g.PaintCurve(*canvas.context, s, 0, 101, GraphRect{0, 0, 400, 100}, kResampleNone, -60, 0,
                 Color(255, 200, 40, 40), ink, true, 1.0);
    EXPECT_EQ(canvas.Ink(0, 0, 400, 100) > 0, c.ink);
  }
}
