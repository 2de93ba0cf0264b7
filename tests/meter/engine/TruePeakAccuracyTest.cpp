// True peak of steady tones against their analytic peak, through the whole engine (batched
// filter runs, 10 ms maxima, dBTP conversion), at the rates users meet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "EngineTestHarness.h"

namespace vtrtest {
namespace {

// A cosine of amplitude `amplitude` whose crests fall `offset` samples after sample indexes
// that are multiples of the period (frequency = rate x fraction), with 10 ms raised-cosine
// fades; every channel alike. With `asFloat` the samples are rounded to 32-bit floats first.
Signal OffsetTone(double rate, int channels, double fraction, double offset, double amplitude, double seconds,
                  bool asFloat = false) {
  Signal s(rate, channels);
  const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
  const size_t fade = static_cast<size_t>(0.01 * rate);
  for (auto& c : s.channels) {
    c.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
      const size_t edge = std::min(i, frames - 1 - i);
      const double g = edge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / fade) : 1.0;
      const double x = amplitude * g * std::cos(2.0 * std::numbers::pi * fraction * (static_cast<double>(i) - offset));
      c[i] = asFloat ? static_cast<double>(static_cast<float>(x)) : x;
    }
  }
  return s;
}

double MeasuredTruePeak(const Signal& s, bool eco) {
  EngineRig rig(s.rate, kChannelLayoutStereo, s.ChannelCount(), eco);
  rig.Feed(s);
  return rig.engine->truePeakMax;
}

// Tones from fs/24 to 0.4 fs with their crests on a sample, a quarter and half a sample away.
// The default filter reads within 0.05 dB of the analytic peak; eco mode within the bound its
// interface states (0.45 dB low, 0.25 dB high).
TEST(TruePeakAccuracy, TonesBetweenSamplesReadTheirAnalyticPeak) {
  const double fractions[] = {1.0 / 24, 1.0 / 12, 1.0 / 8, 1.0 / 6, 0.2, 0.25, 0.3, 1.0 / 3, 0.4};
  const double offsets[] = {0.0, 0.25, 0.5};
  const double amplitude = 0.5;
  const double expected = 20.0 * std::log10(amplitude);
  double worst[2] = {0.0, 0.0};
  double highest[2] = {-1.0, -1.0};
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (double f : fractions) {
      for (double offset : offsets) {
        const Signal s = OffsetTone(rate, 2, f, offset, amplitude, 0.25);
        for (bool eco : {false, true}) {
          const double error = MeasuredTruePeak(s, eco) - expected;
          const int m = eco ? 1 : 0;
          worst[m] = std::min(worst[m], error);
          highest[m] = std::max(highest[m], error);
          const double low = eco ? -0.45 : -0.05;
          const double high = eco ? 0.25 : 0.05;
          EXPECT_GE(error, low) << rate << " Hz, " << f << " fs, crest " << offset << (eco ? " eco" : "");
          EXPECT_LE(error, high) << rate << " Hz, " << f << " fs, crest " << offset << (eco ? " eco" : "");
        }
      }
    }
  }
  std::printf("true-peak error: default %+.3f .. %+.3f dB, eco %+.3f .. %+.3f dB\n", worst[0], highest[0], worst[1],
              highest[1]);
}

// A float32 stereo 48 kHz sine at fs/6 whose crests fall halfway between samples, 2 s with
// 10 ms fades, peak 0.5: -6.02 dBTP.
TEST(TruePeakAccuracy, SixthOfTheRateHalfwayReadsMinusSixPointZeroTwo) {
  const Signal s = OffsetTone(48000.0, 2, 1.0 / 6, 0.5, 0.5, 2.0, true);
  EXPECT_NEAR(MeasuredTruePeak(s, false), -6.0206, 0.01);
}

}  // namespace
}  // namespace vtrtest
