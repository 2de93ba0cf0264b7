/*
 * Creates, resizes, refills and frees the records that drawing goes to, each backed by a cairo
 * surface, a GPU framebuffer or a GPU image. A factory first fills in a record with its pixel
 * size, then attaches the back end; when that fails it still hands back a record, so success shows
 * in the kind and not in the pointer. GPU work needs a process-wide device, set before a GL window
 * is created, and a renderer that the window's surface shares with the layers made from it. Those
 * layers must be destroyed before the window's surface, because the renderer goes away with it.
 */
#include "WDL/IPlug/drawing/DrawSurface.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/GpuBackend.h"

namespace {

// Cairo refuses image surfaces above this many pixels per side.
constexpr int32_t kMaxCairoSide = 32767;

cairo_format_t ImageFormat(int format) {
  switch (format) {
    case 0: return CAIRO_FORMAT_ARGB32;
    case 1: return CAIRO_FORMAT_RGB24;
    case 2: return CAIRO_FORMAT_A8;
    default: return CAIRO_FORMAT_INVALID;
  }
}

DrawSurface* NewRecord(double width, double height, double scale) {
  DrawSurface* s = new DrawSurface();
  s->scale = scale;
  s->smooth = 1;
  s->logicalWidth = width;
  s->logicalHeight = height;
  s->pixelWidth = DrawSurfacePixelSize(width, scale);
  s->pixelHeight = DrawSurfacePixelSize(height, scale);
  return s;
}

// Takes over a new cairo surface: on failure the record gets kind 0 and the reason; the
// failed surface is released.
void Adopt(DrawSurface* s, cairo_surface_t* cs, int32_t kind, double scale) {
  // Cairo reports a failed creation through an error surface, not through null, so the status has
  // to be asked before the surface is used. The status text is a static string, so the record can
  // keep the pointer without freeing it.
  const cairo_status_t st = cairo_surface_status(cs);
  if (st != CAIRO_STATUS_SUCCESS) {
    s->error = cairo_status_to_string(st);
    cairo_surface_destroy(cs);
    s->kind = kDrawSurfaceNone;
    return;
  }
  // The device scale lets callers draw in logical units. A zero or non-finite scale would put the
  // cairo surface into an error state, so such a value is skipped and the surface keeps the scale
  // cairo gave it.
  if (scale > 0 && std::isfinite(scale)) cairo_surface_set_device_scale(cs, scale, scale);
  s->cairoSurface = cs;
  s->kind = kind;
}

// Runs before cairo is asked for memory. A size that rounded to 0 or exceeds the limit on either
// side leaves the error text and kind none in the record.
bool SizeAcceptable(DrawSurface* s) {
  if (s->pixelWidth <= 0 || s->pixelHeight <= 0 || s->pixelWidth > kMaxCairoSide ||
      s->pixelHeight > kMaxCairoSide) {
    s->error = cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE);
    s->kind = kDrawSurfaceNone;
    return false;
  }
  return true;
}

DrawSurface* CreatePrimaryImage(void* owner, double w, double h, double scale, int format,
                                int32_t kind) {
  DrawSurface* s = NewRecord(w, h, scale);
  s->primary = true;
  s->ownerWindow = owner;
  if (!SizeAcceptable(s)) return s;
  const cairo_format_t f = ImageFormat(format);
  if (f == CAIRO_FORMAT_INVALID) {
    s->error = cairo_status_to_string(CAIRO_STATUS_INVALID_FORMAT);
    return s;
  }
  Adopt(s, cairo_image_surface_create(f, s->pixelWidth, s->pixelHeight), kind, scale);
  return s;
}

}  // namespace

