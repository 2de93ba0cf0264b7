// Panel and tab animations on the simulated tick: slide offsets for both sides and directions,
// fades, immediate opening and closing, the hiding of the bracketed controls, the slide queue,
// and the layer that shifts the bracketed controls as a whole.
#include <gtest/gtest.h>

#include "meter/gui/controls/PanelAnimations.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

// Both panels are 320 wide and sit at opposite edges of the 1390 wide backdrop, so the offsets
// expected below have the same size for either side and differ in sign.
const Rect kRightPanel(1070, 0, 1390, 605);
const Rect kLeftPanel(0, 0, 320, 605);

// The attach order forms the bracket: the start marker, the two squares it shifts and hides, then
// the end marker. The end marker takes a reference to the start marker, so start has to exist
// first. A side of 1 stands for the right panel and -1 for the left one. The squares are placed
// relative to panel.L, which puts red at 1170..1210 and other at 1270..1310 for the right panel.
struct PanelWindow : Window {
  explicit PanelWindow(const Rect& panel = kRightPanel, int side = 1) : Window() {
    Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 0, 0, 0)));
    start = Attach(new StartWindowAnimation(&h.plug, panel, side));
    red = Attach(new ctltest::FillControl(Rect(panel.L + 100, 100, panel.L + 140, 140), Color(255, 220, 0, 0)));
    other = Attach(new ctltest::FillControl(Rect(panel.L + 200, 100, panel.L + 240, 140), Color(255, 0, 220, 0)));
    end = Attach(new EndWindowAnimation(*start, &h.plug, panel));
    // Without this wait a test would measure the construction slide instead of its own.
    RunMs(460);  // the slide started at construction ends
  }
  StartWindowAnimation* start;
  ctltest::FillControl* red;
  ctltest::FillControl* other;
  EndWindowAnimation* end;
};

}  // namespace

TEST(PanelAnimations, MarkersAreWidenedAndNeverTakeTheMouse) {
  PanelWindow w;
  // The marker reaches 40 units past the panel on the left and right: 1070 - 40 = 1030 and 1390 +
  // 40 = 1430. The height stays as given. The empty target rectangles below leave no area for the
  // pointer to hit.
  EXPECT_EQ(w.start->GetDrawRect(), Rect(1030, 0, 1430, 605));
  EXPECT_EQ(w.start->GetTargetRect(), Rect());
  EXPECT_EQ(w.end->GetTargetRect(), Rect());
  // The construction slide ran to the left, which is how a right panel comes in, so it ends in
  // place with offset 0. The fade is still 0 because nothing has called BeginOpen yet.
  EXPECT_EQ(w.start->GetDirection(), -1);
  EXPECT_DOUBLE_EQ(w.start->SlideValue(), 1.0);
  EXPECT_DOUBLE_EQ(w.start->Offset(), 0.0);
  EXPECT_DOUBLE_EQ(w.start->Fade().GetValue(), 0.0);
}

// Whether a slide enters or leaves depends on side and direction together. A slide towards the
// panel's own side ends displaced by 20, and one away from it starts displaced and ends at 0. The
// left panel mirrors the right one, hence the negative offsets.
TEST(PanelAnimations, SlideOffsetsForBothSidesAndDirections) {
  struct Case {
    const char* what;
    Rect panel;
    int side;
    bool right;
    double atStart, atEnd;
  } cases[] = {
      {"right panel, slide left: comes in from the right", kRightPanel, 1, false, 20, 0},
      {"right panel, slide right: moves out to the right", kRightPanel, 1, true, 0, 20},
      {"left panel, slide right: comes in from the left", kLeftPanel, -1, true, -20, 0},
      {"left panel, slide left: moves out to the left", kLeftPanel, -1, false, 0, -20},
  };
  for (const Case& c : cases) {
    PanelWindow w(c.panel, c.side);
    if (c.right) w.end->SlideRight(); else w.end->SlideLeft();
    EXPECT_EQ(w.start->GetDirection(), c.right ? 1 : -1);
    EXPECT_NEAR(w.start->Offset(), c.atStart, 1e-9) << c.what;
    w.RunMs(228);
    const double mid = w.start->Offset();
    // At half time a quintic ease-out has covered 1 - 0.5^5, about 0.97, of the way. That is
    // roughly 19 of the 20 units, well past the 10 a linear slide would reach.
    EXPECT_GT(std::abs(mid - c.atStart), 10.0) << c.what << ": quintic ease-out is past half way at half time";
    w.RunMs(234);
    EXPECT_NEAR(w.start->Offset(), c.atEnd, 1e-9) << c.what;
  }
}

