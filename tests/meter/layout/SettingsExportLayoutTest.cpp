// The settings panel, the export panel and the floating windows as the layout builder leaves
// them on the meter object: every control of these regions in its attach order, with its class,
// rectangle, anchors, tooltip and group read from the tables next to this file; hidden and
// greyed controls never take the mouse; the pages render headless at scale 1 and 2.
#include <gtest/gtest.h>

#include <cairo/cairo.h>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "tests/meter/layout/LayoutTestWindow.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/Tabs.h"

using namespace ParameterIndex;

namespace {

struct Row
{
  std::string region;
  int index = 0;
  std::string cls;
  Rect rect;
  std::vector<int> anchors;
  std::string tooltip;
  std::string group;
};

std::string LayoutDir() { return std::string(VTR_SOURCE_DIR) + "/tests/meter/layout/"; }

std::vector<Row> ReadTable(const std::string& file)
{
  std::ifstream in(LayoutDir() + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line))
  {
    if (line.empty())
      continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t'))
      f.push_back(cell);
    EXPECT_EQ(f.size(), 10u) << file << ": " << line;
    if (f.size() != 10)
      continue;
    Row r;
    r.region = f[0];
    r.index = std::stoi(f[1]);
    r.cls = f[2];
    r.rect = Rect(std::stof(f[3]), std::stof(f[4]), std::stof(f[5]), std::stof(f[6]));
    if (f[7] != "-")
    {
      std::stringstream as(f[7]);
      std::string a;
      while (std::getline(as, a, ','))
        r.anchors.push_back(std::stoi(a));
    }
    r.tooltip = f[8] == "-" ? "" : f[8];
    r.group = f[9];
    rows.push_back(r);
  }
  return rows;
}

std::string ClassName(IControl* c)
{
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*c).name(), nullptr, nullptr, &status);
  std::string s = status == 0 && name ? name : typeid(*c).name();
  std::free(name);
  return s;
}

// The groups of these regions by the role names the tables use.
std::map<std::string, ControlGroup*> GroupRoles(MeterGroups& g)
{
  std::map<std::string, ControlGroup*> m = {
      {"settingsWindow", g.settingsWindow},       {"exportWindow", g.exportWindow},
      {"dialSettings", g.dialSettings},           {"dynamicsTargetOptions", g.dynamicsTargetOptions},
      {"normalizationHitRange", g.normalizationHitRange}, {"graphSavingOptions", g.graphSavingOptions},
      {"appOnlySettings", g.appOnlySettings},     {"customRange", g.customRange},
      {"imageExportOptions", g.imageExportOptions}, {"csvExportOptions", g.csvExportOptions},
      {"presetTargetsInfo", g.presetTargetsInfo}, {"fileAnalysisWindow", g.fileAnalysisWindow},
      {"changelogWindow", g.changelogWindow},     {"whatsNewWindow", g.whatsNewWindow},
  };
  auto add = [&](const char* name, auto& array) {
    for (size_t i = 0; i < array.size(); ++i)
      m[std::string(name) + "[" + std::to_string(i) + "]"] = array[i];
  };
  add("settingsPages", g.settingsPages);
  add("exportPages", g.exportPages);
  add("alertTabs", g.alertTabs);
  add("dolbyWarningTabs", g.dolbyWarningTabs);
  add("loudnessTabs", g.loudnessTabs);
  add("truePeakTabs", g.truePeakTabs);
  add("dolbyWarningOptions", g.dolbyWarningOptions);
  return m;
}

struct Placement
{
  ControlGroup* group = nullptr;
  const ControlGroupEntry* entry = nullptr;
};

void CollectPlacements(ControlGroup* group, std::map<IControl*, Placement>& out)
{
  for (const ControlGroupEntry& e : group->GetEntries())
    out[e.control] = {group, &e};
  for (ControlGroup* child : group->GetChildren())
    CollectPlacements(child, out);
}

int IndexOf(IGraphics& gui, IControl* c)
{
  for (int i = 0; i < gui.GetControlCount(); ++i)
    if (gui.GetControl(i) == c)
      return i;
  return -1;
}

class MeterLayoutFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    ASSERT_NE(gui, nullptr);
    // The panels are placed for the design window, 1390 points wide.
    layouttest::PinDesignWindow(*meter, 1.0f);
  }
  void Set(int index, double value) { meter->SetParamAndNotify(index, value, kParamChangeFromGui); }
  // Runs the window timer long enough for every panel, page and tab animation to end.
  void Settle()
  {
    for (int i = 0; i < 200; ++i)
    {
      clock.AdvanceMs(6);
      gui->Tick();
    }
  }

  vtrtest::SimulatedClock clock;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
};

// The tables of one run of consecutive regions, and the control the run starts with.
struct RegionRun
{
  std::vector<const char*> tables;
  IControl* first;
};

TEST_F(MeterLayoutFixture, EveryControlOfTheSettingsExportAndFloatingRegionsIsPlacedAsItsTableSays)
{
  MeterGroups& groups = meter->GetGroups();
  std::map<std::string, ControlGroup*> roles = GroupRoles(groups);
  for (const auto& [name, group] : roles)
    EXPECT_NE(group, nullptr) << name;
  ASSERT_NE(groups.settingsWindow, nullptr);
  ASSERT_NE(groups.exportWindow, nullptr);
  ASSERT_NE(groups.presetTargetsInfo, nullptr);

  std::map<IControl*, Placement> placements;
  CollectPlacements(groups.root, placements);

  const std::vector<RegionRun> runs = {
      {{"SettingsPanelControls.tsv", "SettingsDynamicsPeakControls.tsv", "SettingsTargetsControls.tsv",
        "SettingsAnalyzeNormalizeAdvancedControls.tsv", "SettingsHelpControls.tsv"},
       groups.settingsWindow->GetEntries().front().control},
      {{"ExportPanelControls.tsv", "DolbyWarningsControls.tsv"}, groups.exportWindow->GetEntries().front().control},
      {{"FloatingWindowsControls.tsv"}, groups.presetTargetsInfo->GetEntries().front().control},
  };
  int walked = 0;
  for (const RegionRun& run : runs)
  {
    int at = IndexOf(*gui, run.first);
    ASSERT_GE(at, 0);
    for (const char* table : run.tables)
    {
      const std::vector<Row> rows = ReadTable(table);
      ASSERT_FALSE(rows.empty()) << table;
      for (const Row& row : rows)
      {
        SCOPED_TRACE(row.region + " #" + std::to_string(row.index) + " " + row.cls);
        ASSERT_LT(at, gui->GetControlCount());
        IControl* c = gui->GetControl(at++);
        ++walked;
        EXPECT_EQ(ClassName(c), row.cls);
        // The window animation and the shadow reach 40 beyond the panel on each side (the slide
        // and the soft edge).
        Rect expected = row.rect;
        if (row.cls == "StartWindowAnimation" || row.cls == "WindowBackgroundShadow" ||
            row.cls == "EndWindowAnimation")
          expected = Rect(expected.L - 40, expected.T, expected.R + 40, expected.B);
        const Rect& r = c->GetDrawRect();
        EXPECT_FLOAT_EQ(r.L, expected.L);
        EXPECT_FLOAT_EQ(r.T, expected.T);
        EXPECT_FLOAT_EQ(r.R, expected.R);
        EXPECT_FLOAT_EQ(r.B, expected.B);
        const char* tip = c->GetTooltip();
        EXPECT_EQ(std::string(tip ? tip : ""), row.tooltip);
        auto p = placements.find(c);
        ASSERT_NE(p, placements.end()) << "in no group";
        ASSERT_TRUE(roles.count(row.group)) << row.group;
        EXPECT_EQ(p->second.group, roles[row.group]) << "group " << row.group;
        EXPECT_EQ(p->second.entry->anchors, row.anchors);
      }
    }
  }
  EXPECT_EQ(walked, 314);
}

