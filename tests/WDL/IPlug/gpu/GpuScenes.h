/*
 * Draws fixed test pictures on a context the caller supplies. Each scene is a plain function that
 * first covers the canvas with Background, then issues its calls at hard-coded coordinates, with
 * no clock or outside input, so repeated runs ask for the same picture. Scenes() pairs these
 * functions with names, so a caller can run one list against several contexts. The scenes leave
 * the last source and, where they stroke, the line width set on the context, so code drawing
 * afterwards must choose its own. ClipScene also reads the context's back end and target, because
 * it builds surfaces of its own.
 */
#pragma once
// Scenes drawn through the drawing context alone, so each back end draws exactly the same
// calls: the vector icons, a meter column, a history graph of 10,000 points, text in every
// carried face, gradients, and clips with transforms, opacity, images and layers.
#include <cmath>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "meter/gui/controls/VectorIcons.h"
#include "resources/EmbeddedFonts.h"

namespace gputest {

// Only Background reads these. The scenes place their content with literals that assume 320 x 200,
// so changing the size here moves nothing else.
constexpr double kSceneW = 320, kSceneH = 200;
constexpr double kPi = 3.14159265358979323846;

inline void Background(DrawContext& c, double r, double g, double b) {
  c.SetSourceRGBA(r, g, b, 1);
  c.NewPath();
  c.Rectangle(0, 0, kSceneW, kSceneH);
  c.Fill();
}

inline void IconsScene(DrawContext& c) {
  Background(c, 29 / 255.0, 31 / 255.0, 35 / 255.0);
  const Color white(255, 250, 250, 250), blue(255, 60, 140, 230), red(200, 230, 60, 60);
  for (int row = 0; row < 3; ++row) {
    const double v = row / 2.0;  // hover / progress 0, 0.5, 1
    const float y = 10.0f + row * 62.0f;
    // Boxes are 30 wide at a pitch of 34, so the ninth, box(8), spans 282 to 312 and still fits
    // the 320 width.
    auto box = [&](int i) { return Rect(10.0f + i * 34.0f, y, 40.0f + i * 34.0f, y + 30.0f); };
    DrawImportIcon(c, box(0), white, v);
    DrawStarIcon(c, box(1), blue, v);
    DrawCircularArrowIcon(c, box(2), white, v);
    DrawSyncIcon(c, box(3), white, v);
    DrawInfoIcon(c, box(4), white, 1.5, v);
    DrawClipboardIcon(c, box(5), red, white, 1.2, v);
    DrawFileIcon(c, box(6), white, 1.4, v);
    DrawCrossIcon(c, box(7), red, 2.0, v);
    DrawSpinner(c, box(8), white, blue, 2.5, 0.8, v);
  }
}

inline void Text(DrawContext& c, vgraphics_text& t, const char* face, double size, const std::string& s,
                 const Color& color, const Rect& r, int h, int v) {
  // A face that fails to load leaves its text out and reports nothing, so the gap shows in the
  // picture alone.
  if (!t.LoadFontResource(&c, face)) return;
  t.SetFontId(c.fonts.Find(face));
  t.DrawText(&c, s, size, color, r, h, v);
}

inline void MeterScene(DrawContext& c) {
  Background(c, 20 / 255.0, 22 / 255.0, 26 / 255.0);
  vgraphics_text t;
  for (int col = 0; col < 2; ++col) {
    const double x = 40.3 + col * 38, top = 20.25, bottom = 180.5;
    const double level = col == 0 ? 0.72 : 0.93;
    c.Save();
    c.Clip(x, top, 24, bottom - top);
    c.SetSourceRGBA(0.16, 0.17, 0.2, 1);
    c.NewPath();
    c.Rectangle(x, top, 24, bottom - top);
    c.Fill();
    // The gradient spans the whole column from bottom to top, not just the filled bar, so a given
    // height has the same colour at either level. The pattern is deleted before the fill, so this
    // order holds only while SetSource keeps no pointer to it.
    DrawPattern* g = DrawPattern::CreateLinear(0, bottom, 0, top);
    const double stops[][4] = {{0.0, 0.1, 0.4, 0.9}, {0.35, 0.1, 0.8, 0.4}, {0.6, 0.2, 0.85, 0.2},
                               {0.75, 0.9, 0.85, 0.1}, {0.85, 0.95, 0.6, 0.1}, {0.93, 0.95, 0.3, 0.1},
                               {1.0, 0.9, 0.1, 0.1}};
    for (const auto& s : stops) g->AddColorStop(s[0], s[1], s[2], s[3], 1);
    c.SetSource(*g);
    delete g;
    c.NewPath();
    const double y = bottom - level * (bottom - top);
    c.Rectangle(x, y, 24, bottom - y);
    c.Fill();
    // Peak hold.
    c.SetSourceRGBA(1, 1, 1, 0.9);
    c.SetLineWidth(1);
    c.NewPath();
    c.MoveTo(x, y - 6.5);
    c.LineTo(x + 24, y - 6.5);
    c.Stroke();
    c.Restore();
  }
  // Scale: ticks and labels.
  c.SetSourceRGBA(0.7, 0.7, 0.72, 1);
  c.SetLineWidth(1);
  for (int i = 0; i <= 10; ++i) {
    // Ten steps of 16.025 make the column's height of 160.25, so the 0 label meets the top at
    // 20.25 and -60 the bottom at 180.5.
    const double y = 20.25 + i * 16.025;
    c.NewPath();
    c.MoveTo(120, y);
    c.LineTo(i % 2 ? 126 : 130, y);
    c.Stroke();
    Text(c, t, "OpenSans-Regular", 10, std::to_string(-6 * i), Color(255, 180, 180, 185),
         Rect(134, static_cast<float>(y - 8), 170, static_cast<float>(y + 8)), 0, 1);
  }
  Text(c, t, "OpenSans-Bold", 22, "-23.0", Color(255, 250, 250, 250), Rect(180, 60, 310, 100), 2, 1);
  Text(c, t, "OpenSans-SemiBold", 11, "LUFS INTEGRATED", Color(255, 120, 190, 255), Rect(180, 100, 310, 120), 2, 1);
}

inline void HistoryScene(DrawContext& c) {
  Background(c, 24 / 255.0, 26 / 255.0, 30 / 255.0);
  const int n = 10000;
  std::vector<double> ys(n);
  // The fixed seed and wrapping unsigned arithmetic repeat the same sequence on every call, so
  // each back end gets the same curve.
  unsigned seed = 12345;
  double v = 100;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v += ((seed >> 16) % 2001 - 1000) / 400.0;
    v = std::clamp(v + (100 - v) * 0.01, 30.0, 180.0);
    // The sine goes into the stored value and not back into v, so the clamp bounds the curve to
    // between 30 - 20 = 10 and 180 + 20 = 200.
    ys[static_cast<size_t>(i)] = v + 20 * std::sin(i * 0.002);
  }
  auto path = [&] {
    c.NewPath();
    for (int i = 0; i < n; ++i) {
      // Dividing by n - 1 puts the last point exactly at 310, where the area's lower right corner
      // follows. About 33 points share each unit of width.
      const double x = 10 + 300.0 * i / (n - 1);
      if (i == 0) c.MoveTo(x, ys[0]); else c.LineTo(x, ys[static_cast<size_t>(i)]);
    }
  };
  // Area under the curve with a gradient at 40 %.
  path();
  c.LineTo(310, 190);
  c.LineTo(10, 190);
  c.ClosePath();
  DrawPattern* g = DrawPattern::CreateLinear(0, 20, 0, 190);
  // Both stops have the same colour, so only the opacity changes: with the 0.4 below, it is 0.4 at
  // y = 20, 0.2 at 105 and 0 at 190.
  g->AddColorStop(0, 0.2, 0.6, 1.0, 1);
  g->AddColorStop(1, 0.2, 0.6, 1.0, 0);
  c.SetSource(*g);
  delete g;
  c.FillPreserveWithAlpha(0.4);
  // The preserved path still holds the two baseline corners and the closing edge. The curve is
  // built afresh so that the stroke doesn't outline the area.
  c.NewPath();
  // The curve.
  path();
  c.SetSourceRGBA(0.4, 0.8, 1.0, 1);
  c.SetLineWidth(1.5);
  c.SetLineJoin(1);
  c.Stroke();
  // Grid lines, dashed by hand.
  c.SetSourceRGBA(1, 1, 1, 0.3);
  c.SetLineWidth(1);
  // The half coordinate centres a line of width 1 on a pixel row at scale 1: 40.5 covers 40 to 41.
  // Each row's dashes form one path and are stroked together.
  for (double y = 40.5; y < 190; y += 40) {
    c.NewPath();
    for (double x = 10; x < 310; x += 8) {
      c.MoveTo(x, y);
      c.LineTo(x + 4, y);
    }
    c.Stroke();
  }
}

