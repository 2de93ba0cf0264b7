#include "meter/engine/RedesignBiquad.h"

#include <cmath>

void RedesignBiquad(const BiquadCoefficients& prototype, BiquadCoefficients& target) {
  if (target.rate == prototype.rate) {
    target.a1 = prototype.a1;
    target.a2 = prototype.a2;
    target.b0 = prototype.b0;
    target.b1 = prototype.b1;
    target.b2 = prototype.b2;
    return;
  }
  const double a1 = prototype.a1;
  const double a2 = prototype.a2;
  // Undo the bilinear transform: h = K^2 and l = K / Q of the analog prototype.
  const double d = (a2 + 1.0) * (a1 - 2.0) - (a2 - 1.0) * a1;
  const double h = ((a2 + 1.0) * (-a1 - 2.0) - (1.0 - a2) * a1) / d;
  const double l = ((1.0 - a2) * (a1 - 2.0) - (a2 - 1.0) * (-a1 - 2.0)) / d;
  const double k = std::sqrt(h);
  const double a0 = 1.0 + l + h;
  const double vh = (prototype.b0 - prototype.b1 + prototype.b2) * a0 / 4.0;
  const double vb = (prototype.b0 - prototype.b2) * a0 / (2.0 * l);
  const double vl = (prototype.b0 + prototype.b1 + prototype.b2) * a0 / (4.0 * h);
  // The same analog filter, transformed at the new rate.
  const double kn = std::tan(std::atan(k) * prototype.rate / target.rate);
  const double r = kn * l / k;
  const double kn2 = kn * kn;
  const double n0 = 1.0 + r + kn2;
  target.a1 = 2.0 * (kn2 - 1.0) / n0;
  target.a2 = (1.0 - r + kn2) / n0;
  target.b0 = (vh + vb * r + vl * kn2) / n0;
  target.b1 = 2.0 * (vl * kn2 - vh) / n0;
  target.b2 = (vh - vb * r + vl * kn2) / n0;
}
