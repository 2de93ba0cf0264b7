#include "meter/analysis/normalization/NormalizationFitter.h"

#include <cmath>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"

namespace {

namespace P = ParameterIndex;

// A headroom of this size or more counts as "within 0.01 of zero".
constexpr double kZero = 0.01;

// The absolute gate of the loudness measurement: a (dialogue-gated) loudness at or below it means
// that nothing (no dialogue) was gated in.
constexpr double kDialogueFloor = -70.0;

bool IsZero(double x) { return std::fabs(x) < kZero; }


class Thresholds
{
public:
  Thresholds(IPlugBase& plug, double offHeadroom) : mPlug(plug), mOff(offHeadroom) {}

  double Value(int index) const
  {
    const IParam* p = mPlug.GetParam(index);
    return p ? p->Value() : 0.0;
  }

  // Headroom below an upper threshold; +2 x margin when it sits at the top of its range (off).
  double Upper(int index, double measured) const
  {
    const IParam* p = mPlug.GetParam(index);
    if (!p || std::fabs(p->Value() - p->GetMax()) < 0.001) return 2.0 * mOff;
    return p->Value() - measured;
  }

  // Headroom above a lower threshold; -2 x margin when it sits at the bottom of its range (off).
  double Lower(int index, double measured) const
  {
    const IParam* p = mPlug.GetParam(index);
    if (!p || std::fabs(p->Value() - p->GetMin()) < 0.001) return -2.0 * mOff;
    return p->Value() - measured;
  }

private:
  IPlugBase& mPlug;
  double mOff;
};

}  // namespace

bool NormalizationFitter::Fit(IPlugBase& plug, const LoudnessEngine& engine, double hitRange)
{
  return Fit(plug, ReadMeasuredLoudness(engine), hitRange);
}