TEST_F(MeterLayoutFixture, GroupAnchorsAndStartingVisibility)
{
  MeterGroups& g = meter->GetGroups();
  using A = std::vector<int32_t>;
  EXPECT_EQ(g.settingsWindow->GetGroupAnchors(), (A{4, 7}));
  EXPECT_EQ(g.exportWindow->GetGroupAnchors(), (A{4, 7}));
  for (ControlGroup* page : g.settingsPages)
    EXPECT_EQ(page->GetGroupAnchors(), (A{4}));
  for (ControlGroup* page : g.exportPages)
    EXPECT_TRUE(page->GetGroupAnchors().empty());
  EXPECT_EQ(g.presetTargetsInfo->GetGroupAnchors(), (A{6, 8}));
  for (ControlGroup* w : {g.fileAnalysisWindow, g.changelogWindow, g.whatsNewWindow})
    EXPECT_EQ(w->GetGroupAnchors(), (A{10, 9}));
  // The export panel is built closed; the applied defaults close the settings panel too.
  EXPECT_TRUE(g.exportWindow->IsHidden());
  EXPECT_TRUE(g.settingsWindow->IsHidden());
  // A fresh installation stores the marker and shows no what's-new window.
  EXPECT_TRUE(g.whatsNewWindow->IsHidden());
  // The command-line build greys the rows that only the standalone program uses.
  EXPECT_TRUE(g.appOnlySettings->IsGrayed());
}

TEST_F(MeterLayoutFixture, PanelsOpenAndCloseAndPagesAndTabsSlideThroughTheirAnimations)
{
  gui->SetGUIScale(1.0f);
  gui->Resize(1390, 630);
  gui->OpenWindow(nullptr);
  layouttest::PinDesignWindow(*meter, 1.0f);
  MeterGroups& g = meter->GetGroups();
  struct Panel
  {
    const char* name;
    int openParam, pageParam;
    ControlGroup* group;
  };
  for (const Panel& p : {Panel{"settings", SettingsPanelOpen, SettingsPage, g.settingsWindow},
                         Panel{"export", ExportPanelOpen, ExportPage, g.exportWindow}})
  {
    SCOPED_TRACE(p.name);
    auto* start = dynamic_cast<StartWindowAnimation*>(p.group->GetEntries().front().control);
    auto* end = dynamic_cast<EndWindowAnimation*>(p.group->GetEntries().back().control);
    auto* pagesStart = dynamic_cast<StartTabsAnimation*>(p.group->GetEntries()[7].control);
    ASSERT_TRUE(start && end && pagesStart);
    IControl* switcher = p.group->GetEntries()[5].control;  // the page name with its arrows

    Set(p.openParam, 1);
    EXPECT_LT(end->Visibility().GetValue(), 1.0) << "the opening runs";
    EXPECT_EQ(start->GetDirection(), -1) << "in from the right";
    Settle();
    EXPECT_EQ(end->Visibility().GetValue(), 1.0);
    EXPECT_EQ(start->SlideValue(), 1.0);
    EXPECT_FALSE(switcher->IsHidden());

    // The next page slides towards the right (+1), the previous one towards the left.
    Set(p.pageParam, 1);
    EXPECT_EQ(pagesStart->GetDirection(), 1);
    EXPECT_LT(pagesStart->SlideValue(), 1.0);
    Settle();
    EXPECT_EQ(pagesStart->SlideValue(), 1.0);
    Set(p.pageParam, 0);
    EXPECT_EQ(pagesStart->GetDirection(), -1);
    Settle();

    Set(p.openParam, 0);
    Settle();
    EXPECT_TRUE(end->IsFullyClosed());
    EXPECT_TRUE(switcher->IsHidden());
  }

  // A click on a tab right of the current one slides that page's tabs towards the right (+1),
  // one left of it towards the left.
  Set(SettingsPanelOpen, 1);
  Set(SettingsPage, 0);
  Settle();
  const auto& entries = g.settingsPages[0]->GetEntries();
  auto* strip = dynamic_cast<MultiTabs*>(entries[0].control);
  auto* tabsStart = dynamic_cast<StartTabsAnimation*>(entries[1].control);
  ASSERT_TRUE(strip && tabsStart);
  const Rect r = strip->GetTargetRect();
  const size_t before = tabsStart->SlideCount();
  gui->OnMouseDown(r.L + r.W() * 5 / 6, (r.T + r.B) / 2, MouseMod());  // OPTIONS
  gui->OnMouseUp(r.L + r.W() * 5 / 6, (r.T + r.B) / 2, MouseMod());
  EXPECT_EQ(meter->GetParam(LoudnessSettingsTab)->Value(), 2.0);
  EXPECT_GT(tabsStart->SlideCount(), before);
  EXPECT_EQ(tabsStart->GetDirection(), 1);
  Settle();
  EXPECT_EQ(tabsStart->SlideValue(), 1.0);
  EXPECT_TRUE(g.loudnessTabs[0]->IsHidden());
  EXPECT_FALSE(g.loudnessTabs[2]->IsHidden());
  gui->OnMouseDown(r.L + r.W() / 6, (r.T + r.B) / 2, MouseMod());  // ALGO
  gui->OnMouseUp(r.L + r.W() / 6, (r.T + r.B) / 2, MouseMod());
  EXPECT_EQ(tabsStart->GetDirection(), -1);
}

