// The control list of the main view walked against the tables of tests/meter/layout/*.tsv:
// every listed control is there, in order, with its rect, anchors and tooltip; and a hidden or
// greyed control never takes a press, even over an enabled one.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/VantrelMessageBox.h"
#include "meter/layout/GuiLayoutBuilder.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;

namespace
{

struct Row
{
  std::string region, cls, anchors, tooltip, group;
  Rect rect;
};

std::vector<Row> ReadTable(const std::string& name)
{
  std::ifstream in(std::string(VTR_SOURCE_DIR) + "/tests/meter/layout/" + name + ".tsv");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line))
  {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t'))
      f.push_back(cell);
    f.resize(10);
    rows.push_back({f[0], f[2], f[7], f[8], f[9], Rect(std::stof(f[3]), std::stof(f[4]), std::stof(f[5]), std::stof(f[6]))});
  }
  return rows;
}

std::string ClassOf(const IControl* c)
{
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*c).name(), nullptr, nullptr, &status);
  std::string out = status == 0 ? name : typeid(*c).name();
  std::free(name);
  return out;
}

// The entry of c and the group that holds it directly.
const ControlGroupEntry* EntryOf(const ControlGroup* g, const IControl* c, const ControlGroup** owner)
{
  for (const ControlGroupEntry& e : g->GetEntries())
    if (e.control == c)
    {
      *owner = g;
      return &e;
    }
  for (const ControlGroup* child : g->GetChildren())
    if (const ControlGroupEntry* e = EntryOf(child, c, owner))
      return e;
  return nullptr;
}

// The groups the meter keeps, by their role names in the tables.
std::map<std::string, const ControlGroup*> KeptGroups(const MeterGroups& g)
{
  return {{"RootGroup", g.root},
          {"TopBarRightButtonsGroup", g.settingsButtons},
          {"TopBarLeftButtonsGroup", g.viewButton},
          {"BottomBarMenusGroup", g.channelMenu},
          {"PeakMeterGroup", g.peakMeters},
          {"MetersReadoutsGroup", g.readouts},
          {"MeterBarsTriangleGroup", g.meterBarTypes[0]},
          {"MeterBarsMdsGroup", g.meterBarTypes[1]},
          {"MeterBarsMsGroup", g.meterBarTypes[2]},
          {"MeterBarsMomentaryGroup", g.meterBarTypes[3]},
          {"MeterBarsShortTermGroup", g.meterBarTypes[4]},
          {"TopShortTermReadoutGroup", g.shortTermReadout},
          {"TopIntegratedReadoutGroup", g.integratedReadout},
          {"IntegratedReadoutsGroup", g.normalReadouts},
          {"DialReadoutsGroup", g.dialReadouts},
          {"DistributionGroup", g.distribution},
          {"LoudnessDistributionGroup", g.distributionViews[0]},
          {"PlrDistributionGroup", g.distributionViews[1]},
          {"TruePeakDistributionGroup", g.distributionViews[2]},
          {"GraphGroup", g.historyGraph},
          {"LoudnessGraphGroup", g.graphViews[0]},
          {"DynamicsGraphGroup", g.graphViews[1]},
          {"TruePeakGraphGroup", g.graphViews[2]},
          {"ViewPanelGroup", g.viewWindow},
          {"ViewPageGroup", g.viewPages[0]},
          {"HistogramAndWindowGroup", g.windowSizeOptions},
          {"InterfacePageGroup", g.viewPages[1]},
          {"GraphicsPageGroup", g.viewPages[2]},
          {"TooltipBarGroup", g.tooltipBar}};
}

std::string AnchorsOf(const ControlGroupEntry* e)
{
  std::string s;
  for (int32_t a : e->anchors)
    s += (s.empty() ? "" : ",") + std::to_string(a);
  return s;
}

// Classes of the window whose controls are not in this build yet.
const std::set<std::string> kNotInThisBuild = {"BrowseFile", "RecalculateLoadingAnimation", "LoggerText",
                                               "LoggerDisplayControl", "NewsPannel", "FlappyBirdClone"};

// Finds row after control index `next` (class and rect) and checks its anchors, tooltip and
// group; returns the index after it.
int CheckRow(IGraphics& gui, const MeterGroups& groups, const Row& r, int next)
{
  int found = -1;
  for (int i = next; i < gui.GetControlCount() && found < 0; ++i)
  {
    IControl* c = gui.GetControl(i);
    // The panel markers and the panel shadow reach 40 points beyond the panel on either side.
    const Rect& d = c->GetDrawRect();
    const bool widened = d.T == r.rect.T && d.B == r.rect.B && d.L == r.rect.L - 40 && d.R == r.rect.R + 40;
    if (ClassOf(c) == r.cls && (d == r.rect || widened))
      found = i;
  }
  EXPECT_GE(found, 0) << r.region << " " << r.cls << " (" << r.rect.L << ", " << r.rect.T << ") not found after index " << next;
  if (found < 0)
    return next;
  IControl* c = gui.GetControl(found);
  const char* tip = c->GetTooltip();
  EXPECT_EQ(std::string(tip ? tip : ""), r.tooltip) << r.region << " " << r.cls << " at " << found;
  const ControlGroup* owner = nullptr;
  const ControlGroupEntry* e = nullptr;
  for (const ControlGroup* root : gui.GetGroups())
    if (!e)
      e = EntryOf(root, c, &owner);
  if (r.group.empty())
  {
    EXPECT_EQ(e, nullptr) << r.cls << " joins no group";
    return found + 1;
  }
  EXPECT_NE(e, nullptr) << r.cls;
  if (!e)
    return found + 1;
  EXPECT_EQ(AnchorsOf(e), r.anchors) << r.region << " " << r.cls << " at " << found;
  const auto kept = KeptGroups(groups);
  if (auto it = kept.find(r.group); it != kept.end())
  {
    EXPECT_EQ(owner, it->second) << r.region << " " << r.cls << " at " << found << " belongs to " << r.group;
  }
  return found + 1;
}

