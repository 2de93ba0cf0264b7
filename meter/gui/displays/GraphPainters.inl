// Template painters of GraphsDraw (included by GraphsDraw.h).
#pragma once
#include <algorithm>
#include <cmath>

#include "meter/core/ParameterTable.h"

template <typename S>
bool GraphsDraw::Prepare(const S& series, int64_t& a, int64_t b, GraphRect& r, int32_t type, int64_t& n)
{
  const int64_t length = SeriesLength(series);
  n = std::min(length - a, b);
  if (a < 0 || n < 1 || r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || length < a + n)
    return false;
  if (type == kResampleNone && lastDrawnEntry >= a && lastDrawnEntry < a + n - 1)
  {
    const int64_t kept = lastDrawnEntry - a + 1;
    r.x1 = r.x0 + (r.x1 - r.x0) * static_cast<double>(kept) / static_cast<double>(n);
    n = kept;
  }
  if (type == kResampleNone && firstDrawnEntry > a && firstDrawnEntry < a + n)
  {
    const int64_t skipped = firstDrawnEntry - a;
    r.x0 += (r.x1 - r.x0) * static_cast<double>(skipped) / static_cast<double>(n);
    a += skipped;
    n -= skipped;
  }
  const int64_t size = bufferSizeOverride > 0 ? bufferSizeOverride : static_cast<int64_t>(std::ceil(r.x1 - r.x0));
  if (type == kResamplePerColumn)
  {
    pathBuffer.assign(static_cast<size_t>(size), 0.0f);
    SeriesSampler::ResampleRange(Sampler(), series, pathBuffer, a, n, size, 2, kSpanMaximum, 0.0f);
  }
  else if (type == kResampleDecimate)
  {
    const int64_t leftover = DecimateSeries(Sampler(), series, pathBuffer, a, n, size, decimationMode);
    r.x1 -= (r.x1 - r.x0) / static_cast<double>(n) * static_cast<double>(leftover);
  }
  return true;
}

template <typename S>
void GraphsDraw::BuildCurvePath(DrawContext& ctx, const S& series, int64_t a, int64_t n, const GraphRect& r,
                                int32_t type, double vmin, double vmax, const CurveInk& ink, vg_array_path& path)
{
  const double lineWidth = ink.lineWidth;
  path.SetRect(r.x0, r.y0, r.x1, r.y1);
  path.valueMin = vmin;
  path.valueMax = vmax;
  path.ResetBounds();
  path.SetExtensions(static_cast<float>(2 * lineWidth));
  path.skipTolerance = skipTolerance;
  UseCurveAntialias(ctx);
  ctx.NewPath();
  if (type == kResampleNone)
    path.AddSeriesPath(ctx, series, a, n, n);
  else
    path.AddPath(ctx, pathBuffer.data(), static_cast<int64_t>(pathBuffer.size()), static_cast<int64_t>(pathBuffer.size()));
  lastPathPoints = static_cast<int64_t>(ctx.path.size());
  // Close the fill area along the bottom (or the top), outside the clip.
  const double yb = ink.fillSide == kFillAbove ? path.y0 - path.topExtension : path.y1 + path.bottomExtension;
  const double xr = path.x1 + path.rightExtension;
  ctx.LineTo(xr, yb);
  path.ExtendBounds(xr, yb);
  ctx.LineTo(path.x0 - path.leftExtension, yb);
  ctx.ClosePath();
}

template <typename S>
void GraphsDraw::PaintCurve(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                            double vmin, double vmax, const Color& color, const CurveInk& ink, bool fill,
                            double fillOpacity)
{
  const double lineWidth = ink.lineWidth;
  int64_t n = 0;
  if (!Prepare(series, a, b, r, type, n))
    return;
  ctx.Save();
  ctx.Clip(r.x0, r.y0, (r.x1 - r.x0) + lineWidth / 2, r.y1 - r.y0);
  vg_array_path path;
  BuildCurvePath(ctx, series, a, n, r, type, vmin, vmax, ink, path);
  if (fill)
  {
    ctx.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, std::clamp(fillOpacity, 0.0, 1.0));
    ctx.FillPreserve();
  }
  if (strokeEnabled)
  {
    ctx.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
    StrokeWithSettings(ctx, ink, false);
  }
  else
    ctx.NewPath();
  ctx.Restore();
}