bool NormalizationFitter::Fit(IPlugBase& plug, const MeasuredLoudness& m, double hitRange)
{
  statusText.clear();
  leftColumn.clear();
  rightColumn.clear();
  const Thresholds t(plug, static_cast<double>(offMargin));
  const bool dial = t.Value(P::DialReadouts) >= 0.5;
  const char* unit = t.Value(P::LkfsUnit) >= 0.5 ? "LKFS" : "LUFS";
  const double target = t.Value(P::LoudnessTarget);
  const double programme = dial ? m.dialIntegrated : m.integrated;
  const double G = target - programme;

  // Upper headrooms.
  const double c = t.Upper(P::IntegratedAlertMax, m.integrated);
  const double d = t.Upper(P::IntegratedDialAlertMax, m.dialIntegrated);
  const double e = t.Upper(P::LoudnessRangeAlertMax, m.loudnessRange);
  const double f = t.Upper(P::LoudnessRangeDialAlertMax, m.dialLoudnessRange);
  const double h = t.Upper(P::PlrAlertMax, m.plr);
  const double l = t.Upper(P::MomentaryMaxAlertMax, m.momentaryMax);
  const double mm = t.Upper(P::ShortTermMaxAlertMax, m.shortTermMax);
  const double o = t.Upper(P::TruePeakMaxTarget, m.truePeakMax);
  // Lower headrooms.
  const double a = t.Lower(P::IntegratedAlertMin, m.integrated);
  const double u = t.Lower(P::IntegratedDialAlertMin, m.dialIntegrated);
  const double w = t.Lower(P::LoudnessRangeAlertMin, m.loudnessRange);
  const double g = t.Lower(P::LoudnessRangeDialAlertMin, m.dialLoudnessRange);
  const double k = t.Lower(P::PlrAlertMin, m.plr);
  const double i = t.Lower(P::MomentaryMaxAlertMin, m.momentaryMax);
  const double j = t.Lower(P::ShortTermMaxAlertMin, m.shortTermMax);
  const double tp = t.Lower(P::TruePeakMaxAlertMin, m.truePeakMax);

  auto add = [this](const char* label, const std::string& value) {
    leftColumn += label;
    rightColumn += value;
  };
  auto atOrAbove = [](double x) { return IsZero(x) || x > 0.0; };
  auto atOrBelow = [](double x) { return IsZero(x) || x < 0.0; };

  // A dialogue-gated target needs dialogue: without any, the dialogue-gated loudness stays at
  // the floor of the meter (below the absolute gate) and no gain could reach the target.
  if (dial && !(m.dialIntegrated > kDialogueFloor))
  {
    statusText = "No dialogue was found in the audio. The dialogue-gated loudness target cannot be reached.";
    add("DIALOGUE\n", "not found\n");
    return false;
  }

  // Silence (NaN and infinite samples are measured as 0) has no programme loudness: every gain
  // leaves it below the absolute gate, and verification passes would never meet the target.
  if (!dial && !(m.integrated > kDialogueFloor))
  {
    statusText = "The audio is silent (NaN and infinite samples count as 0). No gain can reach the loudness target.";
    add("LOUDNESS\n", "silent\n");
    return false;
  }

  // Dynamics that no gain can change.
  if (atOrAbove(w) || atOrAbove(g) || atOrAbove(k))
  {
    statusText = "The audio does not contain enough dynamic range. Reduce the audio compression and try again.";
    if (atOrAbove(w)) add("LOUDNESS RANGE\n", PrintfToString("add %.1f LU\n", RoundForText(w)));
    if (atOrAbove(g)) add("LOUDNESS RANGE DI\n", PrintfToString("add %.1f LU\n", RoundForText(g)));
    if (atOrAbove(k)) add("AVERAGE DYNAMICS\n", PrintfToString("add %.1f LU\n", RoundForText(k)));
    return false;
  }
  if (atOrBelow(e) || atOrBelow(f) || atOrBelow(h))
  {
    statusText = "Audio compression is necessary to reach the target.";
    if (atOrBelow(e)) add("LOUDNESS RANGE\n", PrintfToString("compress by %.1f LU\n", RoundForText(-e)));
    if (atOrBelow(f)) add("LOUDNESS RANGE DI\n", PrintfToString("compress by %.1f LU\n", RoundForText(-f)));
    if (atOrBelow(h)) add("AVERAGE DYNAMICS\n", PrintfToString("compress by %.1f LU\n", RoundForText(-h)));
    return false;
  }

  // The window of gains that keeps every level threshold.
  const double margin = static_cast<double>(offMargin);
  double gmax = G;
  for (double x : {c, d, l, mm, o})
    if (std::fabs(x) < margin) gmax = std::fmin(gmax, x);
  double gmin = -margin;
  for (double x : {a, u, i, j, tp})
    if (std::fabs(x) < margin) gmin = std::fmax(gmin, x);

  if (gmax > 0.0)
  {
    if (!atOrAbove(gmax - gmin))
    {
      statusText = "The audio could not be fit between the minimum and maximum targets.";
      add("HEADROOM\n", PrintfToString("missing %.1f LU\n", RoundForText(gmin - gmax)));
      return false;
    }
  }
  else if (!atOrBelow(gmin - gmax))
  {
    statusText = "Couldn't fit audio between min and max targets.";
    add("HEADROOM\n", PrintfToString("missing %.1f LU\n", RoundForText(gmin - gmax)));
    return false;
  }

  if (hitRange >= 0.0 && std::fabs(G - gmax) > hitRange + kZero)
  {
    statusText = "The loudness target cannot be reached. Audio limiting or compression is required.";
    add("TARGET LOUDNESS\n", PrintfToString("%.1f %s\n", target, unit));
    add("ACHIEVABLE LOUDNESS\n", PrintfToString("%.1f %s\n", programme + gmax, unit));
    return false;
  }

  gainChange = gmax;
  linearGain = gmax > lowestGain ? std::pow(10.0, gmax / 20.0) : 0.0;
  return true;
}
