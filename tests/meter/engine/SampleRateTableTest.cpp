// Loudness and K-weighting across the sample rates a file or host can have, from 8 kHz up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "EngineTestHarness.h"
#include "meter/engine/RedesignBiquad.h"

namespace vtrtest {
namespace {

constexpr double kRates[] = {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

// Magnitude in dB of both K-weighting stages at frequency f.
double KWeightingDb(const ChannelFilterState& s, double f) {
  auto stage = [f](const BiquadCoefficients& c) {
    const double w = 2.0 * M_PI * f / c.rate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
  };
  return 20.0 * std::log10(stage(s.working1) * stage(s.working2));
}

// A stereo 1 kHz tone at -23 dBFS reads -23.0 LUFS (momentary, short-term and integrated) at
// every rate, within 0.02 LU of what it reads at 48 kHz.
TEST(SampleRateTable, OneKilohertzToneReadsTheSameAtEveryRate) {
  EngineRig reference(48000.0, kChannelLayoutStereo, 2);
  reference.Feed(ToneSequence(48000.0, 2, 1000.0, {{5.0, -23.0}}));
  const double at48k = reference.engine->integrated;
  EXPECT_NEAR(at48k, -23.0, 0.05);
  for (double rate : kRates) {
    EngineRig rig(rate, kChannelLayoutStereo, 2);
    rig.Feed(ToneSequence(rate, 2, 1000.0, {{5.0, -23.0}}));
    std::printf("%6.0f Hz: integrated %.3f, momentary %.3f, short-term %.3f LUFS\n", rate, rig.engine->integrated.Get(),
                rig.engine->momentary.Get(), rig.engine->shortTerm.Get());
    EXPECT_NEAR(rig.engine->integrated, at48k, 0.02) << rate;
    EXPECT_NEAR(rig.engine->momentary, at48k, 0.02) << rate;
    EXPECT_NEAR(rig.engine->shortTerm, at48k, 0.02) << rate;
  }
}

// The K-weighting at every rate follows the tabulated 48 kHz response across the band the rate
// holds (to 0.45 fs, at most 20 kHz): within 0.05 dB, and within 0.01 dB at 997 Hz.
TEST(SampleRateTable, KWeightingFollowsTheTabulatedResponse) {
  ChannelFilterState tabulated;
  tabulated.SetRate(48000.0);
  for (double rate : kRates) {
    ChannelFilterState f;
    f.SetRate(rate);
    EXPECT_NEAR(KWeightingDb(f, 997.0), KWeightingDb(tabulated, 997.0), 0.01) << rate;
    double worst = 0.0, at = 0.0;
    const double top = std::min(0.45 * rate, 20000.0);
    for (int i = 0; i <= 400; ++i) {
      const double hz = 20.0 * std::pow(top / 20.0, i / 400.0);
      const double d = KWeightingDb(f, hz) - KWeightingDb(tabulated, hz);
      if (std::fabs(d) > std::fabs(worst)) worst = d, at = hz;
    }
    EXPECT_LE(std::fabs(worst), 0.05) << rate << " Hz: " << worst << " dB at " << at << " Hz";
  }
}

}  // namespace
}  // namespace vtrtest
