/*
 * Finds the largest true-peak magnitude in a run of one channel's samples by applying a four-phase
 * FIR filter to several neighbouring outputs at once. After the early exits for an empty run, no
 * taps or silence, one index passes through up to three stages: eight outputs per step with AVX,
 * four with SSE2, then one at a time. Each stage starts at the output where the previous one
 * stopped and raises the same running maximum. They all add products in tap order, so the choice
 * of stage does not change an output's rounding.
 */
#include "meter/engine/TruePeakBlock.h"

#include "WDL/IPlug/util/DigitalSilence.h"
#include "WDL/IPlug/util/CpuFeatures.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Says only that the compiler can build the AVX function; whether it runs is decided at run time
// by CpuHasAvx. Where the macro is undefined, #if reads it as 0.
#define VTR_TRUE_PEAK_AVX 1
#endif

namespace {

#if defined(__SSE2__)
inline __m128d Abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// Largest |phase output| of one sample and |x|, from its two accumulators.
inline double PeakOf(__m128d a01, __m128d a23, double x) {
  // Leaves max(|y0|, |y2|) in the low lane and max(|y1|, |y3|) in the high one, so one more
  // comparison gives the largest phase.
  const __m128d m = _mm_max_pd(Abs(a01), Abs(a23));
  const double m0 = _mm_cvtsd_f64(m);
  const double m1 = _mm_cvtsd_f64(_mm_unpackhi_pd(m, m));
  const double peak = m0 > m1 ? m0 : m1;
  const double magnitude = std::fabs(x);
  return magnitude > peak ? magnitude : peak;
}
#endif

// window[0] is the oldest sample and window[taps - 1] is x itself.
inline double ScalarPeak(const double* table, int taps, const double* window, double x) {
  double y[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < taps; ++k)
    for (int p = 0; p < 4; ++p) y[p] += table[4 * k + p] * window[k];
  double peak = 0.0;
  for (double v : y) {
    const double a = std::fabs(v);
    if (a > peak) peak = a;
  }
  const double magnitude = std::fabs(x);
  return magnitude > peak ? magnitude : peak;
}

#if VTR_TRUE_PEAK_AVX
// Eight outputs at a time, all four phases of one output in one 256-bit accumulator. Multiplies
// and adds stay separate operations (no fused multiply-add), so the sums round exactly as the
// scalar ones. Returns the index of the first output it did not handle.
__attribute__((target("avx"))) int AvxPeaks(const double* table, int taps, const double* base,
                                             const double* samples, int count, double& best) {
  int j = 0;
  const __m256d sign = _mm256_set1_pd(-0.0);
  // Only whole groups of eight are taken: with count 23 this covers outputs 0 to 15 and returns
  // 16.
  for (; j + 8 <= count; j += 8) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    const double* w = base + j;
    for (int k = 0; k < taps; ++k) {
      // The load must be unaligned: the interpolator aligns its tables to 16 bytes, while an
      // aligned 256-bit load needs 32.
      const __m256d t = _mm256_loadu_pd(table + 4 * k);
      // Output j + m meets tap k at x[m]. The furthest read, at the last tap, is samples[j + 7],
      // which the loop condition keeps inside the run.
      const double* x = w + k;
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 0)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 1)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 2)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 3)));
      a4 = _mm256_add_pd(a4, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 4)));
      a5 = _mm256_add_pd(a5, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 5)));
      a6 = _mm256_add_pd(a6, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 6)));
      a7 = _mm256_add_pd(a7, _mm256_mul_pd(t, _mm256_broadcast_sd(x + 7)));
    }
    const __m256d acc[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    for (int m = 0; m < 8; ++m) {
      const __m256d a = _mm256_andnot_pd(sign, acc[m]);
      const __m128d h = _mm_max_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
      const double m0 = _mm_cvtsd_f64(h);
      const double m1 = _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
      double peak = m0 > m1 ? m0 : m1;
      const double magnitude = std::fabs(samples[j + m]);
      if (magnitude > peak) peak = magnitude;
      if (peak > best) best = peak;
    }
  }
  return j;
}

#endif

}  // namespace

double TruePeakBlockMaximum(const double* table, int taps, const double* samples, int count) noexcept {
  double best = 0.0;
  if (count <= 0) return best;
  // Must come before base is formed, because 0 taps would place base one sample after the start.
  if (taps < 1) {
    for (int j = 0; j < count; ++j) {
      const double a = std::fabs(samples[j]);
      if (a > best) best = a;
    }
    return best;
  }
  // Output j uses samples j - (taps - 1) .. j, tap 0 on the oldest.
  const double* base = samples - (taps - 1);
  // Digital silence: every product is a signed zero, every output and magnitude +0, so the
  // maximum is 0 without running the filter (a silent input costs only this look).
  if (IsDigitalSilence(base, count + taps - 1)) return best;
  int j = 0;
#if VTR_TRUE_PEAK_AVX
  if (CpuHasAvx()) j = AvxPeaks(table, taps, base, samples, count, best);
#endif
#if defined(__SSE2__)
  // After the AVX stage fewer than eight outputs remain, so this runs at most once; with count 23
  // it takes outputs 16 to 19.
  for (; j + 4 <= count; j += 4) {
    __m128d a01 = _mm_setzero_pd(), a23 = _mm_setzero_pd();
    __m128d b01 = _mm_setzero_pd(), b23 = _mm_setzero_pd();
    __m128d c01 = _mm_setzero_pd(), c23 = _mm_setzero_pd();
    __m128d d01 = _mm_setzero_pd(), d23 = _mm_setzero_pd();
    const double* w = base + j;
    for (int k = 0; k < taps; ++k) {
      const __m128d t01 = _mm_loadu_pd(table + 4 * k);
      const __m128d t23 = _mm_loadu_pd(table + 4 * k + 2);
      const __m128d s0 = _mm_set1_pd(w[k]);
      const __m128d s1 = _mm_set1_pd(w[k + 1]);
      const __m128d s2 = _mm_set1_pd(w[k + 2]);
      const __m128d s3 = _mm_set1_pd(w[k + 3]);
      a01 = _mm_add_pd(a01, _mm_mul_pd(t01, s0));
      a23 = _mm_add_pd(a23, _mm_mul_pd(t23, s0));
      b01 = _mm_add_pd(b01, _mm_mul_pd(t01, s1));
      b23 = _mm_add_pd(b23, _mm_mul_pd(t23, s1));
      c01 = _mm_add_pd(c01, _mm_mul_pd(t01, s2));
      c23 = _mm_add_pd(c23, _mm_mul_pd(t23, s2));
      d01 = _mm_add_pd(d01, _mm_mul_pd(t01, s3));
      d23 = _mm_add_pd(d23, _mm_mul_pd(t23, s3));
    }
    const double pa = PeakOf(a01, a23, samples[j]);
    const double pb = PeakOf(b01, b23, samples[j + 1]);
    const double pc = PeakOf(c01, c23, samples[j + 2]);
    const double pd = PeakOf(d01, d23, samples[j + 3]);
    if (pa > best) best = pa;
    if (pb > best) best = pb;
    if (pc > best) best = pc;
    if (pd > best) best = pd;
  }
#endif
  // Takes what is left, outputs 20 to 22 in that example, or the whole run when neither vector
  // stage is built.
  for (; j < count; ++j) {
    const double p = ScalarPeak(table, taps, base + j, samples[j]);
    if (p > best) best = p;
  }
  return best;
}
