#pragma once
// The time range selected on a history graph or the overview strip (a drag with the control
// key or with both buttons), shared by the graphs: the graph that drew last leaves its drawn
// rectangle and visible index range here, the drag extends the range, and the range lives in
// parameters 149 and 150 (history indices, -1 = none), from which the readouts, the indicator
// and the saved state read it. GUI thread.
#include <cstdint>

#include "meter/gui/displays/GraphsDraw.h"

class MeterAccess;

class GraphSelection
{
public:
  explicit GraphSelection(MeterAccess& meter) : mMeter(meter) {}

  // The drawing graph's rectangle and visible range (first index, count).
  void SetView(const GraphRect& r, int32_t first, int32_t count);
  // Begins a drag at x (restore-follow remembers parameter 8).
  void BeginDrag(float x, float y);
  // Extends the selection from the drag start to x; a degenerate view removes it.
  void Select(float x);
  // At mouse up: a drag of 3 px or less (or one that selected nothing) clears the selection;
  // a real selection keeps following off.
  void EndDrag();
  // Removes the selection; returns the recalculation's previous start.
  int32_t Clear();
  // The selected range drawn over R for a graph showing `count` points from `first`; all zero
  // without a selection.
  GraphRect SelectionRect(const GraphRect& r, int32_t first, int32_t count) const;
  bool HasSelection() const;
  MeterAccess& Meter() const { return mMeter; }

  GraphRect rect;
  float startX = 0, startY = 0, currentX = 0, currentY = 0;
  int32_t first = 0, count = 0;
  bool restoreFollow = false;

private:
  void SetRange(int32_t s, int32_t e);
  int32_t CancelRecalculation();
  MeterAccess& mMeter;
};
