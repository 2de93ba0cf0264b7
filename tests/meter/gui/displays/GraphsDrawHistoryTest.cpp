#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/GraphsDraw.h"
#include "tests/kit/DrawTestCanvas.h"
#include "tests/kit/GuiTestFixtures.h"

namespace
{
struct HistoryCanvas
{
  vtrtest::RecordingPlug plug;
  GraphsDraw draw{plug};
  DisplayBuffers buffers;
  drawtest::Canvas canvas{400, 120, 1.0};
  HistoryCanvas()
  {
    InitParameterTable(plug);
    buffers.displayRatio = 1;
    buffers.speechFlags.assign(1000, 1);
    draw.buffers = &buffers;
  }
};

// The pixel at device (x, y) as red, green, blue.
std::array<int, 3> Rgb(const drawtest::Canvas& c, int x, int y)
{
  const drawtest::Px p = c.At(x, y);
  return {p.r, p.g, p.b};
}
} // namespace

TEST(GraphsDrawHistory, DialogueBarLeavesOutTheUndecidedNewestPoints)
{
  // 400 points over 400 px; the bar is read 205 points ahead, so at the live edge its last 205
  // columns stay empty, scrolled back by 205 points or more nothing is left out.
  const struct
  {
    int32_t scroll;
    int inkUntil;  // first empty column
  } cases[] = {{0, 195}, {100, 295}, {205, 400}, {400, 400}};
  for (const auto& c : cases)
  {
    HistoryCanvas h;
    h.draw.DrawDialogueBar(*h.canvas.context, 0, 400, GraphRect{0, 0, 400, 120}, kResampleNone, c.scroll);
    // Bar rows: top 0 + max(1, 2) + max(2, 1) = 4, height max(1, 2 x 0.5) = 1.
    EXPECT_GT(h.canvas.Alpha(c.inkUntil - 3, 4), 200) << c.scroll;
    if (c.inkUntil < 400)
    {
      EXPECT_EQ(h.canvas.Alpha(c.inkUntil + 2, 4), 0) << c.scroll;
    }
    EXPECT_EQ(h.canvas.Alpha(100, 2), 0) << c.scroll;
    EXPECT_EQ(h.canvas.Alpha(100, 6), 0) << c.scroll;
  }
}

TEST(GraphsDrawHistory, GateLevelFromTheGatedBlocks)
{
  LoudnessEngine engine(nullptr);
  vtrtest::RecordingPlug plug;
  InitParameterTable(plug);
  GraphsDraw draw(plug);
  draw.results = &engine;
  const struct
  {
    double count, sum, gate, level;
  } cases[] = {{0, 0, 0.1, -120}, {10, 10 * 0.01, 0.1, -30}, {4, 4e-3, 1.0, -30}, {1, 1e-13, 0.1, 1}};  // 1: the engine's loudness floor
  for (const auto& c : cases)
  {
    engine.integratedCount = c.count;
    engine.integratedSum = c.sum;
    engine.gateFactor = c.gate;
    const double expected = c.level == 1 ? std::max(engine.levels.loudnessFloorDb, -120.0) : c.level;
    EXPECT_NEAR(draw.GateLevel(), expected, 1e-9) << c.count << " " << c.sum;
  }
}

// One curve is painted by the colour mode and filled, the other (when both show) drawn over it
// as an unfilled overlay in the style's colour; the momentary priority decides which is which.
TEST(GraphsDrawHistory, LoudnessCurvesOneFirstTheOtherAsOverlay)
{
  using namespace ParameterIndex;
  const std::array<int, 3> momentaryDark{180, 180, 180}, shortTermDark{216, 219, 226}, light{129, 135, 137};
  const struct
  {
    bool priority, momentary, shortTerm, light;
    char filled;                   // the curve painted by the colour mode: 'M', 'S' or none
    std::array<int, 3> overlay;    // the overlay's colour (when both show)
  } cases[] = {
      {false, true, true, false, 'S', momentaryDark}, {true, true, true, false, 'M', shortTermDark},
      {false, true, true, true, 'S', light},          {true, true, true, true, 'M', light},
      {false, true, false, false, 'M', {}},           {true, false, true, false, 'S', {}},
      {false, false, false, false, 0, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "priority " << c.priority << ", momentary " << c.momentary
                                      << ", short-term " << c.shortTerm << ", light " << c.light);
    HistoryCanvas h;
    h.plug.GetParam(LoudnessGraphColors)->Set(0);  // one colour; its fill is translucent
    h.plug.GetParam(LoudnessFillGraph)->Set(1);
    h.plug.GetParam(GraphFillOpacity)->Set(50);
    h.plug.GetParam(LoudnessGraphMomentaryPriority)->Set(c.priority ? 1 : 0);
    h.plug.GetParam(ShowMomentaryGraph)->Set(c.momentary ? 1 : 0);
    h.plug.GetParam(ShowShortTermGraph)->Set(c.shortTerm ? 1 : 0);
    // On the 0 .. -60 scale over 120 px: momentary at y 40, short-term at y 80.
    h.buffers.momentary.assign(400, -20.0f);
    h.buffers.shortTerm.assign(400, -40.0f);
    h.draw.DrawLoudnessCurves(*h.canvas.context, 0, 400, GraphRect{0, 0, 400, 120},
                              LoudnessCurveStyle::Of(2.0, kResampleNone, c.light));
    const drawtest::Canvas& k = h.canvas;
    EXPECT_EQ(k.Alpha(200, 39) == 255, c.momentary) << "the momentary line";
    EXPECT_EQ(k.Alpha(200, 79) == 255, c.shortTerm) << "the short-term line";
    // Fill under the momentary line, above the short-term one: only the momentary curve's.
    EXPECT_EQ(k.Alpha(200, 60) > 0, c.filled == 'M') << "fill between the lines";
    EXPECT_EQ(k.Alpha(200, 100) > 0, c.filled != 0) << "fill under both lines";
    if (c.momentary && c.shortTerm)
    {
      EXPECT_EQ(Rgb(k, 200, c.filled == 'M' ? 79 : 39), c.overlay) << "the overlay";
    }
  }
}
