/*
 * Draws the history squeezed into a strip, with a handle marking the stretch the graph window
 * covers, and turns mouse input on it into a new scroll position or time range. Draw sets the
 * window length, derives the geometry from it and paints from back to front, ending with the
 * handle. The mouse handlers hit-test against the geometry, margin and handle rectangle the last
 * draw left behind. Scroll positions count points back from the live edge, so a larger one shows
 * older history.
 */
#include "meter/gui/displays/graphs/LoggerDisplayControl.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"

using namespace ParameterIndex;

namespace
{
// Starts only from direction 1, so the stream of mouse-over events does not restart an animation
// already running in; Out mirrors this with direction 0.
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
// A colour at an opacity limited to 1 and taken to whole 255ths.
void SetSourceAt(DrawContext& ctx, int r, int g, int b, double opacity)
{
  // Clamping comes first so the alpha stays in 0 to 255; an opacity of 0.3 gives 76.5, cut to 76.
  const double a = std::trunc(std::clamp(opacity, 0.0, 1.0) * 255.0);
  displays::SetSource(&ctx, Color(static_cast<int>(a), r, g, b));
}
} // namespace

// Places handle and graph in strip pixels. With width 500, 1000 points of history, W 100 and pos 0
// at the end of the history, the fractions are 0.9 and 1, so the handle covers 450 to 500.
OverviewGeometry ComputeOverviewGeometry(double left, double top, double right, double bottom, int32_t W, int32_t P,
                                         int32_t L, int32_t H0, int32_t rem, int32_t pos)
{
  OverviewGeometry o;
  const double width = right - left;
  o.first = H0;
  o.span = std::max(0, L - H0);
  const double span = o.span;
  const double d = static_cast<double>(P - H0) - pos;
  // Window end and start as fractions of the history. They may fall outside 0 to 1 here and are
  // limited further down; an empty history gives 0 for both.
  const double g = span > 0 ? d / span : 0.0, f = span > 0 ? (d - W) / span : 0.0;
  o.handleStart = left + width * f;
  o.handleEnd = left + width * g;
  // The larger of the window and the history sets the strip's scale (at least one point, so
  // that an empty history with no window cannot divide by zero).
  const double scale = std::max(1.0, std::max(static_cast<double>(W), span));
  double lo = 0, ro = 0;
  const double d2 = d - W;
  // Negative when the window begins before the history does. With W 100, 40 points of history,
  // width 200 and pos 0 at its end, d2 is -60 and lo -120, so the graph starts 120 pixels into the
  // strip.
  if (W > span || d2 < 0)
    lo = d2 / scale * width;
  // Points between the window's end and the history's end; negative once the window reaches past
  // the history.
  double c = span - static_cast<double>(P - H0) + pos;
  if (d2 <= 0 || c <= 0)
    c -= rem;
  if (W > span || c < 0)
    ro = c / scale * width;
  o.pad = rem / scale * width;
  // A window shorter than the history slides the graph instead of resizing it: both edges move by
  // ro - lo. With 1000 points over 500 pixels, W 100 and pos 950, lo is -25, so the graph shifts
  // 25 pixels right.
  if (W < span)
  {
    const double l2 = lo - ro, r2 = ro - lo;
    lo = l2;
    ro = r2;
  }
  o.leftOverflow = lo;
  o.rightOverflow = ro;
  // The handle keeps its width and is pushed back inside the strip. In the pos 950 case it spans
  // -25 to 25 before this and 0 to 50 after.
  const double w = std::min(width, o.handleEnd - o.handleStart);
  o.handleStart = std::min(right - w, std::max(left, o.handleStart));
  o.handleEnd = o.handleStart + w;
  o.graph = GraphRect{left - lo, top, right + ro + 1, bottom};
  return o;
}

LoggerDisplayControl::LoggerDisplayControl(MeterAccess& meter, DisplayProperties& view, GraphSelection& selection,
                                           const Rect& rect)
    : IControl(rect, -1), GraphsDraw(meter), mMeter(meter), mView(view), mSelection(selection)
{
  // The view's address is kept, so the view must outlive this control.
  buffers = &view;
  results = &meter.GetEngine();
  hover.SetRange(0.0, 1.0);
  hover.SetEasing(kEaseQuintOut);
  hover.SetInDuration(0.3);
  hover.SetOutDuration(0.6);
}

LoggerDisplayControl::~LoggerDisplayControl() = default;

void LoggerDisplayControl::OnInit()
{
  // A repeated init must not attach the animation twice.
  if (!hover.IsAttached())
    hover.Attach(this, GetPlug(), false);
}

