/*
 * Takes the engine's readouts one by one into a plain struct, and rounds figures for printed
 * texts.
 */
#include "meter/analysis/normalization/MeasuredLoudness.h"

#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/engine/LoudnessEngine.h"

MeasuredLoudness ReadMeasuredLoudness(const LoudnessEngine& engine)
{
  MeasuredLoudness m;
  m.integrated = engine.GetReadout(kReadoutIntegrated);
  m.dialIntegrated = engine.GetReadout(kReadoutDialIntegrated);
  m.loudnessRange = engine.GetReadout(kReadoutLoudnessRange);
  m.dialLoudnessRange = engine.GetReadout(kReadoutDialLoudnessRange);
  m.plr = engine.GetReadout(kReadoutPlr);
  m.momentaryMax = engine.GetReadout(kReadoutMomentaryMax);
  m.shortTermMax = engine.GetReadout(kReadoutShortTermMax);
  m.truePeakMax = engine.GetReadout(kReadoutTruePeakMax);
  return m;
}

double RoundForText(double x)
{
  const double r = RoundToOneDecimal(x);
  // A small negative such as -0.04 can round to -0.0, which equals 0.0 and is replaced here.
  return r == 0.0 ? 0.0 : r;
}
