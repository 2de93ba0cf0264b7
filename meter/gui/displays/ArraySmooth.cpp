/*
 * Runs a one-pole filter per element, choosing the attack or release coefficient by the direction
 * of the change. Coefficients are computed only in Reset, which Smooth calls when times, rate or
 * size differ.
 */
#include "meter/gui/displays/ArraySmooth.h"

#include <algorithm>
#include <cmath>

namespace {

// The share of the distance to the target that remains after one frame: 100 ms at 60 frames per
// second gives exp(-1/6), about 0.85. A time near zero gives 0, so the value jumps at once.
double Coefficient(double ms, double rate) { return ms < 1e-7 ? 0.0 : std::exp(-1.0 / (ms * rate * 0.001)); }

}  // namespace

void vantrel_array_smooth::Reset(float value)
{
  const double a = Coefficient(mAttackMs, mRate), r = Coefficient(mReleaseMs, mRate);
  for (SmoothedValue& e : mElements)
  {
    e.attack = a;
    e.release = r;
    e.state = value;
  }
}

void vantrel_array_smooth::Smooth(const std::vector<float>& input, std::vector<float>& output, double attackMs,
                                  double releaseMs, double rate)
{
  bool changed = false;
  if (attackMs != mAttackMs || releaseMs != mReleaseMs || rate != mRate)
  {
    mAttackMs = attackMs;
    mReleaseMs = releaseMs;
    mRate = rate;
    changed = true;
  }
  if (output.size() != mElements.size() || changed)
  {
    mElements.resize(output.size());
    Reset(-140.0f);
  }
  const size_t n = std::min(output.size(), input.size());
  for (size_t i = 0; i < n; ++i)
  {
    const double x = input[i];
    SmoothedValue& e = mElements[i];
    const double c = x > e.state ? e.attack : e.release;
    e.state = static_cast<float>((e.state - x) * c + x);
    output[i] = e.state;
  }
}
