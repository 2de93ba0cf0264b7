/*
 * Turns meter values into fractions measured from the top of a rectangle and paints them there,
 * with zones and colours supplied by the GraphsDraw member. The loudness and peak bars both go
 * through DrawZoneBar, while the dynamics band and the brackets build their own shapes. The public
 * drawing methods return when there is no context and restore its state when done. DrawZoneBar
 * does neither, so its callers must.
 */
#include "meter/gui/displays/MeterBarPainter.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/core/MeterAccess.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamInt;
using displays::ParamOn;

MeterBarPainter::MeterBarPainter(MeterAccess& meter) : mPainterMeter(meter), mZones(meter.Plug()) {}

ColourZones MeterBarPainter::LoudnessZoneStops(bool highlight) const
{
  ColourZones z;
  mZones.LoudnessZoneStops(z.boundaries, z.colours, highlight);
  return z;
}

ColourZones MeterBarPainter::TruePeakZoneStops(bool light) const
{
  ColourZones z;
  mZones.TruePeakZoneStops(z.boundaries, z.colours, light);
  return z;
}

Color MeterBarPainter::AdjustColor(const Color& c, double opacity, double contrast) const
{
  return mZones.AdjustColor(c, opacity, contrast);
}

Color MeterBarPainter::DynamicsColourAt(double psr) const { return mZones.DynamicsColourAt(psr); }

