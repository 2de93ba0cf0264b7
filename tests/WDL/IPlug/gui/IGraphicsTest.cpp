// The graphics base: the dirty region of a tick, the idle count, the drawing pass and its order,
// hit testing and input dispatch with capture, parameter routing to bound controls.
#include <gtest/gtest.h>

#include <algorithm>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;

namespace {

// Every control clean, as after a drawing pass.
void CleanAll(IGraphics* g) {
  for (int i = 0; i < g->GetControlCount(); ++i) g->GetControl(i)->ClearDirty();
}

int Count(const std::vector<std::string>& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// Keeps only the paint entries, in logged order and without their prefix, so that tests can
// compare the drawing order alone.
std::vector<std::string> Draws(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& e : log)
    if (e.rfind("draw:", 0) == 0) out.push_back(e.substr(5));
  return out;
}

}  // namespace

TEST(IGraphicsDirtyRect, PixelRectIsRoundedScaledAndClippedToTheWindow) {
  struct Case {
    Rect control;
    float guiScale, screenScale;
    Rect expected;
  };
  const Case cases[] = {
      // halves round away from zero
      {{10.4f, 20.5f, 100.5f, 50.2f}, 1.0f, 1.0f, {10, 21, 101, 50}},
      {{10.4f, 20.5f, 100.5f, 50.2f}, 1.5f, 1.0f, {16, 31, 151, 75}},
      {{10.0f, 10.0f, 20.0f, 20.0f}, 1.25f, 2.0f, {25, 25, 50, 50}},
      // clipped to 0 on the left/top and to the window size on the right/bottom
      {{-10.0f, -5.0f, 20.0f, 20.0f}, 1.0f, 1.0f, {0, 0, 20, 20}},
      {{1300.0f, 600.0f, 1500.0f, 700.0f}, 1.0f, 1.0f, {1300, 600, 1390, 630}},
  };
  for (const Case& c : cases) {
    HeadlessGui h;
    h.Add("bg", Rect(0, 0, 1390, 630));
    LogControl* a = h.Add("a", c.control);
    h.gui->SetGUIScale(c.guiScale);
    h.gui->SetScreenScale(c.screenScale);
    CleanAll(h.gui);
    a->SetDirty(false);
    Rect r;
    ASSERT_TRUE(h.gui->CollectDirtyRect(r));
    EXPECT_EQ(r, c.expected) << c.control.L << "," << c.control.T << " scale " << c.guiScale;
  }
}

TEST(IGraphicsDirtyRect, UnionOfDirtyVisibleControlsOnlyAndNeverTheBackground) {
  HeadlessGui h;
  LogControl* bg = h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(10, 10, 20, 20));
  LogControl* b = h.Add("b", Rect(100, 50, 120, 60));
  LogControl* hidden = h.Add("hidden", Rect(500, 500, 600, 600));
  hidden->SetHidden(true);
  CleanAll(h.gui);

  Rect r;
  bg->SetDirty(false);
  EXPECT_FALSE(h.gui->CollectDirtyRect(r)) << "the background is never tested for dirtiness";
  hidden->SetDirty(false);
  EXPECT_FALSE(h.gui->CollectDirtyRect(r)) << "a hidden control never makes the GUI dirty";

  // The union takes the smallest left and top, 10 and 10 from a, and the largest right and bottom,
  // 120 and 60 from b.
  a->SetDirty(false);
  b->SetDirty(false);
  ASSERT_TRUE(h.gui->CollectDirtyRect(r));
  EXPECT_EQ(r, Rect(10, 10, 120, 60));
}

TEST(IGraphicsDirtyRect, FirstControlIndexExcludesControlsBelowIt) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(10, 10, 20, 20));
  LogControl* game = h.Add("game", Rect(0, 0, 100, 100));
  CleanAll(h.gui);
  // game is the third control, so the first index becomes 2 and a, at index 1, drops out of the
  // dirty test.
  h.gui->SetFirstControlIdx(game->GetControlIdx());
  a->SetDirty(false);
  Rect r;
  EXPECT_FALSE(h.gui->CollectDirtyRect(r));
  game->SetDirty(false);
  EXPECT_TRUE(h.gui->CollectDirtyRect(r));
}