bool LoggerDisplayControl::IsDirty()
{
  // The extra values must match, in order, those Draw hands to Take, or the comparison is
  // meaningless.
  return mView.Dirty() && mDrawn.Differs(mView, *this, {hover.GetValue(), handleDrag ? 1.0 : 0.0});
}

bool LoggerDisplayControl::TimeCode() const { return mMeter.GetTransport().mode == kHistogramTimeCode; }

void LoggerDisplayControl::SetParam(int index, double value)
{
  IParam* p = mMeter.GetParam(index);
  if (!p)
    return;
  p->Set(value);
  // The controls get the normalized value read back from the parameter, not the raw one passed in.
  if (IGraphics* g = GetGUI())
    g->SetControlsFromGui(index, p->GetNormalized());
}

void LoggerDisplayControl::UpdateHandle()
{
  // Reads the window length from the view, so Draw sets that first.
  const Rect& r = GetDrawRect();
  const GraphViewState& v = mView.view;
  geometry = ComputeOverviewGeometry(r.L, r.T, r.R, r.B, v.window, v.liveEdge, v.length, mView.historyStart,
                                     v.startRemainder, mView.GetScrollPosition());
}

void LoggerDisplayControl::OnMouseDown(float x, float, const MouseMod& mod)
{
  if (!mod.L)
    return;
  // A press on the handle, widened by the margin on both sides, only arms the drag; nothing moves
  // until the pointer does.
  if (x >= geometry.handleStart - margin && x < geometry.handleEnd + margin)
  {
    handleDrag = true;
    return;
  }
  SetParam(GraphFollowsInput, 0);
  const Rect& r = GetDrawRect();
  const double width = r.R - r.L;
  if (!(width > 0))
    return;
  const GraphViewState& v = mView.view;
  const int32_t h0 = mView.historyStart;
  // The clicked point of the history (counted from its start, as the handle is) comes to the
  // middle of the window.
  const double along = std::max(0, v.length - h0) / width * (x - r.L + geometry.leftOverflow);
  // With a 1000-point history ending at the live edge, W 100 and a click halfway along a strip
  // without overflow, this gives 1000 - 50 - 500 = 450, a window from 450 to 550 around point 500.
  mView.SetScrollPosition((v.liveEdge - h0) - static_cast<int32_t>(std::trunc(v.window / 2.0)) -
                          static_cast<int32_t>(std::trunc(along)));
  mView.RequestRedraw();
}

void LoggerDisplayControl::OnMouseDrag(float, float, float dx, float, const MouseMod&)
{
  if (handleDrag)
  {
    const Rect& r = GetDrawRect();
    const double width = r.R - r.L;
    if (width > 0)
    {
      const GraphViewState& v = mView.view;
      const double points = std::max(v.window, std::max(0, v.length - mView.historyStart));
      // Moving right lowers the position, towards the live edge. At 1000 points over 500 pixels, 3
      // pixels take off 6 points.
      mView.SetScrollPosition(mView.GetScrollPosition() - static_cast<int32_t>(std::trunc(points / width * dx)));
    }
    SetParam(GraphFollowsInput, 0);
  }
  // Keeps the geometry in step with the new position before the next draw.
  UpdateHandle();
  mView.RequestRedraw();
}

void LoggerDisplayControl::OnMouseUp(float, float, const MouseMod&)
{
  handleDrag = false;
  mMeter.Plug().HostUpdateDisplay();
}

void LoggerDisplayControl::OnMouseWheel(float, float, const MouseMod& mod, float d)
{
  if (mod.C)
  {
    // One wheel unit scrolls a tenth of the window: 30 points for a window of 300.
    mView.SetScrollPosition(mView.GetScrollPosition() + static_cast<int32_t>(std::trunc(mView.view.window / 10.0 * d)));
    SetParam(GraphFollowsInput, 0);
  }
  else
  {
    // Zooms the window about its right edge; the strip keeps no pointer anchor.
    const double step = mMeter.ParamValue(ReverseMouseWheel) >= 0.5 ? d : -d;
    // Steps the range index by whole entries from its truncated value; the next draw turns the
    // index into a window length.
    SetParam(GraphTimeRangeIndex, std::trunc(mMeter.ParamValue(GraphTimeRangeIndex)) + step);
  }
  mView.RequestRedraw();
}

void LoggerDisplayControl::OnMouseOver(float x, float y, const MouseMod&)
{
  if (IGraphics* g = GetGUI())
    g->SetMouseCursor(kCursorHand);
  const Rect& h = handleRect;
  if (x >= h.L - margin && x < h.R + margin && y >= h.T - margin && y < h.B + margin)
    In(hover);
  else
    Out(hover);
}

