// The view panel.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/Buttons.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

namespace
{
const Color kLabel{255, 250, 250, 250};
}

// Lays out a 30-point-high row from its upper edge alone: top 125 puts the switch at 255..305 by
// 125..155 and the label at 20..195. The view page spaces its rows 35 apart, from 125 to 230,
// which leaves 5 points between them. Only the switch gets the tooltip.
void GuiLayoutBuilder::AttachViewSwitchRow(float top, int param, const char* label, const char* tooltip)
{
  Attach(new MaterialDesignSwitch(&mMeter.Plug(), Rect(255, top, 305, top + 30), param), {}, tooltip);
  Attach(new TextDraw(mMeter, label, 13, kLabel, Rect(20, top, 195, top + 30), 0, 1, false, false, false));
}

void GuiLayoutBuilder::AttachViewCheckboxRow(float top, int param, const char* label, const char* tooltip)
{
  Attach(new TextDraw(mMeter, label, 13, kLabel, Rect(20, top, 280, top + 30), 0, 1, false, false, false));
  // The 5-point inset centres a 20-point box in the 30-point row: top 470 gives a box from 475 to
  // 495.
  Attach(new ParameterCheckbox(&mMeter.Plug(), Rect(280, top + 5, 300, top + 25), param), {}, tooltip);
}