// A call that finds nothing dirty still ticks the controls and raises the idle count. The call
// that finds the count already at 100 sends OnIdle and sets the count back to 0.
TEST(IGraphicsIdle, OnIdleArrivesOnThe101stIdleTickAndADirtyTickRestartsTheCount) {
  HeadlessGui h;
  LogControl* bg = h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(10, 10, 20, 20));
  CleanAll(h.gui);
  Rect r;
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(h.gui->CollectDirtyRect(r));
  EXPECT_EQ(a->idleCalls, 0);
  EXPECT_EQ(h.gui->GetIdleCount(), 100);
  h.gui->CollectDirtyRect(r);
  EXPECT_EQ(a->idleCalls, 1);
  EXPECT_EQ(bg->idleCalls, 1) << "index 0 gets OnIdle too";
  EXPECT_EQ(h.gui->GetIdleCount(), 0);
  EXPECT_EQ(a->ticks, 101);

  // The count stands at 50 when the dirty tick sets it to 0. Had it been kept, OnIdle would come
  // at the 51st of the clean calls that follow; instead 100 pass without it.
  for (int i = 0; i < 50; ++i) h.gui->CollectDirtyRect(r);
  a->SetDirty(false);
  EXPECT_TRUE(h.gui->CollectDirtyRect(r));
  EXPECT_EQ(h.gui->GetIdleCount(), 0);
  CleanAll(h.gui);
  for (int i = 0; i < 100; ++i) h.gui->CollectDirtyRect(r);
  EXPECT_EQ(a->idleCalls, 1);
  h.gui->CollectDirtyRect(r);
  EXPECT_EQ(a->idleCalls, 2);
}

// A dirty control without area has nothing to paint; it must not keep the GUI from going idle.
TEST(IGraphicsIdle, DirtyControlWithEmptyDrawRectCountsAsCleanSoOnIdleStillArrives) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* empty = h.Add("empty", Rect());
  LogControl* point = h.Add("point", Rect(5, 5, 5, 5));
  CleanAll(h.gui);
  Rect r(1, 2, 3, 4);
  empty->SetDirty(false);
  point->SetDirty(false);
  EXPECT_FALSE(h.gui->CollectDirtyRect(r));
  EXPECT_FALSE(empty->IsDirty());
  EXPECT_FALSE(point->IsDirty());
  // The call above counted as idle although two controls had asked to be drawn. The 100 calls of
  // the loop make it 101, and the last of them sends OnIdle.
  EXPECT_EQ(h.gui->GetIdleCount(), 1);
  for (int i = 0; i < 100; ++i) {
    empty->SetDirty(false);  // keeps asking, as an animating control does
    h.gui->CollectDirtyRect(r);
  }
  EXPECT_EQ(empty->idleCalls, 1);
}

// The first pass misses c at 20 but takes in b, whose left edge 10 equals the region's right edge,
// and the region grows to 20. The second pass finds c touching at 20 and grows it to 30. far
// starts at 40, so the growth stops there. Drawing follows attach order, not the order of
// discovery, so c comes before b.
TEST(IGraphicsDraw, RegionGrowsOverTouchingControlsToAFixedPoint) {
  HeadlessGui h;
  LogControl* bg = h.Add("bg", Rect(0, 0, 1390, 630));
  // c only touches the region once b has joined it, so it is found by the second pass.
  h.Add("c", Rect(20, 0, 30, 10));
  h.Add("b", Rect(10, 0, 20, 10));
  h.Add("a", Rect(0, 0, 10, 10));
  h.Add("far", Rect(40, 0, 50, 10));
  // Touching the region with its right edge only (left of it) does not count as overlap.
  h.Add("leftOf", Rect(-20, 20, 0, 30));
  h.gui->OpenWindow(nullptr);
  h.log.clear();
  h.gui->DrawDirty(Rect(0, 0, 10, 10));
  EXPECT_EQ(Draws(h.log), (std::vector<std::string>{"bg", "c", "b", "a"}));
  // The pass sets the background's draw rect to the grown region, so it no longer holds the window
  // size.
  EXPECT_EQ(bg->GetDrawRect(), Rect(0, 0, 30, 10)) << "the background covers exactly the region";
}

