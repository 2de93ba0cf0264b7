#pragma once
// A small image canvas for drawing tests: an ARGB32 image surface with its context, and pixel
// reads in device pixels (un-premultiplied to 0..255 per channel).
#include <cairo/cairo.h>

#include <cstdint>
#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "resources/EmbeddedFonts.h"

namespace drawtest {

struct Px {
  int a = 0, r = 0, g = 0, b = 0;
};

class Canvas {
 public:
  Canvas(double w, double h, double scale = 1.0) {
    surface = DrawSurface::CreateImage(nullptr, w, h, scale, 0);
    context = DrawContext::CreateForSurface(surface);
  }
  ~Canvas() {
    DrawContext::Destroy(context);
    DrawSurface::Destroy(nullptr, surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Pixel at device pixel (x, y); all zero outside the surface.
  Px At(int x, int y) const {
    Px p;
    cairo_surface_t* s = surface->cairoSurface;
    if (!s) return p;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (x < 0 || y < 0 || x >= w || y >= h) return p;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    p.a = (v >> 24) & 0xFF;
    const int pr = (v >> 16) & 0xFF, pg = (v >> 8) & 0xFF, pb = v & 0xFF;
    if (p.a > 0) {
      p.r = (pr * 255 + p.a / 2) / p.a;
      p.g = (pg * 255 + p.a / 2) / p.a;
      p.b = (pb * 255 + p.a / 2) / p.a;
    }
    return p;
  }
  int Alpha(int x, int y) const { return At(x, y).a; }

  // Number of pixels with any alpha inside the device-pixel box [x0, x1) x [y0, y1).
  int Ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Alpha(x, y) > 0) ++n;
    return n;
  }

  void Clear() {
    cairo_t* cr = context->cairo;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  DrawSurface* surface = nullptr;
  DrawContext* context = nullptr;
};

// Registers the carried font `name` with the context and selects it in `text`; returns false
// when it cannot be registered.
inline bool UseCarriedFont(DrawContext* ctx, vgraphics_text& text, const char* name) {
  if (!text.LoadFontResource(ctx, name)) return false;
  text.SetFontId(ctx->fonts.Find(name));
  return text.ApplyFont(ctx);
}

}  // namespace drawtest
