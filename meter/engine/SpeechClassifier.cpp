#include "meter/engine/SpeechClassifier.h"
#include "WDL/IPlug/util/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<SpeechClassifier>, "the classifier state is a flat record");
static_assert(std::is_standard_layout_v<SpeechClassifier>, "the classifier state is a flat record");
static_assert(sizeof(SpeechClassifier) <= 65536, "the front end reserves 64 KiB per state");

const SpeechClassifier::Stump SpeechClassifier::kStumps[SpeechClassifier::kStumpCount] = {
    {0, 5.69455385f, +1.0f, 1.12380695f},   {3, 1.44406998f, +1.0f, 0.765697002f},
    {4, 0.844887018f, -1.0f, 0.412701011f}, {0, 5.80788183f, +1.0f, 0.426569998f},
    {6, 0.245440006f, -1.0f, 0.458907992f}, {5, 0.200921997f, -1.0f, 0.326310009f},
    {5, 0.196126997f, -1.0f, 0.292286992f}, {0, 5.82425022f, +1.0f, 0.306603998f},
    {4, 0.862523019f, -1.0f, 0.262362003f}, {1, -10.8856573f, +1.0f, 0.147119999f},
    {2, 6.04228401f, +1.0f, 0.0843140036f}, {0, 5.82088089f, +1.0f, 0.0779289976f},
    {5, 0.194203004f, -1.0f, 0.0465050004f}, {2, 5.97470903f, +1.0f, 0.101153001f},
    {0, 5.81880522f, +1.0f, 0.0239840001f}, {5, 0.194148004f, -1.0f, 0.0143210003f},
    {4, 0.866922975f, -1.0f, 0.045336999f}, {5, 0.194921002f, -1.0f, 0.0223340001f},
    {0, 5.82006788f, +1.0f, 0.0157769993f}, {4, 0.868066013f, -1.0f, 0.0191200003f},
};

namespace {

constexpr int kMaxTransform = 1024;

// Four (eight) floats handled as one vector: element-wise IEEE arithmetic, the same as four
// (eight) scalars.
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

// Read-only tables: the two Hamming windows with a half-sample offset and the twiddle factors of
// the largest transform (smaller sizes take every second or fourth entry).
struct ClassifierTables {
  float window512[512];
  float window1024[1024];
  // Twiddle factors of the stages of 8 points and more, each stage's run contiguous (the stage
  // with half-length h starts at h - 4): wr = cos(2 pi k / len), wi = -sin(2 pi k / len).
  float stageCos[kMaxTransform];
  float stageSin[kMaxTransform];
  // The pairs (i, j), i < j, that the bit-reversal permutation of each size swaps, in the order
  // the permutation meets them: size 256 first, then 512, then 1024.
  uint16_t swaps[120 + 240 + 496][2];
  int swapStart[3];
  int swapCount[3];

  ClassifierTables() {
    int used = 0;
    for (int s = 0; s < 3; ++s) {
      const int size = 256 << s;
      swapStart[s] = used;
      for (int i = 1, j = 0; i < size; ++i) {
        int bit = size >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
          swaps[used][0] = static_cast<uint16_t>(i);
          swaps[used][1] = static_cast<uint16_t>(j);
          ++used;
        }
      }
      swapCount[s] = used - swapStart[s];
    }
    const double twoPi = 6.283185307179586476925286766559;
    for (int n = 0; n < 512; ++n)
      window512[n] = (float)(0.54 - 0.46 * std::cos(twoPi * (n + 0.5) / 512.0));
    for (int n = 0; n < 1024; ++n)
      window1024[n] = (float)(0.54 - 0.46 * std::cos(twoPi * (n + 0.5) / 1024.0));
    for (int half = 4; half <= kMaxTransform / 2; half <<= 1) {
      const int stride = kMaxTransform / (2 * half);
      for (int k = 0; k < half; ++k) {
        stageCos[half - 4 + k] = (float)std::cos(twoPi * (k * stride) / kMaxTransform);
        stageSin[half - 4 + k] = (float)-std::sin(twoPi * (k * stride) / kMaxTransform);
      }
    }
  }
};