TEST(PanelAnimations, OpeningFadesInOverTheSlideTimeAndAnImmediateOpenSkipsOnlyTheSlide) {
  PanelWindow w;
  w.end->BeginOpen();
  w.end->SlideLeft();
  // FinishNow acts on the slide already queued, so it follows SlideLeft. The fade begun by
  // BeginOpen keeps its own time, which is why offset and fade disagree for the next 460 ms.
  w.end->FinishNow();
  EXPECT_DOUBLE_EQ(w.start->Offset(), 0.0) << "in place at once";
  w.RunMs(228);
  EXPECT_GT(w.start->Fade().GetValue(), 0.5);
  EXPECT_LT(w.start->Fade().GetValue(), 1.0) << "but still fading in";
  w.RunMs(234);
  EXPECT_DOUBLE_EQ(w.start->Fade().GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(w.end->Visibility().GetValue(), 1.0);
  w.RepaintAll();
  // This is the centre of the red square at rest. The full 0xDC shows that the fade is complete,
  // since a lower fade would mix in the black backdrop.
  EXPECT_EQ(w.Rgb(1190, 120), 0xDC0000u);
}

TEST(PanelAnimations, ClosingKeepsTheCapturedHiddenFlagsAndHidesEverythingOnceClosed) {
  PanelWindow w;
  w.end->BeginOpen();
  w.RunMs(462);
  // Hidden before BeginClose, so the two squares enter the close with different captured flags. A
  // tick that simply showed everything during the close would bring this one back.
  w.other->SetHidden(true);
  w.end->BeginClose(false);
  w.end->SlideRight();
  w.RunMs(228);
  EXPECT_FALSE(w.red->IsHidden()) << "shown while closing";
  EXPECT_TRUE(w.other->IsHidden()) << "keeps the flag it had when closing began";
  w.RunMs(234);
  EXPECT_DOUBLE_EQ(w.end->Visibility().GetValue(), 0.0);
  // The flags are written on a tick that finds the visibility at 0, so one more frame makes the
  // result independent of which tick the fade ended on.
  w.Frame();
  EXPECT_TRUE(w.red->IsHidden());
  EXPECT_TRUE(w.start->IsHidden());
  EXPECT_TRUE(w.end->IsFullyClosed());

  // Opening clears the captured flags: the tick leaves the hidden flags to the caller.
  w.end->BeginOpen();
  w.RunMs(60);
  EXPECT_TRUE(w.red->IsHidden());
}

TEST(PanelAnimations, AnImmediateCloseDropsFadeAndVisibilityAtOnce) {
  PanelWindow w;
  w.end->BeginOpen();
  w.RunMs(462);
  w.end->BeginClose(true);
  w.end->SlideRight();
  w.end->FinishNow();
  EXPECT_DOUBLE_EQ(w.start->Fade().GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(w.end->Visibility().GetValue(), 0.0);
  // FinishNow changes the animation values without a tick, while the hidden flags wait for one.
  // Code that reads IsHidden right after an immediate close still sees the old flags.
  EXPECT_FALSE(w.red->IsHidden());
  w.Frame();
  EXPECT_TRUE(w.red->IsHidden()) << "hidden at the next tick";
}

TEST(PanelAnimations, ANewSlideInterruptsAndTheOlderIsDroppedWhenItFinishes) {
  PanelWindow w;
  ASSERT_EQ(w.start->SlideCount(), 1u);
  w.end->SlideLeft();
  w.RunMs(198);
  w.end->SlideRight();
  EXPECT_EQ(w.start->SlideCount(), 2u);
  // The interrupted slide to the left still has about one unit to go after 198 ms, so an exact 0
  // shows that the two slides are not added or blended.
  EXPECT_NEAR(w.start->Offset(), 0.0, 1e-9) << "the newest decides: from its own beginning";
  w.RunMs(270);
  // The older slide is now 198 + 270 = 468 ms old and finished, while the newer one is 270 ms old
  // and still running. A further 200 ms brings the newer one to its end.
  EXPECT_EQ(w.start->SlideCount(), 1u) << "the first is dropped once it has run its time";
  w.RunMs(200);
  EXPECT_NEAR(w.start->Offset(), 20.0, 1e-9);
}

TEST(PanelAnimations, TheLayerShiftsTheBracketedControlsAsAWhole) {
  PanelWindow w;
  w.end->BeginOpen();
  w.RunMs(462);
  w.end->SlideRight();  // moves out to the right by 20 while the panel stays opaque
  w.RunMs(462);
  w.RepaintAll();
  w.WritePng("panel-shifted");
  // x = 1175 lay inside the red square before the shift, so black here shows that the square moved
  // and was not drawn twice. The other square went from 1270..1310 to 1290..1330, which covers
  // 1305.
  EXPECT_EQ(w.Rgb(1175, 120), 0x000000u);
  EXPECT_EQ(w.Rgb(1195, 120), 0xDC0000u) << "1170..1210 moved to 1190..1230";
  EXPECT_EQ(w.Rgb(1225, 120), 0xDC0000u);
  EXPECT_EQ(w.Rgb(1305, 120), 0x00DC00u);
}

// Unlike a panel, tab content ends at offset 0 for both directions: the direction chooses the side
// it enters from, and there is no slide that moves it out.
TEST(TabsAnimation, NewContentSlidesAndFadesInFromTheSideOfTheMove) {
  Window w;
  w.Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 0, 0, 0)));
  auto* start = w.Attach(new StartTabsAnimation(&w.h.plug, Rect(1070, 50, 1390, 600)));
  auto* red = w.Attach(new ctltest::FillControl(Rect(1100, 100, 1140, 140), Color(255, 220, 0, 0)));
  auto* end = w.Attach(new EndTabsAnimation(*start, &w.h.plug, Rect(1070, 50, 1390, 600)));
  (void)red;
  w.RunMs(460);
  EXPECT_DOUBLE_EQ(start->Offset(), 0.0);
  end->SlideRight();
  EXPECT_DOUBLE_EQ(start->Offset(), -16.0) << "+1: in from the left, a twentieth of 320";
  w.RunMs(462);
  EXPECT_DOUBLE_EQ(start->Offset(), 0.0);
  end->SlideLeft();
  EXPECT_DOUBLE_EQ(start->Offset(), 16.0) << "-1: in from the right";
  w.Frame();
  w.RepaintAll();
  // The offset is at most 16 here, so the square starts no further right than 1116 and still
  // covers x = 1120. The low red therefore comes from the fade and not from the shift.
  EXPECT_LT(static_cast<int>((w.Rgb(1120, 120) >> 16) & 0xFF), 60) << "faded at the start of the slide";
  w.RunMs(462);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(1120, 120), 0xDC0000u);
}
