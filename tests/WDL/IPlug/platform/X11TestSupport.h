#pragma once
// Helpers of the X11 window tests: a GUI in a window on a private X server, helper programs run
// while the window's loop keeps serving events, and screenshots.
#include <cairo/cairo.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "WDL/IPlug/platform/ChildProcess.h"
#include "kit/GuiTestFixtures.h"
#include "kit/XvfbServer.h"

namespace vtrtest {

// A plug-in with an X11 GUI on server.
struct X11Gui {
  RecordingPlug plug;
  IGraphicsX11* gui;
  std::vector<std::string> log;
  std::string display;

  explicit X11Gui(const std::string& displayName) : gui(new IGraphicsX11(&plug)), display(displayName) {
    plug.SetGUI(gui);
    gui->SetDisplayName(displayName);
  }
  LogControl* Add(const char* name, const Rect& r, int param = -1) {
    return static_cast<LogControl*>(gui->AttachControl(new LogControl(&log, name, r, param)));
  }
  // Runs the loop for ms milliseconds.
  void Run(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) gui->RunOnce(5);
  }
  // Runs the loop until pred holds (true) or timeoutMs passes (false).
  bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      gui->RunOnce(5);
    }
    return pred();
  }
  // Runs argv on the display in a thread while the loop serves the window; returns its result.
  ChildResult RunTool(std::vector<std::string> argv, bool capture = false) {
    ChildResult result;
    bool done = false;
    setenv("DISPLAY", display.c_str(), 1);
    std::thread t([&] {
      result = RunChildProcess(argv, capture, 20000);
      done = true;
    });
    while (!done) gui->RunOnce(5);
    t.join();
    Run(30);
    return result;
  }
  bool Logged(const std::string& entry) const {
    for (const std::string& e : log)
      if (e == entry) return true;
    return false;
  }
};

// A screenshot of the root window as PNG (ImageMagick's import); the surface is null when it
// failed. The caller destroys it.
inline cairo_surface_t* Screenshot(const std::string& display, const std::string& pngPath) {
  setenv("DISPLAY", display.c_str(), 1);
  const ChildResult r = RunChildProcess({"import", "-display", display, "-window", "root", pngPath}, false, 20000);
  if (!r.exited || r.exitCode != 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_from_png(pngPath.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

inline uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  uint32_t v;
  std::memcpy(&v, d + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
  return v & 0xFFFFFF;
}

inline std::string FirstLineOf(const std::string& s) {
  const size_t nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

inline std::string OutputPath(const std::string& name) {
  return std::string(VTR_BINARY_DIR) + "/test-output/" + name;
}

}  // namespace vtrtest
