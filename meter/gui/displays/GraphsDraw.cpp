/*
 * Turns the colour-zone parameters into lists of boundaries and colours and paints histograms,
 * zone backgrounds and level lines with them. A zone list passes through AdjustColors and then
 * becomes either the stops of a linear gradient or the stops of a GraphImageRenderer, whose lookup
 * table is updated once its stops are in place. A distribution starts in SmoothHistogram, which
 * leaves 300 points in pathBuffer; SetUpDistributionPath maps them to coordinates, and the painter
 * fills and strokes the closed outline. pathBuffer, groupBuffer and the renderers are members
 * shared between calls, so a painter must finish with them before another one starts. The meter
 * bars are handed on to MeterBarPainter.
 */
#include "meter/gui/displays/GraphsDraw.h"

#include <algorithm>
#include <cmath>

#include <cairo/cairo.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/MeterBarPainter.h"

using namespace ParameterIndex;

namespace
{
// Components run alpha, red, green, blue, each 0 to 255. These are the raw zone colours;
// AdjustColor applies contrast, saturation and opacity at drawing time.
const Color kGrey(255, 81, 94, 96);
const Color kPurple(255, 50, 46, 103);
const Color kBlue(255, 120, 152, 203);
const Color kGreen(255, 128, 220, 126);
const Color kYellow(255, 251, 198, 72);
const Color kOrange(255, 227, 117, 55);
const Color kRed(255, 191, 86, 73);
const Color kBase(255, 216, 219, 226);

int32_t Clamp255(double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 255.0)); }
} // namespace

double CurveInk::ReachAbove(double pixelsPerUnit) const
{
  if (fillSide == kFillAbove)
    return HUGE_VAL;
  // The curve rasteriser's antialiasing touches up to two device pixels beyond the outline.
  constexpr double kFringePixels = 2.0;
  // A scale of zero or less has no pixel size, so the reach becomes unbounded rather than too
  // small.
  const double fringe = pixelsPerUnit > 0 ? kFringePixels / pixelsPerUnit : HUGE_VAL;
  // A miter limit below 1 still counts as 1, because bevel and round joins reach a full half
  // width. With width 2, limit 10 and 2 pixels per unit the reach is 1 * 10 + 1 = 11 units.
  return lineWidth / 2 * std::max(1.0, miterLimit) + fringe;
}

LoudnessCurveStyle LoudnessCurveStyle::Of(double lineWidth, int32_t resampling, bool light)
{
  LoudnessCurveStyle s;
  s.ink = CurveInk(lineWidth);
  s.resampling = resampling;
  if (light)
    s.momentaryOverlay = s.shortTermOverlay = Color(255, 129, 135, 137);
  return s;
}

GraphsDraw::GraphsDraw(IPlugBase& p) : plug(p) {}

// Only a reference to the plug-in and a pointer to the meter are kept, so both must outlive this
// object. The other constructor leaves meterAccess null, which turns the meter-bar methods into
// no-ops.
GraphsDraw::GraphsDraw(MeterAccess& meter) : plug(meter.Plug()), meterAccess(&meter) {}

GraphsDraw::~GraphsDraw() { ReleaseCachedSurfaces(); }

// Also run by the destructor, so ReleaseSurface has to cope with a renderer that has already been
// released or has not built a surface.
void GraphsDraw::ReleaseCachedSurfaces()
{
  dynamicsMeterRenderer.ReleaseSurface();
  zoneRenderer.ReleaseSurface();
  dynamicsBandRenderer.ReleaseSurface();
  distributionRenderer.ReleaseSurface();
}

// A missing parameter reads as 0, hence as "off" in POn and as a zero range in the scale methods,
// which is why those test the span before dividing.
double GraphsDraw::P(ParameterIndex::Index index) const
{
  const IParam* param = plug.GetParam(static_cast<int>(index));
  return param ? param->Value() : 0.0;
}