template <typename S>
void GraphsDraw::PaintCurveHorizontalZones(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r,
                                           int32_t type, double vmin, double vmax, const std::vector<Color>& colors,
                                           const std::vector<double>& boundaries, double transition,
                                           const CurveInk& ink, bool fill, double fillOpacity)
{
  using namespace ParameterIndex;
  const double lineWidth = ink.lineWidth;
  int64_t n = 0;
  if (!Prepare(series, a, b, r, type, n))
    return;
  ctx.Save();
  ctx.Clip(r.x0, r.y0, (r.x1 - r.x0) + lineWidth / 2, r.y1 - r.y0);
  vg_array_path path;
  BuildCurvePath(ctx, series, a, n, r, type, vmin, vmax, ink, path);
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
    DrawPattern* gradient = DrawPattern::CreateLinear(r.x0, r.y1, r.x0, r.y0);
    AddZoneStops(gradient, AdjustColors(colors, 1.0, contrast), boundaries, transition);
    ctx.SetSource(*gradient);
    StrokeWithSettings(ctx, ink, false);
    delete gradient;
  }
  else
    ctx.NewPath();
  ctx.Restore();
}

template <typename S>
void GraphsDraw::PaintCurveVerticalZones(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r,
                                         int32_t type, double vmin, double vmax, double stripWidth,
                                         const CurveInk& ink, GraphImageRenderer& renderer, bool fill,
                                         double fillOpacity)
{
  const double lineWidth = ink.lineWidth;
  int64_t n = 0;
  if (!Prepare(series, a, b, r, type, n))
    return;
  // The strip follows the loudest point of each column or group.
  const float* values = nullptr;
  int64_t count = 0;
  std::vector<float> direct;
  if (type == kResampleNone)
  {
    direct.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
      direct[static_cast<size_t>(i)] = static_cast<float>(series[a + i]);
    values = direct.data();
    count = n;
  }
  else if (type == kResamplePerColumn)
  {
    values = pathBuffer.data();
    count = static_cast<int64_t>(pathBuffer.size());
  }
  else
  {
    const int64_t size = bufferSizeOverride > 0 ? bufferSizeOverride : static_cast<int64_t>(std::ceil(r.x1 - r.x0));
    DecimateSeries(Sampler(), series, groupBuffer, a, n, size, kSpanMaximum);
    values = groupBuffer.data();
    count = static_cast<int64_t>(groupBuffer.size());
  }
  DrawSurface* strip = renderer.BuildColumnStrip(ctx, values, count, r.x0, r.y0, r.x1, r.y1, std::ceil(stripWidth));
  // The strip repeated down the whole clip (with a margin around it) paints the same pixels
  // as the padded one-row strip, at a fraction of the compositing cost.
  const int32_t margin = static_cast<int32_t>(std::ceil(lineWidth / 2)) + 2;
  DrawSurface* tile =
      strip ? renderer.BuildColumnTile(ctx, static_cast<int32_t>(std::ceil(r.y1 - r.y0)) + 2 * margin, margin) : nullptr;
  ctx.Save();
  ctx.Clip(r.x0, r.y0, (r.x1 - r.x0) + lineWidth / 2, r.y1 - r.y0);
  vg_array_path path;
  BuildCurvePath(ctx, series, a, n, r, type, vmin, vmax, ink, path);
  if (tile)
    ctx.SetSourceSurface(tile, r.x0 - margin, r.y0 - margin);
  else if (strip)
    ctx.SetSourceSurface(strip, r.x0, r.y0);
  if (fill && strip)
    FillWithOpacity(ctx, fillOpacity);
  if (strokeEnabled && strip)
    StrokeWithSettings(ctx, ink, true);
  else
    ctx.NewPath();
  ctx.Restore();
}

