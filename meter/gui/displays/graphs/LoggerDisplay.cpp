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
      mSelection(selection)
{
  buffers = &view;
  results = &meter.GetEngine();
}

LoggerDisplay::~LoggerDisplay() = default;

bool LoggerDisplay::IsDirty() { return mView.Dirty(); }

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
      mView.SetScrollPosition(mView.GetScrollPosition() +
                              static_cast<int32_t>(std::trunc(mView.view.window / (t.R - t.L) * dx)));
      SetParam(GraphFollowsInput, 0);
    }
    else if (mVertical && t.B - t.T > 0)
    {
      mTopAtPress += static_cast<double>(mSpan) / (t.B - t.T) * dy;
      mTopAtPress = std::max(std::min(mTopAtPress, 30.0), static_cast<double>(mSpan) - 70.0);
      IParam* p = mMeter.GetParam(LoudnessGraphOffset);
      if (p)
      {
        p->Set(mTopAtPress);
        mMeter.Plug().HostParamChanged(LoudnessGraphOffset, p->GetNormalized());
        mMeter.Plug().ParamChanged(LoudnessGraphOffset, 2);
      }
    }
  }
  mView.RequestRedraw();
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
  hoverMomentary = hoverShortTerm = hoverTruePeak = -120;
  if (f < 0 || f > 1 || b <= 0)
    return;
  const int64_t i = static_cast<int64_t>(std::trunc((b - 1) * f));
  const int64_t k = static_cast<int64_t>(std::trunc(static_cast<double>(i + a) * mView.displayRatio));
  auto at = [k](const std::vector<float>& v) { return k >= 0 && k < static_cast<int64_t>(v.size()) ? v[k] : -120.0f; };
  hoverMomentary = at(mView.momentary);
  hoverShortTerm = at(mView.shortTerm);
  hoverTruePeak = at(mView.truePeak);
}

void LoggerDisplay::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!context || !graphics)
    return;
  DrawContext& ctx = *context;
  graphics->SetMouseOverEvents(true);
  const Rect& R = GetDrawRect();
  ctx.ResetClip();
  ctx.Clip(R.L, R.T, R.R - R.L, R.B - R.T);
  mTop = PInt(LoudnessGraphOffset);
  mSpan = PInt(LoudnessGraphRange);
  const bool shortTermOn = POn(ShowShortTermGraph), momentaryOn = POn(ShowMomentaryGraph);
  const bool clipMarks = POn(ShowTruePeakClipping);
  mFollow = POn(GraphFollowsInput);
  const HostTransportTracker& transport = mMeter.GetTransport();
  const bool timeCode = transport.mode == kHistogramTimeCode;

  const int32_t pos = mView.GetScrollPosition();
  const HistoryGeometry g = ComputeHistoryGeometry(mView, pos, timeCode, R.L, R.R);
  const int32_t a = mView.view.first, b = mView.view.count;
  mSelection.SetView(GraphRect{g.xs, R.T, g.xe, R.B}, a, b + mView.view.firstRemainder);

  const GraphRect full{R.L, R.T, R.R, R.B};
  if (POn(LoudnessColoredBackground))
    DrawLoudnessColorBackground(ctx, full);

  ctx.Save();
  ctx.Clip(g.xs, R.T, g.clipEnd - g.xs, R.B - R.T);
  const GraphRect curves{g.xs, R.T, g.xe, R.B};
  if (POn(LoudnessGraphMomentaryPriority))
  {
    if (momentaryOn)
      DrawMomentaryGraph(ctx, a, b, curves, 2, kResampleNone);
    if (shortTermOn)
    {
      if (momentaryOn)
        DrawShortTermOverlay(ctx, a, b, curves, 2, kResampleNone, false);
      else
        DrawShortTermGraph(ctx, a, b, curves, 2, kResampleNone);
    }
  }
  else
  {
    if (shortTermOn)
      DrawShortTermGraph(ctx, a, b, curves, 2, kResampleNone);
    if (momentaryOn)
    {
      if (shortTermOn)
        DrawMomentaryOverlay(ctx, a, b, curves, 2, kResampleNone, false);
      else
        DrawMomentaryGraph(ctx, a, b, curves, 2, kResampleNone);
    }
  }
  if (clipMarks)
    DrawTruePeakGraph(ctx, a, b, curves, 2, kResampleNone, true, false, false);
  if (POn(ShowDialogDetection))
    DrawDialogueBar(ctx, a, b, curves, kResampleNone, pos);
  ctx.Restore();

  if (POn(ShowGateBar))
    DrawGateLevelBar(ctx, GraphRect{R.L + 45, R.T, R.R, R.B}, 1.5);
  DrawFlagShading(ctx, a, b, curves, kResampleNone, false);
  if (timeCode)
    DrawUnmeasuredShading(ctx, a, b, curves, kResampleNone);
  DrawLoudnessScaleLines(&ctx, Color(20, 255, 255, 255), 1, Rect(R.L + 45, R.T, R.R, R.B), true,
                         POn(LoudnessTargetAccent), POn(LoudnessColoredLines));

  // Playhead.
  const double w = R.R - R.L;
  mView.view.playheadFraction = w > 0 ? (g.xp - R.L) / w : 1.0;
  if (pos != 0 && g.xp < R.R)
  {
    const Color c = !timeCode || transport.IsPlaying() ? Color(255, 246, 182, 64) : Color(255, 200, 25, 25);
    ctx.NewPath();
    ctx.MoveTo(g.xp, R.B);
    ctx.LineTo(g.xp, R.T);
    displays::SetSource(&ctx, c);
    displays::SetLineWidth(&ctx, 2);
    ctx.Stroke();
  }

  // Selected range.
  const GraphRect s = mSelection.SelectionRect(GraphRect{g.xs, R.T, g.xe, R.B}, a, b + mView.view.firstRemainder);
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
    ReadHoverValues(g.xs, g.xe, a, b);
    DrawReadoutBox(graphics, ctx, R, pos);
  }
}

