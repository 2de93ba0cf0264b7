// A scrolling layer: what is drawn through it lands on the window where it would have been
// drawn directly; moved on by whole pixels, with only the uncovered columns drawn again, it
// shows the scene moved on (across the ring's end as often as it comes round); it paints nothing
// where it holds nothing; and it stays out of contexts it cannot match pixel for pixel.
#include <gtest/gtest.h>

#include <cairo/cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/ScrollingLayer.h"
#include "kit/DrawTestCanvas.h"

using drawtest::Canvas;

namespace
{

constexpr double kW = 120, kH = 60;

// A scene that runs on to the left: translucent bars and an antialiased polyline at positions
// from `shift` (user units) on, so that the scene at shift s + k is the one at s moved k to the
// left.
void Scene(DrawContext& ctx, double shift)
{
  ctx.NewPath();
  for (int i = 0; i < 40; ++i)
  {
    const double x = i * 7.0 - shift;
    ctx.Rectangle(x, 20 + (i * 13 % 9), 4, 40);
  }
  ctx.SetSourceRGBA(0.3, 0.6, 1.0, 0.5);
  ctx.Fill();
  ctx.NewPath();
  for (int i = 0; i < 100; ++i)
  {
    const double x = i * 3.0 - shift, y = 30 + 20 * std::sin(i * 0.7);
    i == 0 ? ctx.MoveTo(x, y) : ctx.LineTo(x, y);
  }
  ctx.SetSourceRGBA(1.0, 0.8, 0.2, 0.9);
  ctx.SetLineWidth(2);
  ctx.Stroke();
}

void Ground(DrawContext& ctx)
{
  ctx.NewPath();
  ctx.Rectangle(0, 0, kW, kH);
  ctx.SetSourceRGBA(0.1, 0.1, 0.12, 1.0);
  ctx.Fill();
}

std::vector<uint32_t> Pixels(const Canvas& c)
{
  cairo_surface_t* s = c.surface->cairoSurface;
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s))[x]);
  return out;
}

// The largest channel difference between two pictures.
int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
  int worst = a.size() == b.size() ? 0 : 255;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 255u) - static_cast<int>((b[i] >> shift) & 255u)));
  return worst;
}

}  // namespace

TEST(ScrollingLayer, ScrolledAndRedrawnAtTheEndItShowsTheSceneMovedOn)
{
  for (const double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    Canvas layered(kW, kH, scale), direct(kW, kH, scale);
    ScrollingLayer layer;
    // The layer over the part of the window right of a margin, as a graph beside its scale.
    const double left = 10;
    ASSERT_TRUE(layer.Place(*layered.context, left, 0, kW, kH));
    EXPECT_FALSE(layer.HasPixels());
    const auto scene = [](double shift) { return [shift](DrawContext& c) { Scene(c, shift); }; };
    layer.Draw(0, layer.Width(), 0.0, scene(0));
    // Steps of 1 to 4 user units: well past the layer's width, so the ring comes round.
    double shift = 0;
    for (int step = 0; step < 60; ++step)
    {
      const int units = 1 + step % 4;
      shift += units;
      const int pixels = static_cast<int>(units * scale);
      ASSERT_TRUE(layer.Place(*layered.context, left, 0, kW, kH));
      layer.Scroll(pixels);
      layer.Draw(layer.Width() - pixels - 3, layer.Width(), 0.0, scene(shift));
    }
    Ground(*layered.context);
    layer.Paint(*layered.context);

    Ground(*direct.context);
    direct.context->Save();
    direct.context->Clip(left, 0, kW - left, kH);
    Scene(*direct.context, shift);
    direct.context->Restore();
    // Drawn on a clear layer and then painted, each translucent step rounds once more: the
    // line's antialiased edge over a bar, a few units at most. A column drawn in the wrong
    // place or left out differs by a hundred.
    EXPECT_LE(Worst(Pixels(layered), Pixels(direct)), 3);
  }
}

