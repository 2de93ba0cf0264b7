// The engine against an independent brute-force reference of the loudness definitions
// (ReferenceLoudness.h) on programme-like material a few minutes long: steady and strongly
// level-modulated pink noise, level steps and speech-like bursts with silences, in stereo and
// 5.1. The published test signals check single figures; these check that the engine's running
// computation (gating sums, sorted range set, float history) lands where the definitions do
// on long, varied material, both in its live readouts and in the recalculation over the whole
// history that the exporters read. A quiet ending that lowers the gates until earlier
// passages count, and a clip only a few windows long, check that the live results follow
// every block (not only those above the gate) and that the first whole 3 s window counts.
//
// Tolerances. Integrated loudness and the two maxima: 0.05 LU. Loudness range: 0.1 LU. On
// every case the engine agrees with the reference to within 0.004 LU,
// and to within 1e-5 LU once the reference uses the engine's surround weight: the engine
// weights surrounds by exactly +1.5 dB (power 1.41254), the recommendation's table by 1.41,
// which moves a 5.1 result by up to 0.008 LU (0.003 LU measured). The engine stores powers as
// 32-bit floats (about 1e-6 LU) and picks the range percentiles by the same rounded index as
// the reference; a percentile interpolated between neighbouring windows instead would differ
// by up to 0.04 LU on these signals, so 0.1 LU leaves room for that and still catches a
// window or a gate out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestHarness.h"
#include "ReferenceLoudness.h"
#include "kit/SpeechSignals.h"

