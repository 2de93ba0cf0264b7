#pragma once
// A brute-force, double-precision reference of the loudness definitions of ITU-R BS.1770-4 and
// EBU Tech 3342, written straight from their formulas and independent of the engine: the whole
// signal is K-weighted, every window is summed from scratch, and the gates and percentiles are
// evaluated over the complete set of windows at the end. It only knows the 48 kHz K-weighting
// coefficients that the recommendation publishes, so it measures 48 kHz signals only.
//
// Windows. All windows lie wholly inside the signal and start on the signal's first sample:
//   - gating blocks (integrated loudness): 400 ms, one every 100 ms (75 % overlap);
//   - short-term windows (loudness range): 3 s, one every 100 ms;
//   - momentary and short-term maxima: 400 ms and 3 s windows ending every 10 ms, the rate at
//     which a meter shows them (the standards leave the rate open above 10 Hz, and a maximum
//     depends on where the windows are sampled).
// Every window starts and ends on a 10 ms boundary (480 samples), so its power is the sum of
// whole 10 ms partial sums of the weighted squares; each partial sum is a plain loop over its
// samples.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kit/Signals.h"

namespace vtrtest::reference {

// One second-order section, y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The K-weighting at 48 kHz: the high-shelf pre-filter, then the RLB high pass.
inline constexpr Biquad kKWeightingShelf48k{1.53512485958697, -2.69169618940638, 1.19839281085285,
                                            -1.69065929318241, 0.73248077421585};
inline constexpr Biquad kKWeightingHighPass48k{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

// Channel weights G_i (applied to the mean squares): 1.0 for left, right and centre, 1.41
// (+1.5 dB) for the surround channels, 0 for the LFE channel, which takes no part.
inline constexpr double kFrontWeight = 1.0;
inline constexpr double kSurroundWeight = 1.41;
inline constexpr double kLfeWeight = 0.0;

// The weights of the "5.1 ITU" channel order L, R, C, LFE, Ls, Rs, and of stereo.
inline std::vector<double> Weights51() {
  return {kFrontWeight, kFrontWeight, kFrontWeight, kLfeWeight, kSurroundWeight, kSurroundWeight};
}
inline std::vector<double> WeightsStereo() { return {kFrontWeight, kFrontWeight}; }

inline constexpr double kAbsoluteGateLufs = -70.0;
inline constexpr double kIntegratedRelativeGateLu = -10.0;
inline constexpr double kRangeRelativeGateLu = -20.0;
inline constexpr double kRangeLowPercentile = 10.0;
inline constexpr double kRangeHighPercentile = 95.0;

// What the reference measures. Loudness values are -infinity when no window qualifies.
struct Results {
  double integrated = -std::numeric_limits<double>::infinity();  // LUFS
  double loudnessRange = 0.0;                                     // LU
  double rangeLow = -std::numeric_limits<double>::infinity();     // LUFS, 10th percentile
  double rangeHigh = -std::numeric_limits<double>::infinity();    // LUFS, 95th percentile
  double momentaryMax = -std::numeric_limits<double>::infinity(); // LUFS
  double shortTermMax = -std::numeric_limits<double>::infinity(); // LUFS
  size_t gatingBlocks = 0;   // 400 ms blocks that passed both gates
  size_t rangeWindows = 0;   // 3 s windows that passed both gates
};

// Returns x filtered through one section, starting from rest.
inline std::vector<double> Filter(const Biquad& f, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (size_t n = 0; n < x.size(); ++n) {
    const double v = f.b0 * x[n] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = x[n];
    y2 = y1;
    y1 = v;
    y[n] = v;
  }
  return y;
}

// Returns the K-weighted channel.
inline std::vector<double> KWeight(const std::vector<double>& x) {
  return Filter(kKWeightingHighPass48k, Filter(kKWeightingShelf48k, x));
}

// Loudness of a weighted mean square: -0.691 + 10 log10(power).
inline double Loudness(double power) {
  return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

// Element of an ascending list at the given percentile, the position (n - 1) p / 100 rounded to
// the nearest element (as EBU Tech 3342 picks them).
inline double Percentile(const std::vector<double>& sorted, double percent) {
  const double x = static_cast<double>(sorted.size() - 1) * percent / 100.0;
  return sorted[static_cast<size_t>(std::llround(x))];
}

// Gated mean loudness of BS.1770-4 over `blocks` (powers): the blocks above the absolute gate
// give a mean; the blocks above both the absolute gate and that mean plus `relativeGateLu`
// are kept. Returns the kept loudness values (LUFS) and, in `keptMean`, their power mean.
inline std::vector<double> Gate(const std::vector<double>& blocks, double relativeGateLu, double& keptMean) {
  double sum = 0.0;
  size_t count = 0;
  for (double z : blocks)
    if (Loudness(z) > kAbsoluteGateLufs) {
      sum += z;
      ++count;
    }
  std::vector<double> kept;
  keptMean = 0.0;
  if (count == 0) return kept;
  const double relativeGate = Loudness(sum / static_cast<double>(count)) + relativeGateLu;
  double keptSum = 0.0;
  for (double z : blocks) {
    const double l = Loudness(z);
    if (l > kAbsoluteGateLufs && l > relativeGate) {
      kept.push_back(l);
      keptSum += z;
    }
  }
  if (!kept.empty()) keptMean = keptSum / static_cast<double>(kept.size());
  return kept;
}

// Measures a 48 kHz signal whose channel i has weight weights[i] (missing weights count 0).
// Throws std::invalid_argument for another sample rate.
inline Results Measure(const Signal& signal, const std::vector<double>& weights) {
  if (signal.rate != 48000.0) throw std::invalid_argument("the reference knows the 48 kHz K-weighting only");
  constexpr size_t kTen = 480;           // 10 ms
  constexpr size_t kStep = 10;           // 100 ms in 10 ms units
  constexpr size_t kMomentary = 40;      // 400 ms in 10 ms units
  constexpr size_t kShortTerm = 300;     // 3 s in 10 ms units
  const size_t frames = signal.Frames();
  const size_t tens = frames / kTen;

  // sum_i G_i y_i^2, in whole 10 ms partial sums.
  std::vector<double> partial(tens, 0.0);
  for (int c = 0; c < signal.ChannelCount(); ++c) {
    const double g = c < static_cast<int>(weights.size()) ? weights[static_cast<size_t>(c)] : 0.0;
    if (g == 0.0) continue;
    const std::vector<double> y = KWeight(signal.channels[static_cast<size_t>(c)]);
    for (size_t k = 0; k < tens; ++k) {
      double s = 0.0;
      for (size_t n = k * kTen; n < (k + 1) * kTen; ++n) s += y[n] * y[n];
      partial[k] += g * s;
    }
  }
  // Mean square of the window of `length` 10 ms units ending before unit `end`.
  auto power = [&](size_t end, size_t length) {
    double s = 0.0;
    for (size_t k = end - length; k < end; ++k) s += partial[k];
    return s / static_cast<double>(length * kTen);
  };

  Results r;
  for (size_t end = kMomentary; end <= tens; ++end)
    r.momentaryMax = std::max(r.momentaryMax, Loudness(power(end, kMomentary)));
  for (size_t end = kShortTerm; end <= tens; ++end)
    r.shortTermMax = std::max(r.shortTermMax, Loudness(power(end, kShortTerm)));

  // Integrated loudness: gating blocks j = 0, 1, ... starting at j x 100 ms.
  std::vector<double> blocks;
  for (size_t end = kMomentary; end <= tens; end += kStep) blocks.push_back(power(end, kMomentary));
  double mean = 0.0;
  r.gatingBlocks = Gate(blocks, kIntegratedRelativeGateLu, mean).size();
  if (r.gatingBlocks > 0) r.integrated = Loudness(mean);

  // Loudness range: short-term windows every 100 ms, gated at -70 LUFS and -20 LU, then the
  // spread between the 10th and the 95th percentile of what is left.
  std::vector<double> windows;
  for (size_t end = kShortTerm; end <= tens; end += kStep) windows.push_back(power(end, kShortTerm));
  std::vector<double> kept = Gate(windows, kRangeRelativeGateLu, mean);
  r.rangeWindows = kept.size();
  if (!kept.empty()) {
    std::sort(kept.begin(), kept.end());
    r.rangeLow = Percentile(kept, kRangeLowPercentile);
    r.rangeHigh = Percentile(kept, kRangeHighPercentile);
    r.loudnessRange = r.rangeHigh - r.rangeLow;
  }
  return r;
}

}  // namespace vtrtest::reference
