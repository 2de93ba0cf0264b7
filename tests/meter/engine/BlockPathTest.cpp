// The engine's block path (ProcessBlock on the calling thread, QueueBlock with the true peak and
// the speech detector on worker threads) against the frame path it replaces for offline
// measurement: on Tech 3341/3342 signals, true-peak tones, 5.1 programme material and speech
// mixed with music, every result and every history entry is the frame path's, bit for bit,
// whatever the block sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/Signals.h"
#include "kit/SpeechSignals.h"
#include "meter/engine/EngineTestHarness.h"

namespace {

using vtrtest::EngineRig;
using vtrtest::Signal;

// 5.1 ITU: L R C LFE Ls Rs.
constexpr ChannelLayoutId kLayout51Itu = 3;

enum class Path { Block, Queued };

// The frame path as the meter drives it: ProcessFrame, then the integration segment.
void FeedFrames(EngineRig& rig, const Signal& s, size_t from, size_t count) {
  const auto p = s.Pointers();
  PlugMutexLock lock(rig.owner.mutex);
  for (size_t i = from; i < from + count && i < s.Frames(); ++i) {
    rig.engine->position = rig.position++;
    const uint64_t ticks = rig.engine->ticks100;
    rig.engine->ProcessFrame(p.data(), static_cast<int>(i));
    rig.engine->UpdateIntegrationSegment(ticks);
  }
}

// Feeds the signal in blocks whose sizes cycle through `sizes`, the position running on.
void FeedInBlocks(EngineRig& rig, const Signal& s, const std::vector<int>& sizes, Path path) {
  const auto p = s.Pointers();
  std::vector<const double*> at(p.size());
  PlugMutexLock lock(rig.owner.mutex);
  if (path == Path::Queued) rig.engine->SetBlockWorkers(true);
  size_t from = 0;
  for (size_t k = 0; from < s.Frames(); ++k) {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(sizes[k % sizes.size()]), s.Frames() - from));
    for (size_t c = 0; c < p.size(); ++c) at[c] = p[c] + from;
    if (path == Path::Queued)
      rig.engine->QueueBlock(at.data(), n, rig.position);
    else
      rig.engine->ProcessBlock(at.data(), n, rig.position);
    rig.position += n;
    from += static_cast<size_t>(n);
  }
  if (path == Path::Queued) rig.engine->SetBlockWorkers(false);
}

template <typename Series>
void ExpectSameSeries(const Series& a, const Series& b, const std::string& what) {
  ASSERT_EQ(a.Length(), b.Length()) << what;
  for (int64_t i = 0; i < a.Length(); ++i)
    if (!(a.At(i) == b.At(i))) {
      ADD_FAILURE() << what << " differs at " << i << ": " << +a.At(i) << " vs " << +b.At(i);
      return;
    }
}

