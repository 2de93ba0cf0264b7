/*
 * Turns scale settings and a rectangle into lists of lines and labels, keeping no state and
 * drawing nothing. The settings readers copy meter parameters into plain structs. The loudness
 * functions pick a segment table by scale type and range, then walk down from the top edge one dB
 * at a time, testing each value against table, target and zone thresholds. The true-peak functions
 * walk a grid and move the value nearest the target onto the target. The dynamics functions share
 * one walker. Lines and labels come from separate calls, so their position rules must change
 * together for numbers to stay on their lines.
 */
#include "meter/gui/displays/ScaleLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

// One index pairs kZoneThreshold, kZoneSwitch, kZoneLineColour and the zones of
// LoudnessScaleSettings, so a change of order must be made in all four.
constexpr int kZoneThreshold[6] = {LoudnessColorThresholdGray, LoudnessColorThresholdPurple, LoudnessColorThresholdBlue,
                                   LoudnessColorThresholdGreen, LoudnessColorThresholdYellow, LoudnessColorThresholdOrange};
constexpr int kZoneSwitch[6] = {LoudnessColorBaseZoneEnabled, LoudnessColorPurpleEnabled, LoudnessColorBlueEnabled,
                                LoudnessColorGreenEnabled, LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled};
// Line colours of PURPLE .. ORANGE (GRAY gives none).
constexpr Color kZoneLineColour[6] = {Color(), Color(191, 50, 46, 103), Color(191, 120, 152, 203),
                                      Color(191, 128, 220, 126), Color(191, 251, 198, 72), Color(191, 227, 117, 55)};
constexpr Color kLastThresholdColour{191, 191, 86, 73};

// The absolute value (LUFS) of a display value.
int32_t Absolute(const LoudnessScaleSettings& s, int32_t v) { return s.relative ? v + s.target : v; }

// Clears regular grid values away from markers. On an absolute scale with target -23 and d = 2,
// -24 and -21 count as near while -27 does not.
bool IsNearMarker(const LoudnessScaleSettings& s, int32_t v, int32_t d, bool withThresholds)
{
  const int32_t a = Absolute(s, v);
  if (std::abs(a - s.target) <= d)
    return true;
  if (withThresholds)
    for (const ScaleZone& z : s.zones)
      if (z.enabled && std::abs(a - z.threshold) <= d)
        return true;
  return false;
}

// Thresholds must match exactly; d serves only the target test, by which a threshold too close to
// the target yields to it.
bool IsColourThreshold(const LoudnessScaleSettings& s, int32_t v, int32_t d, bool withThresholds, bool excludeNearTarget)
{
  const int32_t a = Absolute(s, v);
  if (excludeNearTarget && std::abs(a - s.target) <= d)
    return false;
  if (!withThresholds)
    return false;
  for (const ScaleZone& z : s.zones)
    if (z.enabled && a == z.threshold)
      return true;
  return false;
}

// The first match wins, so a narrow row must precede the wide row it overrides. The pointer refers
// into layout and lasts only as long as its segments.
const ScaleSegment* FindSegment(const LoudnessScaleLayout& layout, int32_t v)
{
  for (const ScaleSegment& seg : layout.segments)
    if (seg.low <= v && v <= seg.high)
      return &seg;
  return nullptr;
}

// The shared candidate rule of lines and labels.
bool IsCandidate(const LoudnessScaleSettings& s, const LoudnessScaleLayout& layout, const ScaleSegment& seg, int32_t v)
{
  // The modulo needs a nonzero step, so callers skip step 0 rows first. The target and the
  // thresholds need their own clauses because IsNearMarker rejects them as their own markers.
  return (v % seg.step == 0 && !IsNearMarker(s, v, layout.gap, s.thresholdsOnScale)) || Absolute(s, v) == s.target ||
         IsColourThreshold(s, v, layout.gap, s.thresholdsOnScale, true);
}

