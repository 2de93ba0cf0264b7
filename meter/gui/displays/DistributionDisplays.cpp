#include "meter/gui/displays/DistributionDisplays.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/core/MeterModels.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamInt;
using displays::ParamOn;

namespace {

constexpr int kCurvePoints = 300;
constexpr double kLoudnessLineWidth = 2.0;
constexpr Color kFaintLines{20, 255, 255, 255};

void AddZoneStops(DrawPattern& gradient, const ColourZones& zones, const std::vector<Color>& colours, double transition)
{
  double previous = 0.0;
  for (size_t j = 0; j < zones.boundaries.size(); ++j)
  {
    const Color& c = colours[j];
    const double b = zones.boundaries[j];
    const double start = transition > 0.0 ? std::min(b, previous + transition) : previous;
    gradient.AddColorStop(start, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    gradient.AddColorStop(b, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    previous = b;
  }
}

// The curve's x for a value: count 0 at the right edge (less half the line), the maximum at the
// left edge (plus half the line).
double CurveX(const Rect& r, double lineWidth, double v, double maximum)
{
  const double zero = r.R - lineWidth / 2.0, full = r.L + lineWidth / 2.0;
  return maximum > 0.0 ? zero - (v / maximum) * (zero - full) : zero;
}

// The curve from `base` (bin 0 of the shown span) towards `end` as a closed path along the
// count-0 side.
void CurvePath(DrawContext* ctx, const std::vector<float>& curve, double maximum, const Rect& r, double lineWidth,
               double base, double end, bool mirrored, double middle)
{
  auto Y = [&](double y) { return mirrored ? 2.0 * middle - y : y; };
  const int points = static_cast<int>(curve.size());
  ctx->NewPath();
  for (int j = 0; j < points; ++j)
  {
    const double y = base + (end - base) * (points > 1 ? static_cast<double>(j) / (points - 1) : 0.0);
    const double x = CurveX(r, lineWidth, curve[static_cast<size_t>(j)], maximum);
    if (j == 0)
      ctx->MoveTo(x, Y(y));
    else
      ctx->LineTo(x, Y(y));
  }
  const double outside = r.R - lineWidth / 2.0 + 2.0 * lineWidth;
  ctx->LineTo(outside, Y(end));
  ctx->LineTo(outside, Y(base));
  ctx->ClosePath();
}

}  // namespace

BinSpan LoudnessVisibleBins(int32_t offset, double range)
{
  BinSpan s;
  s.first = static_cast<int32_t>((offset - range + 70) * 10);
  s.count = (offset + 70) * 10 - (s.first + 1);
  return s;
}

BinSpan TruePeakVisibleBins(int32_t top, int32_t range)
{
  BinSpan s;
  s.first = static_cast<int32_t>((top - range + 150) * 5);
  s.count = (top + 150) * 5 - (s.first + 1);
  return s;
}

std::vector<float> DistributionCurve(const std::vector<float>& counts, int32_t first, int32_t count, int points,
                                     double& maximum)
{
  const int32_t total = static_cast<int32_t>(counts.size());
  maximum = 0.0;
  const int32_t reduced = total / 3;
  std::vector<float> curve;
  if (reduced < 2 || first < 0 || points < 1)
    return curve;
  const int32_t span = total / reduced;
  std::vector<float> maxima(static_cast<size_t>(reduced));
  for (int32_t j = 0; j < reduced; ++j)
  {
    float m = 0.0f;
    for (int32_t k = j * span; k < std::min(total, j * span + span); ++k)
      m = std::max(m, counts[static_cast<size_t>(k)]);
    maxima[static_cast<size_t>(j)] = m;
  }
  // The maxima back at the bin resolution: a smooth envelope over the histogram.
  std::vector<float> envelope(static_cast<size_t>(total));
  for (int32_t i = 0; i < total; ++i)
  {
    const double pos = static_cast<double>(i) * reduced / total;
    const int32_t j = std::min(static_cast<int32_t>(pos), reduced - 1);
    const int32_t next = std::min(j + 1, reduced - 1);
    const double frac = pos - j;
    envelope[static_cast<size_t>(i)] =
      static_cast<float>(maxima[static_cast<size_t>(j)] * (1.0 - frac) + maxima[static_cast<size_t>(next)] * frac);
    maximum = std::max(maximum, static_cast<double>(envelope[static_cast<size_t>(i)]));
  }
  const int32_t n = std::min(total - first, count);
  if (n < 1)
    return curve;
  curve.resize(static_cast<size_t>(points));
  const double step = static_cast<double>(n) / points;
  for (int j = 0; j < points; ++j)
  {
    const int32_t start = first + static_cast<int32_t>(j * step);
    const int32_t stop = std::max(start + 1, first + static_cast<int32_t>((j + 1) * step));
    float m = 0.0f;
    for (int32_t k = start; k < std::min(stop, total); ++k)
      m = std::max(m, envelope[static_cast<size_t>(k)]);
    curve[static_cast<size_t>(j)] = m;
  }
  return curve;
}

void ClearModelCounts(DistributionModel& model)
{
  for (size_t i = 0; i < model.counts.size(); ++i)
    model.SetCount(i, 0.0f);
  model.redraw.store(true, std::memory_order_relaxed);
}

void ReadCounts(const DistributionModel& model, std::vector<float>& out)
{
  out.resize(model.counts.size());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = model.Count(i);
}

void DrawnDistribution::Take(const std::vector<float>& counts, const IPlugBase* plug, const Rect& rect)
{
  mTaken = true;
  mCounts = counts;
  mRect = rect;
  mParams.Take(plug);
}

bool DrawnDistribution::Differs(const DistributionModel& model, const IPlugBase* plug, const Rect& rect) const
{
  if (!mTaken || !(rect == mRect) || model.counts.size() != mCounts.size())
    return true;
  for (size_t i = 0; i < mCounts.size(); ++i)
    if (model.Count(i) != mCounts[i])
      return true;
  return mParams.Differs(plug);
}

bool DrawnDistribution::LookDiffers(const IPlugBase* plug, const Rect& rect) const
{
  return !mTaken || !(rect == mRect) || mParams.Differs(plug);
}

void DistributionPainter::PaintCurve(DrawContext* ctx, const std::vector<float>& counts, int32_t first, int32_t count,
                                     const Rect& r, const ColourZones& zones, double transition, double lineWidth,
                                     bool fill, double fillOpacity)
{
  if (!ctx || first < 0 || r.W() < 1 || r.H() < 1)
    return;
  double maximum = 0.0;
  const std::vector<float> curve = DistributionCurve(counts, first, count, kCurvePoints, maximum);
  if (curve.empty())
    return;
  const double contrast = Param(mPainterMeter, GraphFillContrast) / 100.0;
  std::vector<Color> fillColours, lineColours;
  for (const Color& c : zones.colours)
  {
    fillColours.push_back(AdjustColor(c, fillOpacity, contrast));
    lineColours.push_back(AdjustColor(c, 1.0, contrast));
  }
  ctx->Save();
  ctx->Clip(r.L, r.T, r.R + lineWidth / 2.0 - r.L, r.H());
  CurvePath(ctx, curve, maximum, r, lineWidth, r.B, r.T, false, 0.0);
  if (fill)
  {
    DrawPattern* g = DrawPattern::CreateLinear(r.L, r.B, r.L, r.T);
    AddZoneStops(*g, zones, fillColours, transition);
    ctx->SetSource(*g);
    ctx->FillPreserve();
    delete g;
  }
  DrawPattern* line = DrawPattern::CreateLinear(r.L, r.B, r.L, r.T);
  AddZoneStops(*line, zones, lineColours, transition);
  ctx->SetSource(*line);
  displays::SetLineWidth(ctx, lineWidth);
  ctx->SetLineJoin(1);
  ctx->Stroke();
  delete line;
  ctx->Restore();
}

void DistributionPainter::PaintLoudnessDistribution(DrawContext* ctx, const std::vector<float>& counts, int32_t first,
                                                    int32_t count, const Rect& r, double lineWidth)
{
  const int range = std::max(1, ParamInt(mPainterMeter, LoudnessGraphRange));
  PaintCurve(ctx, counts, first, count, r, LoudnessZoneStops(false), Param(mPainterMeter, LoudnessColorTransition) / range,
             lineWidth, ParamOn(mPainterMeter, LoudnessFillGraph), Param(mPainterMeter, GraphFillOpacity) / 100.0);
}

void DistributionPainter::PaintTruePeakDistribution(DrawContext* ctx, const std::vector<float>& counts, int32_t first,
                                                    int32_t count, const Rect& r, double lineWidth)
{
  PaintCurve(ctx, counts, first, count, r, TruePeakZoneStops(false), 0.0, lineWidth,
             ParamOn(mPainterMeter, TruePeakFillGraph), Param(mPainterMeter, GraphFillOpacity) / 100.0);
}

void DistributionPainter::PaintMirroredDistribution(DrawContext* ctx, const std::vector<float>& counts, int32_t count,
                                                    double rowRange, const Rect& r, double lineWidth,
                                                    double fillOpacity)
{
  if (!ctx || r.W() < 1 || r.H() < 1 || !(rowRange > 0.0))
    return;
  double maximum = 0.0;
  const std::vector<float> curve = DistributionCurve(counts, 0, count, kCurvePoints, maximum);
  if (curve.empty())
    return;
  const double middle = std::floor((r.T + r.B) / 2.0);
  for (int half = 0; half < 2; ++half)
  {
    const bool lower = half == 1;
    // Each row takes the dynamics colour of the value it stands for, from 0 on the middle line.
    DrawPattern* g = DrawPattern::CreateLinear(r.L, middle, r.L, lower ? r.B : r.T);
    constexpr int kStops = 32;
    for (int k = 0; k <= kStops; ++k)
    {
      const Color c = DynamicsColourAt(rowRange * k / kStops);
      g->AddColorStop(static_cast<double>(k) / kStops, c.R / 255.0, c.G / 255.0, c.B / 255.0, 1.0);
    }
    ctx->Save();
    ctx->Clip(r.L, lower ? middle : r.T, r.R + lineWidth / 2.0 - r.L, lower ? r.B - middle : middle - r.T);
    CurvePath(ctx, curve, maximum, r, lineWidth, middle, r.T, lower, middle);
    const double opacity = ctx->Top().opacity;
    ctx->Top().opacity = opacity * fillOpacity;
    ctx->SetSource(*g);  // the source takes the opacity when it is set
    ctx->FillPreserve();
    ctx->Top().opacity = opacity;
    ctx->SetSource(*g);
    displays::SetLineWidth(ctx, lineWidth);
    ctx->SetLineJoin(1);
    displays::SetLineCap(ctx, 0);
    ctx->Stroke();
    ctx->Restore();
    delete g;
  }
}

void DistributionPainter::PaintZoneBackground(DrawContext* ctx, const Rect& r, const ColourZones& zones,
                                              double transition, double opacity)
{
  if (!ctx)
    return;
  const double contrast = Param(mPainterMeter, GraphFillContrast) / 100.0;
  std::vector<Color> colours;
  for (const Color& c : zones.colours)
    colours.push_back(AdjustColor(c, opacity, contrast));
  ctx->Save();
  ctx->Clip(r.L, r.T, r.R + 2 - r.L, r.H());
  DrawPattern* g = DrawPattern::CreateLinear(r.L - 4, r.B, r.L - 4, r.T);
  AddZoneStops(*g, zones, colours, transition);
  ctx->SetSource(*g);
  ctx->NewPath();
  ctx->Rectangle(r.L - 4, r.T, r.W() + 8, r.H());
  ctx->Fill();
  delete g;
  ctx->Restore();
}

void DistributionPainter::DrawLoudnessColorBackground(DrawContext* ctx, const Rect& r)
{
  const int range = std::max(1, ParamInt(mPainterMeter, LoudnessGraphRange));
  const double opacity =
    Param(mPainterMeter, GraphFillOpacity) / 100.0 * (ParamOn(mPainterMeter, LoudnessFillGraph) ? 0.25 : 0.5);
  PaintZoneBackground(ctx, r, LoudnessZoneStops(false), Param(mPainterMeter, LoudnessColorTransition) / range, opacity);
}

void DistributionPainter::DrawTruePeakColorBackground(DrawContext* ctx, const Rect& r)
{
  const double opacity =
    Param(mPainterMeter, GraphFillOpacity) / 100.0 * (ParamOn(mPainterMeter, TruePeakFillGraph) ? 0.25 : 0.5);
  PaintZoneBackground(ctx, r, TruePeakZoneStops(false), 0.0, opacity);
}

// ---- Loudness ----

LoudnessDistributionDisplay::LoudnessDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), DistributionPainter(meter), ScaleDraw(meter)
{
}

DistributionModel& LoudnessDistributionDisplay::Model() { return mPainterMeter.GetLoudnessDistribution(); }

bool LoudnessDistributionDisplay::IsDirty()
{
  // The meter asks for a redraw at every new history point, counted or not (silence is not):
  // only a changed picture is repainted.
  const bool requested = Model().redraw.exchange(false, std::memory_order_relaxed);
  if (IControl::IsDirty())
    return true;
  if (!requested || !mDrawn.Differs(Model(), GetPlug(), mDrawRect))
    return false;
  if (mDrawn.LookDiffers(GetPlug(), mDrawRect))
    return true;
  ReadCounts(Model(), mLatest);
  const std::vector<double> latest = CurveOf(mLatest);
  if (latest.size() != mDrawnCurve.size())
    return true;
  // Once most counts sit in a few bins, every new point moves the rest of the curve by a small
  // fraction of a pixel (it is relative to a maximum that keeps growing). Such a move changes no
  // pixel by more than a few levels, so the drawn curve stands until some point has moved further
  // from it; the shifts add up against the drawn curve, never against the previous counts.
  const double tolerance = displays::InvisibleShift(*this);
  for (size_t j = 0; j < latest.size(); ++j)
    if (std::fabs(latest[j] - mDrawnCurve[j]) > tolerance)
      return true;
  return false;
}

std::vector<double> LoudnessDistributionDisplay::CurveOf(const std::vector<float>& counts)
{
  const BinSpan bins = LoudnessVisibleBins(ParamInt(mPainterMeter, LoudnessGraphOffset), Param(mPainterMeter, LoudnessGraphRange));
  double maximum = 0.0;
  const std::vector<float> curve = DistributionCurve(counts, bins.first, bins.count, kCurvePoints, maximum);
  std::vector<double> xs(curve.size());
  for (size_t j = 0; j < curve.size(); ++j)
    xs[j] = CurveX(mDrawRect, kLoudnessLineWidth, curve[j], maximum);
  return xs;
}

void LoudnessDistributionDisplay::ClearDistributionBins() { ClearModelCounts(Model()); }

void LoudnessDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const BinSpan bins = LoudnessVisibleBins(ParamInt(mPainterMeter, LoudnessGraphOffset), Param(mPainterMeter, LoudnessGraphRange));
  if (ParamOn(mPainterMeter, LoudnessColoredBackground))
    DrawLoudnessColorBackground(ctx, mDrawRect);
  ReadCounts(Model(), mShown);
  mDrawn.Take(mShown, GetPlug(), mDrawRect);
  mDrawnCurve = CurveOf(mShown);
  PaintLoudnessDistribution(ctx, mShown, bins.first, bins.count, mDrawRect, kLoudnessLineWidth);
  DrawLoudnessScaleLines(ctx, kFaintLines, 1.0, mDrawRect, true, false, false);
}