const ClassifierTables& Tables() {
  static const ClassifierTables tables;
  return tables;
}

// The butterfly stages of `first` up to `last` points (w = exp(-2 pi i k / len)) of a transform
// of `size` points, as many butterflies at a time as V holds floats (the stage's half length is
// a multiple of that); each lane's arithmetic is exactly that of one butterfly, multiplies and
// adds apart (no fused multiply-add). Inlined into its callers, so that a caller built for a
// wider instruction set runs it with that set.
template <typename V>
__attribute__((always_inline)) inline void Stages(float* re, float* im, int size, int first, int last,
                                                  const ClassifierTables& t) {
  constexpr int width = static_cast<int>(sizeof(V) / sizeof(float));
  for (int len = first; len <= last; len <<= 1) {
    const int half = len >> 1;
    const float* wrs = t.stageCos + (half - 4);
    const float* wis = t.stageSin + (half - 4);
    for (int start = 0; start < size; start += len) {
      float* ra = re + start;
      float* ia = im + start;
      float* rb = ra + half;
      float* ib = ia + half;
      for (int k = 0; k < half; k += width) {
        V wr, wi, br, bi, ar, ai;
        std::memcpy(&wr, wrs + k, sizeof(V));
        std::memcpy(&wi, wis + k, sizeof(V));
        std::memcpy(&br, rb + k, sizeof(V));
        std::memcpy(&bi, ib + k, sizeof(V));
        std::memcpy(&ar, ra + k, sizeof(V));
        std::memcpy(&ai, ia + k, sizeof(V));
        const V xr = br * wr - bi * wi;
        const V xi = br * wi + bi * wr;
        const V rbNew = ar - xr, ibNew = ai - xi, raNew = ar + xr, iaNew = ai + xi;
        std::memcpy(rb + k, &rbNew, sizeof(V));
        std::memcpy(ib + k, &ibNew, sizeof(V));
        std::memcpy(ra + k, &raNew, sizeof(V));
        std::memcpy(ia + k, &iaNew, sizeof(V));
      }
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VTR_CLASSIFIER_AVX 1
// The stages from 8 points on: four butterflies a vector at 8 points, eight from 16 points on.
__attribute__((target("avx"))) void WideStages(float* re, float* im, int size, const ClassifierTables& t) {
  Stages<Float4>(re, im, size, 8, 8, t);
  Stages<Float8>(re, im, size, 16, size, t);
}
#endif

// Slope of the level spectrum of one 512-sample half block.
void UpdateSlope(SpeechClassifier* s, const float* x, const ClassifierTables& t) {
  float sumAbs = 0.0f;
  float sum = 0.0f;
  float peak = 0.0f;
  for (int n = 0; n < 512; ++n) {
    const float a = std::fabs(x[n]);
    sumAbs += a;
    sum += x[n];
    if (a > peak) peak = a;
  }
  if (sumAbs < 5120.0f) {
    s->slopeHistory[s->slopePosition] = 0.0f;
    s->slopePosition = (s->slopePosition + 1) & 63;
    return;
  }
  const float mean = sum / 512.0f;
  s->peakHistory[s->peakPosition] = peak > 1.0f ? peak : 1.0f;
  s->peakPosition = (s->peakPosition + 1) & 15;
  float e = 1.0f;
  for (int i = 0; i < 16; ++i)
    if (s->peakHistory[i] > e) e = s->peakHistory[i];

  float* re = s->workRe;
  float* im = s->workIm;
  for (int n = 0; n < 512; ++n) {
    re[n] = (x[n] - mean) * t.window512[n] / e;
    im[n] = 0.0f;
  }
  SpeechClassifier::Transform(re, im, 512);
  float sumL = 0.0f;
  float sumKL = 0.0f;
  for (int k = 0; k < 256; ++k) {
    const float p = re[k] * re[k] + im[k] * im[k];
    const float level = p == 0.0f ? -120.0f : 10.0f * std::log10(p);
    sumL += level;
    sumKL += (float)k * level;
  }
  // 256 x sum(k^2) - (sum k)^2 over k = 0..255 is 357908480; sum k is 32640.
  const float slope = (256.0f * sumKL - sumL * 32640.0f) / 357908480.0f;
  s->slopeHistory[s->slopePosition] = slope;
  s->slopePosition = (s->slopePosition + 1) & 63;
}

float MeanSquare(const float* q) {
  float sum = 0.0f;
  for (int n = 0; n < 256; ++n) sum += q[n] * q[n];
  return sum / 256.0f;
}

float Variance(const float* q) {
  float sum = 0.0f;
  for (int n = 0; n < 256; ++n) sum += q[n];
  const float mean = sum / 256.0f;
  float dev = 0.0f;
  for (int n = 0; n < 256; ++n) {
    const float d = q[n] - mean;
    dev += d * d;
  }
  return dev / 256.0f;
}

// Sign changes of one quarter block: from "not negative" (sign 0) a sample below 0 counts and
// turns the state, from "negative" (sign 1) a sample above 0 does. Without branches: which of
// the two a sample meets depends on the state the sample before left.
float Crossings(const float* q, int32_t& sign) {
  int32_t count = 0;
  int32_t state = sign != 0 ? 1 : 0;
  for (int n = 0; n < 256; ++n) {
    const int32_t below = q[n] < 0.0f ? 1 : 0;
    const int32_t above = q[n] > 0.0f ? 1 : 0;
    const int32_t flips = state != 0 ? above : below;
    count += flips;
    state ^= flips;
  }
  sign = state;
  return (float)count;
}

// Spectral flux of the whole frame against the previous frame's magnitudes.
void UpdateFlux(SpeechClassifier* s, const float* x, const ClassifierTables& t) {
  float peak = 0.0f;
  for (int n = 0; n < 1024; ++n) {
    const float a = std::fabs(x[n]);
    if (a > peak) peak = a;
  }
  const float a = peak > 1.0f ? peak : 1.0f;
  float* re = s->workRe;
  float* im = s->workIm;
  for (int n = 0; n < 1024; ++n) {
    re[n] = x[n] / a * t.window1024[n];
    im[n] = 0.0f;
  }
  SpeechClassifier::Transform(re, im, 1024);
  // The magnitudes overwrite the real parts of bins 0..511.
  float sumPrevious = 0.0f;
  float sumCurrent = 0.0f;
  for (int k = 0; k < 512; ++k) {
    const float p = re[k] * re[k] + im[k] * im[k];
    const float m = p == 0.0f ? 0.0f : std::sqrt(p);
    re[k] = m;
    sumPrevious += s->previousMagnitudes[k] * s->previousMagnitudes[k];
    sumCurrent += m * m;
  }
  const float meanPower = (sumPrevious + sumCurrent) / 1024.0f;
  const float g = meanPower > 0.0f ? std::sqrt(meanPower) : 1.0f;
  float flux = 0.0f;
  for (int k = 7; k <= 499; ++k) {
    const float d = (re[k] - s->previousMagnitudes[k]) / g;
    flux += d * d;
  }
  std::memcpy(s->previousMagnitudes, re, sizeof(s->previousMagnitudes));
  s->fluxHistory[s->fluxPosition] = flux;
  s->fluxPosition = (s->fluxPosition + 1) & 31;
}

float FluxLevel(const SpeechClassifier* s) {
  float sum = 0.0f;
  for (int i = 0; i < 32; ++i) sum += s->fluxHistory[i];
  const float mean = sum / 32.0f;
  return mean > 0.0f ? std::log(mean) : 0.0f;
}

float SlopeSkew(const SpeechClassifier* s) {
  float sum = 0.0f;
  for (int i = 0; i < 64; ++i) sum += s->slopeHistory[i];
  const float mean = sum / 64.0f;
  float cube = 0.0f;
  for (int i = 0; i < 64; ++i) {
    const float d = s->slopeHistory[i] - mean;
    cube += d * d * d;
  }
  const float m3 = std::fabs(cube / 64.0f);
  return m3 > 0.0f ? std::log(m3) : 0.0f;
}

float EnergyDips(const SpeechClassifier* s) {
  const float* e = s->energyHistoryB;
  float sum = 0.0f;
  for (int i = 0; i < 128; ++i) sum += e[i];
  const float m = sum / 128.0f;
  int count = 0;
  for (int k = 0; k < 127; ++k)
    if (4.0f * e[k] > m && m > 4.0f * e[k + 1]) ++count;
  return (float)count;
}

float CrossingSkewness(const SpeechClassifier* s) {
  const float* c = s->crossingHistoryB;
  float sum = 0.0f;
  for (int i = 0; i < 128; ++i) sum += c[i];
  const float mean = sum / 128.0f;
  float s2 = 0.0f;
  float s3 = 0.0f;
  for (int i = 0; i < 128; ++i) {
    const float d = c[i] - mean;
    s2 += d * d;
    s3 += d * d * d;
  }
  const float m2 = s2 / 128.0f;
  const float m3 = s3 / 128.0f;
  if (!(std::fabs(m3) > 0.0f) || !(m2 > 0.0f)) return 0.0f;
  return m3 / (std::sqrt(m2) * m2);
}

float CrossingMedianRatio(SpeechClassifier* s) {
  float* v = s->crossingScratch;
  std::memcpy(v, s->crossingHistoryA, sizeof(s->crossingScratch));
  // The 64th and 65th largest counts (entries 63 and 64 in descending order): the 64th by a
  // partial selection, the 65th the largest of those it leaves below. The counts are whole
  // numbers, never NaN, so these are the values a full sort puts there.
  std::nth_element(v, v + 63, v + 128, [](float a, float b) { return a > b; });
  v[64] = *std::max_element(v + 64, v + 128);
  float sum = 0.0f;
  for (int i = 0; i < 128; ++i) sum += s->crossingHistoryA[i];
  const float mean = sum / 128.0f;
  if (mean == 0.0f) return 0.0f;
  const float median = (v[63] + v[64]) / 2.0f;
  return median / mean;
}

// Autocorrelation of the first half of re (the rest zero) through two transforms; the result is
// left in re.
void Autocorrelate(float* re, float* im, int size) {
  SpeechClassifier::Transform(re, im, size);
  for (int k = 0; k < size; ++k) {
    re[k] = re[k] * re[k] + im[k] * im[k];
    im[k] = 0.0f;
  }
  SpeechClassifier::Transform(re, im, size);
}

float VarianceRhythm(SpeechClassifier* s) {
  const float* v = s->varianceHistory;
  float sum = 0.0f;
  for (int i = 0; i < 128; ++i) sum += v[i];
  const float mu = sum / 128.0f;
  if (!(mu > 0.0f)) return 0.0f;
  float* re = s->workRe;
  float* im = s->workIm;
  float normalisedSum = 0.0f;
  for (int k = 0; k < 128; ++k) {
    re[k] = v[(s->variancePosition + k) & 127] / mu;
    normalisedSum += re[k];
  }
  const float normalisedMean = normalisedSum / 128.0f;
  for (int k = 0; k < 128; ++k) re[k] -= normalisedMean;
  for (int k = 128; k < 256; ++k) re[k] = 0.0f;
  for (int k = 0; k < 256; ++k) im[k] = 0.0f;
  Autocorrelate(re, im, 256);
  float smoothed[128];
  for (int k = 0; k < 128; ++k) {
    smoothed[k] = re[k] + 0.5f * s->previousLagsA[k] + 0.25f * s->previousLagsB[k];
    s->previousLagsB[k] = s->previousLagsA[k];
    s->previousLagsA[k] = re[k];
  }
  if (smoothed[0] == 0.0f) return 0.0f;
  float best = 0.0f;
  for (int k = 10; k < 128; ++k)
    if (smoothed[k] > best) best = smoothed[k];
  return best / smoothed[0];
}

float EnergyRhythm(SpeechClassifier* s) {
  float* re = s->workRe;
  float* im = s->workIm;
  for (int k = 0; k < 128; ++k) re[k] = s->olderEnergiesA[k];
  for (int k = 0; k < 128; ++k) re[128 + k] = s->energyHistoryA[(s->energyPositionA + k) & 127];
  float sum = 0.0f;
  for (int k = 0; k < 256; ++k) sum += re[k];
  const float mean = sum / 256.0f;
  for (int k = 0; k < 256; ++k) re[k] -= mean;
  for (int k = 256; k < 512; ++k) re[k] = 0.0f;
  for (int k = 0; k < 512; ++k) im[k] = 0.0f;
  Autocorrelate(re, im, 512);
  float result = 0.0f;
  if (re[0] > 0.0f) {
    float best = 0.0f;
    for (int k = 30; k < 256; ++k)
      if (re[k] > best) best = re[k];
    result = best / re[0];
  }
  // Keep the 128 energies before the ring's oldest: the 32 oldest ring entries are about to be
  // overwritten by the next eight blocks.
  std::memmove(s->olderEnergiesA, s->olderEnergiesA + 32, 96 * sizeof(float));
  for (int k = 0; k < 32; ++k) s->olderEnergiesA[96 + k] = s->energyHistoryA[(s->energyPositionA + k) & 127];
  return result;
}

// A silent block once silence has settled: the 2048-sample input ring, the frame and every
// history hold zeros, the features of an evaluation are all 0 and the votes all hold their one
// score, so the full analysis would write each value back as it was. Only the positions move
// and the evaluation count runs on (the transforms' work area is rewritten before every use).
int32_t SettledSilentBlock(SpeechClassifier* s) {
  s->inputWritePosition = (s->inputWritePosition + SpeechClassifier::kBlockLength) & 2047;
  s->inputReadPosition = (s->inputReadPosition + SpeechClassifier::kBlockLength) & 2047;
  s->slopePosition = (s->slopePosition + 2) & 63;
  s->energyPositionA = (s->energyPositionA + 4) & 127;
  s->energyPositionB = (s->energyPositionB + 4) & 127;
  s->variancePosition = (s->variancePosition + 4) & 127;
  s->fluxPosition = (s->fluxPosition + 1) & 31;
  s->crossingPositionA = (s->crossingPositionA + 4) & 127;
  s->crossingPositionB = (s->crossingPositionB + 4) & 127;
  s->blockCounter += 1;
  if (s->blockCounter != 8) return s->lastDecision;
  s->votePosition = (s->votePosition + 1) & 3;
  s->blockCounter = 0;
  return s->lastDecision;
}

}  // namespace

bool SpeechClassifier::Transform(float* re, float* im, int size) {
  if (size != 256 && size != 512 && size != 1024) return false;
  const ClassifierTables& t = Tables();
  // Bit-reversal permutation, from the table of its swaps.
  const int which = size == 256 ? 0 : (size == 512 ? 1 : 2);
  const uint16_t(*swap)[2] = t.swaps + t.swapStart[which];
  for (int n = 0; n < t.swapCount[which]; ++n) {
    const int i = swap[n][0];
    const int j = swap[n][1];
    std::swap(re[i], re[j]);
    std::swap(im[i], im[j]);
  }
  // The first two stages need no twiddle factors (w = 1, and w = 1, -i).
  for (int a = 0; a < size; a += 2) {
    const float xr = re[a + 1];
    const float xi = im[a + 1];
    re[a + 1] = re[a] - xr;
    im[a + 1] = im[a] - xi;
    re[a] += xr;
    im[a] += xi;
  }
  for (int a = 0; a < size; a += 4) {
    float xr = re[a + 2];
    float xi = im[a + 2];
    re[a + 2] = re[a] - xr;
    im[a + 2] = im[a] - xi;
    re[a] += xr;
    im[a] += xi;
    // b x (-i) = (im b, -re b)
    xr = im[a + 3];
    xi = -re[a + 3];
    re[a + 3] = re[a + 1] - xr;
    im[a + 3] = im[a + 1] - xi;
    re[a + 1] += xr;
    im[a + 1] += xi;
  }
  // The other stages: four butterflies a vector, or eight where the processor has AVX.
#if VTR_CLASSIFIER_AVX
  if (CpuHasAvx()) {
    WideStages(re, im, size, t);
    return true;
  }
#endif
  Stages<Float4>(re, im, size, 8, size, t);
  return true;
}

float SpeechClassifier::Score(const float* f) {
  float score = 0.0f;
  for (const Stump& stump : kStumps) {
    const float side = (f[stump.feature] - stump.threshold < 0.0f) ? -1.0f : 1.0f;
    score += side * stump.polarity * stump.weight;
  }
  return score;
}

int32_t SpeechClassifier::Init(SpeechClassifier* s) {
  (void)Tables();
  s->blockCounter = -24;
  s->lastDecision = -1;
  for (float& p : s->peakHistory) p = 32768.0f;
  s->inputWritePosition = 32;
  s->inputReadPosition = 0;
  return 0;
}

int32_t SpeechClassifier::ProcessBlock(SpeechClassifier* s, double* block, const double* workspace) {
  const ClassifierTables& t = Tables();

  double largest = 0.0;
  for (int n = 0; n < kBlockLength; ++n) {
    block[n] *= 32768.0;
    const double a = std::fabs(block[n]);
    if (a > largest) largest = a;
  }
  const double* source = block;
  const bool silent = !(largest >= 1.0);
  if (silent) {
    if (workspace) {
      source = workspace;
    } else {
      std::memset(block, 0, kBlockLength * sizeof(double));
    }
    if (s->silentBlocks >= kSettledSilence) return SettledSilentBlock(s);
    s->silentBlocks += 1;
  } else {
    s->silentBlocks = 0;
  }

  for (int n = 0; n < kBlockLength; ++n) {
    s->inputRing[s->inputWritePosition] = (float)source[n];
    s->inputWritePosition = (s->inputWritePosition + 1) & 2047;
  }
  for (int n = 0; n < kBlockLength; ++n) {
    s->frame[n] = s->inputRing[s->inputReadPosition];
    s->inputReadPosition = (s->inputReadPosition + 1) & 2047;
  }

  const float* x = s->frame;
  UpdateSlope(s, x, t);
  UpdateSlope(s, x + 512, t);
  // Both energy histories take the same mean squares: each is computed once.
  for (int q = 0; q < 4; ++q) {
    const float energy = MeanSquare(x + 256 * q);
    s->energyHistoryA[s->energyPositionA] = energy;
    s->energyPositionA = (s->energyPositionA + 1) & 127;
    s->energyHistoryB[s->energyPositionB] = energy;
    s->energyPositionB = (s->energyPositionB + 1) & 127;
  }
  for (int q = 0; q < 4; ++q) {
    s->varianceHistory[s->variancePosition] = Variance(x + 256 * q);
    s->variancePosition = (s->variancePosition + 1) & 127;
  }
  UpdateFlux(s, x, t);
  // The two crossing counters see the same frames; while their sign states agree (as they do
  // from a zero-filled start) they count alike, so each quarter is counted once.
  const bool sameSign = s->crossingSignA == s->crossingSignB;
  for (int q = 0; q < 4; ++q) {
    const float crossings = Crossings(x + 256 * q, s->crossingSignA);
    s->crossingHistoryA[s->crossingPositionA] = crossings;
    s->crossingPositionA = (s->crossingPositionA + 1) & 127;
    s->crossingHistoryB[s->crossingPositionB] = sameSign ? crossings : Crossings(x + 256 * q, s->crossingSignB);
    s->crossingPositionB = (s->crossingPositionB + 1) & 127;
  }
  if (sameSign) s->crossingSignB = s->crossingSignA;

  s->blockCounter += 1;
  if (s->blockCounter != 8) return s->lastDecision;

  // Evaluation order matters for the features that carry state from one evaluation to the next.
  s->features[1] = SlopeSkew(s);
  s->features[6] = EnergyRhythm(s);
  s->features[2] = EnergyDips(s);
  s->features[5] = VarianceRhythm(s);
  s->features[0] = FluxLevel(s);
  s->features[4] = CrossingMedianRatio(s);
  s->features[3] = CrossingSkewness(s);

  const float score = Score(s->features);
  s->voteHistory[s->votePosition] = score;
  s->votePosition = (s->votePosition + 1) & 3;
  const float votes = s->voteHistory[0] + s->voteHistory[1] + s->voteHistory[2] + s->voteHistory[3];
  s->lastDecision = votes < 0.0f ? 0 : 1;
  s->blockCounter = 0;
  return s->lastDecision;
}
