// The history operations of GraphsDraw: the live graphs' curves, shadings, dialogue bar and
// gate line, drawn from the view's display buffers.
#include <algorithm>
#include <cmath>

#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/GraphsDraw.h"

using namespace ParameterIndex;

namespace
{
// The buffer range of a history range: the buffers hold `ratio` entries per point.
void ToBuffer(const DisplayBuffers& d, int64_t& a, int64_t& b)
{
  // Start and count are scaled and truncated separately, so the two can end an entry short of the
  // scaled end: at a ratio of 2.5, start 3 and count 3 become 7 and 7, ending at 14, while point 6
  // scales to 15.
  a = static_cast<int64_t>(std::trunc(static_cast<double>(a) * d.displayRatio));
  b = static_cast<int64_t>(std::trunc(static_cast<double>(b) * d.displayRatio));
}
} // namespace

void GraphsDraw::DrawShortTermGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type)
{
  if (!buffers)
    return;
  // The arguments are by-value copies, so the conversion changes them for this call only. It must
  // run once, since a second pass would scale by the ratio twice.
  ToBuffer(*buffers, a, b);
  DrawLoudnessGraph(ctx, buffers->shortTerm, a, b, r, w, type);
}

void GraphsDraw::DrawMomentaryGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  DrawLoudnessGraph(ctx, buffers->momentary, a, b, r, w, type);
}

void GraphsDraw::DrawShortTermOverlay(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type,
                                      bool light)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  // The style is built from the same width and type as the curve, and light chooses the variant
  // from which the overlay colour is taken.
  DrawLoudnessOverlay(ctx, buffers->shortTerm, a, b, r, w, type, LoudnessCurveStyle::Of(w, type, light).shortTermOverlay);
}

void GraphsDraw::DrawMomentaryOverlay(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type,
                                      bool light)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  DrawLoudnessOverlay(ctx, buffers->momentary, a, b, r, w, type, LoudnessCurveStyle::Of(w, type, light).momentaryOverlay);
}

// Draws up to two curves over the same range. The first goes through the plain graph routine and
// the second through the overlay routine with its own colour, but a curve shown alone is drawn as
// a plain graph, whichever it is.
void GraphsDraw::DrawLoudnessCurves(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, const LoudnessCurveStyle& style)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  // Holds references, so that no series is copied. They are good for this call only, as they point
  // into the view's buffers and the caller's style.
  struct Curve
  {
    bool on;
    const std::vector<float>& series;
    const Color& overlay;
  };
  const Curve momentary{POn(ShowMomentaryGraph), buffers->momentary, style.momentaryOverlay};
  const Curve shortTerm{POn(ShowShortTermGraph), buffers->shortTerm, style.shortTermOverlay};
  // Priority here means being painted first, and so lying underneath: when it is on, the
  // short-term curve goes over the momentary one.
  const bool momentaryFirst = POn(LoudnessGraphMomentaryPriority);
  const Curve& under = momentaryFirst ? momentary : shortTerm;
  const Curve& over = momentaryFirst ? shortTerm : momentary;
  if (under.on)
    DrawLoudnessGraph(ctx, under.series, a, b, r, style.ink, style.resampling);
  if (over.on && under.on)
    DrawLoudnessOverlay(ctx, over.series, a, b, r, style.ink, style.resampling, over.overlay);
  else if (over.on)
    DrawLoudnessGraph(ctx, over.series, a, b, r, style.ink, style.resampling);
}

void GraphsDraw::DrawTruePeakGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type,
                                     bool marks, bool curve, bool light)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  // Resolves to the overload that takes a series, which does the drawing. This one only picks the
  // buffer and converts the range.
  DrawTruePeakGraph(ctx, buffers->truePeak, a, b, r, w, type, marks, curve, light);
}

void GraphsDraw::DrawFlagShading(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type, bool light)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  // The tint is faint, 25 of 255 in alpha: black on a light graph, white on a dark one.
  PaintFlagRuns(ctx, buffers->pausedFlags, a, b, r, type, light ? Color(25, 0, 0, 0) : Color(25, 255, 255, 255));
}

