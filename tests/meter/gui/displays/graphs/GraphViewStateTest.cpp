/*
 * Checks the arithmetic that turns history length, window length, scroll position and host state
 * into the stretch of history a graph shows. Refresh takes these as Inputs and skips calls
 * according to the divider, so tests of positions through Refresh set the divider to 0 to make
 * each call count. Scroll positions count points back from the newest one.
 */
#include "meter/gui/displays/graphs/GraphViewState.h"

#include <gtest/gtest.h>

TEST(GraphViewState, RefreshDividerByRate)
{
  const struct
  {
    int rate, window, divider;
  } cases[] = {{0, 6000, 47}, {3, 6000, 5}, {5, 6000, 1}, {6, 6000, 0}, {7, 6000, 5}, {-1, 6000, 5}, {3, 1000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(GraphViewState::RefreshDivider(c.rate, c.window), c.divider) << c.rate << " " << c.window;
}

TEST(GraphViewState, ThrottlingRefreshesOncePerDividerTicks)
{
  const struct
  {
    int divider;
    const char* pattern;  // R = refreshed
  } cases[] = {{0, "RRRRRR"}, {1, "R-R-R-"}, {2, "R-R-R-"}, {3, "R--R--"}, {5, "R----R"}};
  // The first call refreshes whatever the divider. Dividers 1 and 2 both refresh on every second
  // call, and 5 refreshes again on the sixth.
  for (const auto& c : cases)
  {
    GraphViewState v;
    v.divider = c.divider;
    std::string got;
    for (int t = 0; t < 6; ++t)
      got += v.Refresh(GraphViewState::Inputs{}) ? 'R' : '-';
    EXPECT_EQ(got, c.pattern) << c.divider;
  }
  GraphViewState forced;
  forced.divider = 5;
  forced.Refresh({});
  forced.forceRefresh = true;
  EXPECT_TRUE(forced.Refresh({}));
}

TEST(GraphViewState, FollowingShowsTheNewestWindowAndAFixedViewStaysOnItsStretch)
{
  GraphViewState v;
  v.divider = 0;
  GraphViewState::Inputs in;
  in.windowLength = 1000;
  in.availableLength = 5000;
  v.Refresh(in);
  EXPECT_EQ(v.liveEdge, 4999);
  EXPECT_EQ(v.first, 3999);
  EXPECT_EQ(v.count, 1000);
  in.follow = false;
  v.SetScrollPosition(500);
  v.Refresh(in);
  const int32_t first = v.first;
  // The history grows by 200 points, so the distance from its end grows from 500 to 700 and the
  // first visible point stays where it was.
  in.availableLength = 5200;
  v.Refresh(in);
  EXPECT_EQ(v.target, 700);
  EXPECT_EQ(v.first, first);
}

TEST(GraphViewState, VisibleRangeAlignsToTheBufferGrid)
{
  GraphViewState v;
  v.window = 999;
  v.length = 10000;
  v.liveEdge = 9999;
  // At 0.5 buffer entries per point the grid is 2 points wide, so odd counts lose one: 999 becomes
  // 998, and 9999 - 9500 = 499 becomes 498.
  const double r = 0.5;
  v.UpdateVisibleRange(0, r);
  // first 9000, count 999: the count aligns down to 998, remainder 1.
  EXPECT_EQ(v.first, 9000);
  EXPECT_EQ(v.count, 998);
  EXPECT_EQ(v.firstRemainder, 1);
  v.UpdateVisibleRange(9500, r);  // history start inside the window
  EXPECT_EQ(v.first, 9500);
  EXPECT_EQ(v.count, 498);
}

TEST(GraphViewState, ResetViewInTimeCodeModeAndTheGlide)
{
  GraphViewState v;
  v.window = 6000;
  v.SetScrollPosition(3000);
  v.ResetView(true, true);
  EXPECT_EQ(v.target, -600);
  EXPECT_TRUE(v.scrolling);
  EXPECT_EQ(v.GetScrollPosition(), 3000);
  // Halfway through the glide from 3000 to -600 the position is their midpoint, 1200. The target
  // is already final while the position still moves.
  v.scrollProgress = 0.5;
  EXPECT_EQ(v.GetScrollPosition(), 1200);
  v.scrolling = false;
  EXPECT_EQ(v.GetScrollPosition(), -600);
  v.ResetView(false, false);  // not following: jumps
  EXPECT_FALSE(v.scrolling);
  EXPECT_EQ(v.GetScrollPosition(), 0);
}

TEST(GraphViewState, TimeCodeLiveEdgeStandsStillWhileTheHostIsStopped)
{
  GraphViewState v;
  v.divider = 0;
  GraphViewState::Inputs in;
  in.timeCode = true;
  in.availableLength = 3000;
  // The edge follows the engine's index, not the 3000 points available.
  in.engineIndex = 2500;
  in.hostPlaying = true;
  v.Refresh(in);
  EXPECT_EQ(v.liveEdge, 2500);
  in.hostPlaying = false;
  in.engineIndex = 2800;
  v.Refresh(in);
  EXPECT_EQ(v.liveEdge, 2500);
  in.syncWhenPaused = true;
  v.Refresh(in);
  EXPECT_EQ(v.liveEdge, 2800);
}

TEST(GraphViewState, OneRedrawRequestMakesOneDirtyTick)
{
  // A new state starts with a redraw request pending, so the first take is dirty without anyone
  // asking.
  GraphViewState v;
  v.TakeRedrawRequest();
  EXPECT_TRUE(v.dirty);
  v.TakeRedrawRequest();
  EXPECT_FALSE(v.dirty);
}