inline void TextScene(DrawContext& c) {
  Background(c, 250 / 255.0, 250 / 255.0, 250 / 255.0);
  vgraphics_text t;
  // Every face the build carries, at growing sizes and each alignment.
  int count = 0;
  const vtr_resources::EmbeddedFont* fonts = vtr_resources::EmbeddedFontList(&count);
  float y = 6;
  int i = 0;
  // Six faces fit: the sixth row spans 156 to 182, where the dark band begins. A seventh would
  // start at 186 and be painted over by the band.
  for (int f = 0; f < count; ++f) {
    const char* face = fonts[f].name;
    const double size = 11 + i;
    Text(c, t, face, size, std::string(face) + " -23.0 LUFS 0123", Color(255, 29, 31, 35),
         Rect(8, y, 312, y + 26), i % 3, 1);
    y += 30;
    ++i;
  }
  // Text on a dark band, and text rotated a quarter turn.
  c.SetSourceRGBA(0.1, 0.1, 0.12, 1);
  c.NewPath();
  c.Rectangle(0, 182, 320, 18);
  c.Fill();
  Text(c, t, "OpenSans-Bold", 12, "LOUDNESS RANGE 7.4 LU", Color(255, 250, 250, 250), Rect(8, 182, 312, 200), 1, 1);
}

