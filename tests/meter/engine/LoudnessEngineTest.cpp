// Behaviour of the loudness engine beyond the EBU cases: sample-rate independence, channel
// weights, the K-weighting design, gates, pausing, windows, TIME CODE replays, and a
// cross-check against libebur128 on noise-like programme material.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EngineTestHarness.h"
#include "meter/engine/RedesignBiquad.h"
#include "meter/engine/RunningWindow.h"
#include "meter/engine/TruePeakBlock.h"
#include "meter/engine/TruePeakInterpolator.h"

#if VTR_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace vtrtest {
namespace {

// Magnitude in dB of a biquad at frequency f.
double GainDb(const BiquadCoefficients& c, double f) {
  const double w = 2.0 * M_PI * f / c.rate;
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
  const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
  return 20.0 * std::log10(std::abs(h));
}

TEST(KWeighting, TabulatedAt48kAndSameResponseAtOtherRates) {
  ChannelFilterState f;
  f.SetRate(48000.0);
  EXPECT_EQ(f.working1.b0, 1.53512485958697);
  EXPECT_EQ(f.working1.b1, -2.69169618940638);
  EXPECT_EQ(f.working1.b2, 1.19839281085285);
  EXPECT_EQ(f.working1.a1, -1.69065929318241);
  EXPECT_EQ(f.working1.a2, 0.73248077421585);
  EXPECT_EQ(f.working2.b0, 1.0);
  EXPECT_EQ(f.working2.b1, -2.0);
  EXPECT_EQ(f.working2.b2, 1.0);
  EXPECT_EQ(f.working2.a1, -1.99004745483398);
  EXPECT_EQ(f.working2.a2, 0.99007225036621);

  const double shelf48 = GainDb(f.working1, 10000.0), at997 = GainDb(f.working1, 997.0) + GainDb(f.working2, 997.0);
  EXPECT_NEAR(shelf48, 4.0, 0.1);
  for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
    ChannelFilterState g;
    g.SetRate(rate);
    EXPECT_NE(g.working1.a1, f.working1.a1) << rate;
    EXPECT_NEAR(GainDb(g.working1, std::min(10000.0, rate * 0.4)), GainDb(f.working1, std::min(10000.0, rate * 0.4)),
                0.03)
        << rate;
    EXPECT_NEAR(GainDb(g.working1, 997.0) + GainDb(g.working2, 997.0), at997, 0.03) << rate;
    EXPECT_NEAR(GainDb(g.working2, 40.0), GainDb(f.working2, 40.0), 0.03) << rate;
  }
}

// Runs of samples evaluated together give exactly the maxima of sample-by-sample evaluation.
TEST(TruePeakRuns, BitIdenticalToSampleBySample) {
  uint32_t seed = 99;
  std::vector<double> x(40000, 0.0);
  for (size_t i = 31; i < x.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    x[i] = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * (0.2 + 0.8 * ((i / 997) % 5) / 4.0);
  }
  for (int mode = 0; mode < 3; ++mode) {
    TruePeakInterpolator ref;
    if (mode > 0) ref.SetEco(mode == 1);
    const double* table = ref.IsEco() ? ref.EcoFilter() : ref.FullFilter();
    size_t i = 31;
    for (int run = 1; i < x.size(); run = run % 73 + 1) {
      const int n = static_cast<int>(std::min<size_t>(run, x.size() - i));
      double expected = 0.0;
      for (int k = 0; k < n; ++k) expected = std::max(expected, ref.Process(x[i + k]));
      ASSERT_EQ(TruePeakBlockMaximum(table, ref.TapsPerPhase(), x.data() + i, n), expected) << mode << " " << i;
      i += n;
    }
  }
}

