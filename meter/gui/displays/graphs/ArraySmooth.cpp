/*
 * Runs a one-pole filter over each vector element, picking the rising or falling coefficient per
 * element. Smooth stores the times and rate it was given and goes through Reset only when these or
 * the output size change, so the exponentials are not recomputed on every step.
 */
#include "meter/gui/displays/graphs/ArraySmooth.h"

#include <algorithm>
#include <cmath>

double vantrel_array_smooth::Coefficient(double ms, double r)
{
  if (ms < 1e-7)
    return 0.0;
  // At 100 ms and 60 updates a second this is exp(-1/6), about 0.85.
  return std::exp(-1.0 / (ms * r * 0.001));
}

void vantrel_array_smooth::Reset(float value)
{
  const double a = Coefficient(attackMs, rate), r = Coefficient(releaseMs, rate);
  for (SmoothedValue& s : smoothed)
  {
    s.attack = a;
    s.release = r;
    s.state = value;
  }
}

void vantrel_array_smooth::Smooth(const std::vector<float>& input, std::vector<float>& output, double attack,
                                  double release, double updateRate)
{
  bool changed = false;
  if (attack != attackMs || release != releaseMs || updateRate != rate)
  {
    attackMs = attack;
    releaseMs = release;
    rate = updateRate;
    changed = true;
  }
  if (output.size() != smoothed.size() || changed)
  {
    // Added elements start with coefficients of 1, which would freeze them; Reset replaces those.
    smoothed.resize(output.size(), SmoothedValue{0.0f, 1.0, 1.0});
    Reset(-140.0f);
  }
  const size_t n = std::min(output.size(), input.size());
  for (size_t i = 0; i < n; ++i)
  {
    const float x = input[i];
    SmoothedValue& e = smoothed[i];
    const double c = x > e.state ? e.attack : e.release;
    // c is the share of the gap to x that remains, so 0 jumps straight to x.
    e.state = static_cast<float>((static_cast<double>(e.state) - x) * c + x);
    output[i] = e.state;
  }
}