void LoggerDisplayControl::OnMouseOut()
{
  if (IGraphics* g = GetGUI())
    g->SetMouseCursor(kCursorArrow);
  Out(hover);
}

// Backgrounds fill the strip itself, while the curves use the graph rectangle, which can be
// shifted or narrower. Backgrounds go first so they don't cover the curves. The caller sets the
// clip and the curve switches.
void LoggerDisplayControl::DrawHistory(DrawContext& ctx, const Rect& R)
{
  const GraphRect gr = geometry.graph;
  const int64_t a = geometry.first, b = geometry.span;
  switch (PInt(HistogramView))
  {
  case 0:
    if (POn(LoudnessColoredBackground))
      DrawLoudnessColorBackground(ctx, GraphRect{R.L, R.T, R.R, R.B});
    // The curves as the loudness graph chooses them.
    DrawLoudnessCurves(ctx, a, b, gr, LoudnessCurveStyle::Of(1.0, kResampleDecimate, false));
    if (mClipMarksOn)
      DrawTruePeakGraph(ctx, a, b, gr, 1, kResampleDecimate, true, false, false);
    if (POn(ShowDialogDetection))
      DrawDialogueBar(ctx, a, b, gr, kResampleDecimate, 0);
    if (POn(ShowGateBar))
      DrawGateLevelBar(ctx, gr, 1);
    break;
  case 1: DrawPlrGraph(ctx, a, b, gr, R.R - R.L, 1, kResampleDecimate); break;
  case 2:
    if (POn(TruePeakColoredBackground))
      DrawTruePeakColorBackground(ctx, GraphRect{R.L, R.T, R.R, R.B});
    DrawTruePeakGraph(ctx, a, b, gr, 1, kResampleDecimate, POn(TruePeakAlerts), true, false);
    break;
  default: break;
  }
}

void LoggerDisplayControl::DrawChevrons(DrawContext& ctx, const Rect& R)
{
  // The arrows take the middle third of the height.
  const double n = (R.B - R.T) / 3, mid = (R.T + R.B) / 2;
  auto chevron = [&](double xOuter, double xTip) {
    ctx.MoveTo(xOuter, R.T + n);
    ctx.LineTo(xTip, mid);
    ctx.LineTo(xOuter, R.B - n);
  };
  ctx.NewPath();
  double k = 5;
  // The graph ends left of the strip, so the arrows at the left edge point to where it went; the
  // next test does the same for a graph beyond the right edge.
  if (R.L > R.R + geometry.rightOverflow)
  {
    chevron(R.L + 12, R.L + 5);
    chevron(R.L + 19, R.L + 12);
    k = 12;
  }
  if (R.L - geometry.leftOverflow > R.R)
  {
    chevron(R.R - k - 7, R.R - k);
    chevron(R.R - k - 14, R.R - k - 7);
  }
  if (ctx.path.empty())
    return;
  displays::SetLineWidth(&ctx, 2);
  displays::SetSource(&ctx, Color(150, 255, 255, 255));
  ctx.Stroke();
}

void LoggerDisplayControl::DrawFrame(DrawContext& ctx)
{
  const Rect& R = GetDrawRect();
  ctx.NewPath();
  // Each bracket runs one pixel inside the edge, so its 2-wide line just fits within the clip.
  ctx.MoveTo(R.L + 3.5, R.T + 1);
  ctx.LineTo(R.L + 1, R.T + 1);
  ctx.LineTo(R.L + 1, R.B - 1);
  ctx.LineTo(R.L + 3.5, R.B - 1);
  ctx.MoveTo(R.R - 3.5, R.T + 1);
  ctx.LineTo(R.R - 1, R.T + 1);
  ctx.LineTo(R.R - 1, R.B - 1);
  ctx.LineTo(R.R - 3.5, R.B - 1);
  displays::SetLineWidth(&ctx, 2);
  displays::SetSource(&ctx, Color(40, 250, 250, 250));
  ctx.Stroke();
}