TEST(LoudnessEngineTest, EcoSwitchMidBlockMatchesSampleBySample) {
  Signal s = ProgrammeNoise(48000.0, 2, 2.0, 11);
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  TruePeakInterpolator ref[2];
  double expected[2] = {0.0, 0.0};
  for (auto& r : ref) r.SetEco(false);
  const size_t switchAt = 12345;
  for (size_t i = 0; i < 4800; ++i) {
    if (i == switchAt % 4800) {
      for (auto& r : ref) r.SetEco(true);
      rig.engine->SetEcoTruePeak(true);
    }
    for (int c = 0; c < 2; ++c) expected[c] = std::max(expected[c], ref[c].Process(s.channels[c][i]));
    rig.Feed(s, i, 1);
    if (i % 480 == 479) {
      for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(rig.engine->channelTruePeakDb[c].Get(), expected[c] > 1e-6 ? 20.0 * std::log10(expected[c]) : -120.0)
            << i;
        expected[c] = 0.0;
      }
    }
  }
}

TEST(RunningWindowTest, SumCoversLastLengthValues) {
  RunningWindow w;
  w.SetLength(3);
  const double v[] = {1, 2, 4, 8, 16, 32};
  const double expect[] = {1, 3, 7, 14, 28, 56};
  for (int i = 0; i < 6; ++i) {
    w.Push(v[i]);
    EXPECT_EQ(w.sum, expect[i]) << i;
  }
  w.Restart();
  w.Push(5);
  EXPECT_EQ(w.sum, 5);
}

// Runs of values, clamped ones (negative, NaN, above the ceiling) and values large enough to
// make the window sum itself anew on their way out: a run pushed at once leaves the window
// exactly as the same values pushed one by one.
TEST(RunningWindowTest, APushedRunEqualsPushingItsValuesOneByOne) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> v(5000);
  for (size_t i = 0; i < v.size(); ++i) {
    const double r = u(rng);
    v[i] = r < 0.01 ? -1.0 : r < 0.02 ? std::nan("") : r < 0.03 ? 1e31 : r < 0.05 ? 3e6 * r : u(rng) * 1e-3;
  }
  auto expectSame = [](const RunningWindow& a, const RunningWindow& b, const std::string& what) {
    ASSERT_EQ(std::memcmp(&a.sum, &b.sum, sizeof(double)), 0) << what;
    ASSERT_EQ(a.position, b.position) << what;
    ASSERT_EQ(a.fill, b.fill) << what;
  };
  for (int32_t length : {1, 7, 480, 1999}) {
    // One window by single values, one by runs, and a pair of this length and a longer one by
    // paired runs (as the momentary and short-term windows take them), against singles.
    RunningWindow single, runs, paired, longSingle, longPaired;
    single.SetLength(length);
    runs.SetLength(length);
    paired.SetLength(length);
    longSingle.SetLength(3 * length + 5);
    longPaired.SetLength(3 * length + 5);
    std::uniform_int_distribution<int> runLength(1, 600);
    size_t at = 0;
    while (at < v.size()) {
      const int n = std::min<int>(runLength(rng), static_cast<int>(v.size() - at));
      for (int i = 0; i < n; ++i) {
        single.Push(v[at + i]);
        longSingle.Push(v[at + i]);
      }
      runs.PushRun(v.data() + at, n);
      RunningWindow::PushRunPair(paired, longPaired, v.data() + at, n);
      at += static_cast<size_t>(n);
      const std::string where = std::to_string(length) + " at " + std::to_string(at);
      expectSame(single, runs, where);
      expectSame(single, paired, where + " paired");
      expectSame(longSingle, longPaired, where + " paired, longer");
    }
    ASSERT_EQ(std::memcmp(single.ring, runs.ring, sizeof(double) * static_cast<size_t>(single.slots)), 0) << length;
    ASSERT_EQ(std::memcmp(single.ring, paired.ring, sizeof(double) * static_cast<size_t>(single.slots)), 0) << length;
  }
}

