// Pop-up windows: the bracket's pairing, opening and closing through the parameter and the close
// button, the clicks it swallows once fully open, the colours of the overlay, box and close
// button in both themes, and renders at both scales.
#include <gtest/gtest.h>

#include "meter/gui/controls/PopupWindows.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

// Opens and closes a pop-up made of a start control, an end control and whatever is attached
// between them, and checks visibility, mouse handling and colours. The parameter is the trigger: a
// tick notices its change and starts the animation, and the bracketed controls stay visible until
// closing has finished. Drawing pushes to and pops from a shared state stack, which must be back
// at one entry after each frame. The last tests cover a pop-up driven by SetHidden and a window
// that takes the mouse until it is drawn.
const Rect kPopupRect(310, -20, 1080, 600);

// The order of attachment matters: fill 0, below 1, start 2, inner 3, end 4. The end looks for a
// start beneath it, and the pairing test expects the range 2 to 4.
struct PopupWindow : Window {
  explicit PopupWindow(float s = 1.0f) : Window(s) {
    Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 255, 255, 255)));
    below = h.Add("below", Rect(0, 0, 1390, 630));
    start = Attach(new VantrelWindowStart(kPopupRect, ParameterIndex::ShowChangelog,
                                          [this](IControl*) { ++closeCallbacks; }));
    inner = Attach(new ctltest::FillControl(Rect(400, 100, 500, 200), Color(255, 220, 0, 0)));
    end = Attach(new VantrelWindowEnd(kPopupRect));
    // The stack needs its base state and has to be shared before the first frame draws, because
    // the bracket works on it while drawing.
    stack.push_back(GlobalDrawingState());
    ShareGlobalStateStack(gui(), stack);
    Frame();
  }
  // Sets just the parameter; the ticks inside RunMs pick it up, and 312 ms cover the whole
  // opening.
  void Open() {
    SetParam(ParameterIndex::ShowChangelog, 1.0);
    RunMs(312);
    RepaintAll();
  }
  // Counts from construction on, as no test here clears h.log. An unchanged count therefore means
  // that the pop-up swallowed the click.
  int BelowDowns() const {
    int n = 0;
    for (const std::string& e : h.log) n += e == "down:below";
    return n;
  }
  GlobalDrawingStateStack stack;
  vtrtest::LogControl* below;
  VantrelWindowStart* start;
  ctltest::FillControl* inner;
  VantrelWindowEnd* end;
  int closeCallbacks = 0;
};

}  // namespace

TEST(PopupWindows, TheEndPairsWithTheStartBelowItAndTheBracketStartsClosed) {
  PopupWindow w;
  EXPECT_EQ(w.end->GetStart(), w.start);
  EXPECT_EQ(w.start->GetFirst(), 2);
  EXPECT_EQ(w.start->GetLast(), 4);
  EXPECT_TRUE(w.inner->IsHidden());
  EXPECT_TRUE(w.start->IsHidden());
  EXPECT_FALSE(w.end->IsHidden());
  EXPECT_EQ(w.end->GetTargetRect(), Rect()) << "the end never takes the mouse";
  EXPECT_TRUE(w.start->GetDblAsSingleClick());
  // The end refuses to be hidden, even while its start is hidden.
  w.end->SetHidden(true);
  EXPECT_FALSE(w.end->IsHidden());

  // An end with no start below it pairs with nothing and never pops the shared state.
  Window other;
  GlobalDrawingStateStack stack{GlobalDrawingState()};
  auto* lone = other.Attach(new VantrelWindowEnd(kPopupRect));
  ShareGlobalStateStack(other.gui(), stack);
  other.RepaintAll();
  EXPECT_EQ(lone->GetStart(), nullptr);
  // A pop without a matching push would have left the stack empty.
  EXPECT_EQ(stack.size(), 1u);
}

TEST(PopupWindows, OpensWithTheParameterAndSwallowsClicksOnlyOnceFullyOpen) {
  PopupWindow w;
  w.SetParam(ParameterIndex::ShowChangelog, 1.0);
  w.Frame();  // the tick starts the opening
  // Direction 0 is opening; the closing test expects 1.
  EXPECT_EQ(w.start->Open().GetDirection(), 0);
  w.RunMs(24);
  EXPECT_GT(w.start->Open().GetValue(), 0.0);
  EXPECT_FALSE(w.inner->IsHidden()) << "shown as soon as opening has begun";
  EXPECT_FALSE(w.start->IsHidden());
  // A precondition for the next click: past 0.999 the pop-up would swallow it and the partly open
  // case would not be tested.
  ASSERT_LE(w.start->Open().GetValue(), 0.999);
  w.Click(100, 300);
  EXPECT_EQ(w.BelowDowns(), 1) << "while opening, clicks on the dimmed area reach the controls below";
  w.RunMs(312);
  EXPECT_GT(w.start->Open().GetValue(), 0.999);
  w.Click(100, 300);
  EXPECT_EQ(w.BelowDowns(), 1) << "fully open: the pop-up takes every click";
  EXPECT_EQ(w.stack.size(), 1u) << "every push of the frame was popped";
  w.RepaintAll();
  // The box is kPopupRect moved in by 40 on each side: 310 + 40 = 350, -20 + 40 = 20, 1080 - 40 =
  // 1040, 600 - 40 = 560. The close area is its top right corner, 45 wide and 30 high.
  EXPECT_EQ(w.start->GetBox(), Rect(350, 20, 1040, 560));
  EXPECT_EQ(w.start->GetCloseArea(), Rect(995, 20, 1040, 50));
}