void ExpectSameMeasurement(const LoudnessEngine& ref, const LoudnessEngine& e, const std::string& what) {
  EXPECT_EQ(ref.integrated.Get(), e.integrated.Get()) << what;
  EXPECT_EQ(ref.loudnessRange.Get(), e.loudnessRange.Get()) << what;
  EXPECT_EQ(ref.rangeLow.Get(), e.rangeLow.Get()) << what;
  EXPECT_EQ(ref.rangeHigh.Get(), e.rangeHigh.Get()) << what;
  EXPECT_EQ(ref.momentaryMax.Get(), e.momentaryMax.Get()) << what;
  EXPECT_EQ(ref.shortTermMax.Get(), e.shortTermMax.Get()) << what;
  EXPECT_EQ(ref.momentary.Get(), e.momentary.Get()) << what;
  EXPECT_EQ(ref.shortTerm.Get(), e.shortTerm.Get()) << what;
  EXPECT_EQ(ref.truePeakMax.Get(), e.truePeakMax.Get()) << what;
  EXPECT_EQ(ref.psr.Get(), e.psr.Get()) << what;
  EXPECT_EQ(ref.plr.Get(), e.plr.Get()) << what;
  for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
    EXPECT_EQ(ref.channelTruePeakMaxDb[i].Get(), e.channelTruePeakMaxDb[i].Get()) << what << " channel " << i;
  EXPECT_EQ(ref.dialogue.dialIntegrated.Get(), e.dialogue.dialIntegrated.Get()) << what;
  EXPECT_EQ(ref.dialogue.dialRange.Get(), e.dialogue.dialRange.Get()) << what;
  EXPECT_EQ(ref.dialogue.speechPercent.Get(), e.dialogue.speechPercent.Get()) << what;
  EXPECT_EQ(ref.ticks10, e.ticks10) << what;
  EXPECT_EQ(ref.ticks100, e.ticks100) << what;
  EXPECT_EQ(ref.position, e.position) << what;
  EXPECT_EQ(ref.segment.integratedSum, e.segment.integratedSum) << what;
  EXPECT_EQ(ref.segment.blocks, e.segment.blocks) << what;
  ExpectSameSeries(ref.momentaryHistory, e.momentaryHistory, what + " momentary history");
  ExpectSameSeries(ref.shortTermHistory, e.shortTermHistory, what + " short-term history");
  ExpectSameSeries(ref.truePeakHistory, e.truePeakHistory, what + " true-peak history");
  ExpectSameSeries(ref.psrHistory, e.psrHistory, what + " PSR history");
  ExpectSameSeries(ref.speechHistory, e.speechHistory, what + " speech history");
  ExpectSameSeries(ref.momentaryPowerHistory, e.momentaryPowerHistory, what + " momentary powers");
  ExpectSameSeries(ref.shortTermPowerHistory, e.shortTermPowerHistory, what + " short-term powers");
  ExpectSameSeries(ref.integratedHistory, e.integratedHistory, what + " integrated history");
  ExpectSameSeries(ref.rangeHistory, e.rangeHistory, what + " range history");
  ExpectSameSeries(ref.dialogue.dialMomentaryPowerHistory, e.dialogue.dialMomentaryPowerHistory,
                   what + " DIAL momentary powers");
  ExpectSameSeries(ref.dialogue.dialShortTermPowerHistory, e.dialogue.dialShortTermPowerHistory,
                   what + " DIAL short-term powers");
}

struct Case {
  std::string name;
  std::function<Signal()> make;
  ChannelLayoutId layout;
  bool eco;
};

Signal Stereo(const std::vector<vtrtest::ToneStep>& steps) { return vtrtest::ToneSequence(48000.0, 2, 1000.0, steps); }

// Digital silence from the start, a tone, silence long enough for the filters to come to rest
// (with negative zeros among it), and the tone again: silent stretches of every kind.
Signal SilenceAroundTone() {
  Signal s(48000.0, 2);
  vtrtest::AppendSilence(s, 1.0);
  vtrtest::AppendBurst(s, 1000.0, -20.0, 96000);
  vtrtest::AppendSilence(s, 9.0);
  for (auto& channel : s.channels)
    for (size_t i = channel.size() - 300000; i < channel.size(); i += 7) channel[i] = -0.0;
  vtrtest::AppendBurst(s, 997.0, -14.0, 48000);
  vtrtest::AppendSilence(s, 0.5);
  return s;
}