TEST(LoudnessEngineTest, SameLoudnessAt441And48And96k) {
  std::vector<double> values;
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    Signal s = ToneSequence(rate, 2, 997.0, {{10.0, -20.0}});
    EngineRig rig(rate, kChannelLayoutStereo, 2);
    rig.Feed(s);
    values.push_back(rig.engine->integrated);
    EXPECT_NEAR(rig.engine->shortTerm, -20.0, 0.05) << rate;
  }
  EXPECT_NEAR(values[0], values[1], 0.03);
  EXPECT_NEAR(values[2], values[1], 0.03);
}

TEST(LoudnessEngineTest, MonoSineReadsMinus23AtEveryRate) {
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0}) {
    Signal s = ToneSequence(rate, 1, 997.0, {{4.0, -20.0}});
    EngineRig rig(rate, kChannelLayoutMono, 1);
    rig.Feed(s);
    EXPECT_NEAR(rig.engine->momentary, -23.0, 0.05) << rate;
    EXPECT_NEAR(rig.engine->shortTerm, -23.0, 0.05) << rate;
  }
}

TEST(LoudnessEngineTest, SurroundWeightedByOnePointFiveDbAndLfeIgnored) {
  auto measure = [](int channel, ChannelLayoutId layout, int channels) {
    std::vector<double> db(channels, -1000.0);
    db[channel] = -20.0;
    Signal s = ToneSequence(48000.0, channels, 1000.0, {{5.0, 0.0, db}});
    EngineRig rig(48000.0, layout, channels);
    rig.Feed(s);
    return rig.engine->integrated.Get();
  };
  // 5.1 ITU: L R C LFE Ls Rs.
  const double front = measure(0, 3, 6);
  EXPECT_NEAR(measure(4, 3, 6) - front, 1.5, 0.01);
  EXPECT_NEAR(measure(5, 3, 6) - front, 1.5, 0.01);
  EXPECT_NEAR(measure(2, 3, 6) - front, 0.0, 0.01);
  EXPECT_EQ(measure(3, 3, 6), -120.0);
  // QUAD weighs its rear channels 1.0.
  EXPECT_NEAR(measure(3, 24, 4) - measure(0, 24, 4), 0.0, 0.01);
}

TEST(LoudnessEngineTest, LfeHasTruePeakButNoLoudness) {
  std::vector<double> db = {-1000, -1000, -1000, -6.0, -1000, -1000};
  Signal s = ToneSequence(48000.0, 6, 100.0, {{2.0, 0.0, db}});
  EngineRig rig(48000.0, 3, 6);
  rig.Feed(s);
  EXPECT_EQ(rig.engine->momentaryMax, -120.0);
  EXPECT_NEAR(rig.engine->channelTruePeakMaxDb[3], -6.0, 0.1);
  EXPECT_NEAR(rig.engine->truePeakMax, -6.0, 0.1);
  EXPECT_EQ(rig.engine->channelTruePeakMaxDb[0], -120.0);
}

TEST(LoudnessEngineTest, ChannelsBeyondTheLayoutAreNotMeasured) {
  // A stereo input metered as MONO: only channel 0 counts, for loudness and true peak.
  Signal s = ToneSequence(48000.0, 2, 1000.0, {{3.0, 0.0, {-1000.0, -3.0}}});
  EngineRig rig(48000.0, kChannelLayoutMono, 2);
  rig.Feed(s);
  EXPECT_EQ(rig.engine->momentaryMax, -120.0);
  EXPECT_EQ(rig.engine->truePeakMax, -120.0);
}

// A layout id that names no layout (-1 lies inside the layout parameters' range) measures one
// channel at weight 1 and reads nothing past the tables.
TEST(LoudnessEngineTest, IdsThatNameNoLayoutMeasureOneChannelAtWeightOne) {
  const Signal s = ToneSequence(48000.0, 2, 1000.0, {{4.0, 0.0, {-20.0, -10.0}}});
  for (ChannelLayoutId id : {-1, 97, 999, 1001, INT32_MIN}) {
    EngineRig rig(48000.0, id, 2);
    EXPECT_EQ(rig.engine->layoutChannels, 1) << id;
    rig.Feed(s);
    EXPECT_NEAR(rig.engine->momentary, -23.0, 0.05) << id;
    EXPECT_NEAR(rig.engine->shortTerm, -23.0, 0.05) << id;
    EXPECT_EQ(rig.engine->dialogue.dialIntegrated.Get(), -120.0) << id;
  }
}