std::string Format(const char* format, double v)
{
  char b[32];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

std::string FormatInt(int v)
{
  char b[32];
  std::snprintf(b, sizeof b, "%d", v);
  return b;
}

Color WithAlpha(Color c, int alpha)
{
  c.A = alpha;
  return c;
}

double RoundTenth(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

// The casts cut towards zero, so a target of -23.5 becomes -23. Whole numbers let target and
// thresholds be compared exactly with the one-dB rows of the walk.
LoudnessScaleSettings LoudnessScaleSettingsOf(MeterAccess& meter)
{
  LoudnessScaleSettings s;
  s.scaleType = static_cast<int32_t>(meter.ParamValue(LoudnessScaleType));
  s.relative = meter.ParamValue(RelativeScale) >= 0.5;
  s.target = static_cast<int32_t>(meter.ParamValue(LoudnessTarget));
  s.offset = static_cast<int32_t>(meter.ParamValue(LoudnessGraphOffset));
  s.range = static_cast<int32_t>(meter.ParamValue(LoudnessGraphRange));
  s.thresholdsOnScale = meter.ParamValue(LoudnessColorThreshOnScale) >= 0.5;
  for (int i = 0; i < 6; ++i)
  {
    s.zones[i].enabled = meter.ParamValue(kZoneSwitch[i]) >= 0.5;
    s.zones[i].threshold = static_cast<int32_t>(meter.ParamValue(kZoneThreshold[i]));
  }
  return s;
}

TruePeakScaleSettings TruePeakScaleSettingsOf(MeterAccess& meter)
{
  TruePeakScaleSettings s;
  s.scaleType = static_cast<int32_t>(meter.ParamValue(TruePeakScaleType));
  s.top = static_cast<int32_t>(meter.ParamValue(PeakMeterTop));
  s.range = static_cast<int32_t>(meter.ParamValue(PeakMeterRange));
  // Stays fractional, since the target's line and label may sit between grid values.
  s.target = meter.ParamValue(TruePeakMaxTarget);
  return s;
}

LoudnessScaleLayout LoudnessLayoutFor(const LoudnessScaleSettings& s)
{
  // A relative scale uses the relaxed table for any type but 0. On an absolute scale a type
  // outside 0..2 stays kNone, whose empty table draws nothing.
  enum { kCompact, kRelaxed, kStreaming, kNone } kind = kNone;
  if (s.scaleType == 0)
    kind = kCompact;
  else if (s.scaleType == 1 || s.relative)
    kind = kRelaxed;
  else if (s.scaleType == 2)
    kind = kStreaming;
  const int32_t r = s.range;
  LoudnessScaleLayout l;
  if (kind == kNone)
    return l;
  if (r < 20)
  {
    // A gap of 0 lets neighbours one dB apart both pass the spacing test.
    l.segments = {{-99, 90, 1}};
    l.gap = 0;
    return l;
  }
  l.gap = 2;
  if (kind == kCompact || r < 45)
  {
    // The step 0 row blanks -16 to -12 around -14, which the row before it catches; otherwise -15
    // and -12 would crowd it as multiples of 3.
    if (kind == kStreaming)
      l.segments = {{-14, -14, 1}, {-16, -12, 0}, {-99, 99, 3}};
    else
      l.segments = {{-99, 90, 3}};
    return l;
  }
  if (kind == kStreaming)
    l.segments.push_back({-14, -14, 1});
  l.segments.push_back({-9, 9, 3});
  if (r >= 60)
    l.segments.push_back({-99, 99, 9});
  else
  {
    // Blanks 10 to 17 on both sides of zero, so 12 gets no line and the 6 dB grid takes over at
    // 18.
    l.segments.push_back({-17, 17, 0});
    l.segments.push_back({-99, 99, 6});
  }
  return l;
}

Color ThresholdLineColour(const LoudnessScaleSettings& s, int32_t v)
{
  const int32_t a = Absolute(s, v);
  // While walking the chain, matched means that v is the threshold of the last enabled zone
  // passed. If v is the PURPLE threshold and BLUE is off, the loop skips BLUE and returns the
  // GREEN colour.
  bool matched = s.zones[0].enabled && a == s.zones[0].threshold;
  for (int i = 1; i <= 4; ++i)
  {
    if (!s.zones[i].enabled)
      continue;
    if (matched)
      return kZoneLineColour[i];
    matched = a == s.zones[i].threshold;
  }
  if (s.zones[5].enabled && matched)
    return kZoneLineColour[5];
  return kLastThresholdColour;
}

std::vector<ScaleLine> LoudnessScaleLines(const LoudnessScaleSettings& s, const Rect& rect, double lineWidth,
                                          const Color& lineColour, bool noTargetHighlight, bool targetAccent,
                                          bool thresholdLines)
{
  std::vector<ScaleLine> lines;
  const LoudnessScaleLayout layout = LoudnessLayoutFor(s);
  if (layout.segments.empty() || s.range <= 0)
    return lines;
  // Taking off the line width lets the line at k = range end exactly on the bottom edge.
  const double p = (rect.H() - lineWidth) / s.range;
  if (p < 0.01)
    return lines;
  // Relative values count from the target: with offset 0 and target -23 the walk starts at 23,
  // which is 0 in absolute terms.
  const int32_t vTop = s.offset - (s.relative ? s.target : 0);
  const double limit = std::ceil(rect.B);
  // Far below the table's values, so the first candidate passes the spacing test.
  int32_t last = -1000;
  for (int32_t k = 0;; ++k)
  {
    const double y = rect.T + k * p;
    if (y + lineWidth > limit)
      break;
    const int32_t v = vTop - k;
    const ScaleSegment* seg = FindSegment(layout, v);
    if (!seg)
      break;
    if (seg->step == 0)
      continue;
    const bool normal = IsCandidate(s, layout, *seg, v) && std::abs(v - last) > layout.gap;
    const bool forced = thresholdLines && IsColourThreshold(s, v, 1, true, false);
    // Forced lines leave last alone, so thresholdLines adds or recolours lines but does not push
    // out regular ones.
    if (normal)
      last = v;
    if (!normal && !forced)
      continue;
    const bool onTarget = Absolute(s, v) == s.target;
    Color c = lineColour;
    if (targetAccent && onTarget)
      c = WithAlpha(lineColour, 255);
    else if (!noTargetHighlight && !s.relative && onTarget)
      c = kScaleTargetHighlight;
    // Comes after the target colours, so a forced threshold on the target takes the zone colour.
    if (forced)
      c = ThresholdLineColour(s, v);
    lines.push_back({y, c, v});
  }
  return lines;
}

std::vector<ScaleLabel> LoudnessScaleLabels(const LoudnessScaleSettings& s, const Rect& rect, const Color& textColour)
{
  std::vector<ScaleLabel> labels;
  const LoudnessScaleLayout layout = LoudnessLayoutFor(s);
  if (layout.segments.empty() || s.range <= 0)
    return labels;
  // Uses 1.0 where the lines use lineWidth, so numbers and lines share exact positions when lines
  // are 1 wide.
  const double p = (rect.H() - 1.0) / s.range;
  if (p < 0.01)
    return labels;
  const int32_t vTop = s.offset - (s.relative ? s.target : 0);
  const double limit = std::ceil(rect.B);
  int32_t last = -1000;
  for (int32_t k = 0;; ++k)
  {
    const double y = rect.T + k * p;
    if (y > limit)
      break;
    const int32_t v = vTop - k;
    const ScaleSegment* seg = FindSegment(layout, v);
    if (!seg)
      break;
    if (seg->step == 0)
      continue;
    if (!IsCandidate(s, layout, *seg, v) || std::abs(v - last) <= layout.gap)
      continue;
    last = v;
    const bool highlight = !s.relative && Absolute(s, v) == s.target;
    labels.push_back({y, FormatInt(v), highlight ? kScaleTargetHighlight : textColour});
  }
  return labels;
}

namespace {

// X of the layout: 4, 5, 6 or 7 dB; 0 for a layout that draws nothing.
int32_t TruePeakLayoutDb(int32_t type) { return type >= 0 && type <= 3 ? type + 4 : 0; }

// Gives the same steps as TruePeakLabelStep, so numbers below -x fall on lines. For x = 6 a range
// of 20 gives 1, 50 gives 3 and 51 gives 6.
int32_t TruePeakLowerLineStep(int32_t x, int32_t rp)
{
  if (rp < 21)
    return 1;
  switch (x)
  {
    case 4: return rp >= 36 ? 4 : 2;
    case 6: return rp >= 51 ? 6 : 3;
    default: return x;  // 5 and 7
  }
}

int32_t TruePeakLabelStep(int32_t x, int32_t rp)
{
  switch (x)
  {
    case 4: return rp > 35 ? 4 : (rp > 20 ? 2 : 1);
    case 6: return rp < 21 ? 1 : (rp < 51 ? 3 : 6);
    default: return rp < 21 ? 1 : x;  // 5 and 7
  }
}

}  // namespace

std::vector<ScaleLine> TruePeakScaleLines(const TruePeakScaleSettings& s, const Rect& rect, const Color& lineColour,
                                          double opacity, bool noTargetHighlight, bool targetAccent)
{
  std::vector<ScaleLine> lines;
  const int32_t x = TruePeakLayoutDb(s.scaleType);
  if (x == 0 || s.range <= 0)
    return lines;
  const int alpha = static_cast<int>(std::min(1.0, std::max(0.0, opacity)) * 255.0);
  const Color colour = WithAlpha(lineColour, alpha);
  const Color highlight{alpha, 251, 198, 72};
  const double h = rect.H();
  auto yOf = [&](double v) { return rect.T + (s.top - v) / s.range * h; };
  const double limit = std::ceil(rect.B);
  const double target = RoundTenth(s.target);
  struct Pass { int32_t high, low, step; };
  // Down to -x there is a line per dB, below it the coarser step. Both passes include -x.
  const Pass passes[2] = {{36, -x, 1}, {-x, -144, TruePeakLowerLineStep(x, s.range)}};
  for (const Pass& pass : passes)
  {
    // The grid value that gives way to the target: for target -10 and step 4, -2.5 rounds away
    // from zero to -3, so the line of -12 is drawn at -10 instead.
    const double grid = std::round(target / pass.step) * pass.step;
    for (int32_t v = s.top; yOf(v) + 1.0 <= limit;)
    {
      // Single steps find the first multiple inside the pass; from there v moves by whole steps
      // and stays on the grid.
      if (v > pass.high || v < pass.low || v % pass.step != 0)
      {
        --v;
        continue;
      }
      const bool targetHere = v == grid && pass.low <= target && target <= pass.high;
      // The target tests come before the pass.high test, which keeps the second pass from stroking
      // -x again. With x = 4, step 4 and target -5, grid is -4, so the second pass still draws the
      // target there.
      if (targetHere && targetAccent)
        lines.push_back({yOf(s.target), WithAlpha(lineColour, 255), v});
      else if (targetHere && !noTargetHighlight)
        lines.push_back({yOf(s.target), highlight, v});
      else if (v != pass.high)
        lines.push_back({yOf(v), colour, v});
      v -= pass.step;
    }
  }
  return lines;
}

std::vector<ScaleLabel> TruePeakScaleLabels(const TruePeakScaleSettings& s, const Rect& rect, const Color& textColour)
{
  std::vector<ScaleLabel> labels;
  const int32_t x = TruePeakLayoutDb(s.scaleType);
  if (x == 0 || s.range <= 0)
    return labels;
  const int32_t step = TruePeakLabelStep(x, s.range);
  const double h = rect.H();
  auto yOf = [&](double v) { return rect.T + (s.top - v) / s.range * h; };
  const double limit = std::ceil(rect.B);
  const double target = RoundTenth(s.target);
  // With step 6 and target -1.0 this is zero, so the label "-1.0" at the target's height replaces
  // "0".
  const double grid = std::round(target / step) * step;
  for (int32_t v = s.top; yOf(v) <= limit;)
  {
    if (v > 35 || v < -160 || v % step != 0)
    {
      --v;
      continue;
    }
    if (v == grid && -160.0 <= target && target <= 36.0)
      labels.push_back({yOf(s.target), Format("%.1f", target), kScaleTargetHighlight});
    else
      labels.push_back({yOf(v), FormatInt(v), textColour});
    v -= step;
  }
  return labels;
}

namespace {

int32_t PlrStep(double rd) { return rd >= 30 ? 6 : (rd >= 12 ? 3 : 1); }

// Calls add(y, f) for every dynamics value f shown: from 0 upwards in steps while the scale has
// room, mirrored around the centre when centred.
template <typename Add>
void WalkPlr(double rd, const Rect& rect, double inset, bool centred, Add add)
{
  // Written as a negation so that NaN is turned away too.
  if (!(rd > 0.0))
    return;
  const int32_t step = PlrStep(rd);
  if (!centred)
  {
    const double p = (rect.H() - inset) / rd;
    // Tests the distance from the top although values rise from the bottom; the room is the same.
    // With height 121, inset 1 and rd 12, p is 10 and the values 0, 3, 6, 9 and 12 fit.
    for (int32_t f = 0; rect.T + f * p + 1.0 <= rect.B; f += step)
      if (f <= 70)
        add(rect.B - f * p, f);
    return;
  }
  const double centre = rect.T + rect.H() / 2.0;
  const double p = (rect.H() / 2.0 - inset) / rd;
  for (int32_t f = 0; centre + f * p + 1.0 <= rect.B; f += step)
  {
    if (f > 70)
      continue;
    add(centre + f * p, f);
    // Zero lies on the centre and is added once. Both mirror images carry the same f, so numbers
    // below the centre have no minus sign.
    if (f > 0)
      add(centre - f * p, f);
  }
}

}  // namespace

std::vector<ScaleLine> PlrScaleLines(double rd, const Rect& rect, double lineWidth, const Color& colour, bool centred)
{
  std::vector<ScaleLine> lines;
  WalkPlr(rd, rect, lineWidth, centred, [&](double y, int32_t f) { lines.push_back({y, colour, f}); });
  return lines;
}

std::vector<ScaleLabel> PlrScaleLabels(double rd, const Rect& rect, const Color& colour, bool centred)
{
  std::vector<ScaleLabel> labels;
  WalkPlr(rd, rect, 1.0, centred, [&](double y, int32_t f) { labels.push_back({y, FormatInt(f), colour}); });
  return labels;
}
