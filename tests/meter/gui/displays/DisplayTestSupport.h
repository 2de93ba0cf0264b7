#pragma once
// A meter with its headless window for the display tests: controls are attached to the meter's
// own graphics object, the window is rendered tick by tick at a chosen scale, and pixels are read
// back (un-premultiplied) or written as PNG files under the build folder.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "kit/GuiTestFixtures.h"

namespace disptest {

struct Pixel
{
  int a = 0, r = 0, g = 0, b = 0;
};

// A filled rectangle under the controls, so that translucent drawing has a known background.
class Backdrop : public IControl
{
public:
  Backdrop(const Rect& r, const Color& c) : IControl(r), mColour(c) {}
  void Draw(IGraphics* g) override { g->FillRect(mColour, mDrawRect); }

private:
  Color mColour;
};

class MeterWindow
{
public:
  static constexpr Color kBackground{255, 26, 28, 32};

  MeterWindow() : meter(std::make_unique<Vantrel_Loudness_Meter>())
  {
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    if (gui)
      gui->AttachControl(new Backdrop(Rect(0, 0, 4000, 4000), kBackground));
    Render(100, 100, 1);  // opens the window: what the meter does on opening is done before a test
  }
  ~MeterWindow()
  {
    if (gui && gui->WindowIsOpen())
      gui->CloseWindow();
  }

  template <typename T>
  T* Attach(T* control)
  {
    gui->AttachControl(control);
    return control;
  }

  void Set(int index, double value) { meter->SetParamAndNotify(index, value, kParamChangeFromGui); }

  // Opens (or re-sizes) the window to width x height GUI units at `scale` and paints it fully.
  void Render(float width, float height, float scale)
  {
    if (!gui->WindowIsOpen())
    {
      gui->OpenWindow(nullptr);
      gui->Tick();  // the window's first tick applies what the meter restores on opening
    }
    // The window's size and scale belong to its resize control, which re-applies them.
    if (IGraphicsResize* resize = meter->GetResizeControl())
    {
      resize->SetGuiScale(scale);
      resize->ApplyWindowSize();
      gui->Tick();
    }
    else
    {
      gui->SetGUIScale(scale);
    }
    if (gui->Width() < width * scale || gui->Height() < height * scale)
      gui->Resize(static_cast<int>(std::max<float>(gui->Width(), width * scale)),
                  static_cast<int>(std::max<float>(gui->Height(), height * scale)));
    gui->SetAllControlsDirty(false);
    gui->Tick();
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  }
  // Another frame of the open window.
  void Frame() { gui->Tick(); }

  // The pixel at GUI point (x, y) of the last render (device pixel floor(x * scale)).
  Pixel At(float x, float y) const { return AtDevice(static_cast<int>(x * gui->GetGUIScale()), static_cast<int>(y * gui->GetGUIScale())); }
  Pixel AtDevice(int x, int y) const
  {
    Pixel p;
    cairo_surface_t* s = gui->GetSurface();
    if (!s)
      return p;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (x < 0 || y < 0 || x >= w || y >= h)
      return p;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
    p.a = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>((v >> 24) & 0xFF);
    const int pr = (v >> 16) & 0xFF, pg = (v >> 8) & 0xFF, pb = v & 0xFF;
    if (p.a > 0)
    {
      p.r = (pr * 255 + p.a / 2) / p.a;
      p.g = (pg * 255 + p.a / 2) / p.a;
      p.b = (pb * 255 + p.a / 2) / p.a;
    }
    return p;
  }
  // The pixel within 1.5 GUI units above or below (x, y) that differs most from the background:
  // thin lines straddle pixel rows.
  Pixel StrongestNear(float x, float y) const
  {
    const float s = gui->GetGUIScale();
    Pixel best = At(x, y);
    int bestDiff = -1;
    for (int dy = static_cast<int>(-1.5f * s); dy <= static_cast<int>(1.5f * s); ++dy)
    {
      const Pixel p = AtDevice(static_cast<int>(x * s), static_cast<int>(y * s) + dy);
      const int d = std::abs(p.r - kBackground.R) + std::abs(p.g - kBackground.G) + std::abs(p.b - kBackground.B);
      if (d > bestDiff)
      {
        bestDiff = d;
        best = p;
      }
    }
    return best;
  }
  // Number of device pixels in the GUI box whose colour differs from the background by more than
  // `threshold` (sum over the three channels; the faint scale lines differ by about 55).
  int Ink(const Rect& box, int threshold = 24) const
  {
    const float s = gui->GetGUIScale();
    int n = 0;
    for (int y = static_cast<int>(box.T * s); y < static_cast<int>(box.B * s); ++y)
      for (int x = static_cast<int>(box.L * s); x < static_cast<int>(box.R * s); ++x)
      {
        const Pixel p = AtDevice(x, y);
        if (std::abs(p.r - kBackground.R) + std::abs(p.g - kBackground.G) + std::abs(p.b - kBackground.B) > threshold)
          ++n;
      }
    return n;
  }

  // Writes the GUI box of the last render as build/display-renders/<name>.png; returns the path.
  std::string WritePng(const std::string& name, const Rect& box) const
  {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "display-renders";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    const float s = gui->GetGUIScale();
    const int w = static_cast<int>(box.W() * s), h = static_cast<int>(box.H() * s);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(gui->GetSurface(), &sx, &sy);
    cairo_scale(cr, sx, sy);  // copy device pixels one to one
    cairo_set_source_surface(cr, gui->GetSurface(), -box.L * s / sx, -box.T * s / sy);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(out, path.c_str());
    cairo_surface_destroy(out);
    return path;
  }

  // Compares the box with a reference PNG under tests/meter/gui/displays/reference: the share of
  // pixels whose channels differ by more than 8 (text edges may vary by a shade).
  double DifferenceFromReference(const std::string& name, const Rect& box) const
  {
    const std::string written = WritePng(name, box);
    const std::string ref = std::string(VTR_SOURCE_DIR) + "/tests/meter/gui/displays/reference/" + name + ".png";
    cairo_surface_t* a = cairo_image_surface_create_from_png(written.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(ref.c_str());
    double share = 1.0;
    if (cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
        cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b))
    {
      const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
          const uint32_t pa = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a))[x];
          const uint32_t pb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b))[x];
          for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)) > 8)
            {
              ++differing;
              break;
            }
        }
      share = static_cast<double>(differing) / (w * h);
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return share;
  }

  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
  vtrtest::SimulatedClock clock;
};

inline bool Near(const Pixel& p, int r, int g, int b, int tolerance = 3)
{
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline std::string Describe(const Pixel& p)
{
  return "(" + std::to_string(p.a) + ", " + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

}  // namespace disptest

namespace disptest {
inline bool PhaseFinished(const AnimationNode& node)
{
  return node.GetDirection() == 0 ? node.GetInTween().Finished() : node.GetOutTween().Finished();
}
}  // namespace disptest