TEST(LoudnessEngineTest, FramesBeforeTheFirstSampleRateMeasureNothing) {
  TestOwner owner;
  auto e = std::make_unique<LoudnessEngine>(&owner);
  e->activeChannels = 2;
  e->layoutId = kChannelLayoutStereo;
  e->layoutChannels = 2;
  Signal s = ToneSequence(44100.0, 2, 1000.0, {{1.0, -10.0}});
  const auto p = s.Pointers();
  for (size_t i = 0; i < s.Frames(); ++i) {
    e->position = static_cast<int64_t>(i);
    e->ProcessFrame(p.data(), static_cast<int>(i));
  }
  EXPECT_EQ(e->momentaryMax, -120.0);
  EXPECT_EQ(e->HistoryLength10ms(), 100);
  EXPECT_NEAR(e->truePeakMax, -10.0, 0.01);  // sample peaks: the filter mode was never set
}

TEST(LoudnessEngineTest, SilenceStaysAtTheFloors) {
  Signal s(48000.0, 2);
  AppendSilence(s, 5.0);
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(s);
  const LoudnessEngine& e = *rig.engine;
  EXPECT_EQ(e.momentary, -120.0);
  EXPECT_EQ(e.shortTerm, -120.0);
  EXPECT_EQ(e.integrated, -120.0);
  EXPECT_EQ(e.loudnessRange, 0.0);
  EXPECT_EQ(e.psr, 0.0);
  EXPECT_EQ(e.plr, 0.0);
  EXPECT_EQ(e.truePeakMax, -120.0);
  EXPECT_EQ(e.HistoryLength10ms(), 500);
  EXPECT_EQ(e.HistoryLength100ms(), 50);
}

TEST(LoudnessEngineTest, AbsoluteAndRelativeGates) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  // -75 LUFS never enters the sums.
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{3.0, -75.0}}));
  EXPECT_EQ(rig.engine->integratedCount, 0.0);
  EXPECT_EQ(rig.engine->integrated, -120.0);
  // Loud, then a block between the gates: the sums grow, the integrated value stays.
  Signal loud = ToneSequence(48000.0, 2, 1000.0, {{5.0, -20.0}});
  rig.Feed(loud);
  const double before = rig.engine->integrated;
  EXPECT_NEAR(before, -20.0, 0.2);  // blocks mixing the -75 and -20 tones count too
  // The first 0.4 s of the quiet tone still carry the loud one in the momentary window.
  Signal quiet = ToneSequence(48000.0, 2, 1000.0, {{2.0, -40.0}});
  rig.Feed(quiet, 0, 24000);
  const double settled = rig.engine->integrated;
  const double count = rig.engine->integratedCount;
  rig.Feed(quiet, 24000);
  EXPECT_EQ(rig.engine->integratedCount, count + 15);
  EXPECT_EQ(rig.engine->integrated, settled);
  EXPECT_NEAR(settled, before, 0.2);
}

// The loudness range takes short-term windows from the first whole one on: none while the
// window fills (2.9 s), exactly one at 3.0 s (the window over 0 .. 3 s), then one per block.
TEST(LoudnessEngineTest, LoudnessRangeStartsWithTheFirstWholeWindow) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  Signal s = ToneSequence(48000.0, 2, 1000.0, {{1.5, -20.0}, {1.5, -40.0}, {2.0, -25.0}});
  rig.Feed(s, 0, 4800 * 29);
  EXPECT_EQ(rig.engine->rangeCount, 0.0);
  EXPECT_EQ(rig.engine->rangeSet.Size(), 0);
  rig.Feed(s, 4800 * 29, 4800);
  EXPECT_EQ(rig.engine->rangeCount, 1.0);
  EXPECT_EQ(rig.engine->rangeSet.Size(), 1);
  rig.Feed(s, 4800 * 30);
  EXPECT_EQ(rig.engine->rangeCount, 21.0);
}

