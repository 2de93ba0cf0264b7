#include "meter/gui/displays/graphs/GraphSelection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineTestHarness.h"
#include "meter/gui/displays/graphs/RecalculateSelectionIndicator.h"
#include "tests/kit/FakeMeterAccess.h"
#include "tests/kit/GuiTestFixtures.h"

using namespace ParameterIndex;

namespace
{
// A stereo 1 kHz tone measured by a real engine: 20 s at -36 dBFS, 20 s at -23 dBFS (-23 LUFS),
// 20 s at -36 dBFS; 6000 history points.
struct SelectionRig
{
  vtrtest::EngineRig rig{48000.0, kChannelLayoutStereo, 2};
  vtrtest::RecordingPlug plug;
  struct Access : vtrtest::FakeMeterAccess
  {
    Access(IPlugBase& p, vtrtest::EngineRig& r) : FakeMeterAccess(p, r.owner, *r.engine, nullptr), rig(r) {}
    VantrelRecalculate& GetRecalculate() override { return rig.recalc; }
    vtrtest::EngineRig& rig;
  };
  Access access{plug, rig};
  GraphSelection selection{access};

  SelectionRig()
  {
    InitParameterTable(plug);
    rig.Feed(vtrtest::ToneSequence(48000.0, 2, 1000.0, {{20, -36}, {20, -23}, {20, -36}}));
    // The graph shows the whole history over 600 px.
    selection.SetView(GraphRect{0, 0, 600, 200}, 0, 6000);
  }
  double P(int i) { return plug.GetParam(i)->Value(); }
  // The queued computation finishes on the recalculation's worker.
  void WaitForResults()
  {
    for (int i = 0; i < 2000 && rig.recalc.IsBusy(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(rig.recalc.IsBusy());
  }
  void Drag(float from, float to)
  {
    selection.BeginDrag(from, 100);
    selection.Select(to);
    selection.EndDrag();
  }
};
} // namespace

TEST(GraphSelection, DragRules)
{
  const struct
  {
    float from, to;
    int start, end;
  } cases[] = {
      {100, 300, 1000, 3000},  // left to right
      {300, 100, 1000, 3000},  // right to left
      {-50, 60, 0, 600},       // past the left edge: the first point
      {500, 900, 5000, 5999},  // past the right edge: the last measured point
      {200, 202, -1, -1},      // 3 px or less: no selection
      {200, 200.05f, -1, -1},  // one point: no selection
  };
  SelectionRig r;  // one measured history for every case
  for (const auto& c : cases)
  {
    r.selection.Clear();
    r.selection.SetView(GraphRect{0, 0, 600, 200}, 0, 6000);
    r.Drag(c.from, c.to);
    EXPECT_EQ(static_cast<int>(r.P(SelectionStart)), c.start) << c.from << " " << c.to;
    EXPECT_EQ(static_cast<int>(r.P(SelectionEnd)), c.end) << c.from << " " << c.to;
  }
}

TEST(GraphSelection, FollowResumesOnlyAfterADragThatSelectedNothing)
{
  SelectionRig r;
  r.plug.GetParam(GraphFollowsInput)->Set(1);
  r.selection.BeginDrag(100, 0);
  r.selection.Select(102);
  r.selection.EndDrag();
  EXPECT_TRUE(r.selection.restoreFollow);
  r.selection.SetView(GraphRect{0, 0, 600, 200}, 0, 6000);  // the graph's next draw
  r.selection.BeginDrag(100, 0);
  r.selection.Select(300);
  r.selection.EndDrag();
  EXPECT_FALSE(r.selection.restoreFollow);
}

TEST(GraphSelection, SelectionRectFollowsTheDrawnRange)
{
  SelectionRig r;
  r.Drag(150, 450);
  const GraphRect s = r.selection.SelectionRect(GraphRect{10, 20, 310, 120}, 1000, 3000);
  EXPECT_DOUBLE_EQ(s.x0, 10 + 500.0 / 3000 * 300);
  EXPECT_DOUBLE_EQ(s.x1, 10 + 3500.0 / 3000 * 300);
  EXPECT_EQ(s.y0, 20);
  EXPECT_EQ(s.y1, 120);
  r.selection.Clear();
  const GraphRect none = r.selection.SelectionRect(GraphRect{10, 20, 310, 120}, 1000, 3000);
  EXPECT_EQ(none.x0, 0);
  EXPECT_EQ(none.x1, 0);
}

TEST(GraphSelection, ADraggedRangeIsRecalculatedByTheIndicatorTick)
{
  SelectionRig r;
  RecalculateSelectionIndicator indicator(r.access, r.selection, Rect(0, 0, 160, 20));
  // Over the loud middle step (points 2500 .. 3500): its integrated loudness is -23 LUFS.
  r.Drag(250, 350);
  indicator.OnTimerTick();
  r.WaitForResults();
  EXPECT_EQ(r.rig.recalc.selectionStart.load(), 2500);
  EXPECT_EQ(r.rig.recalc.selectionEnd.load(), 3500);
  EXPECT_NEAR(r.rig.recalc.readouts[kReadoutIntegrated].load(), -23.0, 0.1);
  EXPECT_NEAR(r.rig.recalc.readouts[kReadoutTruePeakMax].load(), -23.0, 0.2);
  EXPECT_EQ(RecalculateSelectionIndicator::RangeText(2500, 3500), "00:00:25 - 00:00:35");

  // The whole history gives the engine's own live results.
  r.Drag(-10, 700);
  indicator.OnTimerTick();
  r.WaitForResults();
  EXPECT_NEAR(r.rig.recalc.readouts[kReadoutIntegrated].load(), r.rig.engine->integrated.Get(), 0.05);

  // A click on the indicator removes the selection and the recalculation's range.
  indicator.OnMouseDown(5, 5, MouseMod{});
  EXPECT_EQ(r.P(SelectionStart), -1);
  EXPECT_EQ(r.rig.recalc.selectionStart.load(), -1);
  EXPECT_EQ(r.P(GraphFollowsInput), 1);
}
