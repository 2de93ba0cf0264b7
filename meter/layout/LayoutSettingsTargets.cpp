// The settings panel's TARGETS page: the readouts' alert thresholds on the tabs MAIN, DIAL and
// DYNAMIC.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "meter/gui/displays/TextControls.h"

using namespace ParameterIndex;

namespace {
constexpr Color kText{255, 250, 250, 250};
constexpr Color kAccent{255, 0x80, 0xDC, 0x7E};
// Has to equal the panel rectangle in the other settings files, as the tab animations here work on
// the same area.
const Rect kPanel(1070, 0, 1390, 605);
constexpr const char* kKnobTip =
    "Use this knob to adjust the alert threshold. Pro tip: Hold the CTRL key and drag to fine-tune the threshold.";
}  // namespace

// Adds page 3 to the open panel group. Three tab groups lie between a start and an end animation
// control, and three local lambdas place the cells of their rows, so that a row is described by
// its top and its parameters alone. The tabs use the same screen area, which is why the row
// positions start again at 205 in each.
void GuiLayoutBuilder::BuildSettingsTargetsPage()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* page = BeginGroup(mGroups.settingsWindow, {kAnchorBottomEdge});
  mGroups.settingsPages[3] = page;

  // A row's label in the label column; its MIN and MAX knobs in their columns of the same row.
  auto label = [&](const char* text, float top) {
    // The label column ends at 1190, where the MIN column begins. Longer labels carry their own
    // line break to fit into the 110 by 30 cell.
    Attach(new TextDraw(mMeter, text, 12, kText, Rect(1080, top, 1190, top + 30), 0, 1, false, true, false));
  };
  auto minKnob = [&](int param, float top, bool plain) {
    // The MIN knob differs from the MAX knob in its column and in the last two flags, which are
    // false, true here and true, false there. Keep the pairs opposite when editing either one.
    Attach(new LoudnessKnob(plug, Rect(1190, top, 1280, top + 30), kText, kAccent, param, 20.0, plain, false, true), {},
           kKnobTip);
  };
  auto maxKnob = [&](int param, float top, bool plain) {
    Attach(new LoudnessKnob(plug, Rect(1290, top, 1380, top + 30), kText, kAccent, param, 20.0, plain, true, false), {},
           kKnobTip);
  };

  // The names follow the indexes of mGroups.alertTabs: MAIN 0, DIAL 1, DYNAMIC 2.
  mControls.alertTabs = Attach(new MultiTabs(plug, Rect(1090, 125, 1370, 155), AlertsTab, {"MAIN", "DIAL", "DYNAMIC"}),
                               {}, "Use these tabs to switch between the main, dial, and dynamics categories.");
  mControls.alertTabsStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});
  // The two headings belong to the page, so one pair serves all three tabs. Their x ranges must
  // match the knob columns, 1190 to 1280 and 1290 to 1380.
  Attach(new TextDraw(mMeter, "MIN", 12, kText, Rect(1190, 175, 1280, 205), 1, 1, false, false, false));
  Attach(new TextDraw(mMeter, "MAX", 12, kText, Rect(1290, 175, 1380, 205), 1, 1, false, false, false));

  ControlGroup* mainTab = BeginGroup(page, {});
  mGroups.alertTabs[0] = mainTab;
  // One row of the MAIN tab. The field plain is handed to both knobs; the range and dynamics rows
  // set it, while the loudness level rows do not.
  struct Row
  {
    const char* text;
    float top;
    int minParam;
    int maxParam;
    bool plain;
  };
  const Row mainRows[] = {
      {"SHORT TERM", 205, ShortTermAlertMin, ShortTermAlertMax, false},
      {"INTEGRATED", 255, IntegratedAlertMin, IntegratedAlertMax, false},
      {"LOUDNESS\nRANGE", 305, LoudnessRangeAlertMin, LoudnessRangeAlertMax, true},
      {"MOMENTARY\nMAX", 355, MomentaryMaxAlertMin, MomentaryMaxAlertMax, false},
      {"SHORT TERM\nMAX", 405, ShortTermMaxAlertMin, ShortTermMaxAlertMax, false},
  };
  // Rows are 50 apart, 205 to 405. A row with top 305 gets its label and both knobs from 305 to
  // 335.
  for (const Row& r : mainRows)
  {
    label(r.text, r.top);
    minKnob(r.minParam, r.top, r.plain);
    maxKnob(r.maxParam, r.top, r.plain);
  }
  // True peak uses another knob class, so this row is written out instead of joining the table. It
  // repeats the columns of minKnob and maxKnob at the next step, 455. Its upper limit is the
  // parameter TruePeakMaxTarget.
  Attach(new TruePeakKnob(plug, Rect(1190, 455, 1280, 485), kText, kAccent, TruePeakMaxAlertMin, 20.0), {}, kKnobTip);
  label("TRUE PEAK\nMAX", 455);
  Attach(new TruePeakKnob(plug, Rect(1290, 455, 1380, 485), kText, kAccent, TruePeakMaxTarget, 20.0), {}, kKnobTip);
  EndGroup(mainTab);

  ControlGroup* dialTab = BeginGroup(page, {});
  mGroups.alertTabs[1] = dialTab;
  minKnob(IntegratedDialAlertMin, 205, false);
  label("INTEGRATED\nDIAL", 205);
  maxKnob(IntegratedDialAlertMax, 205, false);
  minKnob(LoudnessRangeDialAlertMin, 255, true);
  label("LOUDNESS\nRANGE DIAL", 255);
  maxKnob(LoudnessRangeDialAlertMax, 255, true);
  EndGroup(dialTab, true);

  ControlGroup* dynamicTab = BeginGroup(page, {});
  mGroups.alertTabs[2] = dynamicTab;
  // Both rows pass plain as true, like the loudness range rows in the other tabs.
  label("DYNAMICS (PSR)", 205);
  maxKnob(PsrAlertMax, 205, true);
  label("AVERAGE\nDYNAMICS (PLR)", 255);
  maxKnob(PlrAlertMax, 255, true);
  minKnob(PsrAlertMin, 205, true);
  minKnob(PlrAlertMin, 255, true);
  EndGroup(dynamicTab);

  // Takes alertTabsStart by reference, so it can only be attached after that control, and it
  // follows the last tab group.
  mControls.alertTabsEnd = Attach(new EndTabsAnimation(*mControls.alertTabsStart, plug, kPanel), {kAnchorBottomEdge});
  AttachVersionFooter();
  EndGroup(page, true);
}
