#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "meter/engine/TruePeakInterpolator.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

double ToDb(double v) { return 20.0 * std::log10(v); }

// |H| of the 124 base values at a frequency given as a fraction of the input sample rate (the
// filter runs at four times that rate).
double BaseMagnitude(double fractionOfInputRate)
{
  const double w = 2.0 * kPi * fractionOfInputRate / 4.0;
  std::complex<double> h = 0.0;
  for (int n = 0; n < 124; ++n)
    h += kTruePeakFullFilterBase[n] * std::polar(1.0, -w * n);
  return std::abs(h);
}

// The defining formula, written plainly over a history of its own: y_p = sum over k of
// table[4k + p] x[newest - (T - 1) + k], result max(|y_p|, |x|).
struct ReferenceTruePeak
{
  std::vector<double> history;
  double Process(double x, const double* table, int taps)
  {
    history.push_back(x);
    double peak = std::fabs(x);
    for (int p = 0; p < 4; ++p)
    {
      double y = 0.0;
      for (int k = 0; k < taps; ++k)
      {
        const long idx = static_cast<long>(history.size()) - taps + k;
        y += table[4 * k + p] * (idx >= 0 ? history[static_cast<std::size_t>(idx)] : 0.0);
      }
      peak = std::max(peak, std::fabs(y));
    }
    return peak;
  }
};

// Largest output over samples [skip, n) of a quarter-rate full-scale sine with the given phase.
double QuarterRateSinePeak(TruePeakInterpolator& tp, double phaseDegrees, int n, int skip, double* samplePeak)
{
  double best = 0.0;
  *samplePeak = 0.0;
  for (int i = 0; i < n; ++i)
  {
    const double x = std::sin(kPi / 2.0 * i + phaseDegrees * kPi / 180.0);
    const double r = tp.Process(x);
    if (i >= skip)
    {
      best = std::max(best, r);
      *samplePeak = std::max(*samplePeak, std::fabs(x));
    }
  }
  return best;
}

TEST(TruePeakInterpolator, StartsInSampleMagnitudeModeUntilTheModeIsSet)
{
  auto tp = std::make_unique<TruePeakInterpolator>();
  EXPECT_EQ(tp->TapsPerPhase(), 0);
  EXPECT_FALSE(tp->IsEco());
  EXPECT_EQ(tp->Position(), -1);
  for (double x : {0.0, -0.5, 0.25, -1.5, 1e-9, 0.0})
    EXPECT_EQ(tp->Process(x), std::fabs(x));
  tp->SetEco(false);
  EXPECT_EQ(tp->TapsPerPhase(), 31);
  tp->SetEco(true);
  EXPECT_EQ(tp->TapsPerPhase(), 12);
  EXPECT_TRUE(tp->IsEco());
}

// Complex response of phase p of a tap-major table (31 taps per phase) at a frequency given as a
// fraction of the input rate, with its ideal delay taken out: 1 for a perfect fractional delay.
std::complex<double> PhaseDeviation(const double* table, int p, double fractionOfInputRate)
{
  // The prototype is centred on entry 61: phase p reads the input 30 - (61 - p) / 4 samples back.
  const double delay = 30.0 - (61.0 - p) / 4.0;
  const double w = 2.0 * kPi * fractionOfInputRate;
  std::complex<double> g = 0.0;
  for (int k = 0; k < 31; ++k)
    g += table[4 * k + p] * std::polar(1.0, -w * (30 - k));
  return g * std::polar(1.0, w * delay);
}

TEST(TruePeakInterpolator, FullFilterTable)
{
  const double* b = kTruePeakFullFilterBase;
  double sum = 0.0;
  for (int m = 0; m < 124; ++m)
    sum += b[m];
  for (int m = 0; m <= 122; ++m)
    EXPECT_EQ(b[m], b[122 - m]) << "symmetric about entry 61 at " << m;
  EXPECT_EQ(b[123], 0.0);
  EXPECT_NEAR(sum, 1.0, 1e-15);

  TruePeakInterpolator tp;
  for (int i = 0; i < 124; ++i)
    EXPECT_EQ(tp.FullFilter()[i], 4.0 * b[i]);
  // DC gain of each phase (entries 4k + p): 1 within the passband ripple.
  for (int p = 0; p < 4; ++p)
  {
    double gain = 0.0;
    for (int k = 0; k < 31; ++k)
      gain += tp.FullFilter()[4 * k + p];
    EXPECT_NEAR(ToDb(gain), 0.0, 0.01) << "phase " << p;
  }
}

