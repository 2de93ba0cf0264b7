// The live integrated loudness and loudness range, and their DIAL counterparts, are kept
// incrementally (ordered sets with exact sums). Here they are checked, block by block, against
// the full rescans of the history that the engine used to run at every block: the same gates,
// the same scans, the same percentile ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "EngineTestHarness.h"
#include "kit/SpeechSignals.h"

namespace vtrtest {
namespace {

double ToLufs(double p) { return p > 1e-12 ? 10.0 * std::log10(p) : -120.0; }

// The integrated loudness as the full rescan computed it: every block of momentaryPowerHistory
// from the history start on above both gates, summed in index order, the mean as a float.
double RescanIntegrated(const LoudnessEngine& e) {
  const double gate = e.integratedCount > 0.0 ? e.integratedSum / e.integratedCount * e.gateFactor : 0.0;
  const float relative = static_cast<float>(gate);
  const int64_t length = e.momentaryPowerHistory.Length();
  double total = 0.0;
  int64_t count = 0;
  for (int64_t i = std::max<int64_t>(0, std::min<int64_t>(e.historyStart100, length - 1)); i < length; ++i) {
    const float v = e.momentaryPowerHistory.At(i);
    if (static_cast<double>(v) > 1e-7 && v > relative) {
      total += v;
      ++count;
    }
  }
  const float mean = count > 0 ? static_cast<float>(total / static_cast<double>(count)) : 0.0f;
  return ToLufs(mean);
}

// The loudness range as read from the sorted short-term powers (a plain sorted array).
struct Range {
  bool known = false;
  double low = 0.0, high = 0.0;
};
Range RescanRange(const std::vector<float>& sorted, double gate, double lowFraction, double highFraction,
                  double gateWeightLow, double gateWeightHigh, bool relativeGate) {
  Range r;
  const int64_t n = static_cast<int64_t>(sorted.size());
  if (n == 0) return r;
  int64_t c = 0;
  if (relativeGate) {
    c = std::lower_bound(sorted.begin(), sorted.end(), std::max(static_cast<float>(gate), 1e-7f)) - sorted.begin();
    if (c >= n) c = n - 1;
  }
  auto index = [n](double x) {
    const double q = std::round(x);
    return q < -1.0 ? int64_t{-1} : q > static_cast<double>(n - 1) ? n - 1 : static_cast<int64_t>(q);
  };
  const int64_t low = index(lowFraction * static_cast<double>(n - 1) + gateWeightLow * static_cast<double>(c));
  const int64_t high = index(highFraction * static_cast<double>(n - 1) + gateWeightHigh * static_cast<double>(c));
  if (low < 0 || high < 0) return r;
  r.known = true;
  r.low = ToLufs(sorted[static_cast<size_t>(low)]);
  r.high = ToLufs(sorted[static_cast<size_t>(high)]);
  return r;
}

// The DIAL integrated loudness as its rescan computed it: the mean of every speech-gated power
// above 1e-7 from the history start on.
double RescanDialIntegrated(const LoudnessEngine& e) {
  const FloatHistorySeries& h = e.dialogue.dialMomentaryPowerHistory;
  const int64_t length = h.Length();
  double total = 0.0;
  int64_t count = 0;
  for (int64_t i = std::max<int64_t>(0, std::min<int64_t>(e.historyStart100, length - 1)); i < length; ++i) {
    const float v = h.At(i);
    if (v > 1e-7f) {
      total += v;
      ++count;
    }
  }
  const float mean = count > 0 ? static_cast<float>(total / static_cast<double>(count)) : 0.0f;
  return static_cast<double>(mean) > 1e-7 ? 10.0 * std::log10(static_cast<double>(mean)) : -120.0;
}

struct Comparisons {
  int integrated = 0, range = 0, dialIntegrated = 0, dialRange = 0;
};

// Feeds the signal frame by frame (optional events at frame indexes) and compares after every
// 100 ms block and every dialogue hop.
class GatingChecker {
 public:
  explicit GatingChecker(EngineRig& rig) : rig(rig), e(*rig.engine) {}

  void Feed(const Signal& s, const std::function<void(size_t)>& event = {}) {
    const auto p = s.Pointers();
    PlugMutexLock lock(rig.owner.mutex);
    for (size_t i = 0; i < s.Frames(); ++i) {
      if (event) event(i);
      e.position = rig.position++;
      const uint64_t ticks = e.ticks100;
      const int32_t hop = e.dialogue.blockIndex;
      const int64_t dialLength = e.dialogue.dialIntegratedHistory.Length();
      e.ProcessFrame(p.data(), static_cast<int>(i));
      if (e.ticks100 != ticks) CheckBlock();
      if (e.dialogue.blockIndex != hop || e.dialogue.dialIntegratedHistory.Length() != dialLength) CheckHop();
    }
  }

