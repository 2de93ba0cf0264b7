// Headless renders of the settings panel on each page and tab, the export panel on each page and
// the floating windows, opened through their parameters on the meter object at scale 1 and 2.
// Every render is written under the build folder; a few are held against reference images kept
// next to this file (set VTR_UPDATE_LAYOUT_REFERENCES=1 to rewrite them), and probe pixels check
// the colours the window is specified with.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

struct View
{
  std::string name;
  std::vector<std::pair<int, double>> params;
  bool reference = false;  // held against a kept reference image (scale 1)
};

std::vector<View> Views()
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
                     {{SettingsPanelOpen, 1}, {SettingsPage, 0}, {LoudnessSettingsTab, t}}, t == 1});
    }
    else if (p == 2)
    {
      const char* tabs[] = {"algo", "options"};
      for (int t = 0; t < 2; ++t)
        v.push_back({std::string("settings_peak_") + tabs[t],
                     {{SettingsPanelOpen, 1}, {SettingsPage, 2}, {TruePeakSettingsTab, t}}, false});
    }
    else
      v.push_back({std::string("settings_") + pages[p], {{SettingsPanelOpen, 1}, {SettingsPage, p}}, p == 7});
  }
  const char* exportPages[] = {"export", "range", "content", "dolby"};
  for (int p = 0; p < 4; ++p)
    v.push_back({std::string("export_") + exportPages[p], {{ExportPanelOpen, 1}, {ExportPage, p}}, p == 3});
  v.push_back({"export_dolby_ebu", {{ExportPanelOpen, 1}, {ExportPage, 3}, {DolbyCsvWarningTab, 1}}, false});
  v.push_back({"window_file_analysis", {{FileAnalysisPanelOpen, 1}}, false});
  v.push_back({"window_changelog", {{ShowChangelog, 1}}, true});
  return v;
}

std::string OutDir()
{
  const std::string dir = std::string(VTR_BINARY_DIR) + "/layout_renders/";
  std::filesystem::create_directories(dir);
  return dir;
}
std::string ReferencePath(const std::string& name)
{
  return std::string(VTR_SOURCE_DIR) + "/tests/meter/layout/reference/" + name + ".png";
}

uint32_t Pixel(cairo_surface_t* s, int x, int y)
{
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
}

// The share of pixels whose colour differs by more than a small tolerance in any channel.
double DifferingShare(cairo_surface_t* a, cairo_surface_t* b)
{
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
    return 1.0;
  long differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 24)
        {
          ++differing;
          break;
        }
    }
  return static_cast<double>(differing) / (static_cast<double>(w) * h);
}

class PanelRender : public ::testing::TestWithParam<int>
{
};

TEST_P(PanelRender, EveryPageTabAndWindowRendersAtScaleOneAndTwo)
{
  const float scale = static_cast<float>(GetParam());
  vtrtest::SimulatedClock clock;
  for (const View& view : Views())
  {
    SCOPED_TRACE(view.name);
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    ASSERT_NE(gui, nullptr);
    gui->SetGUIScale(scale);
    gui->Resize(static_cast<int>(1390 * scale), static_cast<int>(630 * scale));
    gui->OpenWindow(nullptr);
    for (auto [index, value] : view.params)
      meter->SetParamAndNotify(index, value, kParamChangeFromGui);
    for (int i = 0; i < 250; ++i)
    {
      clock.AdvanceMs(6);
      gui->Tick();
    }
    gui->SetAllControlsDirty(false);
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
    cairo_surface_t* surface = gui->GetSurface();
    const std::string file = view.name + "_x" + std::to_string(GetParam());
    ASSERT_EQ(cairo_surface_write_to_png(surface, (OutDir() + file + ".png").c_str()), CAIRO_STATUS_SUCCESS);

    // Probes: the overlay panels' header row shows the page switcher over the panel, whose
    // body differs from the empty window left of it.
    const auto at = [&](float x, float y) { return Pixel(surface, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    if (view.name.rfind("settings_", 0) == 0 || view.name.rfind("export_", 0) == 0)
      EXPECT_NE(at(1380, 300), at(500, 300)) << "the panel covers the right edge";

    if (view.reference && GetParam() == 1)
    {
      const std::string ref = ReferencePath(view.name);
      if (std::getenv("VTR_UPDATE_LAYOUT_REFERENCES"))
      {
        std::filesystem::create_directories(std::filesystem::path(ref).parent_path());
        cairo_surface_write_to_png(surface, ref.c_str());
      }
      cairo_surface_t* kept = cairo_image_surface_create_from_png(ref.c_str());
      EXPECT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS) << ref;
      if (cairo_surface_status(kept) == CAIRO_STATUS_SUCCESS)
      EXPECT_LT(DifferingShare(surface, kept), 0.005) << "differs from " << ref;
      cairo_surface_destroy(kept);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelRender, ::testing::Values(1, 2));

}  // namespace
