#pragma once
// A headless window for the controls' tests: the carried fonts with "OpenSans-SemiBold" as the
// default, a window opened at GUI scale 1 or 2, a control that draws through a function, PNG
// output under the build folder, and pixel probes in GUI units.
#include <cairo/cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "meter/core/ParameterTable.h"
#include "kit/GuiTestFixtures.h"

namespace ctltest {

// Draws through a function given the control's context.
class PaintControl : public IControl {
public:
  PaintControl(const Rect& r, std::function<void(PaintControl&, DrawContext&)> paint)
      : IControl(r, -1), mPaint(std::move(paint)) {}
  void Draw(IGraphics*) override {
    if (mDrawContext && mPaint) mPaint(*this, *mDrawContext);
  }

private:
  std::function<void(PaintControl&, DrawContext&)> mPaint;
};

// A plain filled control (a background, or something that lies under another control).
class FillControl : public IControl {
public:
  FillControl(const Rect& r, const Color& c) : IControl(r, -1), mColor(c) {}
  void Draw(IGraphics* g) override { g->FillRect(mColor, mDrawRect); }

private:
  Color mColor;
};

struct Window {
  vtrtest::SimulatedClock clock;
  vtrtest::HeadlessGui h;
  FontTable fonts;
  float scale = 1.0f;

  explicit Window(float guiScale = 1.0f, int width = 1390, int height = 630) : scale(guiScale) {
    InitParameterTable(h.plug);
    if (WindowRenderTarget* t = h.gui->GetRenderTarget()) {
      t->SetFontName("OpenSans-SemiBold");
      t->SetRenderMode(kRenderModeImage);
    }
    fonts.RegisterFonts(*h.gui);
    h.gui->SetGUIScale(guiScale);
    h.gui->Resize(static_cast<int>(width * guiScale), static_cast<int>(height * guiScale));
    h.gui->OpenWindow(nullptr);
    h.gui->SetMouseOverEvents(true);
  }
  // Pointer events at GUI points (the window takes pixels).
  void Over(float x, float y) { h.gui->OnMouseOver(x * scale, y * scale, MouseMod()); }
  void Click(float x, float y) {
    h.gui->OnMouseDown(x * scale, y * scale, MouseMod(true));
    h.gui->OnMouseUp(x * scale, y * scale, MouseMod(true));
  }
  void Leave() { h.gui->OnMouseLeave(); }
  IGraphicsHeadless& gui() { return *h.gui; }
  template <class T>
  T* Attach(T* control) { return static_cast<T*>(h.gui->AttachControl(control)); }
  // One GUI frame of 6 ms on the simulated clock.
  void Frame(int ms = 6) {
    clock.AdvanceMs(ms);
    h.gui->Tick();
  }
  void RunMs(int ms) {
    for (int t = 0; t < ms; t += 6) Frame(6);
  }
  // Everything repainted now.
  void RepaintAll() {
    h.gui->Tick();  // a pending window-size apply (which leaves every control clean) first
    h.gui->SetAllControlsDirty(true);
    h.gui->Tick();
  }
  // ARGB of the pixel under the GUI point (x, y).
  uint32_t Pixel(float x, float y) {
    cairo_surface_t* s = h.gui->GetSurface();
    cairo_surface_flush(s);
    const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(data + py * stride)[px];
  }
  uint32_t Rgb(float x, float y) { return Pixel(x, y) & 0x00FFFFFFu; }
  // Overwrites the pixel under the GUI point (a marker that only a repaint removes).
  void Mark(float x, float y, uint32_t argb) {
    cairo_surface_t* s = h.gui->GetSurface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    reinterpret_cast<uint32_t*>(data + static_cast<int>(y * scale) * stride)[static_cast<int>(x * scale)] = argb;
    cairo_surface_mark_dirty(s);
  }
  void SetParam(int index, double value) { h.plug.GetParam(index)->Set(value); }
  // Writes the window's pixels to <build>/control-renders/<name>.png and returns the path.
  std::string WritePng(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "control-renders";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    cairo_surface_write_to_png(h.gui->GetSurface(), path.c_str());
    return path;
  }
};

// Share of the pixels of the window that differ from the reference PNG under
// tests/meter/gui/controls/reference/ by more than tolerance in a channel (1 when the reference
// is missing or has another size).
inline double ShareDifferingFromReference(Window& w, const std::string& name, int tolerance = 24) {
  const std::string path = std::string(VTR_SOURCE_DIR) + "/tests/meter/gui/controls/reference/" + name + ".png";
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path.c_str());
  cairo_surface_t* now = w.gui().GetSurface();
  cairo_surface_flush(now);
  double share = 1.0;
  if (cairo_surface_status(ref) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(ref) == cairo_image_surface_get_width(now) &&
      cairo_image_surface_get_height(ref) == cairo_image_surface_get_height(now)) {
    const int width = cairo_image_surface_get_width(now), height = cairo_image_surface_get_height(now);
    long differing = 0;
    for (int y = 0; y < height; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) + y * cairo_image_surface_get_stride(ref));
      const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(now) + y * cairo_image_surface_get_stride(now));
      for (int x = 0; x < width; ++x)
        for (int shift : {0, 8, 16}) {
          const int ca = static_cast<int>((a[x] >> shift) & 0xFF), cb = static_cast<int>((b[x] >> shift) & 0xFF);
          if (std::abs(ca - cb) > tolerance) { ++differing; break; }
        }
    }
    share = static_cast<double>(differing) / (static_cast<double>(width) * height);
  }
  cairo_surface_destroy(ref);
  return share;
}

inline uint32_t Argb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Channel distance of two RGB values.
inline int RgbDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    d = std::max(d, ca > cb ? ca - cb : cb - ca);
  }
  return d;
}

}  // namespace ctltest
