#pragma once
// Frame-by-frame smoothing of a whole vector of values with separate attack and release times,
// one state per element (a display's histogram glides towards new counts instead of jumping).
// Drawing thread of the owning display.
#include <vector>

struct SmoothedValue
{
  float state = 0.0f;
  double attack = 1.0;
  double release = 1.0;
};

class vantrel_array_smooth
{
public:
  // One smoothing step per element; the element count follows output.size() (input holds at
  // least as many values; input and output may be the same vector). A change of times, rate or
  // size restarts every state at -140.
  void Smooth(const std::vector<float>& input, std::vector<float>& output, double attackMs, double releaseMs,
              double rate);
  // Recomputes both coefficients of every element from the stored times and rate and sets
  // every state to value.
  void Reset(float value);

  // exp(-1 / (T x R x 0.001)), 0 for T below 1e-7.
  static double Coefficient(double ms, double rate);

  std::vector<SmoothedValue> smoothed;
  double attackMs = 0.001;
  double releaseMs = 0.001;
  double rate = 60.0;
};
