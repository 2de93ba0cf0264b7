#pragma once
// A level smoother used by the peak meter bars and other displays. Only the timing is set here;
// how the coefficients are applied belongs to each user.
#include <cmath>

struct EnvelopeFollower {
  double value = 0.0;
  double attack = 0.0;
  double release = 0.0;
  bool mode = false;

  // Stores mode, sets value to 0 and derives the one-pole coefficients
  // exp(-1 / (rate * ms * 0.001)) of both times (0 for a time below 1e-7 ms).
  // Called on the thread that owns the display (normally the GUI thread).
  void SetTimes(double rate, double attackMs, double releaseMs, bool newMode) {
    mode = newMode;
    value = 0.0;
    attack = Coefficient(rate, attackMs);
    release = Coefficient(rate, releaseMs);
  }

  static double Coefficient(double rate, double ms) {
    if (ms < 1e-7) return 0.0;
    return std::exp(-1.0 / (rate * ms * 0.001));
  }
};
