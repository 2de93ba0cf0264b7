#pragma once
// True-peak detection of one channel: 4x polyphase FIR upsampling, returning for every input
// sample the largest magnitude among the four interpolated values and the sample itself.
//
// Two filter sets are built in: the default 124-tap low-pass (31 taps per phase) and the 48-tap
// filter of ITU-R BS.1770-4 Annex 2 (12 taps per phase, "eco" mode). Both are stored tap-major:
// entry 4k + p is tap k of phase p. Tap 0 meets the oldest of the last T samples, tap T - 1 the
// newest.
//
// Accuracy on a steady sine up to 0.4 fs. Default: its phases read at 0, 1/4, 1/2 and 3/4 of a
// sample and each is flat within 0.01 dB, so a crest on the sample or a quarter or half a
// sample away reads within 0.02 dB of the true peak, and no crest anywhere reads more than
// 0.01 dB high. Eco: the Annex 2 phases read at 1/8, 3/8, 5/8 and 7/8 of a sample, so a crest a
// quarter or half a sample away is met an eighth of a sample off (0.44 dB low at 0.4 fs at
// worst), and the Annex 2 response rises by up to 0.22 dB towards 0.4 fs: it reads between
// 0.45 dB low and 0.25 dB high.
//
// Threads: Process, SetEco and Reset run on the thread that feeds the engine (the audio thread
// or the file-analysis worker) under the plug lock; none allocates, locks or makes a syscall.
#include <cstdint>

// The 124 base values of the default filter (symmetric about entry 61, entry 123 is 0, sum 1),
// generated offline by scripts/design_truepeak_filter.py. The interpolator stores four times
// these.
extern const double kTruePeakFullFilterBase[124];

class TruePeakInterpolator
{
public:
  static constexpr int kPhases = 4;
  static constexpr int kRingSize = 32;
  static constexpr int kFullTapsPerPhase = 31;
  static constexpr int kEcoTapsPerPhase = 12;
  static constexpr int kFullFilterLength = kPhases * kFullTapsPerPhase; // 124
  static constexpr int kEcoFilterLength = kPhases * kEcoTapsPerPhase;   // 48

  // Builds both tables (the full one scaled by 4), clears the ring; position -1,
  // tapsPerPhase 0 (so Process returns |x| until SetEco runs), eco off.
  TruePeakInterpolator();

  // Stores x as the newest sample and returns the true-peak magnitude at it: the largest of
  // |y_0|..|y_3| (the four phase outputs over the last T samples) and |x|. With T = 0 every
  // phase output is 0, so the result is |x|. Audio thread; no allocation.
  double Process(double x) noexcept;

  // Selects the filter: eco = on, tapsPerPhase = 12 when on, else 31. The ring and position
  // stay, so the switch takes effect at the next sample without a gap. Audio thread.
  void SetEco(bool on) noexcept;

  // Clears the ring to 0 and sets position to -1 (the next sample goes to slot 0). The filter
  // selection stays. Audio thread.
  void Reset() noexcept;

  bool IsEco() const noexcept { return eco; }
  int TapsPerPhase() const noexcept { return tapsPerPhase; }
  int Position() const noexcept { return position; }
  // The stored (tap-major) tables: 124 and 48 entries.
  const double* FullFilter() const noexcept { return fullFilter; }
  const double* EcoFilter() const noexcept { return ecoFilter; }

  // The ITU-R BS.1770-4 Annex 2 coefficients, phase-major: phase p, tap k at [p][k].
  static const double kEcoPhases[kPhases][kEcoTapsPerPhase];

private:
  alignas(16) double ring[kRingSize];
  int32_t position;
  alignas(16) double fullFilter[kFullFilterLength];
  alignas(16) double ecoFilter[kEcoFilterLength];
  int32_t tapsPerPhase;
  bool eco;
};
