// The tooltip bar: which control's tooltip shows, the fades, the scrolling of long texts with
// its pause and speed, what does not restart it, and renders of the bar at both scales.
#include <gtest/gtest.h>

#include "kit/DrawnTextRecorder.h"
#include "meter/gui/controls/ToolTipControl.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

const char* kLong =
    "Select individual or multi-mono files per channel. Pro tip: Drop individual or multi-mono files in "
    "this section to quickly pre-select them.";

struct TipWindow : Window {
  explicit TipWindow(float s = 1.0f, float barWidth = 1390) : Window(s) {
    Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 26, 28, 32)));
    a = h.Add("a", Rect(10, 10, 110, 110));
    a->SetTooltip("Integrated loudness");
    b = h.Add("b", Rect(200, 10, 300, 110));
    b->SetTooltip("Loudness range");
    cover = h.Add("cover", Rect(250, 50, 350, 150));  // no tooltip, lies over b
    same = h.Add("same", Rect(400, 10, 500, 110));
    same->SetTooltip("Loudness range");
    longTip = h.Add("long", Rect(600, 10, 700, 110));
    longTip->SetTooltip(kLong);
    bar = Attach(new ToolTipControl(&h.plug, Rect(0, 605, barWidth, 630)));
    RepaintAll();
  }
  vtrtest::LogControl *a, *b, *cover, *same, *longTip;
  ToolTipControl* bar;
};

}  // namespace

TEST(ToolTipControl, TheTopmostVisibleHitControlDecides) {
  TipWindow w;
  struct Case {
    float x, y;
    const char* text;
  } cases[] = {
      {50, 50, "Integrated loudness"},
      {220, 30, "Loudness range"},
      {270, 70, ""},   // the cover has no tooltip and lies above b
      {900, 300, ""},  // only the background: never asked
      {100, 615, ""},  // the bar itself has no tooltip
  };
  for (const Case& c : cases) EXPECT_EQ(ToolTipControl::LookUp(w.gui(), c.x, c.y), c.text) << c.x << "," << c.y;
  w.cover->SetHidden(true);
  EXPECT_EQ(ToolTipControl::LookUp(w.gui(), 270, 70), "Loudness range") << "hidden controls are skipped";
}

TEST(ToolTipControl, TextsFadeInAndOutAndReplaceEachOtherAtOnce) {
  TipWindow w;
  EXPECT_EQ(w.bar->GetText(), "");
  EXPECT_DOUBLE_EQ(w.bar->Fade().GetValue(), 0.0);
  w.Over(50, 50);
  EXPECT_EQ(w.bar->GetText(), "Integrated loudness");
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.bar->Fade().GetValue(), 1.0) << "in over 0.3 s";
  w.RepaintAll();
  w.WritePng("tooltip-scale1");
  EXPECT_EQ(w.Rgb(5, 620), 0x1A1C20u) << "bar colour (26, 28, 32)";

  w.Over(220, 30);
  EXPECT_EQ(w.bar->GetText(), "Loudness range");
  w.RunMs(60);
  EXPECT_GT(w.bar->Fade().GetValue(), 0.9) << "one tooltip replaces another without fading out";
  w.Over(900, 300);
  EXPECT_EQ(w.bar->GetText(), "");
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.bar->Fade().GetValue(), 0.0) << "out over 0.3 s";

  w.Over(50, 50);
  w.Leave();
  EXPECT_EQ(w.bar->GetText(), "") << "leaving the window empties the text";
}

