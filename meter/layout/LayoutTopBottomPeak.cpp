// Top bar, bottom bar, peak-meter column and the hide-bars button.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/panel/FileBrowseButtons.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

using namespace ParameterIndex;

// Builds the bar across the top under mGroups.root, which has to exist by then. The background and
// title come first and the buttons after them, so that the buttons lie on top. The buttons at the
// right and the view button at the left get groups of their own, so that each set can be handled
// apart from the bar.
void GuiLayoutBuilder::BuildTopBar()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* bar = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorRightEdge});
  // The view state comes first: every meter, graph and knob attached later reads it. The meter
  // registers the fallback fonts itself when the window first opens.
  mControls.viewState = Attach(new DisplayProperties(mMeter, nullptr), {kAnchorRightEdge});
  Attach(new TopRoundedRect(mMeter, Rect(0, 0, 1390, 50), 0.0), {kAnchorRightEdge});
  Attach(new TitleDraw(mMeter, Rect(0, 0, 1390, 50)), {kAnchorRightEdge});
  // Called before the next group opens, so the FILES button belongs to the bar itself and not to
  // mGroups.settingsButtons.
  AttachBrowseFileButton();

  // The buttons meet at x 1345, and the FILES button ends at 1300, 5 to the left of the export
  // button. All three move with the right edge, which keeps these distances when the width
  // changes.
  mGroups.settingsButtons = BeginGroup(bar, {kAnchorRightEdge});
  // Bound to the same parameter as the switch in the settings panel's frame, which passes false as
  // its last argument where this one passes true.
  Attach(new SettingsSwitch(plug, Rect(1345, 5, 1385, 45), SettingsPanelOpen, true), {kAnchorMoveWithRight},
         "The settings button opens the menu to adjust loudness and dynamics settings.");
  Attach(new ExportSwitch(plug, Rect(1305, 5, 1345, 45), ExportPanelOpen, true), {kAnchorMoveWithRight},
         "The export button opens the menu to export loudness and dynamic range graphs.");
  EndGroup(mGroups.settingsButtons);

  // At the left end of the bar, so it needs no anchor to follow the right edge.
  mGroups.viewButton = BeginGroup(bar, {});
  Attach(new ViewSelectorButton(plug, Rect(5, 5, 45, 45), ViewPanelOpen, true), {},
         "The view button opens the menu to change the GUI, text scaling, and window size.");
  EndGroup(mGroups.viewButton);
  EndGroup(bar);
}

// Opens no group, so the button joins the group its caller has open.
void GuiLayoutBuilder::AttachBrowseFileButton()
{
  // The FILES button, bound to FileDialogBusy.
  mControls.browseFile = Attach(new BrowseFile(mMeter, Rect(1215, 10, 1300, 40)), {kAnchorMoveWithRight},
                                "Select an audio or video file for quick analysis.");
}

// Builds the strip from 555 to 605 with its background first and the two menus on top. The
// background also stretches with the right edge, while the menus only move with the bottom and
// keep their place at the left.
void GuiLayoutBuilder::BuildBottomBar()
{
  ControlGroup* bar = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorMoveWithBottom, kAnchorRightEdge});
  Attach(new BottomRoundedRect(mMeter, Rect(0, 555, 1390, 605), 0.0), {kAnchorMoveWithBottom, kAnchorRightEdge});
  // Despite its name the group holds the preset menu as well, since it is closed only after both
  // are attached. A change to mGroups.channelMenu therefore affects both menus.
  mGroups.channelMenu = BeginGroup(bar, {kAnchorAllEdges});
  // The command-line tool builds the channel menu but never shows it: its AUTO row cannot be
  // chosen there.
  mControls.channelMenu = Attach(new ChannelDropDownMenu(&mMeter.Plug(), Rect(20, 565, 140, 595), ChannelLayout, -1, mCommandLine),
                                 {kAnchorMoveWithBottom}, "Use this dropdown menu to change the channel configuration.");
  mControls.presetMenu = Attach(new StandardDropDownMenu(mMeter.GetPresetCatalogue(), Rect(160, 565, 300, 595)),
                                {kAnchorMoveWithBottom}, "Use this dropdown menu to change the meter preset.");
  EndGroup(mGroups.channelMenu);
  EndGroup(bar);
}

// Fills the area between the two bars, 50 to 555, at the left of the window. The background comes
// first, then the separator, then the bars.
void GuiLayoutBuilder::BuildPeakMeterColumn()
{
  mGroups.peakMeters = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorBottomEdge});
  Attach(new VantrelTransparentWindow(Rect(0, 50, 340, 555)), {kAnchorRightEdge, kAnchorBottomEdge});
  // The column's separator stays 2 points wide at its right edge however wide the column is.
  Attach(new DrawRect(Rect(338, 50, 340, 555), Color(38, 250, 250, 250), 0.0), {kAnchorMoveWithRight, kAnchorBottomEdge});
  // Leaves a margin of 10 at the left, right and bottom of the column, which is 340 wide and ends
  // at 555.
  const Rect bars(10, 50, 330, 545);
  mControls.peakBars = Attach(new VantrelPeakMeterBars(mMeter, bars), {kAnchorRightEdge, kAnchorBottomEdge},
                              "The peak meter bar per channel is displayed here.");
  // Records the width at build time, 330 - 10 = 320, because the right-edge anchor lets the bars
  // change width later.
  mControls.peakBarsBuiltWidth = bars.R - bars.L;
  EndGroup(mGroups.peakMeters);
}

// The button is centred on the top edge of the window: it runs from -15 to 15, so only its lower
// half is inside, and its middle is at x 695, half of 1390. It opens no group, and BuildTopBar and
// BuildBottomBar close theirs, so the button is not a member of the bars it toggles.
void GuiLayoutBuilder::BuildHideBarsButton()
{
  Attach(new HideTopBottomBarsButton(&mMeter.Plug(), Rect(675, -15, 715, 15)), {kAnchorCenterHorizontal},
         "Toggle the visibility of top and bottom bars.");
}