// Speech (espeak-ng) at -26 dBFS RMS, then music-like noise, in both channels of a stereo pair
// and in the centre of a 5.1 programme with noise around it.
Signal SpeechAndMusic(int channels) {
  static std::vector<double> voice;
  static std::string error;
  if (voice.empty() && error.empty()) {
    std::vector<double> raw;
    int rate = 0;
    if (vtrtest::MakeSpeech(12.0, raw, rate, error)) {
      voice = vtrtest::ResampleReference(raw, rate, 48000.0);
      vtrtest::ScaleToRms(voice, -26.0);
      const std::vector<double> music = vtrtest::MusicLikeNoise(48000.0, voice.size(), -20.0, 5);
      voice.insert(voice.end(), music.begin(), music.end());
    }
  }
  if (voice.empty()) {
    ADD_FAILURE() << "no speech material: " << error;
    return Signal(48000.0, channels);
  }
  Signal s(48000.0, channels);
  if (channels == 2) {
    s.channels[0] = s.channels[1] = voice;
    return s;
  }
  const Signal bed = vtrtest::ProgrammeNoise(48000.0, channels, static_cast<double>(voice.size()) / 48000.0, 9);
  for (int c = 0; c < channels; ++c) {
    s.channels[static_cast<size_t>(c)] = bed.channels[static_cast<size_t>(c)];
    s.channels[static_cast<size_t>(c)].resize(voice.size(), 0.0);
    for (double& x : s.channels[static_cast<size_t>(c)]) x *= 0.1;
  }
  for (size_t i = 0; i < voice.size(); ++i) s.channels[2][i] += voice[i];
  return s;
}

std::vector<Case> Cases() {
  return {
      {"3341-3 level steps", [] { return Stereo({{5.0, -36.0}, {15.0, -23.0}, {5.0, -36.0}}); },
       kChannelLayoutStereo, false},
      {"3341-5 short steps", [] { return Stereo({{5.0, -26.0}, {5.1, -20.0}, {5.0, -26.0}}); },
       kChannelLayoutStereo, false},
      {"3342-3 range steps", [] { return Stereo({{8.0, -40.0}, {8.0, -20.0}}); }, kChannelLayoutStereo, false},
      {"3341-17 true peak", [] { return vtrtest::PeakTone(48000.0, 2, 8000.0, 60.0, -6.0, 3.0); },
       kChannelLayoutStereo, false},
      {"3341-23 true peak, eco", [] { return vtrtest::PeakTone(48000.0, 2, 6000.0, 67.5, 0.0, 3.0); },
       kChannelLayoutStereo, true},
      {"5.1 programme", [] { return vtrtest::ProgrammeNoise(48000.0, 6, 12.0, 3); }, kLayout51Itu, false},
      {"silence around a tone", SilenceAroundTone, kChannelLayoutStereo, false},
      {"speech and music", [] { return SpeechAndMusic(2); }, kChannelLayoutStereo, false},
      {"5.1 speech and music", [] { return SpeechAndMusic(6); }, kLayout51Itu, false},
  };
}

TEST(BlockPathTest, EveryResultEqualsTheFramePath) {
  // Block sizes: the analysis block, host-like sizes and odd ones that cut 10 ms blocks, the
  // detector's blocks and the true-peak history anywhere.
  const std::vector<int> analysisBlocks = {4096};
  const std::vector<int> oddBlocks = {1000, 7, 333, 1, 4096, 30, 31, 32, 2049};
  for (const Case& c : Cases()) {
    const Signal s = c.make();
    ASSERT_GT(s.Frames(), 0u) << c.name;
    const int channels = s.ChannelCount();
    EngineRig ref(48000.0, c.layout, channels, c.eco);
    FeedFrames(ref, s, 0, s.Frames());
    ASSERT_GT(ref.engine->ticks100, 0u);
    // The speech cases exercise the detector: it must have found the speech.
    if (c.name.find("speech") != std::string::npos) {
      EXPECT_GT(ref.engine->dialogue.speechPercent.Get(), 10.0) << c.name;
    }

    struct Variant {
      const char* name;
      const std::vector<int>* sizes;
      Path path;
    };
    // (The odd sizes include whole analysis blocks too.)
    const Variant variants[] = {{"block odd sizes", &oddBlocks, Path::Block},
                                {"queued 4096", &analysisBlocks, Path::Queued},
                                {"queued odd sizes", &oddBlocks, Path::Queued}};
    for (const Variant& v : variants) {
      EngineRig rig(48000.0, c.layout, channels, c.eco);
      FeedInBlocks(rig, s, *v.sizes, v.path);
      ExpectSameMeasurement(*ref.engine, *rig.engine, c.name + ", " + v.name);
    }
  }
}

