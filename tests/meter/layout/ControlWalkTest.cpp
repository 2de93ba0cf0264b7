// The control list of the main view walked against the tables of tests/meter/layout/*.tsv:
// every listed control is there, in order, with its rect, anchors and tooltip; and a hidden or
// greyed control never takes a press, even over an enabled one.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/ParameterTable.h"
#include "meter/layout/GuiLayoutBuilder.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;

namespace
{

struct Row
{
  std::string region, cls, anchors, tooltip;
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
    rows.push_back({f[0], f[2], f[7], f[8], Rect(std::stof(f[3]), std::stof(f[4]), std::stof(f[5]), std::stof(f[6]))});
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

const ControlGroupEntry* EntryOf(const ControlGroup* g, const IControl* c)
{
  for (const ControlGroupEntry& e : g->GetEntries())
    if (e.control == c)
      return &e;
  for (const ControlGroup* child : g->GetChildren())
    if (const ControlGroupEntry* e = EntryOf(child, c))
      return e;
  return nullptr;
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
                                               "LoggerDisplayControl"};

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
    int found = -1;
    for (int i = next; i < gui.GetControlCount() && found < 0; ++i)
    {
      IControl* c = gui.GetControl(i);
      if (ClassOf(c) == r.cls && c->GetDrawRect() == r.rect)
        found = i;
    }
    ASSERT_GE(found, 0) << r.region << " " << r.cls << " (" << r.rect.L << ", " << r.rect.T << ") not found after index " << next;
    IControl* c = gui.GetControl(found);
    const ControlGroupEntry* e = EntryOf(groups.root, c);
    ASSERT_NE(e, nullptr) << r.cls;
    EXPECT_EQ(AnchorsOf(e), r.anchors) << r.region << " " << r.cls << " at " << found;
    const char* tip = c->GetTooltip();
    EXPECT_EQ(std::string(tip ? tip : ""), r.tooltip) << r.region << " " << r.cls << " at " << found;
    next = found + 1;
    ++matched;
  }
  EXPECT_GT(matched, 50);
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