// ---- Dynamics ----

PlrDistributionDisplay::PlrDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), DistributionPainter(meter), ScaleDraw(meter)
{
}

DistributionModel& PlrDistributionDisplay::Model() { return mPainterMeter.GetDynamicsDistribution(); }

bool PlrDistributionDisplay::IsDirty()
{
  const bool requested = Model().redraw.exchange(false, std::memory_order_relaxed);
  return IControl::IsDirty() || (requested && mDrawn.Differs(Model(), GetPlug(), mDrawRect));
}

void PlrDistributionDisplay::ClearDistributionBins() { ClearModelCounts(Model()); }

void PlrDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const double range = Param(mPainterMeter, DynamicsGraphRange);
  ReadCounts(Model(), mShown);
  mDrawn.Take(mShown, GetPlug(), mDrawRect);
  if (ctx)
  {
    ctx->Save();
    PaintMirroredDistribution(ctx, mShown, static_cast<int32_t>(range * 10), range, mDrawRect, 2.0,
                              Param(mPainterMeter, GraphFillOpacity) / 100.0);
    ctx->Restore();
  }
  DrawPlrScaleLines(ctx, kFaintLines, 1.0, mDrawRect, true);
}

// ---- True peak ----

TruePeakDistributionDisplay::TruePeakDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), DistributionPainter(meter), ScaleDraw(meter), mCounts(1000, 0.0f), mShape(1000, 0.0f)
{
  mSmoother.Smooth(mShape, mShape, 100, 100, 60);
  mSmoother.Reset(0.0f);
  std::fill(mShape.begin(), mShape.end(), 0.0f);
}