// Arriving on the DOLBY CSV page its content slides and fades in once, with the page: the
// DIAL / EBU strip (outside the page's own tab bracket) and the warning blocks (inside it) stand
// at one offset and one opacity in every frame of the page change. The nested bracket slides
// only when its own tabs change.
TEST_F(MeterLayoutFixture, ThePageChangeSlidesTheDolbyPageContentOnceAndItsTabsSlideItAlone)
{
  gui->SetGUIScale(1.0f);
  gui->Resize(1390, 630);
  gui->OpenWindow(nullptr);
  layouttest::PinDesignWindow(*meter, 1.0f);
  const MeterLayoutControls& c = meter->GetLayoutControls();
  ASSERT_TRUE(c.exportPagesStart && c.dolbyWarningTabsStart);
  // The green channel of the whole window after a full repaint.
  const auto repaint = [&] {
    gui->SetAllControlsDirty(true);
    gui->Tick();
    cairo_surface_t* surface = gui->GetSurface();
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    std::vector<std::vector<double>> green(static_cast<size_t>(h), std::vector<double>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
    {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                          y * cairo_image_surface_get_stride(surface));
      for (int x = 0; x < w; ++x)
        green[static_cast<size_t>(y)][static_cast<size_t>(x)] = (row[x] >> 8) & 0xFF;
    }
    return green;
  };
  using Picture = std::vector<std::vector<double>>;
  // Where a region of the page at rest stands in a frame of the slide: the whole-pixel shift dx
  // and the opacity a that best give frame - ground = a (rest moved by dx - ground), the ground
  // being the panel's flat colour right of everything.
  struct Fit
  {
    int dx = 0;
    double a = 0.0;
  };
  const auto fit = [](const Picture& rest, const Picture& frame, int x0, int x1, int y0, int y1) {
    const double ground = rest[static_cast<size_t>(y0)][1389];
    Fit best;
    double bestResidual = 1e300;
    for (int dx = -40; dx <= 8; ++dx)
    {
      double fr = 0.0, rr = 0.0, ff = 0.0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
          const double f = frame[static_cast<size_t>(y)][static_cast<size_t>(x)] - ground;
          const double r = rest[static_cast<size_t>(y)][static_cast<size_t>(x - dx)] - ground;
          fr += f * r;
          rr += r * r;
          ff += f * f;
        }
      const double a = rr > 0.0 ? fr / rr : 0.0;
      const double residual = ff - a * fr;
      if (residual < bestResidual)
      {
        bestResidual = residual;
        best = {dx, a};
      }
    }
    return best;
  };
  // The DIAL / EBU strip (1090..1370, 125..155) and the first warning block (1075..1385,
  // 175..285) with its caption, switch and knobs; columns 1100..1340, so that every shift
  // tried reads the picture at rest inside the window.
  const auto strip = [&](const Picture& rest, const Picture& frame) { return fit(rest, frame, 1100, 1340, 127, 153); };
  const auto block = [&](const Picture& rest, const Picture& frame) { return fit(rest, frame, 1100, 1340, 177, 283); };

  Set(ExportPanelOpen, 1);
  Set(ExportPage, 3);
  Settle();
  const Picture rest = repaint();
  EXPECT_EQ(strip(rest, rest).dx, 0);
  EXPECT_NEAR(block(rest, rest).a, 1.0, 1e-9);

  Set(ExportPage, 2);
  Settle();
  const size_t nestedSlides = c.dolbyWarningTabsStart->SlideCount();
  Set(ExportPage, 3);
  EXPECT_LT(c.exportPagesStart->SlideValue(), 1.0) << "the page slides in";
  EXPECT_EQ(c.dolbyWarningTabsStart->SlideCount(), nestedSlides) << "the page change slid the DIAL / EBU bracket too";
  int framesMoved = 0;
  for (int t = 12; t <= 300; t += 12)
  {
    clock.AdvanceMs(12);
    const Picture frame = repaint();
    const Fit s = strip(rest, frame), b = block(rest, frame);
    if (s.a < 0.2)
      continue;  // too faint to place
    if (s.dx != 0)
      ++framesMoved;
    EXPECT_LE(std::abs(b.dx - s.dx), 1) << "at " << t << " ms the strip stands " << s.dx << " px off, the block " << b.dx;
    EXPECT_NEAR(b.a, s.a, 0.08) << "at " << t << " ms the strip shows at " << s.a << ", the block at " << b.a;
    if (t == 48)
      cairo_surface_write_to_png(gui->GetSurface(), (std::filesystem::path(VTR_BINARY_DIR) / "dolby-page-arriving-48ms.png").c_str());
  }
  EXPECT_GT(framesMoved, 3) << "the page did not slide";
  Settle();

  // A click on EBU slides the warning blocks alone: the strip stays in place at full strength.
  const size_t before = c.dolbyWarningTabsStart->SlideCount();
  gui->OnMouseDown(1300, 140, MouseMod());
  gui->OnMouseUp(1300, 140, MouseMod());
  EXPECT_EQ(meter->GetParam(DolbyCsvWarningTab)->Value(), 1.0);
  EXPECT_GT(c.dolbyWarningTabsStart->SlideCount(), before);
  EXPECT_LT(c.dolbyWarningTabsStart->SlideValue(), 1.0);
  EXPECT_DOUBLE_EQ(c.exportPagesStart->SlideValue(), 1.0);
  clock.AdvanceMs(48);
  const Fit s = strip(rest, repaint());
  EXPECT_NE(c.dolbyWarningTabsStart->Offset(), 0.0);
  EXPECT_EQ(s.dx, 0);
  EXPECT_GT(s.a, 0.9) << "the strip faded with the tabs' content";
}