namespace vtrtest {
namespace {

constexpr double kRate = 48000.0;
constexpr ChannelLayoutId kLayout51 = 3;  // "5.1 ITU": L R C LFE Ls Rs

// Deterministic uniform white noise in [-1, 1) (64-bit xorshift*).
struct White {
  uint64_t state;
  double Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t v = state * 2685821657736338717ull;
    return static_cast<double>(v >> 11) / 4503599627370496.0 - 1.0;
  }
};

// Independent pink noise (-20 dBFS RMS) on every channel, channel c at gain(t, c) (an
// amplitude factor).
Signal ShapedPink(int channels, double seconds, uint32_t seed, const std::function<double(double, int)>& gain) {
  Signal s(kRate, channels);
  const size_t frames = static_cast<size_t>(std::llround(seconds * kRate));
  for (int c = 0; c < channels; ++c) {
    auto& out = s.channels[static_cast<size_t>(c)];
    out = PinkNoise(frames, -20.0, seed * 31 + static_cast<uint32_t>(c));
    for (size_t i = 0; i < frames; ++i) out[i] *= gain(static_cast<double>(i) / kRate, c);
  }
  return s;
}

double Db(double db) { return std::pow(10.0, db / 20.0); }

// Amplitude tremolo of `depth` (0.9 = 90 %) at `hz`: 1 + depth sin(2 pi hz t + phase).
double Tremolo(double t, double hz, double depth, double phase = 0.0) {
  return 1.0 + depth * std::sin(2.0 * std::numbers::pi * hz * t + phase);
}

// Piecewise-constant levels (dB per section of `seconds`), switched with 5 ms ramps.
std::function<double(double, int)> Steps(std::vector<std::pair<double, double>> sections) {
  return [sections](double t, int) {
    double start = 0.0;
    double previous = sections.front().second;
    for (const auto& [seconds, db] : sections) {
      if (t < start + seconds) {
        const double ramp = std::min(1.0, (t - start) / 0.005);
        return Db(previous + (db - previous) * ramp);
      }
      start += seconds;
      previous = db;
    }
    return Db(sections.back().second);
  };
}

// Speech-like material: bursts ("phrases") of 0.4 .. 3 s of noise whose amplitude follows a
// syllable rhythm of about 4 Hz, separated by pauses of 0.15 .. 2 s of digital silence, with
// the phrase level wandering over about 12 dB. Laid out per channel by `mix` (channel gains
// for the phrase track); `bedDb` adds a steady pink
// bed, in dB against the -20 dBFS RMS of ShapedPink, per channel (-1000 for none).
Signal SpeechBursts(int channels, double seconds, uint32_t seed, const std::vector<double>& mix,
                    const std::vector<double>& bedDb) {
  const size_t frames = static_cast<size_t>(std::llround(seconds * kRate));
  std::vector<double> envelope(frames, 0.0);
  White layout{seed + 77};
  size_t i = static_cast<size_t>(0.3 * kRate);
  while (i < frames) {
    const size_t phrase = static_cast<size_t>((0.4 + 1.3 * (layout.Next() + 1.0)) * kRate);
    const double level = Db(-6.0 * (layout.Next() + 1.0));
    const double syllable = 3.0 + 1.5 * (layout.Next() + 1.0);
    for (size_t k = 0; k < phrase && i + k < frames; ++k) {
      const double t = static_cast<double>(k) / kRate;
      const double s = std::sin(std::numbers::pi * syllable * t);
      envelope[i + k] = level * (0.15 + 0.85 * s * s);
    }
    i += phrase + static_cast<size_t>((0.15 + 0.925 * (layout.Next() + 1.0)) * kRate);
  }
  Signal s(kRate, channels);
  std::vector<double> v = PinkNoise(frames, -14.0, seed);
  for (size_t k = 0; k < frames; ++k) v[k] *= envelope[k];
  for (int c = 0; c < channels; ++c) {
    const size_t ch = static_cast<size_t>(c);
    auto& out = s.channels[ch];
    out.resize(frames);
    for (size_t k = 0; k < frames; ++k) out[k] = mix[ch] * v[k];
    if (bedDb[ch] > -200.0) {
      const std::vector<double> bed = PinkNoise(frames, bedDb[ch] - 20.0, seed * 7 + 100 + static_cast<uint32_t>(c));
      for (size_t k = 0; k < frames; ++k) out[k] += bed[k];
    }
  }
  return s;
}

enum Quantity : int { kIntegrated, kRange, kMomentaryMax, kShortTermMax, kQuantityCount };

const char* QuantityName(int q) {
  static const char* const names[] = {"integrated", "loudness range", "momentary max", "short-term max"};
  return names[q];
}

double Tolerance(int q) { return q == kRange ? 0.1 : 0.05; }

// The four compared results of one measurement.
struct Readouts {
  double value[kQuantityCount] = {};
  double rangeLow = 0.0;
  double rangeHigh = 0.0;
};

Readouts ReadEngine(const LoudnessEngine& e) {
  Readouts r;
  r.value[kIntegrated] = e.GetReadout(kReadoutIntegrated);
  r.value[kRange] = e.GetReadout(kReadoutLoudnessRange);
  r.value[kMomentaryMax] = e.GetReadout(kReadoutMomentaryMax);
  r.value[kShortTermMax] = e.GetReadout(kReadoutShortTermMax);
  r.rangeLow = e.GetReadout(kReadoutRangeLow);
  r.rangeHigh = e.GetReadout(kReadoutRangeHigh);
  return r;
}

Readouts FromReference(const reference::Results& ref) {
  Readouts r;
  r.value[kIntegrated] = ref.integrated;
  r.value[kRange] = ref.loudnessRange;
  r.value[kMomentaryMax] = ref.momentaryMax;
  r.value[kShortTermMax] = ref.shortTermMax;
  r.rangeLow = ref.rangeLow;
  r.rangeHigh = ref.rangeHigh;
  return r;
}

struct ReferenceCase {
  std::string name;
  ChannelLayoutId layout;
  std::function<Signal()> signal;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReferenceCase> Cases() {
  const double none = -1000.0;
  std::vector<ReferenceCase> c;
  c.push_back({"StereoSteadyPink", kChannelLayoutStereo,
               [] { return ShapedPink(2, 60.0, 1, [](double, int) { return Db(-3.0); }); }});
  // 90 % amplitude tremolo at 0.05 Hz: the gain swings between 1 and 0.1 (20 dB) every 20 s.
  c.push_back({"StereoTremoloPink", kChannelLayoutStereo, [] {
                 return ShapedPink(2, 180.0, 2, [](double t, int) {
                   return 1.0 - 0.9 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * 0.05 * t));
                 });
               }});
  // 1 + 0.9 sin: -20 .. +5.6 dB, the two channels a quarter period apart.
  c.push_back({"StereoTremoloAroundUnity", kChannelLayoutStereo, [] {
                 return ShapedPink(2, 180.0, 3,
                                  [](double t, int ch) { return Tremolo(t, 0.05, 0.9, ch * std::numbers::pi / 2.0); });
               }});
  // L R C at -3 dB, surrounds at -6 dB, a loud LFE that must not count.
  c.push_back({"Surround51SteadyPink", kLayout51, [] {
                 return ShapedPink(6, 60.0, 4, [](double, int ch) {
                   const double db[] = {-3.0, -3.0, -3.0, 9.0, -6.0, -6.0};
                   return Db(db[ch]);
                 });
               }});
  // Every channel its own slow tremolo; the LFE swings hardest.
  c.push_back({"Surround51ModulatedPink", kLayout51, [] {
                 return ShapedPink(6, 120.0, 5, [](double t, int ch) {
                   const double hz[] = {0.05, 0.037, 0.11, 0.2, 0.029, 0.071};
                   const double base[] = {0.0, 0.0, 0.0, 6.0, -3.0, -3.0};
                   return Db(base[ch]) * Tremolo(t, hz[ch], ch == 3 ? 0.99 : 0.9, ch);
                 });
               }});
  // Level steps from +3 to -40 dB, one section under the absolute gate.
  c.push_back({"StereoLevelSteps", kChannelLayoutStereo, [] {
                 return ShapedPink(2, 150.0, 6,
                                  Steps({{20.0, 0.0}, {15.0, -10.0}, {10.0, -25.0}, {25.0, -5.0}, {5.0, -80.0},
                                         {20.0, -15.0}, {10.0, -40.0}, {15.0, 3.0}, {30.0, -8.0}}));
               }});
  // A loud scene, a passage just under the integrated loudness' relative gate (-11.5 dB), then
  // a long quiet ending (-30 dB) that lowers the gate until the passage counts.
  c.push_back({"StereoQuietEnding", kChannelLayoutStereo,
               [] { return ShapedPink(2, 100.0, 7, Steps({{30.0, 0.0}, {10.0, -11.5}, {60.0, -30.0}})); }});
  // The same for the loudness range: a passage just under its -20 LU gate, then an ending
  // (-40 dB) that lowers the gate until the passage counts.
  c.push_back({"StereoQuietEndingRange", kChannelLayoutStereo,
               [] { return ShapedPink(2, 100.0, 7, Steps({{30.0, 0.0}, {10.0, -21.5}, {60.0, -40.0}})); }});
  // A 3.6 s clip: seven short-term windows, the first (0 .. 3 s) the loudest.
  c.push_back({"StereoShortClip", kChannelLayoutStereo,
               [] { return ShapedPink(2, 3.6, 7, Steps({{2.0, 0.0}, {1.6, -12.0}})); }});
  c.push_back({"StereoSpeechBursts", kChannelLayoutStereo,
               [none] { return SpeechBursts(2, 150.0, 8, {1.0, 0.9}, {none, none}); }});
  // Dialogue mostly in the centre, a faint ambience (above the absolute gate, far under the
  // relative one) in the surrounds and a loud LFE rumble.
  c.push_back({"Surround51Dialogue", kLayout51, [none] {
                 return SpeechBursts(6, 150.0, 9, {0.3, 0.3, 1.0, 0.0, 0.0, 0.0},
                                     {none, none, none, 0.0, -45.0, -45.0});
               }});
  c.push_back({"StereoProgrammeNoise", kChannelLayoutStereo, [] { return ProgrammeNoise(kRate, 2, 180.0, 11); }});
  return c;
}

