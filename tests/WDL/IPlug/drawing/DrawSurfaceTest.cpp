// Drawing surfaces: sizes, refused sizes, layers, pixel sources, and PDF / SVG / PNG reports
// written through the same drawing calls and read back with outside tools.
#include <gtest/gtest.h>

#include <cairo/cairo-pdf.h>
#include <cairo/cairo-svg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/DrawTestCanvas.h"
#include "support/TestEnv.h"

using drawtest::Canvas;

namespace {

// Runs the command through the shell and collects its standard output; error output arrives here
// only when the command itself redirects it. The status is what pclose returns, so 0 means the
// tool ran and exited with 0, and -1 also stands for a pipe that could not be opened.
std::string RunCommand(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  // Reading goes on until the end of the output before pclose waits, so a tool with more output
  // than the pipe holds cannot block against a parent that has stopped reading.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// The report page every back end draws: a title, a filled rounded box and a line.
void DrawReportPage(DrawContext* ctx) {
  vgraphics_text text;
  // A failed ASSERT here leaves only this helper. The calling test is marked as failed but goes on
  // with an unfinished page, so its later checks may fail as well.
  ASSERT_TRUE(drawtest::UseCarriedFont(ctx, text, "OpenSans-SemiBold"));
  text.DrawText(ctx, "Integrated Loudness -23.0 LUFS", 18, Color(255, 20, 20, 20),
                Rect(20, 20, 580, 60), 0, 1);
  ctx->SetSourceRGBA(0.1, 0.5, 0.9, 1);
  ctx->RoundedRectangle(20, 80, 200, 60, 8, 8, 8, 8);
  ctx->Fill();
  ctx->SetSourceRGBA(0, 0, 0, 1);
  ctx->MoveTo(20, 160);
  ctx->LineTo(580, 160);
  // The width is set on the cairo context directly and must come before Stroke, which uses the
  // width current at that moment.
  cairo_set_line_width(ctx->cairo, 2);
  ctx->Stroke();
}

}  // namespace

TEST(DrawSurfaceSize, PixelSizeRoundsUp) {
  // 100.2 at scale 1 needs 101 pixels, while 1390 / 1.5 at scale 1.5 has to come back as exactly
  // 1390. The last row pins 631 for a size that is 630 on paper, because its scale is a float
  // widened to double.
  struct Case {
    double logical, scale;
    int pixels;
  } cases[] = {{1390 / 1.5, 1.5, 1390}, {630 / 1.5, 1.5, 630}, {100.2, 1, 101},
               {100, 2, 200}, {630 / static_cast<double>(1.1f), static_cast<double>(1.1f), 631}};
  for (const Case& k : cases) EXPECT_EQ(DrawSurfacePixelSize(k.logical, k.scale), k.pixels);

  DrawSurface* s = DrawSurface::CreateImage(nullptr, 1390 / 1.5, 630 / 1.5, 1.5, 1);
  ASSERT_EQ(s->kind, kDrawSurfaceImage);
  // A surface made by CreateImage is primary, unlike a layer from CreateSimilar; resizing and
  // moving onto other memory depend on that flag.
  EXPECT_TRUE(s->primary);
  EXPECT_EQ(s->pixelWidth, 1390);
  EXPECT_EQ(s->pixelHeight, 630);
  EXPECT_EQ(cairo_image_surface_get_format(s->cairoSurface), CAIRO_FORMAT_RGB24);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(s->cairoSurface, &sx, &sy);
  EXPECT_EQ(sx, 1.5);
  DrawSurface::Destroy(nullptr, s);
}

TEST(DrawSurfaceSize, SizesCairoCannotAllocateAreRefusedWithAnError) {
  // Cairo images stop at 32767 pixels a side. The limit applies after scaling: 20000 at scale 2 is
  // 40000 pixels and fails like the first row. The other rows cover zero, negative, NaN and a size
  // no int can hold; the last has a fine size and is refused for its format alone.
  struct Case {
    double w, h, scale;
    int format;
  } bad[] = {{40000, 10, 1, 0}, {20000, 10, 2, 0}, {0, 10, 1, 0}, {-5, 10, 1, 0},
             {std::nan(""), 10, 1, 0}, {1e300, 1e300, 1, 0}, {10, 10, 1, 7}};
  for (const Case& k : bad) {
    DrawSurface* s = DrawSurface::CreateImage(nullptr, k.w, k.h, k.scale, k.format);
    // A refusal is not a null pointer. The caller gets an object of kind none with a text in
    // error, and still has to destroy it.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kDrawSurfaceNone);
    EXPECT_EQ(s->cairoSurface, nullptr);
    EXPECT_FALSE(s->error.empty());
    // A context over it draws nothing and does not crash.
    DrawContext* ctx = DrawContext::CreateForSurface(s);
    EXPECT_EQ(ctx->backend, kDrawBackendNone);
    ctx->Rectangle(0, 0, 10, 10);
    ctx->Fill();
    DrawContext::Destroy(ctx);
    DrawSurface::Destroy(nullptr, s);
  }
  // The widest export still fits.
  DrawSurface* wide = DrawSurface::CreateImage(nullptr, 32000, 2, 1, 0);
  // 32000 is close below cairo's limit of 32767, so the refusals above must not be tightened to a
  // round smaller number.
  EXPECT_EQ(wide->kind, kDrawSurfaceImage);
  EXPECT_TRUE(wide->error.empty());
  DrawSurface::Destroy(nullptr, wide);
}

TEST(DrawSurfaceLayers, SimilarLayerOfAnImageIsItsOwnArgbImage) {
  DrawSurface* model = DrawSurface::CreateImage(nullptr, 100, 50, 1.5, 1);
  DrawSurface* layer = DrawSurface::CreateSimilar(model, 40, 20, 2);
  // The layer takes its scale from the call, not from the model: 40 x 20 at scale 2 gives 80 x 40
  // pixels although the model has 1.5. It also gets an alpha channel, which the model's format 1
  // (RGB24) lacks, so that undrawn parts can stay transparent.
  ASSERT_EQ(layer->kind, kDrawSurfaceImage);
  EXPECT_FALSE(layer->primary);
  EXPECT_EQ(cairo_image_surface_get_format(layer->cairoSurface), CAIRO_FORMAT_ARGB32);
  EXPECT_EQ(cairo_image_surface_get_width(layer->cairoSurface), 80);
  EXPECT_EQ(cairo_image_surface_get_height(layer->cairoSurface), 40);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(layer->cairoSurface, &sx, &sy);
  EXPECT_EQ(sx, 2);
  EXPECT_TRUE(DrawSurface::Flush(nullptr, layer));
  EXPECT_FALSE(DrawSurface::Flush(nullptr, nullptr));

  // Resizing a primary image surface recreates it as ARGB32.
  DrawSurface* resized = DrawSurface::Resize(nullptr, model, 200, 50, 1);
  // After a resize only the returned pointer is used and destroyed; model is not touched again.
  EXPECT_EQ(resized->pixelWidth, 200);
  EXPECT_EQ(cairo_image_surface_get_format(resized->cairoSurface), CAIRO_FORMAT_ARGB32);
  DrawSurface::Destroy(nullptr, layer);
  DrawSurface::Destroy(nullptr, resized);
}

TEST(DrawSurfaceLayers, PixelBufferSourceAndScaleZero) {
  std::vector<uint32_t> pixels(4 * 4, 0xFF00FF00u);  // opaque green
  Canvas c(20, 20);
  // Four pixels of four bytes make a row, hence the stride of 16. The last argument is the scale,
  // and 0 is taken as 1, as the device scale below shows.
  DrawSurface* src = DrawSurface::CreateForPixels(c.context, pixels.data(), 4, 4, 16, 0);
  ASSERT_EQ(src->kind, kDrawSurfacePixels);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(src->cairoSurface, &sx, &sy);
  EXPECT_EQ(sx, 1);
  // The source's origin is put at (2, 2), the corner of the rectangle, so canvas pixel (3, 3)
  // shows source pixel (1, 1). Pixel (10, 10) lies outside the rectangle and stays transparent.
  c.context->SetSourceSurface(src, 2, 2);
  c.context->Rectangle(2, 2, 4, 4);
  c.context->Fill();
  EXPECT_EQ(c.At(3, 3).g, 255);
  EXPECT_EQ(c.At(3, 3).a, 255);
  EXPECT_EQ(c.At(10, 10).a, 0);
  // A stride too small for the width is refused.
  DrawSurface* bad = DrawSurface::CreateForPixels(c.context, pixels.data(), 4, 4, 8, 1);
  EXPECT_EQ(bad->kind, kDrawSurfaceNone);
  DrawSurface::Destroy(nullptr, bad);
  DrawSurface::Destroy(nullptr, src);
}

TEST(DrawSurfaceGpu, GpuWindowSurfaceReportsKindZeroWithoutRenderer) {
  GLContext gl;
  DrawSurface* s = DrawSurface::CreateGLWindow(&gl, nullptr, 100, 100, 1);
  // Even without a GL context the call returns an object, which is destroyed in the usual way.
  EXPECT_EQ(s->kind, kDrawSurfaceNone);
  EXPECT_EQ(gl.context, nullptr);
  DrawSurface::Destroy(&gl, s);
}

TEST(DrawSurfaceReports, PdfSvgAndPngFromTheSameCalls) {
  const std::string dir = vtrtest::MakeTempDir("draw-reports");
  ASSERT_FALSE(dir.empty());
  const std::string pdf = dir + "/report.pdf", svg = dir + "/report.svg", png = dir + "/report.png";

  {
    cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 600, 200);
    DrawContext* ctx = DrawContext::CreateForCairo(cairo_create(s));
    // The kind is worked out from the cairo surface behind the context; the test passes nothing
    // else that says PDF.
    EXPECT_EQ(ctx->target->kind, kDrawSurfacePdf);
    DrawReportPage(ctx);
    // The target is read before the context is destroyed, because it cannot be reached through ctx
    // afterwards. It is destroyed separately, after the context that draws on it.
    DrawSurface* record = ctx->target;
    DrawContext::Destroy(ctx);
    DrawSurface::Destroy(nullptr, record);
    // Finishing writes the rest of the document, so it has to happen before the file is read back.
    // The status is asked after that, to include write errors, and before the last reference is
    // dropped.
    cairo_surface_finish(s);
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  {
    cairo_surface_t* s = cairo_svg_surface_create(svg.c_str(), 600, 200);
    DrawContext* ctx = DrawContext::CreateForCairo(cairo_create(s));
    EXPECT_EQ(ctx->target->kind, kDrawSurfaceSvg);
    DrawReportPage(ctx);
    DrawSurface* record = ctx->target;
    DrawContext::Destroy(ctx);
    DrawSurface::Destroy(nullptr, record);
    // The SVG also is complete on disk only once the surface is finished, and xmllint reads it
    // below.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
  {
    Canvas c(600, 200, 2);
    DrawReportPage(c.context);
    // The area is the title's rectangle (20, 20, 580, 60) doubled, since Ink counts in pixels and
    // not in design units.
    EXPECT_GT(c.Ink(40, 40, 1160, 120), 500);  // the title's pixels (device scale 2)
    // Pixel (240, 220) is the design point (120, 110), inside the box that spans 20 to 220 by 80
    // to 140. Its blue of 0.9 is 229.5 out of 255, hence 230 with a tolerance of 1.
    EXPECT_NEAR(c.At(240, 220).b, 230, 1);     // inside the blue box
    EXPECT_EQ(cairo_surface_write_to_png(c.surface->cairoSurface, png.c_str()),
              CAIRO_STATUS_SUCCESS);
  }

  int status = 0;
  // The dash sends the extracted text to standard output. Finding the title there shows that the
  // PDF holds it as text and not just as outlines. A missing tool gives a nonzero status, with the
  // shell's message in the failure output.
  const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Integrated Loudness -23.0 LUFS"), std::string::npos) << text;

  const std::string xml = RunCommand("xmllint --noout '" + svg + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << xml;
  std::ifstream in(svg);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("<svg"), std::string::npos);

  std::ifstream pngIn(png, std::ios::binary);
  char magic[8] = {};
  pngIn.read(magic, 8);
  // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison skips
  // the first byte.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(DrawSurfaceFrames, EndFramePresentsTheUpdateRectOfWindowSurfaces) {
  struct Seen {
    int calls = 0, x = 0, y = 0, w = 0, h = 0;
  } seen;
  DrawSurface* s = DrawSurface::CreateWindow(nullptr, 100, 50, 1, 1);
  ASSERT_EQ(s->kind, kDrawSurfaceWindow);
  // The callback captures nothing and reaches seen through the user pointer, so seen has to
  // outlive each EndFrame on this surface.
  s->present = [](DrawSurface*, void* user, int x, int y, int w, int h) {
    Seen* v = static_cast<Seen*>(user);
    ++v->calls;
    v->x = x;
    v->y = y;
    v->w = w;
    v->h = h;
  };
  s->presentUser = &seen;
  DrawContext* ctx = DrawContext::CreateForSurface(s);
  DrawContext::BeginFrame(nullptr, ctx);
  ctx->SetSourceRGBA(1, 1, 1, 1);
  ctx->Rectangle(0, 0, 10, 10);
  ctx->Fill();
  // The position and size are cut to whole numbers separately: x 1.9 becomes 1 and width 30.5
  // becomes 30. The rectangle is not widened to cover the fractions.
  DrawContext::EndFrame(nullptr, ctx, 1.9, 2, 30.5, 40);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.x, 1);  // truncated
  EXPECT_EQ(seen.w, 30);
  // The presenter survives a resize.
  DrawContext::Destroy(ctx);
  // The context goes before the resize because it was made for the surface as it was; the variable
  // is then replaced by the returned surface.
  s = DrawSurface::Resize(nullptr, s, 200, 50, 1);
  EXPECT_EQ(s->present != nullptr, true);
  EXPECT_EQ(s->presentUser, &seen);
  // Layers are not presented.
  DrawSurface* layer = DrawSurface::CreateSimilar(s, 10, 10, 1);
  DrawContext* lc = DrawContext::CreateForSurface(layer);
  DrawContext::EndFrame(nullptr, lc, 0, 0, 10, 10);
  // The count is still the 1 from the window's own frame, so ending a frame on the layer called no
  // presenter.
  EXPECT_EQ(seen.calls, 1);
  DrawContext::Destroy(lc);
  DrawSurface::Destroy(nullptr, layer);
  DrawSurface::Destroy(nullptr, s);
}

// A window surface moved onto the window code's memory keeps its pixels, format and scale, its
// context draws there from then on, and the memory is handed back once when the surface goes.
TEST(DrawSurfaceFrames, WindowSurfaceMovedOntoCallerPixelsDrawsThereAndReleasesThemOnce) {
  DrawSurface* s = DrawSurface::CreateWindow(nullptr, 40, 30, 2.0, 1);
  ASSERT_EQ(s->kind, kDrawSurfaceWindow);
  DrawContext* ctx = DrawContext::CreateForSurface(s);
  // The whole surface is painted red before the move, so that red found later in the caller's
  // memory must have been carried over.
  ctx->SetSourceRGBA(1, 0, 0, 1);
  ctx->Rectangle(0, 0, 40, 30);
  ctx->Fill();
  // 80 pixels take 320 bytes and the rows here are 336, so a copy of the block in one piece would
  // shift each row after the first. The pixels only come out right if both strides are respected.
  const int stride = 80 * 4 + 16;  // wider rows than cairo's own
  std::vector<unsigned char> memory(static_cast<size_t>(stride) * 60, 0);
  int released = 0;
  const auto release = [](void* user) { ++*static_cast<int*>(user); };

  // Refused: not a primary image or window surface, a stride too small, no memory.
  Canvas layerModel(10, 10);
  DrawSurface* layer = DrawSurface::CreateSimilar(layerModel.surface, 10, 10, 1);
  // Each call breaks one condition: a layer is not primary, 316 bytes cannot hold a row of 320,
  // the memory is null, and the last context draws on another surface.
  EXPECT_FALSE(DrawSurface::MoveToPixels(nullptr, layer, memory.data(), stride, release, &released));
  DrawSurface::Destroy(nullptr, layer);
  EXPECT_FALSE(DrawSurface::MoveToPixels(ctx, s, memory.data(), 79 * 4, release, &released));
  EXPECT_FALSE(DrawSurface::MoveToPixels(ctx, s, nullptr, stride, release, &released));
  EXPECT_FALSE(DrawSurface::MoveToPixels(layerModel.context, s, memory.data(), stride, release, &released));
  // A refused move leaves the memory with the caller: release is not called, so the caller still
  // has to free it.
  EXPECT_EQ(released, 0);

  ASSERT_TRUE(DrawSurface::MoveToPixels(ctx, s, memory.data(), stride, release, &released));
  EXPECT_EQ(cairo_image_surface_get_data(s->cairoSurface), memory.data());
  EXPECT_EQ(cairo_image_surface_get_format(s->cairoSurface), CAIRO_FORMAT_RGB24);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(s->cairoSurface, &sx, &sy);
  EXPECT_EQ(sx, 2.0);
  // Reads one device pixel straight from the caller's memory. The mask drops the top byte, which
  // RGB24 leaves unused and whose value means nothing.
  const auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, memory.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    return v & 0xFFFFFF;
  };
  // The last pixel of the last row is the one a wrong stride or a short copy would miss first.
  EXPECT_EQ(pixel(79, 59), 0xFF0000u) << "the pixels came along";
  ctx->SetSourceRGBA(0, 0, 1, 1);
  // At scale 2 this covers pixels 40 to 79 across and 30 to 59 down, so (79, 59) turns blue and
  // (0, 0) keeps the red that was moved.
  ctx->Rectangle(20, 15, 20, 15);  // the bottom-right quarter, in design units
  ctx->Fill();
  // Cairo may hold back drawing, so it is flushed before the memory is read without going through
  // cairo.
  cairo_surface_flush(s->cairoSurface);
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(79, 59), 0x0000FFu) << "the context draws into the new memory";
  EXPECT_EQ(released, 0);

  // Moving again hands the first memory back; destroying hands back the second.
  std::vector<unsigned char> second(static_cast<size_t>(stride) * 60, 0);
  // A counter of its own for the second memory shows which of the two was handed back, not just
  // how often release ran.
  int releasedSecond = 0;
  ASSERT_TRUE(DrawSurface::MoveToPixels(ctx, s, second.data(), stride, release, &releasedSecond));
  EXPECT_EQ(released, 1);
  DrawContext::Destroy(ctx);
  DrawSurface::Destroy(nullptr, s);
  // The first memory was released by the second move and must not be released again when the
  // surface goes.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(releasedSecond, 1);
}