// Frames, blocks and queued blocks mixed on one engine (a frame or a reset while a block is
// queued measures the queued block first), and the engine reset in between.
TEST(BlockPathTest, MixedFeedsKeepTheOrderOfTheFrames) {
  const Signal s = vtrtest::ProgrammeNoise(48000.0, 2, 12.0, 21);
  const auto p = s.Pointers();
  EngineRig ref(48000.0, kChannelLayoutStereo, 2);
  FeedFrames(ref, s, 0, s.Frames());

  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  PlugMutexLock lock(rig.owner.mutex);
  rig.engine->SetBlockWorkers(true);
  size_t from = 0;
  std::vector<const double*> at(2);
  for (int k = 0; from < s.Frames(); ++k) {
    const size_t n = std::min<size_t>(k % 3 == 2 ? 100 : 4800, s.Frames() - from);
    at[0] = p[0] + from;
    at[1] = p[1] + from;
    if (k % 3 == 0) {
      rig.engine->QueueBlock(at.data(), static_cast<int>(n), rig.position);
    } else if (k % 3 == 1) {
      rig.engine->ProcessBlock(at.data(), static_cast<int>(n), rig.position);
    } else {
      for (size_t i = 0; i < n; ++i) {
        rig.engine->position = rig.position + static_cast<int64_t>(i);
        const uint64_t ticks = rig.engine->ticks100;
        rig.engine->ProcessFrame(at.data(), static_cast<int>(i));
        rig.engine->UpdateIntegrationSegment(ticks);
      }
    }
    rig.position += static_cast<int64_t>(n);
    from += n;
  }
  rig.engine->FinishQueuedBlocks();
  ExpectSameMeasurement(*ref.engine, *rig.engine, "mixed feeds");

  // A reset while a block is queued: the block belongs to the measurement the reset clears.
  rig.engine->QueueBlock(at.data(), 100, rig.position);
  rig.engine->Reset();
  EXPECT_EQ(rig.engine->HistoryLength10ms(), 0);
  EXPECT_EQ(rig.engine->truePeakMax.Get(), -120.0);
  rig.engine->SetBlockWorkers(false);
}

// Queued blocks are gathered into longer ones for the workers; a block that does not follow on
// from the gathered frames (the position jumps, the channel count changes) is measured apart,
// exactly as the block path measures it.
TEST(BlockPathTest, QueuedBlocksThatDoNotFollowOnAreMeasuredApart) {
  const Signal s = vtrtest::ProgrammeNoise(48000.0, 2, 10.0, 5);
  const auto p = s.Pointers();
  auto feed = [&](EngineRig& rig, Path path) {
    PlugMutexLock lock(rig.owner.mutex);
    if (path == Path::Queued) rig.engine->SetBlockWorkers(true);
    std::vector<const double*> at(2);
    size_t from = 0;
    for (int k = 0; from < s.Frames(); ++k) {
      const size_t n = std::min<size_t>(3000, s.Frames() - from);
      at[0] = p[0] + from;
      at[1] = p[1] + from;
      if (k == 22) rig.position += 96000;                 // the position jumps
      rig.engine->activeChannels = k >= 43 && k < 61 ? 1 : 2;  // left alone for a while
      if (path == Path::Queued)
        rig.engine->QueueBlock(at.data(), static_cast<int>(n), rig.position);
      else
        rig.engine->ProcessBlock(at.data(), static_cast<int>(n), rig.position);
      rig.position += static_cast<int64_t>(n);
      from += n;
    }
    if (path == Path::Queued) rig.engine->SetBlockWorkers(false);
  };
  EngineRig ref(48000.0, kChannelLayoutStereo, 2);
  feed(ref, Path::Block);
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  feed(rig, Path::Queued);
  ExpectSameMeasurement(*ref.engine, *rig.engine, "jump and channel change");
}

}  // namespace