// Zone j ends at boundaries[j] and begins where zone j - 1 ends; colors[j] belongs to it, so both
// lists must grow together. Nothing here sorts or clamps: the boundaries ascend only if the
// thresholds do, and they may lie outside 0..1.
void GraphsDraw::LoudnessZoneStops(std::vector<double>& boundaries, std::vector<Color>& colors, bool highlight) const
{
  boundaries.clear();
  colors.clear();
  const double top = PInt(LoudnessGraphOffset), span = PInt(LoudnessGraphRange);
  // Thresholds are cut to whole units first. With top 0 and range 60, -23.7 becomes -23 and then
  // (-23 + 60) / 60 = 0.617. A zero range puts every boundary at 0.
  auto at = [&](double v) { return span != 0 ? (std::trunc(v) - (top - span)) / span : 0.0; };
  boundaries.push_back(at(P(LoudnessColorThresholdGray)));
  colors.push_back(kGrey);
  const struct
  {
    ParameterIndex::Index enabled, threshold;
    Color color;
  } optional[] = {{LoudnessColorPurpleEnabled, LoudnessColorThresholdPurple, kPurple},
                  {LoudnessColorBlueEnabled, LoudnessColorThresholdBlue, kBlue},
                  {LoudnessColorGreenEnabled, LoudnessColorThresholdGreen, kGreen},
                  {LoudnessColorYellowEnabled, LoudnessColorThresholdYellow, kYellow},
                  {LoudnessColorOrangeEnabled, LoudnessColorThresholdOrange, kOrange}};
  // Position of the blue zone in the lists, SIZE_MAX while it is switched off. It varies with the
  // zones before it: 1 without purple, 2 with it.
  size_t blue = SIZE_MAX;
  for (const auto& z : optional)
  {
    // A zone that is off adds no boundary, so the next enabled zone stretches down to the last one
    // placed.
    if (!POn(z.enabled))
      continue;
    if (z.threshold == LoudnessColorThresholdBlue)
      blue = boundaries.size();
    boundaries.push_back(at(P(z.threshold)));
    colors.push_back(z.color);
  }
  // Red takes everything above the last threshold. Its end at 100 normally lies far beyond the
  // scale: with top 0 and range 60 it is 2.67.
  boundaries.push_back(at(100));
  colors.push_back(kRed);
  // A blue zone covering the whole visible scale shows in the base colour on the meter bar.
  if (highlight && blue != SIZE_MAX && blue > 0 && boundaries[blue - 1] <= 0 && boundaries[blue] >= 1)
    colors[blue] = kBase;
}

void GraphsDraw::TruePeakZoneStops(std::vector<double>& boundaries, std::vector<Color>& colors, bool light) const
{
  const double top = PInt(PeakMeterTop), span = PInt(PeakMeterRange);
  // Keeps tenths, where the loudness scale keeps whole units only.
  auto at = [&](double v) { return span != 0 ? (RoundToTenth(v) - (top - span)) / span : 0.0; };
  const Color base = light ? Color(255, 180, 180, 180) : kBase;
  // With top 0, range 20, alert minimum -3 and target -1 the boundaries are 0, 0.85, 0.95 and 1.
  // The first zone has no height; grey then reaches up to the alert minimum, the base colour up to
  // the target, and red fills the rest.
  boundaries = {0.0, at(P(TruePeakMaxAlertMin)), at(P(TruePeakMaxTarget)), 1.0};
  colors = {base, kGrey, base, kRed};
}

