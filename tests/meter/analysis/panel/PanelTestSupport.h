#pragma once
// The whole meter with its window-less GUI opened at GUI scale 1 or 2, the animations on a
// simulated clock, PNG output under the build folder, pixel probes in GUI units, the message
// boxes collected, and waiting for the analysis job.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "kit/GuiTestFixtures.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/normalization/MeasuredLoudness.h"

namespace paneltest {

inline std::vector<std::string>& Messages()
{
  static std::vector<std::string> messages;
  return messages;
}

// The messages other than the first-run question of the news panel, which may come with any
// window tick of a fresh installation.
inline std::vector<std::string> MessagesOtherThanTheUpdateQuestion()
{
  std::vector<std::string> kept;
  for (const std::string& m : Messages())
    if (m.rfind("Enable Automatic Update Checks?", 0) != 0)
      kept.push_back(m);
  return kept;
}

inline void CaptureMessage(const char* caption, const char* text)
{
  Messages().push_back(std::string(caption) + ": " + text);
}

// Collects the message boxes for its lifetime.
struct MessageCapture
{
  MessageBoxSink previous;
  MessageCapture() : previous(SetMessageBoxSink(&CaptureMessage)) { Messages().clear(); }
  ~MessageCapture() { SetMessageBoxSink(previous); }
};

struct MeterWindow
{
  vtrtest::SimulatedClock clock;  // before the meter: its animations start on the simulated clock
  MessageCapture messages;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
  float scale = 1.0f;

  explicit MeterWindow(float guiScale = 1.0f) : meter(std::make_unique<Vantrel_Loudness_Meter>()), scale(guiScale)
  {
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    gui->SetGUIScale(guiScale);
    gui->Resize(static_cast<int>(1390 * guiScale), static_cast<int>(630 * guiScale));
    gui->OpenWindow(nullptr);
    // The meter arranges its window to the stored size when it opens: the panels are tested in
    // the whole design window.
    if (IGraphicsResize* corner = meter->GetResizeControl())
    {
      corner->SetWindowSize(1390.0f, 630.0f);
      corner->SetGuiScale(guiScale);
      corner->ApplyWindowSize();
    }
    gui->SetMouseOverEvents(true);
    // A window draws its first frame before anyone can drop a file on it; that frame applies
    // the histogram-mode default, whose mode change would reset a measurement made before it.
    gui->Tick();
  }
  ~MeterWindow()
  {
    if (gui)
      gui->CloseWindow();
  }
  // An opaque backdrop over the meter's own controls, so that renders show only what the test
  // attaches after it.
  void Backdrop()
  {
    struct Fill : IControl
    {
      Fill() : IControl(Rect(0, 0, 1390, 630), -1) {}
      void Draw(IGraphics* g) override { g->FillRect(Color(255, 49, 51, 53), mDrawRect); }
    };
    gui->AttachControl(new Fill());
  }
  template <class T>
  T* Attach(T* control)
  {
    return static_cast<T*>(gui->AttachControl(control));
  }
  void Frame(int ms = 6)
  {
    clock.AdvanceMs(ms);
    gui->Tick();
  }
  // Frames of 24 ms: the animations are timed by the clock, and every visible frame of the drop
  // panel repaints the whole window.
  void RunMs(int ms, int step = 24)
  {
    for (int t = 0; t < ms; t += step)
      Frame(step);
  }
  void RepaintAll()
  {
    gui->Tick();
    gui->SetAllControlsDirty(true);
    gui->Tick();
  }
  // GUI points to window pixels for the window's entry points.
  float Px(float v) const { return v * scale; }
  uint32_t Rgb(float x, float y)
  {
    cairo_surface_t* s = gui->GetSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
    EXPECT_TRUE(px >= 0 && py >= 0 && px < cairo_image_surface_get_width(s) && py < cairo_image_surface_get_height(s))
        << "probe (" << x << ", " << y << ") lies outside the window";
    if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(s) || py >= cairo_image_surface_get_height(s))
      return 0;
    return reinterpret_cast<const uint32_t*>(data + static_cast<int>(y * scale) * stride)[static_cast<int>(x * scale)] &
           0xFFFFFFu;
  }
  // Writes the window to <build>/analysis-renders/<name>@<scale>x.png.
  std::string WritePng(const std::string& name)
  {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "analysis-renders";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + "@" + std::to_string(static_cast<int>(scale)) + "x.png")).string();
    cairo_surface_write_to_png(gui->GetSurface(), path.c_str());
    return path;
  }
  // Ticks the window until the job's queue is empty (false after 60 s).
  bool WaitForJob(const FileAnalysisJob& job)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (job.IsJobPending())
    {
      if (std::chrono::steady_clock::now() > end)
        return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Frame();
    return true;
  }
  double Integrated() { return ReadMeasuredLoudness(meter->GetEngine()).integrated; }
};

// Share of the window's pixels that differ by more than tolerance in a channel from the
// reference PNG tests/meter/analysis/panel/reference/<name>.png (1 when it is missing or has
// another size).
inline double ShareDifferingFromReference(MeterWindow& w, const std::string& name, int tolerance = 24)
{
  const std::string path = std::string(VTR_SOURCE_DIR) + "/tests/meter/analysis/panel/reference/" + name + ".png";
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path.c_str());
  cairo_surface_t* now = w.gui->GetSurface();
  cairo_surface_flush(now);
  double share = 1.0;
  if (cairo_surface_status(ref) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(ref) == cairo_image_surface_get_width(now) &&
      cairo_image_surface_get_height(ref) == cairo_image_surface_get_height(now))
  {
    const int width = cairo_image_surface_get_width(now), height = cairo_image_surface_get_height(now);
    long differing = 0;
    for (int y = 0; y < height; ++y)
    {
      const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) + y * cairo_image_surface_get_stride(ref));
      const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(now) + y * cairo_image_surface_get_stride(now));
      for (int x = 0; x < width; ++x)
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((a[x] >> shift) & 0xFF) - static_cast<int>((b[x] >> shift) & 0xFF)) > tolerance)
          {
            ++differing;
            break;
          }
    }
    share = static_cast<double>(differing) / (static_cast<double>(width) * height);
  }
  cairo_surface_destroy(ref);
  return share;
}

// Channel distance of two RGB values.
inline int RgbDistance(uint32_t a, uint32_t b)
{
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return d;
}

inline uint32_t Rgb(int r, int g, int b)
{
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

}  // namespace paneltest
