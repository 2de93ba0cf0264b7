#include "meter/gui/displays/graphs/LoggerDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"

using namespace ParameterIndex;

namespace
{
const Color kText(255, 250, 250, 250);
const Color kRed(255, 255, 0, 0);
const Color kOrange(255, 255, 127, 0);
} // namespace

HistoryGeometry ComputeHistoryGeometry(const DisplayProperties& view, int32_t pos, bool timeCode, double left,
                                       double right)
{
  const GraphViewState& v = view.view;
  HistoryGeometry g;
  g.pos = pos;
  const double w = right - left;
  const double e = static_cast<double>(pos) + v.first - v.liveEdge;
  const double l = v.window > 1 ? w / (v.window - 1) : w;
  g.xs = (e + v.window) * l + left;
  g.xe = (v.count + e) * l + right + (timeCode ? 0.0 : 3.0 * l);
  const double W = std::max(1, v.window);
  if (timeCode)
  {
    g.xp = right + pos * w / W;
    g.clipEnd = g.xe;
  }
  else
  {
    g.xp = right + (pos + v.liveEdge - std::max(0, v.length - view.historyStart)) * w / W;
    g.clipEnd = g.xp;
  }
  return g;
}

HoverRowState ShortTermHoverState(double value, double alertMax, double alertMin)
{
  const double v = RoundToTenth(value);
  if (v >= RoundToTenth(alertMax))
    return kHoverRowRed;
  // Of the readings the orange state allows, the short-term readout's: a value above the
  // -70 floor at or below the minimum alert.
  if (v > -70.0 && v <= RoundToTenth(alertMin))
    return kHoverRowOrange;
  return kHoverRowNormal;
}

std::string HoverValueText(double value, double offset, const std::string& unit)
{
  // The floor is tested on the value itself: -69.97 reads "-70.0".
  if (value <= -70)
    return "-" + unit;
  char t[32];
  std::snprintf(t, sizeof t, "%0.1f", value - offset);
  return t + unit;
}

std::string HoverTimeText(int32_t mode, bool inv, int32_t k, int32_t p, int32_t length, int32_t h0,
                          int32_t timeOfDayStart)
{
  const int32_t measured = std::max(0, length - h0);
  int64_t seconds = 0;
  switch (mode)
  {
  case kHistogramElapsed:
  case kHistogramContinuous: seconds = inv ? (p - k) / 100 : (k + p - measured) / 100; break;
  case kHistogramTimeCode: seconds = (p - k) / 100; break;
  case kHistogramSystemTime: seconds = (static_cast<int64_t>(p) - k + 100LL * timeOfDayStart) / 100; break;
  default: seconds = inv ? -k / 100 : k / 100; break;
  }
  if (mode == kHistogramTimeCode || mode == kHistogramSystemTime)
    return SignedClockText(seconds);
  return FormatShortDuration(static_cast<double>(seconds));
}

LoggerDisplay::LoggerDisplay(MeterAccess& meter, DisplayProperties& view, GraphSelection& selection, const Rect& rect)
    : IControl(rect, -1), GraphsDraw(meter.Plug()), ScaleDraw(meter), mMeter(meter), mView(view),
      mSelection(selection), mLayerParams(ElapsedSeconds)
{
  buffers = &view;
  results = &meter.GetEngine();
}

LoggerDisplay::~LoggerDisplay() = default;

bool LoggerDisplay::IsDirty()
{
  if (!mView.Dirty() || !mDrawn.Differs(mView, *this, OwnDrawnState()))
    return false;
  return !StillPictureHolds();
}