Color GraphsDraw::AdjustColor(const Color& c, double opacity, double contrast) const
{
  // Contrast is a plain shift added to all three channels: 0.1 adds 25, so (120, 152, 203) becomes
  // (145, 177, 228). Negative values darken.
  const float k = std::trunc(static_cast<float>(contrast) * 255.0f);
  const float r1 = static_cast<float>(Clamp255(c.R + k)), g1 = static_cast<float>(Clamp255(c.G + k)),
              b1 = static_cast<float>(Clamp255(c.B + k));
  const float s = static_cast<float>(P(GraphFillSaturation) / 100.0);
  // Saturation mixes each channel with the colour's weighted grey. At 100 % the grey share is 0
  // and the colour stays; at 0 % (145, 177, 228) turns into 173 in all three channels.
  const float grey = (0.299f * r1 + 0.587f * g1 + 0.114f * b1) * (1.0f - s);
  const int32_t r2 = Clamp255(std::trunc(r1 * s + grey)), g2 = Clamp255(std::trunc(g1 * s + grey)),
                b2 = Clamp255(std::trunc(b1 * s + grey));
  const int32_t alpha = static_cast<int32_t>(std::trunc(std::min(1.0f, std::max(0.0f, static_cast<float>(opacity))) * 255.0f));
  if (alpha == 255)
    return Color(255, r2, g2, b2);
  // Source-over blending with f the background's alpha, g the colour's and i the combined alpha.
  // At opacity 0.5 alpha is 127, so a channel of 255 over an opaque background channel of 26 gives
  // 26 * 128 / 255 + 127 = 140.
  const float f = background.A / 255.0f, g = alpha / 255.0f, h = 1.0f - g, i = 1.0f - (1.0f - f) * h;
  const int32_t ka = static_cast<int32_t>(std::trunc(std::min(255.0f, std::max(0.0f, i * 255.0f))));
  // Returns before ch divides by i, which is zero or close to it here.
  if (ka == 0)
    return Color(0, 0, 0, 0);
  auto ch = [&](float bg, float fg) {
    return static_cast<int32_t>(std::trunc(std::min(255.0f, std::max(0.0f, (bg * f * h + fg * g) / i))));
  };
  return Color(ka, ch(static_cast<float>(background.R), static_cast<float>(r2)),
               ch(static_cast<float>(background.G), static_cast<float>(g2)),
               ch(static_cast<float>(background.B), static_cast<float>(b2)));
}

// Keeps order and length, so colour j still belongs to boundary j.
std::vector<Color> GraphsDraw::AdjustColors(const std::vector<Color>& colors, double opacity, double contrast) const
{
  std::vector<Color> out;
  out.reserve(colors.size());
  for (const Color& c : colors)
    out.push_back(AdjustColor(c, opacity, contrast));
  return out;
}

void GraphsDraw::SetupLoudnessZoneRenderer(DrawContext& ctx, GraphImageRenderer& renderer, double transition)
{
  std::vector<double> bounds;
  std::vector<Color> colors;
  LoudnessZoneStops(bounds, colors, false);
  renderer.ClearStops();
  renderer.normalise = true;
  // Top and range are cut to whole numbers just as in LoudnessZoneStops; reading them differently
  // would shift the zones against the scale.
  renderer.scaleTop = PInt(LoudnessGraphOffset);
  renderer.scaleRange = PInt(LoudnessGraphRange);
  colors = AdjustColors(colors, 1.0, P(GraphFillContrast) / 100.0);
  for (size_t j = 0; j < bounds.size(); ++j)
  {
    // Each zone gets two stops of one colour, and the blend happens between the end of the zone
    // below and this zone's first stop. With boundaries 0.4 and 0.6 and a transition of 0.05, zone
    // 1 blends in from 0.4 to 0.45 and is plain up to 0.6. The min keeps the first stop from
    // passing the zone's end when the zone is narrower than the transition. Zone 0 has both stops
    // at its own boundary.
    const double p = j == 0 ? bounds[0] : bounds[j - 1];
    renderer.AddStop(transition > 0 ? std::min(bounds[j], p + transition) : p, colors[j]);
    renderer.AddStop(bounds[j], colors[j]);
  }
  renderer.UpdateLookupTable(ctx);
}

// Takes raw zone colours: the fill contrast and saturation are applied here, so colours already
// adjusted would be shifted twice. Surplus entries in the longer of the two lists are ignored.
void GraphsDraw::SetupTruePeakZoneRenderer(DrawContext& ctx, const std::vector<double>& bounds,
                                           const std::vector<Color>& colorsIn, GraphImageRenderer& renderer,
                                           double transition)
{
  renderer.ClearStops();
  renderer.normalise = true;
  renderer.scaleTop = PInt(PeakMeterTop);
  renderer.scaleRange = PInt(PeakMeterRange);
  const std::vector<Color> colors = AdjustColors(colorsIn, 1.0, P(GraphFillContrast) / 100.0);
  for (size_t j = 0; j < bounds.size() && j < colors.size(); ++j)
  {
    const double p = j == 0 ? bounds[0] : bounds[j - 1];
    renderer.AddStop(transition > 0 ? std::min(bounds[j], p + transition) : p, colors[j]);
    renderer.AddStop(bounds[j], colors[j]);
  }
  renderer.UpdateLookupTable(ctx);
}

