#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "WDL/IPlug/util/SincResampler.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// The dialogue front end's set-up for an input rate.
void SetUpDialogue(SincResampler& r, double inRate, int taps, int phases) {
  r.SetMode(true, 1, taps, phases);
  r.SetFilter(1.0f, 0.707f);
  r.SetRates(inRate, 16000.0);
  r.Reset();
}

// Runs output-driven cycles of `want` outputs over a generator; returns all output and the
// count of every cycle.
template <typename Gen>
std::vector<double> RunCycles(SincResampler& r, int cycles, int want, Gen gen,
                        std::vector<int>* counts = nullptr) {
  std::vector<double> out;
  std::vector<double> block(static_cast<size_t>(want));
  long n = 0;
  for (int c = 0; c < cycles; ++c) {
    double* in = nullptr;
    const int need = r.PrepareInput(want, &in);
    EXPECT_GT(need, 0);
    for (int k = 0; k < need; ++k) in[k] = gen(n++);
    const int got = r.ProduceOutput(block.data(), need, want);
    if (counts) counts->push_back(got);
    out.insert(out.end(), block.begin(), block.begin() + got);
  }
  return out;
}

// Amplitude and phase-free level of one frequency over a stretch (single-bin DFT).
double ToneAmplitude(const std::vector<double>& x, size_t start, size_t length, double freq,
                     double rate) {
  double re = 0, im = 0;
  for (size_t n = 0; n < length; ++n) {
    const double w = 2 * kPi * freq * double(n) / rate;
    re += x[start + n] * std::cos(w);
    im -= x[start + n] * std::sin(w);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(length);
}
}  // namespace

TEST(SincResampler, DialogueRatesGiveExactlyTheRequestedOutputEveryCycle) {
  struct Case { double rate; int taps; int phases; bool exact; int builtPhases; };
  const Case cases[] = {
      {48000, 38, 19, true, 1},     {44100, 34, 17, false, 17}, {32000, 26, 13, true, 1},
      {96000, 76, 38, true, 1},     {22050, 22, 11, false, 11}, {88200, 72, 36, false, 36},
      {11025, 8, 4, false, 4},      {192000, 104, 52, true, 1},
  };
  for (const Case& c : cases) {
    SincResampler r;
    SetUpDialogue(r, c.rate, c.taps, c.phases);
    std::vector<int> counts;
    RunCycles(r, 400, 64, [](long n) { return std::sin(0.01 * double(n)); }, &counts);
    for (size_t i = 0; i < counts.size(); ++i) ASSERT_EQ(counts[i], 64) << c.rate << " cycle " << i;
    EXPECT_EQ(r.IsExactPhase(), c.exact) << c.rate;
    EXPECT_EQ(r.GetBuiltPhases(), c.builtPhases) << c.rate;
  }
}

// On exact phases, long cycles take the outputs several at a time and cycles of three outputs
// take them one by one: the stream must be the same to the last bit. (Interpolated phases carry
// a fractional position from cycle to cycle, so their streams depend on the cycle length.)
TEST(SincResampler, OutputsAreTheSameBitForBitWhateverTheCycleLength) {
  struct Case { double rate; int taps; int phases; };
  const Case cases[] = {{48000, 38, 19}, {32000, 26, 13}, {96000, 76, 38}, {192000, 104, 52}};
  auto noise = [](long n) {
    uint32_t x = static_cast<uint32_t>(n) * 2654435761u;
    x ^= x >> 15;
    return (static_cast<double>(x % 20001u) - 10000.0) / 10001.0;
  };
  for (const Case& c : cases) {
    SincResampler longCycles, shortCycles;
    SetUpDialogue(longCycles, c.rate, c.taps, c.phases);
    SetUpDialogue(shortCycles, c.rate, c.taps, c.phases);
    const std::vector<double> a = RunCycles(longCycles, 200, 64, noise);
    const std::vector<double> b = RunCycles(shortCycles, 200 * 64 / 3 + 1, 3, noise);
    ASSERT_GE(b.size(), a.size()) << c.rate;
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0) << c.rate << " output " << i << ": " << a[i] << " " << b[i];
  }
}