bool LoggerDisplay::StillPictureHolds()
{
  // (A hidden graph is asked too; it must not take over the selection's view.)
  if (!mStill.kept || IsHidden() || !mDrawn.OnlyMovedOn(mView, *this, OwnDrawnState()))
    return false;
  Frame f;
  PlaceFrame(f);
  SeriesStill series[3];
  if (!ShowsNothingThatMoves(f, series))
    return false;
  for (int s = 0; s < 3; ++s)
    if (series[s] != mStill.series[s])
      return false;
  // The gate line stands still with the view; it moves only with the measurement.
  if (POn(ShowGateBar) && GateLevel() != mStill.gate)
    return false;
  mView.view.playheadFraction = PlayheadFraction(f);
  return true;
}

LoggerDisplay::CurveEntries LoggerDisplay::CurveEntriesOf(const Frame& f) const
{
  CurveEntries e;
  const double ratio = buffers->displayRatio;
  e.first = static_cast<int64_t>(std::trunc(static_cast<double>(f.a) * ratio));
  e.count = static_cast<int64_t>(std::trunc(static_cast<double>(f.b) * ratio));
  e.series[0] = &buffers->momentary;
  e.series[1] = &buffers->shortTerm;
  e.series[2] = &buffers->truePeak;
  const int64_t length =
      static_cast<int64_t>(std::min({e.series[0]->size(), e.series[1]->size(), e.series[2]->size()}));
  e.n = std::min(length - e.first, e.count);
  return e;
}

bool LoggerDisplay::PlayheadShows(const Frame& f) { return f.g.pos != 0 && f.g.xp < f.r.R; }

GraphRect LoggerDisplay::SelectionOf(const Frame& f) const
{
  return mSelection.SelectionRect(GraphRect{f.g.xs, f.r.T, f.g.xe, f.r.B}, f.a, f.b + mView.view.firstRemainder);
}

bool LoggerDisplay::ShowsNothingThatMoves(const Frame& f, SeriesStill series[3]) const
{
  if (!buffers || f.timeCode || hovering || mPressed || POn(ShowDialogDetection) || PlayheadShows(f))
    return false;
  const GraphRect s = SelectionOf(f);
  if (s.x0 != 0 || s.x1 != 0 || s.y0 != 0 || s.y1 != 0)
    return false;
  // The entries the curves and the paused shading draw (as DrawCurvesThroughLayer counts them),
  // at least two, none of them paused.
  const CurveEntries e = CurveEntriesOf(f);
  const int64_t first = e.first, count = e.count, n = e.n;
  if (first < 0 || n < 2)
    return false;
  // Below `limits`, an entry draws nothing in the graph. The loudness curves (from the floor
  // top - span at the graph's bottom) reach as far above their points as the ink of their
  // style does. The clip marks show true peaks above the threshold, to the tenth; without them
  // the true peak draws nothing.
  const double top = PInt(LoudnessGraphOffset), span = PInt(LoudnessGraphRange);
  const double height = f.r.B - f.r.T, pixels = mCurveLayer.PixelsPerUnit();
  const double reach = curveStyle.ink.ReachAbove(pixels);
  double loudnessLimit = -HUGE_VAL;
  if (span > 0 && height > 0 && pixels > 0 && std::isfinite(reach))
    loudnessLimit = (top - span) - span * reach / height;
  const double limits[3] = {POn(ShowMomentaryGraph) ? loudnessLimit : HUGE_VAL,
                            POn(ShowShortTermGraph) ? loudnessLimit : HUGE_VAL,
                            POn(ShowTruePeakClipping) ? RoundToTenth(P(TruePeakMaxTarget)) - 0.1 : HUGE_VAL};
  for (int k = 0; k < 3; ++k)
  {
    const std::vector<float>& v = *e.series[k];
    SeriesStill& out = series[k];
    out.value = v[static_cast<size_t>(first)];
    out.below = true;
    bool same = true;
    for (int64_t j = first; j < first + n && (out.below || same); ++j)
    {
      const float x = v[static_cast<size_t>(j)];
      out.below = out.below && x <= limits[k];
      same = same && x == out.value;
    }
    if (!out.below && !same)
      return false;
  }
  const std::vector<int8_t>& paused = buffers->pausedFlags;
  const int64_t flagEnd = std::min(first + count, static_cast<int64_t>(paused.size()));
  for (int64_t j = first; j < flagEnd; ++j)
    if (paused[static_cast<size_t>(j)] != 0)
      return false;
  return true;
}