// Adds to the stops the renderer already holds, unlike the loudness and true-peak set-ups, which
// clear them first; the caller has to clear them before or after use. Without commit the lookup
// table is not updated.
void GraphsDraw::SetupDynamicsZoneRenderer(DrawContext& ctx, GraphImageRenderer& renderer, bool commit)
{
  AddDynamicsStops(renderer);
  if (commit)
    renderer.UpdateLookupTable(ctx);
}

void GraphsDraw::AddDynamicsStops(GraphImageRenderer& renderer) const
{
  // Each stop is adjusted on its own; the colours between them are the renderer's blend.
  const double contrast = P(GraphFillContrast) / 100.0;
  // Positions here are PSR values, not fractions of a scale. last and previous hold the two most
  // recently placed thresholds, from which the closing purple stop is worked out.
  double last = P(PlrColorThresholdGray), previous = 0.0;
  renderer.AddStop(last, AdjustColor(kGrey, 1.0, contrast));
  int placed = 1;
  const struct
  {
    ParameterIndex::Index threshold, enabled;
    Color color;
  } zones[] = {{PlrColorThresholdRed, PlrColorRedEnabled, kRed},
               {PlrColorThresholdOrange, PlrColorOrangeEnabled, kOrange},
               {PlrColorThresholdYellow, PlrColorYellowEnabled, kYellow},
               {PlrColorThresholdGreen, PlrColorGreenEnabled, kGreen},
               {PlrColorThresholdBlue, PlrColorBlueEnabled, kBlue}};
  for (const auto& z : zones)
  {
    if (!POn(z.enabled))
      continue;
    previous = last;
    last = P(z.threshold);
    renderer.AddStop(last, AdjustColor(z.color, 1.0, contrast));
    ++placed;
  }
  if (placed == 1)
    previous = 0.0;
  // Purple closes the scale one more zone width above the last threshold, but at least 1 above it.
  // Thresholds ending in 12 and 15 put it at 18; with grey alone at 5 it lands at 10.
  renderer.AddStop(last + std::max(1.0, last - previous), AdjustColor(kPurple, 1.0, contrast));
}

// Borrows the dynamics meter renderer and leaves it without stops, so whoever uses that renderer
// next must set them again. Its lookup table is not updated here.
Color GraphsDraw::DynamicsColourAt(double psr)
{
  dynamicsMeterRenderer.ClearStops();
  AddDynamicsStops(dynamicsMeterRenderer);
  Color c(255, 0, 0, 0);
  dynamicsMeterRenderer.StopColorAt(psr, c);
  dynamicsMeterRenderer.ClearStops();
  return c;
}

