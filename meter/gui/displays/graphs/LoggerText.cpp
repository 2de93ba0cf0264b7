/*
 * Builds the time labels under the graphs and paints them at the view's scroll position. Draw
 * picks a label form from the histogram mode, and the form reaches Labels through DrawLabels.
 * Labels first calls LabelStep, which stores the current window length in the shared view, then
 * walks leftwards from the right edge. Positions are counted in points of 10 ms and label times in
 * seconds, hence the factors of 100.
 */
#include "meter/gui/displays/graphs/LoggerText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"

using namespace ParameterIndex;

// The first bound above w wins, so the table must stay sorted. A 30 s window (3000 points) falls
// under 3100 and gets a label every 5 s; exactly 600 points already moves on to 2 s.
int32_t TimelineDraw::LabelStepFor(int32_t w)
{
  // Upper window bounds (exclusive) and their steps; past the last bound labels are 5 h apart.
  static const struct
  {
    int32_t below, seconds;
  } steps[] = {{600, 1},        {1100, 2},       {3100, 5},        {6100, 15},       {12100, 30},
               {54100, 60},     {60100, 120},    {270100, 300},    {360100, 600},    {720100, 900},
               {1440100, 1800}, {4320100, 3600}, {8640100, 7200}};
  for (const auto& s : steps)
    if (w < s.below)
      return s.seconds;
  return 18000;
}

int32_t TimelineDraw::LabelStep()
{
  MeterAccess& m = mTimelineMeter;
  const int32_t w = GraphTimeRangeLength(displays::ParamInt(m, GraphTimeRangeIndex),
                                         displays::ParamInt(m, CustomGraphWindowSeconds));
  mTimelineView.view.window = w;
  return LabelStepFor(w);
}

std::vector<TimelineDraw::Label> TimelineDraw::Labels(LabelForm form, double left, double right)
{
  std::vector<Label> labels;
  // Must run before v.window is used below, because LabelStep writes the window there.
  const int64_t s = LabelStep();
  const GraphViewState& v = mTimelineView.view;
  const double width = right - left;
  // Also keeps the loop finite: with a positive width and window, the step between labels is
  // positive.
  if (!(width > 0) || v.window <= 0)
    return labels;
  const int64_t S = 100 * s;
  const double e = width / v.window;
  const int64_t pos = mTimelineView.GetScrollPosition();
  int64_t base = 0;
  switch (form)
  {
  case kElapsed: base = 0; break;
  case kElapsedFromStart: base = std::max(0, v.length - mTimelineView.historyStart); break;
  case kTimeCode: base = v.liveEdge; break;
  case kSystemTime: base = v.liveEdge + 100LL * mTimelineMeter.GetTransport().startTimeOfDay; break;
  }
  // Minus c is the time at the right edge for the forms that count forwards. With the live edge at
  // 1730, pos 0 and 5 s steps, c is -1730 and rem covers 230 points, so the first label sits 230
  // points inside the edge and reads 15 s.
  const int64_t c = pos - base;
  const double rem = static_cast<double>(std::llabs(c % S)) * e;
  const double first = right - (c < 0 ? rem : -rem);
  // Elapsed time grows to the left of the live edge; positions and times of day fall.
  const int64_t t0 = form == kElapsed ? s * (pos / S) : -s * (c / S);
  const int64_t dt = form == kElapsed ? s : -s;
  const double step = static_cast<double>(S) * e;
  for (int64_t k = 0;; ++k)
  {
    // Multiplying by k instead of adding up steps keeps rounding errors from growing. The loop
    // runs one step past the left edge so that a label starting outside can still show its tail.
    const double x = first - std::trunc(static_cast<double>(k) * step);
    if (!(x >= left - step))
      break;
    const int64_t t = t0 + k * dt;
    labels.push_back(Label{x, form == kElapsed || form == kElapsedFromStart
                                  ? FormatShortDuration(static_cast<double>(t))
                                  : SignedClockText(t)});
  }
  return labels;
}

void TimelineDraw::DrawLabels(IGraphics* graphics, const Rect& r, LabelForm form)
{
  if (!graphics)
    return;
  const TextStyle style = displays::Style("OpenSans-SemiBold", 14.0 * displays::TextScale(mTimelineMeter),
                                          Color(255, 250, 250, 250), kHAlignLeft, kVAlignMiddle);
  // With c above zero the first label lies right of the strip, and at exactly zero on its edge;
  // both are skipped.
  for (const Label& l : Labels(form, r.L, r.R))
    if (l.x < r.R)
      graphics->DrawText(style, l.text.c_str(), Rect(static_cast<float>(l.x), r.T, r.R, r.B));
}

void TimelineDraw::DrawElapsedLabels(IGraphics* graphics, const Rect& r) { DrawLabels(graphics, r, kElapsed); }
void TimelineDraw::DrawElapsedLabelsFromStart(IGraphics* graphics, const Rect& r)
{
  DrawLabels(graphics, r, kElapsedFromStart);
}
void TimelineDraw::DrawTimeCodeLabels(IGraphics* graphics, const Rect& r) { DrawLabels(graphics, r, kTimeCode); }
void TimelineDraw::DrawSystemTimeLabels(IGraphics* graphics, const Rect& r) { DrawLabels(graphics, r, kSystemTime); }

LoggerText::LoggerText(MeterAccess& meter, DisplayProperties& view, const Rect& rect)
    : IControl(rect, -1), TimelineDraw(meter, view)
{
}

LoggerText::~LoggerText() = default;

bool LoggerText::IsDirty() { return mTimelineView.Dirty() && mDrawn.Differs(mTimelineView, *this, {}); }

void LoggerText::Draw(IGraphics* graphics)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx || !graphics)
    return;
  // Taken only after the checks above, so a draw that had no context is not recorded as done.
  mDrawn.Take(mTimelineView, *this, {});
  const Rect& r = GetDrawRect();
  ctx->ResetClip();
  ctx->Clip(r.L, r.T, r.W(), r.H());
  MeterAccess& m = mTimelineMeter;
  switch (displays::ParamInt(m, HistogramMode))
  {
  case kHistogramElapsed:
  case kHistogramContinuous:
    if (displays::ParamOn(m, InvertTimeCount))
      DrawElapsedLabelsFromStart(graphics, r);
    else
      DrawElapsedLabels(graphics, r);
    break;
  case kHistogramTimeCode: DrawTimeCodeLabels(graphics, r); break;
  case kHistogramSystemTime: DrawSystemTimeLabels(graphics, r); break;
  default: break;
  }
}