std::vector<double> LoggerDisplay::OwnDrawnState() const
{
  return {hovering ? 1.0 : 0.0, hoverX, hoverY, mPressed ? 1.0 : 0.0, mDecided ? 1.0 : 0.0,
          mHorizontal ? 1.0 : 0.0, mVertical ? 1.0 : 0.0, mPressX, mPressY};
}

void LoggerDisplay::OnScaleChanged(float) { mView.RequestRedraw(); }

void LoggerDisplay::SetParam(int index, double value)
{
  IParam* p = mMeter.GetParam(index);
  if (!p)
    return;
  p->Set(value);
  if (IGraphics* g = GetGUI())
    g->SetControlsFromGui(index, p->GetNormalized());
}

void LoggerDisplay::OnMouseDown(float x, float y, const MouseMod& mod)
{
  if (!mod.L)
    return;
  if (mod.C || mod.R)
  {
    mSelection.BeginDrag(x, y);
    SetParam(GraphFollowsInput, 0);
    return;
  }
  mPressed = true;
  mPressX = x;
  mPressY = y;
  mTopAtPress = mTop;
}

void LoggerDisplay::OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod)
{
  hoverX = x;
  hoverY = y;
  if (!mod.L)
    return;
  const Rect& t = GetTargetRect();
  if (mod.C || mod.R)
    mSelection.Select(x);
  else
  {
    const int32_t pos = mView.GetScrollPosition();
    if (!mDecided)
    {
      const float ex = std::fabs(mPressX - x), ey = std::fabs(mPressY - y);
      if (ex > 1 && ex > ey)
      {
        mDecided = mHorizontal = true;
        mView.SetScrollPosition(pos - 1);
      }
      else if (ey > 1 && ey > ex)
        mDecided = mVertical = true;
    }
    if (mHorizontal && t.R - t.L > 0)
    {
      // From the position at this drag event: on the event that decides the direction the
      // one-point step above is replaced by the drag's own.
      mView.SetScrollPosition(pos + static_cast<int32_t>(std::trunc(mView.view.window / (t.R - t.L) * dx)));
      SetParam(GraphFollowsInput, 0);
    }
    else if (mVertical && t.B - t.T > 0)
      DragScale(dy, t.B - t.T);
  }
  mView.RequestRedraw();
}

void LoggerDisplay::MoveScaleParameter(int index, double value)
{
  IParam* p = mMeter.GetParam(index);
  if (!p)
    return;
  p->Set(value);
  mMeter.Plug().HostParamChanged(index, p->GetNormalized());
  mMeter.Plug().ParamChanged(index, 2);
}

void LoggerDisplay::DragScale(float dy, double height)
{
  // The loudness scale never leaves -70 .. 30.
  mTopAtPress += static_cast<double>(mSpan) / height * dy;
  mTopAtPress = std::max(std::min(mTopAtPress, 30.0), static_cast<double>(mSpan) - 70.0);
  MoveScaleParameter(LoudnessGraphOffset, mTopAtPress);
}

void LoggerDisplay::OnMouseUp(float, float, const MouseMod&)
{
  mPressed = mDecided = mHorizontal = mVertical = false;
  mSelection.EndDrag();
  if (!mSelection.HasSelection() && mSelection.restoreFollow)
    SetParam(GraphFollowsInput, 1);
  mSelection.restoreFollow = false;
  mMeter.Plug().HostUpdateDisplay();
}

void LoggerDisplay::OnMouseDblClick(float, float, const MouseMod& mod)
{
  mSelection.Clear();
  if (mod.L)
    SetParam(GraphFollowsInput, 1);
  mView.ResetView();
  mView.RequestRedraw();
}