void GraphsDraw::AddZoneStops(DrawPattern* gradient, const std::vector<Color>& colors,
                              const std::vector<double>& boundaries, double transition) const
{
  for (size_t j = 0; j < boundaries.size() && j < colors.size(); ++j)
  {
    // The first zone starts at the bottom of the gradient, whereas the renderer set-ups start it
    // at its own boundary.
    const double p = j == 0 ? 0.0 : boundaries[j - 1];
    const Color& c = colors[j];
    const double lo = transition > 0 ? std::min(boundaries[j], p + transition) : p;
    gradient->AddColorStop(lo, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    gradient->AddColorStop(boundaries[j], c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
  }
}

// Strokes with whatever source the caller has set. Callers that pass a bare line width get the
// CurveInk defaults, a miter limit of 10 among them.
void GraphsDraw::StrokeWithSettings(DrawContext& ctx, const CurveInk& ink, bool buttCaps)
{
  ctx.SetLineJoin(lineJoin);
  ctx.SetMiterLimit(ink.miterLimit);
  ctx.SetLineWidth(ink.lineWidth);
  // Always set: a graph strokes with both caps in one draw (round curves, butt-ended lines), and
  // each stroke must not take the cap of the one before it.
  ctx.SetLineCap(buttCaps ? 0 : 1);
  ctx.Stroke();
}

void GraphsDraw::UseCurveAntialias(DrawContext& ctx)
{
  ctx.SetAntialias(CAIRO_ANTIALIAS_FAST);
}

// The given opacity is multiplied by the context's current one. The path survives the fill, so the
// caller can stroke the same outline next or must clear it.
void GraphsDraw::FillWithOpacity(DrawContext& ctx, double opacity)
{
  // A surface paint carries no alpha of its own: fill through the path as a clip.
  const double a = std::clamp(opacity * ctx.Top().opacity, 0.0, 1.0);
  ctx.FillPreserveWithAlpha(a);
}

void GraphsDraw::DrawLoudnessColorBackground(DrawContext& ctx, GraphRect r)
{
  std::vector<double> bounds;
  std::vector<Color> colors;
  LoudnessZoneStops(bounds, colors, false);
  const double span = PInt(LoudnessGraphRange);
  // The transition parameter is in loudness units: 3 over a range of 60 becomes 0.05 of the scale.
  const double t = span != 0 ? P(LoudnessColorTransition) / span : 0.0;
  // The background is halved when the graph is filled too: a fill opacity of 80 % gives 0.2
  // instead of 0.4.
  const double opacity = P(GraphFillOpacity) / 100.0 * (POn(LoudnessFillGraph) ? 0.25 : 0.5);
  FillZoneBackground(ctx, r, colors, bounds, opacity, t);
}

void GraphsDraw::FillZoneBackground(DrawContext& ctx, GraphRect r, const std::vector<Color>& colors,
                                    const std::vector<double>& bounds, double opacity, double transition)
{
  ctx.Save();
  // The clip ends 2 units right of the graph while the rectangle below overhangs it by 4 on both
  // sides, so the soft vertical edges of the fill stay hidden.
  ctx.Clip(r.x0, r.y0, r.x1 + 2 - r.x0, r.y1 - r.y0);
  // Runs from the bottom edge to the top, since boundaries count upwards from the bottom of the
  // scale. Opacity is already blended into the colours by AdjustColors, so the fill itself needs
  // no alpha.
  DrawPattern* gradient = DrawPattern::CreateLinear(r.x0 - 4, r.y1, r.x0 - 4, r.y0);
  AddZoneStops(gradient, AdjustColors(colors, opacity, P(GraphFillContrast) / 100.0), bounds, transition);
  ctx.SetSource(*gradient);
  ctx.NewPath();
  ctx.Rectangle(r.x0 - 4, r.y0, (r.x1 + 4) - (r.x0 - 4), r.y1 - r.y0);
  ctx.Fill();
  delete gradient;
  ctx.Restore();
}

void GraphsDraw::DrawDashedLevelLine(DrawContext& ctx, GraphRect r, double level, double span, double top,
                                     double lineWidth)
{
  if (span == 0)
    return;
  // Half the line width is added so that the line's upper edge lies on the level. With top 0,
  // level -23, span 60 and a height of 300 that edge is 115 units below r.y0.
  const double y = r.y0 + (top - level) / span * (r.y1 - r.y0) + lineWidth / 2;
  ctx.Save();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
  ctx.SetLineWidth(lineWidth);
  // Dashes of exactly 12 units, whatever cap the graph's curves before them left on the context.
  ctx.SetLineCap(0);
  ctx.NewPath();
  // A dash of 12 and a gap of 8. The last dash may run past r.x1, and a level outside the scale is
  // drawn outside the rectangle, as there is no clip here.
  for (double x = r.x0; x < r.x1; x += 20)
  {
    ctx.MoveTo(x, y);
    ctx.LineTo(x + 12, y);
  }
  ctx.Stroke();
  ctx.Restore();
}

void GraphsDraw::PaintLoudnessDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b,
                                           GraphRect r, double lineWidth)
{
  std::vector<double> bounds;
  std::vector<Color> colors;
  LoudnessZoneStops(bounds, colors, false);
  const double span = PInt(LoudnessGraphRange);
  ctx.Save();
  // The two zeros are vmin and vmax: the axis starts at count 0 and the curve's own maximum sets
  // the scale.
  PaintDistributionCurve(ctx, bins, a, b, 0, 0, r, colors, bounds, span != 0 ? P(LoudnessColorTransition) / span : 0.0,
                         lineWidth, POn(LoudnessFillGraph), P(GraphFillOpacity) / 100.0);
  ctx.Restore();
}

// Needs at least three bins, which the callers check, because third would otherwise be 0. The
// result stays in pathBuffer only until the next call that uses it.
double GraphsDraw::SmoothHistogram(const std::vector<float>& bins, int64_t a, int64_t n, double vmax)
{
  const int64_t total = static_cast<int64_t>(bins.size());
  // Maximum of every three bins, upsampled back to the bin resolution by a smooth 6-point
  // kernel, then reduced to 300 points over the shown bins.
  const int64_t third = total / 3;
  pathBuffer.assign(static_cast<size_t>(third), 0.0f);
  SeriesSampler::ResampleRange(Sampler(), bins, pathBuffer, 0, total, third, 2, kSpanMaximum, 0.0f);
  groupBuffer.resize(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i)
  {
    // Position of bin i among the group maxima: with 900 bins there are 300 groups, and bin 100
    // falls at 33.33, so it is interpolated at entry 33 with fraction 0.33.
    const double pos = static_cast<double>(i) * static_cast<double>(third) / static_cast<double>(total);
    const double f = std::trunc(pos);
    groupBuffer[static_cast<size_t>(i)] =
        InterpolateSeries(pathBuffer, 0, static_cast<int64_t>(f), pos - f, third - 1, 54);
  }
  // Taken over all bins and not just those shown, so the scale holds still when the shown range
  // moves.
  double curveMax = vmax;
  for (float v : groupBuffer)
    curveMax = std::max(curveMax, static_cast<double>(v));
  // The group maxima can be overwritten only now, after the envelope has been read from them.
  pathBuffer.assign(300, 0.0f);
  SeriesSampler::ResampleRange(Sampler(), groupBuffer, pathBuffer, a, n, 300, 2, kSpanMaximum, 0.0f);
  return curveMax;
}

void GraphsDraw::SetUpDistributionPath(vg_array_path& path, GraphRect r, double base, double vmin, double curveMax,
                                       double lineWidth) const
{
  path.vertical = true;
  // The value axis runs from right to left and bins run upwards from base. Half a line width of
  // inset on each side keeps the stroke at count 0 and at the maximum inside the rectangle.
  path.SetRect(r.x1 - lineWidth / 2, base, r.x0 + lineWidth / 2, r.y0);
  path.valueMin = vmin;
  path.valueMax = curveMax;
  path.ResetBounds();
  path.reversedX = path.reversedY = true;
  path.leftExtension = static_cast<float>(2 * lineWidth);
  path.topExtension = 0;
  path.rightExtension = static_cast<float>(2 * lineWidth);
  path.bottomExtension = static_cast<float>(-2 * lineWidth);
  path.skipTolerance = skipTolerance;
}

// Repeats the guards and the path set-up of PaintDistributionCurve with vmin and vmax at 0; a
// change to either method must be made in both. It overwrites pathBuffer and groupBuffer.
std::vector<double> GraphsDraw::DistributionCurveX(const std::vector<float>& bins, int64_t a, int64_t b, GraphRect r,
                                                   double lineWidth)
{
  const int64_t total = static_cast<int64_t>(bins.size());
  const int64_t n = std::min(total - a, b);
  if (a < 0 || n < 1 || r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || total < 3)
    return {};
  const double curveMax = SmoothHistogram(bins, a, n, 0.0);
  vg_array_path path;
  SetUpDistributionPath(path, r, r.y1, 0.0, curveMax, lineWidth);
  std::vector<double> xs(pathBuffer.size());
  for (size_t j = 0; j < xs.size(); ++j)
    xs[j] = path.ValueCoordinate(pathBuffer[j]);
  return xs;
}

void GraphsDraw::PaintDistributionCurve(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b,
                                        double vmin, double vmax, GraphRect r, const std::vector<Color>& colors,
                                        const std::vector<double>& boundaries, double transition, double lineWidth,
                                        bool fill, double fillOpacity)
{
  const int64_t total = static_cast<int64_t>(bins.size());
  // Cuts the count at the last bin: 900 bins, a = 700 and b = 300 leave 200. A start beyond the
  // end gives n below 1 and is rejected by the next test.
  const int64_t n = std::min(total - a, b);
  if (a < 0 || n < 1 || r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || total < 3)
    return;
  const double curveMax = SmoothHistogram(bins, a, n, vmax);

  ctx.Save();
  ctx.Clip(r.x0, r.y0, r.x1 + lineWidth / 2 - r.x0, r.y1 - r.y0);
  vg_array_path path;
  SetUpDistributionPath(path, r, r.y1, vmin, curveMax, lineWidth);
  ctx.NewPath();
  path.AddPath(ctx, pathBuffer.data(), 300, 300);
  // Closes the outline two line widths right of the count-0 side, beyond the clip. For a line
  // width of 2 the closing edge is at r.x1 + 3 and the clip ends at r.x1 + 1, so its stroke stays
  // hidden.
  ctx.LineTo(path.x0 + path.leftExtension, path.y1 + path.bottomExtension);
  ctx.LineTo(path.x0 + path.leftExtension, path.y0 - path.topExtension);
  ctx.ClosePath();
  const double contrast = P(GraphFillContrast) / 100.0;
  if (fill)
  {
    DrawPattern* gradient = DrawPattern::CreateLinear(r.x0, r.y1, r.x0, r.y0);
    AddZoneStops(gradient, AdjustColors(colors, fillOpacity, contrast), boundaries, transition);
    ctx.SetSource(*gradient);
    ctx.FillPreserve();
    delete gradient;
  }
  if (strokeEnabled)
  {
    // A second gradient is needed because the fill's has its opacity blended into the colours; the
    // line is drawn at full opacity.
    DrawPattern* gradient = DrawPattern::CreateLinear(r.x0, r.y1, r.x0, r.y0);
    AddZoneStops(gradient, AdjustColors(colors, 1.0, contrast), boundaries, transition);
    ctx.SetSource(*gradient);
    StrokeWithSettings(ctx, lineWidth, false);
    delete gradient;
  }
  else
    ctx.NewPath();
  ctx.Restore();
}

void GraphsDraw::PaintTruePeakDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b,
                                           GraphRect r, double lineWidth)
{
  std::vector<double> bounds;
  std::vector<Color> colors;
  TruePeakZoneStops(bounds, colors, false);
  ctx.Save();
  PaintDistributionCurve(ctx, bins, a, b, 0, 0, r, colors, bounds, 0.0, lineWidth, POn(TruePeakFillGraph),
                         P(GraphFillOpacity) / 100.0);
  ctx.Restore();
}