void LoggerDisplayControl::DrawHandle(DrawContext& ctx, const Rect& R)
{
  const float x0 = static_cast<float>(std::max<double>(R.L + 1, geometry.handleStart));
  const float x1 = static_cast<float>(std::min<double>(R.R - 1, geometry.handleEnd));
  handleRect = Rect(x0, R.T, x1, R.B);
  const float cx = (x0 + x1) / 2, cy = (R.T + R.B) / 2;
  // Keeps the drawn handle at least 4 wide: edges at 100 and 102 give 99 to 103. The limits at cy
  // keep top and bottom from crossing in a very low strip.
  handleInner = Rect(std::min(x0 + 1, cx - 2), std::min(R.T + 1, cy), std::max(x1 - 1, cx + 2), std::max(R.B - 1, cy));
  const double h = std::clamp(hover.GetValue(), 0.0, 1.0);
  const Rect& in = handleInner;
  ctx.NewPath();
  ctx.RoundedRectangle(in.L, in.T, in.R - in.L, in.B - in.T, 1, 1, 1, 1);
  SetSourceAt(ctx, 250, 250, 250, 0.2 + 0.2 * h);
  ctx.FillPreserve();
  SetSourceAt(ctx, 250, 250, 250, 0.4 + 0.2 * h);
  displays::SetLineWidth(&ctx, 2);
  ctx.Stroke();
}

void LoggerDisplayControl::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!context || !graphics)
    return;
  // Taken after the early return, so a draw that never happened is not recorded as shown.
  mDrawn.Take(mView, *this, {hover.GetValue(), handleDrag ? 1.0 : 0.0});
  DrawContext& ctx = *context;
  graphics->SetMouseOverEvents(true);
  const Rect& R = GetDrawRect();
  ctx.ResetClip();
  ctx.Clip(R.L, R.T, R.R - R.L, R.B - R.T);
  margin = (R.R - R.L) / 100.0f;
  mView.view.window = GraphTimeRangeLength(PInt(GraphTimeRangeIndex), PInt(CustomGraphWindowSeconds));
  UpdateHandle();
  handleRect = Rect(static_cast<float>(geometry.handleStart), R.T, static_cast<float>(geometry.handleEnd), R.B);
  mShortTermOn = POn(ShowShortTermGraph);
  mMomentaryOn = POn(ShowMomentaryGraph);
  mClipMarksOn = POn(ShowTruePeakClipping);
  const bool timeCode = TimeCode();
  const GraphViewState& v = mView.view;
  const int32_t pos = mView.GetScrollPosition();

  // The playhead: the live edge's place along the drawn history.
  const double gl = R.L - geometry.leftOverflow;
  const double along = geometry.span > 0 ? static_cast<double>(v.liveEdge - mView.historyStart) / geometry.span : 0.0;
  // The pad makes up for the remainder the overflow subtracted. With W 100, 40 points, width 200
  // and rem 5, the right overflow is -10 and the pad 10, so a live edge at the history's end lands
  // on the strip's right edge.
  const double C = gl + (R.R + geometry.rightOverflow + geometry.pad - gl) * along;

  ctx.Save();
  // In time-code mode the curves may run past the playhead; otherwise they stop at it. The width
  // is floored at 0 because C can lie left of the strip.
  const double clipEnd = timeCode ? R.R : C;
  ctx.Clip(R.L, R.T, std::max(0.0, clipEnd - R.L), R.B - R.T);
  DrawHistory(ctx, R);
  // Lifts the playhead clip, so the shading can reach the whole strip.
  ctx.Restore();
  DrawFlagShading(ctx, geometry.first, geometry.span, geometry.graph, kResampleDecimate, false);
  if (timeCode)
    DrawUnmeasuredShading(ctx, geometry.first, geometry.span, geometry.graph, kResampleDecimate);

  // Half the 1.5-wide line must fit before the right edge, and at position 0 no playhead is drawn.
  // It turns red only in time-code mode while the transport is not playing.
  if (pos != 0 && R.R > C + 0.75)
  {
    const bool playing = mMeter.GetTransport().IsPlaying();
    ctx.NewPath();
    ctx.MoveTo(C, R.B);
    ctx.LineTo(C, R.T);
    displays::SetSource(&ctx, !timeCode || playing ? Color(255, 246, 182, 64) : Color(255, 200, 25, 25));
    displays::SetLineWidth(&ctx, 1.5);
    ctx.Stroke();
  }

  DrawChevrons(ctx, R);
  DrawFrame(ctx);

  // Maps the selection through the same rectangle and range as the curves, so the two line up; an
  // all-zero result means no selection.
  const GraphRect s = mSelection.SelectionRect(geometry.graph, geometry.first, geometry.span);
  if (s.x0 != 0 || s.x1 != 0 || s.y0 != 0 || s.y1 != 0)
  {
    ctx.NewPath();
    ctx.Rectangle(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    displays::SetSource(&ctx, Color(76, 120, 152, 203));
    ctx.FillPreserve();
    displays::SetSource(&ctx, Color(178, 120, 152, 203));
    displays::SetLineWidth(&ctx, 1);
    ctx.Stroke();
  }
  // Also replaces the handle rectangle with the one limited to the strip, which the hover test
  // uses.
  DrawHandle(ctx, R);
}