void LoggerDisplay::OnMouseWheel(float x, float, const MouseMod& mod, float d)
{
  const int32_t pos = mView.GetScrollPosition();
  const int32_t w = mView.view.window;
  if (mod.C)
  {
    mView.SetScrollPosition(pos + static_cast<int32_t>(std::trunc(w / 10.0 * d)));
    SetParam(GraphFollowsInput, 0);
  }
  else
  {
    const double step = mMeter.ParamValue(ReverseMouseWheel) >= 0.5 ? d : -d;
    SetParam(GraphTimeRangeIndex, std::trunc(mMeter.ParamValue(GraphTimeRangeIndex)) + step);
    const int32_t w2 = GraphTimeRangeLength(static_cast<int>(mMeter.ParamValue(GraphTimeRangeIndex)),
                                            static_cast<int>(mMeter.ParamValue(CustomGraphWindowSeconds)));
    if (mFollow)
    {
      mView.view.window = w2;
      if (pos < 0 && w > 0)
        mView.SetScrollPosition(static_cast<int32_t>(std::trunc(static_cast<double>(pos) * w2 / w)));
    }
    else
    {
      // Zoom about the pointer: the point under it stays in place.
      const Rect& r = GetDrawRect();
      const double f = x > r.L && r.R - r.L > 0 ? (x - r.L) / (r.R - r.L) : 0.0;
      mView.SetScrollPosition(pos - static_cast<int32_t>(std::trunc((w2 - w) * (1.0 - f))));
      mView.view.window = w2;
    }
  }
  mView.RequestRedraw();
}

void LoggerDisplay::OnMouseOver(float x, float y, const MouseMod&)
{
  hoverX = x;
  hoverY = y;
  const Rect& r = GetDrawRect();
  hovering = !r.Empty() && x >= r.L && x < r.R && y >= r.T && y < r.B;
  mView.RequestRedraw();
}

void LoggerDisplay::OnMouseOut() { hovering = false; }

void LoggerDisplay::ReadHoverValues(double xs, double xe, int32_t a, int32_t b)
{
  if (!mFollow && hoverX == mLastReadX)
    return;
  mLastReadX = hoverX;
  const double f = xs < hoverX && xs < xe ? (hoverX - xs) / (xe - xs) : 0.0;
  hoverMomentary = hoverShortTerm = hoverTruePeak = hoverDynamics = -120;
  if (f < 0 || f > 1 || b <= 0)
    return;
  const int64_t i = static_cast<int64_t>(std::trunc((b - 1) * f));
  const int64_t k = static_cast<int64_t>(std::trunc(static_cast<double>(i + a) * mView.displayRatio));
  auto at = [k](const std::vector<float>& v) { return k >= 0 && k < static_cast<int64_t>(v.size()) ? v[k] : -120.0f; };
  hoverMomentary = at(mView.momentary);
  hoverShortTerm = at(mView.shortTerm);
  hoverTruePeak = at(mView.truePeak);
  hoverDynamics = at(mView.dynamics);
}

bool LoggerDisplay::BeginFrame(IGraphics* graphics, Frame& f)
{
  DrawContext* context = GetDrawContext();
  if (!context || !graphics)
    return false;
  graphics->SetMouseOverEvents(true);
  mDrawn.Take(mView, *this, OwnDrawnState());
  mStill.kept = false;
  const Rect& r = GetDrawRect();
  context->ResetClip();
  context->Clip(r.L, r.T, r.R - r.L, r.B - r.T);
  PlaceFrame(f);
  return true;
}

void LoggerDisplay::PlaceFrame(Frame& f)
{
  f.r = GetDrawRect();
  mFollow = POn(GraphFollowsInput);
  f.timeCode = mMeter.GetTransport().mode == kHistogramTimeCode;
  f.g = ComputeHistoryGeometry(mView, mView.GetScrollPosition(), f.timeCode, f.r.L, f.r.R);
  f.a = mView.view.first;
  f.b = mView.view.count;
  mSelection.SetView(GraphRect{f.g.xs, f.r.T, f.g.xe, f.r.B}, f.a, f.b + mView.view.firstRemainder);
}