void GraphsDraw::PaintMirroredDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t b, double vmin,
                                           double rowRange, GraphRect r, double lineWidth, double fillOpacity)
{
  const int64_t total = static_cast<int64_t>(bins.size());
  const int64_t n = std::min(total, b);
  if (n < 1 || r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || total < 3)
    return;
  const double curveMax = SmoothHistogram(bins, 0, n, 0.0);
  // Floored so that the seam between the halves falls on a whole unit: y0 = 0 and y1 = 101 give
  // 50.
  const double m = std::floor((r.y0 + r.y1) / 2);
  GraphImageRenderer& renderer = distributionRenderer;
  // Must be committed, since the strip built next takes its colours from this renderer.
  SetupDynamicsZoneRenderer(ctx, renderer, true);
  DrawSurface* strip = renderer.BuildRowStrip(ctx, rowRange, r.x0, r.y0, r.x1, m);

  ctx.Save();
  // The band's closing edge lies right of the count-0 side; only the curve shows.
  ctx.Clip(r.x0, r.y0, r.x1 + lineWidth / 2 - r.x0, r.y1 - r.y0);
  vg_array_path path;
  SetUpDistributionPath(path, r, m, vmin, curveMax, lineWidth);
  ctx.NewPath();
  path.AddPath(ctx, pathBuffer.data(), 300, 300);
  ctx.LineTo(path.x0 + path.leftExtension, path.y1 + path.bottomExtension);
  ctx.LineTo(path.x0 + path.leftExtension, path.y0 - path.topExtension);
  ctx.ClosePath();
  // Copied before painting, because stroking the upper half uses the path up and the lower half is
  // built from the same commands.
  const std::vector<PathCommand> upper = ctx.path;

  // Paints the current path with the strip as source, for fill and stroke alike; fillOpacity
  // applies to the fill only. Without a strip the path is dropped, so that it cannot run into the
  // next drawing.
  auto paintHalf = [&](double stripY, bool rotated) {
    if (!strip)
    {
      ctx.NewPath();
      return;
    }
    if (rotated && ctx.cairo)
    {
      // Row 0 of the strip on the middle line, values growing upwards: the strip turned by
      // half a turn about the centre of the upper half.
      cairo_matrix_t saved;
      cairo_get_matrix(ctx.cairo, &saved);
      const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + m) / 2;
      cairo_translate(ctx.cairo, cx, cy);
      cairo_rotate(ctx.cairo, M_PI);
      cairo_translate(ctx.cairo, -cx, -cy);
      ctx.SetSourceSurface(strip, r.x0, stripY);
      // Cairo fixes a source in place under the matrix in force when it is set. Putting the old
      // matrix back now leaves the strip turned while the path and line width are drawn unturned.
      cairo_set_matrix(ctx.cairo, &saved);
    }
    else
      ctx.SetSourceSurface(strip, r.x0, stripY);
    FillWithOpacity(ctx, fillOpacity);
    if (strokeEnabled)
      StrokeWithSettings(ctx, lineWidth, true);
    else
      ctx.NewPath();
  };
  ctx.Save();
  paintHalf(r.y0, true);
  ctx.Restore();

  // The lower half: the same outline mirrored about the middle line, the strip unturned below it.
  ctx.Save();
  ctx.NewPath();
  // Each y is reflected about m: with m = 50, 20 becomes 80. Only moves, lines and closes are
  // carried over, so the outline must consist of straight segments.
  for (const PathCommand& c : upper)
  {
    if (c.kind == kPathMoveTo)
      ctx.MoveTo(c.v[0], 2 * m - c.v[1]);
    else if (c.kind == kPathLineTo)
      ctx.LineTo(c.v[0], 2 * m - c.v[1]);
    else if (c.kind == kPathClose)
      ctx.ClosePath();
  }
  paintHalf(m, false);
  ctx.Restore();
  ctx.Restore();
  // The dynamics set-up does not clear first, so stops left here would pile up at the next call.
  renderer.ClearStops();
}

