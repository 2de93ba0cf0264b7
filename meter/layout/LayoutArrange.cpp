// Column arrangement and window placement of the meter's content.
#include "meter/layout/LayoutArrange.h"

#include <algorithm>

#include "WDL/IPlug/gui/ControlGroup.h"

namespace
{
// Lays the shown columns out from left to right with a running x, hides the rest and derives the
// window widths; a second routine fits the content to a given window size. Built bounds feed the
// width limits, while current bounds are what gets moved. The edge-moving calls take distances, so
// each is passed the target minus the current position.
float Width(const Rect& r) { return r.R - r.L; }

void SetShown(ControlGroup* group, bool shown)
{
  if (!group)
    return;
  if (shown)
    group->Show();
  else
    group->Hide();
}

// Puts a shown column at x (10 when it is the first column) and adds its widths.
void PlaceColumn(ControlGroup* group, float& x, float& minWidth)
{
  if (x == 0.0f)
    x = 10.0f;
  if (minWidth == 0.0f)
    minWidth = 10.0f;
  group->Show();
  group->MoveToX(x);
  // x advances by the current width and minWidth by the built one, so a graph stretched by a wide
  // window does not raise the narrowest width allowed.
  x += Width(group->GetBounds());
  minWidth += Width(group->GetInitialBounds());
}
}  // namespace

float PeakColumnShrink(const ColumnChoice& choice)
{
  if (!choice.readouts)
    return 0.0f;
  const int n = std::clamp(choice.peakChannels, 1, kPeakMeterBarsMax);
  if (n <= 2)
    return 190.0f;
  // Six bars at the default sizes give 320 - 40 - 20 - 6 x 25 = 110; 24 bars give -340, which
  // widens the column instead.
  return choice.barsWidth - 40.0f - 2.0f * choice.barWidth - static_cast<float>(n) * (choice.barWidth + choice.barSpacing);
}

ColumnArrangement ArrangeColumns(MeterGroups& groups, const ColumnChoice& choice)
{
  ColumnArrangement out;
  float x = 0.0f, minWidth = 0.0f, shrink = 0.0f;

  if (ControlGroup* peak = groups.peakMeters)
  {
    if (choice.peakMeters)
    {
      const Rect& built = peak->GetInitialBounds();
      // Measured from the built right edge, so the narrowing of successive choices does not add
      // up.
      peak->MoveRightEdge(built.R - PeakColumnShrink(choice) - peak->GetBounds().R);
      peak->Show();
      x = Width(peak->GetBounds());
      minWidth = Width(built);
      if (choice.readouts)
        shrink = minWidth - x;
    }
    else
      peak->Hide();
  }

  if (ControlGroup* readouts = groups.readouts)
  {
    if (choice.readouts)
    {
      readouts->Show();
      readouts->MoveToX(x);
      x += Width(readouts->GetBounds());
      minWidth += Width(readouts->GetInitialBounds());
    }
    else
      readouts->Hide();
  }

  if (ControlGroup* distribution = groups.distribution)
  {
    if (choice.distribution)
      PlaceColumn(distribution, x, minWidth);
    else
      distribution->Hide();
  }

  if (ControlGroup* graph = groups.historyGraph)
  {
    if (choice.graph)
    {
      // Taken before PlaceColumn moves x on. As the only column, a graph built 600 wide ends at 10
      // + 600 = 610.
      const float left = x == 0.0f ? 10.0f : x;
      out.graphEnd = std::max(left + Width(graph->GetInitialBounds()), 320.0f);
      PlaceColumn(graph, x, minWidth);
    }
    else
      graph->Hide();
  }

  out.channelMenuShown = choice.peakMeters || choice.readouts;
  SetShown(groups.channelMenu, out.channelMenuShown);
  // True when the distribution shows beside the peak meters or the readouts, or when both of those
  // show; the distribution alone is not enough.
  out.presetTargetsShown = !((!choice.distribution && !(choice.peakMeters && choice.readouts)) ||
                             (!choice.peakMeters && !choice.readouts));
  out.browseFileShown = x >= 520.0f;

  minWidth -= shrink;
  out.contentWidth = std::max(x, 320.0f);
  out.minWidth = std::max(minWidth, 320.0f);
  out.maxWidth = choice.graph ? 10.0f * out.minWidth : out.minWidth;
  return out;
}

float PlaceWindowContent(MeterGroups& groups, float w, float h, bool tooltips, double barsOffset, bool graphFollows)
{
  const float usable = tooltips ? h - 25.0f : h;
  const float o = static_cast<float>(barsOffset * 50.5);
  if (ControlGroup* root = groups.root)
  {
    root->MoveTopEdge(-o - root->GetBounds().T);
    root->MoveRightEdge(w - root->GetBounds().R);
    root->MoveBottomEdge(usable + 2.0f * o - root->GetBounds().B);
  }
  if (graphFollows)
  {
    if (ControlGroup* graph = groups.historyGraph)
      graph->MoveRightEdge(w - graph->GetBounds().R);
  }
  if (ControlGroup* bar = groups.tooltipBar)
  {
    // With h = 600 and tooltips on, the bar spans 575 to 600; with them off it spans 600 to 625.
    bar->MoveTopEdge(usable - bar->GetBounds().T);
    bar->MoveBottomEdge(usable + 25.0f - bar->GetBounds().B);
    bar->MoveRightEdge(w - bar->GetBounds().R);
  }
  return usable;
}
