/*
 * Shows the selected range as a pill and drops the selection on a click. The tick reads the range
 * from the parameters, passes it to the recalculation and asks for a redraw when it differs from
 * the range last drawn. Draw records that range, chooses the direction of the visibility fade and
 * paints; the pointer handlers drive the second fade, which swaps the two texts.
 */
#include "meter/gui/displays/graphs/RecalculateSelectionIndicator.h"

#include <algorithm>
#include <cstdio>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/graphs/GraphSelection.h"

using namespace ParameterIndex;

namespace
{
void SetUp(AnimationNode& node)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(0.3);
  node.SetOutDuration(0.3);
}
// Starts the fade only if it is heading the other way, so it can be called on each draw or pointer
// move without restarting it.
void In(AnimationNode& n)
{
  if (n.GetDirection() == 1)
    n.StartIn();
}
void Out(AnimationNode& n)
{
  if (n.GetDirection() == 0)
    n.StartOut();
}
// Index 366100 is 3661 s and gives 01:01:01. Negative indices print as zero, and hours do not wrap
// at 24.
std::string Clock(int32_t index)
{
  const int32_t s = std::max(0, index / 100);
  char text[32];
  std::snprintf(text, sizeof text, "%02i:%02i:%02i", s / 3600, s / 60 % 60, s % 60);
  return text;
}
} // namespace

RecalculateSelectionIndicator::RecalculateSelectionIndicator(MeterAccess& meter, GraphSelection& selection,
                                                             const Rect& rect)
    : IControl(rect, -1), mMeter(meter), mSelection(selection)
{
  SetDblAsSingleClick(true);
  SetUp(visibility);
  SetUp(hover);
}

RecalculateSelectionIndicator::~RecalculateSelectionIndicator() = default;

void RecalculateSelectionIndicator::OnInit()
{
  if (!visibility.IsAttached())
    visibility.Attach(this, GetPlug(), true);
  if (!hover.IsAttached())
    hover.Attach(this, GetPlug(), false);
}

std::string RecalculateSelectionIndicator::RangeText(int32_t start, int32_t end)
{
  return Clock(start) + " - " + Clock(end);
}

void RecalculateSelectionIndicator::OnTimerTick()
{
  const int32_t s = static_cast<int32_t>(mMeter.ParamValue(SelectionStart));
  const int32_t e = static_cast<int32_t>(mMeter.ParamValue(SelectionEnd));
  // Stores a changed range and, for a real one, queues its computation on the worker.
  mMeter.GetRecalculate().Request(s, e, mMeter.GetEngine().gateFactor, true);
  if (s != mDrawnStart || e != mDrawnEnd)
    SetDirty(false);
}

bool RecalculateSelectionIndicator::IsHit(float x, float y)
{
  const Rect& r = GetTargetRect();
  // A fully faded pill lets the pointer through to whatever lies beneath it.
  if (visibility.GetValue() == 0.0 || r.Empty())
    return false;
  return x >= r.L && x < r.R && y >= r.T && y < r.B;
}

void RecalculateSelectionIndicator::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* g = GetGUI())
    g->SetMouseCursor(kCursorHand);
  In(hover);
}

void RecalculateSelectionIndicator::OnMouseOut()
{
  if (IGraphics* g = GetGUI())
    g->SetMouseCursor(kCursorArrow);
  Out(hover);
}

void RecalculateSelectionIndicator::OnMouseDown(float, float, const MouseMod&)
{
  // The pill can still be hit while it fades out, when there is nothing left to clear.
  if (!mSelection.HasSelection())
    return;
  mSelection.Clear();
  if (IParam* follow = mMeter.GetParam(GraphFollowsInput))
  {
    // Set changes the parameter itself; the call below brings the controls bound to it into line.
    follow->Set(1);
    if (IGraphics* g = GetGUI())
      g->SetControlsFromGui(GraphFollowsInput, follow->GetNormalized());
  }
}

void RecalculateSelectionIndicator::Draw(IGraphics* graphics)
{
  const int32_t s = static_cast<int32_t>(mMeter.ParamValue(SelectionStart));
  const int32_t e = static_cast<int32_t>(mMeter.ParamValue(SelectionEnd));
  // Recorded before the early return, so the tick stops asking for redraws once this range has
  // been handled.
  mDrawnStart = s;
  mDrawnEnd = e;
  DrawContext* ctx = GetDrawContext();
  if (!ctx || !graphics)
    return;
  if (mSelection.HasSelection())
    In(visibility);
  else
    Out(visibility);
  const double v = std::clamp(visibility.GetValue(), 0.0, 1.0), h = std::clamp(hover.GetValue(), 0.0, 1.0);
  const Rect& r = GetDrawRect();
  const double radius = (r.B - r.T) / 2.0;
  const double cx = (r.L + r.R) / 2.0, cy = (r.T + r.B) / 2.0 + 5.0;
  ctx->Save();
  // The pill grows from 70 % to full size as it appears, 85 % at half visibility. The two
  // translations keep the scaling centred on a point 5 pixels below the middle instead of the
  // origin.
  const double k = 0.7 + 0.3 * v;
  ctx->Translate(cx, cy);
  ctx->Scale(k, k);
  ctx->Translate(-cx, -cy);
  ctx->NewPath();
  ctx->RoundedRectangle(r.L, r.T, r.R - r.L, r.B - r.T, radius, radius, radius, radius);
  ctx->SetSourceRGBA(229 / 255.0, 127 / 255.0, 0.0, v);
  ctx->Fill();
  ctx->Restore();
  auto text = [&](const std::string& t, double opacity) {
    if (opacity <= 0)
      return;
    const Color c(static_cast<int>(255 * opacity), 29, 31, 35);
    graphics->DrawText(displays::Style("OpenSans-SemiBold", 13, c, kHAlignCenter, kVAlignMiddle), t.c_str(), r);
  };
  // The two opacities add up to v: at full visibility and h = 0.25 the range has 0.75 and the
  // other text 0.25.
  text(RangeText(s, e), (1 - h) * v);
  text("DISMISS", h * v);
}
