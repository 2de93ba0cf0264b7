#pragma once
// Decides, from the measurement of a file, which single gain change brings it to the loudness
// target of the current preset without leaving any of the preset's minimum and maximum alert
// thresholds, or explains in short texts why no gain can. Gain moves integrated, dialogue-gated
// integrated, maximum momentary and short-term loudness and true peak; it cannot move loudness
// range or PLR, so those are checked first.
//
// One fitter per analysis job, used on the job's worker thread; the meter's parameters are read
// without a lock (each value is atomic).
#include <cstdint>
#include <string>

#include "meter/analysis/normalization/MeasuredLoudness.h"

class IPlugBase;
class LoudnessEngine;

class NormalizationFitter
{
public:
  explicit NormalizationFitter(IPlugBase* meter = nullptr) : meter(meter) {}

  // Fits a gain for the engine's results (see the overload below).
  bool Fit(IPlugBase& meter, const LoudnessEngine& engine, double hitRange);

  // Fits a gain for the measured values with the meter's targets and thresholds. hitRange is
  // the accepted distance from the target in LU, or -1 when the target need not be reached.
  // True: gainChange (dB) and linearGain are set and the texts are empty. False: statusText
  // holds one sentence and leftColumn / rightColumn line-paired labels and values (each line
  // ending in "\n"); gainChange and linearGain keep their previous values. Throws
  // std::runtime_error("Error during formatting.") only when a text cannot be formatted.
  bool Fit(IPlugBase& meter, const MeasuredLoudness& measured, double hitRange);

  double lowestGain = -200.0;  // changes at or below it give a linear gain of 0
  double gainChange = 0.0;     // result, dB
  double linearGain = 1.0;     // result, 10^(gainChange / 20)
  std::string statusText;
  std::string leftColumn;
  std::string rightColumn;
  int32_t offMargin = 1000000;  // a headroom at least this large means "no limit"
  IPlugBase* meter = nullptr;
};