double LoggerDisplay::PlayheadFraction(const Frame& f)
{
  const double w = f.r.R - f.r.L;
  return w > 0 ? (f.g.xp - f.r.L) / w : 1.0;
}

void LoggerDisplay::Draw(IGraphics* graphics)
{
  Frame f;
  if (!BeginFrame(graphics, f))
    return;
  DrawContext& ctx = *GetDrawContext();
  mTop = PInt(LoudnessGraphOffset);
  mSpan = PInt(LoudnessGraphRange);
  DrawContent(graphics, ctx, f);
  DrawPlayheadSelectionAndHover(graphics, ctx, f, true);
}

void LoggerDisplay::DrawContent(IGraphics*, DrawContext& ctx, const Frame& f)
{
  const Rect& R = f.r;
  const HistoryGeometry& g = f.g;
  const int32_t a = f.a, b = f.b;
  if (POn(LoudnessColoredBackground))
    DrawLoudnessColorBackground(ctx, GraphRect{R.L, R.T, R.R, R.B});

  const GraphRect curves{g.xs, R.T, g.xe, R.B};
  const auto drawCurves = [&](DrawContext& target) {
    DrawLoudnessCurves(target, a, b, curves, curveStyle);
    if (POn(ShowTruePeakClipping))
      DrawTruePeakGraph(target, a, b, curves, 2, kResampleNone, true, false, false);
    if (POn(ShowDialogDetection))
      DrawDialogueBar(target, a, b, curves, kResampleNone, g.pos);
  };
  mCurveOffset = 0;
  const bool layered = DrawCurvesThroughLayer(ctx, f, drawCurves);
  if (!layered)
  {
    ctx.Save();
    if (mDirectCurveOffset != 0)
    {
      cairo_matrix_t m;
      ctx.GetDeviceMatrix(m);
      ctx.Translate(m.xx > 0 ? mDirectCurveOffset / m.xx : 0.0, 0);
    }
    ctx.Clip(g.xs, R.T, g.clipEnd - g.xs, R.B - R.T);
    drawCurves(ctx);
    ctx.Restore();
  }

  if (POn(ShowGateBar))
    DrawGateLevelBar(ctx, GraphRect{R.L + 45, R.T, R.R, R.B}, 1.5);
  DrawFlagShading(ctx, a, b, curves, kResampleNone, false);
  if (f.timeCode)
    DrawUnmeasuredShading(ctx, a, b, curves, kResampleNone);
  DrawLoudnessScaleLines(&ctx, Color(20, 255, 255, 255), 1, Rect(R.L + 45, R.T, R.R, R.B), true,
                         POn(LoudnessTargetAccent), POn(LoudnessColoredLines));
  // Curves whose entries lie below what they draw, or hold one value that drew no ink here,
  // draw none wherever they move: while only such entries come in, this picture is what the
  // next frames would draw.
  mStill.kept = layered && !mCurveLayer.HasInk() && ShowsNothingThatMoves(f, mStill.series);
  mStill.gate = GateLevel();
}