// always is hidden and lies far outside both regions; its draw-always flag alone gets it painted,
// in its attach position between a and b. hidden overlaps the first region but lacks the flag, so
// it is skipped.
TEST(IGraphicsDraw, DrawingFollowsAttachOrderAndHiddenDrawAlwaysControlsAreDrawnEveryPass) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  h.Add("a", Rect(0, 0, 100, 100));
  LogControl* hidden = h.Add("hidden", Rect(10, 10, 50, 50));
  LogControl* always = h.Add("always", Rect(900, 500, 950, 550));
  h.Add("b", Rect(20, 20, 60, 60));
  hidden->SetHidden(true);
  always->SetHidden(true);
  always->SetDrawAlways(true);
  h.gui->OpenWindow(nullptr);
  h.log.clear();
  h.gui->DrawDirty(Rect(0, 0, 30, 30));
  EXPECT_EQ(Draws(h.log), (std::vector<std::string>{"bg", "a", "always", "b"}));
  h.log.clear();
  h.gui->DrawDirty(Rect(0, 0, 5, 5));
  EXPECT_EQ(Count(h.log, "draw:always"), 1);
  EXPECT_EQ(Count(h.log, "draw:hidden"), 0);
}

TEST(IGraphicsDraw, TickPaintsTheDirtyRegionAndLeavesControlsClean) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(10, 10, 20, 20));
  LogControl* b = h.Add("b", Rect(300, 300, 310, 310));
  h.gui->OpenWindow(nullptr);
  h.Settle();
  EXPECT_FALSE(a->IsDirty());
  h.log.clear();
  a->SetDirty(false);
  EXPECT_TRUE(h.gui->Tick());
  EXPECT_EQ(h.gui->GetLastPaintRect(), Rect(10, 10, 20, 20));
  EXPECT_EQ(Draws(h.log), (std::vector<std::string>{"bg", "a"}));
  EXPECT_FALSE(a->IsDirty());
  EXPECT_FALSE(b->IsDirty());
  EXPECT_FALSE(h.gui->Tick()) << "nothing dirty, nothing painted";
}

TEST(IGraphicsDraw, SetAllControlsDirtyInvalidatesTheWindowOncePerPass) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  h.gui->OpenWindow(nullptr);
  h.Settle();
  const int before = h.gui->GetInvalidateCount();
  h.gui->SetAllControlsDirty(true);
  // The request of the first call is still pending, so the second adds no invalidation. The tick
  // clears the request, and only then does the next call invalidate again, which makes two in all.
  h.gui->SetAllControlsDirty(true);
  EXPECT_EQ(h.gui->GetInvalidateCount(), before + 1);
  EXPECT_TRUE(h.gui->Tick());
  EXPECT_FALSE(h.gui->GetInvalidateRequested());
  h.gui->SetAllControlsDirty(true);
  EXPECT_EQ(h.gui->GetInvalidateCount(), before + 2);
}

TEST(IGraphicsInput, HitSearchRunsFromTheTopAndSkipsHiddenAndGrayedControls) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* lower = h.Add("lower", Rect(0, 0, 100, 100));
  LogControl* upper = h.Add("upper", Rect(50, 50, 150, 150));
  const MouseMod left(true);
  h.gui->OnMouseDown(60, 60, left);
  h.gui->OnMouseUp(60, 60, left);
  EXPECT_EQ(h.log, (std::vector<std::string>{"down:upper", "up:upper"}));

  struct Case {
    bool hide, gray;
  };
  // Either flag alone passes the click on to lower. Both are set in each round, so the second case
  // shows upper again before graying it.
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    upper->SetHidden(c.hide);
    upper->SetGrayed(c.gray);
    h.log.clear();
    h.gui->OnMouseDown(60, 60, left);
    EXPECT_EQ(h.log, (std::vector<std::string>{"down:lower"}));
    h.gui->OnMouseUp(60, 60, left);
  }
  upper->SetGrayed(false);
  h.log.clear();
  // The right and bottom edges of the target rect are outside it; pixels are divided by the
  // scales before the test.
  h.gui->SetGUIScale(2.0f);
  // At scale 2, pixel 299 is 149.5, still inside upper, whose right and bottom edges are at 150.
  // Pixel 300 is exactly 150 and falls through to the background.
  h.gui->OnMouseDown(299, 299, left);
  h.gui->OnMouseUp(299, 299, left);
  h.gui->OnMouseDown(300, 300, left);
  h.gui->OnMouseUp(300, 300, left);
  EXPECT_EQ(h.log, (std::vector<std::string>{"down:upper", "up:upper", "down:bg", "up:bg"}));
  (void)lower;
}

