#include "meter/engine/RedesignBiquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Below this rate the bilinear redesign bends the pre-filter's shelf measurably: its
// corner (1.7 kHz) comes within a few octaves of the Nyquist frequency, the transform's
// frequency warping compresses the shelf's slope there, and a 1 kHz tone reads 0.05 LU low at
// 16 kHz and 0.2 LU low at 8 kHz. The magnitude-matched design takes over below it.
constexpr double kMatchedBelowRate = 44100.0;
// The level calibration frequency of ITU-R BS.1770: matched exactly at every rate.
constexpr double kCalibrationHz = 997.0;

// The analog filter behind a bilinear design: normalised corner K = tan(pi f0 / rate), l = K / Q,
// and the high, band and low gains.
struct AnalogBiquad {
  double k = 0.0;
  double l = 0.0;
  double vh = 0.0;
  double vb = 0.0;
  double vl = 0.0;
};

AnalogBiquad UndoBilinear(const BiquadCoefficients& prototype) {
  const double a1 = prototype.a1;
  const double a2 = prototype.a2;
  // Undo the bilinear transform: h = K^2 and l = K / Q of the analog prototype.
  const double d = (a2 + 1.0) * (a1 - 2.0) - (a2 - 1.0) * a1;
  const double h = ((a2 + 1.0) * (-a1 - 2.0) - (1.0 - a2) * a1) / d;
  const double l = ((1.0 - a2) * (a1 - 2.0) - (a2 - 1.0) * (-a1 - 2.0)) / d;
  const double a0 = 1.0 + l + h;
  AnalogBiquad a;
  a.k = std::sqrt(h);
  a.l = l;
  a.vh = (prototype.b0 - prototype.b1 + prototype.b2) * a0 / 4.0;
  a.vb = (prototype.b0 - prototype.b2) * a0 / (2.0 * l);
  a.vl = (prototype.b0 + prototype.b1 + prototype.b2) * a0 / (4.0 * h);
  return a;
}

// The same analog filter, transformed at the target rate with the corner kept in place.
void BilinearAt(const BiquadCoefficients& prototype, const AnalogBiquad& a, BiquadCoefficients& target) {
  const double kn = std::tan(std::atan(a.k) * prototype.rate / target.rate);
  const double r = kn * a.l / a.k;
  const double kn2 = kn * kn;
  const double n0 = 1.0 + r + kn2;
  target.a1 = 2.0 * (kn2 - 1.0) / n0;
  target.a2 = (1.0 - r + kn2) / n0;
  target.b0 = (a.vh + a.vb * r + a.vl * kn2) / n0;
  target.b1 = 2.0 * (a.vl * kn2 - a.vh) / n0;
  target.b2 = (a.vh - a.vb * r + a.vl * kn2) / n0;
}

// |H|^2 of a biquad at frequency f (Hz).
double SquaredMagnitude(const BiquadCoefficients& c, double f) {
  const double w = 2.0 * std::numbers::pi * f / c.rate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  return std::norm((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

// Magnitude-matched design at a rate below the prototype's: the poles are the analog poles
// mapped exactly (z = e^(sT)), and the numerator is chosen so that the magnitude equals the
// prototype's own at DC, at the target's Nyquist frequency and at 997 Hz. Unlike the bilinear
// transform it does not squeeze the whole response into the band below the Nyquist frequency,
// so the shelf keeps its level across the band. Returns false when the numerator has no real
// solution (the caller then keeps the bilinear design).
bool MatchedAt(const BiquadCoefficients& prototype, const AnalogBiquad& a, BiquadCoefficients& target) {
  const double fs = target.rate;
  const double f0 = std::atan(a.k) * prototype.rate / std::numbers::pi;
  const double zeta = 0.5 * a.l / a.k;  // 1 / (2Q)
  const double w0t = 2.0 * std::numbers::pi * f0 / fs;
  const double decay = std::exp(-zeta * w0t);
  const double a1 = zeta <= 1.0 ? -2.0 * decay * std::cos(std::sqrt(1.0 - zeta * zeta) * w0t)
                                : -2.0 * decay * std::cosh(std::sqrt(zeta * zeta - 1.0) * w0t);
  const double a2 = decay * decay;

  // |b0 + b1 z^-1 + b2 z^-2|^2 = B0 cos^2(w/2) + B1 sin^2(w/2) + B2 sin^2(w), with
  // B0 = (b0 + b1 + b2)^2, B1 = (b0 - b1 + b2)^2, B2 = -4 b0 b2; the same for the poles.
  const double poleDc = (1.0 + a1 + a2) * (1.0 + a1 + a2);
  const double poleNyquist = (1.0 - a1 + a2) * (1.0 - a1 + a2);
  const double poleCross = -4.0 * a2;
  const double s = std::sin(std::numbers::pi * kCalibrationHz / fs);
  const double phi1 = s * s;
  const double phi0 = 1.0 - phi1;
  const double phi2 = 4.0 * phi0 * phi1;
  const double b0Sq = SquaredMagnitude(prototype, 0.0) * poleDc;
  const double b1Sq = SquaredMagnitude(prototype, 0.5 * fs) * poleNyquist;
  const double atMatch = SquaredMagnitude(prototype, kCalibrationHz);
  const double cross =
      (atMatch * (poleDc * phi0 + poleNyquist * phi1 + poleCross * phi2) - b0Sq * phi0 - b1Sq * phi1) / phi2;

  const double dc = std::sqrt(b0Sq);       // b0 + b1 + b2
  const double nyquist = std::sqrt(b1Sq);  // b0 - b1 + b2
  const double sum02 = 0.5 * (dc + nyquist);
  const double product02 = -0.25 * cross;
  double disc = sum02 * sum02 - 4.0 * product02;
  // A double zero (the RLB high pass at DC) gives 0 up to rounding.
  if (disc < 0.0) {
    if (disc < -1e-9 * sum02 * sum02) return false;
    disc = 0.0;
  }
  // The larger root first: the minimum-phase numerator.
  const double b0 = 0.5 * (sum02 + std::sqrt(disc));
  target.a1 = a1;
  target.a2 = a2;
  target.b0 = b0;
  target.b1 = 0.5 * (dc - nyquist);
  target.b2 = sum02 - b0;
  return std::isfinite(target.b0) && std::isfinite(target.b1) && std::isfinite(target.b2);
}

}  // namespace

void RedesignBiquad(const BiquadCoefficients& prototype, BiquadCoefficients& target) {
  if (target.rate == prototype.rate) {
    target.a1 = prototype.a1;
    target.a2 = prototype.a2;
    target.b0 = prototype.b0;
    target.b1 = prototype.b1;
    target.b2 = prototype.b2;
    return;
  }
  const AnalogBiquad a = UndoBilinear(prototype);
  BilinearAt(prototype, a, target);
  // The matched design reads the prototype's response up to the target's Nyquist frequency,
  // so it needs a target below the prototype's rate (and one whose band still holds 997 Hz).
  if (target.rate < kMatchedBelowRate && target.rate < prototype.rate && target.rate > 4.0 * kCalibrationHz) {
    BiquadCoefficients matched = target;
    if (MatchedAt(prototype, a, matched)) target = matched;
  }
}
