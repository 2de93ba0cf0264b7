// The distribution column with the A/B tabs, and the history-graph area.
#include "meter/layout/GuiLayoutBuilder.h"

#include <memory>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/analysis/panel/DragAndDropFileText.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/graphs/LoggerDisplayControl.h"
#include "meter/gui/displays/graphs/LoggerText.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/PausedMeasurementsDraw.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/controls/TransportControls.h"
#include "meter/gui/controls/WindowSizeKnob.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/displays/graphs/LoggerDisplay.h"
#include "meter/gui/displays/graphs/PLRDisplayHorizontal.h"
#include "meter/gui/displays/graphs/TruePeakDisplay.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/layout/LayoutDistributionDisplays.h"

using namespace ParameterIndex;

namespace
{
// Builds two neighbouring regions, each as a group under the root that holds three view groups
// stacked on the same rectangle, so that showing a view is a matter of showing its group. Controls
// join whichever group is open, which makes the nesting of BeginGroup and EndGroup decide what
// hides together. The three graphs and the overview strip share one selection and one view state.
// The view state has to be in mControls before the graph area is built, and the reset button
// before the distribution displays are, or they are left unlinked.
constexpr const char* kDropTip = "Pro tip: To analyze audio or video files quickly, simply drag and drop them into the meter.";
}

void GuiLayoutBuilder::BuildDistributionColumn()
{
  mGroups.distribution = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorBottomEdge});
  // Attached ahead of the displays, so it lies beneath them in both drawing and mouse order. It is
  // 120 wide and the displays 110, which leaves a strip of 10 on the right.
  Attach(new VantrelTransparentWindow(Rect(660, 60, 780, 465)), {kAnchorBottomEdge});
  const Rect display(660, 60, 770, 465);

  // One group per view; the dynamics view starts hidden.
  for (int v = 0; v < 3; ++v)
  {
    ControlGroup* group = BeginGroup(mGroups.distribution, {kAnchorBottomEdge});
    mGroups.distributionViews[static_cast<size_t>(v)] = group;
    // v is the view number and also the index into both arrays, so the slots must keep the order
    // loudness, dynamics, true peak. The display joins the view's group because that group is
    // still open here.
    mViews.distributions[static_cast<size_t>(v)] =
      Attach(NewDistributionDisplay(mMeter, v, display, mControls.reset), {kAnchorBottomEdge}, kDropTip);
    EndGroup(group, v == 1);
  }

  // The A/B tabs sit on the bottom bar but belong to the column and hide with it.
  MeterAccess& meter = mMeter;
  // The callback captures the meter through a local reference rather than this, so the tabs depend
  // on the lifetime of the meter and not on that of the builder.
  mControls.abTabs = Attach(new ABTabs(&mMeter.Plug(), mMeter.GetSlotState(0), mMeter.GetSlotState(1), Rect(680, 560, 770, 600),
                                       [&meter] { return meter.RunPendingAbSwap(); }),
                            {kAnchorMoveWithBottom}, "Utilize the A and B states to obtain two separate measurements.");
  EndGroup(mGroups.distribution);
}