TEST(PopupWindows, TheCloseButtonClearsTheParameterSilentlyAndTheTickCloses) {
  PopupWindow w;
  w.Open();
  w.Over(1000, 25);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);
  w.Over(700, 300);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
  // Opening is done by now, so what the log holds afterwards comes from the close click.
  w.h.plug.log.clear();
  w.Click(1000, 25);
  EXPECT_EQ(w.h.plug.GetParam(ParameterIndex::ShowChangelog)->Value(), 0.0);
  EXPECT_TRUE(w.h.plug.log.empty()) << "neither the host nor the handler is told";
  EXPECT_EQ(w.closeCallbacks, 1);
  // The click cleared the parameter and ran the callback; the closing animation starts with this
  // tick.
  w.Frame();
  EXPECT_EQ(w.start->Open().GetDirection(), 1) << "closing";
  EXPECT_FALSE(w.inner->IsHidden()) << "shown until closing has finished";
  w.RunMs(612);
  EXPECT_EQ(w.start->Open().GetValue(), 0.0);
  EXPECT_TRUE(w.inner->IsHidden());
  EXPECT_TRUE(w.start->IsHidden());
  w.Click(100, 300);
  // This click is the one counted: the area is free again, and the earlier click on the close
  // button never reached the control below.
  EXPECT_EQ(w.BelowDowns(), 1);
}

TEST(PopupWindows, OverlayBoxAndCloseButtonColoursInBothThemes) {
  PopupWindow w;
  w.Open();
  // (153, 26, 28, 32) over white: 0.6 x 26 + 0.4 x 255 = 117.6.
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(100, 300), 0x767779u), 2u);
  EXPECT_EQ(w.Rgb(700, 300), 0x616D74u) << "light box (97, 109, 116)";
  // Near the lower left corner of the close area, clear of the cross, which is sampled at the
  // centre: (995 + 1040) / 2 = 1017.5 and (20 + 50) / 2 = 35.
  EXPECT_EQ(w.Rgb(999, 45), 0xC97878u) << "close button (201, 120, 120)";
  EXPECT_EQ(w.Rgb(1017.5f, 35), 0xFAFAFAu) << "the cross";
  EXPECT_EQ(w.Rgb(450, 150), 0xDC0000u) << "the bracketed control in place once open";
  w.WritePng("popup-light-scale1");
  w.SetParam(ParameterIndex::DarkTheme, 1.0);
  w.RunMs(312);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(700, 300), 0x4B4E51u) << "dark box (75, 78, 81) after 0.3 s";
  w.SetParam(ParameterIndex::DarkTheme, 0.0);
  // About half of the 0.6 s fade, so the colour must still be on its way; the next 312 ms bring
  // the total to 618 ms and finish it.
  w.RunMs(306);
  w.RepaintAll();
  EXPECT_NE(w.Rgb(700, 300), 0x616D74u) << "back to light takes 0.6 s";
  w.RunMs(312);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(700, 300), 0x616D74u);
}

TEST(PopupWindows, RendersAtScaleTwoAndAWindowWithoutParameterOpensThroughSetHidden) {
  PopupWindow w(2.0f);
  w.Open();
  EXPECT_EQ(w.Rgb(700, 300), 0x616D74u);
  w.WritePng("popup-light-scale2");

  Window plain;
  plain.Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 26, 28, 32)));
  auto* start = plain.Attach(new VantrelWindowStart(kPopupRect, nullptr));
  auto* end = plain.Attach(new VantrelWindowEnd(kPopupRect));
  (void)end;
  plain.Frame();
  EXPECT_TRUE(start->IsHidden());
  // With no parameter to follow, SetHidden starts the animation in either direction. After
  // SetHidden(true) the start counts as hidden once closing has run, hence the 612 ms wait below.
  start->SetHidden(false);
  plain.RunMs(312);
  EXPECT_FALSE(start->IsHidden());
  EXPECT_GT(start->Open().GetValue(), 0.999);
  plain.Click(1000, 25);  // no parameter, no callback: the click only starts the close-hover out
  start->SetHidden(true);
  plain.RunMs(612);
  EXPECT_TRUE(start->IsHidden());
}

TEST(VantrelTransparentWindow, TakesTheMouseOnlyUntilItsFirstDraw) {
  Window w;
  w.Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 26, 28, 32)));
  auto* t = w.Attach(new VantrelTransparentWindow(Rect(10, 10, 100, 100)));
  // Has to come before the repaint, since the first draw is what ends the hit-testing.
  EXPECT_TRUE(t->IsHit(50, 50));
  w.RepaintAll();
  EXPECT_FALSE(t->IsHit(50, 50));
  EXPECT_EQ(t->GetDrawRect(), Rect(10, 10, 100, 100)) << "it keeps its extent for its group";
}
