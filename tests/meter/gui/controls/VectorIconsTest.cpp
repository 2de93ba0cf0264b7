// The vector icons: each drawn at both scales into a grid (looked at by eye), the state left as
// found, the hover sizes of the import and star icons, and the cross at progress 0 and 1.
#include <gtest/gtest.h>

#include "meter/gui/controls/VectorIcons.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::PaintControl;
using ctltest::Window;

namespace {

const Color kWhite(255, 250, 250, 250);
const Color kBlue(255, 101, 148, 245);

// Pixels of the window that differ from the background inside r.
int InkIn(Window& w, const Rect& r) {
  int n = 0;
  for (float y = r.T; y < r.B; y += 1.0f)
    for (float x = r.L; x < r.R; x += 1.0f)
      if (w.Rgb(x, y) != 0x1A1C20u) ++n;
  return n;
}

void DrawAllIcons(DrawContext& ctx, double hover) {
  DrawImportIcon(ctx, Rect(10, 10, 58, 58), kWhite, hover);
  DrawStarIcon(ctx, Rect(70, 10, 118, 58), kWhite, hover);
  DrawCircularArrowIcon(ctx, Rect(130, 10, 178, 58), kWhite, hover);
  DrawSyncIcon(ctx, Rect(190, 10, 238, 58), kWhite, hover * 0.25);
  DrawInfoIcon(ctx, Rect(250, 10, 298, 58), kWhite, 4, hover);
  DrawClipboardIcon(ctx, Rect(310, 10, 358, 58), Color(255, 26, 28, 32), kWhite, 2, hover);
  DrawFileIcon(ctx, Rect(370, 10, 418, 58), kWhite, 2, hover);
  DrawCrossIcon(ctx, Rect(438, 18, 470, 50), kWhite, 2, hover);
  DrawSpinner(ctx, Rect(495, 15, 533, 53), Color(255, 69, 80, 94), kBlue, 5, 1.0, 1.0 + hover);
}

}  // namespace

TEST(VectorIcons, EveryIconRendersAtBothScalesAndLeavesTheStateAsFound) {
  for (float s : {1.0f, 2.0f}) {
    for (double hover : {0.0, 1.0}) {
      Window w(s, 560, 70);
      w.Attach(new ctltest::FillControl(Rect(0, 0, 560, 70), Color(255, 26, 28, 32)));
      size_t statesBefore = 0, statesAfter = 0;
      w.Attach(new PaintControl(Rect(0, 0, 560, 70), [&](PaintControl&, DrawContext& ctx) {
        statesBefore = ctx.states.size();
        cairo_matrix_t before, after;
        cairo_get_matrix(ctx.cairo, &before);
        DrawAllIcons(ctx, hover);
        cairo_get_matrix(ctx.cairo, &after);
        statesAfter = ctx.states.size();
        EXPECT_EQ(before.xx, after.xx);
        EXPECT_EQ(before.x0, after.x0);
        EXPECT_EQ(before.y0, after.y0);
      }));
      w.RepaintAll();
      EXPECT_EQ(statesBefore, statesAfter);
      char name[64];
      std::snprintf(name, sizeof name, "icons-scale%d-hover%d", static_cast<int>(s), static_cast<int>(hover));
      w.WritePng(name);
      if ((s == 1.0f && hover == 1.0) || (s == 2.0f && hover == 0.0)) {
        EXPECT_LT(ctltest::ShareDifferingFromReference(w, name), 0.005) << name << " against its reference";
      }
      for (int i = 0; i < 9; ++i) {
        const float left = 10.0f + 60.0f * static_cast<float>(i);
        if (i == 7 && hover == 0.0) continue;  // the cross at progress 0 is empty
        EXPECT_GT(InkIn(w, Rect(left - 5, 5, left + 53, 63)), 20) << "icon " << i << " at scale " << s;
      }
    }
  }
}

TEST(VectorIcons, ImportAndStarGrowWithHover) {
  Window w(1.0f, 200, 100);
  w.Attach(new ctltest::FillControl(Rect(0, 0, 200, 100), Color(255, 26, 28, 32)));
  double hover = 0.0;
  w.Attach(new PaintControl(Rect(0, 0, 200, 100), [&](PaintControl&, DrawContext& ctx) {
    DrawImportIcon(ctx, Rect(0, 0, 80, 80), kWhite, hover);
    DrawStarIcon(ctx, Rect(100, 0, 180, 80), kWhite, hover);
  }));
  w.RepaintAll();
  // At hover 0 the tray's side (x = 0 of the 80-unit square scaled by 0.5 about x = 40) lies
  // at x = 20; at hover 1 (0.575) at x = 17.
  EXPECT_NE(w.Rgb(20, 50), 0x1A1C20u);
  EXPECT_EQ(w.Rgb(17, 50), 0x1A1C20u);
  const int starAtRest = InkIn(w, Rect(100, 0, 180, 80));
  hover = 1.0;
  w.RepaintAll();
  EXPECT_NE(w.Rgb(17, 50), 0x1A1C20u);
  EXPECT_EQ(w.Rgb(20, 50), 0x1A1C20u) << "the stroke moved outwards";
  const int starHover = InkIn(w, Rect(100, 0, 180, 80));
  // Area grows with the square of the scale: (0.725 / 0.65)^2 = 1.24.
  EXPECT_NEAR(static_cast<double>(starHover) / starAtRest, 1.24, 0.08);
}

TEST(VectorIcons, CrossIsEmptyAtProgressZeroAndClosedAtOne) {
  Window w(1.0f, 120, 60);
  w.Attach(new ctltest::FillControl(Rect(0, 0, 120, 60), Color(255, 26, 28, 32)));
  w.Attach(new PaintControl(Rect(0, 0, 120, 60), [&](PaintControl&, DrawContext& ctx) {
    DrawCrossIcon(ctx, Rect(10, 10, 50, 50), kWhite, 2, 0.0);
    DrawCrossIcon(ctx, Rect(70, 10, 110, 50), kWhite, 2, 1.0);
  }));
  w.RepaintAll();
  EXPECT_EQ(InkIn(w, Rect(0, 0, 60, 60)), 0);
  // At 1: the centre and the ring's rightmost point (radius 40 / 1.57 = 25.5).
  EXPECT_NE(w.Rgb(90, 30), 0x1A1C20u);
  EXPECT_NE(w.Rgb(90 + 25.5f, 30), 0x1A1C20u);
  EXPECT_NE(w.Rgb(90, 30 - 25.5f), 0x1A1C20u);
}