TEST(SincResampler, DownSampling48kUsesOneExactPhaseAndCutoff) {
  SincResampler r;
  SetUpDialogue(r, 48000, 38, 19);
  EXPECT_EQ(r.GetTaps(), 38);
  EXPECT_EQ(r.GetRatio(), 3.0);
  // The first request: 64 x 3 outputs' worth, minus the 18 zeros of filter history, + 4 + 38.
  double* in = nullptr;
  EXPECT_EQ(r.PrepareInput(64, &in), 64 * 3 - 18 + 4 + 38);
  std::vector<double> ones(64);
  for (int k = 0; k < 216; ++k) in[k] = 1.0;
  EXPECT_EQ(r.ProduceOutput(ones.data(), 216, 64), 64);
  EXPECT_TRUE(r.IsExactPhase());
  EXPECT_EQ(r.GetBuiltPhases(), 1);
  EXPECT_DOUBLE_EQ(r.GetBuiltCutoff(), 1.0 / 3.09);
  // Steady state: every later request is 64 x 3.
  EXPECT_EQ(r.PrepareInput(64, &in), 192);
  // The filter bank has unit gain at DC: a constant settles at 1.
  for (int k = 0; k < 192; ++k) in[k] = 1.0;
  EXPECT_EQ(r.ProduceOutput(ones.data(), 192, 64), 64);
  EXPECT_NEAR(ones[63], 1.0, 1e-3);

  // 44100 Hz interpolates between its 17 requested phases at cutoff 1 / (2.75625 x 1.03).
  SincResampler q;
  SetUpDialogue(q, 44100, 34, 17);
  RunCycles(q, 2, 64, [](long) { return 0.0; });
  EXPECT_FALSE(q.IsExactPhase());
  EXPECT_EQ(q.GetBuiltPhases(), 17);
  EXPECT_DOUBLE_EQ(q.GetBuiltCutoff(), 1.0 / (44100.0 / 16000.0 * 1.03));
}

TEST(SincResampler, SineKeepsFrequencyAndLevel) {
  struct Case { double rate; int taps; int phases; double freq; };
  const Case cases[] = {
      {48000, 38, 19, 1000}, {48000, 38, 19, 3000}, {44100, 34, 17, 1000},
      {44100, 34, 17, 440},  {11025, 8, 4, 1000},
  };
  for (const Case& c : cases) {
    SincResampler r;
    SetUpDialogue(r, c.rate, c.taps, c.phases);
    const double amp = 0.5;
    const auto out = RunCycles(r, 300, 64, [&](long n) {
      return amp * std::sin(2 * kPi * c.freq * double(n) / c.rate);
    });
    ASSERT_EQ(out.size(), 300u * 64u);
    // Skip the start-up, then measure 1 s of output at 16 kHz.
    const size_t start = 512, length = 16000 - 16000 % 1000;
    const double at = ToneAmplitude(out, start, length, c.freq, 16000.0);
    EXPECT_NEAR(20 * std::log10(at / amp), 0.0, 0.1) << c.rate << " " << c.freq;
    // Nothing leaks to neighbouring frequencies: the frequency is kept.
    EXPECT_LT(ToneAmplitude(out, start, length, c.freq * 1.05, 16000.0), amp * 0.01);
    EXPECT_LT(ToneAmplitude(out, start, length, c.freq * 0.95, 16000.0), amp * 0.01);
    // And the zero crossings count it: 2 per period.
    int crossings = 0;
    for (size_t n = start + 1; n < start + length; ++n)
      if ((out[n - 1] < 0) != (out[n] < 0)) ++crossings;
    EXPECT_NEAR(crossings, 2.0 * c.freq * double(length) / 16000.0, 2.0) << c.rate;
  }
  // A tone above the new Nyquist frequency is filtered out instead of folding back.
  SincResampler r;
  SetUpDialogue(r, 48000, 38, 19);
  const auto out = RunCycles(r, 250, 64, [](long n) { return std::sin(2 * kPi * 12000 * double(n) / 48000); });
  EXPECT_LT(ToneAmplitude(out, 512, 15000, 4000, 16000.0), 0.01);
}

