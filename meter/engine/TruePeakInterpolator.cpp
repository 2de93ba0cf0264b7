#include "meter/engine/TruePeakInterpolator.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ITU-R BS.1770-4 Annex 2: phases 2 and 3 are phases 1 and 0 reversed.
const double TruePeakInterpolator::kEcoPhases[kPhases][kEcoTapsPerPhase] = {
  {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
   0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500},
  {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
   0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375},
  {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
   0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875},
  {-0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
   0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750},
};

TruePeakInterpolator::TruePeakInterpolator()
{
  for (double& r : ring)
    r = 0.0;
  position = -1;
  // Zero-stuffing by 4 divides the level by 4; the factor 4 restores it.
  for (int i = 0; i < kFullFilterLength; ++i)
    fullFilter[i] = 4.0 * kTruePeakFullFilterBase[i];
  for (int k = 0; k < kEcoTapsPerPhase; ++k)
    for (int p = 0; p < kPhases; ++p)
      ecoFilter[kPhases * k + p] = kEcoPhases[p][k];
  tapsPerPhase = 0;
  eco = false;
}

void TruePeakInterpolator::SetEco(bool on) noexcept
{
  eco = on;
  tapsPerPhase = on ? kEcoTapsPerPhase : kFullTapsPerPhase;
}

void TruePeakInterpolator::Reset() noexcept
{
  for (double& r : ring)
    r = 0.0;
  position = -1;
}

double TruePeakInterpolator::Process(double x) noexcept
{
  // Slot 0 follows slot 31 (and -1, the state after a reset).
  position = (position + 1) & (kRingSize - 1);
  ring[position] = x;

  const double magnitude = std::fabs(x);
  int taps = tapsPerPhase;
  if (taps < 1)
    return magnitude;
  if (taps > kFullTapsPerPhase)
    taps = kFullTapsPerPhase;
  const double* table = eco ? ecoFilter : fullFilter;

  // Tap 0 meets the oldest of the last `taps` samples. The window may wrap around the ring's
  // end: read it as two contiguous runs so the inner loop needs no index masking. Each phase
  // sums its products in tap order, so the result is the same as a plain scalar loop.
  const int start = (position - (taps - 1)) & (kRingSize - 1);
  const int firstRun = (kRingSize - start) < taps ? (kRingSize - start) : taps;
  const double* src1 = ring + start;
  const double* src2 = ring - firstRun; // src2[k] for k >= firstRun is ring[k - firstRun]

#if defined(__SSE2__)
  // Phases 0/1 and 2/3 as two pairs at once.
  __m128d acc01 = _mm_setzero_pd();
  __m128d acc23 = _mm_setzero_pd();
  for (int k = 0; k < firstRun; ++k)
  {
    const __m128d s = _mm_set1_pd(src1[k]);
    acc01 = _mm_add_pd(acc01, _mm_mul_pd(_mm_loadu_pd(table + 4 * k), s));
    acc23 = _mm_add_pd(acc23, _mm_mul_pd(_mm_loadu_pd(table + 4 * k + 2), s));
  }
  for (int k = firstRun; k < taps; ++k)
  {
    const __m128d s = _mm_set1_pd(src2[k]);
    acc01 = _mm_add_pd(acc01, _mm_mul_pd(_mm_loadu_pd(table + 4 * k), s));
    acc23 = _mm_add_pd(acc23, _mm_mul_pd(_mm_loadu_pd(table + 4 * k + 2), s));
  }
  // |y| by clearing the sign bit, then the largest of the four and |x|.
  const __m128d signMask = _mm_set1_pd(-0.0);
  const __m128d m = _mm_max_pd(_mm_andnot_pd(signMask, acc01), _mm_andnot_pd(signMask, acc23));
  const double m0 = _mm_cvtsd_f64(m);
  const double m1 = _mm_cvtsd_f64(_mm_unpackhi_pd(m, m));
  double peak = m0 > m1 ? m0 : m1;
#else
  double y[kPhases] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < taps; ++k)
  {
    const double s = k < firstRun ? src1[k] : src2[k];
    for (int p = 0; p < kPhases; ++p)
      y[p] += table[4 * k + p] * s;
  }
  double peak = 0.0;
  for (int p = 0; p < kPhases; ++p)
  {
    const double a = std::fabs(y[p]);
    if (a > peak)
      peak = a;
  }
#endif
  return magnitude > peak ? magnitude : peak;
}