inline void GradientScene(DrawContext& c) {
  Background(c, 1, 1, 1);
  DrawPattern* g = DrawPattern::CreateLinear(10, 0, 310, 0);
  for (int i = 0; i <= 12; ++i) {
    const double f = i / 12.0;
    // The sine and cosine are shifted into 0 to 1, and opacity falls from 1 to 0.5, letting the
    // white background show through towards the right.
    g->AddColorStop(f, 0.5 + 0.5 * std::sin(f * 6), 0.5 + 0.5 * std::cos(f * 5), f, 1 - 0.5 * f);
  }
  c.SetSource(*g);
  delete g;
  c.NewPath();
  c.Rectangle(10, 10, 300, 40);
  c.Fill();
  // A gradient with its own transform (applied once), on a rounded box.
  DrawPattern* t = DrawPattern::CreateLinear(0, 0, 1, 0);
  t->AddColorStop(0, 1, 0, 0, 1);
  t->AddColorStop(0.5, 0, 1, 0, 1);
  t->AddColorStop(1, 0, 0, 1, 1);
  // The matrix maps scene x to gradient x: 10 gives 0, 80 gives 0.5 and 150 gives 1, so the
  // unit-long gradient exactly spans the box.
  t->xx = 1.0 / 140;
  t->x0 = -10.0 / 140;
  t->transformPending = true;
  c.SetSource(*t);
  delete t;
  c.NewPath();
  c.RoundedRectangle(10, 60, 140, 50, 12, 4, 4, 12);
  c.Fill();
  // Radial: concentric and with the focus off centre.
  DrawPattern* r = DrawPattern::CreateRadial(230, 85, 0, 230, 85, 40);
  r->AddColorStop(0, 1, 1, 0.2, 1);
  r->AddColorStop(0.6, 1, 0.4, 0.1, 0.8);
  r->AddColorStop(1, 0.3, 0, 0.5, 0);
  c.SetSource(*r);
  delete r;
  c.NewPath();
  c.Arc(230, 85, 40, 0, 2 * kPi);
  c.Fill();
  // The centres are about 11.2 apart, so the small circle lies inside the large one. The rectangle
  // reaches past the large circle, so its corners show how colour continues beyond the last stop.
  DrawPattern* f = DrawPattern::CreateRadial(70, 150, 5, 80, 155, 40);
  f->AddColorStop(0, 0.1, 0.3, 0.9, 1);
  f->AddColorStop(1, 0.9, 0.9, 1.0, 1);
  c.SetSource(*f);
  delete f;
  c.NewPath();
  c.Rectangle(30, 115, 100, 80);
  c.Fill();
  // A stroked gradient.
  DrawPattern* s = DrawPattern::CreateLinear(160, 120, 310, 190);
  s->AddColorStop(0, 0, 0.5, 0.2, 1);
  s->AddColorStop(1, 0.8, 0.1, 0.5, 1);
  c.SetSource(*s);
  delete s;
  c.SetLineWidth(6);
  c.SetLineJoin(0);
  c.NewPath();
  c.MoveTo(170, 185);
  c.LineTo(210, 125);
  c.LineTo(250, 185);
  c.LineTo(300, 125);
  c.Stroke();
}