// Builds the panel in one pass by nesting: the window group encloses three page groups, and two
// pairs of start and end animations bracket the controls attached between them. Groups are closed
// innermost first, and each end animation is built from its start, so these calls can't be freely
// reordered.
void GuiLayoutBuilder::BuildViewPanel()
{
  IPlugBase* plug = &mMeter.Plug();
  // Both animation pairs, the shadow and the background share this rectangle; the controls on the
  // panel have rectangles of their own and would not follow a change here.
  const Rect panel(0, 0, 320, 605);

  // The panel covers the left 320 points and keeps that width; only its bottom follows the window.
  mGroups.viewWindow = BeginGroup(mGroups.root, {kAnchorBottomEdge});
  auto* windowStart = Attach(new StartWindowAnimation(plug, panel, -1), {kAnchorBottomEdge});
  Attach(new WindowBackgroundShadow(plug, panel), {kAnchorBottomEdge});
  Attach(new WindowBackground(plug, panel, ViewPanelOpen), {kAnchorBottomEdge});
  Attach(new ViewSelectorButton(plug, Rect(140, 5, 180, 45), ViewPanelOpen, false), {}, "Close the view menu.");
  Attach(new WindowBackgroundExit(plug, Rect(0, 0, 320, 50), ViewPanelOpen), {}, "Close the view menu.");
  // The tab names stand in the same order as the slots of mGroups.viewPages filled below, 0 for
  // VIEW to 2 for GRAPHICS. A new tab also needs a page group, a larger array and a higher count
  // for the indicator.
  Attach(new PageSwitcher(plug, Rect(20, 60, 300, 95), ViewPage, {"VIEW", "INTERFACE", "GRAPHICS"}), {},
         "Use these tabs to navigate between different view settings categories.");
  Attach(new PageSwitcherIndicator(plug, Rect(20, 95, 300, 110), ViewPage, 3));
  // Attached after the tab strip, so the strip stays outside the start and end pair, while the
  // three pages and the update control fall between them.
  auto* tabsStart = Attach(new StartTabsAnimation(plug, panel), {kAnchorBottomEdge});

  // VIEW
  ControlGroup* viewPage = BeginGroup(mGroups.viewWindow, {});
  mGroups.viewPages[0] = viewPage;
  AttachViewSwitchRow(125, ShowPeakMeters, "PEAK METERS", "Toggle the visibility of peak meters.");
  AttachViewSwitchRow(160, ShowReadouts, "READOUTS", "Toggle the visibility of readouts.");
  AttachViewSwitchRow(195, ShowDistributionGraph, "DISTRIBUTION GRAPH", "Toggle the visibility of distribution graph.");
  // Greyed while the window is maximised: the histogram graph decides the window's width range.
  mGroups.windowSizeOptions = BeginGroup(viewPage, {});
  AttachViewSwitchRow(230, ShowHistogramGraph, "HISTOGRAM GRAPH", "Toggle the visibility of histogram graph.");
  Attach(new ResetWindowSize(plug, Rect(100, 290, 220, 330)), {}, "Reset the window size to its default setting.");
  Attach(new TextDraw(mMeter, "WINDOW SIZE", 12, kLabel, Rect(100, 340, 220, 365), 1, 1, false, false, false));
  // Ends before its parent: the histogram switch, the reset button and the caption form a group of
  // their own inside the page, so they can be greyed without the three rows above.
  EndGroup(mGroups.windowSizeOptions);
  EndGroup(viewPage);

  // INTERFACE
  ControlGroup* interfacePage = BeginGroup(mGroups.viewWindow, {});
  mGroups.viewPages[1] = interfacePage;
  // The calls on this page don't follow the order on screen: each control's place comes from its
  // rectangle alone, so this row at 470 is the lowest although it is attached first.
  AttachViewCheckboxRow(470, DragAndDropFinishAnimation, "DRAG & DROP FINISH ANIMATION",
                        "The drag and drop finish animation can be disabled for a more efficient workflow.");
  Attach(new AutoResizePeakMeterDropDown(plug, Rect(20, 365, 300, 395)), {},
         "Resize peak meters based on the number of channels.");
  Attach(new ReadoutFocusDropDownMenu(plug, Rect(20, 285, 300, 315)), {},
         "Change the position of the focus rectangle (blue square behind the numerical readouts).");
  Attach(new LoudnessMeterBarTypeDropDownMenu(plug, Rect(20, 325, 300, 355)), {}, "Change meter bars type.");
  AttachViewCheckboxRow(435, PersistentIntegratedReadout, "ALWAYS SHOW INTEGRATED READOUT",
                        "Activate this option to always show relative gated integrated loudness readout.");
  Attach(new Separator(mMeter, Rect(20, 265, 300, 275)));
  Attach(new Separator(mMeter, Rect(20, 415, 300, 425)));
  auto caption = [&](const char* text, const Rect& r) {
    Attach(new TextDraw(mMeter, text, 12, kLabel, r, 1, 1, false, false, false));
  };
  // Knobs sit on a two-column grid, x 20..140 and 180..300, each with its caption in the 25 points
  // directly beneath: knob 125..155, caption 155..180.
  caption("GRAPH OPACITY", Rect(20, 155, 140, 180));
  Attach(new GraphFillOpacityKnob(plug, Rect(20, 125, 140, 155), 10.0), {}, "Change graph opacity.");
  caption("GRAPH CONTRAST", Rect(180, 155, 300, 180));
  Attach(new GraphFillContrastKnob(plug, Rect(180, 125, 300, 155), 10.0), {}, "Change graph contrast.");
  caption("GRAPH SATURATION", Rect(20, 220, 140, 245));
  Attach(new GraphFillSaturationKnob(plug, Rect(20, 190, 140, 220), 10.0), {}, "Change graph saturation.");
  EndGroup(interfacePage);

  // GRAPHICS
  ControlGroup* graphicsPage = BeginGroup(mGroups.viewWindow, {});
  mGroups.viewPages[2] = graphicsPage;
  mControls.guiScaleMenu = Attach(new SetGUIScaleDropDownMenu(plug, Rect(20, 370, 300, 400)), {},
                                  "Adjust the scaling of the GUI. Hold CTRL/COMMAND key and click and drag the resizing corner to smoothly scale the GUI.");
  Attach(new TextDraw(mMeter, "DARK THEME", 13, kLabel, Rect(20, 420, 280, 450), 0, 1, false, false, false));
  // Built by hand with the geometry of a checkbox row at top 420, because this box takes the user
  // settings and a name text besides the parameter.
  mControls.darkThemeBox = Attach(new ParameterCheckboxGlobal(plug, mMeter.GetUserSettings(), Rect(280, 425, 300, 445), DarkTheme,
                                                              "Plugin Dark Theme"),
                                  {}, "Choose between a light or dark interface theme.");
  Attach(new TextSizeDropDownMenu(plug, Rect(20, 125, 300, 155)), {}, "Adjust the text scaling.");
  Attach(new GUIRefreshRateDownMenu(plug, Rect(20, 165, 300, 195)), {},
         "Adjust the refresh rate of the graphs. Pro Tip: Lowering the refresh rate can help conserve resources on slower computers.");
  Attach(new GraphSamplingTypeDropDownMenu(plug, Rect(20, 205, 300, 235)), {},
         "This will affect how graphs are downsampled when using higher window sizes like 30m or 1h, etc. It could have a dramatic effect on the graph appearance.");
  AttachViewCheckboxRow(255, ReverseMouseWheel, "REVERSE MOUSE WHEEL ZOOM",
                        "Reverse the mouse wheel direction for zooming in and out of the graph.");
  Attach(new Separator(mMeter, Rect(20, 305, 300, 315)));
  Attach(new TextDraw(mMeter, "GLOBAL SETTINGS", 13, kLabel, Rect(20, 320, 300, 350), 1, 1, false, false, false));
  // The label is kept because the hardware acceleration control below takes it in its constructor,
  // so it has to exist first.
  auto* gpuLabel = Attach(new TextDraw(mMeter, "GPU ACCELERATION", 13, kLabel, Rect(20, 455, 280, 485), 0, 1, false, false, false));
  mControls.gpuSwitch = Attach(new GUIHardwareAccerelation(mMeter.GetUserSettings(), plug, gpuLabel, Rect(280, 460, 300, 480)), {},
                               "Enable hardware acceleration using OpenGL 3.2 for improved performance. Note: hardware performance may vary depending on your device.");
  EndGroup(graphicsPage, true);

  // The rectangle is the bottom 50 points of the 605-point panel. It moves with the lower edge
  // instead of stretching, so the control keeps its height when the window grows.
  Attach(new UpdateAllPresetsControl(plug, Rect(0, 555, 320, 605), ViewPanelOpen), {kAnchorMoveWithBottom});
  mControls.viewPanelTabsEnd = Attach(new EndTabsAnimation(*tabsStart, plug, panel), {kAnchorBottomEdge});
  mControls.viewPanelWindowEnd = Attach(new EndWindowAnimation(*windowStart, plug, panel), {kAnchorBottomEdge});
  EndGroup(mGroups.viewWindow);
}
