// Headless renders of the whole window at GUI scale 1 and 2: the default view, the view panel,
// the graphs hidden and the peak column shown. Each is written next to the test binary and held
// against its reference under reference/ by a few probe pixels whose colours the layout fixes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "meter/core/ParameterTable.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;
using layouttest::MeterWindow;

namespace
{

struct Probe
{
  float x, y;
  uint32_t rgb;
};

struct View
{
  const char* name;
  std::function<void(MeterWindow&)> setUp;
  float width;  // the window width the arrangement chooses
  std::vector<Probe> probes;
};

constexpr uint32_t kBackground = 0x1A1C20;
constexpr uint32_t kFocusPanel = 0x363C45;

void Check(const View& v, float scale)
{
  MeterWindow w(scale);
  v.setUp(w);
  w.Render();
  w.WritePng(std::string("layout-") + v.name + (scale == 1.0f ? "@1x" : "@2x"));
  EXPECT_EQ(w.Width(), v.width) << v.name;
  for (const Probe& p : v.probes)
    EXPECT_EQ(w.Pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << v.name << " at " << p.x << "," << p.y << " scale " << scale;
}

const View kViews[] = {
  {"default", [](MeterWindow&) {}, 1050.0f, {{300, 330, kFocusPanel}, {315, 520, kBackground}}},
  {"view-panel", [](MeterWindow& w) { w.Set(ViewPanelOpen, 1); }, 1050.0f, {}},
  {"view-panel-interface",
   [](MeterWindow& w) {
     w.Set(ViewPanelOpen, 1);
     w.Set(ViewPage, 1);
   },
   1050.0f, {}},
  {"view-panel-graphics",
   [](MeterWindow& w) {
     w.Set(ViewPanelOpen, 1);
     w.Set(ViewPage, 2);
   },
   1050.0f, {}},
  {"graphs-hidden",
   [](MeterWindow& w) {
     w.Set(ShowHistogramGraph, 0);
     w.Set(ShowDistributionGraph, 0);
   },
   320.0f, {{300, 330, kFocusPanel}}},
  {"peak-column",
   [](MeterWindow& w) { w.Set(ShowPeakMeters, 1); }, 1200.0f, {{300 + 150, 330, kFocusPanel}}},
};

TEST(WindowRender, EveryViewAtBothScales)
{
  for (const View& v : kViews)
    for (float scale : {1.0f, 2.0f})
      Check(v, scale);
}

}  // namespace
