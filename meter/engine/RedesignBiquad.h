#pragma once
// Biquad coefficients and their re-derivation for another sample rate, and the K-weighting
// filter state of one channel.

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]; a0 is 1.
struct BiquadCoefficients {
  double rate = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
};

// K-weighting pre-filter (high shelf) and RLB high pass of ITU-R BS.1770-4 at 48000 Hz.
inline constexpr BiquadCoefficients kPreFilter48k{48000.0, -1.69065929318241, 0.73248077421585,
                                                  1.53512485958697, -2.69169618940638, 1.19839281085285};
inline constexpr BiquadCoefficients kRlbFilter48k{48000.0, -1.99004745483398, 0.99007225036621, 1.0, -2.0, 1.0};

// Re-derives `prototype` for target.rate (set by the caller); at the prototype's own rate the
// coefficients are copied. From 44.1 kHz up the bilinear transform is redone at the new rate,
// keeping the corner frequency, Q and the low, band and high gains. Below 44.1 kHz, where that
// transform's frequency warping would bend the response (a 1 kHz tone read 0.2 LU low at
// 8 kHz), the poles are mapped exactly and the magnitude is matched to the prototype's own at
// DC, 997 Hz and the Nyquist frequency. Writes a1, a2, b0, b1, b2 of `target`. Any thread; no
// allocation.
void RedesignBiquad(const BiquadCoefficients& prototype, BiquadCoefficients& target);

// State of one biquad stage: inputs and outputs of the last two samples and the last output.
struct BiquadState {
  double x1 = 0.0;
  double x2 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
  double out = 0.0;
};

// The K-weighting filter of one channel: two stages with their prototypes and working
// coefficients (all 0 until the first SetRate).
struct ChannelFilterState {
  BiquadState stage1;
  BiquadState stage2;
  BiquadCoefficients prototype1 = kPreFilter48k;
  BiquadCoefficients working1;
  BiquadCoefficients prototype2 = kRlbFilter48k;
  BiquadCoefficients working2;

  // Both working rates = fs, both stages re-derived, all ten state values 0.
  void SetRate(double fs) {
    working1.rate = fs;
    working2.rate = fs;
    RedesignBiquad(prototype1, working1);
    RedesignBiquad(prototype2, working2);
    stage1 = BiquadState{};
    stage2 = BiquadState{};
  }
};
