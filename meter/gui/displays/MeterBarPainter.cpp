#include "meter/gui/displays/MeterBarPainter.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamInt;
using displays::ParamOn;

namespace {

constexpr Color kGraphBackground{255, 26, 28, 32};
constexpr Color kZoneGrey{255, 81, 94, 96};
constexpr Color kZoneRed{255, 191, 86, 73};

int Clamp255(double v) { return static_cast<int>(std::min(255.0, std::max(0.0, v))); }

}  // namespace

ColourZones MeterBarPainter::LoudnessZoneStops(bool highlight) const
{
  MeterAccess& m = mPainterMeter;
  const int top = ParamInt(m, LoudnessGraphOffset);
  const int span = std::max(1, ParamInt(m, LoudnessGraphRange));
  auto boundary = [&](double threshold) {
    return (static_cast<int>(threshold) - (top - span)) / static_cast<double>(span);
  };
  ColourZones z;
  int blue = -1;
  auto add = [&](double threshold, const Color& c) {
    z.boundaries.push_back(boundary(threshold));
    z.colours.push_back(c);
  };
  add(Param(m, LoudnessColorThresholdGray), kZoneGrey);
  if (ParamOn(m, LoudnessColorPurpleEnabled))
    add(Param(m, LoudnessColorThresholdPurple), Color(255, 50, 46, 103));
  if (ParamOn(m, LoudnessColorBlueEnabled))
  {
    blue = static_cast<int>(z.colours.size());
    add(Param(m, LoudnessColorThresholdBlue), Color(255, 120, 152, 203));
  }
  if (ParamOn(m, LoudnessColorGreenEnabled))
    add(Param(m, LoudnessColorThresholdGreen), Color(255, 128, 220, 126));
  if (ParamOn(m, LoudnessColorYellowEnabled))
    add(Param(m, LoudnessColorThresholdYellow), Color(255, 251, 198, 72));
  if (ParamOn(m, LoudnessColorOrangeEnabled))
    add(Param(m, LoudnessColorThresholdOrange), Color(255, 227, 117, 55));
  add(100.0, kZoneRed);
  if (highlight && blue > 0 && z.boundaries[static_cast<size_t>(blue - 1)] <= 0.0 &&
      z.boundaries[static_cast<size_t>(blue)] >= 1.0)
    z.colours[static_cast<size_t>(blue)] = Color(255, 216, 219, 226);
  return z;
}

ColourZones MeterBarPainter::TruePeakZoneStops(bool light) const
{
  MeterAccess& m = mPainterMeter;
  const int top = ParamInt(m, PeakMeterTop);
  const int span = std::max(1, ParamInt(m, PeakMeterRange));
  auto boundary = [&](double v) { return (v - (top - span)) / static_cast<double>(span); };
  const Color base = light ? Color(255, 180, 180, 180) : Color(255, 216, 219, 226);
  ColourZones z;
  z.boundaries = {0.0, boundary(displays::RoundTenth(Param(m, TruePeakMaxAlertMin))),
                  boundary(displays::RoundTenth(Param(m, TruePeakMaxTarget))), 1.0};
  z.colours = {base, kZoneGrey, base, kZoneRed};
  return z;
}

Color MeterBarPainter::AdjustColor(const Color& c, double opacity, double contrast) const
{
  const float k = static_cast<float>(static_cast<int>(static_cast<float>(contrast) * 255.0f));
  const float r1 = static_cast<float>(Clamp255(c.R + k)), g1 = static_cast<float>(Clamp255(c.G + k)),
              b1 = static_cast<float>(Clamp255(c.B + k));
  const float s = static_cast<float>(Param(mPainterMeter, GraphFillSaturation) / 100.0);
  const float grey = (0.299f * r1 + 0.587f * g1 + 0.114f * b1) * (1.0f - s);
  const int r2 = Clamp255(std::trunc(r1 * s + grey)), g2 = Clamp255(std::trunc(g1 * s + grey)),
            b2 = Clamp255(std::trunc(b1 * s + grey));
  const int a = static_cast<int>(std::min(1.0, std::max(0.0, opacity)) * 255.0);
  if (a == 255)
    return Color(255, r2, g2, b2);
  const Color& bg = kGraphBackground;
  const float f = bg.A / 255.0f, g = a / 255.0f, h = 1.0f - g, i = 1.0f - (1.0f - f) * h;
  const int alpha = Clamp255(i * 255.0f);
  if (alpha == 0)
    return Color(0, 0, 0, 0);
  auto mix = [&](int back, int front) { return Clamp255((back * f * h + front * g) / i); };
  return Color(alpha, mix(bg.R, r2), mix(bg.G, g2), mix(bg.B, b2));
}