void LoggerDisplay::DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& R, int32_t pos)
{
  const bool momentaryOn = POn(ShowMomentaryGraph), shortTermOn = POn(ShowShortTermGraph);
  const bool clipMarks = POn(ShowTruePeakClipping);
  double x0, x1;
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
  const double y1 = R.T + 95 - 20.0 * (!momentaryOn + !shortTermOn + !clipMarks);
  ctx.NewPath();
  ctx.RoundedRectangle(x0, y0, x1 - x0, y1 - y0, 2, 2, 2, 2);
  displays::SetSource(&ctx, Color(127, 54, 60, 69));
  ctx.FillPreserve();
  displays::SetSource(&ctx, Color(191, 54, 60, 69));
  displays::SetLineWidth(&ctx, 1);
  ctx.Stroke();

  const bool relative = POn(RelativeScale), lkfs = POn(LkfsUnit);
  const std::string loudnessUnit = lkfs ? (relative ? " LK" : " LKFS") : (relative ? " LU" : " LUFS");
  auto valueText = [&](double v, bool loudness) {
    const std::string unit = loudness ? loudnessUnit : " dB";
    if (RoundToTenth(v) <= -70)
      return "-" + unit;
    char t[32];
    std::snprintf(t, sizeof t, "%0.1f", loudness && relative ? v - P(LoudnessTarget) : v);
    return t + unit;
  };
  double row = y0 + 5;
  auto line = [&](const char* label, const std::string& value, const Color& c) {
    const TextStyle left = displays::Style("OpenSans-SemiBold", 13, c, kHAlignLeft, kVAlignMiddle);
    const TextStyle right = displays::Style("OpenSans-SemiBold", 13, c, kHAlignRight, kVAlignMiddle);
    graphics->DrawText(left, label, Rect(static_cast<float>(x0 + 5), static_cast<float>(row),
                                         static_cast<float>(x0 + 25), static_cast<float>(row + 20)));
    graphics->DrawText(right, value.c_str(), Rect(static_cast<float>(x0 + 35), static_cast<float>(row),
                                                  static_cast<float>(x1 - 5), static_cast<float>(row + 20)));
    row += 20;
  };
  const Rect& t = GetTargetRect();
  const GraphViewState& v = mView.view;
  const double width = std::max(1.0f, R.R - R.L);
  const int32_t k = static_cast<int32_t>(std::trunc(pos + (R.R - hoverX) * v.window / width));
  const HostTransportTracker& transport = mMeter.GetTransport();
  (void)t;
  line("POS", HoverTimeText(transport.mode, POn(InvertTimeCount), k, v.liveEdge, v.length, mView.historyStart,
                            transport.startTimeOfDay),
       kText);
  if (momentaryOn)
    line("M", valueText(hoverMomentary, true), kText);
  if (shortTermOn)
  {
    const HoverRowState s = ShortTermHoverState(hoverShortTerm, P(ShortTermAlertMax), P(ShortTermAlertMin));
    line("S", valueText(hoverShortTerm, true), s == kHoverRowRed ? kRed : s == kHoverRowOrange ? kOrange : kText);
  }
  if (clipMarks)
    line("TP", valueText(hoverTruePeak, false),
         RoundToTenth(hoverTruePeak) > RoundToTenth(P(TruePeakMaxTarget)) ? kRed : kText);
}
