#pragma once
// A meter with its window opened headless, driven as the window's timer and paint handler do.
#include <cairo/cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "kit/GuiTestFixtures.h"
#include "kit/TemporaryHome.h"

namespace layouttest
{

// Puts the home folder variables back as they were (TemporaryHome leaves them on its folder).
class HomeVariables
{
public:
  HomeVariables()
  {
    for (int i = 0; i < 3; ++i)
      if (const char* v = std::getenv(kNames[i]))
        mValues[i] = v;
  }
  ~HomeVariables()
  {
    for (int i = 0; i < 3; ++i)
      setenv(kNames[i], mValues[i].c_str(), 1);
  }

private:
  static constexpr const char* kNames[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  std::string mValues[3];
};

// Every window starts from a home of its own, so that no test sees the settings another left.

// Gives the meter's window the design size (1390 x 630 points) at the GUI scale, as the resize
// corner applies a size.
inline void PinDesignWindow(Vantrel_Loudness_Meter& meter, float scale)
{
  if (IGraphicsResize* corner = meter.GetResizeControl())
  {
    corner->SetWindowSize(1390.0f, 630.0f);
    corner->SetGuiScale(scale);
    corner->ApplyWindowSize();
  }
}

// The views the window tests open one after the other: the window with every overlay closed,
// each settings page and tab, each export page and tab, and the floating windows, each by the
// parameters that open it.
struct View
{
  std::string name;
  std::vector<std::pair<int, double>> params;
  bool reference = false;  // held against a kept reference image (scale 1)
};

inline std::vector<View> Views()
{
  std::vector<View> v;
  v.push_back({"closed", {}, false});
  const char* pages[] = {"loudness", "dynamics", "peak", "targets", "analyze", "normalize", "advanced", "help"};
  for (int p = 0; p < 8; ++p)
  {
    if (p == 0)
    {
      const char* tabs[] = {"algo", "colors", "options"};
      for (int t = 0; t < 3; ++t)
        v.push_back({std::string("settings_loudness_") + tabs[t],
                     {{ParameterIndex::SettingsPanelOpen, 1}, {ParameterIndex::SettingsPage, 0}, {ParameterIndex::LoudnessSettingsTab, t}}, t == 1});
    }
    else if (p == 2)
    {
      const char* tabs[] = {"algo", "options"};
      for (int t = 0; t < 2; ++t)
        v.push_back({std::string("settings_peak_") + tabs[t],
                     {{ParameterIndex::SettingsPanelOpen, 1}, {ParameterIndex::SettingsPage, 2}, {ParameterIndex::TruePeakSettingsTab, t}}, false});
    }
    else
      v.push_back({std::string("settings_") + pages[p], {{ParameterIndex::SettingsPanelOpen, 1}, {ParameterIndex::SettingsPage, p}}, p == 7});
  }
  const char* exportPages[] = {"export", "range", "content", "dolby"};
  for (int p = 0; p < 4; ++p)
    v.push_back({std::string("export_") + exportPages[p], {{ParameterIndex::ExportPanelOpen, 1}, {ParameterIndex::ExportPage, p}}, p == 3});
  v.push_back({"export_dolby_ebu", {{ParameterIndex::ExportPanelOpen, 1}, {ParameterIndex::ExportPage, 3}, {ParameterIndex::DolbyCsvWarningTab, 1}}, false});
  v.push_back({"window_file_analysis", {{ParameterIndex::FileAnalysisPanelOpen, 1}}, false});
  v.push_back({"window_changelog", {{ParameterIndex::ShowChangelog, 1}}, true});
  return v;
}

// Closes every overlay and window, then opens the view through its parameters, letting every
// animation run to its end after each step: 0.9 s, longer than every panel, page and window
// animation. Every tick runs the timers and animations; every tenth also paints, which starts
// the fades that begin in a draw.
inline void ShowView(Vantrel_Loudness_Meter& meter, IGraphicsHeadless& gui, vtrtest::SimulatedClock& clock,
                     const View& view)
{
  const auto settle = [&] {
    for (int i = 0; i < 150; ++i)
    {
      clock.AdvanceMs(6);
      if (i % 10 == 9)
        gui.Tick();
      else
      {
        Rect dirty;
        gui.CollectDirtyRect(dirty);
      }
    }
  };
  for (int index : {ParameterIndex::SettingsPanelOpen, ParameterIndex::ExportPanelOpen,
                    ParameterIndex::FileAnalysisPanelOpen, ParameterIndex::ShowChangelog})
    meter.SetParamAndNotify(index, 0, kParamChangeFromGui);
  settle();
  for (auto [index, value] : view.params)
    meter.SetParamAndNotify(index, value, kParamChangeFromGui);
  settle();
}

struct MeterWindow
{
  explicit MeterWindow(float scale = 1.0f, double rate = 48000.0)
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    meter->SetChannelBufferCounts(2, 2);
    meter->SetSampleRate(rate);
    meter->ResetDsp();
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    corner = meter->GetResizeControl();
    gui->OpenWindow(nullptr);
    corner->RestoreWindowSize();
    meter->GuiOpened();
    SetScale(scale);
  }
  ~MeterWindow()
  {
    meter->GuiClosed();
  }
  void SetScale(float scale)
  {
    corner->SetGuiScale(scale);
    corner->ApplyWindowSize();
  }
  void Set(int index, double value) { meter->SetParamAndNotify(index, value, kParamChangeFromGui); }
  // Applies what the arrangement left for the next tick, then draws the whole window.
  void Render(int ticks = 3)
  {
    if (corner->GetApplyPending())
      corner->ApplyWindowSize();
    // Every animation runs to its end first.
    for (int i = 0; i < 100; ++i)
    {
      clock.AdvanceMs(6);
      gui->Tick();
    }
    gui->SetAllControlsDirty(false);
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  }
  float Width() const { return corner->GetDesignWidth(); }
  float Height() const { return corner->GetDesignHeight(); }
  // ARGB of the pixel under GUI point (x, y).
  uint32_t Pixel(float x, float y) const
  {
    cairo_surface_t* s = gui->GetSurface();
    cairo_surface_flush(s);
    const float k = gui->GetGUIScale();
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(data + static_cast<int>(y * k) * stride)[static_cast<int>(x * k)] | 0xFF000000u;
  }
  std::string WritePng(const std::string& name) const
  {
    const std::string path = name + ".png";
    cairo_surface_write_to_png(gui->GetSurface(), path.c_str());
    return path;
  }