// Every part of the DOLBY CSV page fades as one while it arrives, at GUI scales 1 and 2: the
// DIAL / EBU strip and each of the three warning blocks (with their captions, greyed or not,
// switches and knobs) show at the same opacity in every frame of a page change, and the three
// blocks in every frame of a DIAL / EBU change. A control that put the opacity back to full
// after its own draw let everything drawn after it show at full strength from the first frame.
TEST_F(MeterLayoutFixture, EveryPartOfTheDolbyPageFadesTogether)
{
  using Picture = std::vector<std::vector<double>>;
  for (const int k : {1, 2})
  {
    SCOPED_TRACE("GUI scale " + std::to_string(k));
    gui->SetGUIScale(static_cast<float>(k));
    gui->Resize(1390 * k, 630 * k);
    gui->OpenWindow(nullptr);
    layouttest::PinDesignWindow(*meter, static_cast<float>(k));
    // The green channel of the whole window after a full repaint.
    const auto repaint = [&] {
      gui->SetAllControlsDirty(true);
      gui->Tick();
      cairo_surface_t* surface = gui->GetSurface();
      cairo_surface_flush(surface);
      const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
      Picture green(static_cast<size_t>(h), std::vector<double>(static_cast<size_t>(w)));
      for (int y = 0; y < h; ++y)
      {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                            y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < w; ++x)
          green[static_cast<size_t>(y)][static_cast<size_t>(x)] = (row[x] >> 8) & 0xFF;
      }
      return green;
    };
    // The opacity a that best gives frame - ground = a (rest shifted by the best whole-pixel dx -
    // ground) over a region given in GUI points, the ground being the panel's flat colour at
    // the window's right edge.
    const auto opacity = [&](const Picture& rest, const Picture& frame, int x0, int x1, int y0, int y1) {
      x0 *= k, x1 *= k, y0 *= k, y1 *= k;
      const double ground = rest[static_cast<size_t>(y0)][rest[0].size() - 1];
      double bestA = 0.0, bestResidual = 1e300;
      for (int dx = -20 * k; dx <= 4 * k; ++dx)
      {
        double fr = 0.0, rr = 0.0, ff = 0.0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
          {
            const double f = frame[static_cast<size_t>(y)][static_cast<size_t>(x)] - ground;
            const double r = rest[static_cast<size_t>(y)][static_cast<size_t>(x - dx)] - ground;
            fr += f * r;
            rr += r * r;
            ff += f * f;
          }
        const double a = rr > 0.0 ? fr / rr : 0.0;
        if (ff - a * fr < bestResidual)
        {
          bestResidual = ff - a * fr;
          bestA = a;
        }
      }
      return bestA;
    };
    const char* names[4] = {"the DIAL / EBU strip", "the first warning block", "the second warning block",
                            "the third warning block"};
    const int tops[4] = {127, 177, 297, 417}, bottoms[4] = {153, 283, 403, 523};
    const auto opacities = [&](const Picture& rest, const Picture& frame) {
      std::vector<double> a;
      for (int i = 0; i < 4; ++i)
        a.push_back(opacity(rest, frame, 1100, 1340, tops[i], bottoms[i]));
      return a;
    };

    Set(ExportPanelOpen, 1);
    Set(ExportPage, 3);
    Set(DolbyCsvWarningTab, 0);
    Settle();
    const Picture dial = repaint();
    Set(ExportPage, 2);
    Settle();

    // The page arrives: strip and blocks at one opacity.
    Set(ExportPage, 3);
    int midFade = 0;
    for (int t = 24; t <= 456; t += 24)
    {
      clock.AdvanceMs(24);
      const Picture frame = repaint();
      const std::vector<double> a = opacities(dial, frame);
      if (a[0] > 0.2 && a[0] < 0.8)
        ++midFade;
      for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(a[i], a[0], 0.08) << "at " << t << " ms " << names[i] << " shows at " << a[i] << ", " << names[0]
                                      << " at " << a[0];
      if (t == 48)
        cairo_surface_write_to_png(gui->GetSurface(), (std::filesystem::path(VTR_BINARY_DIR) /
                                                       ("dolby-page-fading-in-x" + std::to_string(k) + ".png")).c_str());
    }
    EXPECT_GT(midFade, 1) << "the page did not fade in";
    Settle();

    // A click on EBU: its three blocks fade in together.
    gui->OnMouseDown(1300.0f * k, 140.0f * k, MouseMod());
    gui->OnMouseUp(1300.0f * k, 140.0f * k, MouseMod());
    ASSERT_EQ(meter->GetParam(DolbyCsvWarningTab)->Value(), 1.0);
    std::vector<Picture> frames;
    for (int t = 24; t <= 456; t += 24)
    {
      clock.AdvanceMs(24);
      frames.push_back(repaint());
    }
    Settle();
    const Picture ebu = repaint();
    midFade = 0;
    for (size_t f = 0; f < frames.size(); ++f)
    {
      const int t = 24 * static_cast<int>(f + 1);
      const std::vector<double> a = opacities(ebu, frames[f]);
      if (a[1] > 0.2 && a[1] < 0.8)
        ++midFade;
      for (int i = 2; i < 4; ++i)
        EXPECT_NEAR(a[i], a[1], 0.08) << "EBU, at " << t << " ms " << names[i] << " shows at " << a[i] << ", "
                                      << names[1] << " at " << a[1];
    }
    EXPECT_GT(midFade, 1) << "the EBU blocks did not fade in";
    Set(DolbyCsvWarningTab, 0);
    Set(ExportPanelOpen, 0);
    Settle();
  }
}

