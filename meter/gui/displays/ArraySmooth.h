#pragma once
// Smooths a whole vector of values frame by frame, one smoothing state per element, with
// separate attack (rising) and release (falling) times, so that a display glides towards new
// values instead of jumping.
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
  // One step for every element of output (input holds at least as many values; the two may be
  // the same vector). New times, a new rate or a new size restart every state at -140.
  void Smooth(const std::vector<float>& input, std::vector<float>& output, double attackMs, double releaseMs,
              double rate);
  // Recomputes the coefficients from the stored times and rate and sets every state to value.
  void Reset(float value);

  const std::vector<SmoothedValue>& Elements() const { return mElements; }

private:
  std::vector<SmoothedValue> mElements;
  double mAttackMs = 0.001;
  double mReleaseMs = 0.001;
  double mRate = 60.0;
};
