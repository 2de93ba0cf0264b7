#pragma once
// The results of a finished measurement that normalisation, the output names and the bext
// metadata need, read from the engine in one place: of the selected time range when a range is
// selected, otherwise of the whole measurement.
class LoudnessEngine;

struct MeasuredLoudness
{
  double integrated = -120.0;         // LUFS
  double dialIntegrated = -120.0;     // dialogue-gated integrated loudness, LUFS
  double loudnessRange = 0.0;         // LU
  double dialLoudnessRange = 0.0;     // LU
  double plr = 0.0;                   // average dynamics, LU
  double momentaryMax = -120.0;       // LUFS
  double shortTermMax = -120.0;       // LUFS
  double truePeakMax = -120.0;        // dBTP
};

// Returns the engine's current results (GetReadout, so a selection is honoured). Any thread;
// the values are read without a lock, each whole.
MeasuredLoudness ReadMeasuredLoudness(const LoudnessEngine& engine);

// Returns x rounded half away from zero to one decimal, as the texts print it; never -0.
double RoundForText(double x);
