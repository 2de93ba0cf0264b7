#pragma once
// Digital silence: a run of samples that are all +0 or -0. Filters turn such a run into signed
// zeros, so the meter's filters skip their arithmetic where the result is known to be 0.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// True when every value of x[0 .. n - 1] is +0 or -0 (false for any other value, NaN
// included). Eight samples per step where the processor has SSE2: the bits of the samples are
// or-ed together without their signs. Audio thread; no allocation.
inline bool IsDigitalSilence(const double* x, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  for (; i + 8 <= n; i += 8) {
    const __m128d a = _mm_or_pd(_mm_loadu_pd(x + i), _mm_loadu_pd(x + i + 2));
    const __m128d b = _mm_or_pd(_mm_loadu_pd(x + i + 4), _mm_loadu_pd(x + i + 6));
    const __m128i bits = _mm_castpd_si128(_mm_and_pd(_mm_or_pd(a, b), magnitude));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i)
    if (x[i] != 0.0) return false;
  return true;
}