DistributionModel& TruePeakDistributionDisplay::Model() { return mPainterMeter.GetTruePeakDistribution(); }

bool TruePeakDistributionDisplay::IsDirty()
{
  return Model().redraw.exchange(false, std::memory_order_relaxed) || IControl::IsDirty();
}

void TruePeakDistributionDisplay::ClearCounts() { ClearModelCounts(Model()); }

void TruePeakDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  ReadCounts(Model(), mCounts);
  mCounts.resize(1000, 0.0f);
  mShape.resize(1000, 0.0f);
  const BinSpan bins = TruePeakVisibleBins(ParamInt(mPainterMeter, PeakMeterTop), ParamInt(mPainterMeter, PeakMeterRange));
  float m = FLT_MIN;
  for (float c : mCounts)
    m = std::max(m, c);
  for (size_t i = 0; i < mShape.size(); ++i)
    mShape[i] = mCounts[i] / m;
  mSmoother.Smooth(mShape, mShape, 100, 100, 60);
  if (ParamOn(mPainterMeter, TruePeakColoredBackground))
    DrawTruePeakColorBackground(ctx, mDrawRect);
  PaintTruePeakDistribution(ctx, mShape, bins.first, bins.count, mDrawRect, 2.0);
  DrawTruePeakScaleLines(ctx, Color(255, 250, 250, 250), mDrawRect, 0.078, false, false);
}