TEST(TruePeakInterpolator, FullFilterResponse)
{
  // Every phase, as a fractional delay of 0, 1/4, 1/2 or 3/4 of a sample, within 0.01 dB in
  // magnitude (and as close in phase) up to 0.4 fs.
  TruePeakInterpolator tp;
  for (int p = 0; p < 4; ++p)
  {
    double worstDb = 0.0, worstDeviation = 0.0;
    for (int i = 0; i <= 4000; ++i)
    {
      const std::complex<double> d = PhaseDeviation(tp.FullFilter(), p, 0.4 * i / 4000.0);
      worstDb = std::max(worstDb, std::fabs(ToDb(std::abs(d))));
      worstDeviation = std::max(worstDeviation, std::abs(d - 1.0));
    }
    EXPECT_LE(worstDb, 0.0101) << "phase " << p;
    EXPECT_LE(worstDeviation, 0.00116) << "phase " << p;
    // Above 0.4 fs no phase amplifies: content near the Nyquist frequency never reads high.
    double top = -1e9;
    for (int i = 0; i <= 1000; ++i)
      top = std::max(top, ToDb(std::abs(PhaseDeviation(tp.FullFilter(), p, 0.4 + 0.1 * i / 1000.0))));
    EXPECT_LE(top, 0.021) << "phase " << p;
  }
  // Half the input rate: the two images meeting there add up to exactly 0 dB.
  EXPECT_NEAR(ToDb(BaseMagnitude(0.5)), -6.0206, 0.001);
  double stopMax = -1e9;
  for (int i = 5600; i <= 20000; ++i)
    stopMax = std::max(stopMax, ToDb(BaseMagnitude(i / 10000.0)));
  EXPECT_LE(stopMax, -64.9) << "attenuation from 0.56 fs to 2 fs";
}

TEST(TruePeakInterpolator, EcoFilterIsTheAnnexTwoTable)
{
  TruePeakInterpolator tp;
  const double phase0[12] = {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000,
                             -0.0594482421875, 0.1373291015625, 0.9721679687500, -0.1022949218750,
                             0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500};
  const double phase1[12] = {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250,
                             -0.1665039062500, 0.4650878906250, 0.7797851562500, -0.2003173828125,
                             0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375};
  for (int k = 0; k < 12; ++k)
  {
    EXPECT_EQ(tp.EcoFilter()[4 * k + 0], phase0[k]);
    EXPECT_EQ(tp.EcoFilter()[4 * k + 1], phase1[k]);
    EXPECT_EQ(tp.EcoFilter()[4 * k + 2], phase1[11 - k]);
    EXPECT_EQ(tp.EcoFilter()[4 * k + 3], phase0[11 - k]);
  }
}

TEST(TruePeakInterpolator, QuarterRateSineCases)
{
  struct Case
  {
    bool eco;
    double phase;
    double sampleDb;
    double lowDb, highDb;
  };
  const Case cases[] = {
    {false, 0.0, 0.0, -0.01, 0.01},
    {true, 0.0, 0.0, -0.01, 0.01},
    {true, 45.0, -3.0103, 0.04, 0.06},  // +0.05 dBTP
    {false, 45.0, -3.0103, -0.02, 0.02},  // the crest lies halfway: phase 3 meets it
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "eco " << c.eco << " phase " << c.phase);
    TruePeakInterpolator tp;
    tp.SetEco(c.eco);
    double samplePeak = 0.0;
    const double truePeak = QuarterRateSinePeak(tp, c.phase, 2000, 64, &samplePeak);
    EXPECT_NEAR(ToDb(samplePeak), c.sampleDb, 0.001);
    EXPECT_GE(ToDb(truePeak), c.lowDb);
    EXPECT_LE(ToDb(truePeak), c.highDb);
  }
}

TEST(TruePeakInterpolator, ImpulseAfterSilence)
{
  for (bool eco : {false, true})
  {
    SCOPED_TRACE(eco);
    TruePeakInterpolator tp;
    tp.SetEco(eco);
    const int taps = tp.TapsPerPhase();
    const double* table = eco ? tp.EcoFilter() : tp.FullFilter();
    const double largest = std::fabs(*std::max_element(table, table + 4 * taps, [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(tp.Process(0.0), 0.0);
    EXPECT_EQ(tp.Process(1.0), 1.0) << "never below |x|";
    double after = 0.0;
    for (int i = 0; i < taps + 5; ++i)
      after = std::max(after, tp.Process(0.0));
    EXPECT_EQ(after, largest) << "the impulse meets every coefficient once";
    EXPECT_NEAR(largest, eco ? 0.9721679687500 : 0.9993, 0.0005);
  }
}

TEST(TruePeakInterpolator, MatchesTheDefiningFormulaExactlyWhileTheModeSwitches)
{
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  TruePeakInterpolator tp;
  ReferenceTruePeak ref;
  tp.SetEco(false);
  for (int i = 0; i < 5000; ++i)
  {
    // Switch every 97 samples: the ring carries over, so the new filter sees the old samples.
    if (i % 97 == 0)
      tp.SetEco(!tp.IsEco());
    const double x = dist(rng) * (i % 13 == 0 ? 8.0 : 1.0);
    const double* table = tp.IsEco() ? tp.EcoFilter() : tp.FullFilter();
    const double want = ref.Process(x, table, tp.TapsPerPhase());
    ASSERT_EQ(tp.Process(x), want) << "sample " << i;
    ASSERT_EQ(tp.Position(), i % 32);
  }
}

TEST(TruePeakInterpolator, ResetClearsTheRingAndKeepsTheMode)
{
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  TruePeakInterpolator used;
  used.SetEco(true);
  for (int i = 0; i < 77; ++i)
    used.Process(dist(rng));
  used.Reset();
  EXPECT_EQ(used.Position(), -1);
  EXPECT_TRUE(used.IsEco());
  TruePeakInterpolator fresh;
  fresh.SetEco(true);
  for (int i = 0; i < 100; ++i)
  {
    const double x = dist(rng);
    ASSERT_EQ(used.Process(x), fresh.Process(x)) << i;
  }
}
} // namespace