TEST_F(MeterLayoutFixture, AGreyedDialGateIgnoresAPressThatWouldOpenIt)
{
  gui->SetGUIScale(1.0f);
  gui->Resize(1390, 630);
  gui->OpenWindow(nullptr);
  layouttest::PinDesignWindow(*meter, 1.0f);
  Set(SettingsPanelOpen, 1);
  Set(SettingsPage, 0);
  Set(LoudnessSettingsTab, 0);
  Set(DialReadouts, 0);
  Settle();
  ControlGroup* gate = meter->GetGroups().dialSettings;
  ASSERT_TRUE(gate->IsGrayed());
  IControl* knob = gate->GetEntries()[1].control;  // MIN DIALOG %
  const Rect r = knob->GetTargetRect();
  gui->OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  EXPECT_NE(gui->GetCapturedIdx(), IndexOf(*gui, knob));
  gui->OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  // With DIAL readouts on, the same press reaches the knob.
  Set(DialReadouts, 1);
  Settle();
  EXPECT_FALSE(knob->IsGrayed());
  gui->OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  EXPECT_EQ(gui->GetCapturedIdx(), IndexOf(*gui, knob));
  gui->OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
}

TEST_F(MeterLayoutFixture, HiddenOrGreyedControlsNeverTakeTheMouse)
{
  gui->SetGUIScale(1.0f);
  gui->Resize(1390, 630);
  gui->OpenWindow(nullptr);
  layouttest::PinDesignWindow(*meter, 1.0f);
  MeterGroups& g = meter->GetGroups();
  std::vector<IControl*> mine;
  std::map<IControl*, Placement> placements;
  for (ControlGroup* top : {g.settingsWindow, g.exportWindow, g.presetTargetsInfo, g.fileAnalysisWindow,
                            g.changelogWindow, g.whatsNewWindow})
    CollectPlacements(top, placements);
  for (auto& [c, p] : placements)
    mine.push_back(c);

  // Cases: the settings panel on the LOUDNESS ALGO tab with DIAL readouts off (its gate greyed),
  // on the NORMALIZE page without the target requirement, and the export panel's RANGE page
  // without a custom range and CONTENT with a CSV export.
  struct Case
  {
    const char* name;
    std::vector<std::pair<int, double>> params;
  };
  const std::vector<Case> cases = {
      {"loudness algo", {{SettingsPanelOpen, 1}, {SettingsPage, 0}, {LoudnessSettingsTab, 0}, {DialReadouts, 0}}},
      {"normalize", {{SettingsPanelOpen, 1}, {SettingsPage, 5}, {NormalizationRequireHittingTarget, 0}}},
      {"advanced", {{SettingsPanelOpen, 1}, {SettingsPage, 6}, {GraphSaving, 0}}},
      {"export range", {{ExportPanelOpen, 1}, {ExportPage, 1}, {ExportCustomRange, 0}}},
      {"export content", {{ExportPanelOpen, 1}, {ExportPage, 2}, {ExportFileType, 3}}},
      {"dolby", {{ExportPanelOpen, 1}, {ExportPage, 3}, {DolbyCsvWarningTab, 0}, {DolbyCsvWarning2Enabled, 0}}},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.name);
    for (auto [index, value] : k.params)
      Set(index, value);
    Settle();
    int probed = 0, greyed = 0;

    for (IControl* c : mine)
    {
      const bool hidden = c->IsHidden();
      const bool grey = c->IsGrayed();
      if (!hidden && !grey)
        continue;
      const Rect& r = c->GetTargetRect();
      if (r.R <= r.L || r.B <= r.T)
        continue;
      const float x = (r.L + r.R) / 2, y = (r.T + r.B) / 2;
      if (x < 0 || y < 0 || x >= 1390 || y >= 630)
        continue;
      // Presses, hovers and wheel turns all go to the topmost hit; hovering changes no setting,
      // so the state of the case holds for every probe.
      const int index = IndexOf(*gui, c);
      EXPECT_NE(gui->FindTopmostHit(x, y), index) << ClassName(c) << " hidden " << hidden << " greyed " << grey;
      gui->OnMouseOver(x, y, MouseMod());
      EXPECT_NE(gui->GetMouseOverIdx(), index) << ClassName(c);
      ++probed;
      greyed += (!hidden && grey) ? 1 : 0;
    }
    EXPECT_GT(probed, 20);
    EXPECT_GT(greyed, 0) << "the case greys something on screen";
    Set(SettingsPanelOpen, 0);
    Set(ExportPanelOpen, 0);
    Settle();
  }
}

}  // namespace