TEST(SincResampler, LinearModeForGameVoices) {
  for (double hostRate : {44100.0, 48000.0, 96000.0, 22050.0}) {
    SincResampler r;
    r.SetMode(true, 2, 0, 0);
    r.SetFilter(0.693f, 0.707f);
    r.SetRates(32000, hostRate);
    r.Reset();
    std::vector<int> counts;
    const auto out = RunCycles(r, 100, 512, [](long n) { return std::sin(2 * kPi * 500 * double(n) / 32000); }, &counts);
    for (size_t i = 0; i < counts.size(); ++i) ASSERT_EQ(counts[i], 512) << hostRate << " " << i;
    const double a = ToneAmplitude(out, 4096, size_t(hostRate / 10) * 2, 500, hostRate);
    EXPECT_NEAR(a, 1.0, 0.05) << hostRate;
  }
}

TEST(SincResampler, FlushPadsWithZerosAndDropsTheirOutput) {
  SincResampler r;
  SetUpDialogue(r, 48000, 38, 19);
  RunCycles(r, 10, 64, [](long) { return 1.0; });
  double* in = nullptr;
  const int need = r.PrepareInput(64, &in);
  ASSERT_EQ(need, 192);
  // Only 30 more input samples: with the 42 still buffered the real input ends at index 71.
  // Output k is centred on input 3k + 18 (latency 38 / 2 - 1), so k = 0 .. 17 hold real
  // input and the 46 outputs the zeros alone would give are dropped.
  for (int k = 0; k < 30; ++k) in[k] = 1.0;
  std::vector<double> out(64, -7.0);
  const int got = r.ProduceOutput(out.data(), 30, 64);
  EXPECT_EQ(got, 18);
  for (int k = 0; k < got; ++k) EXPECT_GT(out[size_t(k)], 0.5) << k;

  // Bad calls stay inside the buffers.
  SincResampler b;
  EXPECT_EQ(b.ProduceOutput(out.data(), 1000, 64), 0);  // nothing requested yet
  EXPECT_EQ(b.ProduceOutput(nullptr, 0, 64), 0);
  b.SetRates(std::nan(""), -5);
  EXPECT_EQ(b.GetRatio(), 1.0);
  EXPECT_GE(b.PrepareInput(-3, &in), 0);
}

TEST(SincResampler, ResetRestartsTheStream) {
  SincResampler r;
  SetUpDialogue(r, 44100, 34, 17);
  auto gen = [](long n) { return std::sin(0.05 * double(n)); };
  const auto first = RunCycles(r, 20, 64, gen);
  r.Reset();
  const auto second = RunCycles(r, 20, 64, gen);
  EXPECT_EQ(first, second);
  // A mode change to linear releases the table.
  r.SetMode(true, 1, 2, 0);
  EXPECT_EQ(r.GetTaps(), 0);
  r.SetMode(true, 1, 9999, 99999);
  EXPECT_EQ(r.GetTaps(), 8192);
}

TEST(ResamplerLowPass, UnitGainAtDcAndDenormalsFlushed) {
  ResamplerLowPass lp;
  lp.SetParams(0.25, 0.707);
  std::vector<double> x(2000, 1.0);
  lp.Apply(x.data(), int(x.size()), 0);
  EXPECT_NEAR(x.back(), 1.0, 1e-9);
  // A decaying tail reaches exact zero rather than lingering as denormals.
  std::vector<double> z(200000, 0.0);
  z[0] = 1e-300;
  lp.Apply(z.data(), int(z.size()), 1);
  EXPECT_EQ(z.back(), 0.0);
  for (double v : z) ASSERT_TRUE(v == 0.0 || std::fpclassify(v) == FP_NORMAL);
  lp.Apply(z.data(), 10, 256);  // no such history set: nothing happens
}
