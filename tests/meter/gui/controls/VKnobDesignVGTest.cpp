// The look of buttons and knobs: the hover scale of buttons, the fill and outline alphas, the
// ripple and the chevron animations on the simulated tick, and renders of both styles.
#include <gtest/gtest.h>

#include <cmath>

#include "meter/gui/controls/VKnobDesignVG.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

constexpr double kPi = 3.14159265358979323846;
const Color kAccent(255, 101, 148, 245);
const Color kWhite(255, 250, 250, 250);

// Wraps one VKnobDesignVG and passes mouse events on to it, so both styles can be tested without a
// real button or knob. The knobStyle flag picks the hover calls and what is drawn.
class LookControl : public IControl {
public:
  // Parameter index -1 means the control is bound to no parameter.
  LookControl(const Rect& r, bool knob) : IControl(r, -1), knobStyle(knob) {}
  void Draw(IGraphics*) override {
    look.DrawFrame(*mDrawContext, mDrawRect, kAccent, knobStyle, !knobStyle, kWhite);
    if (!knobStyle) look.DrawHoverAndRipple(*mDrawContext, mDrawRect);
  }
  // A press starts the ripple in both styles, but Draw shows it only for the button style.
  void OnMouseDown(float x, float y, const MouseMod&) override { look.StartRipple(*this, x, y); }
  void OnMouseOver(float, float, const MouseMod&) override {
    if (knobStyle) look.StartKnobHover(*this); else look.HoverIn(*this);
  }
  void OnMouseOut() override {
    if (knobStyle) look.EndKnobHover(*this); else look.HoverOut(*this);
  }
  VKnobDesignVG look;
  bool knobStyle;
};

// The background is pure black, so a pixel's distance from 0 tells whether the look has drawn
// there. The closing repaint lets a test read the rest state at once.
struct LookWindow : Window {
  explicit LookWindow(float s = 1.0f) : Window(s, 400, 200) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 200), Color(255, 0, 0, 0)));
    button = Attach(new LookControl(Rect(100, 40, 300, 80), false));
    knob = Attach(new LookControl(Rect(100, 120, 300, 150), true));
    RepaintAll();
  }
  LookControl* button;
  LookControl* knob;
};

}  // namespace

TEST(VKnobDesignVG, AButtonRestsAt97PercentAndGrowsToFullSizeUnderThePointer) {
  LookWindow w;
  // The frame is inset by 1 (half the line width); at rest it is scaled by 0.97 about x = 200,
  // so its left edge lies at 200 - 0.97 x 99 = 103.97.
  EXPECT_EQ(w.Rgb(102.5f, 60), 0x000000u) << "at rest the edge lies inside the rectangle";
  EXPECT_GT(ctltest::RgbDistance(w.Rgb(105, 60), 0), 100);
  w.Over(200, 60);
  // Direction 0 is the run towards the end value: the node stands at 1.0 once the time below has
  // passed.
  EXPECT_EQ(w.button->look.Hover().GetDirection(), 0);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow) << "the owner chooses the cursor";
  // A little more than the 0.3 s of the fade, so the node has reached its end and can be compared
  // exactly. The 612 ms further down do the same for 0.6 s.
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.button->look.Hover().GetValue(), 1.0);
  w.RepaintAll();
  // Unscaled, the outline is 2 wide and centred on x = 101, so it covers 100 to 102 and this point
  // lies on it. At rest the outline starts near x = 103, which leaves the point black.
  EXPECT_GT(ctltest::RgbDistance(w.Rgb(101.5f, 60), 0), 100) << "full size after 0.3 s";
  // The hover highlight brightens the fill: (250, 250, 250) at 0.2 and the frame colour at 0.2.
  const uint32_t centre = w.Rgb(200, 60);
  // 101 is the red of kAccent. A fill of that colour over black cannot exceed it, so a higher red
  // shows the light highlight on top.
  EXPECT_GT(static_cast<int>((centre >> 16) & 0xFF), 101);
  w.Leave();
  w.Over(10, 10);
  w.RunMs(612);
  EXPECT_DOUBLE_EQ(w.button->look.Hover().GetValue(), 0.0) << "out in 0.6 s";
}