// Rounds up so that a partly covered last pixel still gets storage: 100.5 units at scale 1.5 give
// 150.75, hence 151. Zero, negative, NaN and infinite products give 0, which the size checks
// refuse, and finite products too large for the type are capped at its maximum. The tests come
// before the cast because converting an out-of-range double to an integer is undefined.
int32_t DrawSurfacePixelSize(double logical, double scale) {
  const double v = std::ceil(logical * scale);
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

namespace {
// Borrowed: this code stores the pointer and does not delete it. While it is null,
// GLContext::Create and MakeCurrent fail.
GpuDevice* gGpuDevice = nullptr;

GpuRenderer* RendererOf(const DrawSurface* s) {
  return s ? static_cast<GpuRenderer*>(s->nvgContext) : nullptr;
}
}  // namespace

void SetGpuDevice(GpuDevice* device) { gGpuDevice = device; }
GpuDevice* GetGpuDevice() { return gGpuDevice; }

// Clears the handles before anything can fail, so a failed call leaves no stale context behind for
// MakeCurrent or Destroy to act on.
bool GLContext::Create(GLContext* gl, void* window) {
  if (!gl) return false;
  gl->context = nullptr;
  gl->currentDC = nullptr;
  gl->renderer = nullptr;
  gl->window = window;
  if (!gGpuDevice || !window) return false;
  if (!gGpuDevice->CreateContext(gl, window)) {
    gl->context = nullptr;
    gl->renderer = nullptr;
    return false;
  }
  // Both handles are required even when the device reports success, since later calls use the
  // context and the renderer separately.
  return gl->context && gl->renderer;
}

bool GLContext::MakeCurrent(GLContext* gl) {
  return gl && gl->context && gGpuDevice && gGpuDevice->MakeCurrent(gl);
}

void GLContext::Release(GLContext* gl) {
  if (gl && gl->context && gGpuDevice) gGpuDevice->ReleaseCurrent(gl);
}

DrawSurface* DrawSurface::CreateImage(void* owner, double w, double h, double scale, int format) {
  return CreatePrimaryImage(owner, w, h, scale, format, kDrawSurfaceImage);
}

DrawSurface* DrawSurface::CreateWindow(void* owner, double w, double h, double scale,
                                       int format) {
  return CreatePrimaryImage(owner, w, h, scale, format, kDrawSurfaceWindow);
}

DrawSurface* DrawSurface::CreateGLWindow(GLContext* gl, void* owner, double w, double h,
                                         double scale) {
  DrawSurface* s = NewRecord(w, h, scale);
  s->primary = true;
  s->ownerWindow = owner;
  if (!GLContext::Create(gl, owner)) {
    s->kind = kDrawSurfaceNone;
    return s;
  }
  // Set before MakeCurrent so that, if that call fails, Destroy still finds the renderer in the
  // record and can release the context just created.
  s->nvgContext = gl->renderer;
  if (!GLContext::MakeCurrent(gl)) {
    s->kind = kDrawSurfaceNone;
    return s;
  }
  RecreateFramebuffer(s);
  return s;
}

// Also serves as first-time creation, so DestroyFramebuffer is called on records that have no
// framebuffer yet. The pixel size must be up to date in the record beforehand, and the kind
// afterwards tells whether creation worked.
void DrawSurface::RecreateFramebuffer(DrawSurface* s) {
  if (!s) return;
  GpuRenderer* r = RendererOf(s);
  if (!r) {
    s->kind = kDrawSurfaceNone;
    return;
  }
  r->DestroyFramebuffer(s);
  s->kind = r->CreateFramebuffer(s) ? kDrawSurfaceGL : kDrawSurfaceNone;
}

// On success the old record is gone and the caller must switch to the returned one. For a kind not
// handled here the result is null and the old record stays with the caller, untouched. Image and
// window surfaces start again with fresh pixels; the old drawing is not copied.
DrawSurface* DrawSurface::Resize(GLContext* gl, DrawSurface* old, double w, double h,
                                 double scale) {
  if (!old) return nullptr;
  // These are read first because Destroy deletes the record they live in.
  void* owner = old->ownerWindow;
  DrawSurfacePresentFn present = old->present;
  void* presentUser = old->presentUser;
  DrawSurface* s = nullptr;
  switch (old->kind) {
    case kDrawSurfaceImage:
      Destroy(gl, old);
      s = CreateImage(owner, w, h, scale, 0);
      break;
    case kDrawSurfaceWindow:
      Destroy(gl, old);
      s = CreateWindow(owner, w, h, scale, 0);
      break;
    case kDrawSurfaceGL:
    case kDrawSurfaceMetal: {
      // The copy carries over the renderer and the old framebuffer. The old record is then deleted
      // directly, since Destroy would also free the framebuffer and, for a primary surface, the GL
      // context that the copy still uses. RecreateFramebuffer releases the old framebuffer through
      // the copy.
      s = new DrawSurface(*old);
      s->logicalWidth = w;
      s->logicalHeight = h;
      s->scale = scale;
      s->pixelWidth = DrawSurfacePixelSize(w, scale);
      s->pixelHeight = DrawSurfacePixelSize(h, scale);
      delete old;  // the new record took over everything it owned
      RecreateFramebuffer(s);
      break;
    }
    default:
      return nullptr;
  }
  s->present = present;
  s->presentUser = presentUser;
  return s;
}

// Moves an image surface onto memory supplied by the caller, keeping its contents and device
// scale. The steps that can fail come before the swap, so a false result leaves the surface and
// context as they were, and the caller still owns the data because release has not been called.
bool DrawSurface::MoveToPixels(DrawContext* context, DrawSurface* surface, unsigned char* data,
                               int stride, void (*release)(void*), void* releaseUser) {
  // Cairo identifies user data by the address of the key, so it has to be static; its contents are
  // not used.
  static cairo_user_data_key_t releaseKey;
  if (!surface || !data || !surface->primary || !surface->cairoSurface ||
      (surface->kind != kDrawSurfaceImage && surface->kind != kDrawSurfaceWindow) ||
      cairo_surface_get_type(surface->cairoSurface) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  // A context drawing on another surface would be redirected by the swap below. A null context is
  // accepted and just skips that part.
  if (context && context->target != surface) return false;
  cairo_surface_t* old = surface->cairoSurface;
  const cairo_format_t format = cairo_image_surface_get_format(old);
  const int w = cairo_image_surface_get_width(old);
  const int h = cairo_image_surface_get_height(old);
  // Cairo needs rows that start on 4-byte boundaries. For 100 ARGB32 pixels the minimum is 400
  // bytes: 404 passes, 402 does not.
  if (stride < cairo_format_stride_for_width(format, w) || stride % 4 != 0) return false;
  cairo_surface_t* cs = cairo_image_surface_create_for_data(data, format, w, h, stride);
  if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(cs);
    return false;
  }
  cairo_t* cr = nullptr;
  if (context && context->cairo) {
    // The new cairo context starts in cairo's default state; transform, clip, source and saved
    // states of the old one are not carried over.
    cr = cairo_create(cs);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(cr);
      cairo_surface_destroy(cs);
      return false;
    }
  }
  // Attached after the other steps that can fail, because from here on destroying the new surface
  // calls release. After success, cairo calls it when the last reference to the surface is
  // dropped.
  if (release && cairo_surface_set_user_data(cs, &releaseKey, releaseUser, release) !=
                     CAIRO_STATUS_SUCCESS) {
    if (cr) cairo_destroy(cr);
    cairo_surface_destroy(cs);
    return false;
  }
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(old, &sx, &sy);
  cairo_surface_set_device_scale(cs, sx, sy);
  // Flushing completes pending drawing before the bytes are read directly; the later mark_dirty
  // call tells cairo that the new surface's memory was written behind its back.
  cairo_surface_flush(old);
  const unsigned char* from = cairo_image_surface_get_data(old);
  const int fromStride = cairo_image_surface_get_stride(old);
  // The two strides may differ, so just the used part of each row is copied. With 100 ARGB32
  // pixels and a target stride of 512, 400 bytes move and the 112 padding bytes stay untouched.
  const size_t rowBytes = static_cast<size_t>(cairo_format_stride_for_width(format, w));
  if (from) {
    for (int row = 0; row < h; ++row)
      std::memcpy(data + static_cast<size_t>(row) * static_cast<size_t>(stride),
                  from + static_cast<size_t>(row) * static_cast<size_t>(fromStride), rowBytes);
  }
  cairo_surface_mark_dirty(cs);
  if (cr) {
    cairo_destroy(context->cairo);
    context->cairo = cr;
  }
  surface->cairoSurface = cs;
  cairo_surface_destroy(old);
  return true;
}