TEST(ScrollingLayer, DrawsWithAnOffsetAndPaintsNothingWhereItHoldsNothing)
{
  Canvas layered(kW, kH), direct(kW, kH);
  ScrollingLayer layer;
  ASSERT_TRUE(layer.Place(*layered.context, 0, 0, kW, kH));
  // Nothing drawn in it: the window keeps what it had.
  Ground(*layered.context);
  const std::vector<uint32_t> ground = Pixels(layered);
  layer.Draw(0, layer.Width(), 0.0, [](DrawContext&) {});
  layer.Paint(*layered.context);
  EXPECT_EQ(Pixels(layered), ground);
  // An offset of a pixel and a half moves the whole scene right by it.
  layer.Draw(0, layer.Width(), 1.5, [](DrawContext& c) { Scene(c, 0); });
  layer.Paint(*layered.context);
  Ground(*direct.context);
  direct.context->Save();
  direct.context->Translate(1.5, 0);
  Scene(*direct.context, 0);
  direct.context->Restore();
  EXPECT_LE(Worst(Pixels(layered), Pixels(direct)), 1);
}

TEST(ScrollingLayer, StaysOutOfContextsItCannotMatchAndDropsPixelsWhenMoved)
{
  struct Case
  {
    const char* name;
    void (*prepare)(DrawContext&);
  };
  const Case refused[] = {
      {"rotated", [](DrawContext& c) { cairo_rotate(c.cairo, 0.3); }},
      {"faded", [](DrawContext& c) { c.Top().opacity = 0.5; }},
      {"greyed", [](DrawContext& c) { c.Top().saturation = 0.0; }},
      {"inside a group", [](DrawContext& c) { cairo_push_group(c.cairo); }},
  };
  for (const Case& k : refused)
  {
    SCOPED_TRACE(k.name);
    Canvas canvas(kW, kH);
    canvas.context->Save();
    k.prepare(*canvas.context);
    ScrollingLayer layer;
    EXPECT_FALSE(layer.Place(*canvas.context, 0, 0, kW, kH));
    if (std::string(k.name) == "inside a group")
      cairo_pattern_destroy(cairo_pop_group(canvas.context->cairo));
    canvas.context->Restore();
  }
  {
    SCOPED_TRACE("a page");
    cairo_surface_t* pdf = cairo_pdf_surface_create(nullptr, kW, kH);
    DrawContext* page = DrawContext::CreateForCairo(cairo_create(pdf));
    ScrollingLayer layer;
    EXPECT_FALSE(layer.Place(*page, 0, 0, kW, kH));
    DrawSurface* record = page->target;
    DrawContext::Destroy(page);
    DrawSurface::Destroy(nullptr, record);
    cairo_surface_destroy(pdf);
  }

  Canvas canvas(kW, kH);
  ScrollingLayer layer;
  ASSERT_TRUE(layer.Place(*canvas.context, 0, 0, 60, kH));
  layer.Draw(0, layer.Width(), 0.0, [](DrawContext& c) { Scene(c, 0); });
  ASSERT_TRUE(layer.HasPixels());
  ASSERT_TRUE(layer.Place(*canvas.context, 0, 0, 60, kH));
  EXPECT_TRUE(layer.HasPixels()) << "placed where it was";
  ASSERT_TRUE(layer.Place(*canvas.context, 5, 0, 65, kH));
  EXPECT_FALSE(layer.HasPixels()) << "moved";
  layer.Draw(0, layer.Width(), 0.0, [](DrawContext& c) { Scene(c, 0); });
  canvas.context->Save();
  canvas.context->Scale(2, 2);
  ASSERT_TRUE(layer.Place(*canvas.context, 5, 0, 65, 30));
  EXPECT_FALSE(layer.HasPixels()) << "scaled";
  canvas.context->Restore();
  ScrollingLayer::SetEnabled(false);
  EXPECT_FALSE(layer.Place(*canvas.context, 5, 0, 65, kH));
  ScrollingLayer::SetEnabled(true);
}
