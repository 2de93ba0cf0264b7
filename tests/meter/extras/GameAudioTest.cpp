/*
 * Exercises the game's sound through a fixture that owns the trigger flags, switches, sample lists
 * and mutex and lends them to GameAudio. Turning the sound on starts a decode that fills the lists
 * and sets the decoded flag; rendering under the lock then produces the music and the started
 * effects. Tests wait for the decode before they read samples. Peaks and sign-change counts stand
 * in for exact waveforms, so the checks hold at several output rates.
 */
#include "meter/extras/GameAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "resources/EmbeddedGameData.h"

namespace {

// The meter's side of the game sound, owned by the test.
struct Rig {
  std::array<std::atomic<uint8_t>, 3> triggers{};
  std::atomic<uint8_t> soundOn{0};
  std::atomic<uint8_t> decoded{0};
  std::array<std::vector<double>, 4> sounds;
  PlugMutex lock;
  // Has to stay the last member: it works on the members above, which are built before it and
  // destroyed after it.
  GameAudio audio{GameSoundState{triggers, soundOn, decoded, sounds}, lock};

  explicit Rig(double rate = 48000.0) { audio.Reset(rate); }
  void On() {
    audio.TurnSoundOn();
    audio.WaitForDecoding();
  }
  std::vector<double> Render(int frames) {
    std::vector<double> out(static_cast<size_t>(frames), 0.0);
    PlugMutexLock hold(lock);
    audio.Render(out.data(), frames, 0.9);
    return out;
  }
};

// Sign changes per second of x[from..].
double CrossingRate(const std::vector<double>& x, size_t from, size_t to, double rate) {
  // A tone changes sign twice per cycle, so 523.25 Hz reads as about 1046.5. Zero counts as
  // positive, so silence adds no crossings.
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((x[i - 1] < 0.0) != (x[i] < 0.0)) ++crossings;
  return crossings * rate / static_cast<double>(to - from);
}

double Peak(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX) {
  double p = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

}  // namespace

TEST(GameAudio, TheFourEmbeddedSoundsDecodeAsMono32kHz) {
  int count = 0;
  const vtr_resources::EmbeddedSound* list = vtr_resources::GameSoundList(&count);
  ASSERT_EQ(count, 4);
  const char* names[] = {"music", "flap", "crash", "start"};
  // Lengths in samples at 32000 Hz of what the build synthesises.
  const size_t lengths[] = {307200, 3840, 14400, 10240};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(list[i].name, names[i]);
    std::vector<double> samples;
    DecodeEmbeddedOgg(list[i].data, list[i].size, samples);
    EXPECT_EQ(samples.size(), lengths[i]) << names[i];
    EXPECT_GT(Peak(samples), 0.1) << names[i];
    EXPECT_LE(Peak(samples), 1.05) << names[i];
  }
  // Nothing usable: an empty list.
  std::vector<double> out{1.0, 2.0};
  // The list starts with samples in it, so an empty result shows that a failed decode also drops
  // the old contents.
  DecodeEmbeddedOgg(list[1].data, 0, out);
  EXPECT_TRUE(out.empty());
  const unsigned char junk[64] = {'O', 'g', 'g', 'S'};
  out = {1.0};
  DecodeEmbeddedOgg(junk, sizeof junk, out);
  EXPECT_TRUE(out.empty());
  out = {1.0};
  DecodeEmbeddedOgg(list[0].data, list[0].size / 3, out);  // a cut file keeps what decodes
  EXPECT_LT(out.size(), lengths[0]);
}