template <typename S>
void GraphsDraw::PaintMirroredBand(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                                   double vmin, double vmax, double stripWidth, double lineWidth, double fillOpacity)
{
  int64_t n = 0;
  if (!Prepare(series, a, b, r, type, n))
    return;
  const double m = std::floor((r.y0 + r.y1) / 2);
  const float* values = nullptr;
  int64_t count = 0;
  std::vector<float> direct;
  if (type == kResampleNone)
  {
    direct.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
      direct[static_cast<size_t>(i)] = static_cast<float>(series[a + i]);
    values = direct.data();
    count = n;
  }
  else
  {
    values = pathBuffer.data();
    count = static_cast<int64_t>(pathBuffer.size());
  }
  GraphImageRenderer& renderer = dynamicsBandRenderer;
  DrawSurface* strip = renderer.BuildColumnStrip(ctx, values, count, r.x0, r.y0, r.x1, r.y1, std::ceil(stripWidth));
  ctx.Save();
  ctx.Clip(r.x0, r.y0, (r.x1 - r.x0) + lineWidth / 2, r.y1 - r.y0);
  vg_array_path path;
  path.SetRect(r.x0, r.y0, r.x1, m);
  path.valueMin = vmin;
  path.valueMax = vmax;
  path.ResetBounds();
  path.SetExtensions(static_cast<float>(2 * lineWidth));
  path.skipTolerance = skipTolerance;
  UseCurveAntialias(ctx);
  ctx.NewPath();
  if (type == kResampleNone)
    path.AddSeriesPath(ctx, series, a, n, n);
  else
    path.AddPath(ctx, pathBuffer.data(), count, count);
  lastPathPoints = static_cast<int64_t>(ctx.path.size());
  // The lower edge: the same points mirrored about the middle line, back to the start, so that
  // the band is one closed outline.
  const std::vector<PathCommand> upper = ctx.path;
  for (auto it = upper.rbegin(); it != upper.rend(); ++it)
    if (it->kind == kPathMoveTo || it->kind == kPathLineTo)
      ctx.LineTo(it->v[0], 2 * m - it->v[1]);
  ctx.ClosePath();
  if (strip)
  {
    // An SVG page keeps the strip as an image one pixel high, which some of its readers leave
    // blank when they draw the page smaller; its colours as gradient stops survive any size.
    if (ctx.target && ctx.target->kind == kDrawSurfaceSvg)
    {
      DrawPattern gradient = renderer.ColumnStripGradient(r.x0, r.y0);
      ctx.SetSource(gradient);
    }
    else
      ctx.SetSourceSurface(strip, r.x0, r.y0);
    FillWithOpacity(ctx, fillOpacity);
    if (strokeEnabled)
      StrokeWithSettings(ctx, lineWidth, true);
    else
      ctx.NewPath();
  }
  else
    ctx.NewPath();
  ctx.Restore();
  renderer.ClearStops();
}

template <typename S>
void GraphsDraw::PaintClipMarks(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                                float threshold, const Color& color)
{
  int64_t n = 0;
  const int32_t savedMode = decimationMode;
  decimationMode = kSpanMaximum;
  const bool ok = Prepare(series, a, b, r, type, n);
  decimationMode = savedMode;
  if (!ok)
    return;
  if (type == kResampleNone)
  {
    flagBuffer.assign(static_cast<size_t>(n), 0);
    MarkSeriesAboveThreshold(series, a, n, flagBuffer, threshold);
  }
  else
  {
    const int64_t size = bufferSizeOverride > 0 ? bufferSizeOverride
                         : type == kResampleDecimate ? static_cast<int64_t>(pathBuffer.size())
                                                     : static_cast<int64_t>(std::ceil(r.x1 - r.x0));
    flagBuffer.assign(static_cast<size_t>(size), 0);
    MarkAboveThreshold(pathBuffer, flagBuffer, threshold);
  }
  vg_array_path path;
  path.SetRect(r.x0, r.y0, r.x1, r.y1);
  path.ResetBounds();
  ctx.NewPath();
  const int64_t count = static_cast<int64_t>(flagBuffer.size());
  path.AddSetRuns(ctx, flagBuffer.data(), count, count);
  ctx.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  ctx.Fill();
}

template <typename S>
void GraphsDraw::PaintFlagRuns(DrawContext& ctx, const S& flags, int64_t a, int64_t b, GraphRect r, int32_t type,
                               const Color& color, bool clearRuns)
{
  const int64_t length = SeriesLength(flags);
  const int64_t n = std::min(length - a, b);
  if (a < 0 || n < 1 || r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || length < a + n)
    return;
  const int64_t size = bufferSizeOverride > 0 ? bufferSizeOverride : static_cast<int64_t>(std::ceil(r.x1 - r.x0));
  if (type == kResampleDecimate)
  {
    // The first flag of each aligned group, as the curves decimate.
    if (size < n)
    {
      const int64_t g = DecimationGroup(n, size);
      const int64_t leftover = n % g;
      const int64_t count = (n - leftover) / g;
      flagBuffer.resize(static_cast<size_t>(count));
      const int64_t aligned = a - a % g;
      for (int64_t k = 0; k < count; ++k)
        flagBuffer[static_cast<size_t>(k)] = static_cast<int8_t>(flags[aligned + k * g]);
      r.x1 -= (r.x1 - r.x0) / static_cast<double>(n) * static_cast<double>(leftover);
    }
    else
    {
      flagBuffer.resize(static_cast<size_t>(n));
      for (int64_t k = 0; k < n; ++k)
        flagBuffer[static_cast<size_t>(k)] = static_cast<int8_t>(flags[a + k]);
    }
  }
  else if (type == kResamplePerColumn)
  {
    flagBuffer.assign(static_cast<size_t>(size), 0);
    SeriesSampler::ResampleFlags(Sampler(), flags, flagBuffer, a, n, size);
  }
  ctx.Save();
  vg_array_path path;
  path.SetRect(r.x0, r.y0, r.x1, r.y1);
  path.ResetBounds();
  ctx.NewPath();
  if (type == kResampleNone)
  {
    if (clearRuns)
      path.AddSeriesClearRuns(ctx, flags, a, n, n);
    else
      path.AddSeriesSetRuns(ctx, flags, a, n, n);
  }
  else
  {
    const int64_t count = static_cast<int64_t>(flagBuffer.size());
    if (clearRuns)
      path.AddClearRuns(ctx, flagBuffer.data(), count, count);
    else
      path.AddSetRuns(ctx, flagBuffer.data(), count, count);
  }
  ctx.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  ctx.Fill();
  ctx.Restore();
}

