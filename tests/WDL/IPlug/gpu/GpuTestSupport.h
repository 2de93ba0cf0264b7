#pragma once
// The GPU back end under test: a private Xvfb with GLX, drawn by Mesa's software rasteriser
// (llvmpipe), one unmapped X window per canvas, and canvases that draw the same scene through
// the cairo image back end and the GPU back end for a pixel comparison.
#include <cairo/cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/GpuBackend.h"
#include "WDL/IPlug/gpu/GlxDevice.h"
#include "WDL/IPlug/platform/ChildProcess.h"
#include "tests/kit/XvfbServer.h"

namespace gputest {

// One Xvfb with the GLX extension for the whole test program (started on first use), drawn
// by Mesa's software rasteriser.
class GlxServer {
 public:
  static GlxServer& Get();
  // A server of its own; `glx` false starts it without the GLX extension.
  explicit GlxServer(bool glx);
  void* display() const { return mDisplay; }  // an X Display*, nullptr without a server
  const std::string& Name() const { return mName; }
  // Why there is no display ("" when there is one).
  const std::string& Problem() const { return mProblem; }
  ~GlxServer();

 private:
  std::unique_ptr<vtrtest::XvfbServer> mServer;
  std::string mName;
  std::string mProblem;
  void* mDisplay = nullptr;
  bool mShared = false;  // the program's one server: its display stays open to the end
};

// An unmapped window of the default visual (an X Window id); 0 on failure.
unsigned long MakeWindow(void* display, int w, int h);
void DestroyWindow(void* display, unsigned long window);

// A GPU surface over its own X window, with the device installed for the process.
class GpuCanvas {
 public:
  GpuCanvas(double w, double h, double scale) {
    void* d = GlxServer::Get().display();
    if (!d) return;
    device.reset(new GlxDevice(d));
    SetGpuDevice(device.get());
    window = MakeWindow(d, DrawSurfacePixelSize(w, scale), DrawSurfacePixelSize(h, scale));
    gl.display = d;
    surface = DrawSurface::CreateGLWindow(&gl, reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                                          w, h, scale);
    if (surface->kind == kDrawSurfaceGL) context = DrawContext::CreateForSurface(surface);
  }
  ~GpuCanvas() {
    if (context) DrawContext::Destroy(context);
    if (surface) DrawSurface::Destroy(&gl, surface);
    if (window) DestroyWindow(GlxServer::Get().display(), window);
    SetGpuDevice(nullptr);
  }
  GpuCanvas(const GpuCanvas&) = delete;
  GpuCanvas& operator=(const GpuCanvas&) = delete;

  bool Ready() const { return context && context->backend == kDrawBackendNanoVG; }
  const char* Problem() const {
    if (!GlxServer::Get().display()) return GlxServer::Get().Problem().c_str();
    return device ? device->LastError() : "no device";
  }
  // Pixels as cairo keeps them (premultiplied ARGB32, rows top first).
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> px(static_cast<size_t>(surface->pixelWidth) * surface->pixelHeight);
    gl.renderer->ReadPixels(surface, px.data(), surface->pixelWidth * 4);
    return px;
  }

  std::unique_ptr<GlxDevice> device;
  unsigned long window = 0;
  GLContext gl;
  DrawSurface* surface = nullptr;
  DrawContext* context = nullptr;
};

// Skips the test (with the reason) when no OpenGL 3.2 core context can be had here.
#define VTR_REQUIRE_GPU(canvas)                                                         \
  if (!(canvas).Ready())                                                                \
    GTEST_SKIP() << "no GLX OpenGL 3.2 core context: " << (canvas).Problem()

inline std::vector<uint32_t> CairoPixels(DrawSurface* s) {
  cairo_surface_flush(s->cairoSurface);
  const int w = cairo_image_surface_get_width(s->cairoSurface);
  const int h = cairo_image_surface_get_height(s->cairoSurface);
  const int stride = cairo_image_surface_get_stride(s->cairoSurface);
  const unsigned char* data = cairo_image_surface_get_data(s->cairoSurface);
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return px;
}

struct Difference {
  int maxChannel = 0;     // largest difference of one channel (0..255)
  double meanChannel = 0; // mean over every channel of every pixel
  double over8 = 0;       // share of pixels with a channel more than 8 apart
  double over32 = 0;      // share of pixels with a channel more than 32 apart
};

inline Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                          std::vector<uint32_t>* image) {
  Difference d;
  if (a.size() != b.size() || a.empty()) {
    d.maxChannel = 255;
    return d;
  }
  double sum = 0;
  size_t n8 = 0, n32 = 0;
  if (image) image->assign(a.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = static_cast<int>((a[i] >> shift) & 0xff), cb = static_cast<int>((b[i] >> shift) & 0xff);
      const int diff = ca > cb ? ca - cb : cb - ca;
      worst = std::max(worst, diff);
      sum += diff;
    }
    d.maxChannel = std::max(d.maxChannel, worst);
    if (worst > 8) ++n8;
    if (worst > 32) ++n32;
    // Difference image: black where equal, brighter red the larger the difference.
    if (image) {
      const uint32_t v = static_cast<uint32_t>(std::min(255, worst * 4));
      (*image)[i] = 0xff000000u | v << 16 | (v / 4) << 8;
    }
  }
  d.meanChannel = sum / (4.0 * a.size());
  d.over8 = static_cast<double>(n8) / a.size();
  d.over32 = static_cast<double>(n32) / a.size();
  return d;
}

inline void WritePng(const std::vector<uint32_t>& px, int w, int h, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = px[static_cast<size_t>(y) * w + x];
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

inline std::string OutputDir() {
  const std::string dir = std::string(VTR_BINARY_DIR) + "/gpu-compare";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace gputest