  HomeVariables homeVariables;
  vtrtest::TemporaryHome home{"vtr-layout"};
  vtrtest::SimulatedClock clock;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
  IGraphicsResize* corner = nullptr;
};

// Every pixel of the window's surface, row by row.
inline std::vector<uint32_t> Surface(MeterWindow& w)
{
  cairo_surface_t* s = w.gui->GetSurface();
  cairo_surface_flush(s);
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint32_t> px;
  px.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  return px;
}

// What the window shows: each paint presents only its rects (the X window copies those to the
// screen); pixels a control painted outside them are never seen.
struct Screen
{
  std::vector<uint32_t> pixels;
  void Present(MeterWindow& w, int paintsBefore)
  {
    if (w.gui->GetPaintCount() == paintsBefore)
      return;
    const std::vector<uint32_t> now = Surface(w);
    const size_t width = static_cast<size_t>(cairo_image_surface_get_width(w.gui->GetSurface()));
    if (pixels.size() != now.size())
      pixels = now;
    for (int k = 0; k < w.gui->GetLastPaintRectCount(); ++k)
    {
      const Rect& r = w.gui->GetLastPaintRects()[k];
      for (size_t y = static_cast<size_t>(r.T); y < static_cast<size_t>(r.B); ++y)
        for (size_t x = static_cast<size_t>(r.L); x < static_cast<size_t>(r.R); ++x)
          pixels[y * width + x] = now[y * width + x];
    }
  }
};

}  // namespace layouttest