Color MeterBarPainter::DynamicsColourAt(double psr) const
{
  MeterAccess& m = mPainterMeter;
  std::vector<double> values;
  std::vector<Color> colours;
  auto add = [&](double v, const Color& c) {
    values.push_back(v);
    colours.push_back(c);
  };
  add(Param(m, PlrColorThresholdGray), kZoneGrey);
  if (ParamOn(m, PlrColorRedEnabled))
    add(Param(m, PlrColorThresholdRed), kZoneRed);
  if (ParamOn(m, PlrColorOrangeEnabled))
    add(Param(m, PlrColorThresholdOrange), Color(255, 227, 117, 55));
  if (ParamOn(m, PlrColorYellowEnabled))
    add(Param(m, PlrColorThresholdYellow), Color(255, 251, 198, 72));
  if (ParamOn(m, PlrColorGreenEnabled))
    add(Param(m, PlrColorThresholdGreen), Color(255, 128, 220, 126));
  if (ParamOn(m, PlrColorBlueEnabled))
    add(Param(m, PlrColorThresholdBlue), Color(255, 120, 152, 203));
  const double last = values.back();
  const double previous = values.size() > 1 ? values[values.size() - 2] : 0.0;
  add(last + std::max(1.0, last - previous), Color(255, 50, 46, 103));

  const double contrast = Param(m, GraphFillContrast) / 100.0;
  if (psr <= values.front())
    return AdjustColor(colours.front(), 1.0, contrast);
  for (size_t i = 1; i < values.size(); ++i)
    if (psr <= values[i])
    {
      const double span = values[i] - values[i - 1];
      const double t = span > 0.0 ? (psr - values[i - 1]) / span : 1.0;
      const Color a = colours[i - 1], b = colours[i];
      const Color blended(255, static_cast<int>(a.R + (b.R - a.R) * t), static_cast<int>(a.G + (b.G - a.G) * t),
                          static_cast<int>(a.B + (b.B - a.B) * t));
      return AdjustColor(blended, 1.0, contrast);
    }
  return AdjustColor(colours.back(), 1.0, contrast);
}

void MeterBarPainter::DrawZoneBar(DrawContext* ctx, const Rect& r, double fraction, const ColourZones& zones,
                                  double transition, double opacity)
{
  displays::SetLineWidth(ctx, 1.0);
  ctx->NewPath();
  ctx->MoveTo(r.L, r.B - 0.5);
  ctx->LineTo(r.R, r.B - 0.5);
  ctx->SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
  ctx->Stroke();
  const double y = r.T + (r.B - r.T) * fraction;
  if (!(y < r.B))
    return;
  const double contrast = Param(mPainterMeter, GraphFillContrast) / 100.0;
  DrawPattern* gradient = DrawPattern::CreateLinear(r.L, r.B, r.L, r.T);
  double previous = 0.0;
  for (size_t j = 0; j < zones.boundaries.size(); ++j)
  {
    const Color c = AdjustColor(zones.colours[j], opacity, contrast);
    const double b = zones.boundaries[j];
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
  delete gradient;
}

void MeterBarPainter::DrawLoudnessMeterBar(DrawContext* ctx, const Rect& r, double value)
{
  if (!ctx)
    return;
  MeterAccess& m = mPainterMeter;
  const double span = std::max(1, ParamInt(m, LoudnessGraphRange));
  ctx->Save();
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
  ctx->Clip(r.L, r.T, r.W(), r.H());
  DrawZoneBar(ctx, r, (top - level) / span, TruePeakZoneStops(false), 0.0, 1.0);
  const double u = (top - maximum) / span;
  if (u > 0.0 && u < 1.0)
  {
    Color c(255, 250, 250, 250);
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