void MeterBarPainter::DrawZoneBar(DrawContext* ctx, const Rect& r, double fraction, const ColourZones& zones,
                                  double transition, double opacity)
{
  // The faint base line is drawn before the level is looked at, so an empty meter still shows
  // where its bottom is.
  displays::SetLineWidth(ctx, 1.0);
  ctx->NewPath();
  ctx->MoveTo(r.L, r.B - 0.5);
  ctx->LineTo(r.R, r.B - 0.5);
  ctx->SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
  ctx->Stroke();
  const double y = r.T + (r.B - r.T) * fraction;
  // Written as a negation so that a NaN level is rejected along with levels at or below the
  // bottom. It also comes before the gradient is allocated, so nothing is left to free.
  if (!(y < r.B))
    return;
  const double contrast = Param(mPainterMeter, GraphFillContrast) / 100.0;
  // The gradient spans the full rectangle from bottom (0) to top (1), not just the filled part. A
  // given height thus keeps its colour while the level moves.
  DrawPattern* gradient = DrawPattern::CreateLinear(r.L, r.B, r.L, r.T);
  double previous = 0.0;
  for (size_t j = 0; j < zones.boundaries.size(); ++j)
  {
    const Color c = AdjustColor(zones.colours[j], opacity, contrast);
    const double b = zones.boundaries[j];
    // Each zone gets two stops of one colour, and the gap after the previous boundary is the
    // blend. For a zone from 0.4 to 0.6, a transition of 0.05 puts the stops at 0.45 and 0.6; with
    // 0 they are at 0.4 and 0.6, a hard edge. The minimum keeps a zone narrower than the
    // transition from starting past its own end.
    const double start = transition > 0.0 ? std::min(b, previous + transition) : previous;
    gradient->AddColorStop(start, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    gradient->AddColorStop(b, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    previous = b;
  }
  ctx->SetSource(*gradient);
  const double radius = (r.R - r.L) * 0.05;
  ctx->NewPath();
  ctx->RoundedRectangle(r.L, y, r.R - r.L, r.B - y, radius, radius, radius, radius);
  ctx->Fill();
  // Owned here, and freed only after the fill that uses it as the source.
  delete gradient;
}

void MeterBarPainter::DrawLoudnessMeterBar(DrawContext* ctx, const Rect& r, double value)
{
  if (!ctx)
    return;
  MeterAccess& m = mPainterMeter;
  const double span = std::max(1, ParamInt(m, LoudnessGraphRange));
  ctx->Save();
  // The transition is a width on the loudness scale, so it is divided by the span like the value:
  // 2 on a span of 50 becomes 0.04 of the gradient.
  DrawZoneBar(ctx, r, (ParamInt(m, LoudnessGraphOffset) - value) / span, LoudnessZoneStops(true),
              Param(m, LoudnessColorTransition) / span, 1.0);
  ctx->Restore();
}

void MeterBarPainter::DrawPeakMeterBar(DrawContext* ctx, const Rect& r, double level, double maximum)
{
  if (!ctx)
    return;
  MeterAccess& m = mPainterMeter;
  const double top = ParamInt(m, PeakMeterTop);
  const double span = std::max(1, ParamInt(m, PeakMeterRange));
  ctx->Save();
  // A level above the top of the scale gives a negative fraction, and the clip cuts off the part
  // of the bar that would rise out of the rectangle.
  ctx->Clip(r.L, r.T, r.W(), r.H());
  DrawZoneBar(ctx, r, (top - level) / span, TruePeakZoneStops(false), 0.0, 1.0);
  const double u = (top - maximum) / span;
  // The hold line is left out when the maximum lies on or beyond either end of the scale.
  if (u > 0.0 && u < 1.0)
  {
    Color c(255, 250, 250, 250);
    // A smaller fraction is a higher level, so "less than" means above the target. With top 0,
    // span 60 and target -1 the limit is 0.0167: a maximum of -0.5 gives 0.0083 and turns red,
    // while one exactly on target keeps the near-white.
    if (u < (top - Param(m, TruePeakMaxTarget)) / span)
      c = Color(255, 255, 0, 0);
    else if (u > (top - Param(m, TruePeakMaxAlertMin)) / span)
      c = Color(255, 54, 60, 69);
    const double y = r.T + (r.B - r.T) * u;
    displays::SetLineWidth(ctx, 2.0);
    ctx->NewPath();
    ctx->MoveTo(r.L, y);
    ctx->LineTo(r.R, y);
    displays::SetSource(ctx, c);
    ctx->Stroke();
  }
  ctx->Restore();
}

void MeterBarPainter::DrawDynamicsMeterBar(DrawContext* ctx, const Rect& r, double psr, double shortTerm)
{
  if (!ctx)
    return;
  MeterAccess& m = mPainterMeter;
  const double top = ParamInt(m, LoudnessGraphOffset);
  const double span = std::max(1, ParamInt(m, LoudnessGraphRange));
  // The band stands on the short-term loudness and is as tall as the PSR. With top -10, span 50,
  // short-term -24 and PSR 8 it runs from 0.12 to 0.28 of the height.
  const double f1 = (top - (shortTerm + psr)) / span, f2 = (top - shortTerm) / span;
  const double h = r.B - r.T;
  ctx->Save();
  displays::SetSource(ctx, DynamicsColourAt(psr));
  const double radius = (r.R - r.L) * 0.1;
  ctx->NewPath();
  ctx->RoundedRectangle(r.L, r.T + h * f1, r.R - r.L, h * (f2 - f1), radius, radius, radius, radius);
  ctx->Fill();
  ctx->Restore();
}

void MeterBarPainter::DrawLoudnessRangeBrackets(DrawContext* ctx, const Rect& r, const Color& colour, double f1,
                                                double f2)
{
  if (!ctx)
    return;
  const double xr = r.R - 4 + 0.25, xl = r.L + 4 + 0.25, h = r.B - r.T;
  const double y1 = r.T + h * f1, y2 = r.T + h * f2;
  ctx->Save();
  displays::SetLineWidth(ctx, 2.0);
  ctx->SetLineJoin(0);
  ctx->NewPath();
  // Both brackets are subpaths of one path, so a single stroke draws them. The right one has its
  // arms pointing left and the left one mirrors it.
  ctx->MoveTo(xr - 3, y1);
  ctx->LineTo(xr, y1);
  ctx->LineTo(xr, y2);
  ctx->LineTo(xr - 3, y2);
  ctx->MoveTo(xl + 3, y1);
  ctx->LineTo(xl, y1);
  ctx->LineTo(xl, y2);
  ctx->LineTo(xl + 3, y2);
  displays::SetSource(ctx, colour);
  ctx->Stroke();
  ctx->Restore();
}
