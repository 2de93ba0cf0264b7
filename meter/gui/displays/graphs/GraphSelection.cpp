/*
 * Turns a horizontal drag into a pair of history indices, and that pair back into a rectangle.
 * SetView has to supply the rectangle and index range before Select can map pixels, and BeginDrag
 * fixes the point that Select measures from. The two selection parameters hold the result.
 */
#include "meter/gui/displays/graphs/GraphSelection.h"

#include <algorithm>
#include <cmath>

#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

using namespace ParameterIndex;

void GraphSelection::SetView(const GraphRect& r, int32_t a, int32_t b)
{
  rect = r;
  first = a;
  count = b;
}

void GraphSelection::BeginDrag(float x, float y)
{
  startX = currentX = x;
  startY = currentY = y;
  restoreFollow = mMeter.ParamValue(GraphFollowsInput) >= 0.5;
}

bool GraphSelection::HasSelection() const
{
  MeterAccess& m = mMeter;
  return !(m.ParamValue(SelectionStart) < 0 && m.ParamValue(SelectionEnd) < 0);
}

void GraphSelection::SetRange(int32_t s, int32_t e)
{
  // Stored without informing controls: the indicator's tick takes the range from here.
  if (IParam* p = mMeter.GetParam(SelectionStart))
    p->Set(s);
  if (IParam* p = mMeter.GetParam(SelectionEnd))
    p->Set(e);
}

int32_t GraphSelection::CancelRecalculation()
{
  VantrelRecalculate& recalc = mMeter.GetRecalculate();
  recalc.WaitForWorker();
  // Read before the clearing, so the caller gets the start that was set until now.
  const int32_t previous = recalc.selectionStart.load();
  if (previous != -1 || recalc.selectionEnd.load() != -1)
    recalc.ClearSelection();
  return previous;
}

void GraphSelection::Select(float x)
{
  const double width = rect.x1 - rect.x0;
  if (!(width > 0) || count <= 0)
  {
    SetRange(-1, -1);
    CancelRecalculation();
    return;
  }
  // BeginDrag sets currentX to the press point, so a press without sideways movement selects
  // nothing.
  if (x == currentX)
    return;
  currentX = x;
  // Ordering the two ends lets a drag run leftwards. With a rectangle from 0 to 1000, first 5000
  // and count 2000, a drag from 750 to 250 gives 0.25 and 0.75, hence indices 5500 and 6500 if the
  // history reaches that far.
  const double u = std::clamp((std::min(x, startX) - rect.x0) / width, 0.0, 1.0);
  const double v = std::clamp((std::max(x, startX) - rect.x0) / width, 0.0, 1.0);
  const int64_t h = std::max<int64_t>(mMeter.GetEngine().HistoryLength10ms() - 1, 0);
  auto index = [&](double f) {
    return static_cast<int32_t>(std::clamp<int64_t>(first + static_cast<int64_t>(std::trunc(f * count)), 0, h));
  };
  int32_t s = index(u), e = index(v);
  // Both ends on one entry count as no selection.
  if (s == e)
    s = e = -1;
  SetRange(s, e);
}

void GraphSelection::EndDrag()
{
  if (!HasSelection() || std::fabs(currentX - startX) <= 3)
    Clear();
  else
    restoreFollow = false;
}

int32_t GraphSelection::Clear()
{
  if (!HasSelection())
    return mMeter.GetRecalculate().selectionStart.load();
  startX = startY = currentX = currentY = 0;
  // A zero width sends Select into its degenerate branch until SetView supplies a rectangle again.
  rect = GraphRect{};
  SetRange(-1, -1);
  return CancelRecalculation();
}

GraphRect GraphSelection::SelectionRect(const GraphRect& r, int32_t a, int32_t b) const
{
  const double s = mMeter.ParamValue(SelectionStart), e = mMeter.ParamValue(SelectionEnd);
  if (b <= 0 || s == e)
    return GraphRect{};
  const double w = r.x1 - r.x0;
  // The inverse of Select's mapping, but unclamped: a range partly scrolled out of view extends
  // beyond r.
  return GraphRect{(s - a) / b * w + r.x0, r.y0, (e - a) / b * w + r.x0, r.y1};
}