void GraphsDraw::DrawUnmeasuredShading(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  // The buffer flags what was measured while the shading marks what was not, hence the extra true,
  // which the other flag painters leave out.
  PaintFlagRuns(ctx, buffers->measuredFlags, a, b, r, type, Color(25, 255, 0, 0), true);
}

void GraphsDraw::DrawDialogueBar(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type, int32_t scroll)
{
  if (!buffers)
    return;
  constexpr int64_t kLookAhead = 205;
  const double h = r.y1 - r.y0;
  GraphRect bar = r;
  // Offset and thickness follow the graph height with lower limits. At a height of 240 the bar
  // starts 4 + 2 = 6 below the top and is 2 thick; at 30 the limits apply, giving 1 + 2 = 3 and a
  // thickness of 1.
  bar.y0 = r.y0 + std::max(1.0, h / 60.0) + std::max(2.0, h / 120.0);
  bar.y1 = bar.y0 + std::max(1.0, std::max(1.0, h / 60.0) * 0.5);
  // Speech flags are read 205 points further on than the curves, so the last o points of the view
  // have none until the view is scrolled back that far. Scroll 0 gives o = 205, scroll 100 gives
  // 105, and 205 or more gives 0.
  const int64_t o = std::clamp<int64_t>(kLookAhead - scroll, 0, kLookAhead);
  // The bar is shortened in step with the count, which keeps its points in line with the curves:
  // with b = 820 and o = 205 it covers 75% of the width for 615 points. An empty range would
  // divide by zero and gets zero width instead.
  bar.x1 = b > 0 ? r.x0 + (r.x1 - r.x0) * (1.0 - static_cast<double>(o) / static_cast<double>(b)) : r.x0;
  // The look-ahead and o are in history points, so they are applied before the conversion to
  // buffer entries.
  int64_t first = a + kLookAhead, count = b - o;
  ToBuffer(*buffers, first, count);
  PaintFlagRuns(ctx, buffers->speechFlags, first, count, bar, type, Color(255, 124, 114, 255));
}

void GraphsDraw::DrawTruePeakColorBackground(DrawContext& ctx, GraphRect r)
{
  std::vector<double> bounds;
  std::vector<Color> colors;
  TruePeakZoneStops(bounds, colors, false);
  // The background is halved when the graph itself is filled as well: a fill opacity of 80 gives
  // 0.4 alone and 0.2 under a filled graph.
  const double opacity = P(GraphFillOpacity) / 100.0 * (POn(TruePeakFillGraph) ? 0.25 : 0.5);
  FillZoneBackground(ctx, r, colors, bounds, opacity, 0.0);
}

void GraphsDraw::DrawPlrGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double stripWidth, double w,
                              int32_t type)
{
  if (!buffers)
    return;
  ToBuffer(*buffers, a, b);
  ctx.Save();
  // The renderer is a member reused by each call, so its old stops are removed before the zones
  // are set up again.
  dynamicsBandRenderer.ClearStops();
  SetupDynamicsZoneRenderer(ctx, dynamicsBandRenderer, true);
  PaintMirroredBand(ctx, buffers->dynamics, a, b, r, type, 0.0, P(DynamicsGraphRange), stripWidth, w,
                    P(GraphFillOpacity) / 100.0);
  ctx.Restore();
}

// The gate is the mean power of the integrated measurement times the gate factor, in dB. With a
// mean of 0.001 and a factor of 0.1, p is 0.0001 and the level -40. Without results or counted
// blocks it is -120, which is also the lowest value returned.
double GraphsDraw::GateLevel() const
{
  if (!results)
    return -120.0;
  const double n = results->integratedCount, sum = results->integratedSum;
  if (n <= 0)
    return -120.0;
  const double p = sum / n * results->gateFactor;
  // The comparison keeps zero or tiny power away from the logarithm; such power gets the
  // configured loudness floor instead.
  if (p > results->levels.powerFloor)
    return std::max(10.0 * std::log10(p), -120.0);
  return std::max(results->levels.loudnessFloorDb, -120.0);
}

void GraphsDraw::DrawGateLevelBar(DrawContext& ctx, GraphRect r, double w)
{
  DrawDashedLevelLine(ctx, r, GateLevel(), PInt(LoudnessGraphRange), PInt(LoudnessGraphOffset), w);
}
