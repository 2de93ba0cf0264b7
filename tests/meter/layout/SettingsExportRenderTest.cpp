// Headless renders of the settings panel on each page and tab, the export panel on each page and
// the floating windows, opened through their parameters on the meter object at scale 1 and 2.
// Every render is written under the build folder; a few are held against reference images kept
// next to this file (set VTR_UPDATE_LAYOUT_REFERENCES=1 to rewrite them), and probe pixels check
// the colours the window is designed with.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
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
#include "tests/meter/layout/LayoutTestWindow.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

using layouttest::View;
using layouttest::Views;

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

// The brightest pixel (by channel sum) in a GUI box.
uint32_t BrightestIn(cairo_surface_t* s, const Rect& box, float scale)
{
  uint32_t best = 0;
  int bestSum = -1;
  for (int y = static_cast<int>(box.T * scale); y < static_cast<int>(box.B * scale); ++y)
    for (int x = static_cast<int>(box.L * scale); x < static_cast<int>(box.R * scale); ++x)
    {
      const uint32_t p = Pixel(s, x, y);
      const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
      if (sum > bestSum)
      {
        bestSum = sum;
        best = p;
      }
    }
  return best;
}

void ExpectNear(uint32_t pixel, int r, int g, int b, int tolerance, const char* what)
{
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), r, tolerance) << what;
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), g, tolerance) << what;
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), b, tolerance) << what;
}

class PanelRender : public ::testing::TestWithParam<int>
{
};

// The share of differing pixels inside box (GUI units at scale 1).
double DifferingShareIn(cairo_surface_t* a, cairo_surface_t* b, const Rect& box)
{
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
    return 1.0;
  long differing = 0, total = 0;
  for (int y = std::max(0, static_cast<int>(box.T)); y < std::min(h, static_cast<int>(box.B)); ++y)
    for (int x = std::max(0, static_cast<int>(box.L)); x < std::min(w, static_cast<int>(box.R)); ++x)
    {
      ++total;
      const uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 24)
        {
          ++differing;
          break;
        }
    }
  return total ? static_cast<double>(differing) / static_cast<double>(total) : 1.0;
}

TEST_P(PanelRender, EveryPageTabAndWindowRendersAtScaleOneAndTwo)
{
  const float scale = static_cast<float>(GetParam());
  vtrtest::SimulatedClock clock;
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(gui, nullptr);
  gui->SetGUIScale(scale);
  gui->Resize(static_cast<int>(1390 * scale), static_cast<int>(630 * scale));
  gui->OpenWindow(nullptr);
  layouttest::PinDesignWindow(*meter, scale);
  for (const View& view : Views())
  {
    SCOPED_TRACE(view.name);
    layouttest::ShowView(*meter, *gui, clock, view);
    gui->SetAllControlsDirty(false);
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
    cairo_surface_t* surface = gui->GetSurface();
    const std::string file = view.name + "_x" + std::to_string(GetParam());
    ASSERT_EQ(cairo_surface_write_to_png(surface, (OutDir() + file + ".png").c_str()), CAIRO_STATUS_SUCCESS);

    const auto at = [&](float x, float y) { return Pixel(surface, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    const bool panel = view.name.rfind("settings_", 0) == 0 || view.name.rfind("export_", 0) == 0;
    if (panel)
    {
      // The panel covers the right edge over its full height (its body differs from the
      // empty window beside it), and its header strip is lighter than its body.
      EXPECT_NE(at(1380, 300), at(700, 300)) << "the panel covers the right edge";
      EXPECT_NE(at(1080, 25), at(1080, 300)) << "header strip";
    }

    // Texts in their colours: titles #FAFAFA, the version and build lines (180, 180, 180).
    if (view.name == "window_changelog")
      ExpectNear(BrightestIn(surface, Rect(600, 50, 790, 80), scale), 250, 250, 250, 6, "CHANGELOG title");
    if (view.name == "settings_help")
    {
      ExpectNear(BrightestIn(surface, Rect(1170, 586, 1290, 599), scale), 180, 180, 180, scale > 1 ? 12 : 40,
                 "build line");
      ExpectNear(BrightestIn(surface, Rect(1160, 557, 1300, 583), scale), 250, 250, 250, 12, "version line");
    }
    if (view.name.rfind("settings_", 0) == 0 && view.name != "settings_help")
      ExpectNear(BrightestIn(surface, Rect(1330, 586, 1380, 599), scale), 180, 180, 180, scale > 1 ? 12 : 40,
                 "version footer");

    if (view.reference && GetParam() == 1)
    {
      // Only the panel or window is compared: what lies behind belongs to other regions.
      const Rect box = panel ? Rect(1070, 0, 1390, 605) : Rect(350, 20, 1040, 560);
      const std::string ref = ReferencePath(view.name);
      if (std::getenv("VTR_UPDATE_LAYOUT_REFERENCES"))
      {
        std::filesystem::create_directories(std::filesystem::path(ref).parent_path());
        cairo_surface_t* crop = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(box.W()),
                                                           static_cast<int>(box.H()));
        cairo_t* cr = cairo_create(crop);
        cairo_set_source_surface(cr, surface, -box.L, -box.T);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(crop, ref.c_str());
        cairo_surface_destroy(crop);
      }
      cairo_surface_t* kept = cairo_image_surface_create_from_png(ref.c_str());
      EXPECT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS) << ref;
      if (cairo_surface_status(kept) == CAIRO_STATUS_SUCCESS)
      {
        // The kept image is the box alone: compare it with the same box of the render.
        cairo_surface_t* crop = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(box.W()),
                                                           static_cast<int>(box.H()));
        cairo_t* cr = cairo_create(crop);
        cairo_set_source_surface(cr, surface, -box.L, -box.T);
        cairo_paint(cr);
        cairo_destroy(cr);
        EXPECT_LT(DifferingShareIn(crop, kept, Rect(0, 0, box.W(), box.H())), 0.005) << "differs from " << ref;
        cairo_surface_destroy(crop);
      }
      cairo_surface_destroy(kept);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelRender, ::testing::Values(1, 2));

}  // namespace