void GuiLayoutBuilder::BuildGraphArea()
{
  IPlugBase* plug = &mMeter.Plug();
  // A selection that already exists is kept. It must be in place before the graphs, which take it
  // by reference, and before AttachOverviewStrip, which attaches nothing without it.
  if (!mViews.selection)
    mViews.selection = std::make_shared<GraphSelection>(mMeter);
  GraphSelection& selection = *mViews.selection;
  DisplayProperties& view = *mControls.viewState;
  const Rect graphRect(780, 60, 1380, 465);
  // These named lists are reused by many calls below. Each keeps its backing array alive for as
  // long as the variable itself, so passing them on within this function is valid.
  const std::initializer_list<int> fill = {kAnchorBottomEdge, kAnchorRightEdge, kAnchorLeftEdge};
  const std::initializer_list<int> scale = {kAnchorBottomEdge, kAnchorMoveWithLeft};
  const std::initializer_list<int> corner = {kAnchorMoveWithBottom, kAnchorMoveWithRight};
  const std::initializer_list<int> bottomRight = {kAnchorMoveWithRight, kAnchorMoveWithBottom};

  ControlGroup* area = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorBottomEdge});
  mGroups.historyGraph = area;
  // Reaches from 50 down to 555, under the graph, the time axis and the overview strip, but stops
  // above the row of controls that starts at 565. Being first in the group, it stays below them
  // all.
  Attach(new VantrelTransparentWindow(Rect(780, 50, 1390, 555)), {kAnchorBottomEdge, kAnchorRightEdge});
  mControls.windowSizeKnob = Attach(new WindowSizeKnob(plug, &mMeter.GetGraphView(), Rect(780, 565, 900, 595),
                                                       Color(255, 0x80, 0xDC, 0x7E), Color(255, 0xFA, 0xFA, 0xFA), 16.0, 5.0),
                                    {kAnchorMoveWithBottom},
                                    "Adjust the size of the graph window. Double click to set the custom range. Use 01:15:53, or 1h 15m 53s notation.");
  mControls.histogramMenu = Attach(new HistogramModeDropDownMenu(plug, Rect(920, 565, 1080, 595)), {kAnchorMoveWithBottom},
                                   "Change the histogram mode. Pro tip: Use the Continuous mode if you are having difficulty obtaining measurements.");
  mControls.tracking = Attach(new TrackingSwitch(plug, Rect(1355, 565, 1380, 595)), bottomRight,
                              "Toggle the scrolling of the histogram as new data is received.");
  mControls.trackingSyncPaused = Attach(new TrackingSyncPausedSwitch(plug, Rect(1330, 575, 1355, 585)), bottomRight,
                                        "Enable to sync play head position when the playback is paused with Time Code histogram mode.");

  // The view groups are children of area, not of each other: each must be closed before the next
  // is opened, or hiding one would take the next with it.
  ControlGroup* loudness = BeginGroup(area, fill);
  mGroups.graphViews[0] = loudness;
  mViews.graphs[0] = Attach(new LoggerDisplay(mMeter, view, selection, graphRect), fill,
                            "The loudness histogram allows for quick analysis of audio or video files through drag and drop functionality. Graph memory files can also be dropped here.");
  // The scale comes after the graph because it lies inside the graph's rectangle and would
  // otherwise be drawn over.
  Attach(new MeterLines(mMeter, Rect(810, 60, 820, 465)), scale);
  Attach(new MeterText(mMeter, Rect(780, 50, 805, 475)), scale);
  const struct
  {
    float left;
    int param;
    const char* label;
    const char* tooltip;
  } switches[] = {
    {1100, ShowShortTermGraph, "S", "Enable the short-term loudness graph."},
    {1130, ShowMomentaryGraph, "M", "Enable the momentary loudness graph. Pro tip: Disable the short-term graph to display a colored momentary graph."},
    {1160, ShowTruePeakClipping, "T", "Enable the true peak clipping indication. Pro tip: Disable the short-term and momentary graph to display the true peak graph."},
    {1190, ShowDialogDetection, "D", "Enable the dialog detection indication, which will be displayed as a purple bar if voice is detected."},
    {1220, ShowGateBar, "G", "Enable the integrated loudness relative gate bar, which determines what values are discarded for integrated loudness calculation."},
  };
  // Each switch is 25 wide and the left edges are 30 apart, which leaves gaps of 5: the first
  // spans 1100 to 1125 and the last 1220 to 1245.
  for (const auto& s : switches)
    Attach(new DisplaySwitch(plug, Rect(s.left, 565, s.left + 25, 595), s.param, s.label), {kAnchorMoveWithBottom}, s.tooltip);
  EndGroup(loudness);

  ControlGroup* dynamics = BeginGroup(area, fill);
  mGroups.graphViews[1] = dynamics;
  mViews.graphs[1] = Attach(new PLRDisplayHorizontal(mMeter, view, selection, graphRect), fill,
                            "The dynamic range histogram allows for quick analysis of audio or video files through drag and drop functionality. Graph memory files can also be dropped here.");
  Attach(new PLRLines(mMeter, Rect(810, 60, 820, 465)), scale);
  Attach(new PLRText(mMeter, Rect(780, 50, 805, 475)), scale);
  // Takes up 1100 to 1185, the same span as the S, M and T switches of the loudness view. The two
  // can share the place because each belongs to its own view group.
  Attach(new ToogleButton(plug, Rect(1100, 570, 1185, 590), ShowDynamicRangeTargets, "DR TARGET", false), {kAnchorMoveWithBottom},
         "Toggle the display of dynamic range targets.");
  EndGroup(dynamics, true);

  ControlGroup* truePeak = BeginGroup(area, fill);
  mGroups.graphViews[2] = truePeak;
  mViews.graphs[2] = Attach(new TruePeakDisplay(mMeter, view, selection, graphRect), fill,
                            "The true peak histogram allows for quick analysis of audio or video files through drag and drop functionality. Graph memory files can also be dropped here.");
  // This scale sits 10 further right than those of the other two views, since its text column is
  // 35 wide instead of 25.
  Attach(new MeterLinesTP(mMeter, Rect(820, 60, 830, 465)), scale);
  Attach(new MeterTextTP(mMeter, Rect(780, 50, 815, 475)), scale);
  Attach(new ToogleButton(plug, Rect(1100, 570, 1185, 590), TruePeakAlerts, "TP ALERTS", false), {kAnchorMoveWithBottom},
         "Toggle true peak alerts.");
  EndGroup(truePeak);

  // Presses around the view switch never reach the graph under it.
  Attach(new BlankControl(plug, Rect(1275, 425, 1380, 465)), corner);
  // Attached once the view groups are closed, so it belongs to the area and covers whichever graph
  // is showing.
  mControls.pausedOverlay = Attach(new PausedMeasurementsDraw(plug, graphRect), fill);
  // Comes after the paused overlay, which covers the same corner, so the switch is drawn on top
  // and gets the mouse first.
  Attach(new HistogramViewSwitch(plug, Rect(1275, 425, 1375, 465), HistogramView), corner,
         "Use these tabs to switch between the loudness, dynamic, and true peak histograms.");
  // This helper and AttachOverviewStrip open no group of their own; they rely on area still being
  // open, so both calls must stay ahead of its EndGroup.
  AttachTimeAxis();
  // The button overlaps the right end of the time axis between 475 and 480. Attached after the
  // axis, it wins the presses there.
  Attach(new InvertTimeCodeButton(plug, Rect(1360, 465, 1380, 480)), corner,
         "Change the direction of the time count for the Elapsed and Continuous histogram modes.");
  AttachOverviewStrip();
  // Lies over the lower part of the graph and ends at 1255, 20 short of the view switch.
  mControls.dropText = Attach(new DragAndDropFileText(mMeter, Rect(840, 425, 1255, 460)), {kAnchorMoveWithBottom, kAnchorRightEdge});
  EndGroup(area);
}

void GuiLayoutBuilder::AttachTimeAxis()
{
  // The time axis over the view state, the history and the meter.
  if (!mControls.viewState)
    return;
  // The left and right edge anchors let the axis stretch with the graph above it, so both keep the
  // same horizontal span.
  mControls.timeAxis = Attach(new LoggerText(mMeter, *mControls.viewState, Rect(780, 475, 1380, 495)),
                              {kAnchorMoveWithBottom, kAnchorRightEdge, kAnchorLeftEdge});
}

void GuiLayoutBuilder::AttachOverviewStrip()
{
  // Both are dereferenced below. On an early return the overviewStrip pointer keeps its earlier
  // value.
  if (!mControls.viewState || !mViews.selection)
    return;
  mControls.overviewStrip =
      Attach(new LoggerDisplayControl(mMeter, *mControls.viewState, *mViews.selection, Rect(780, 505, 1379, 545)),
             {kAnchorMoveWithBottom, kAnchorRightEdge, kAnchorLeftEdge},
             "Use this control to move the graph. Pro tip: You can also move the graph by clicking and dragging on the histogram.");
}
