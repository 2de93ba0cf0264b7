// The export panel's DOLBY CSV warnings page and the end of the export panel.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/Buttons.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"

using namespace ParameterIndex;

namespace {
// Fills the fourth export page from a table of two tabs with three warnings each, then closes the
// export panel. Every warning becomes a title, a switch and a subgroup of one to three knobs,
// placed by offsets from its top. The panel group must still be open on entry, and the start
// animations of its pages and window must already exist, because the end animations built here are
// constructed from them.
constexpr Color kText{255, 250, 250, 250};
constexpr Color kAccent{255, 0x80, 0xDC, 0x7E};
const Rect kPanel(1070, 0, 1390, 605);

struct WarningKnob
{
  int param;
  const char* caption;
};
struct Warning
{
  float top;
  const char* title;
  int switchParam;
  // Number of leading entries of knobs in use. The rest hold -1 and a null caption, and the loops
  // stop before reaching them.
  int knobCount;
  WarningKnob knobs[3];
};
}  // namespace

void GuiLayoutBuilder::BuildDolbyWarningsPageAndEnd()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* panel = mGroups.exportWindow;

  ControlGroup* page = BeginGroup(panel, {});
  mGroups.exportPages[3] = page;
  mControls.dolbyWarningTabs = Attach(new MultiTabs(plug, Rect(1090, 125, 1370, 155), DolbyCsvWarningTab, {"DIAL", "EBU"}),
                                      {}, "Switch between the DIAL and EBU warning tabs for the Dolby CSV export.");
  // Start and end animation enclose the two tab groups in attach order; the tab strip itself is
  // attached before the start and so stays outside.
  mControls.dolbyWarningTabsStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});

  const Warning tabs[2][3] = {
      {{180, "INFINITE DIALOGUE", DolbyCsvWarning1Enabled, 3,
        {{DolbyCsvWarning1Value1, "TARGET"}, {DolbyCsvWarning1Value2, "TOL +"}, {DolbyCsvWarning1Value3, "TOL -"}}},
       {300, "SHORT TERM DIALOGUE", DolbyCsvWarning2Enabled, 2,
        {{DolbyCsvWarning2Value1, "MIN"}, {DolbyCsvWarning2Value2, "MAX"}, {-1, nullptr}}},
       {420, "INFINITE ALL", DolbyCsvWarning3Enabled, 3,
        {{DolbyCsvWarning3Value1, "TARGET"}, {DolbyCsvWarning3Value2, "TOL +"}, {DolbyCsvWarning3Value3, "TOL -"}}}},
      {{180, "INTEGRATED EBU R128", DolbyCsvWarning4Enabled, 3,
        {{DolbyCsvWarning4Value1, "TARGET"}, {DolbyCsvWarning4Value2, "TOL +"}, {DolbyCsvWarning4Value3, "TOL -"}}},
       {300, "LOUDNESS RANGE EBU R128", DolbyCsvWarning5Enabled, 1, {{DolbyCsvWarning5Value1, "MAX"}, {-1, nullptr}, {-1, nullptr}}},
       {420, "TRUE PEAK VALUE", DolbyCsvWarning6Enabled, 1, {{DolbyCsvWarning6Value1, "MAX"}, {-1, nullptr}, {-1, nullptr}}}},
  };
  const float kKnobX[3] = {1085, 1185, 1285};
  // Runs on across both tabs, so the options of tab t, warning w land at 3t + w: the first EBU
  // warning is number 3.
  int warningIndex = 0;
  for (int t = 0; t < 2; ++t)
  {
    ControlGroup* tab = BeginGroup(page, {});
    mGroups.dolbyWarningTabs[static_cast<size_t>(t)] = tab;
    // The backgrounds go first so that the blocks draw over them. Each starts 5 above its block:
    // for top 180 it spans 175 to 285, and the lowest captions end at 280.
    Attach(new GroupBackground(mMeter, Rect(1075, 175, 1385, 285)));
    Attach(new GroupBackground(mMeter, Rect(1075, 295, 1385, 405)));
    Attach(new GroupBackground(mMeter, Rect(1075, 415, 1385, 525)));
    for (int w = 0; w < 3; ++w)
    {
      const Warning& warning = tabs[t][w];
      const float top = warning.top;
      AttachCaption(warning.title, Rect(1090, top, 1350, top + 30), 13, 0);
      // The title's rectangle runs to 1350, under the switch that starts at 1325. The switch is
      // attached later, so it stays on top.
      Attach(new MaterialDesignSwitch(plug, Rect(1325, top, 1375, top + 30), warning.switchParam), {},
             "Enable the Dolby CSV export warning.");
      // The knobs get a group apart from the title and switch, so they can be shown or hidden
      // without them.
      ControlGroup* knobs = BeginGroup(tab, {});
      mGroups.dolbyWarningOptions[static_cast<size_t>(warningIndex++)] = knobs;
      for (int k = 0; k < warning.knobCount; ++k)
        Attach(new LoudnessKnob(plug, Rect(kKnobX[k], top + 40, kKnobX[k] + 90, top + 70), kText, kAccent,
                                warning.knobs[k].param, 20.0, true, false, false),
               {}, "Use this knob to update the Dolby CSV export warning. Note: This will be used only for the Dolby CSV file export.");
      for (int k = 0; k < warning.knobCount; ++k)
      {
        // The first block's right caption stops short of the switch column's edge.
        const float right = (t == 0 && w == 0 && k == 2) ? 1370 : kKnobX[k] + 90;
        // Centred in 1285 to 1370, that caption sits at 1327.5, where the full knob width would
        // put it at 1330.
        AttachCaption(warning.knobs[k].caption, Rect(kKnobX[k], top + 70, right, top + 100), 12, 1);
      }
      // Closed before the next warning, whose title and switch would otherwise join this one's
      // options.
      EndGroup(knobs);
    }
    EndGroup(tab);
  }
  mControls.dolbyWarningTabsEnd =
      Attach(new EndTabsAnimation(*mControls.dolbyWarningTabsStart, plug, kPanel), {kAnchorBottomEdge});
  EndGroup(page);

  // The panel's end; it starts closed.
  Attach(new UpdateAllPresetsControl(plug, Rect(1070, 555, 1390, 605), ExportPanelOpen), {kAnchorMoveWithBottom});
  // The ends come in reverse order of nesting: the pages first, then the window around them.
  mControls.exportPagesEnd = Attach(new EndTabsAnimation(*mControls.exportPagesStart, plug, kPanel), {kAnchorBottomEdge});
  mControls.exportWindowEnd =
      Attach(new EndWindowAnimation(*mControls.exportWindowStart, plug, kPanel), {kAnchorBottomEdge});
  EndGroup(panel, true);
}
