// The settings panel's frame and its LOUDNESS page.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ColorThresholdBars.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "meter/gui/controls/ParameterSwitches.h"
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
// Passed to the window animation, the shadow, the background and the tab animations. The other
// settings files repeat the same values, and all copies have to stay equal.
const Rect kPanel(1070, 0, 1390, 605);
constexpr const char* kZoneSwitchTip = "Use this switch to enable or disable color for the dynamic range graph.";
}  // namespace

// Gives all captions the same colour and flags, leaving size and horizontal alignment to the
// caller. The settings pages pass 0 for captions at the left of a row and 1 for those that sit
// under or over a control.
void GuiLayoutBuilder::AttachCaption(const char* text, const Rect& rect, double size, int hAlign)
{
  Attach(new TextDraw(mMeter, text, size, kText, rect, hAlign, 1, false, false, false));
}

// The general form, for rows with their own rectangles. The tooltip goes to the checkbox only; the
// caption gets none.
void GuiLayoutBuilder::AttachCheckRow(const char* text, const Rect& caption, const Rect& box, int paramIdx,
                                      const char* tooltip)
{
  AttachCaption(text, caption, 13, 0);
  Attach(new ParameterCheckbox(&mMeter.Plug(), box, paramIdx), {}, tooltip);
}

// Derives both rectangles from the row's top and passes them to the form above. The caption is 30
// high and the box 20 high, 5 lower, so that it is centred: top 185 gives a caption from 185 to
// 215 and a box from 190 to 210.
void GuiLayoutBuilder::AttachCheckRow(const char* text, float top, int paramIdx, const char* tooltip)
{
  AttachCheckRow(text, Rect(1090, top, 1350, top + 30), Rect(1350, top + 5, 1370, top + 25), paramIdx, tooltip);
}