// The layer takes the model's back end but its own size and scale. It is not primary, so
// destroying it leaves the shared GL context alone.
DrawSurface* DrawSurface::CreateSimilar(DrawSurface* model, double w, double h, double scale) {
  DrawSurface* s = NewRecord(w, h, scale);
  s->primary = false;
  if (!model) return s;
  s->kind = model->kind;
  if (model->kind == kDrawSurfaceGL || model->kind == kDrawSurfaceMetal) {
    s->nvgContext = model->nvgContext;
    RecreateFramebuffer(s);
    return s;
  }
  if (!model->cairoSurface) {
    s->kind = kDrawSurfaceNone;
    return s;
  }
  if (model->kind == kDrawSurfaceQuartz) {
    s->kind = kDrawSurfaceNone;
    return s;
  }
  if (!SizeAcceptable(s)) return s;
  const int32_t kind = s->kind;
  if (model->kind == kDrawSurfaceImage) {
    Adopt(s, cairo_surface_create_similar_image(model->cairoSurface, CAIRO_FORMAT_ARGB32,
                                                s->pixelWidth, s->pixelHeight),
          kind, scale);
  } else {
    // cairo sizes similar surfaces in the model's user units (it multiplies by the model's
    // device scale); divide it out so the layer gets exactly its own pixel size.
    double mx = 1, my = 1;
    // For a model scale of 2, a layer 300 pixels wide is requested as 150 units. The negated
    // comparisons below also catch NaN, which would otherwise spoil the division.
    cairo_surface_get_device_scale(model->cairoSurface, &mx, &my);
    if (!(mx > 0)) mx = 1;
    if (!(my > 0)) my = 1;
    cairo_surface_t* cs = cairo_surface_create_similar(
        model->cairoSurface, CAIRO_CONTENT_ALPHA, static_cast<int>(std::ceil(s->pixelWidth / mx)),
        static_cast<int>(std::ceil(s->pixelHeight / my)));
    Adopt(s, cs, kind, scale);
  }
  return s;
}

