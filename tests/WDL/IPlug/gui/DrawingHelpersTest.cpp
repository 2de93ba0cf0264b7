// Drawing helpers: both shadow variants, elastic and inertial scrolling, and fitting texts to a
// width at character boundaries.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "kit/DrawTestCanvas.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"

using drawtest::Canvas;

namespace {

// Fills in only the four inputs. DrawShadow writes the offset it derives back into the same
// struct, so a test has to keep the struct it passes.
vgraphics_panel_shadow Shadow(double opacity, double blur, double distance, double angle) {
  vgraphics_panel_shadow s;
  s.mShadowOpacity = opacity;
  s.mShadowBlur = blur;
  s.mShadowDistance = distance;
  s.mShadowAngle = angle;
  return s;
}

}  // namespace

TEST(DrawingHelpersShadow, PanelShadowOffsetAndAlpha) {
  struct Case {
    double angle;
    int dx, dy;  // where the shadow's centre moves
  } cases[] = {{90, 0, 10}, {0, -10, 0}, {180, 10, 0}};
  // Each expected offset is (-cos(angle), sin(angle)) times the distance of 10, with y pointing
  // down: 0 degrees moves the shadow left, 90 down and 180 right.
  for (const Case& k : cases) {
    Canvas c(200, 200);
    vgraphics_panel_shadow s = Shadow(1.0, 10, 10, k.angle);
    // For 90 degrees the moved rect is 80..120 by 90..130. The probes are then (79, 110) and (100,
    // 89), one pixel outside, and (70, 110), a full blur width outside.
    DrawShadow(s, c.context, Rect(80, 80, 120, 120), 0);
    EXPECT_NEAR(s.mShadowOffsetX, k.dx, 1e-9);
    EXPECT_NEAR(s.mShadowOffsetY, k.dy, 1e-9);
    // Just outside the moved rect's left and top edges the shadow is near full strength.
    EXPECT_GT(c.Alpha(80 + k.dx - 1, 100 + k.dy), 200) << k.angle;
    EXPECT_GT(c.Alpha(100 + k.dx, 80 + k.dy - 1), 200) << k.angle;
    // It fades out at the blur width.
    EXPECT_LT(c.Alpha(80 + k.dx - 10, 100 + k.dy), 30) << k.angle;
  }

  // A 20 x 20 rect with blur 20: alpha floor(opacity x 0.5 x 255) / 255.
  Canvas c(100, 100);
  vgraphics_panel_shadow s = Shadow(0.8, 20, 0, 90);
  DrawShadow(s, c.context, Rect(40, 40, 60, 60), 0);
  // 0.8 x 0.5 x 255 is 102. The sampled pixel's centre already lies half a pixel into the fade,
  // hence the tolerance.
  EXPECT_NEAR(c.Alpha(39, 50), std::floor(0.8 * 0.5 * 255), 6);

  Canvas none(100, 100);
  vgraphics_panel_shadow zero = Shadow(1, 0, 10, 90);
  // Zero blur draws nothing at all, even with full opacity and a distance of 10. Both calls share
  // one canvas, so the single ink count covers both cases.
  DrawShadow(zero, none.context, Rect(40, 40, 60, 60), 0);
  DrawShadow(s, none.context, Rect(40, 40, 40, 60), 0);  // no width
  EXPECT_EQ(none.Ink(0, 0, 100, 100), 0);
}

TEST(DrawingHelpersShadow, DropShadowThroughGraphicsUsesFullOpacity) {
  IGraphicsHeadless gui(nullptr);
  Canvas c(100, 100);
  gui.BindDrawing(c.context);
  DropShadowStyle st;
  st.opacity = 0.8f;
  st.blur = 20;
  st.distance = 10;
  st.angle = 90;
  DrawDropShadow(st, gui, Rect(40, 40, 60, 60), 0);
  EXPECT_NEAR(st.offsetY, 10, 1e-5);
  // The panel variant gives about 102 for this rect, blur and opacity. Here the factor 0.5 is
  // absent, so about 204 is expected. The rect has moved to y 50..70, which makes y 60 its middle.
  EXPECT_NEAR(c.Alpha(39, 60), 0.8 * 255, 8);  // full opacity next to the moved rect
  EXPECT_EQ(gui.GetTransform(), Matrix());
  // The canvas is declared after the GUI and is therefore destroyed first. Unbinding keeps the GUI
  // from holding a context that is gone.
  gui.BindDrawing(nullptr);
}

TEST(DrawingHelpersScroll, ElasticPositionShowsAFractionOfTheOvershoot) {
  ElasticScrollPosition e;
  e.factor = 0.25;
  // Only the part outside 0..1 is scaled: 1.2 overshoots by 0.2, and a quarter of that gives 1.05.
  // Likewise -0.4 becomes -0.1, while 0.5 passes through unchanged.
  EXPECT_NEAR(e.Set(1.2), 1.05, 1e-12);
  EXPECT_NEAR(e.Set(-0.4), -0.1, 1e-12);
  EXPECT_DOUBLE_EQ(e.Set(0.5), 0.5);
}

