// The engine's dialogue-gated results end to end: DIAL integrated loudness, speech percentage,
// the DIAL-RELATIVE fallback and the selection's DIAL values, on espeak-ng speech mixed with
// music-like noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "meter/engine/EngineTestHarness.h"
#include "kit/SpeechSignals.h"

namespace {

constexpr int kReadoutIntegrated = 9;
constexpr int kReadoutDialIntegrated = 10;
constexpr int kReadoutDialRange = 8;

struct Material {
  vtrtest::Signal speechOnly;  // 20 s of speech, stereo
  vtrtest::Signal mixed;       // the same speech, then 20 s of louder music-like noise
  double speechSeconds = 20.0;
};

const Material* MaterialAt48k() {
  static Material m;
  static bool made = false;
  static std::string error;
  if (!made) {
    made = true;
    std::vector<double> raw;
    int rate = 0;
    if (!vtrtest::MakeSpeech(m.speechSeconds, raw, rate, error)) return nullptr;
    std::vector<double> voice = vtrtest::ResampleReference(raw, rate, 48000.0);
    vtrtest::ScaleToRms(voice, -26.0);
    const std::vector<double> music = vtrtest::MusicLikeNoise(48000.0, voice.size(), -16.0, 77);
    m.speechOnly = vtrtest::Signal(48000.0, 2);
    m.speechOnly.channels[0] = voice;
    m.speechOnly.channels[1] = voice;
    m.mixed = m.speechOnly;
    for (auto& ch : m.mixed.channels) ch.insert(ch.end(), music.begin(), music.end());
  }
  if (m.mixed.Frames() == 0) {
    ADD_FAILURE() << "no speech material: " << error;
    return nullptr;
  }
  return &m;
}

// Speech for 20 s, then music-like noise 10 dB louder for 20 s: the DIAL integrated loudness is
// the integrated loudness of the speech part alone, and the speech percentage is about the
// speech share, less the classifier's 2 s start-up and plus its late switch-over.
TEST(DialogueLoudnessTest, MixedMaterialGivesTheSpeechLoudnessAndTheSpeechShare) {
  const Material* m = MaterialAt48k();
  ASSERT_NE(m, nullptr);

  vtrtest::EngineRig speechRig(48000.0, kChannelLayoutStereo, 2);
  speechRig.Feed(m->speechOnly);
  const double speechIntegrated = speechRig.engine->GetReadout(kReadoutIntegrated);

  vtrtest::EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(m->mixed);
  const double programme = rig.engine->GetReadout(kReadoutIntegrated);
  const double dial = rig.engine->GetReadout(kReadoutDialIntegrated);
  const double percent = rig.engine->dialogue.GetSpeechPercentage();
  std::printf("speech alone %.2f LUFS, programme %.2f LUFS, DIAL %.2f LUFS, speech %.1f %%, DIAL LRA %.2f LU\n",
              speechIntegrated, programme, dial, percent, rig.engine->GetReadout(kReadoutDialRange));

  ASSERT_GT(speechIntegrated, -40.0);
  // The music is ~10 dB louder, so the programme value sits far above the speech.
  EXPECT_GT(programme, speechIntegrated + 5.0);
  // The speech powers are gated by the absolute gate only, the programme's by the relative
  // gate as well (measured: 0.2 LU apart on this speech); 0.5 LU allowed.
  EXPECT_NEAR(dial, speechIntegrated, 0.5);
  // 50 % is the speech share; the first 2.048 s are never flagged (-5 points) and the flags
  // trail the change to music by about as much (measured: 49.9 %); 5 points allowed.
  EXPECT_NEAR(percent, 50.0, 5.0);
  EXPECT_GT(rig.engine->GetReadout(kReadoutDialRange), 0.0);
}

TEST(DialogueLoudnessTest, PureNoiseHasNoDialValueAndDialRelativeShowsTheProgramme) {
  vtrtest::EngineRig rig(48000.0, kChannelLayoutMono, 1);
  vtrtest::Signal noise(48000.0, 1);
  noise.channels[0] = vtrtest::PinkNoise(48000 * 15, -23.0, 5);
  rig.Feed(noise);
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialIntegrated), -120.0);
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialRange), 0.0);
  EXPECT_EQ(rig.engine->dialogue.GetSpeechPercentage(), 0.0);
  // Under DIAL-RELATIVE the programme value stands in once the meter has copied it.
  rig.engine->dialogue.programmeIntegrated = rig.engine->GetReadout(kReadoutIntegrated);
  rig.engine->dialogue.dialRelative = true;
  rig.engine->dialogue.minimumSpeechPercent = 15.0;
  EXPECT_NEAR(rig.engine->GetReadout(kReadoutDialIntegrated), rig.engine->GetReadout(kReadoutIntegrated), 1e-12);
  EXPECT_GT(rig.engine->GetReadout(kReadoutDialIntegrated), -30.0);
}

