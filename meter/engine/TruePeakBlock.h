#pragma once
// The true-peak maximum of a run of samples of one channel, computed with the tables and tap
// count of a TruePeakInterpolator several output samples at a time. Every output is summed in
// the interpolator's tap order, so each value (and the maximum) is bit for bit what feeding the
// samples one by one to TruePeakInterpolator::Process gives; only independent outputs overlap,
// which keeps the processor's adders busy instead of waiting on one chain of sums.

// samples[0 .. count-1] are the new samples; samples[-1] .. samples[-(taps-1)] must hold the
// samples fed before them (zeros after a reset). table: the interpolator's tap-major table
// (entry 4k + p is tap k of phase p), taps: its taps per phase (0 = sample magnitude only).
// Returns the largest true-peak magnitude of the count samples (0 for count 0). Audio thread;
// no allocation.
double TruePeakBlockMaximum(const double* table, int taps, const double* samples, int count) noexcept;