// A drag reports the new position and the distance from the previous one, starting at the mouse
// down: 250 - 50 = 200 and 40 - 50 = -10, then 260 - 250 = 10 and 0. The stored point therefore
// has to move with each drag.
TEST(IGraphicsInput, CapturedControlReceivesDragWheelAndUpWhereverThePointerIs) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  h.Add("a", Rect(0, 0, 100, 100));
  h.Add("b", Rect(200, 0, 300, 100));
  const MouseMod left(true);
  h.gui->OnMouseDown(50, 50, left);
  EXPECT_EQ(h.gui->GetCapturedIdx(), 1);
  h.gui->OnMouseDrag(50, 50, left);  // no movement: no drag
  h.gui->OnMouseDrag(250, 40, left);
  h.gui->OnMouseDrag(260, 40, left);
  h.gui->OnMouseWheel(250, 40, left, 1.0f);
  h.gui->OnMouseUp(260, 40, left);
  EXPECT_EQ(h.log, (std::vector<std::string>{"down:a", "drag(250,40,200,-10):a", "drag(260,40,10,0):a",
                                             "wheel(1):a", "up:a"}));
  EXPECT_EQ(h.gui->GetCapturedIdx(), -1);
  EXPECT_EQ(h.gui->GetLastMouseX(), -1.0f);
  h.log.clear();
  h.gui->OnMouseDrag(270, 40, left);  // nothing captured: nobody drags
  // Without a capture the wheel goes by hit testing again, so b gets it.
  h.gui->OnMouseWheel(250, 40, left, -1.0f);
  EXPECT_EQ(h.log, (std::vector<std::string>{"wheel(-1):b"}));
}

// A miss stores neither a capture nor a position. Without a background a is index 0, so a captured
// index of 0 is a real control and only -1 means none.
TEST(IGraphicsInput, MouseDownOnNothingLeavesNoCaptureAndReleaseResetsIt) {
  HeadlessGui h;
  h.Add("a", Rect(0, 0, 100, 100));  // no background: the window has holes
  h.gui->OnMouseDown(500, 500, MouseMod(true));
  EXPECT_EQ(h.gui->GetCapturedIdx(), -1);
  EXPECT_EQ(h.gui->GetLastMouseX(), -1.0f);
  h.gui->OnMouseUp(500, 500, MouseMod(true));
  EXPECT_TRUE(h.log.empty());
  h.gui->OnMouseDown(10, 10, MouseMod(true));
  EXPECT_EQ(h.gui->GetCapturedIdx(), 0);
  h.gui->ReleaseMouseCapture();
  EXPECT_EQ(h.gui->GetCapturedIdx(), -1);
  EXPECT_EQ(h.gui->GetLastMouseY(), -1.0f);
}

// While events are off the call returns false and tells no control. Once on, a move within a
// control repeats its over entry, and on a change the control entered hears before the one left.
TEST(IGraphicsInput, MouseOverMovesBetweenControlsOnlyWhileEventsAreOn) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  h.Add("a", Rect(0, 0, 100, 100));
  h.Add("b", Rect(200, 0, 300, 100));
  EXPECT_FALSE(h.gui->OnMouseOver(50, 50, MouseMod()));
  EXPECT_TRUE(h.log.empty());
  h.gui->SetMouseOverEvents(true);
  EXPECT_TRUE(h.gui->OnMouseOver(50, 50, MouseMod()));
  EXPECT_TRUE(h.gui->OnMouseOver(60, 50, MouseMod()));
  EXPECT_TRUE(h.gui->OnMouseOver(250, 50, MouseMod()));
  EXPECT_EQ(h.log, (std::vector<std::string>{"over:a", "over:a", "over:b", "out:a"}));
  h.log.clear();
  // Leaving the window sends the out call to all three controls, not just to the one under the
  // pointer; the sum leaves their order open.
  h.gui->OnMouseLeave();
  EXPECT_EQ(h.gui->GetMouseOverIdx(), -1);
  EXPECT_EQ(Count(h.log, "out:a") + Count(h.log, "out:b") + Count(h.log, "out:bg"), 3);
}