// Wraps the caller's pixels for the back end of the given context. On cairo the memory is used in
// place, and on the GPU Flush reads it again, so it must stay valid as long as the record is in
// use.
DrawSurface* DrawSurface::CreateForPixels(DrawContext* context, uint32_t* pixels, int w, int h,
                                          int stride, double scale) {
  DrawSurface* s = NewRecord(w, h, scale);
  s->pixels = pixels;
  s->pixelsWidth = w;
  s->pixelsHeight = h;
  s->pixelsStride = stride;
  if (context && context->backend == kDrawBackendNanoVG && context->nvg) {
    if (!pixels || w <= 0 || h <= 0 || stride < 4 * w) return s;
    GpuRenderer* r = static_cast<GpuRenderer*>(context->nvg);
    s->nvgContext = r;
    s->nvgImage = r->CreateImage(pixels, w, h, stride);
    if (s->nvgImage > 0) s->kind = kDrawSurfaceGLPixels;
    return s;
  }
  if (!context || context->backend != kDrawBackendCairo) return s;
  if (!pixels || w <= 0 || h <= 0 || w > kMaxCairoSide || h > kMaxCairoSide ||
      stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w)) {
    s->error = cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE);
    return s;
  }
  cairo_surface_t* cs = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, w, h, stride);
  const cairo_status_t st = cairo_surface_status(cs);
  if (st != CAIRO_STATUS_SUCCESS) {
    s->error = cairo_status_to_string(st);
    cairo_surface_destroy(cs);
    return s;
  }
  // The scale here means units per pixel, the inverse of the device scale: 200 pixels at 0.5 get a
  // device scale of 2 and cover 100 units, matching the size NewRecord computed. Zero is skipped
  // to avoid dividing by it.
  if (scale != 0) cairo_surface_set_device_scale(cs, 1.0 / scale, 1.0 / scale);
  s->cairoSurface = cs;
  s->kind = kDrawSurfacePixels;
  return s;
}

// On the GPU, true means that pixels were uploaded again or a framebuffer had to be rebuilt; a
// framebuffer that is still valid needs no work and gives false. On cairo, or with a null context,
// it completes pending drawing.
bool DrawSurface::Flush(DrawContext* context, DrawSurface* surface) {
  if (!surface) return false;
  if (context && context->backend == kDrawBackendNanoVG) {
    GpuRenderer* r = static_cast<GpuRenderer*>(context->nvg);
    if (!r) return false;
    if (surface->kind == kDrawSurfaceGLPixels && surface->nvgImage > 0) {
      r->UpdateImage(surface->nvgImage, surface->pixels, surface->pixelsWidth,
                     surface->pixelsHeight, surface->pixelsStride);
      return true;
    }
    if (surface->kind == kDrawSurfaceGL || surface->kind == kDrawSurfaceMetal) {
      // Set first because RecreateFramebuffer takes the renderer from the record, not from the
      // context.
      surface->nvgContext = r;
      if (!r->FramebufferValid(surface)) {
        RecreateFramebuffer(surface);
        return true;
      }
    }
    return false;
  }
  if (!surface->cairoSurface) return false;
  cairo_surface_flush(surface->cairoSurface);
  return true;
}

// GPU objects go first, while their context still exists, then the context if this surface owns
// it, then the cairo surface and the record. Null for gl is accepted, but then the GL context is
// not destroyed here.
void DrawSurface::Destroy(GLContext* gl, DrawSurface* surface) {
  if (!surface) return;
  if (GpuRenderer* r = RendererOf(surface)) {
    // A primary surface whose context cannot be made current lost it: the renderer then frees
    // only its own records.
    if (surface->primary) GLContext::MakeCurrent(gl);
    if (surface->kind == kDrawSurfaceGLPixels && surface->nvgImage > 0)
      r->DeleteImage(surface->nvgImage);
    else
      r->DestroyFramebuffer(surface);
    // The window's surface owns the context and its renderer.
    if (surface->primary && gl && gl->renderer == r && gGpuDevice) gGpuDevice->DestroyContext(gl);
  }
  // Drops the record's reference; a cairo context still drawing on the surface keeps it alive
  // until that context is destroyed too.
  if (surface->cairoSurface) cairo_surface_destroy(surface->cairoSurface);
  surface->cairoSurface = nullptr;
  delete surface;
}
