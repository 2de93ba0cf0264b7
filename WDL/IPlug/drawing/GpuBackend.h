#pragma once
// The hardware back end as the drawing layer sees it: two interfaces that a GPU library
// implements and installs once per process (SetGpuDevice), so that the surfaces and the
// drawing context can draw on the GPU without this layer knowing OpenGL or the window system.
//
// A GPU drawing context keeps its whole drawing state (path, transform, line and font
// settings, clip) in a cairo context over a 1x1 image surface that is never painted on: the
// renderer reads the path and the settings from it when a path is filled, stroked or text is
// shown, so both back ends share one state model and measure text alike.

#include <cstdint>

#include <cairo/cairo.h>

class DrawContext;
class DrawSurface;
class GLContext;

// The vector renderer of one OpenGL context. Every call runs on the GUI thread with the
// renderer's context current (the frame bracket makes it current).
class GpuRenderer {
 public:
  virtual ~GpuRenderer() = default;

  // (Re)makes the framebuffer of a GPU surface at its pixel size, cleared to transparent;
  // false when none can be made (the surface keeps no framebuffer).
  virtual bool CreateFramebuffer(DrawSurface* surface) = 0;
  virtual void DestroyFramebuffer(DrawSurface* surface) = 0;
  // False when the surface's framebuffer has lost its storage.
  virtual bool FramebufferValid(const DrawSurface* surface) = 0;

  // Images over caller pixels (32 bits a pixel, bytes R, G, B, A, premultiplied). Ids > 0.
  virtual int32_t CreateImage(const uint32_t* pixels, int width, int height, int stride) = 0;
  virtual void UpdateImage(int32_t image, const uint32_t* pixels, int width, int height,
                           int stride) = 0;
  virtual void DeleteImage(int32_t image) = 0;

  // Frame bracket of a context drawing into a GPU surface. EndFrame of a primary surface
  // presents the frame to its window.
  virtual void BeginFrame(DrawContext* context) = 0;
  virtual void EndFrame(DrawContext* context, int x, int y, int w, int h) = 0;

  // Paint the context's current path (kept in its cairo state) with its source: filled with
  // an extra alpha factor, or stroked with the state's line settings.
  virtual void Fill(DrawContext* context, double alpha) = 0;
  virtual void Stroke(DrawContext* context) = 0;
  // Glyphs of the state's current scaled font at user-space positions.
  virtual void ShowGlyphs(DrawContext* context, const cairo_glyph_t* glyphs, int count) = 0;

  // Reads the surface's pixels (rows top first, premultiplied ARGB32 as cairo keeps them);
  // false when the surface has no framebuffer.
  virtual bool ReadPixels(const DrawSurface* surface, uint32_t* out, int stride) = 0;
  // Number of OpenGL errors seen since the renderer was made (checked after every frame).
  virtual int ErrorCount() const = 0;
};

// The window system's side: OpenGL 3.2 core contexts for windows.
class GpuDevice {
 public:
  virtual ~GpuDevice() = default;
  // Makes an OpenGL 3.2 core context for the window and its renderer; false leaves none.
  virtual bool CreateContext(GLContext* gl, void* window) = 0;
  virtual void DestroyContext(GLContext* gl) = 0;
  // Makes the context current on its window; false when the context was lost.
  virtual bool MakeCurrent(GLContext* gl) = 0;
  virtual void ReleaseCurrent(GLContext* gl) = 0;
  // Shows the back buffer of the window.
  virtual void SwapBuffers(GLContext* gl) = 0;
};

// The process's GPU device (nullptr: no GPU back end; every GPU surface then reports kind 0).
// Installed by the window layer before any window opens. GUI thread.
void SetGpuDevice(GpuDevice* device);
GpuDevice* GetGpuDevice();
