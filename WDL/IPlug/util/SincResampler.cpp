#include "WDL/IPlug/util/SincResampler.h"

#include "WDL/IPlug/util/DigitalSilence.h"
#include "WDL/IPlug/util/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxTaps = 8192;
constexpr int kMaxPhases = 8192;
constexpr double kMaxRate = 1e9;
// Upper bound of one request, so that sample counts stay far inside int32 byte sizes.
constexpr double kMaxRequest = double(1 << 24);

double SafeRate(double r) {
  if (!(r >= 1.0)) return 1.0;  // also NaN
  return r > kMaxRate ? kMaxRate : r;
}

bool ExponentIsZero(double y) {
  uint64_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  return ((bits >> 52) & 0x7FF) == 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VTR_RESAMPLER_AVX 1
// Largest whole ratio and filter length the strided path below takes, and the outputs it
// makes per round (its rows then fit in a few KiB of stack).
constexpr int kMaxStride = 12;
constexpr int kMaxStrideTaps = 128;
constexpr int kStrideRound = 64;


// Outputs of a whole ratio R (every output reads the same filter row c): output n is the dot
// product of c with in[R n ..], summed in tap order. The input is first dealt into R strided
// rows (row r holds in[r], in[r + R], ...), so that four consecutive outputs read their samples
// for one tap from one row, side by side: four outputs per vector, each lane summing exactly as
// the scalar loop does (a multiply, then an add; no fused multiply-add). Makes `outputs` outputs.
__attribute__((target("avx"))) void StridedDotProducts(const double* in, int R, const double* c, int taps,
                                                        double* out, int outputs) {
  alignas(32) double rows[kMaxStride * (kStrideRound + 1) + kMaxStrideTaps];
  for (int done = 0; done < outputs; done += kStrideRound) {
    const int n = std::min(kStrideRound, outputs - done);
    const double* x = in + int64_t(done) * R;
    // Row r needs the samples of outputs 0..n-1 and (taps - 1) / R after them; nothing past
    // the last sample the last output reads is touched.
    const int length = n + (taps - 1) / R + 1;
    const int64_t end = int64_t(n - 1) * R + taps;
    for (int r = 0; r < R; ++r) {
      double* row = rows + r * length;
      for (int t = 0; t < length; ++t) {
        const int64_t k = int64_t(t) * R + r;
        row[t] = k < end ? x[k] : 0.0;
      }
    }
    // Where tap j's samples start in the rows.
    int at[kMaxStrideTaps];
    for (int j = 0, r = 0, q = 0; j < taps; ++j) {
      at[j] = r * length + q;
      if (++r == R) {
        r = 0;
        ++q;
      }
    }
    int m = 0;
    for (; m + 8 <= n; m += 8) {
      __m256d a0 = _mm256_setzero_pd(), a1 = a0;
      for (int j = 0; j < taps; ++j) {
        const __m256d w = _mm256_broadcast_sd(c + j);
        const double* v = rows + at[j] + m;
        a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(v), w));
        a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(v + 4), w));
      }
      _mm256_storeu_pd(out + done + m, a0);
      _mm256_storeu_pd(out + done + m + 4, a1);
    }
    for (; m + 4 <= n; m += 4) {
      __m256d acc = _mm256_setzero_pd();
      for (int j = 0; j < taps; ++j)
        acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(rows + at[j] + m), _mm256_broadcast_sd(c + j)));
      _mm256_storeu_pd(out + done + m, acc);
    }
    for (; m < n; ++m) {
      double sum = 0.0;
      for (int j = 0; j < taps; ++j) sum += x[int64_t(m) * R + j] * c[j];
      out[done + m] = sum;
    }
  }
}
#endif
}  // namespace

// ---- ResamplerLowPass ----

void ResamplerLowPass::SetParams(double cutoff, double q) {
  if (std::fabs(cutoff - mLastPosition) < 1e-6) return;
  mLastPosition = cutoff;
  const double w = kPi * cutoff;
  const double alpha = std::sin(w) / (2.0 * q);
  const double k = 1.0 / (1.0 + alpha);
  mB1 = (1.0 - std::cos(w)) * k;
  mB0 = mB2 = mB1 / 2.0;
  mA1 = -2.0 * std::cos(w) * k;
  mA2 = (1.0 - alpha) * k;
}