bool LoggerDisplay::DrawCurvesThroughLayer(DrawContext& ctx, const Frame& f,
                                           const std::function<void(DrawContext&)>& curves)
{
  const Rect& R = f.r;
  const HistoryGeometry& g = f.g;
  // The dialogue bar stands a look-ahead away from the curves' entries, on a grid of its own:
  // it would not move with them by whole pixels.
  if (!buffers || POn(ShowDialogDetection))
  {
    mCurveLayer.Drop();
    return false;
  }
  // The entries the curves draw and their spacing, as the painters place them.
  const double ratio = buffers->displayRatio;
  const CurveEntries e = CurveEntriesOf(f);
  const int64_t first = e.first, n = e.n;
  const std::vector<float>* const* series = e.series;
  if (first < 0 || n < 1 || !(g.xe > g.xs))
  {
    mCurveLayer.Drop();
    return false;
  }
  const CurveLayerKey key{(g.xe - g.xs) / static_cast<double>(n), ratio, R, buffers};
  // While the entries spread out (a history shorter than the window: the spacing changes at
  // most frames), every frame would draw the whole layer again: the curves are drawn directly
  // until the spacing has held for a while. The layer then starts with a frame that moves on,
  // so that a repaint of an unchanged frame paints what the frame painted.
  mSteadyFrames = key == mLastKey ? std::min(mSteadyFrames + 1, kSteadyFrames) : 0;
  const bool moving = first != mSeenFirst || n != mSeenCount || g.xs != mSeenXs;
  mLastKey = key;
  mSeenFirst = first;
  mSeenCount = n;
  mSeenXs = g.xs;
  if (mSteadyFrames < kSteadyFrames || (!mCurveLayer.HasPixels() && !moving) ||
      !mCurveLayer.Place(ctx, R.L, R.T, R.R, R.B))
  {
    mCurveLayer.Drop();
    return false;
  }
  // The curves' clip across: the layer's own edges and the window's clip take the rest, so
  // that no antialiased edge is clipped twice.
  const auto clipped = [&](DrawContext& layer) {
    layer.Save();
    layer.Clip(g.xs, R.T - 16, g.clipEnd - g.xs, R.B - R.T + 32);
    curves(layer);
    layer.Restore();
  };
  const double pixels = mCurveLayer.PixelsPerUnit();
  const double step = key.spacing * pixels;
  const double leftEdge = mCurveLayer.ColumnOf(g.xs), rightEdge = mCurveLayer.ColumnOf(g.clipEnd);
  const double phase = leftEdge - static_cast<double>(first) * step;
  const int width = mCurveLayer.Width();
  // A few pixels beyond what moved take the line's width and its antialiased edges.
  const double margin = 4.0 * pixels;

  // What moved on: the whole pixels the entries went left, and the first entry whose values
  // differ from what the layer shows (an entry still filling up, or new ones). A layer with
  // pixels was drawn under the key of this draw: a changed key drops it above.
  bool incremental = mCurveLayer.HasPixels() && !mLayerParams.Differs(&mMeter.Plug()) && first >= mLayerFirst;
  int64_t moved = 0, changed = first + n;
  if (incremental)
  {
    moved = std::llround(mLayerPhase - phase);
    incremental = moved >= 0 && moved < width;
  }
  if (incremental)
  {
    const int64_t keptEnd = mLayerFirst + static_cast<int64_t>(mLayerEntries[0].size());
    changed = std::min(keptEnd, first + n);
    for (int64_t j = first; j < changed; ++j)
    {
      const size_t kept = static_cast<size_t>(j - mLayerFirst);
      if ((*series[0])[static_cast<size_t>(j)] != mLayerEntries[0][kept] ||
          (*series[1])[static_cast<size_t>(j)] != mLayerEntries[1][kept] ||
          (*series[2])[static_cast<size_t>(j)] != mLayerEntries[2][kept])
      {
        changed = j;
        break;
      }
    }
    // A changed entry moves the two segments beside it (and the clip mark after a run).
    incremental = changed >= first + 2;
  }
  int from = width, left0 = 0, left1 = 0;
  const double newPhase = mLayerPhase - static_cast<double>(moved);
  double offset = newPhase - phase;
  const double edgeNow = leftEdge + offset, endNow = rightEdge + offset;
  if (incremental)
  {
    if (changed < first + n || moved > 0)
    {
      const double x = newPhase + static_cast<double>(changed - 2) * step - margin;
      from = static_cast<int>(std::min<double>(std::floor(x), static_cast<double>(width - moved)));
    }
    // The curves' clip follows the first point on the left and the playhead on the right:
    // where an edge stood and where it stands now are drawn again.
    const double edgeThen = mLayerLeftEdge - static_cast<double>(moved);
    if (edgeNow != edgeThen)
    {
      left0 = std::max(0, static_cast<int>(std::floor(std::min(edgeNow, edgeThen) - margin)));
      left1 = static_cast<int>(std::ceil(std::max(edgeNow, edgeThen) + margin));
    }
    const double endThen = mLayerRightEdge - static_cast<double>(moved);
    if (endNow != endThen)
      from = std::min(from, static_cast<int>(std::floor(std::min(endNow, endThen) - margin)));
    incremental = from > left1;
  }
  if (incremental)
  {
    mCurveLayer.Scroll(static_cast<int>(moved));
    const int strips[2][2] = {{left0, left1}, {from, width}};
    for (const auto& strip : strips)
    {
      if (strip[1] <= strip[0])
        continue;
      // The entries over the strip, and two more on each side for the segments that reach
      // into it.
      const double reach = margin + 2.0 * step;
      const int64_t lo = static_cast<int64_t>(std::floor((strip[0] - reach - newPhase) / step)) - 2;
      const int64_t hi = static_cast<int64_t>(std::ceil((strip[1] + reach - newPhase) / step)) + 2;
      mCurveLayer.Draw(strip[0], strip[1], offset, [&](DrawContext& layer) {
        firstDrawnEntry = lo > first ? lo : -1;
        lastDrawnEntry = hi < first + n - 1 ? hi : -1;
        clipped(layer);
        firstDrawnEntry = lastDrawnEntry = -1;
      });
    }
  }
  else
  {
    // A whole layer from the exact position.
    offset = 0;
    mCurveLayer.Draw(0, width, 0.0, clipped);
    if (!mCurveLayer.HasPixels())
    {
      mCurveLayer.Drop();
      return false;
    }
    mLayerParams.Take(&mMeter.Plug());
  }
  mCurveOffset = offset;
  mLayerPhase = phase + offset;
  mLayerLeftEdge = leftEdge + offset;
  mLayerRightEdge = rightEdge + offset;
  mLayerFirst = first;
  for (int s = 0; s < 3; ++s)
    mLayerEntries[s].assign(series[s]->begin() + first, series[s]->begin() + first + n);
  mCurveLayer.Paint(ctx);
  return true;
}

