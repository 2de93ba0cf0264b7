#pragma once
// Drawing surfaces: the targets a DrawContext draws onto (image, PDF and SVG surfaces through
// cairo, layers similar to another surface, caller pixel buffers used as paint sources).
// Every function here runs on the thread that owns the drawing (the GUI thread for windows,
// the export's thread for reports) and never blocks.

#include <cstdint>
#include <string>

#include <cairo/cairo.h>

// Kind codes of a DrawSurface.
enum DrawSurfaceKind : int32_t {
  kDrawSurfaceNone = 0,     // creation failed, or empty
  kDrawSurfaceImage = 1,    // cairo image surface
  kDrawSurfaceWindow = 2,   // cairo surface presented to a window
  kDrawSurfaceQuartz = 3,   // another platform; never produced here
  kDrawSurfacePdf = 4,      // cairo PDF surface
  kDrawSurfaceSvg = 5,      // cairo SVG surface
  kDrawSurfacePixels = 6,   // cairo image over a caller's pixel buffer (paint source only)
  kDrawSurfaceGL = 7,       // OpenGL framebuffer (vector renderer)
  kDrawSurfaceMetal = 8,    // another platform; never produced here
  kDrawSurfaceGLPixels = 9  // vector-renderer image over a caller's pixel buffer
};

class DrawContext;
class DrawSurface;

class GpuRenderer;

// The window's OpenGL context holder. Contexts come from the process's GPU device
// (GpuBackend.h); without one no context is ever made and every GPU surface reports kind 0.
class GLContext {
 public:
  void* context = nullptr;    // the GL context of the window
  void* currentDC = nullptr;  // the drawable held by the last make-current step
  void* display = nullptr;    // the window system connection of the window (set by its owner)
  void* window = nullptr;     // the window the context draws into
  GpuRenderer* renderer = nullptr;  // the vector renderer of the context (owned by the device)

  // Returns true when an OpenGL 3.2 core context was made for the window; false leaves no
  // context. GUI thread.
  static bool Create(GLContext* gl, void* window);
  // Makes the context current (true) / releases it. False when there is no context or it was
  // lost.
  static bool MakeCurrent(GLContext* gl);
  static void Release(GLContext* gl);
};

// Presents a rectangle (pixels) of a window surface; set by the window code that owns the
// surface. `user` is the value stored next to it in the surface.
using DrawSurfacePresentFn = void (*)(DrawSurface* surface, void* user, int x, int y, int w, int h);

class DrawSurface {
 public:
  double logicalWidth = 0;   // design units
  double logicalHeight = 0;
  double scale = 0;          // device pixels per design unit
  int32_t pixelWidth = 0;    // ceil(logical x scale)
  int32_t pixelHeight = 0;
  void* ownerWindow = nullptr;  // the window of window, image and GPU window surfaces
  bool primary = false;         // presents to a window
  uint32_t* pixels = nullptr;   // caller's 32-bit pixels (kinds 6 and 9)
  int32_t pixelsWidth = 0;
  int32_t pixelsHeight = 0;
  int32_t pixelsStride = 0;     // bytes per row
  int32_t smooth = 0;           // set: bilinear filtering when painted as a source
  int32_t kind = kDrawSurfaceNone;
  cairo_surface_t* cairoSurface = nullptr;  // owned (kinds 1-6)
  void* nvgContext = nullptr;   // vector-renderer context (kinds 7-9)
  void* framebuffer = nullptr;  // owned framebuffer record (kinds 7/8)
  int32_t nvgImage = 0;         // image id (kind 9)
  // Why creation failed (cairo's status text), empty when the surface was made.
  std::string error;
  // Presentation of window surfaces (set by the window code), nullptr elsewhere.
  DrawSurfacePresentFn present = nullptr;
  void* presentUser = nullptr;

  // Returns a new primary image surface of the given logical size and scale; format is a cairo
  // image format (0 ARGB32, 1 RGB24, 2 A8, anything else invalid). Sizes cairo cannot allocate
  // give a record of kind 0 whose `error` says why. Never returns nullptr.
  static DrawSurface* CreateImage(void* ownerWindow, double width, double height, double scale,
                                  int format);
  // Returns a new primary window surface (kind 2): pixels the window code presents through
  // `present`. Failure as for CreateImage.
  static DrawSurface* CreateWindow(void* ownerWindow, double width, double height, double scale,
                                   int format);
  // Returns a new primary GPU window surface; kind 0 when no OpenGL context can be made (the
  // caller then falls back to an image surface).
  static DrawSurface* CreateGLWindow(GLContext* gl, void* ownerWindow, double width,
                                     double height, double scale);
  // Returns the replacement of a primary surface at a new size and scale and destroys the old
  // one (image and window kinds are recreated as ARGB32); nullptr for other kinds.
  static DrawSurface* Resize(GLContext* gl, DrawSurface* old, double width, double height,
                             double scale);
  // Moves a primary image or window surface onto pixel memory the caller provides (the window
  // code's memory shared with the display server, so frames need no copy before they are
  // shown): the pixels are copied over, the format, size and device scale stay, and `context`
  // (null, or the context drawing on the surface, outside a frame) draws on the new pixels.
  // `data` holds pixelHeight rows of `stride` bytes and must stay valid until `release`
  // (optional) is called with `releaseUser`, once the surface no longer uses it (destroyed,
  // resized or moved again). Returns false, changing nothing and never calling `release`, for
  // other kinds, a stride too small for the width, or when cairo refuses the memory.
  static bool MoveToPixels(DrawContext* context, DrawSurface* surface, unsigned char* data,
                           int stride, void (*release)(void*), void* releaseUser);
  // Returns a new off-screen layer drawn with the model's back end: an ARGB32 image for image
  // models, an alpha-content similar surface for other cairo models.
  static DrawSurface* CreateSimilar(DrawSurface* model, double width, double height,
                                    double scale);
  // Returns a paint source over 32-bit premultiplied ARGB pixels the caller keeps alive.
  // A scale of 0 leaves the device scale at 1.
  static DrawSurface* CreateForPixels(DrawContext* context, uint32_t* pixels, int width,
                                      int height, int stride, double scale);
  // Returns true when the surface's content was flushed (cairo) or uploaded / recreated (GPU)
  // before use as a source; false for a null surface or one without content.
  static bool Flush(DrawContext* context, DrawSurface* surface);
  // Makes a new framebuffer at the current pixel size (GPU kinds); kind 0 when that fails.
  static void RecreateFramebuffer(DrawSurface* surface);
  // Frees the surface and everything it owns. Accepts nullptr.
  static void Destroy(GLContext* gl, DrawSurface* surface);
};

// Returns ceil(logical x scale) as int32, 0 for values that are not finite or not positive and
// INT32_MAX for values beyond it (such sizes are refused by the creators).
int32_t DrawSurfacePixelSize(double logical, double scale);