  Comparisons done;

 private:
  void CheckBlock() {
    if (e.integratedSum != sum || e.integratedCount != count) {
      ASSERT_NEAR(e.integrated, RescanIntegrated(e), 1e-9) << "block " << e.index100;
      ++done.integrated;
    } else {
      ASSERT_EQ(e.integrated.Get(), integrated) << "unchanged sums keep the value, block " << e.index100;
    }
    sum = e.integratedSum;
    count = e.integratedCount;
    integrated = e.integrated;

    if (e.rangeSum != rangeSum || e.rangeCount != rangeCount) {
      const double gate = e.rangeCount > 0.0 ? e.rangeSum / e.rangeCount * kRangeRelativeGate : 0.0;
      const Range r = RescanRange(e.rangeSet.Values(), gate, 0.1, 0.95, 0.9, 0.050000000000000044, true);
      if (r.known) {
        ASSERT_NEAR(e.rangeLow, r.low, 1e-9) << "block " << e.index100;
        ASSERT_NEAR(e.rangeHigh, r.high, 1e-9) << "block " << e.index100;
        ASSERT_NEAR(e.loudnessRange, r.high - r.low, 1e-9) << "block " << e.index100;
        ++done.range;
      }
    }
    rangeSum = e.rangeSum;
    rangeCount = e.rangeCount;
  }

  void CheckHop() {
    const DialogueFrontEnd& d = e.dialogue;
    const double value = d.dialIntegrated;
    if (value != dialIntegrated) {
      ASSERT_NEAR(value, RescanDialIntegrated(e), 1e-9) << "hop " << d.blockIndex;
      ++done.dialIntegrated;
    }
    dialIntegrated = value;
    if (d.dialRange.Get() != dialRange || d.rangeLow.Get() != dialLow) {
      const Range r = RescanRange(d.dialRangeSet.Values(), 0.0, 0.1, 0.95, 0.0, 0.0, false);
      ASSERT_TRUE(r.known);
      ASSERT_NEAR(d.rangeLow, r.low, 1e-9) << "hop " << d.blockIndex;
      ASSERT_NEAR(d.rangeHigh, r.high, 1e-9) << "hop " << d.blockIndex;
      ASSERT_NEAR(d.dialRange, r.high - r.low, 1e-9) << "hop " << d.blockIndex;
      ++done.dialRange;
    }
    dialRange = d.dialRange;
    dialLow = d.rangeLow;
  }

  EngineRig& rig;
  LoudnessEngine& e;
  double sum = 0.0, count = 0.0, integrated = -120.0, rangeSum = 0.0, rangeCount = 0.0;
  double dialIntegrated = -120.0, dialRange = 0.0, dialLow = -120.0;
};

Signal Concatenate(std::vector<Signal> parts) {
  Signal out(parts[0].rate, parts[0].ChannelCount());
  for (const Signal& p : parts)
    for (int c = 0; c < out.ChannelCount(); ++c)
      out.channels[c].insert(out.channels[c].end(), p.channels[c].begin(), p.channels[c].end());
  return out;
}

Signal Scaled(Signal s, double db) {
  const double g = std::pow(10.0, db / 20.0);
  for (auto& c : s.channels)
    for (double& x : c) x *= g;
  return s;
}

Signal Silence(double rate, int channels, double seconds) {
  Signal s(rate, channels);
  AppendSilence(s, seconds);
  return s;
}

// Programme material with quiet passages, ending in a quiet tail and then silence, in ELAPSED
// mode at 48 kHz and in stereo; the same at 44.1 kHz in 5.1 with a pause in the middle.
TEST(IncrementalGating, ProgrammesWithQuietEndingsAndSilenceMatchTheRescan) {
  {
    EngineRig rig(48000.0, kChannelLayoutStereo, 2);
    rig.engine->ReserveHistories(36000, 360000);
    GatingChecker check(rig);
    check.Feed(Concatenate({ProgrammeNoise(48000.0, 2, 90.0, 21), Scaled(ProgrammeNoise(48000.0, 2, 20.0, 22), -30.0),
                            Silence(48000.0, 2, 15.0)}));
    EXPECT_GT(check.done.integrated, 900);
    EXPECT_GT(check.done.range, 600);
    EXPECT_GT(rig.engine->loudnessRange, 3.0);
  }
  {
    EngineRig rig(44100.0, 3 /* 5.1 */, 6);
    GatingChecker check(rig);
    LoudnessEngine& e = *rig.engine;
    check.Feed(Concatenate({ProgrammeNoise(44100.0, 6, 50.0, 23), Silence(44100.0, 6, 10.0)}), [&](size_t i) {
      if (i == 44100 * 20) e.paused = 1;
      if (i == 44100 * 30) e.paused = 0;
    });
    EXPECT_GT(check.done.integrated, 250);
    EXPECT_GT(check.done.range, 150);
  }
}

// Silence only: nothing enters the gates and every value stays at its floor.
TEST(IncrementalGating, SilenceStaysAtTheFloor) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  GatingChecker check(rig);
  check.Feed(Silence(48000.0, 2, 10.0));
  EXPECT_EQ(rig.engine->integrated.Get(), -120.0);
  EXPECT_EQ(rig.engine->loudnessRange.Get(), 0.0);
  EXPECT_EQ(rig.engine->dialogue.dialIntegrated.Get(), -120.0);
}

// TIME CODE replays: jumping back overwrites measured blocks, so blocks leave the gated sets
// before their replacements enter, and the history start moves down when playback starts
// before it.
TEST(IncrementalGating, TimeCodeReplaysMatchTheRescan) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  LoudnessEngine& e = *rig.engine;
  e.elapsedMode = false;
  e.timeCodeMode = true;
  e.Reset();
  GatingChecker check(rig);
  auto jumpTo = [&](int64_t seconds) {
    rig.position = seconds * 48000;
    e.counter10 = e.counter100 = e.ticks10 = e.ticks100 = 0;
    e.jumpPending = true;
    e.RestartWindows();
  };
  jumpTo(60);
  check.Feed(ProgrammeNoise(48000.0, 2, 60.0, 31));
  jumpTo(80);  // replay the middle, louder
  check.Feed(Scaled(ProgrammeNoise(48000.0, 2, 30.0, 32), 6.0));
  jumpTo(30);  // before the history start
  check.Feed(Scaled(ProgrammeNoise(48000.0, 2, 40.0, 33), -12.0));
  EXPECT_EQ(e.historyStart100, 300);
  EXPECT_GT(check.done.integrated, 900);
  EXPECT_GT(check.done.range, 600);
}