TEST(LoudnessEngineTest, PauseFreezesIntegratedAndRange) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{10.0, -20.0}}));
  const double integrated = rig.engine->integrated, lra = rig.engine->loudnessRange;
  const int64_t from = rig.engine->HistoryLength100ms();
  rig.engine->paused = 1;
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{5.0, -30.0}}));
  EXPECT_EQ(rig.engine->integrated, integrated);
  EXPECT_EQ(rig.engine->loudnessRange, lra);
  for (int64_t i = from; i < rig.engine->HistoryLength100ms(); ++i)
    ASSERT_EQ(rig.engine->momentaryPowerHistory.At(i), kHistoryPowerFill) << i;
  EXPECT_EQ(rig.engine->pausedHistory.At(rig.engine->HistoryLength10ms() - 1), 1);
  EXPECT_NEAR(rig.engine->shortTerm, -30.0, 0.1);  // the live windows go on
}

TEST(LoudnessEngineTest, WindowLengthsFollowTheSetters) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.engine->SetShortTermWindow(6000);
  EXPECT_EQ(rig.engine->shortTermWindow.length, 288000);
  EXPECT_EQ(rig.engine->shortTermWindow.slots, 288001);
  rig.engine->SetMomentaryWindow(1000);
  EXPECT_EQ(rig.engine->momentaryWindow.length, 48000);
  rig.engine->SetShortTermWindow(1 << 30);  // out of range: limited, never overflowing
  EXPECT_EQ(rig.engine->shortTermWindow.length, 288000);
  rig.engine->SetShortTermWindow(6000);
  Signal s = ToneSequence(48000.0, 2, 1000.0, {{7.0, -20.0}});
  rig.Feed(s, 0, 48000 * 3);
  EXPECT_LT(rig.engine->shortTerm, -22.5);  // half a window of audio so far
  rig.Feed(s, 48000 * 3);
  EXPECT_NEAR(rig.engine->shortTerm, -20.0, 0.05);
  EXPECT_NEAR(rig.engine->momentary, -20.0, 0.05);
}

// PLR and PSR of programmes whose peak-to-loudness ratio follows from their shape: a stereo
// 1 kHz sine reads its peak level in LUFS, so pulses of it at a duty cycle d read
// 10 log10(d) LU below their peak. Each period divides the 400 ms blocks evenly, so every block
// (and every 3 s window: 15 periods of 200 ms) holds the same energy, and the 1.5 s peak hold
// always holds a pulse.
TEST(LoudnessEngineTest, PlrAndPsrFollowTheCrestOfTheProgramme) {
  struct Case {
    const char* name;
    double peakDb;
    size_t onFrames, offFrames;  // at 48 kHz; 0 off frames: a steady tone
  };
  const Case cases[] = {
      {"steady tone", -20.0, 48000, 0},
      {"half the time", -20.0, 4800, 4800},
      {"a quarter of the time", -14.0, 2400, 7200},
      {"short pulses", -10.0, 480, 9120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signal s(48000.0, 2);
    while (s.Seconds() < 8.0) {
      AppendBurst(s, 1000.0, c.peakDb, c.onFrames);
      if (c.offFrames > 0) AppendSilence(s, static_cast<double>(c.offFrames) / 48000.0);
    }
    EngineRig rig(48000.0, kChannelLayoutStereo, 2);
    rig.Feed(s);
    const double duty = static_cast<double>(c.onFrames) / static_cast<double>(c.onFrames + c.offFrames);
    const double crest = -10.0 * std::log10(duty);
    EXPECT_NEAR(rig.engine->integrated, c.peakDb - crest, 0.05);
    EXPECT_NEAR(rig.engine->truePeakMax, c.peakDb, 0.05);
    // PLR is the true-peak maximum over the integrated loudness, PSR the held peak over the
    // short-term loudness: both the crest, never negative.
    EXPECT_NEAR(rig.engine->plr, crest, 0.1);
    EXPECT_NEAR(rig.engine->psr, crest, 0.1);
  }
}

TEST(LoudnessEngineTest, TimeCodeReplayKeepsSettledBlocksDuringTheFirstThreeSeconds) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.engine->elapsedMode = false;
  rig.engine->timeCodeMode = true;
  rig.engine->Reset();
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{8.0, -20.0}}));
  const double integrated = rig.engine->integrated;
  std::vector<float> before;
  for (int64_t i = 0; i < rig.engine->momentaryHistory.Length(); ++i) before.push_back(rig.engine->momentaryHistory.At(i));
  // Jump back to 4 s and play quieter material: settled blocks keep their values during the
  // first 3 s after the restart, later ones are overwritten.
  rig.position = 4 * 48000;
  rig.engine->counter10 = rig.engine->counter100 = rig.engine->ticks10 = rig.engine->ticks100 = 0;
  rig.engine->jumpPending = true;
  rig.engine->RestartWindows();
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{4.0, -30.0}}));
  for (int64_t i = 0; i < 400 + 299; ++i) ASSERT_EQ(rig.engine->momentaryHistory.At(i), before[i]) << i;
  for (int64_t i = 400 + 300; i < 800; ++i) ASSERT_NEAR(rig.engine->momentaryHistory.At(i), -30.0, 0.1) << i;
  EXPECT_LT(rig.engine->integrated, integrated);
  EXPECT_EQ(rig.engine->HistoryLength10ms(), 800);
}