// A double click on a is delivered as such, returns false and captures nothing. b asks for single
// clicks, so the same call ends in a mouse down with capture and returns true. Both controls log
// broadcasts, yet only b shows one, ahead of each click, even when a is hit.
TEST(IGraphicsInput, DoubleClickAsMouseDownCapturesAndOthersGetDoubleClick) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(0, 0, 100, 100));
  LogControl* b = h.Add("b", Rect(200, 0, 300, 100));
  b->SetDblAsSingleClick(true);
  a->logBroadcasts = b->logBroadcasts = true;
  EXPECT_FALSE(h.gui->OnMouseDblClick(50, 50, MouseMod(true)));
  EXPECT_EQ(h.gui->GetCapturedIdx(), -1);
  EXPECT_TRUE(h.gui->OnMouseDblClick(250, 50, MouseMod(true)));
  EXPECT_EQ(h.gui->GetCapturedIdx(), b->GetControlIdx());
  EXPECT_EQ(h.log, (std::vector<std::string>{"downany:b", "dbl:a", "downany:b", "down:b"}));
}

// The log shows what the return values don't: the background is not offered the first key, though
// it lies under the pointer, and a is asked for the space key before it refuses.
TEST(IGraphicsInput, KeysGoToTheHitControlElseToTheKeyHandler) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(0, 0, 100, 100));
  EXPECT_FALSE(h.gui->OnKeyDown(500, 500, kKeyA)) << "over the background with no key handler";
  EXPECT_TRUE(h.gui->OnKeyDown(50, 50, kKeyA));
  a->takesKeys = false;
  EXPECT_FALSE(h.gui->OnKeyDown(50, 50, kKeySpace));
  auto* handler = new LogControl(&h.log, "handler", Rect());
  h.gui->SetKeyHandlerControl(handler);
  EXPECT_TRUE(h.gui->OnKeyDown(500, 500, kKeyDigit0));
  EXPECT_EQ(h.log, (std::vector<std::string>{"key(15):a", "key(0):a", "key(5):handler"}));
  // While a control holds the capture it gets the keys wherever the pointer is.
  h.log.clear();
  // a still refuses keys here. Its entry is nevertheless the last, so a key refused by the
  // capturing control does not go on to the handler.
  h.gui->OnMouseDown(50, 50, MouseMod(true));
  h.gui->OnKeyDown(500, 500, kKeyUpArrow);
  EXPECT_EQ(h.log.back(), "key(1):a");
}

TEST(IGraphicsInput, TheKeyFocusGetsKeysFirstWhereverThePointerIs) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(0, 0, 100, 100));
  LogControl* focus = h.Add("focus", Rect(200, 0, 300, 100));
  h.gui->SetKeyFocusControl(focus);
  EXPECT_TRUE(h.gui->OnKeyDown(50, 50, kKeyEscape));
  EXPECT_EQ(h.log, (std::vector<std::string>{"key(41):focus"}));
  // A key the focus does not take goes the usual way; a hidden focus gets nothing.
  focus->takesKeys = false;
  EXPECT_TRUE(h.gui->OnKeyDown(50, 50, kKeyEnter));
  EXPECT_EQ(h.log.back(), "key(42):a");
  focus->takesKeys = true;
  focus->SetHidden(true);
  h.log.clear();
  EXPECT_FALSE(h.gui->OnKeyDown(500, 500, kKeyHome));
  EXPECT_TRUE(h.log.empty());
  h.gui->SetKeyFocusControl(nullptr);
  EXPECT_TRUE(h.gui->OnKeyDown(50, 50, kKeyEnd));
  EXPECT_EQ(h.log.back(), "key(44):a");
  (void)a;
}

TEST(IGraphicsInput, HostEditNotificationsOnlyForLeadingParametersAndVst3RightClickReachesNothing) {
  {
    HeadlessGui h;
    // With five leading parameters, index 3 of a lies below the limit, so its press and release
    // begin and end an edit. b is bound to 7 and gets the same mouse events without any edit.
    h.plug.SetLeadingParams(5);
    h.Add("bg", Rect(0, 0, 1390, 630));
    h.Add("a", Rect(0, 0, 100, 100), 3);
    h.Add("b", Rect(200, 0, 300, 100), 7);
    h.gui->OnMouseDown(50, 50, MouseMod(true));
    h.gui->OnMouseUp(50, 50, MouseMod(true));
    h.gui->OnMouseDown(250, 50, MouseMod(true));
    h.gui->OnMouseUp(250, 50, MouseMod(true));
    EXPECT_EQ(h.plug.log, (std::vector<std::string>{"begin:3", "end:3"}));
    EXPECT_EQ(h.log, (std::vector<std::string>{"down:a", "up:a", "down:b", "up:b"}));
    h.plug.log.clear();
    h.gui->OnMouseDblClick(50, 50, MouseMod(true));
    EXPECT_TRUE(h.plug.log.empty()) << "no begin edit on the double-click path";
  }
  {
    HeadlessGui h(kAPIVST3);
    h.Add("bg", Rect(0, 0, 1390, 630));
    h.Add("bound", Rect(0, 0, 100, 100), 3);
    h.Add("free", Rect(200, 0, 300, 100));
    const MouseMod right(false, true);
    // For VST3 a right click on a control with a parameter stops before the capture and the
    // control hears nothing; the unbound one still gets it.
    h.gui->OnMouseDown(50, 50, right);
    EXPECT_EQ(h.gui->GetCapturedIdx(), -1);
    h.gui->OnMouseDown(250, 50, right);
    EXPECT_EQ(h.log, (std::vector<std::string>{"down:free"}));
  }
}