TEST(VKnobDesignVG, FrameAlphasFollowTheStyleAndTheOpacity) {
  LookWindow w;
  // LookControl does not set these fields itself; they hold what DrawFrame stored during the
  // repaint in LookWindow. Reading them before a first draw would say nothing about the style.
  EXPECT_EQ(w.button->look.frameColor, Color(255, 101, 148, 245));
  EXPECT_TRUE(w.knob->look.knobStyle);
  EXPECT_EQ(w.knob->look.frameColor, Color(178, 101, 148, 245)) << "outlined frames keep 178 / 255";
  EXPECT_FALSE(w.button->look.knobStyle);

  w.button->look.opacity = 0.0;
  // Pixels come from the last render, so a changed opacity shows only after a repaint.
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(200, 60), 0x000000u) << "opacity 0: fill, highlight and outline invisible";
  EXPECT_EQ(w.Rgb(101.5f, 41.5f), 0x000000u);
}

TEST(VKnobDesignVG, KnobFramesAreNeverScaledByHover) {
  LookWindow w;
  // The pill's left edge: x = 101 (inset by 1), the middle of the height.
  const uint32_t atRest = w.Rgb(101, 135);
  // The mouse handlers of a knob do not touch this node, so the test sets it directly. The
  // assertion after it matters: with the node still at 0, an unchanged pixel would prove nothing.
  // A scale of 0.97 against 1 would shift the edge by 99 x 0.03, about 3 units.
  w.knob->look.Hover().Attach(w.knob, &w.h.plug, true);  // the hover node at its end value
  ASSERT_DOUBLE_EQ(w.knob->look.Hover().GetValue(), 1.0);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(101, 135), atRest);
  EXPECT_GT(ctltest::RgbDistance(atRest, 0), 60);
}

TEST(VKnobDesignVG, RippleRunsLinearlyAndASecondClickRestartsIt) {
  LookWindow w;
  w.Click(150, 60);
  // The click is kept in window coordinates: 150, not the 50 measured from the button's left edge.
  EXPECT_EQ(w.button->look.clickX, 150.0);
  // About half of the run: the size has gone from 0 to 1.5 of 3.0 while the opacity has fallen to
  // 0.5.
  w.RunMs(186);
  EXPECT_NEAR(w.button->look.RippleSize().GetValue(), 1.5, 0.1);
  EXPECT_NEAR(w.button->look.RippleOpacity().GetValue(), 0.5, 0.05);
  w.RepaintAll();
  w.WritePng("button-ripple");
  w.Click(250, 70);
  w.Frame();
  EXPECT_EQ(w.button->look.clickX, 250.0);
  EXPECT_EQ(w.button->look.clickY, 70.0);
  // Without a restart the size would be above 1.5 by now, as the first ripple was already half
  // way.
  EXPECT_LT(w.button->look.RippleSize().GetValue(), 0.1) << "restarted from its beginning";
  w.RunMs(390);
  EXPECT_DOUBLE_EQ(w.button->look.RippleSize().GetValue(), 3.0);
  EXPECT_DOUBLE_EQ(w.button->look.RippleOpacity().GetValue(), 0.0);
}

TEST(VKnobDesignVG, KnobHoverTurnsAndGrowsTheChevronsAndSetsTheCursor) {
  LookWindow w;
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowAngle().GetValue(), -kPi / 2);
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowScale().GetValue(), 0.7);
  w.WritePng("knob-rest");
  w.Over(200, 135);
  // The cursor is checked before any time runs, so it must change on entering the knob and not at
  // the end of the animation.
  EXPECT_EQ(w.gui().GetCursorType(), kCursorSizeNS);
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowAngle().GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowScale().GetValue(), 1.0);
  w.RepaintAll();
  w.WritePng("knob-hover");
  w.Over(10, 10);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
  w.RunMs(612);
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowAngle().GetValue(), -kPi / 2);
  EXPECT_DOUBLE_EQ(w.knob->look.ArrowScale().GetValue(), 0.7);
}

TEST(VKnobDesignVG, RendersAtBothScales) {
  for (float s : {1.0f, 2.0f}) {
    LookWindow w(s);
    // Puts the hover node at its end value without running frames, so the button is rendered at
    // full size.
    w.button->look.Hover().Attach(w.button, &w.h.plug, true);
    // A frame only 10 units high. It has no pixel check of its own and is covered by the reference
    // image at scale 1.
    auto* low = w.Attach(new LookControl(Rect(320, 160, 390, 170), true));  // lower than 15
    w.RepaintAll();
    const std::string path = w.WritePng(s == 1.0f ? "look-scale1" : "look-scale2");
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "look-scale1"), 0.005); }
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(ctltest::RgbDistance(w.Rgb(200, 60), 0), 100);
    (void)low;
  }
}