TEST(ControlWalk, MainViewControlsStandInTheTablesOrderWithRectAnchorsAndTooltip)
{
  layouttest::MeterWindow w;
  // The builder into a graphics object of its own: the rects as built, before any arrangement.
  IGraphicsHeadless gui(&w.meter->Plug());
  MeterGroups groups;
  MeterViewControls views;
  MeterLayoutControls controls;
  GuiLayoutBuilder(*w.meter, gui, groups, views, controls, MeterLayoutActions{}, false).Build();

  std::vector<Row> rows;
  for (const char* table : {"top_bottom_peak", "meters_readouts", "distribution_graphs"})
    for (const Row& r : ReadTable(table))
      if (r.region != "hide_bars")
        rows.push_back(r);
  for (const Row& r : ReadTable("top_bottom_peak"))
    if (r.region == "hide_bars")
      rows.push_back(r);
  ASSERT_GT(rows.size(), 50u);

  int next = 0, matched = 0;
  for (const Row& r : rows)
  {
    if (kNotInThisBuild.count(r.cls))
      continue;
    next = CheckRow(gui, groups, r, next);
    ++matched;
  }
  EXPECT_GT(matched, 100);

  // The view panel and the full-window layers come after the settings and export panels.
  for (const char* table : {"view_panel", "full_window"})
    for (const Row& r : ReadTable(table))
      if (!kNotInThisBuild.count(r.cls))
        next = CheckRow(gui, groups, r, next);
  // The message box is the last control; the hidden groups of the layout start hidden.
  IControl* messageBox = controls.messageBox;
  EXPECT_EQ(gui.GetControl(gui.GetControlCount() - 1), messageBox);
  EXPECT_EQ(gui.GetMessageBoxControl(), messageBox);
  EXPECT_TRUE(gui.GetUseMessageBoxControl()) << "a window's messages show in the window";
  // The command-line tool never shows its window: its messages stay with the process's sink.
  EXPECT_FALSE(w.gui->GetUseMessageBoxControl());
  // In the meter's own window the background comes first and the view state right after it.
  EXPECT_EQ(ClassOf(w.gui->GetControl(0)), "VGraphicsBackground");
  EXPECT_EQ(ClassOf(w.gui->GetControl(1)), "DisplayProperties");
  for (const ControlGroup* hidden : {groups.meterBarTypes[1], groups.integratedReadout, groups.distributionViews[1],
                                     groups.graphViews[1], groups.viewPages[2]})
    EXPECT_TRUE(hidden->IsHidden());
}

TEST(ControlWalk, HiddenAndGreyedControlsNeverTakeAPress)
{
  layouttest::MeterWindow w;
  w.Set(ViewPanelOpen, 1);
  w.Render();
  // Over the whole window, the control that takes a press is shown and ungreyed.
  for (float y = 2; y < w.Height(); y += 7)
    for (float x = 2; x < w.Width(); x += 7)
    {
      const int hit = w.gui->FindTopmostHit(x, y);
      if (hit < 0)
        continue;
      IControl* c = w.gui->GetControl(hit);
      ASSERT_FALSE(c->IsHidden()) << ClassOf(c) << " at " << x << "," << y;
      ASSERT_FALSE(c->IsGrayed()) << ClassOf(c) << " at " << x << "," << y;
    }

  // While maximised the HISTOGRAM GRAPH switch is greyed: a press on it changes nothing ...
  const float k = w.gui->GetGUIScale();
  w.meter->SetWindowMaximized(true);
  w.gui->OnMouseDown(280 * k, 245 * k, MouseMod());
  w.gui->OnMouseUp(280 * k, 245 * k, MouseMod());
  EXPECT_TRUE(w.meter->GetParam(ShowHistogramGraph)->GetBool());
  // ... and once restored the press switches the graph off.
  w.meter->SetWindowMaximized(false);
  w.gui->OnMouseDown(280 * k, 245 * k, MouseMod());
  w.gui->OnMouseUp(280 * k, 245 * k, MouseMod());
  EXPECT_FALSE(w.meter->GetParam(ShowHistogramGraph)->GetBool());
}

}  // namespace