// A measurement replaced under the engine (as loading a saved state does: the series are
// assigned anew) is taken in: with the explicit sync and, without it, at the next block.
TEST(IncrementalGating, ReplacedHistoriesAreTakenIn) {
  for (bool sync : {true, false}) {
    EngineRig saved(48000.0, kChannelLayoutStereo, 2);
    saved.Feed(ProgrammeNoise(48000.0, 2, 40.0, 51));
    EngineRig rig(48000.0, kChannelLayoutStereo, 2);
    GatingChecker check(rig);
    check.Feed(Scaled(ProgrammeNoise(48000.0, 2, 10.0, 52), -10.0));
    LoudnessEngine& from = *saved.engine;
    LoudnessEngine& to = *rig.engine;
    {
      PlugMutexLock lock(rig.owner.mutex);
      auto copy = [](const FloatHistorySeries& a, FloatHistorySeries& b) {
        std::vector<float> v(static_cast<size_t>(a.Length()));
        a.Read(0, a.Length(), v.data());
        b.Assign(v.data(), a.Length());
      };
      copy(from.momentaryPowerHistory, to.momentaryPowerHistory);
      copy(from.shortTermPowerHistory, to.shortTermPowerHistory);
      copy(from.dialogue.dialMomentaryPowerHistory, to.dialogue.dialMomentaryPowerHistory);
      to.integratedSum = from.integratedSum;
      to.integratedCount = from.integratedCount;
      if (sync) to.SyncGatingIndexes();
    }
    rig.position = saved.position;
    check.Feed(ProgrammeNoise(48000.0, 2, 15.0, 53));
    EXPECT_GT(check.done.integrated, 100) << sync;
  }
}

// Speech, music-like noise, quieter speech and silence: the DIAL integrated loudness and range
// follow the speech-gated powers exactly as their rescans did.
TEST(IncrementalGating, DialoguePathMatchesTheRescan) {
  std::vector<double> raw;
  int rate = 0;
  std::string error;
  ASSERT_TRUE(MakeSpeech(30.0, raw, rate, error)) << error;
  std::vector<double> voice = ResampleReference(raw, rate, 48000.0);
  ScaleToRms(voice, -26.0);
  Signal speech(48000.0, 2);
  speech.channels = {voice, voice};
  Signal music(48000.0, 2);
  const std::vector<double> m = MusicLikeNoise(48000.0, static_cast<size_t>(48000 * 20), -18.0, 5);
  music.channels = {m, m};

  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  GatingChecker check(rig);
  check.Feed(Concatenate({speech, music, Scaled(speech, -15.0), Silence(48000.0, 2, 10.0)}));
  EXPECT_GT(check.done.dialIntegrated, 200);
  EXPECT_GT(check.done.dialRange, 100);
  EXPECT_GT(rig.engine->dialogue.dialIntegrated, -60.0);
}

}  // namespace
}  // namespace vtrtest
