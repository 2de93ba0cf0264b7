// Linear gradients painted from images of themselves: the pixels are the gradient's own, under
// every transform the GUI uses; a clip the image does not cover gets the gradient; nothing is
// kept for a gradient drawn once, for vector targets, or beyond the byte budget.
#include <gtest/gtest.h>

#include <cairo/cairo-pdf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/GradientImages.h"
#include "kit/DrawTestCanvas.h"

using drawtest::Canvas;

namespace
{

struct Enabled
{
  explicit Enabled(bool on) { GradientImages::SetEnabled(on); }
  ~Enabled() { GradientImages::SetEnabled(true); }
};

// Zone colours with translucent stops, as a filled curve uses them.
DrawPattern* Zones(double top, double bottom)
{
  DrawPattern* g = DrawPattern::CreateLinear(0, bottom, 0, top);
  g->AddColorStop(0.0, 0.2, 0.4, 1.0, 0.35);
  g->AddColorStop(0.4, 0.2, 1.0, 0.4, 0.6);
  g->AddColorStop(0.41, 1.0, 0.9, 0.1, 0.8);
  g->AddColorStop(1.0, 1.0, 0.2, 0.2, 1.0);
  return g;
}

// A jagged curve filled and stroked with the zones inside a clip box, over an opaque ground.
void Curve(DrawContext& ctx, double scaleX = 1.0)
{
  ctx.NewPath();
  ctx.Rectangle(0, 0, 160, 90);
  ctx.SetSourceRGBA(0.19, 0.2, 0.21, 1.0);
  ctx.Fill();
  ctx.Save();
  ctx.Scale(scaleX, 1.0);
  ctx.Clip(10.5, 8.25, 130.75, 72.5);
  ctx.NewPath();
  ctx.MoveTo(10, 70);
  for (int i = 1; i <= 60; ++i)
    ctx.LineTo(10 + i * 2.2, 40 + 28 * ((i * 37 % 17) / 17.0 - 0.5));
  ctx.LineTo(150, 85);
  ctx.LineTo(8, 85);
  ctx.ClosePath();
  DrawPattern* g = Zones(8.25, 80.75);
  ctx.SetSource(*g);
  ctx.FillPreserve();
  ctx.SetSource(*g);
  ctx.SetLineWidth(2);
  ctx.SetLineJoin(2);
  ctx.Stroke();
  delete g;
  ctx.Restore();
}

std::vector<uint32_t> Pixels(const Canvas& c)
{
  cairo_surface_t* s = c.surface->cairoSurface;
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  return px;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
  if (a.size() != b.size())
    return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i] ? 1 : 0;
  return n;
}

}  // namespace

TEST(GradientImages, PaintTheGradientsOwnPixelsUnderEveryTransformTheGuiUses)
{
  struct Case
  {
    const char* what;
    double surfaceScale;  // device scale of the window surface
    double scaleX;        // a transform of the drawing's own
  };
  for (const Case c : {Case{"scale 1", 1.0, 1.0}, Case{"device scale 2", 2.0, 1.0}, Case{"a stretched drawing", 1.0, 1.3},
                       Case{"device scale 2, stretched", 2.0, 0.75}})
  {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> direct;
    {
      Enabled off(false);
      Canvas canvas(160, 90, c.surfaceScale);
      Curve(*canvas.context, c.scaleX);
      direct = Pixels(canvas);
      EXPECT_EQ(canvas.context->gradientImages.ImageCount(), 0u);
    }
    Canvas canvas(160, 90, c.surfaceScale);
    for (int frame = 0; frame < 3; ++frame)
      Curve(*canvas.context, c.scaleX);
    EXPECT_EQ(canvas.context->gradientImages.ImageCount(), 1u) << "one image serves the fill and the stroke";
    EXPECT_EQ(Differing(Pixels(canvas), direct), 0u);
  }
}