void ResamplerLowPass::Apply(double* samples, int count, int historySet) {
  if (!samples || historySet < 0 || historySet >= kMaxPasses) return;
  History& h = mHistory[historySet];
  double x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
  for (int n = 0; n < count; ++n) {
    const double x = samples[n];
    double y = mB0 * x + mB1 * x1 + mB2 * x2 - mA1 * y1 - mA2 * y2;
    if (ExponentIsZero(y)) y = 0.0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    samples[n] = y;
  }
  h.x1 = x1;
  h.x2 = x2;
  h.y1 = y1;
  h.y2 = y2;
}

void ResamplerLowPass::ResetHistory() {
  for (History& h : mHistory) h = History{};
}

// ---- SincResampler ----

SincResampler::SincResampler() = default;

SincResampler::~SincResampler() { delete mLowPass; }

ResamplerLowPass& SincResampler::LowPass() {
  if (!mLowPass) mLowPass = new ResamplerLowPass();
  return *mLowPass;
}

void SincResampler::SetMode(bool interpolate, int filterCount, int sincSize, int phaseCount) {
  mTaps = sincSize >= 4 ? std::min(sincSize & ~1, kMaxTaps) : 0;
  if (mTaps > 0) {
    mPhases = std::clamp(phaseCount, 1, kMaxPhases);
    mFilterCount = 0;
    mInterpolate = false;
  } else {
    mPhases = 1;
    mFilterCount = std::clamp(filterCount, 0, ResamplerLowPass::kMaxPasses);
    mInterpolate = interpolate;
    mSincTable.Resize(0, true);
    mBuiltTaps = 0;
  }
  if (mFilterCount == 0) {
    delete mLowPass;
    mLowPass = nullptr;
  }
}

void SincResampler::SetFilter(float position, float q) {
  mFilterPosition = position;
  mFilterQ = q;
}

void SincResampler::SetRates(double inRate, double outRate) {
  inRate = SafeRate(inRate);
  outRate = SafeRate(outRate);
  if (inRate != mInRate || outRate != mOutRate) {
    mInRate = inRate;
    mOutRate = outRate;
    mRatio = inRate / outRate;
  }
}

void SincResampler::Reset() {
  mPosition = 0.0;
  mBuffered = 0;
  mLastRequested = 0;
  if (mLowPass) mLowPass->ResetHistory();
}

int SincResampler::PrepareInput(int outFrames, double** input) {
  const int f = mTaps > 1 ? mTaps : 0;
  const int h = f / 2;
  if (h > 1 && mBuffered < h - 1) {
    mBuffered = h - 1;
    double* p = static_cast<double*>(mInput.Resize(int((h - 1) * sizeof(double)), false));
    if (p && InputSamples() >= h - 1) {
      std::fill(p, p + (h - 1), 0.0);
    } else {
      mBuffered = std::min(mBuffered, InputSamples());  // keep only what exists
    }
  }
  const double wanted = std::floor(double(std::max(outFrames, 0)) * mRatio);
  int r = int(std::min(wanted, kMaxRequest)) - mBuffered + 4 + f;
  if (r < 0) r = 0;
  for (;;) {
    mInput.Resize(int((int64_t(mBuffered) + r) * int64_t(sizeof(double))), false);
    const int got = InputSamples() - mBuffered;
    if (got == r) break;
    if (r > 4 && got <= 0) {
      r /= 2;
      continue;
    }
    r = std::max(got, 0);
    break;
  }
  if (input) *input = InputData() ? InputData() + mBuffered : nullptr;
  mLastRequested = r;
  return r;
}