// Compares one set of engine results with the reference: every quantity must agree.
void Compare(const char* path, const Readouts& engine, const Readouts& ref) {
  for (int q = 0; q < kQuantityCount; ++q)
    EXPECT_NEAR(engine.value[q], ref.value[q], Tolerance(q)) << path << " " << QuantityName(q);
}

void PrintRow(const char* name, const char* path, const Readouts& e, const Readouts& r) {
  std::printf("%-24s %-6s I %8.3f / %8.3f  LRA %7.3f / %7.3f (low %8.3f / %8.3f, high %8.3f / %8.3f)  "
              "Mmax %8.3f / %8.3f  Smax %8.3f / %8.3f\n",
              name, path, e.value[kIntegrated], r.value[kIntegrated], e.value[kRange], r.value[kRange], e.rangeLow,
              r.rangeLow, e.rangeHigh, r.rangeHigh, e.value[kMomentaryMax], r.value[kMomentaryMax],
              e.value[kShortTermMax], r.value[kShortTermMax]);
}

// The reference itself against published figures, so that an agreement above means the
// definitions and not a shared mistake: a full-scale 997 Hz sine in one channel reads -3.01
// LUFS (BS.1770-4), and the EBU Tech 3341 gating cases and Tech 3342 range cases 1-4 read
// their expected values (the reference is exact where a meter has +-0.1 LU / +-1 LU).
TEST(ReferenceLoudness, ReadsPublishedFigures) {
  using reference::Measure;
  using reference::WeightsStereo;
  const double silence = -1000.0;
  Signal left = ToneSequence(kRate, 2, 997.0, {{10.0, 0.0, {0.0, silence}}});
  EXPECT_NEAR(Measure(left, WeightsStereo()).integrated, -3.01, 0.01);

  const auto stereo = [](const std::vector<ToneStep>& steps) { return ToneSequence(kRate, 2, 1000.0, steps); };
  EXPECT_NEAR(Measure(stereo({{20.0, -23.0}}), WeightsStereo()).integrated, -23.0, 0.02);
  EXPECT_NEAR(Measure(stereo({{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}), WeightsStereo()).integrated, -23.0, 0.02);
  EXPECT_NEAR(Measure(stereo({{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}}),
                      WeightsStereo())
                  .integrated,
              -23.0, 0.02);
  EXPECT_NEAR(Measure(stereo({{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}), WeightsStereo()).integrated, -23.0, 0.05);
  // Five channels L R C Ls Rs at -28 -28 -24 -30 -30 dBFS; the sixth (LFE) carries a loud tone
  // that must not count.
  Signal five = ToneSequence(kRate, 6, 1000.0, {{20.0, 0.0, {-28.0, -28.0, -24.0, -10.0, -30.0, -30.0}}});
  EXPECT_NEAR(Measure(five, reference::Weights51()).integrated, -23.0, 0.02);

  EXPECT_NEAR(Measure(stereo({{20.0, -20.0}, {20.0, -30.0}}), WeightsStereo()).loudnessRange, 10.0, 0.1);
  EXPECT_NEAR(Measure(stereo({{20.0, -20.0}, {20.0, -15.0}}), WeightsStereo()).loudnessRange, 5.0, 0.1);
  EXPECT_NEAR(Measure(stereo({{20.0, -40.0}, {20.0, -20.0}}), WeightsStereo()).loudnessRange, 20.0, 0.1);
  EXPECT_NEAR(
      Measure(stereo({{20.0, -50.0}, {20.0, -35.0}, {20.0, -20.0}, {20.0, -35.0}, {20.0, -50.0}}), WeightsStereo())
          .loudnessRange,
      15.0, 0.1);
}

class ReferenceComparison : public ::testing::TestWithParam<ReferenceCase> {};

// Each case prints one row per path: engine / reference for every quantity.
TEST_P(ReferenceComparison, EngineMatchesDefinitions) {
  const ReferenceCase& rc = GetParam();
  const Signal s = rc.signal();
  const std::vector<double> weights = rc.layout == kLayout51 ? reference::Weights51() : reference::WeightsStereo();
  const Readouts ref = FromReference(reference::Measure(s, weights));

  // The eco true-peak filter keeps the run short; loudness does not depend on it.
  EngineRig rig(kRate, rc.layout, s.ChannelCount(), /*eco=*/true);
  rig.Feed(s);
  const Readouts live = ReadEngine(*rig.engine);
  // The exporters' path: the range statistics recomputed over the whole history.
  rig.engine->RecalculateSelectionNow(0, static_cast<int32_t>(rig.engine->HistoryLength10ms() - 1));
  const Readouts whole = ReadEngine(*rig.engine);

  PrintRow(rc.name.c_str(), "live", live, ref);
  PrintRow(rc.name.c_str(), "whole", whole, ref);
  Compare("live", live, ref);
  Compare("whole history", whole, ref);
}

std::string CaseName(const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(LongProgramme, ReferenceComparison, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace vtrtest
