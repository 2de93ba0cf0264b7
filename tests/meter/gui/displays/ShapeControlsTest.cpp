// The shape controls: the theme panels (opened in the theme's colour, fading on a change), the
// rounded rectangle's background corners, the focus rows, separators and group backgrounds.
#include <gtest/gtest.h>

#include "meter/gui/displays/ShapeControls.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

TEST(ShapeControls, ThemePanelsOpenInTheThemeAndFadeOnAChange)
{
  MeterWindow w;
  w.meter->GetParam(DarkTheme)->Set(1.0);
  auto* top = w.Attach(new TopRoundedRect(*w.meter, Rect(0, 0, 100, 50), 8));
  w.Attach(new BottomRoundedRect(*w.meter, Rect(0, 60, 100, 110), 0));
  w.Render(100, 110, 1);
  EXPECT_TRUE(disptest::Near(w.At(50, 25), 41, 43, 45, 1)) << disptest::Describe(w.At(50, 25));
  EXPECT_TRUE(disptest::Near(w.At(50, 85), 41, 43, 45, 1)) << disptest::Describe(w.At(50, 85));
  EXPECT_TRUE(disptest::Near(w.At(0.5f, 0.5f), 26, 28, 32, 6)) << "rounded corner";

  w.meter->GetParam(DarkTheme)->Set(0.0);
  top->SetDirty(false);  // a theme change repaints the window; the fade then keeps it going
  for (int i = 0; i < 18; ++i)  // 0.3 s: on the way
  {
    w.clock.AdvanceMs(17);
    w.Frame();
  }
  const disptest::Pixel half = w.At(50, 25);
  EXPECT_GT(half.r, 60);
  EXPECT_LT(half.r, 229);
  for (int i = 0; i < 24; ++i)  // past 0.6 s
  {
    w.clock.AdvanceMs(17);
    w.Frame();
  }
  EXPECT_TRUE(disptest::Near(w.At(50, 25), 229, 229, 229, 2)) << disptest::Describe(w.At(50, 25));
}

TEST(ShapeControls, FocusRowsRoundedCornersSeparatorsAndGroups)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    w.Attach(new disptest::Backdrop(Rect(120, 0, 220, 100), Color(255, 200, 0, 0)));
    w.Attach(new RoundedRect(Rect(130, 10, 210, 90), Color(255, 60, 60, 200), 12));
    auto* focus = w.Attach(new FocusRect(*w.meter, Rect(0, 0, 100, 250), Color(255, 54, 60, 69), 10));
    w.Attach(new Separator(*w.meter, Rect(0, 260, 220, 262)));
    w.Attach(new GroupBackground(*w.meter, Rect(0, 270, 220, 320)));
    w.Attach(new DrawRect(Rect(230, 0, 260, 30), Color(255, 0, 200, 0), 0));
    w.meter->GetParam(ReadoutFocus)->Set(3.0);
    w.Render(260, 320, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("shapes_" + tag, Rect(0, 0, 260, 320));

    // ReadoutFocus 3: the middle fifth (100..150), square corners.
    EXPECT_TRUE(disptest::Near(w.At(0.5f, 100.5f), 54, 60, 69)) << disptest::Describe(w.At(0.5f, 100.5f));
    EXPECT_TRUE(disptest::Near(w.At(50, 125), 54, 60, 69));
    EXPECT_TRUE(disptest::Near(w.At(50, 90), 26, 28, 32));
    EXPECT_TRUE(disptest::Near(w.At(50, 160), 26, 28, 32));
    // The rounded rect leaves its corners in the window background, not in the red below.
    EXPECT_TRUE(disptest::Near(w.At(130.5f, 10.5f), 26, 28, 32, 4)) << disptest::Describe(w.At(130.5f, 10.5f));
    EXPECT_TRUE(disptest::Near(w.At(170, 50), 60, 60, 200));
    EXPECT_TRUE(disptest::Near(w.At(125, 50), 200, 0, 0));
    EXPECT_TRUE(disptest::Near(w.At(245, 15), 0, 200, 0));
    // Separator: 2 wide around top + 1, white at alpha 38.
    const disptest::Pixel line = w.At(100, 260.5f);
    EXPECT_TRUE(disptest::Near(line, 26 + (250 - 26) * 38 / 255, 28 + (250 - 28) * 38 / 255, 32 + (250 - 32) * 38 / 255, 3))
      << disptest::Describe(line);
    EXPECT_GT(w.Ink(Rect(1, 270, 219, 272), 40), 0) << "group outline";
    EXPECT_LT(w.DifferenceFromReference("shapes_" + tag, Rect(0, 0, 260, 320)), 0.01);

    // Rows 1 and 5 round only their outer corners.
    w.meter->GetParam(ReadoutFocus)->Set(1.0);
    w.Render(260, 320, scale);
    EXPECT_TRUE(disptest::Near(w.At(0.5f, 0.5f), 26, 28, 32, 4)) << "rounded top corner";
    EXPECT_TRUE(disptest::Near(w.At(0.5f, 49.5f), 54, 60, 69)) << "square bottom corner";
    w.meter->GetParam(ReadoutFocus)->Set(5.0);
    w.Render(260, 320, scale);
    EXPECT_TRUE(disptest::Near(w.At(0.5f, 200.5f), 54, 60, 69)) << "square top corner";
    EXPECT_TRUE(disptest::Near(w.At(0.5f, 249.5f), 26, 28, 32, 4)) << "rounded bottom corner";
    w.meter->GetParam(ReadoutFocus)->Set(0.0);
    w.Render(260, 320, scale);
    EXPECT_EQ(w.Ink(Rect(0, 0, 100, 250), 10), 0) << "no focus, no highlight";
    (void)focus;
  }
}

}  // namespace