// A selection over the speech part gives its own DIAL results, and clearing it returns to the
// live values.
TEST(DialogueLoudnessTest, SelectionGivesTheDialResultsOfItsRange) {
  const Material* m = MaterialAt48k();
  ASSERT_NE(m, nullptr);
  vtrtest::EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(m->mixed);
  const double live = rig.engine->GetReadout(kReadoutDialIntegrated);
  const double livePercent = rig.engine->dialogue.GetSpeechPercentage();
  // 10 ms blocks 500..1800: 5 s .. 18 s, inside the speech.
  rig.engine->RecalculateSelectionNow(500, 1800);
  const double selected = rig.engine->GetReadout(kReadoutDialIntegrated);
  const double selectedPercent = rig.engine->dialogue.GetSpeechPercentage();
  std::printf("live %.2f LUFS %.1f %%, selection %.2f LUFS %.1f %%\n", live, livePercent, selected, selectedPercent);
  EXPECT_GT(selected, -40.0);
  EXPECT_NEAR(selected, live, 1.5);
  EXPECT_GT(selectedPercent, 95.0) << "the selection lies wholly in speech";
  rig.recalc.selectionStart = -1;
  rig.recalc.selectionEnd = -1;
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialIntegrated), live);
  EXPECT_EQ(rig.engine->dialogue.GetSpeechPercentage(), livePercent);
}

// Speech, then the same speech 15 dB quieter: the live DIAL results follow every block and
// land exactly where the recalculation over the whole history does (the same speech-gated
// powers, from the first whole window on), and the quiet ending lowers the DIAL integrated
// loudness. Live values refreshed only on some blocks, or a recalculation that takes in the
// windows still filling after the start, would part them.
TEST(DialogueLoudnessTest, LiveDialResultsMatchTheWholeHistoryRecalculation) {
  const Material* m = MaterialAt48k();
  ASSERT_NE(m, nullptr);
  vtrtest::Signal s = m->speechOnly;
  const double quiet = std::pow(10.0, -15.0 / 20.0);
  for (auto& ch : s.channels) {
    const size_t n = ch.size();
    for (size_t i = 0; i < n; ++i) ch.push_back(quiet * ch[i]);
  }
  vtrtest::EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(s, 0, m->speechOnly.Frames());
  const double loudPart = rig.engine->GetReadout(kReadoutDialIntegrated);
  rig.Feed(s, m->speechOnly.Frames());
  const double live = rig.engine->GetReadout(kReadoutDialIntegrated);
  const double liveRange = rig.engine->GetReadout(kReadoutDialRange);
  rig.engine->RecalculateSelectionNow(0, static_cast<int32_t>(rig.engine->HistoryLength10ms() - 1));
  const double whole = rig.engine->GetReadout(kReadoutDialIntegrated);
  const double wholeRange = rig.engine->GetReadout(kReadoutDialRange);
  std::printf("DIAL after the loud part %.3f LUFS; live %.3f LUFS, LRA %.3f LU; whole history %.3f LUFS, LRA %.3f LU\n",
              loudPart, live, liveRange, whole, wholeRange);
  ASSERT_GT(loudPart, -40.0);
  EXPECT_LT(live, loudPart - 2.0);
  EXPECT_NEAR(live, whole, 1e-4);
  EXPECT_GT(liveRange, 10.0);
  EXPECT_NEAR(liveRange, wholeRange, 1e-4);
}

}  // namespace