// The meter's construction: reserve, pad to the reserve and straight back.
TEST(LoudnessEngineTest, ReserveAndPadHistories) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{2.0, -20.0}}));
  LoudnessEngine& e = *rig.engine;
  e.ReserveHistories(36000, 360000);
  EXPECT_GE(e.momentaryHistory.Capacity(), 360000 + 2560);
  EXPECT_GE(e.rangeHistory.Capacity(), 36000 + 4864);
  const float kept = e.momentaryHistory.At(150);
  e.PadHistories(36000, 360000);
  EXPECT_EQ(e.HistoryLength10ms(), 360000);
  EXPECT_EQ(e.HistoryLength100ms(), 36000);
  EXPECT_EQ(e.psrHistory.At(359999), -120.0f);
  EXPECT_EQ(e.validity10.At(359999), 2);
  EXPECT_EQ(e.pausedHistory.At(359999), 1);
  EXPECT_EQ(e.momentaryPowerHistory.At(35999), kHistoryPowerFill);
  e.PadHistories(20, 200);
  EXPECT_EQ(e.HistoryLength10ms(), 200);
  EXPECT_EQ(e.HistoryLength100ms(), 20);
  EXPECT_EQ(e.momentaryHistory.At(150), kept);
  e.PadHistories(0, 0);
  EXPECT_EQ(e.HistoryLength10ms(), 0);
  EXPECT_EQ(e.rangeSet.Size(), 0);
}

// A jump onto blocks that were never measured rewrites them at once, as unsettled.
TEST(LoudnessEngineTest, JumpIntoUnmeasuredBlocksWritesThem) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.engine->elapsedMode = false;
  rig.engine->timeCodeMode = true;
  rig.engine->Reset();
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{5.0, -20.0}}));
  auto jump = [&](int64_t seconds) {
    rig.position = seconds * 48000;
    rig.engine->counter10 = rig.engine->counter100 = rig.engine->ticks10 = rig.engine->ticks100 = 0;
    rig.engine->jumpPending = true;
    rig.engine->RestartWindows();
  };
  // Forward past the end (a gap from 5 s to 10 s), then back into the gap.
  jump(10);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{1.0, -25.0}}));
  EXPECT_FALSE(rig.engine->jumpIntoUnmeasured);
  jump(7);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{1.0, -30.0}}));
  EXPECT_TRUE(rig.engine->jumpIntoUnmeasured);
  EXPECT_EQ(rig.engine->validity10.At(650), 2);  // still a gap
  EXPECT_EQ(rig.engine->validity10.At(750), 0);  // written, not yet settled
  EXPECT_NEAR(rig.engine->momentaryHistory.At(780), -30.0, 0.1);
  EXPECT_EQ(rig.engine->momentaryHistory.At(650), -120.0f);
  EXPECT_NEAR(rig.engine->momentaryHistory.At(1080), -25.0, 0.1);
  EXPECT_EQ(rig.engine->HistoryLength10ms(), 1100);
}

