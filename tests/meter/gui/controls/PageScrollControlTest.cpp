// The page scroll container: the thumb for the listed content sizes (also when the view does
// not start at the top), the offset and narrowing the inner control draws with, thumb drags,
// track clicks, the wheel, hover, event forwarding and the moves of the rectangles.
#include <gtest/gtest.h>

#include <memory>

#include "meter/gui/controls/PageScrollControl.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

const Rect kView(390, 115, 1000, 475);  // 360 high

// A list that records the rectangle it was drawn in and the events it received.
class ListControl : public vtrtest::LogControl {
public:
  explicit ListControl(std::vector<std::string>* log, const Rect& r) : LogControl(log, "list", r) {}
  void Draw(IGraphics* g) override {
    drawnIn = mDrawRect;
    targetWhileDrawn = mTargetRect;
    LogControl::Draw(g);
    g->FillRect(Color(255, 0, 120, 0), mDrawRect);
  }
  Rect drawnIn;
  Rect targetWhileDrawn;
};

struct ScrollWindow : Window {
  explicit ScrollWindow(float contentHeight, float s = 1.0f) : Window(s) {
    Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 26, 28, 32)));
    list = std::make_unique<ListControl>(&h.log, Rect(kView.L, kView.T, kView.R, kView.T + contentHeight));
    scroll = Attach(new PageScrollControl(kView, *list, 30));
    RepaintAll();
  }
  std::unique_ptr<ListControl> list;
  PageScrollControl* scroll;
};

}  // namespace

TEST(PageScrollControl, ThumbSizeAndPlaceForTheListedContentSizes) {
  struct Case {
    float contentHeight;
    double fraction;
    bool bar;
  } cases[] = {{200, 1.0, false}, {360, 1.0, false}, {720, 0.5, true}, {1440, 0.25, true}, {900, 0.4, true}};
  for (const Case& c : cases) {
    ScrollWindow w(c.contentHeight);
    EXPECT_DOUBLE_EQ(w.scroll->GetVisibleFraction(), c.fraction) << c.contentHeight;
    EXPECT_EQ(w.scroll->IsScrollable(), c.bar);
    EXPECT_EQ(w.scroll->GetTrack(), Rect(985, 125, 1000, 465));
    const double L = 340;
    EXPECT_NEAR(w.scroll->GetThumb().H(), L * c.fraction, 1e-3);
    EXPECT_FLOAT_EQ(w.scroll->GetThumb().T, 125.0f);
    if (c.bar) {
      w.scroll->SetPosition01(1.0);
      w.RepaintAll();
      EXPECT_NEAR(w.scroll->GetThumb().B, 465.0, 1e-3) << "at the bottom the thumb ends with the track";
      EXPECT_FLOAT_EQ(w.scroll->GetContentOffset(), -(c.contentHeight - 360));
      EXPECT_EQ(w.list->drawnIn, Rect(390, 475 - c.contentHeight, 975, 475)) << "shifted, narrowed by 25";
      EXPECT_EQ(w.list->GetDrawRect(), Rect(390, 115, 1000, 115 + c.contentHeight)) << "rectangles put back";
    } else {
      EXPECT_EQ(w.list->drawnIn, w.list->GetDrawRect()) << "content that fits: full width, no offset";
    }
  }
}

TEST(PageScrollControl, ContentThatFitsIgnoresClicksAndTheWheel) {
  ScrollWindow w(300);
  w.gui().OnMouseWheel(500, 200, MouseMod(), -3);
  w.Click(992, 400);
  EXPECT_EQ(w.scroll->GetPosition(), 0.0);
  EXPECT_EQ(w.h.log.back(), "up:list") << "the events still reach the list";
}