const double* SincResampler::BuildSincTable(double cutoff, bool& exact) {
  int P = mPhases;
  int E = 0;
  if (mPhases != 0) {
    if (mRatio < 1.0) {
      const double q = mOutRate / mInRate;
      const int k = int(q + 0.5);
      if (k > 1 && double(k) == q) E = k;
    }
    if (E == 0 && mRatio == double(int(mRatio + 0.5))) {
      E = 1;
    } else if (E == 0 && mInRate == std::floor(mInRate) && mOutRate == std::floor(mOutRate)) {
      const int outRate = int(mOutRate), inRate = int(mInRate);
      const int m = std::max(1, outRate / (2 * mPhases));
      if (inRate >= m) {
        int a = outRate, b = inRate, rem;
        for (;;) {
          rem = a % b;
          if (rem < m) break;
          a = b;
          b = rem;
        }
        if (rem == 0) {
          const int e = outRate / b;
          if (e > 0) E = e;
        }
      }
    }
    if (E > 0 && E <= 2 * mPhases) P = E;
  }
  exact = P == E;

  if (cutoff != mBuiltCutoff || mTaps != mBuiltTaps || P != mBuiltPhases) {
    mBuiltCutoff = cutoff;
    mBuiltPhases = P;
    const int64_t bytes = int64_t(P + 1) * mTaps * int64_t(sizeof(double)) + 8;
    double* table = nullptr;
    if (bytes <= INT32_MAX - (int64_t(8) << 20)) {
      mSincTable.Resize(int(bytes), true);
      if (mSincTable.GetSize() == int(bytes)) table = static_cast<double*>(mSincTable.Get());
    }
    if (!table) {
      mBuiltTaps = 0;
      return nullptr;
    }
    mBuiltTaps = mTaps;
    // 16-byte alignment inside the block (the spare 8 bytes allow the shift).
    if (reinterpret_cast<uintptr_t>(table) & 15) table += 1;

    const int taps = mTaps;
    const int H = taps / 2;
    const int64_t N = int64_t(P + 1) * taps;
    const int64_t computed = int64_t(P / 2) * taps + ((P & 1) ? taps : H);
    double sum = 0.0;
    for (int64_t e = 0; e < computed; ++e) {
      const int i = int(e / taps);
      const int j = int(e % taps);
      double c;
      if (i == 0 && j == H) {
        c = 1.0;
      } else {
        const double u = double(i) / double(P);
        const double v = (j + u) * 2.0 * kPi / taps;
        const double w = 0.35875 - 0.48829 * std::cos(v) + 0.14128 * std::cos(2.0 * v) -
                         0.01168 * std::cos(3.0 * v);
        const double y = (j + u - H) * kPi * cutoff;
        c = w * std::sin(y) / y;
        sum += (i == 0) ? c : 2.0 * c;
      }
      table[e] = c;
    }
    const double scale = double(P) / (sum + 1.0);
    for (int64_t e = 0; e < computed; ++e) table[e] *= scale;
    for (int64_t e = computed; e < N; ++e) table[e] = table[N - 1 - e];
  }
  if (mBuiltTaps <= 0) return nullptr;
  double* table = static_cast<double*>(mSincTable.Get());
  if (reinterpret_cast<uintptr_t>(table) & 15) table += 1;
  return table;
}