TEST(LoudnessEngineTest, TimeCodeStartFarFromZero) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.engine->elapsedMode = false;
  rig.engine->timeCodeMode = true;
  rig.position = 3600LL * 48000;
  rig.engine->position = rig.position;
  rig.engine->Reset();
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}}));
  EXPECT_EQ(rig.engine->historyStart10, 360000);
  EXPECT_EQ(rig.engine->historyStart100, 36000);
  EXPECT_EQ(rig.engine->momentaryHistory.First(), 360000);
  EXPECT_EQ(rig.engine->momentaryPowerHistory.First(), 36000);
  EXPECT_EQ(rig.engine->HistoryLength10ms(), 360400);
  EXPECT_NEAR(rig.engine->integrated, -20.0, 0.1);
}

#if VTR_HAVE_EBUR128
// Programme material measured by libebur128 and by the engine: stereo at 48 kHz (two
// realisations) and 5.1 at 44.1 kHz (re-derived K-weighting, surround weights, LFE left out).
TEST(LoudnessEngineTest, AgreesWithLibebur128OnProgrammeMaterial) {
  struct Run {
    uint32_t seed;
    double rate;
    int channels;
    ChannelLayoutId layout;
    double seconds;
  };
  for (const Run& run : {Run{1, 48000.0, 2, kChannelLayoutStereo, 180.0}, Run{2, 48000.0, 2, kChannelLayoutStereo, 180.0},
                         Run{3, 44100.0, 6, 3, 120.0}}) {
    Signal s = ProgrammeNoise(run.rate, run.channels, run.seconds, run.seed);
    EngineRig rig(run.rate, run.layout, run.channels);
    rig.Feed(s);

    ebur128_state* st = ebur128_init(run.channels, static_cast<unsigned long>(run.rate),
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    ASSERT_NE(st, nullptr);
    if (run.channels == 6) {  // 5.1 ITU: L R C LFE Ls Rs
      ebur128_set_channel(st, 3, EBUR128_UNUSED);
      ebur128_set_channel(st, 4, EBUR128_LEFT_SURROUND);
      ebur128_set_channel(st, 5, EBUR128_RIGHT_SURROUND);
    }
    const size_t block = 4410;
    std::vector<double> frames(run.channels * block);
    for (size_t i = 0; i < s.Frames(); i += block) {
      const size_t n = std::min(block, s.Frames() - i);
      for (size_t k = 0; k < n; ++k)
        for (int c = 0; c < run.channels; ++c) frames[run.channels * k + c] = s.channels[c][i + k];
      ebur128_add_frames_double(st, frames.data(), n);
    }
    double integrated = 0, lra = 0, peak = 0;
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &lra);
    for (int c = 0; c < run.channels; ++c) {
      double p = 0;
      ebur128_true_peak(st, c, &p);
      peak = std::max(peak, p);
    }
    ebur128_destroy(&st);
    const double tp = 20.0 * std::log10(peak);
    std::printf("programme %u (%d ch, %.0f Hz): engine I %.2f LRA %.2f TP %.2f | libebur128 I %.2f LRA %.2f TP %.2f\n",
                run.seed, run.channels, run.rate, rig.engine->integrated.Get(), rig.engine->loudnessRange.Get(),
                rig.engine->truePeakMax.Get(), integrated, lra, tp);
    EXPECT_NEAR(rig.engine->integrated, integrated, 0.1) << run.seed;
    EXPECT_NEAR(rig.engine->loudnessRange, lra, 1.0) << run.seed;
    EXPECT_LE(rig.engine->truePeakMax - tp, 0.2) << run.seed;
    EXPECT_GE(rig.engine->truePeakMax - tp, -0.4) << run.seed;
    EXPECT_GT(lra, 3.0) << "the material should have some range";
  }
}

