#pragma once
// The arrangement of the window's content: which of the four columns (peak meters, readouts,
// distribution, history graph) show, where each sits, the window widths they allow, and how the
// content and the tooltip bar follow the window's size. Free functions over the groups the
// layout builder made, so that the arithmetic runs without a meter. GUI thread.
#include "meter/layout/MeterLayout.h"

struct ColumnChoice
{
  bool peakMeters = false;
  bool readouts = true;
  bool distribution = true;
  bool graph = true;
  // Bars the peak meter shows: the peak-meter channel parameter, or the layout's channel count
  // when that is below 1. More than the 24 bars that exist count as 24.
  int peakChannels = 2;
  // The peak bars as built: their width, the width of one bar and the space after it.
  float barsWidth = 320.0f;
  float barWidth = 10.0f;
  float barSpacing = 15.0f;
};

struct ColumnArrangement
{
  float contentWidth = 0.0f;  // right edge of the last shown column, at least 320
  float minWidth = 0.0f;      // the narrowest window that holds the shown columns, at least 320
  float maxWidth = 0.0f;      // the widest window: 10 x minWidth with the graph, else minWidth
  float graphEnd = 0.0f;      // right edge of the graph as built, at least 320; 0 without graph
  bool channelMenuShown = false;
  bool presetTargetsShown = false;
  bool browseFileShown = false;
};

// The most bars the peak meter has.
constexpr int kPeakMeterBarsMax = 24;

// The peak column's narrowing for n bars: 190 for one or two, else what the bars leave of
// their built width; 0 while the readouts are hidden.
float PeakColumnShrink(const ColumnChoice& choice);

// Shows, hides and places the column groups (and the bottom bar's menus) for choice and
// returns the widths the window may take. The groups' current bounds move; their built bounds
// stay.
ColumnArrangement ArrangeColumns(MeterGroups& groups, const ColumnChoice& choice);

// Places the content for a window of w x h points: the root group's edges (bars slid out by
// barsOffset x 50.5 above and below), the history graph's right edge when graphFollows, the
// tooltip bar at the bottom (just below the window when tooltips is off). Returns the usable
// height (h, less 25 for the tooltip bar).
float PlaceWindowContent(MeterGroups& groups, float w, float h, bool tooltips, double barsOffset, bool graphFollows);