// Does nothing without a bound meter, as do the three methods below. The painter is a temporary,
// so it carries no state from one call to the next.
void GraphsDraw::DrawLoudnessMeterBar(DrawContext& ctx, const Rect& r, double value)
{
  if (meterAccess)
    MeterBarPainter(*meterAccess).DrawLoudnessMeterBar(&ctx, r, value);
}

void GraphsDraw::DrawPeakMeterBar(DrawContext& ctx, const Rect& r, double level, double maximum)
{
  if (meterAccess)
    MeterBarPainter(*meterAccess).DrawPeakMeterBar(&ctx, r, level, maximum);
}

void GraphsDraw::DrawDynamicsMeterBar(DrawContext& ctx, const Rect& r, double psr, double shortTerm)
{
  if (meterAccess)
    MeterBarPainter(*meterAccess).DrawDynamicsMeterBar(&ctx, r, psr, shortTerm);
}

// Colour and fractions are passed on as given: neither the fill adjustment nor a clamp is applied
// here.
void GraphsDraw::DrawLoudnessRangeBrackets(DrawContext& ctx, const Rect& r, const Color& colour, double topFraction,
                                           double bottomFraction)
{
  if (meterAccess)
    MeterBarPainter(*meterAccess).DrawLoudnessRangeBrackets(&ctx, r, colour, topFraction, bottomFraction);
}
