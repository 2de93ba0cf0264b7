// A kept picture: painted again, it looks as the shapes drawn directly look, over whatever lies
// beneath it now; it only fits the transform, clip and colour adjustments it was recorded under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <cairo/cairo-pdf.h>

#include "WDL/IPlug/drawing/KeptPicture.h"
#include "kit/DrawTestCanvas.h"

using drawtest::Canvas;

namespace
{

void Background(DrawContext& ctx, double grey)
{
  ctx.NewPath();
  ctx.Rectangle(0, 0, 60, 40);
  ctx.SetSourceRGBA(grey, grey, grey + 0.05, 1.0);
  ctx.Fill();
}

// Translucent and opaque antialiased shapes, as a small switch draws them.
void Shapes(DrawContext& ctx)
{
  ctx.NewPath();
  ctx.Arc(20, 20, 12.3, 0, 6.2831853);
  ctx.SetSourceRGBA(0.98, 0.98, 0.98, 0.2);
  ctx.Fill();
  ctx.Save();
  ctx.SetLineWidth(1.5);
  ctx.NewPath();
  ctx.MoveTo(10.2, 25.7);
  ctx.CurveTo(20, 5, 30, 35, 48.6, 12.1);
  ctx.SetSourceRGBA(1, 1, 1, 1);
  ctx.Stroke();
  ctx.Restore();
  ctx.NewPath();
  ctx.Rectangle(35.5, 22.25, 15, 9);
  ctx.SetSourceRGBA(0.4, 0.6, 0.95, 0.7);
  ctx.Fill();
}

int MaxDifference(const Canvas& a, const Canvas& b)
{
  int worst = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
    {
      const drawtest::Px p = a.At(x, y), q = b.At(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
    }
  return worst;
}

}  // namespace

TEST(KeptPicture, PaintsWhatTheShapesPaintOverWhateverLiesBeneath)
{
  for (const double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(scale);
    Canvas direct(60, 40, scale), kept(60, 40, scale);
    Background(*direct.context, 0.1);
    Shapes(*direct.context);

    KeptPicture picture;
    Background(*kept.context, 0.1);
    ASSERT_TRUE(picture.BeginRecording(*kept.context));
    Shapes(*kept.context);
    picture.EndRecording(*kept.context);
    EXPECT_LE(MaxDifference(direct, kept), 1) << "recorded and painted at once";

    // A later frame: something else was drawn beneath; the kept picture goes over it.
    Background(*direct.context, 0.3);
    Shapes(*direct.context);
    Background(*kept.context, 0.3);
    EXPECT_TRUE(picture.Paint(*kept.context));
    EXPECT_LE(MaxDifference(direct, kept), 1) << "painted again over a new background";
    // The context's own state is back as it was: a fill after the picture uses its own colour.
    kept.context->NewPath();
    kept.context->Rectangle(0, 0, 4, 4);
    kept.context->SetSourceRGBA(1, 0, 0, 1);
    kept.context->Fill();
    EXPECT_EQ(kept.At(1, 1).r, 255);
    EXPECT_EQ(kept.At(1, 1).g, 0);
  }
}

TEST(KeptPicture, FitsOnlyTheTransformItWasRecordedUnder)
{
  Canvas c(60, 40);
  KeptPicture picture;
  EXPECT_FALSE(picture.Fits(*c.context)) << "nothing recorded";
  EXPECT_FALSE(picture.Paint(*c.context));
  ASSERT_TRUE(picture.BeginRecording(*c.context));
  Shapes(*c.context);
  picture.EndRecording(*c.context);
  EXPECT_TRUE(picture.Fits(*c.context));
  c.context->Save();
  c.context->Scale(2, 2);
  EXPECT_FALSE(picture.Fits(*c.context)) << "a scaled context";
  EXPECT_FALSE(picture.Paint(*c.context));
  c.context->Restore();
  EXPECT_TRUE(picture.Fits(*c.context));
  // Recorded half faded in, or half clipped away, it is not what a draw now shows.
  c.context->Save();
  c.context->Top().opacity = 0.5;
  EXPECT_FALSE(picture.Fits(*c.context)) << "another opacity";
  c.context->Restore();
  c.context->Save();
  c.context->Clip(0, 0, 30, 40);
  EXPECT_FALSE(picture.Fits(*c.context)) << "another clip";
  c.context->Restore();
  EXPECT_TRUE(picture.Fits(*c.context));
  picture.Drop();
  EXPECT_FALSE(picture.Fits(*c.context));

  // A context without a back end cannot record, nor one on a vector target (a PDF page keeps
  // its shapes): the caller draws directly.
  DrawContext none;
  EXPECT_FALSE(picture.BeginRecording(none));
  cairo_surface_t* pdf = cairo_pdf_surface_create(nullptr, 60, 40);
  cairo_t* cr = cairo_create(pdf);
  DrawContext* page = DrawContext::CreateForCairo(cr);
  EXPECT_FALSE(picture.BeginRecording(*page));
  DrawSurface* record = page->target;
  DrawContext::Destroy(page);
  DrawSurface::Destroy(nullptr, record);
  cairo_surface_destroy(pdf);
}

// What the picture's draw leaves on the context (a draw that does not restore everything it
// set) is left after the kept picture as well: the next thing drawn sees the same context.
TEST(KeptPicture, LeavesTheContextAsTheDrawLeftIt)
{
  Canvas c(60, 40);
  DrawContext& ctx = *c.context;
  auto leaky = [&] {
    ctx.SetLineWidth(3.5);
    ctx.SetLineCap(1);
    ctx.SetSourceRGBA(0, 1, 0, 1);
    ctx.NewPath();
    ctx.MoveTo(5, 5);
    ctx.LineTo(30, 5);
    ctx.Stroke();
  };
  KeptPicture picture;
  ASSERT_TRUE(picture.BeginRecording(ctx));
  leaky();
  picture.EndRecording(ctx);
  EXPECT_DOUBLE_EQ(cairo_get_line_width(ctx.cairo), 3.5);
  EXPECT_EQ(cairo_get_line_cap(ctx.cairo), CAIRO_LINE_CAP_ROUND);

  // Back in the state it was recorded from (cairo's defaults), it fits and is painted again;
  // after it the context holds what the draw left, its source included.
  ctx.SetLineWidth(2);
  ctx.SetLineCap(0);
  ctx.SetSourceRGBA(1, 0, 0, 1);
  ASSERT_TRUE(picture.Fits(ctx));
  EXPECT_TRUE(picture.Paint(ctx));
  EXPECT_DOUBLE_EQ(cairo_get_line_width(ctx.cairo), 3.5);
  EXPECT_EQ(cairo_get_line_cap(ctx.cairo), CAIRO_LINE_CAP_ROUND);
  ctx.NewPath();
  ctx.Rectangle(40, 20, 10, 10);
  ctx.Fill();
  EXPECT_EQ(c.At(45, 25).g, 255) << "filled with the source the draw left";
  EXPECT_EQ(c.At(45, 25).r, 0);
  // Started from another state, it does not fit: it would be drawn anew.
  ctx.SetLineWidth(1);
  EXPECT_FALSE(picture.Fits(ctx));
  // A picture of fills and text only fits whatever line settings it starts from, not another
  // antialiasing.
  picture.SetStrokes(false);
  ASSERT_TRUE(picture.BeginRecording(ctx));
  ctx.NewPath();
  ctx.Rectangle(2, 2, 5, 5);
  ctx.Fill();
  picture.EndRecording(ctx);
  ctx.SetLineWidth(7);
  ctx.SetLineCap(2);
  EXPECT_TRUE(picture.Fits(ctx));
  ctx.SetAntialias(CAIRO_ANTIALIAS_NONE);
  EXPECT_FALSE(picture.Fits(ctx));
}