// Opens the settings panel, attaches its frame and fills page 0, LOUDNESS, with three tabs. It
// must run before the other settings page methods, because they attach to mGroups.settingsWindow,
// and the last one needs the start animations stored here. The page group is closed at the end,
// while the panel group and two animation pairs stay open until BuildSettingsHelpPageAndEnd.
void GuiLayoutBuilder::BuildSettingsPanelFrameAndLoudnessPage()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* panel = BeginGroup(mGroups.root, {kAnchorBottomEdge, kAnchorMoveWithRight});
  mGroups.settingsWindow = panel;

  // Frame.
  mControls.settingsWindowStart = Attach(new StartWindowAnimation(plug, kPanel, 1), {kAnchorBottomEdge});
  // Shadow, background and then the buttons go from back to front. Attached later, the background
  // would cover the controls before it.
  Attach(new WindowBackgroundShadow(plug, kPanel), {kAnchorBottomEdge});
  Attach(new WindowBackground(plug, kPanel, SettingsPanelOpen), {kAnchorBottomEdge});
  Attach(new SettingsSwitch(plug, Rect(1210, 5, 1250, 45), SettingsPanelOpen, false), {},
         "The 'Exit' button allows you to close the settings menu.");
  // Covers the whole top strip, 320 by 50, including the area of the switch above. Both are bound
  // to SettingsPanelOpen and show the same tooltip.
  Attach(new WindowBackgroundExit(plug, Rect(1070, 0, 1390, 50), SettingsPanelOpen), {},
         "The 'Exit' button allows you to close the settings menu.");
  // The position of a name is its page number and must match the slot used in
  // mGroups.settingsPages: LOUDNESS is 0 and HELP is 7. A new page needs a name here, its own slot
  // and a higher count in the indicator below.
  Attach(new PageSwitcher(plug, Rect(1090, 60, 1370, 95), SettingsPage,
                          {"LOUDNESS", "DYNAMICS", "PEAK METER", "TARGETS", "ANALYZE", "NORMALIZE", "ADVANCED", "HELP"}),
         {}, "Use these arrows to navigate between different settings categories.");
  Attach(new PageSwitcherIndicator(plug, Rect(1090, 95, 1370, 110), SettingsPage, 8));
  // Attached after the header, so the exit strip and the page switcher stay outside the animated
  // stretch that the pages share.
  mControls.settingsPagesStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});

  // LOUDNESS page.
  ControlGroup* page = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[0] = page;
  // The tab names follow the indexes of mGroups.loudnessTabs: ALGO 0, COLORS 1, OPTIONS 2. The
  // control belongs to the page and not to one of its tabs.
  mControls.loudnessTabs = Attach(new MultiTabs(plug, Rect(1090, 125, 1370, 155), LoudnessSettingsTab,
                                                {"ALGO", "COLORS", "OPTIONS"}),
                                  {}, "Click to select different loudness settings.");
  // A second animation pair, nested in the one for the pages. It ends in this method, before the
  // page's footer.
  mControls.loudnessTabsStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});

  // ALGO tab.
  ControlGroup* algo = BeginGroup(page, {kAnchorBottomEdge});
  mGroups.loudnessTabs[0] = algo;
  Attach(new Separator(mMeter, Rect(1090, 325, 1370, 335)));
  // The tab has two columns, x 1090 to 1210 and 1250 to 1370. A caption starts where its knob
  // ends, here at 215 under a knob from 185 to 215, so the two have to be moved together.
  AttachCaption("SCALE OFFSET", Rect(1250, 215, 1370, 240), 12, 1);
  Attach(new OffsetKnob(plug, Rect(1250, 185, 1370, 215), kAccent, kText, LoudnessGraphOffset, 18), {},
         "Use this knob to move the graph up or down.");
  AttachCaption("SCALE RANGE", Rect(1250, 280, 1370, 305), 12, 1);
  Attach(new RangeKnob(plug, Rect(1250, 250, 1370, 280), kAccent, kText, LoudnessGraphRange, 12), {},
         "Use this knob to set the maximum range of loudness values displayed on the graph.");
  // Narrower than its column but centred in it: 1125 to 1175 has its middle at 1150, as does 1090
  // to 1210.
  Attach(new MaterialDesignSwitch(plug, Rect(1125, 250, 1175, 280), RelativeScale), {},
         "Turn on the relative scale. Pro tip: The loudness target will become 0 LU.");
  AttachCaption("RELATIVE SCALE", Rect(1090, 280, 1210, 305), 12, 1);
  Attach(new LoudnessGateDownMenu(plug, Rect(1090, 355, 1370, 385)), {},
         "Use this drop down menu to select the integrated loudness relative gate correction.");
  Attach(new RangeKnob(plug, Rect(1090, 185, 1210, 215), kAccent, kText, LoudnessTarget, 12), {},
         "Use this knob to set the loudness target for the relative scale.");
  AttachCaption("LOUDNESS TARGET", Rect(1090, 215, 1210, 240), 12, 1);
  mControls.dialReadoutsSwitch = Attach(new MaterialDesignSwitch(plug, Rect(1125, 435, 1175, 465), DialReadouts), {},
                                        "Use this to switch between normal and DIAL readouts.");
  AttachCaption("DIALOG READOUTS", Rect(1090, 465, 1210, 490), 12, 1);
  // Holds the gate menu, the minimum dialog knob and its caption. The DIAL readouts switch is
  // attached before the group opens and stays outside it, so a change to this group does not
  // affect the switch.
  ControlGroup* dialGate = BeginGroup(algo, {});
  mGroups.dialSettings = dialGate;
  Attach(new DialGateDownMenu(plug, Rect(1090, 395, 1370, 425)), {},
         "Use this drop down menu to select DIAL-RELATIVE, which automatically switches between dialog and relative gating based on the minimum dialog threshold.");
  Attach(new RangeKnob(plug, Rect(1250, 435, 1370, 465), kAccent, kText, DialRelativeThreshold, 12), {},
         "When DIAL-RELATIVE gating is selected, integrated DIA loudness will switch to relative gating if it falls below this threshold.");
  AttachCaption("MIN DIALOG %", Rect(1250, 465, 1370, 490), 12, 1);
  EndGroup(dialGate);
  EndGroup(algo);

  // COLORS tab.
  ControlGroup* colors = BeginGroup(page, {kAnchorBottomEdge});
  mGroups.loudnessTabs[1] = colors;
  Attach(new TransitionKnob(plug, Rect(1235, 185, 1355, 215), kAccent, kText, 4), {},
         "Use this knob to smooth the transition between colors in the loudness graph.");
  AttachCaption("TRANSITION", Rect(1235, 215, 1355, 240), 12, 1);
  // Lines, text and bar must keep matching heights, as on the DYNAMICS page: 185 to 525 for lines
  // and bar, and 5 more at each end for the text.
  Attach(new MeterLinesTop(mMeter, Rect(1115, 185, 1125, 525)), {kAnchorBottomEdge});
  Attach(new MeterTextTop(mMeter, Rect(1085, 180, 1110, 530)), {kAnchorBottomEdge});
  // Kept in a local variable because the reset button and the knob lambda below both need the bar,
  // so it has to exist before them.
  LoudnessColorKnob* bar = Attach(new LoudnessColorKnob(plug, Rect(1130, 185, 1190, 525)), {kAnchorBottomEdge},
                                  "Use this knob to adjust the color thresholds for the dynamic range graph. Pro tip: Turn on the auto gradient option to set colors automatically.");
  mControls.loudnessColorBar = bar;
  Attach(new ResetColorKnob(Rect(1190, 505, 1210, 525), bar), {kAnchorMoveWithBottom},
         "Reset all colors to their default values.");
  // One colour row. The fields threshold and enabled are parameter indexes, with -1 where the row
  // has none.
  struct Zone
  {
    const char* name;
    float top;
    Color colour;
    int threshold;
    int enabled;
  };
  // The rows stand 35 apart, from red at 250 down to gray at 460. Here red has no threshold and
  // purple has one, the reverse of the DYNAMICS page, so the two tables cannot be exchanged.
  const Zone gray{"GRAY", 460, Color(255, 180, 180, 180), LoudnessColorThresholdGray, -1};
  const Zone purple{"PURPLE", 425, Color(255, 0x7C, 0x72, 0xFF), LoudnessColorThresholdPurple, LoudnessColorPurpleEnabled};
  const Zone blue{"BLUE", 390, Color(255, 0x78, 0x98, 0xCB), LoudnessColorThresholdBlue, LoudnessColorBlueEnabled};
  const Zone green{"GREEN", 355, Color(255, 0x80, 0xDC, 0x7E), LoudnessColorThresholdGreen, LoudnessColorGreenEnabled};
  const Zone yellow{"YELLOW", 320, Color(255, 0xFB, 0xC6, 0x48), LoudnessColorThresholdYellow, LoudnessColorYellowEnabled};
  const Zone orange{"ORANGE", 285, Color(255, 0xE3, 0x75, 0x37), LoudnessColorThresholdOrange, LoudnessColorOrangeEnabled};
  const Zone red{"RED", 250, Color(255, 0xBF, 0x56, 0x49), -1, -1};
  // Passes the zone's indexes on unchanged, -1 included. The argument after them is -1 here, where
  // the DYNAMICS page passes PlrColorsFollowDrTarget.
  auto knob = [&](const Zone& z) {
    Attach(new ColorThreshKnob(plug, bar, Rect(1220, z.top, 1370, z.top + 30), z.colour, z.name, z.threshold, z.enabled,
                               -1, 20, true));
  };
  // Call this only for zones with a real enabled index, which is why gray and red get no box
  // below.
  auto box = [&](const Zone& z) {
    Attach(new ParameterCheckbox(plug, Rect(1230, z.top + 5, 1250, z.top + 25), z.enabled), {}, kZoneSwitchTip);
  };
  // The order between zones is free, since their rows do not overlap: gray covers 460 to 490 and
  // purple 425 to 455. Within a zone the knob must come before the box, because the box lies
  // inside the knob's rectangle and has to stay on top.
  knob(gray);
  knob(blue);
  knob(red);
  box(blue);
  knob(green);
  knob(yellow);
  knob(orange);
  knob(purple);
  box(purple);
  box(green);
  box(yellow);
  box(orange);
  EndGroup(colors);

  // OPTIONS tab.
  ControlGroup* options = BeginGroup(page, {kAnchorBottomEdge});
  mGroups.loudnessTabs[2] = options;
  // On screen the check rows run 185, 220, 255, 290, 325 and 360. The menus follow at 410 and 450,
  // and the two window lengths at 500 and 540.
  AttachCheckRow("COLORED BACKGROUND", 325, LoudnessColoredBackground, "Enable colored background for loudness graphs.");
  AttachCheckRow("COLORED THRESH LINES", 360, LoudnessColoredLines, "Enable colored thresh lines for loudness graphs.");
  AttachCheckRow("COLORS THRESH ON SCALE", 220, LoudnessColorThreshOnScale,
                 "Always show numerical values on loudness scale for color thresholds.");
  AttachCheckRow("GRAPH FILL", 255, LoudnessFillGraph, "Enable fill for drawing the loudness graph.");
  AttachCheckRow("GRAPH MOMENTARY PRIORITY", 290, LoudnessGraphMomentaryPriority,
                 "If enabled, the colored momentary graph with short term line will be shown instead of vice versa.");
  AttachCheckRow("BOLD LOUDNESS TARGET", 185, LoudnessTargetAccent, "Make loudness target more visible.");
  // Unlike in the ALGO tab, the caption stands to the left of the knob in the same row, so both
  // share the vertical range 500 to 530.
  Attach(new RangeKnob(plug, Rect(1250, 500, 1370, 530), kAccent, kText, MomentaryWindowMs, 64), {},
         "Sets the momentary loudness window");
  AttachCaption("MOMENTARY WINDOW", Rect(1090, 500, 1250, 530), 12, 0);
  Attach(new RangeKnob(plug, Rect(1250, 540, 1370, 570), kAccent, kText, ShortTermWindowMs, 64), {},
         "Sets the short term loudness window");
  AttachCaption("SHORT TERM WINDOW", Rect(1090, 540, 1250, 570), 12, 0);
  Attach(new GraphColorsDropDownMenu(plug, Rect(1090, 410, 1370, 440), LoudnessGraphColors), {},
         "Change loudness graph color scheme.");
  Attach(new LoudnessScaleTypeDropDownMenu(plug, Rect(1090, 450, 1370, 480)), {}, "Change loudness scale type.");
  EndGroup(options);

  // Needs loudnessTabsStart from above and has to come after the last tab group, so that all three
  // tabs lie between the pair.
  mControls.loudnessTabsEnd =
      Attach(new EndTabsAnimation(*mControls.loudnessTabsStart, plug, kPanel), {kAnchorBottomEdge});
  // Attached outside the tab groups and after the animation pair, so the footer belongs to the
  // page whichever tab is chosen.
  AttachVersionFooter();
  EndGroup(page);
  // The panel stays open (its group too) for the following pages.
}