int SincResampler::ProduceOutput(double* out, int inFrames, int outFrames) {
  const int W = std::max(inFrames, 0);
  const int F = out ? std::max(outFrames, 0) : 0;
  // Never take more than was requested, nor more than the buffer holds.
  const int taken = std::min({W, mLastRequested, std::max(InputSamples() - mBuffered, 0)});

  if (mFilterCount > 0 && mRatio > 1.0 && taken > 0) {
    ResamplerLowPass& lp = LowPass();
    lp.SetParams(double(mFilterPosition) / mRatio, double(mFilterQ));
    for (int pass = 0; pass < mFilterCount; ++pass) lp.Apply(InputData() + mBuffered, taken, pass);
  }

  mBuffered += taken;
  int available = mBuffered;
  bool padded = false;
  if (W < mLastRequested) {
    const int64_t pad = (int64_t(mLastRequested) - W + mTaps) * 2;
    const int64_t total = int64_t(mBuffered) + pad;
    if (total * int64_t(sizeof(double)) < INT32_MAX - (int64_t(8) << 20)) {
      mInput.Resize(int(total * int64_t(sizeof(double))), false);
      if (InputSamples() == total) {
        std::fill(InputData() + mBuffered, InputData() + total, 0.0);
        available = int(total);
      }
    }
    padded = true;
  }

  const double* in = InputData();
  double p = mPosition;
  int count = 0;
  int latency = 0;
  mExact = false;
  if (mTaps > 0) {
    const double cutoff = mRatio > 1.0 ? 1.0 / (mRatio * 1.03) : 1.0;
    bool exact = false;
    const double* table = BuildSincTable(cutoff, exact);
    mExact = exact;
    latency = mTaps / 2 - 1;
    const int taps = mTaps;
    const int P = mBuiltPhases;
    if (table && in) {
      // Digital silence in every input this call can read: every product is a signed zero and
      // every sum (started at +0) is +0, so the outputs are +0 without the dot products.
      const int first = int(p);
      const bool silent = first >= 0 && first < available && IsDigitalSilence(in + first, available - first);
      // Exact phases: four outputs at a time, each summed in tap order as below, so that the
      // four chains of additions overlap instead of each waiting on the one before.
#if VTR_RESAMPLER_AVX
      // A whole ratio (48 kHz to 16 kHz is 3): every output reads the same filter row.
      const int stride = int(mRatio);
      if (!silent && exact && double(stride) == mRatio && stride >= 2 && stride <= kMaxStride &&
          taps <= kMaxStrideTaps && CpuHasAvx()) {
        const int i0 = int(p);
        const double* c = table + int64_t(P - int((p - i0) * P + 0.5)) * taps;
        // Output n reads in[i0 + stride n ..]; it fits while i0 + stride n < available - taps - 1.
        const int64_t room = int64_t(available) - taps - 1 - i0;
        const int fit = room > 0 ? int(std::min<int64_t>((room + stride - 1) / stride, F)) : 0;
        if (fit > 0) {
          StridedDotProducts(in + i0, stride, c, taps, out, fit);
          // The position runs on as the loop below would run it, one ratio at a time.
          for (int n = 0; n < fit; ++n) p += mRatio;
          count = fit;
        }
      }
#endif
      if (!silent && exact) {
        while (count + 4 <= F) {
          double q[4];
          const double* x[4];
          const double* c[4];
          bool fits = true;
          for (int m = 0; m < 4; ++m) {
            q[m] = m == 0 ? p : q[m - 1] + mRatio;
            const int i = int(q[m]);
            if (i >= available - taps - 1) fits = false;
            x[m] = in + i;
            c[m] = table + int64_t(P - int((q[m] - i) * P + 0.5)) * taps;
          }
          if (!fits) break;
          double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
          for (int j = 0; j < taps; ++j) {
            s0 += x[0][j] * c[0][j];
            s1 += x[1][j] * c[1][j];
            s2 += x[2][j] * c[2][j];
            s3 += x[3][j] * c[3][j];
          }
          out[count] = s0;
          out[count + 1] = s1;
          out[count + 2] = s2;
          out[count + 3] = s3;
          count += 4;
          p = q[3] + mRatio;
        }
      }
      while (count < F) {
        const int i = int(p);
        if (i >= available - taps - 1) break;
        const double* x = in + i;
        double s;
        if (silent) {
          s = 0.0;
        } else if (exact) {
          const int k = P - int((p - i) * P + 0.5);
          const double* c = table + int64_t(k) * taps;
          s = 0.0;
          for (int j = 0; j < taps; ++j) s += x[j] * c[j];
        } else {
          const double pos = (p - i) * P;
          const int k = int(pos);
          const double t = pos - k;
          const double* c1 = table + int64_t(P - k) * taps;
          const double* c2 = table + int64_t(P - k - 1) * taps;
          double s1 = 0.0, s2 = 0.0;
          for (int j = 0; j < taps; ++j) {
            s1 += x[j] * c1[j];
            s2 += x[j] * c2[j];
          }
          s = (1.0 - t) * s1 + t * s2;
        }
        out[count++] = s;
        p += mRatio;
      }
    }
  } else if (in) {
    while (count < F) {
      const int i = int(p);
      if (i >= available - 1) break;
      const double frac = p - i;
      out[count++] = frac * in[i + 1] + (1.0 - frac) * in[i];
      p += mRatio;
    }
  }

  if (mFilterCount > 0 && mRatio < 1.0 && count > 0) {
    ResamplerLowPass& lp = LowPass();
    lp.SetParams(double(mFilterPosition) * mRatio, double(mFilterQ));
    for (int pass = 0; pass < mFilterCount; ++pass) lp.Apply(out, count, pass);
  }

  if (count > 0 && padded) {
    const double d = (p - mBuffered + latency) / mRatio;
    if (d > 0) count = std::max(0, count - int(d + 0.5));
  }

  const int consumed = std::min(mBuffered, int(p));
  mPosition = p - consumed;
  if (mTaps > 0 && mExact)
    mPosition = std::floor(mBuiltPhases * mPosition + 0.5) / mBuiltPhases;
  mBuffered -= consumed;
  if (mBuffered > 0 && consumed > 0)
    std::memmove(InputData(), InputData() + consumed, size_t(mBuffered) * sizeof(double));
  return count;
}