void LoggerDisplay::DrawPlayheadSelectionAndHover(IGraphics* graphics, DrawContext& ctx, const Frame& f,
                                                  bool writePlayhead)
{
  const Rect& R = f.r;
  const HistoryGeometry& g = f.g;
  if (writePlayhead)
    mView.view.playheadFraction = PlayheadFraction(f);
  if (PlayheadShows(f))
  {
    const bool playing = mMeter.GetTransport().IsPlaying();
    const Color c = !f.timeCode || playing ? Color(255, 246, 182, 64) : Color(255, 200, 25, 25);
    ctx.NewPath();
    ctx.MoveTo(g.xp, R.B);
    ctx.LineTo(g.xp, R.T);
    displays::SetSource(&ctx, c);
    displays::SetLineWidth(&ctx, 2);
    ctx.Stroke();
  }

  const GraphRect s = SelectionOf(f);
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

  if (hovering && !mPressed)
  {
    ctx.NewPath();
    ctx.MoveTo(hoverX, R.B);
    ctx.LineTo(hoverX, R.T);
    displays::SetSource(&ctx, Color(25, 255, 255, 255));
    displays::SetLineWidth(&ctx, 2);
    ctx.Stroke();
    ReadHoverValues(g.xs, g.xe, f.a, f.b);
    DrawReadoutBox(graphics, ctx, R, g.pos);
  }
}

