// Window chrome: the background paints only what is redrawn, the corner's colour follows the
// theme and the tooltip option, its hover fade, tooltip and render.
#include <gtest/gtest.h>

#include "meter/gui/controls/WindowChrome.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

const uint32_t kWindowColour = 0x1A1C20u;

struct ChromeWindow : Window {
  explicit ChromeWindow(float s = 1.0f) : Window(s, 400, 200) {
    background = Attach(new VGraphicsBackground(&gui(), Color(255, 26, 28, 32)));
    small = Attach(new ctltest::FillControl(Rect(10, 10, 20, 20), Color(255, 200, 0, 0)));
    corner = new GUIResizeCustomized(&h.plug, &gui());
    corner->SetWindowSizeLimits(100, 100, 4000, 4000);
    h.plug.SetResizeControl(corner);
    gui().AttachResizeControl(*corner);
    RepaintAll();
  }
  VGraphicsBackground* background;
  ctltest::FillControl* small;
  GUIResizeCustomized* corner;
};

}  // namespace

TEST(VGraphicsBackground, CoversTheWindowAndPaintsOnlyTheRedrawnArea) {
  ChromeWindow w;
  EXPECT_EQ(w.background->GetTargetRect(), Rect(0, 0, 400, 200));
  EXPECT_EQ(w.Rgb(200, 100), kWindowColour);
  w.Mark(300, 100, 0xFF00FF00u);
  w.Mark(15, 15, 0xFF00FF00u);
  w.small->SetDirty(false);
  w.gui().Tick();
  EXPECT_EQ(w.Rgb(300, 100), 0x00FF00u) << "an area outside the redrawn one keeps its pixels";
  EXPECT_EQ(w.Rgb(15, 15), 0xC80000u);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(300, 100), kWindowColour) << "a full redraw paints the whole window";
}

TEST(GUIResizeCustomized, CornerColourFollowsTheThemeAndTheTooltipBar) {
  struct Case {
    double dark;
    bool tooltips;
    uint32_t corner;
  } cases[] = {
      {0.0, false, 0x1D1F23u},
      {0.0, true, 0xFAFAFAu},
      {1.0, false, 0xFAFAFAu},
      {1.0, true, 0xFAFAFAu},
  };
  for (const Case& c : cases) {
    ChromeWindow w;
    w.SetParam(ParameterIndex::DarkTheme, c.dark);
    w.corner->SetTooltipsShown(c.tooltips);
    w.RepaintAll();
    const Rect r = w.corner->GetDrawRect();
    EXPECT_EQ(w.Rgb(r.R - 1, r.B - 1), c.corner) << "dark " << c.dark << " tooltips " << c.tooltips;
    EXPECT_EQ(w.Rgb(r.L + 1, r.T + 1), kWindowColour) << "the upper-left half stays empty";
  }
}

TEST(GUIResizeCustomized, HoverFadesTheTriangleUpToTheCentreAndBack) {
  ChromeWindow w;
  EXPECT_STREQ(w.corner->GetTooltip(), GUIResizeCustomized::kTooltip);
  EXPECT_DOUBLE_EQ(w.corner->Hover().GetValue(), 0.5);
  const Rect r = w.corner->GetDrawRect();
  ASSERT_EQ(r, Rect(385, 185, 400, 200));
  w.SetParam(ParameterIndex::DarkTheme, 1.0);
  w.RepaintAll();
  // A point at 70 % of the way from the corner to the centre: faded at rest.
  const float px = 400 - 0.7f * 7.5f + 0.5f, py = 200 - 0.7f * 7.5f + 0.5f;
  const uint32_t atRest = w.Rgb(px, py);
  w.Over(398, 198);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorSizeNWSE);
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.corner->Hover().GetValue(), 1.0);
  w.RepaintAll();
  w.WritePng("resize-corner-hover");
  EXPECT_GT(static_cast<int>(w.Rgb(px, py) & 0xFF), static_cast<int>(atRest & 0xFF)) << "solid up to the centre";
  w.Over(100, 100);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.corner->Hover().GetValue(), 0.5);
}

TEST(GUIResizeCustomized, ADragWithCtrlAndAltScalesTheGuiAndAPlainDragResizes) {
  ChromeWindow w;
  w.corner->SetScaleLimits(50, 400);
  w.corner->OnMouseDrag(398, 198, 0, 0, MouseMod(true));
  EXPECT_FLOAT_EQ(w.corner->GetDesignWidth(), 398.0f) << "a plain drag resizes";
  EXPECT_FLOAT_EQ(w.gui().GetGUIScale(), 1.0f);
  // Ctrl and Alt may be pressed after the button (a window manager that takes Ctrl+Alt+drag
  // acts only on a press made with them held): the drag reads the modifiers as it moves.
  w.corner->OnMouseDrag(597, 297, 0, 0, MouseMod(true, false, false, true, true));
  EXPECT_NEAR(w.gui().GetGUIScale(), 1.5f, 0.01f) << "Ctrl+Alt drag scales";
}
