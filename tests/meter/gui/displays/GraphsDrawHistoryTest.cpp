#include <gtest/gtest.h>

#include <algorithm>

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