// libebur128's true peak of a signal (largest over its channels) in dBTP.
double Libebur128TruePeak(const Signal& s) {
  const int channels = s.ChannelCount();
  ebur128_state* st = ebur128_init(channels, static_cast<unsigned long>(s.rate), EBUR128_MODE_TRUE_PEAK);
  if (!st) return NAN;
  std::vector<double> frames(channels * s.Frames());
  for (size_t i = 0; i < s.Frames(); ++i)
    for (int c = 0; c < channels; ++c) frames[channels * i + c] = s.channels[c][i];
  ebur128_add_frames_double(st, frames.data(), s.Frames());
  double peak = 0.0;
  for (int c = 0; c < channels; ++c) {
    double p = 0.0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  ebur128_destroy(&st);
  return 20.0 * std::log10(peak);
}

// The true peak agrees with libebur128 on tones whose crests fall between samples and on
// programme material, and a signal scaled to a -1 dBTP ceiling by the engine's reading stays
// under that ceiling in libebur128 (to within the two meters' combined accuracy).
TEST(LoudnessEngineTest, TruePeakAgreesWithLibebur128) {
  struct Case {
    const char* name;
    Signal signal;
    bool broadband = false;
  };
  auto tone = [](double rate, double fraction, double offset) {
    Signal s(rate, 2);
    const size_t frames = static_cast<size_t>(rate);
    const size_t fade = static_cast<size_t>(0.01 * rate);
    for (auto& c : s.channels) {
      c.resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        const size_t edge = std::min(i, frames - 1 - i);
        const double g = edge < fade ? 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(edge) / fade) : 1.0;
        c[i] = 0.5 * g * std::cos(2.0 * M_PI * fraction * (static_cast<double>(i) - offset));
      }
    }
    return s;
  };
  Case cases[] = {
      {"fs/6 halfway at 48 kHz", tone(48000.0, 1.0 / 6, 0.5)},
      {"fs/4 halfway at 48 kHz", tone(48000.0, 0.25, 0.5)},
      {"fs/12 quarter at 44.1 kHz", tone(44100.0, 1.0 / 12, 0.25)},
      {"fs/8 halfway at 44.1 kHz", tone(44100.0, 0.125, 0.5)},
      {"programme at 48 kHz", ProgrammeNoise(48000.0, 2, 20.0, 7), true},
  };
  for (Case& c : cases) {
    EngineRig rig(c.signal.rate, kChannelLayoutStereo, 2);
    rig.Feed(c.signal);
    const double engine = rig.engine->truePeakMax;
    const double reference = Libebur128TruePeak(c.signal);
    // Normalise to a -1 dBTP ceiling with the engine's reading, then measure again.
    const double gain = std::pow(10.0, (-1.0 - engine) / 20.0);
    Signal scaled = c.signal;
    for (auto& ch : scaled.channels)
      for (double& x : ch) x *= gain;
    const double after = Libebur128TruePeak(scaled);
    std::printf("%s: engine %.3f dBTP, libebur128 %.3f dBTP, normalised to -1: libebur128 %.3f dBTP\n", c.name, engine,
                reference, after);
    // Broadband material has content up to the Nyquist frequency, where true-peak filters
    // differ by design (on this programme an ideal reconstruction peaks 0.1 dB below the engine
    // and 0.17 dB below libebur128), so it gets a wider tolerance than the tones.
    const double tolerance = c.broadband ? 0.1 : 0.05;
    EXPECT_NEAR(engine, reference, tolerance) << c.name;
    EXPECT_LE(after, -1.0 + tolerance) << c.name;
  }
}
#endif

}  // namespace
}  // namespace vtrtest