TEST(DrawingHelpersScroll, FlingBeyondTheEndSpringsBackAlongQuintic) {
  using clock = std::chrono::steady_clock;
  using ms = std::chrono::milliseconds;
  ScrollMomentum m;
  m.elastic.factor = 0.5;
  m.duration = 100;
  m.springDuration = 300;
  m.exponent = 2;
  // Update takes the time as an argument, so the test plays whole animations by adding to t0 and
  // never sleeps.
  const clock::time_point t0 = clock::now();
  m.flingStart = t0;
  m.position = 0.95;
  m.amount = 0.2;
  m.active = true;
  m.Update(t0);
  EXPECT_GT(m.position, 1.0);  // the first step carries it beyond the last page
  // Run frames until the fling's steps reach zero and the spring-back starts.
  clock::time_point t = t0;
  // The limit of 100 frames, or 1600 ms against a fling of 100 ms, ends the loop if the spring
  // never starts. The assertion after it then reports that.
  for (int i = 0; i < 100 && !m.elastic.springActive; ++i) {
    t += ms(16);
    m.Update(t);
  }
  ASSERT_TRUE(m.elastic.springActive);
  const double start = m.elastic.springStartOvershoot;
  ASSERT_GT(start, 0);
  const clock::time_point s0 = m.elastic.springStart;
  // 150 of 300 ms is half way, and the quintic leaves (1 - 0.5)^5 = 1/32 of the starting
  // overshoot.
  m.Update(s0 + ms(150));
  EXPECT_NEAR(m.elastic.overshoot, std::pow(0.5, 5) * start, 1e-9);
  // 400 ms is past the spring's 300 ms, so the overshoot must stop at zero and not run on. The
  // displayed position rests exactly on the end.
  m.Update(s0 + ms(400));
  EXPECT_NEAR(m.elastic.overshoot, 0, 1e-12);
  EXPECT_NEAR(m.displayed, 1.0, 1e-12);

  ScrollMomentum paused = m;
  paused.paused = true;
  const double before = paused.position;
  paused.Update(s0 + ms(500));
  EXPECT_EQ(paused.position, before);
}

TEST(DrawingHelpersText, FitAndElideCutAtCharacterBoundaries) {
  IGraphicsHeadless gui(nullptr);
  FontTable table;
  table.RegisterFonts(gui);
  Canvas c(10, 10);
  gui.BindDrawing(c.context);
  const TextStyle style("OpenSans-Regular", 12);
  // Measures with the same style and GUI as the helpers under test, so the limits below hold for
  // whichever font data is carried.
  auto width = [&](const std::string& s) {
    Rect r;
    gui.MeasureText(style, s.c_str(), r);
    return r.R - r.L;
  };

  EXPECT_EQ(FitTextToWidth(gui, style, "", 10), "");
  EXPECT_EQ(FitTextToWidth(gui, style, "Loudness", 1000), "Loudness");
  EXPECT_EQ(FitTextToWidth(gui, style, "Loudness", 0.5f), "Loudness");  // not even one fits
  // Six characters of two bytes each. A cut at an odd byte offset would split one and fail the
  // UTF-8 check.
  const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC";
  for (float w = 4; w < width(umlauts); w += 2) {
    const std::string fit = FitTextToWidth(gui, style, umlauts, w);
    EXPECT_TRUE(IsValidUtf8(fit)) << w;
    if (fit != umlauts) {  // the whole text comes back when not one character fits
      EXPECT_LE(width(fit), w + 1e-3f) << w;
    }
  }

  const std::string name = "Integrated_Loudness_Report_Final.wav";
  EXPECT_EQ(ElideTextToWidth(gui, style, name, 1000, 0.5f), name);
  EXPECT_EQ(ElideTextToWidth(gui, style, "A", 0.1f, 0.5f), "A");  // one byte: never elided
  // With split 0.5 the dots sit near the middle. Head and tail are counted in bytes and may differ
  // by up to three, because the glyphs differ in width.
  const std::string mid = ElideTextToWidth(gui, style, name, width(name) / 2, 0.5f);
  const size_t dots = mid.find("...");
  ASSERT_NE(dots, std::string::npos) << mid;
  EXPECT_LE(width(mid), width(name) / 2);
  const long head = static_cast<long>(dots), tail = static_cast<long>(mid.size() - dots - 3);
  EXPECT_LE(std::labs(head - tail), 3) << mid;
  const std::string start = ElideTextToWidth(gui, style, name, width(name) / 2, 0.f);
  EXPECT_EQ(start.substr(0, 4), "I...");  // split 0 removes from the start of the tail only
  // Two-byte characters at both ends put the cut points at risk from either side, whichever way
  // the split shifts the dots.
  const std::string accents = "\xC3\xA4" + name + "\xC3\xB6\xC3\xBC";
  for (float split : {0.f, 0.3f, 0.5f, 0.8f})
    EXPECT_TRUE(IsValidUtf8(ElideTextToWidth(gui, style, accents, width(accents) / 2, split)));

  FittedTextLinesCache lines;
  // Each line is fitted by itself: the long name gets its dots while "short" comes through whole
  // after the line break.
  lines.Update(gui, style, name + "\nshort", width(name) / 2, 0.5f);
  ASSERT_NE(lines.result.find('\n'), std::string::npos);
  EXPECT_NE(lines.result.substr(0, lines.result.find('\n')).find("..."), std::string::npos);
  EXPECT_NE(lines.result.find("\nshort"), std::string::npos);
  FittedTextCache one;
  one.Update(gui, style, name, width(name) / 2, 0.5f);
  // The cache must give exactly what a direct ElideTextToWidth call gives for the same arguments.
  EXPECT_EQ(one.result, mid);
  gui.BindDrawing(nullptr);
}
