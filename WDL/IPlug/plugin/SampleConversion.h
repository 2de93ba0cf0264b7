#pragma once
// The formats' conversions between a host's 32-bit samples and the plug-in's 64-bit ones, four
// samples per step where the processor has SSE2. Each value is converted exactly as
// static_cast does (float to double exactly, double to float rounded to nearest). Audio thread;
// no allocation.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// dst[i] = src[i] for i below n.
inline void WidenSamples(const float* src, double* dst, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(src + i);
    _mm_storeu_pd(dst + i, _mm_cvtps_pd(x));
    _mm_storeu_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
  }
#endif
  for (; i < n; ++i)
    dst[i] = static_cast<double>(src[i]);
}

// Widens the host's buffers of one process call into the channels' own buffers, once per
// distinct host buffer: a host may hand one buffer (its silence, say) to several channels, and
// those channels then read the one copy. Lives on the stack of the call.
class WidenedInputs {
 public:
  // The n samples of src from `offset` on as doubles: dst after widening into it, or the copy an
  // earlier channel made of the same host buffer.
  double* Widen(const float* src, int offset, double* dst, int n) {
    for (int i = 0; i < mCount; ++i)
      if (mFrom[i] == src) return mTo[i];
    WidenSamples(src + offset, dst, n);
    if (mCount < kRemembered) {
      mFrom[mCount] = src;
      mTo[mCount] = dst;
      ++mCount;
    }
    return dst;
  }

 private:
  static constexpr int kRemembered = 32;
  const float* mFrom[kRemembered] = {};
  double* mTo[kRemembered] = {};
  int mCount = 0;
};

// The n samples of a host's input buffer from `offset` on, as the plug-in reads them: 32-bit
// samples widened into the channel's own buffer `scratch` (or the copy of the same buffer another
// channel made this call), 64-bit samples where the host keeps them.
inline double* HostInput(WidenedInputs& widened, const float* src, int offset, double* scratch, int n) {
  return widened.Widen(src, offset, scratch, n);
}
inline double* HostInput(WidenedInputs&, double* src, int offset, double*, int) { return src + offset; }

// dst[i] = src[i] rounded to float for i below n.
inline void NarrowSamples(const double* src, float* dst, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128 lo = _mm_cvtpd_ps(_mm_loadu_pd(src + i));
    const __m128 hi = _mm_cvtpd_ps(_mm_loadu_pd(src + i + 2));
    _mm_storeu_ps(dst + i, _mm_movelh_ps(lo, hi));
  }
#endif
  for (; i < n; ++i)
    dst[i] = static_cast<float>(src[i]);
}