TEST(PageScrollControl, WheelTrackClicksAndThumbDrags) {
  ScrollWindow w(720);
  // One wheel unit moves by 30 / 360 of the range; a positive delta scrolls towards the top.
  w.scroll->OnMouseWheel(500, 200, MouseMod(), -1);
  EXPECT_NEAR(w.scroll->GetPosition(), 30.0 / 360.0, 1e-12);
  w.scroll->OnMouseWheel(500, 200, MouseMod(), 5);
  EXPECT_EQ(w.scroll->GetPosition(), 0.0);
  w.RepaintAll();

  // A click on the track below the thumb puts the thumb centre under the pointer.
  w.scroll->OnMouseDown(992, 350, MouseMod(true));
  EXPECT_FALSE(w.scroll->IsDragging());
  EXPECT_NEAR(w.scroll->GetPosition(), (350 - (125 + 85.0)) / (340 - 170.0), 1e-9);
  w.scroll->OnMouseDown(992, 464, MouseMod(true));
  EXPECT_EQ(w.scroll->GetPosition(), 1.0) << "clamped";
  w.scroll->SetPosition01(0.0);
  w.RepaintAll();

  // A drag that starts within 10 units of the thumb moves it; beyond the ends it stays at 0 / 1.
  w.scroll->OnMouseDown(980, 200, MouseMod(true));
  ASSERT_TRUE(w.scroll->IsDragging());
  w.scroll->OnMouseDrag(980, 285, 0, 85, MouseMod(true));
  EXPECT_NEAR(w.scroll->GetPosition(), 0.5, 1e-9);
  w.scroll->OnMouseDrag(980, 900, 0, 615, MouseMod(true));
  EXPECT_EQ(w.scroll->GetPosition(), 1.0);
  w.scroll->OnMouseDrag(980, -500, 0, -1400, MouseMod(true));
  EXPECT_EQ(w.scroll->GetPosition(), 0.0);
}

TEST(PageScrollControl, ThumbHoverWidensTheThumbAndEventsReachTheList) {
  ScrollWindow w(720);
  w.Over(992, 150);
  EXPECT_EQ(w.scroll->ThumbHover().GetDirection(), 0);
  w.RunMs(160);
  EXPECT_DOUBLE_EQ(w.scroll->ThumbHover().GetValue(), 1.0) << "in 0.15 s";
  w.RepaintAll();
  w.WritePng("scroll-hover");
  w.Over(600, 300);
  EXPECT_EQ(w.scroll->ThumbHover().GetDirection(), 1);
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.scroll->ThumbHover().GetValue(), 0.0) << "out in 0.3 s";
  w.h.log.clear();
  w.Click(600, 300);
  w.scroll->OnMouseDblClick(600, 300, MouseMod(true));
  w.scroll->OnMouseOut();
  EXPECT_EQ(w.h.log, (std::vector<std::string>{"down:list", "up:list", "dbl:list", "out:list"}));
  const int ticks = w.list->ticks;
  w.Frame();
  EXPECT_EQ(w.list->ticks, ticks + 1);
}

TEST(PageScrollControl, MovingTheContainerMovesTheInnerControlAlong) {
  ScrollWindow w(720);
  w.scroll->SetPosition(400, 125);
  EXPECT_EQ(w.scroll->GetDrawRect(), Rect(400, 125, 1010, 485));
  EXPECT_EQ(w.list->GetDrawRect(), Rect(400, 125, 1010, 845));
  EXPECT_EQ(w.list->GetTargetRect(), Rect(400, 125, 1010, 845));
  w.scroll->SetSize(300, 200);
  EXPECT_EQ(w.scroll->GetDrawRect(), Rect(400, 125, 700, 325));
  EXPECT_EQ(w.list->GetDrawRect().L, 400);
  EXPECT_FALSE(w.list->GetClipToRect()) << "the view clips the list";
}

TEST(PageScrollControl, RendersTheBarAtBothScales) {
  for (float s : {1.0f, 2.0f}) {
    ScrollWindow w(720, s);
    w.scroll->SetPosition01(0.5);
    w.RepaintAll();
    w.WritePng(s == 1.0f ? "scroll-scale1" : "scroll-scale2");
    // The thumb (alpha 1) covers 125 + 85 .. 125 + 255 at x = 992.5; the track (alpha 0.3) outside it.
    EXPECT_EQ(w.Rgb(992.5f, 300), 0xFAFAFAu);
    const uint32_t track = w.Rgb(992.5f, 150);
    EXPECT_NE(track, 0xFAFAFAu);
    EXPECT_NE(track, 0x1A1C20u);
  }
}