TEST(GameAudio, SoundOnDecodesOffTheCallerAndPlaysMusicOffSilencesAndFrees) {
  Rig rig;
  EXPECT_TRUE(rig.Render(512) == std::vector<double>(512, 0.0));  // off: nothing
  rig.On();
  EXPECT_EQ(rig.decoded.load(), 1);
  EXPECT_EQ(rig.sounds[0].size(), 307200u);
  const auto music = rig.Render(4800);
  EXPECT_GT(Peak(music, 1000), 0.1);

  rig.audio.TurnSoundOff();
  EXPECT_EQ(rig.decoded.load(), 0);
  // Capacity rather than size is checked, because a cleared vector would have size 0 and still
  // hold its memory.
  for (const auto& s : rig.sounds) EXPECT_EQ(s.capacity(), 0u);
  EXPECT_TRUE(rig.Render(512) == std::vector<double>(512, 0.0));
  // On again: decoded anew.
  rig.On();
  EXPECT_EQ(rig.sounds[3].size(), 10240u);
}

TEST(GameAudio, EffectsPlayAtTheirPitchAndRestartFromTheirBeginning) {
  for (double rate : {48000.0, 44100.0, 96000.0}) {
    Rig rig(rate);
    rig.On();
    rig.sounds[0].clear();  // no music: only the effect is heard
    rig.audio.StartEffect(kGameStart);
    EXPECT_TRUE(rig.audio.EffectPlaying(kGameStart));
    // The first note of the round-start sound is 523.25 Hz for 80 ms.
    const int noteFrames = static_cast<int>(rate * 0.07);
    // 70 ms stays inside the first 80 ms note, so only one pitch is measured.
    const auto out = rig.Render(noteFrames);
    EXPECT_NEAR(CrossingRate(out, static_cast<size_t>(rate * 0.005), out.size(), rate), 2 * 523.25, 40.0) << rate;
    // Round start plays at 0.7 of the gain.
    EXPECT_NEAR(Peak(out), 0.9 * 0.7 * Peak(rig.sounds[3]), 0.15 * Peak(rig.sounds[3])) << rate;
    // After its end it stays silent until restarted.
    rig.Render(static_cast<int>(rate));
    // The sound lasts 10240 / 32000 = 0.32 s, so the full second rendered before has run past its
    // end.
    EXPECT_LT(Peak(rig.Render(1024)), 1e-6) << rate;
    rig.audio.StartEffect(kGameStart);
    EXPECT_EQ(rig.audio.Voice(kGameStart).position.load(), 0);
    EXPECT_GT(Peak(rig.Render(noteFrames)), 0.05) << rate;
  }
}

TEST(GameAudio, LongBlocksRenderInPassesAndResetRestartsMusicAndSilencesEffects) {
  Rig rig;
  rig.On();
  rig.audio.StartEffect(kGameFlap);
  rig.audio.StartEffect(kGameCrash);
  const auto out = rig.Render(10000);
  EXPECT_GT(Peak(out, 8200), 0.05);  // the music goes on past the first passes
  // 10000 frames at 48 kHz cover about 6667 samples of the 32 kHz source, so the position has to
  // be beyond 6000.
  EXPECT_GT(rig.audio.Voice(kGameMusic).position.load(), 6000);
  {
    PlugMutexLock hold(rig.lock);
    rig.audio.Reset(48000.0);
  }
  EXPECT_FALSE(rig.audio.EffectPlaying(kGameFlap));
  EXPECT_FALSE(rig.audio.EffectPlaying(kGameCrash));
  EXPECT_EQ(rig.audio.Voice(kGameMusic).position.load(), 0);
  // Bad calls do nothing.
  rig.audio.StartEffect(kGameMusic);
  rig.audio.StartEffect(9);
  rig.audio.Render(nullptr, 100, 1.0);
  EXPECT_FALSE(rig.audio.EffectPlaying(9));
}

TEST(GameAudio, TurningOffWhileDecodingHandsNothingOver) {
  Rig rig;
  rig.audio.TurnSoundOn();
  rig.audio.TurnSoundOff();
  // Waiting first makes the check final: after this no late decode can still fill the lists.
  rig.audio.WaitForDecoding();
  EXPECT_EQ(rig.decoded.load(), 0);
  for (const auto& s : rig.sounds) EXPECT_TRUE(s.empty());
}