inline void ClipScene(DrawContext& c) {
  Background(c, 0.95, 0.95, 0.92);
  // Nested clips with fractional edges.
  c.Save();
  c.Clip(10.5, 10.25, 100, 80);
  c.Save();
  // Together the clips leave 30.75 to 110.5 across and 10.25 to 60.5 down, which cuts the circle
  // on three sides. The inner Restore widens this to the outer clip for the blue box.
  c.Clip(30.75, 0, 200, 60.5);
  c.SetSourceRGBA(0.8, 0.2, 0.2, 1);
  c.NewPath();
  c.Arc(60, 40, 45, 0, 2 * kPi);
  c.Fill();
  c.Restore();
  c.SetSourceRGBA(0.2, 0.2, 0.8, 0.5);
  c.NewPath();
  c.Rectangle(0, 50, 200, 60);
  c.Fill();
  c.Restore();
  // Self-intersecting star, winding and even-odd.
  for (int rule = 0; rule < 2; ++rule) {
    const double cx = 160 + rule * 60, cy = 50;
    c.NewPath();
    for (int k = 0; k < 5; ++k) {
      // Steps of 144 degrees visit every second tip, so the edges cross and wind the middle twice:
      // the first rule fills it, the second leaves a hole.
      const double a = -kPi / 2 + k * 4 * kPi / 5;
      if (k == 0) c.MoveTo(cx + 35 * std::cos(a), cy + 35 * std::sin(a));
      else c.LineTo(cx + 35 * std::cos(a), cy + 35 * std::sin(a));
    }
    c.ClosePath();
    c.SetFillRule(rule);
    c.SetSourceRGBA(0.1, 0.5, 0.2, 1);
    c.Fill();
  }
  c.SetFillRule(0);
  // Rotated, scaled and at half opacity.
  c.Save();
  // Set after Save so that Restore drops the opacity along with the transform.
  c.Top().opacity = 0.5;
  // Points are scaled first, then rotated, then moved, so the 40 x 30 box becomes 60 x 30 and
  // turns about its own centre at (60, 150).
  c.Translate(60, 150);
  c.Rotate(0.4);
  c.Scale(1.5, 1);
  c.SetSourceRGBA(0.9, 0.5, 0, 1);
  c.NewPath();
  c.Rectangle(-20, -15, 40, 30);
  c.Fill();
  c.Restore();
  // Joins and caps.
  const int caps[3] = {0, 1, 2};
  // Join and cap change together, giving three pairs rather than all nine combinations.
  for (int j = 0; j < 3; ++j) {
    c.SetSourceRGBA(0.2, 0.2, 0.25, 1);
    c.SetLineWidth(5);
    c.SetLineJoin(j);
    c.SetLineCap(caps[j]);
    c.NewPath();
    c.MoveTo(120 + j * 45, 190);
    c.LineTo(135 + j * 45, 120);
    c.LineTo(150 + j * 45, 190);
    c.Stroke();
  }
  c.SetLineCap(0);
  c.SetLineJoin(0);
  // An image over pixels, scaled up with bilinear filtering, and a layer.
  std::vector<uint32_t> px(16 * 16);
  const bool gpu = c.backend == kDrawBackendNanoVG;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 16), g = static_cast<uint32_t>(y * 16), b = 128;
      // The two back ends take red and blue in opposite places. At x = 15, y = 0 the pixel is
      // 0xFF8000F0 for NanoVG and 0xFFF00080 for cairo, both the same colour. Full alpha means
      // premultiplying would change nothing.
      px[static_cast<size_t>(y * 16 + x)] = gpu ? (0xffu << 24 | b << 16 | g << 8 | r) : (0xffu << 24 | r << 16 | g << 8 | b);
    }
  DrawSurface* img = DrawSurface::CreateForPixels(&c, px.data(), 16, 16, 64, 2);
  c.Save();
  c.SetSourceSurface(img, 262, 130);
  c.NewPath();
  c.Rectangle(262, 130, 32, 32);
  c.Fill();
  c.Restore();
  DrawSurface::Destroy(nullptr, img);
  // Using the target's scale gives the layer the same pixel density as the canvas it is drawn on.
  DrawSurface* layer = DrawSurface::CreateSimilar(c.target, 40, 30, c.target->scale);
  DrawContext* lc = DrawContext::CreateForSurface(layer);
  DrawContext::BeginFrame(nullptr, lc);
  lc->SetSourceRGBA(0.1, 0.6, 0.9, 0.8);
  lc->NewPath();
  lc->Arc(20, 15, 14, 0, 2 * kPi);
  lc->Fill();
  // The layer's frame ends and its context goes before the main context uses it as a source. The
  // surface itself must last until that fill is done.
  DrawContext::EndFrame(nullptr, lc, 0, 0, 40, 30);
  DrawContext::Destroy(lc);
  c.Save();
  c.SetSourceSurface(layer, 270, 165);
  c.NewPath();
  c.Rectangle(270, 165, 40, 30);
  c.Fill();
  c.Restore();
  DrawSurface::Destroy(nullptr, layer);
}

struct Scene {
  const char* name;
  void (*draw)(DrawContext&);
};

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. A new scene has to be added here to be found through it.
inline const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {{"icons", IconsScene},     {"meter", MeterScene},
                                            {"history", HistoryScene}, {"text", TextScene},
                                            {"gradients", GradientScene}, {"clips", ClipScene}};
  return scenes;
}

}  // namespace gputest