void LoggerDisplay::DrawBoxFrame(DrawContext& ctx, const Rect& R, double height, double& x0, double& x1)
{
  if (hoverX - 125 > R.L + 45)
  {
    x0 = hoverX - 125;
    x1 = hoverX - 5;
  }
  else
  {
    x0 = hoverX < R.L + 40 ? R.L + 45 : hoverX + 5;
    x1 = x0 + 120;
  }
  const double y0 = R.T + 5;
  ctx.NewPath();
  ctx.RoundedRectangle(x0, y0, x1 - x0, height, 2, 2, 2, 2);
  displays::SetSource(&ctx, Color(127, 54, 60, 69));
  ctx.FillPreserve();
  displays::SetSource(&ctx, Color(191, 54, 60, 69));
  displays::SetLineWidth(&ctx, 1);
  ctx.Stroke();
}

void LoggerDisplay::DrawBoxRow(IGraphics* graphics, double x0, double x1, double& row, const char* label,
                               const std::string& value, const Color& c)
{
  const TextStyle left = displays::Style("OpenSans-SemiBold", 13, c, kHAlignLeft, kVAlignMiddle);
  const TextStyle right = displays::Style("OpenSans-SemiBold", 13, c, kHAlignRight, kVAlignMiddle);
  // The label is left aligned from box left + 5; its rectangle reaches to where the value's
  // begins, so that "POS" (24 units at size 13) lies inside it where it is drawn.
  graphics->DrawText(left, label, Rect(static_cast<float>(x0 + 5), static_cast<float>(row), static_cast<float>(x0 + 35),
                                       static_cast<float>(row + 20)));
  graphics->DrawText(right, value.c_str(), Rect(static_cast<float>(x0 + 35), static_cast<float>(row),
                                                static_cast<float>(x1 - 5), static_cast<float>(row + 20)));
  row += 20;
}

std::string LoggerDisplay::PointerTimeText(const Rect& R, int32_t pos)
{
  const GraphViewState& v = mView.view;
  const double width = std::max(1.0f, R.R - R.L);
  const int32_t k = static_cast<int32_t>(std::trunc(pos + (R.R - hoverX) * v.window / width));
  const HostTransportTracker& transport = mMeter.GetTransport();
  return HoverTimeText(transport.mode, POn(InvertTimeCount), k, v.liveEdge, v.length, mView.historyStart,
                       transport.startTimeOfDay);
}

void LoggerDisplay::DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& R, int32_t pos)
{
  const bool momentaryOn = POn(ShowMomentaryGraph), shortTermOn = POn(ShowShortTermGraph);
  const bool clipMarks = POn(ShowTruePeakClipping);
  double x0 = 0, x1 = 0;
  DrawBoxFrame(ctx, R, 90 - 20.0 * (!momentaryOn + !shortTermOn + !clipMarks), x0, x1);

  const bool relative = POn(RelativeScale), lkfs = POn(LkfsUnit);
  const std::string loudnessUnit = lkfs ? (relative ? " LK" : " LKFS") : (relative ? " LU" : " LUFS");
  auto valueText = [&](double v, bool loudness) {
    return HoverValueText(v, loudness && relative ? P(LoudnessTarget) : 0.0, loudness ? loudnessUnit : " dB");
  };
  double row = R.T + 10;
  DrawBoxRow(graphics, x0, x1, row, "POS", PointerTimeText(R, pos), kText);
  if (momentaryOn)
    DrawBoxRow(graphics, x0, x1, row, "M", valueText(hoverMomentary, true), kText);
  if (shortTermOn)
  {
    const HoverRowState s = ShortTermHoverState(hoverShortTerm, P(ShortTermAlertMax), P(ShortTermAlertMin));
    DrawBoxRow(graphics, x0, x1, row, "S", valueText(hoverShortTerm, true),
               s == kHoverRowRed ? kRed : s == kHoverRowOrange ? kOrange : kText);
  }
  if (clipMarks)
    DrawBoxRow(graphics, x0, x1, row, "TP", valueText(hoverTruePeak, false),
               RoundToTenth(hoverTruePeak) > RoundToTenth(P(TruePeakMaxTarget)) ? kRed : kText);
}
