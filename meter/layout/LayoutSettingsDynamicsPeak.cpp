// The settings panel's DYNAMICS and PEAK METER pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ColorThresholdBars.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

namespace {
constexpr Color kText{255, 250, 250, 250};
constexpr Color kAccent{255, 0x80, 0xDC, 0x7E};
// The same rectangle as in the other settings files, 320 wide and 605 high. Change them together,
// or the tab animations here would cover a different area from the window animation of the panel
// frame.
const Rect kPanel(1070, 0, 1390, 605);
}  // namespace

// Adds pages 1 and 2 to the panel group that is already open. The DYNAMICS page is built around
// one colour bar, whose pointer is handed to the reset button and to the threshold knob of each
// colour. The PEAK METER page holds two tab groups, placed between a start and an end animation
// control that work as a pair.
void GuiLayoutBuilder::BuildSettingsDynamicsAndPeakPages()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* panel = mGroups.settingsWindow;

  // DYNAMICS page.
  ControlGroup* dynamics = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[1] = dynamics;
  Attach(new Separator(mMeter, Rect(1090, 200, 1370, 210)));
  AttachCaption("SCALE RANGE", Rect(1090, 155, 1210, 180), 12, 1);
  AttachCaption("DYNAMICS TARGET", Rect(1250, 155, 1370, 180), 12, 1);
  AttachCaption("AUTO COLORS", Rect(1230, 225, 1350, 255), 13, 0);
  // Lines, scale text and colour bar stand side by side and must keep matching heights. Lines and
  // bar run from 225 to 525, the text from 220 to 530, 5 more at each end. All three carry the
  // same bottom-edge anchor so that they change height together.
  Attach(new PLRLinesTop(mMeter, Rect(1115, 225, 1125, 525)), {kAnchorBottomEdge});
  Attach(new PLRTextTop(mMeter, Rect(1090, 220, 1110, 530)), {kAnchorBottomEdge});
  // Created before the reset button and the threshold knobs because they all take this pointer.
  PLRColorKnob* bar = Attach(new PLRColorKnob(plug, Rect(1130, 225, 1190, 525)), {kAnchorBottomEdge},
                             "Use this knob to adjust the color thresholds for the dynamic range graph. Pro tip: Turn on the auto gradient option to set colors automatically.");
  mControls.plrColorBar = bar;
  // Uses kAnchorMoveWithBottom rather than the bar's kAnchorBottomEdge: the button is to follow
  // the lower end of the bar and keep its 20 by 20 size.
  Attach(new ResetColorKnob(Rect(1190, 505, 1210, 525), bar), {kAnchorMoveWithBottom},
         "Reset all colors to their default values.");
  Attach(new LoudnessKnob(plug, Rect(1090, 125, 1210, 155), kAccent, kText, DynamicsGraphRange, 20, true, false, false),
         {}, "Use this knob to set the maximum dynamic range displayed on the graph.");
  Attach(new LoudnessKnob(plug, Rect(1250, 125, 1370, 155), kAccent, kText, DynamicRangeTarget, 20, true, false, false),
         {}, "Use this knob to set the dynamic range guide threshold.");

  // One colour row, 30 high, starting at top. The fields threshold and enabled are parameter
  // indexes, and -1 marks a row that has no such parameter.
  struct Zone
  {
    const char* name;
    float top;
    Color colour;
    int threshold;
    int enabled;
  };
  // The tops step by 35 from 265 to 475. Purple has neither a threshold nor a switch of its own,
  // and gray has a threshold but no switch, so the seven rows use six thresholds and five
  // switches.
  const Zone purple{"PURPLE", 265, Color(255, 0x7C, 0x72, 0xFF), -1, -1};
  const Zone blue{"BLUE", 300, Color(255, 0x78, 0x98, 0xCB), PlrColorThresholdBlue, PlrColorBlueEnabled};
  const Zone green{"GREEN", 335, Color(255, 0x80, 0xDC, 0x7E), PlrColorThresholdGreen, PlrColorGreenEnabled};
  const Zone yellow{"YELLOW", 370, Color(255, 0xFB, 0xC6, 0x48), PlrColorThresholdYellow, PlrColorYellowEnabled};
  const Zone orange{"ORANGE", 405, Color(255, 0xE3, 0x75, 0x37), PlrColorThresholdOrange, PlrColorOrangeEnabled};
  const Zone red{"RED", 440, Color(255, 0xBF, 0x56, 0x49), PlrColorThresholdRed, PlrColorRedEnabled};
  const Zone gray{"GRAY", 475, Color(255, 180, 180, 180), PlrColorThresholdGray, -1};
  // Goes from the bottom row up to the top one. For red, top 440 gives a knob from 440 to 470.
  for (const Zone* z : {&gray, &red, &orange, &yellow, &green, &blue, &purple})
    Attach(new ColorThreshKnob(plug, bar, Rect(1220, z->top, 1370, z->top + 30), z->colour, z->name, z->threshold,
                               z->enabled, PlrColorsFollowDrTarget, 48, false));
  // A second pass, after all the knobs, because each box lies inside its knob's rectangle: x 1230
  // to 1250 within 1220 to 1370. Attached later, it stays on top. Gray and purple are left out
  // since their enabled index is -1, which no checkbox can be bound to.
  for (const Zone* z : {&red, &orange, &yellow, &green, &blue})
    Attach(new ParameterCheckbox(plug, Rect(1230, z->top + 5, 1250, z->top + 25), z->enabled), {},
           "Use this switch to enable or disable color for the dynamic range graph.");
  Attach(new ParameterCheckbox(plug, Rect(1350, 230, 1370, 250), PlrColorsFollowDrTarget), {},
         "Use this option to set the dynamic range colors based on the dynamic range target.");
  // The AUTO caption covers the same columns as the colour bar, 1130 to 1190, at its upper end, so
  // it is attached after the bar. Its own group lets it be changed separately from the page.
  ControlGroup* autoColors = BeginGroup(dynamics, {kAnchorBottomEdge});
  mGroups.dynamicsTargetOptions = autoColors;
  AttachCaption("AUTO", Rect(1130, 225, 1190, 270), 10, 1);
  EndGroup(autoColors);
  AttachVersionFooter();
  EndGroup(dynamics, true);

  // PEAK METER page.
  ControlGroup* peak = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[2] = peak;
  // Attached to the page itself and not to a tab group, so it does not belong to the content it
  // switches. The order of the names must match the indexes of mGroups.truePeakTabs: ALGO is 0 and
  // OPTIONS is 1.
  mControls.truePeakTabs = Attach(new MultiTabs(plug, Rect(1090, 125, 1370, 155), TruePeakSettingsTab, {"ALGO", "OPTIONS"}),
                                  {}, "Click to select different true peak settings.");
  // Opens the animated stretch. The controls of both tabs have to be attached after this one and
  // before the matching EndTabsAnimation.
  mControls.truePeakTabsStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});

  ControlGroup* algo = BeginGroup(peak, {});
  mGroups.truePeakTabs[0] = algo;
  AttachCaption("SCALE RANGE", Rect(1090, 215, 1210, 240), 12, 1);
  Attach(new LoudnessKnob(plug, Rect(1090, 185, 1210, 215), kAccent, kText, PeakMeterRange, 20, false, false, false),
         {}, "Use this knob to set the range for the peak meters.");
  AttachCaption("SCALE OFFSET", Rect(1250, 215, 1370, 240), 12, 1);
  Attach(new OffsetKnob(plug, Rect(1250, 185, 1370, 215), kAccent, kText, PeakMeterTop, 18), {},
         "Use this knob to adjust the maximum value displayed on the peak meters.");
  EndGroup(algo);

  ControlGroup* options = BeginGroup(peak, {});
  mGroups.truePeakTabs[1] = options;
  Attach(new GraphColorsDropDownMenu(plug, Rect(1090, 305, 1370, 335), TruePeakGraphColors), {},
         "Change true peak graph color scheme.");
  mControls.truePeakScaleMenu =
      Attach(new TruePeakScaleTypeDropDownMenu(plug, Rect(1090, 345, 1370, 375)), {}, "Change true peak scale type.");
  // On screen the rows run 185, 220 and 255, followed by the two menus at 305 and 345.
  AttachCheckRow("GRAPH FILL", 220, TruePeakFillGraph, "Enable fill for drawing the true peak graph.");
  AttachCheckRow("BOLD TRUE PEAK TARGET", 185, TruePeakTargetAccent, "Make true peak max target more visible.");
  AttachCheckRow("COLORED BACKGROUND", 255, TruePeakColoredBackground, "Enable colored background for true peak graphs.");
  EndGroup(options);

  // Dereferences truePeakTabsStart, so the start control must have been attached first. The footer
  // comes afterwards and stays outside the animated stretch.
  mControls.truePeakTabsEnd = Attach(new EndTabsAnimation(*mControls.truePeakTabsStart, plug, kPanel), {kAnchorBottomEdge});
  AttachVersionFooter();
  EndGroup(peak);
}