TEST(ToolTipControl, ALongTextScrollsAfterAPauseAndAShortOneNever) {
  TipWindow w(1.0f, 600);
  w.Over(50, 50);
  w.RepaintAll();
  EXPECT_EQ(w.bar->GetOverflow(), 0.0f) << "fits: no scroll";
  EXPECT_EQ(w.bar->Scroll().GetDirection(), 1);

  w.Over(650, 50);
  w.Frame();
  const float overflow = w.bar->GetOverflow();
  ASSERT_GT(overflow, 100.0f);
  EXPECT_NEAR(w.bar->Scroll().GetInTween().durationMs, overflow / 50.0 * 1000.0, 1.0) << "50 units per second";
  w.RunMs(990);
  EXPECT_DOUBLE_EQ(w.bar->Scroll().GetValue(), 0.0) << "a 1 s pause first";
  w.RunMs(static_cast<int>(overflow / 50.0f * 500.0f));
  const double half = w.bar->Scroll().GetValue();
  EXPECT_NEAR(half, 0.5, 0.05) << "linear";
  // Moving within the control, or to one with the same text, does not restart it.
  w.Over(660, 60);
  w.Frame();
  EXPECT_GE(w.bar->Scroll().GetValue(), half);
  w.RunMs(static_cast<int>(overflow / 50.0f * 500.0f) + 60);
  EXPECT_DOUBLE_EQ(w.bar->Scroll().GetValue(), 1.0) << "stays at the end";
  w.RepaintAll();
  w.WritePng("tooltip-scrolled");

  TipWindow s;
  s.Over(220, 30);
  s.RepaintAll();
  s.RunMs(100);
  s.Over(420, 30);
  s.Frame();
  EXPECT_FALSE(s.bar->Scroll().IsStarted() && s.bar->Scroll().GetDirection() == 0);
}

// A tooltip longer than the bar is drawn whole from its first frame: during the pause it starts
// at the bar's text space and runs past its end, then the whole text scrolls left until its end
// stands at the end of the text space. It is never cut short or ended with "...".
TEST(ToolTipControl, ALongTextIsDrawnWholeWhileItPausesAndWhileItScrolls) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    TipWindow w(scale, 600);
    vtrtest::DrawnTextRecorder recorder;
    w.Over(650, 50);
    w.RunMs(312);
    w.RepaintAll();
    ASSERT_FALSE(recorder.lines.empty());
    const DrawnTextLine resting = recorder.lines.back();
    EXPECT_EQ(resting.text, kLong);
    EXPECT_FLOAT_EQ(resting.rect.L, 10.0f);
    EXPECT_FLOAT_EQ(resting.rect.R, 580.0f);
    const float overflow = w.bar->GetOverflow();
    EXPECT_GT(overflow, 100.0f);
    EXPECT_GT(resting.width, resting.rect.W()) << "the whole text, wider than the text space";
    w.WritePng(scale > 1 ? "tooltip-whole-scale2" : "tooltip-whole");

    w.RunMs(1500);
    recorder.lines.clear();
    w.RepaintAll();
    ASSERT_FALSE(recorder.lines.empty());
    const DrawnTextLine moving = recorder.lines.back();
    EXPECT_EQ(moving.text, kLong);
    EXPECT_LT(moving.rect.L, 10.0f);
    EXPECT_GT(moving.rect.L, 10.0f - overflow);
    EXPECT_FLOAT_EQ(moving.rect.W(), 570.0f) << "the rectangle moves with the text";
    w.WritePng(scale > 1 ? "tooltip-scrolling-scale2" : "tooltip-scrolling");

    w.RunMs(static_cast<int>(overflow / 50.0f * 1000.0f) + 500);
    recorder.lines.clear();
    w.RepaintAll();
    ASSERT_FALSE(recorder.lines.empty());
    const DrawnTextLine scrolled = recorder.lines.back();
    EXPECT_EQ(scrolled.text, kLong);
    EXPECT_NEAR(scrolled.rect.L, 10.0f - overflow, 0.01f);
    EXPECT_LE(scrolled.rect.L + scrolled.width, 580.0f + 0.01f) << "its end is in the text space";
  }
}

TEST(ToolTipControl, RendersTheTextAtScaleTwo) {
  TipWindow w(2.0f);
  w.Over(50, 50);
  w.RunMs(312);
  w.RepaintAll();
  w.WritePng("tooltip-scale2");
  int ink = 0;
  for (float x = 10; x < 150; x += 0.5f)
    for (float y = 607; y < 628; y += 0.5f)
      if (((w.Rgb(x, y) >> 16) & 0xFF) > 120) ++ink;
  EXPECT_GT(ink, 100) << "the text is drawn in (210, 210, 210)";
}