template <typename S>
void GraphsDraw::DrawLoudnessGraph(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r,
                                   const CurveInk& ink, int32_t type)
{
  using namespace ParameterIndex;
  ctx.Save();
  const double top = PInt(LoudnessGraphOffset), span = PInt(LoudnessGraphRange);
  const bool fill = POn(LoudnessFillGraph);
  const double opacity = P(GraphFillOpacity) / 100.0;
  const double transition = span != 0 ? P(LoudnessColorTransition) / span : 0.0;
  const int32_t mode = PInt(LoudnessGraphColors);
  if (mode == 0)
    PaintCurve(ctx, series, a, b, r, type, top - span, top, Color(255, 180, 180, 180), ink, fill, opacity);
  else if (mode == 1)
  {
    std::vector<double> bounds;
    std::vector<Color> colors;
    LoudnessZoneStops(bounds, colors, false);
    PaintCurveHorizontalZones(ctx, series, a, b, r, type, top - span, top, colors, bounds, transition, ink, fill,
                              opacity);
  }
  else
  {
    SetupLoudnessZoneRenderer(ctx, zoneRenderer, transition);
    PaintCurveVerticalZones(ctx, series, a, b, r, type, top - span, top, r.x1 - r.x0, ink, zoneRenderer, fill,
                            opacity);
    zoneRenderer.ClearStops();
  }
  ctx.Restore();
}

template <typename S>
void GraphsDraw::DrawLoudnessOverlay(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r,
                                     const CurveInk& ink, int32_t type, const Color& color)
{
  using namespace ParameterIndex;
  ctx.Save();
  const double top = PInt(LoudnessGraphOffset), span = PInt(LoudnessGraphRange);
  PaintCurve(ctx, series, a, b, r, type, top - span, top, color, ink, false, 0.0);
  ctx.Restore();
}

template <typename S>
void GraphsDraw::DrawTruePeakGraph(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r,
                                   double lineWidth, int32_t type, bool marks, bool curve, bool light)
{
  using namespace ParameterIndex;
  ctx.Save();
  const double top = PInt(PeakMeterTop), span = PInt(PeakMeterRange);
  if (curve)
  {
    std::vector<double> bounds;
    std::vector<Color> colors;
    TruePeakZoneStops(bounds, colors, light);
    const bool fill = POn(TruePeakFillGraph);
    const double opacity = P(GraphFillOpacity) / 100.0;
    const int32_t mode = PInt(TruePeakGraphColors);
    if (mode == 0)
      PaintCurve(ctx, series, a, b, r, type, top - span, top, Color(255, 180, 180, 180), lineWidth, fill, opacity);
    else if (mode == 1)
      PaintCurveHorizontalZones(ctx, series, a, b, r, type, top - span, top, colors, bounds, 0.0, lineWidth, fill,
                                opacity);
    else
    {
      SetupTruePeakZoneRenderer(ctx, bounds, colors, zoneRenderer, 0.0);
      PaintCurveVerticalZones(ctx, series, a, b, r, type, top - span, top, r.x1 - r.x0, lineWidth, zoneRenderer, fill,
                              opacity);
      zoneRenderer.ClearStops();
    }
  }
  if (marks)
  {
    GraphRect strip = r;
    strip.y1 = r.y0 + std::max(1.0, (r.y1 - r.y0) / 60.0);
    PaintClipMarks(ctx, series, a, b, strip, type, static_cast<float>(RoundToTenth(P(TruePeakMaxTarget))),
                   Color(255, 255, 0, 0));
  }
  ctx.Restore();
}