TEST(IGraphicsParams, ControlsFollowThePlugInAndPushOnlyRealChanges) {
  HeadlessGui h;
  h.plug.GetParam(10)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.5);
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10), 10);
  LogControl* b = h.Add("b", Rect(10, 0, 20, 10), 10);
  LogControl* aux = h.Add("aux", Rect(20, 0, 30, 10));
  aux->AddAuxParam(3);
  aux->AddAuxParam(10);
  CleanAll(h.gui);

  // With the range -10 to 10, 5.0 becomes (5 + 10) / 20 = 0.75. aux has no parameter of its own
  // and is reached through its second auxiliary entry, index 1, as entry 0 belongs to parameter 3.
  h.gui->SetControlsFromPlug(10, 5.0, false);  // plain value: normalised through the parameter
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(a->GetDefaultValue(), 0.75) << "the first value from the plug-in is the default";
  EXPECT_FALSE(a->IsDirty()) << "the first value does not mark dirty again";
  EXPECT_DOUBLE_EQ(aux->GetAuxParam(1)->mValue, 0.75);
  EXPECT_TRUE(aux->IsDirty());

  h.plug.log.clear();
  h.gui->SetControlsFromGui(10, 0.75);
  EXPECT_TRUE(h.plug.log.empty()) << "controls already at the value are left alone";
  // This value moves both a and b, and each of them pushes once.
  h.gui->SetControlsFromGui(10, 0.25);
  EXPECT_EQ(Count(h.plug.log, "fromgui:10"), 2);
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.25);

  h.plug.log.clear();
  // Here the plug-in is told once, not once per bound control. The flag says that 0.5 is
  // normalised, so the parameter lands at -10 + 0.5 * 20 = 0. With false, -10 is a plain value,
  // which the controls see as 0.
  h.gui->SetParameter(10, 0.5, true);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(h.plug.GetParam(10)->Value(), 0.0);
  EXPECT_EQ(h.plug.log, (std::vector<std::string>{"fromgui:10", "changed:10"}));
  h.gui->SetParameter(10, -10.0, false);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(h.plug.GetParam(10)->Value(), -10.0);
}

TEST(IGraphicsWindow, ResizeAsksTheHostOnlyForANewSize) {
  HeadlessGui h;
  EXPECT_FALSE(h.gui->Resize(1390, 630));
  EXPECT_EQ(h.plug.hostResizes, 0);
  EXPECT_TRUE(h.gui->Resize(1575, 945));
  EXPECT_EQ(h.plug.hostResizes, 1);
  EXPECT_EQ(h.gui->Width(), 1575);
  EXPECT_EQ(h.gui->Height(), 945);
}

TEST(IGraphicsControls, ForEachControlVisitsEveryControlInListOrder) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  h.Add("a", Rect(0, 0, 10, 10));
  h.Add("b", Rect(0, 0, 10, 10));
  std::vector<int> seen;
  h.gui->ForEachControl([&](IControl* c) { seen.push_back(c->GetControlIdx()); });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  // A function that attaches a control neither breaks the walk nor visits the newcomer twice.
  int visits = 0;
  // late is added during the first visit and lands at the end of the list, where the walk still
  // reaches it: 3 controls plus 1 give 4 visits. The guard matters, since adding at every visit
  // would keep the walk from ending.
  h.gui->ForEachControl([&](IControl*) {
    if (++visits == 1) h.Add("late", Rect(0, 0, 5, 5));
  });
  EXPECT_EQ(visits, 4);
}