TEST(GradientImages, AClipWiderThanTheImageIsPaintedWithTheGradient)
{
  // The source is set under a small clip (twice, so that it comes from an image), then the
  // clip is lifted and the whole canvas filled; a rotation on top for the second case.
  for (const bool rotate : {false, true})
  {
    SCOPED_TRACE(rotate ? "rotated before filling" : "clip lifted");
    auto draw = [rotate](DrawContext& ctx) {
      for (int i = 0; i < 2; ++i)
      {
        ctx.Save();
        ctx.Clip(40, 30, 20, 10);
        DrawPattern* g = Zones(0, 90);
        ctx.SetSource(*g);
        delete g;
        ctx.ResetClip();
        if (rotate)
          ctx.Rotate(0.2);
        ctx.NewPath();
        ctx.Rectangle(-20, -20, 200, 130);
        ctx.Fill();
        ctx.Restore();
      }
    };
    std::vector<uint32_t> direct;
    {
      Enabled off(false);
      Canvas canvas(160, 90);
      draw(*canvas.context);
      direct = Pixels(canvas);
    }
    Canvas canvas(160, 90);
    draw(*canvas.context);
    EXPECT_EQ(canvas.context->gradientImages.ImageCount(), 1u);
    EXPECT_EQ(Differing(Pixels(canvas), direct), 0u);
  }
}

// A history graph early in a measurement: its curve, and the clip around it, start a little
// further left at every frame. One image serves a whole run of such frames.
TEST(GradientImages, AClipMovingSidewaysKeepsUsingItsImage)
{
  auto frame = [](DrawContext& ctx, int f) {
    ctx.NewPath();
    ctx.Rectangle(0, 0, 400, 90);
    ctx.SetSourceRGBA(0.19, 0.2, 0.21, 1.0);
    ctx.Fill();
    ctx.Save();
    const double left = 300 - 2.5 * f;
    ctx.Clip(left, 8, 390 - left, 74);
    DrawPattern* g = Zones(8, 82);
    ctx.SetSource(*g);
    delete g;
    ctx.NewPath();
    ctx.Rectangle(left, 30 + f % 7, 390 - left, 60);
    ctx.Fill();
    ctx.Restore();
  };
  std::vector<uint32_t> direct;
  {
    Enabled off(false);
    Canvas canvas(400, 90);
    for (int f = 0; f < 60; ++f)
      frame(*canvas.context, f);
    direct = Pixels(canvas);
  }
  Canvas canvas(400, 90);
  for (int f = 0; f < 60; ++f)
    frame(*canvas.context, f);
  EXPECT_GE(canvas.context->gradientImages.ImageCount(), 1u);
  EXPECT_LE(canvas.context->gradientImages.ImageCount(), 4u) << "a new image only when the clip outgrows the last";
  EXPECT_EQ(Differing(Pixels(canvas), direct), 0u);
}

TEST(GradientImages, NothingIsKeptForOneOffGradientsVectorTargetsOrBeyondTheBudget)
{
  {
    Canvas canvas(160, 90);
    DrawPattern* g = Zones(0, 90);
    canvas.context->SetSource(*g);
    delete g;
    canvas.context->NewPath();
    canvas.context->Rectangle(0, 0, 160, 90);
    canvas.context->Fill();
    EXPECT_EQ(canvas.context->gradientImages.ImageCount(), 0u) << "a gradient set once";
  }
  {
    const std::string path = testing::TempDir() + "gradient-images.pdf";
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 160, 90);
    DrawContext* ctx = DrawContext::CreateForCairo(cairo_create(pdf));
    for (int i = 0; i < 3; ++i)
      Curve(*ctx);
    EXPECT_EQ(ctx->gradientImages.ImageCount(), 0u) << "a page keeps its gradients";
    DrawSurface* target = ctx->target;
    DrawContext::Destroy(ctx);
    DrawSurface::Destroy(nullptr, target);
    cairo_surface_destroy(pdf);
    std::remove(path.c_str());
  }
  {
    // Forty gradients of 1000 x 1000 pixels, each drawn twice: 160 MB if all were kept.
    Canvas canvas(1000, 1000);
    DrawContext& ctx = *canvas.context;
    for (int k = 0; k < 40; ++k)
      for (int i = 0; i < 2; ++i)
      {
        DrawPattern* g = DrawPattern::CreateLinear(0, 0, 0, 1000);
        g->AddColorStop(0, k / 40.0, 0, 0, 1);
        g->AddColorStop(1, 0, 0, 1, 1);
        ctx.SetSource(*g);
        delete g;
        ctx.NewPath();
        ctx.Rectangle(0, 0, 1000, 1000);
        ctx.Fill();
      }
    EXPECT_GT(ctx.gradientImages.ImageCount(), 0u);
    EXPECT_LE(ctx.gradientImages.ImageBytes(), GradientImages::kBudgetBytes);
    EXPECT_EQ(canvas.At(500, 999).b, 255) << "the last gradient is painted";
  }
}
