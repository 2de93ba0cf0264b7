// Frames per second of a frame-sized scene drawn with the software back end: text in three
// faces, 200 rounded rectangles and a 10,000-point path, into a 1390 x 630 image surface at
// scale 1 and 2. And one line of text measured and drawn (what a readout does each frame), all
// in the primary face or with two characters from a fallback face.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/SystemFonts.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

namespace {

// Parts of the scene, for the breakdown runs.
enum : int { kRects = 1, kPath = 2, kText = 4, kAll = 7 };

void DrawScene(IGraphics& g, DrawContext* ctx, const std::vector<double>& wave, int parts) {
  g.FillRect(Color(255, 30, 32, 36), Rect(0, 0, 1390, 630));
  for (int i = 0; i < ((parts & kRects) ? 200 : 0); ++i) {
    const float x = 10.f + (i % 20) * 68.f, y = 10.f + (i / 20) * 40.f;
    g.FillRoundRect(Color(255, 40 + i % 100, 90, 160), Rect(x, y, x + 60, y + 32), 6.f);
  }
  // A loudness history: 10,000 points across the width (about 7 per pixel column).
  if (parts & kPath) {
    ctx->NewPath();
    ctx->MoveTo(0, 500 + wave[0]);
    for (size_t i = 1; i < wave.size(); ++i) ctx->LineTo(i * 1390.0 / wave.size(), 500 + wave[i]);
    ctx->SetSourceRGBA(0.3, 0.9, 0.4, 1);
    cairo_set_line_width(ctx->cairo, 1.5);
    ctx->Stroke();
  }

  const char* faces[3] = {"OpenSans-Regular", "OpenSans-SemiBold", "OpenSans-Bold"};
  char line[64];
  for (int i = 0; i < ((parts & kText) ? 30 : 0); ++i) {
    TextStyle s(faces[i % 3], 12.f + (i % 4) * 4.f, Color(255, 230, 230, 230));
    std::snprintf(line, sizeof line, "Short-term %d: -%0.1f LUFS", i, 14.0 + i * 0.7);
    const float x = 20.f + (i % 5) * 270.f, y = 400.f + (i / 5) * 34.f;
    g.DrawText(s, line, Rect(x, y, x + 260.f, y + 32.f));
  }
}

void BM_DrawFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const int parts = static_cast<int>(state.range(1));
  IGraphicsHeadless gui(nullptr);
  FontTable table;
  table.RegisterFonts(gui);
  DrawSurface* surface = DrawSurface::CreateImage(nullptr, 1390, 630, scale, 0);
  if (surface->kind != kDrawSurfaceImage) {
    state.SkipWithError(surface->error.c_str());
    DrawSurface::Destroy(nullptr, surface);
    return;
  }
  DrawContext* ctx = DrawContext::CreateForSurface(surface);
  vgraphics_text layout;
  gui.BindDrawing(ctx, &layout);
  std::vector<double> wave(10000);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = 60 * std::sin(i * 0.013) + 20 * std::sin(i * 0.31);
  for (auto _ : state) {
    DrawScene(gui, ctx, wave, parts);
    cairo_surface_flush(surface->cairoSurface);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  gui.BindDrawing(nullptr);
  DrawContext::Destroy(ctx);
  DrawSurface::Destroy(nullptr, surface);
}

void BM_TextLine(benchmark::State& state) {
  const bool fallback = state.range(0) != 0;
  SystemFontFile dejavu;
  try {
    dejavu = LoadSystemFontFile("DejaVu Sans");
  } catch (...) {
  }
  if (dejavu.bytes.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  DrawSurface* surface = DrawSurface::CreateImage(nullptr, 400, 40, 1, 0);
  DrawContext* ctx = DrawContext::CreateForSurface(surface);
  vgraphics_text t;
  const char* font = "OpenSans-SemiBold";
  if (!t.LoadFontResource(ctx, font) ||
      !t.AddFallbackFont(ctx, font, "DejaVu Sans", dejavu.bytes.data(), static_cast<int>(dejavu.bytes.size()),
                         nullptr)) {
    state.SkipWithError("the fonts could not be registered");
  } else {
    t.SetFontId(ctx->fonts.Find(font));
    t.ApplyFont(ctx);
    // Two smileys only the fallback face has.
    const std::string line = fallback ? "Short-term \xE2\x98\xBA -23.0 LUFS \xE2\x98\xBA" : "Short-term -23.0 LUFS";
    TextExtents te;
    for (auto _ : state) {
      t.TextExtents(ctx, line, te);
      t.DrawText(ctx, line, 14, Color(255, 230, 230, 230), Rect(0, 0, 400, 40), 0, 1);
      benchmark::DoNotOptimize(te.xAdvance);
    }
    if (ctx->missingGlyph) state.SkipWithError("a character was in no font");
  }
  DrawContext::Destroy(ctx);
  DrawSurface::Destroy(nullptr, surface);
}
// Arg: 0 every character in the primary face, 1 two of them from the fallback.
BENCHMARK(BM_TextLine)->ArgName("fallback")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Args: scale, parts (7 = the whole frame; 1 rectangles, 2 path, 4 text for the breakdown).
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"scale", "parts"})
    ->Args({1, kAll})
    ->Args({2, kAll})
    ->Args({1, kRects})
    ->Args({1, kPath})
    ->Args({1, kText})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
