/*
 * Drives the game control as a player would: a fixture attaches it to a test window, clicks, steps
 * frames, and reads back state, score and pixels. The path runs from the sound question to title,
 * ready, playing and game over; restart leads back to ready, and close hides the game. The sound
 * state, the stored high score and the history graph parameter lie outside the control, so the
 * tests look there for its side effects. After showing the game a frame is stepped before the
 * first click.
 */
#include "meter/extras/gui/FlappyBirdClone.h"

#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/extras/GameAudio.h"
#include "meter/extras/support/ExtrasGuiSupport.h"

namespace {

using extrastest::Rgb;
using extrastest::Window;
using State = FlappyBirdClone::GameState;

// The meter's game sound state, owned by the test.
struct Sound {
  std::array<std::atomic<uint8_t>, 3> triggers{};
  std::atomic<uint8_t> on{0};
  std::atomic<uint8_t> decoded{0};
  std::array<std::vector<double>, 4> sounds;
  PlugMutex lock;
  GameAudio audio{GameSoundState{triggers, on, decoded, sounds}, lock};
  // Runs before the members are destroyed, so a decode still under way can't write into lists that
  // are gone.
  ~Sound() { audio.WaitForDecoding(); }
};

struct Game {
  explicit Game(float scale = 1.f, int storedHighScore = -1) : w(scale) {
    // Must happen before the control is created, which takes its high score from the settings. The
    // default of -1 leaves the setting absent.
    if (storedHighScore >= 0) w.settings->SetInt("Flappy Highscore", storedHighScore);
    game = w.Attach(new FlappyBirdClone(w.meter, w.settings.get(), sound.audio, Rect(0, 0, 1390, 605)));
    game->SetTooltip("Go, Go, Go, Vantly Bird! :)");
    // Starts hidden so that Show is a real change from hidden to shown, which is what begins a
    // game.
    game->SetHidden(true);
  }
  void Show() { game->SetHidden(false); }
  void Frame() { w.Frame(16); }
  void ClickAt(const Rect& r) { w.Click((r.L + r.R) / 2.f, (r.T + r.B) / 2.f); }
  // Plays with a simple pilot that flaps whenever the bird sinks below the middle of the next gap,
  // until the score reaches target or maxFrames pass.
  void Pilot(int target, int maxFrames) {
    // Begins above the limit of 12, so the first flap needn't wait.
    int sinceFlap = 100;
    for (int f = 0; f < maxFrames && game->State() == State::kPlaying && game->Score() < target; ++f) {
      const GamePipes& p = game->Pipes();
      // Without a pair ahead the pilot aims at the middle of the field, 302.5.
      float gapMiddle = 605.f / 2.f;
      for (size_t i = 0; i < p.top.size(); ++i)
        if (p.top[i].R + 10.f > game->Bird().rect.L) {
          // The gap is 189 high, so its middle lies 94.5 below the lower edge of the top pipe. A
          // pair stays the target until its right edge is 10 pixels behind the bird's left edge,
          // which keeps the pilot from steering away too early.
          gapMiddle = p.top[i].B + 189.f / 2.f;
          break;
        }
      const float y = (game->Bird().rect.T + game->Bird().rect.B) / 2.f;
      // Larger y is lower on the screen, so this flaps once the bird is over 20 pixels below the
      // aim. Flaps are at least 13 frames apart, since each one pushes the bird up a long way.
      if (y > gapMiddle + 20.f && sinceFlap > 12) {
        w.Click(700, 300);
        sinceFlap = 0;
      }
      ++sinceFlap;
      Frame();
    }
  }
  // Declared before the window and therefore destroyed after it, because the control attached
  // there uses this audio object.
  Sound sound;
  Window w;
  FlappyBirdClone* game;
};

}  // namespace

TEST(FlappyBirdClone, ShowingStartsAtTheSoundQuestionAndCloseHidesAgain) {
  Game g;
  EXPECT_TRUE(g.game->IsHidden());
  EXPECT_EQ(g.game->FrameCount(), 6000u);
  EXPECT_FALSE(g.game->Clouds().clouds.empty());  // the sky is full of clouds
  EXPECT_TRUE(g.game->GetDblAsSingleClick());
  g.Show();
  g.Frame();
  EXPECT_EQ(g.game->State(), State::kSoundQuestion);
  // While shown, the game is the first control the gui considers; closing puts the index back to
  // 0.
  EXPECT_EQ(g.w.gui->GetFirstControlIdx(), g.game->GetControlIdx());
  const Rect close = g.game->CloseButton();
  EXPECT_EQ(close.L, 1340.f);
  EXPECT_EQ(close.T, 25.f);
  EXPECT_EQ(close.R, 1365.f);
  EXPECT_EQ(close.B, 50.f);
  // NO: silent title screen.
  g.ClickAt(g.game->NoButton());
  EXPECT_EQ(g.game->State(), State::kTitle);
  EXPECT_FALSE(g.sound.audio.SoundOn());
  g.Frame();
  g.ClickAt(close);
  EXPECT_TRUE(g.game->IsHidden());
  EXPECT_EQ(g.w.gui->GetFirstControlIdx(), 0);
  g.Show();
  g.Frame();
  EXPECT_EQ(g.game->State(), State::kSoundQuestion);
}

TEST(FlappyBirdClone, TheHistoryGraphIsSwitchedOnForTheGameAndBackOffOnlyWhenTheGameDidIt) {
  for (bool wasOn : {false, true}) {
    Game g;
    g.w.plug.GetParam(ParameterIndex::ShowHistogramGraph)->Set(wasOn ? 1.0 : 0.0);
    g.Show();
    g.Frame();
    // Reads 1 in both runs while the game is open, so only the value after closing shows whether
    // the game remembered the earlier setting.
    EXPECT_EQ(g.w.plug.GetParam(ParameterIndex::ShowHistogramGraph)->Value(), 1.0);
    g.ClickAt(g.game->CloseButton());
    EXPECT_EQ(g.w.plug.GetParam(ParameterIndex::ShowHistogramGraph)->Value(), wasOn ? 1.0 : 0.0) << wasOn;
  }
}

TEST(FlappyBirdClone, AScriptedRoundScoresCrashesAndKeepsTheHighScore) {
  Game g;
  g.Show();
  g.Frame();
  g.ClickAt(g.game->YesButton());
  EXPECT_TRUE(g.sound.audio.SoundOn());
  g.sound.audio.WaitForDecoding();
  EXPECT_EQ(g.sound.decoded.load(), 1);
  g.Frame();
  g.ClickAt(g.game->StartButton());
  EXPECT_EQ(g.game->State(), State::kReady);
  EXPECT_TRUE(g.sound.audio.EffectPlaying(kGameStart));
  for (int i = 0; i < 5; ++i) g.Frame();

  // The first click starts the round and flaps; the pipe field is still empty.
  const float before = g.game->Bird().position;
  g.w.Click(700, 300);
  EXPECT_EQ(g.game->State(), State::kPlaying);
  // Compared before any frame is stepped, since a frame would already move the bird on.
  EXPECT_NEAR(g.game->Bird().position, before + 0.3f, 1e-5f);
  EXPECT_TRUE(g.sound.audio.EffectPlaying(kGameFlap));
  EXPECT_TRUE(g.game->Pipes().top.empty());

  g.Pilot(3, 3000);
  ASSERT_EQ(g.game->State(), State::kPlaying) << "the pilot crashed with score " << g.game->Score();
  EXPECT_EQ(g.game->Score(), 3);
  // Every passed pair was counted once, when its right edge went left of the bird.
  int passed = 0;
  for (int32_t flag : g.game->Pipes().passed) passed += flag;
  // Pairs that have left the field take their flags with them, so the sum may be lower than the
  // score.
  EXPECT_LE(passed, 3);

  // No more flaps: the bird falls to the ground and the round ends.
  for (int f = 0; f < 600 && g.game->State() == State::kPlaying; ++f) g.Frame();
  ASSERT_EQ(g.game->State(), State::kGameOver);
  EXPECT_TRUE(g.game->GameOver());
  EXPECT_TRUE(g.sound.audio.EffectPlaying(kGameCrash));
  EXPECT_TRUE(g.game->NewHighScore());
  EXPECT_EQ(g.game->HighScore(), 3);
  EXPECT_EQ(g.w.settings->GetInt("Flappy Highscore", -1), 3);

  // The flash fades within about 26 frames; RESTART waits for the score panel.
  EXPECT_FALSE(g.game->PanelSlide().Finished());
  g.ClickAt(g.game->RestartButton());
  // The panel is still sliding in, so the click on RESTART must have no effect.
  EXPECT_EQ(g.game->State(), State::kGameOver);
  for (int f = 0; f < 30; ++f) g.Frame();
  EXPECT_LE(g.game->FlashAlpha(), 0.0f);
  EXPECT_TRUE(g.game->PanelSlide().Finished());
  g.w.WritePng("game-over-new-high-score-1x");
  // The "NEW" badge (blinking, nearly opaque at this frame) over the panel.
  const uint32_t badge = g.w.Rgb(695 - 30, 473 + 18);
  // Red sits above bit 16 and green in bits 8 to 15, so the two checks ask for a strong red with
  // little green.
  EXPECT_GE(badge >> 16, 250u);
  EXPECT_LE((badge >> 8) & 0xFF, 60u);
  g.ClickAt(g.game->RestartButton());
  EXPECT_EQ(g.game->State(), State::kReady);

  // A worse round: no new high score, the stored value stays.
  g.w.Click(700, 300);
  // After that single flap the bird just falls and reaches no pair, which gives the score of 0.
  for (int f = 0; f < 600 && g.game->State() == State::kPlaying; ++f) g.Frame();
  ASSERT_EQ(g.game->State(), State::kGameOver);
  EXPECT_EQ(g.game->Score(), 0);
  EXPECT_FALSE(g.game->NewHighScore());
  EXPECT_EQ(g.w.settings->GetInt("Flappy Highscore", -1), 3);

  // The high score survives into a new game control.
  FlappyBirdClone other(g.w.meter, g.w.settings.get(), g.sound.audio, Rect(0, 0, 1390, 605));
  EXPECT_EQ(other.HighScore(), 3);
  // Closing turns the sound off and frees the sounds.
  g.ClickAt(g.game->CloseButton());
  EXPECT_FALSE(g.sound.audio.SoundOn());
  EXPECT_EQ(g.sound.decoded.load(), 0);
}

TEST(FlappyBirdClone, TheCeilingEndsTheRoundAndADoubleClickFlapsTwice) {
  Game g;
  g.Show();
  g.Frame();
  g.ClickAt(g.game->NoButton());
  g.Frame();
  g.ClickAt(g.game->StartButton());
  g.Frame();
  g.w.Click(700, 300);
  const float p = g.game->Bird().position;
  g.w.gui->OnMouseDblClick(700, 300, MouseMod(true));
  // The second press of a double click counts as a full flap. No frame runs between the presses,
  // so the impulses add up exactly: 0.3, then 0.6.
  EXPECT_NEAR(g.game->Bird().position, p + 0.3f, 1e-5f);
  g.w.Click(700, 300);
  EXPECT_NEAR(g.game->Bird().position, p + 0.6f, 1e-5f);
  for (int f = 0; f < 200 && g.game->State() == State::kPlaying; ++f) {
    // A flap every third frame lifts the bird faster than it can fall, which drives it to the top.
    if (f % 3 == 0) g.w.Click(700, 300);
    g.Frame();
  }
  EXPECT_EQ(g.game->State(), State::kGameOver);
  EXPECT_LE(g.game->Bird().rect.T, 1e-5f + 5.f);
  // Either no pair exists or the first is still to the right of the bird, so a pipe can't have
  // ended the round.
  EXPECT_TRUE(g.game->Pipes().top.empty() || g.game->Pipes().top.front().L > g.game->Bird().rect.R);
}

TEST(FlappyBirdClone, TheLoudspeakerToggleSwitchesTheSound) {
  Game g;
  g.Show();
  g.Frame();
  g.ClickAt(g.game->NoButton());
  g.Frame();
  g.ClickAt(g.game->SoundToggle());
  EXPECT_TRUE(g.game->SoundOn());
  EXPECT_TRUE(g.sound.audio.SoundOn());
  g.sound.audio.WaitForDecoding();
  EXPECT_EQ(g.sound.decoded.load(), 1);
  g.Frame();
  g.ClickAt(g.game->SoundToggle());
  EXPECT_FALSE(g.sound.audio.SoundOn());
  EXPECT_EQ(g.sound.decoded.load(), 0);
}

TEST(FlappyBirdClone, FramesDrawTheScreensInTheirColours) {
  for (float scale : {1.f, 2.f}) {
    const std::string suffix = scale == 1.f ? "1x" : "2x";
    // The stored 12 is well above the score of 2 the pilot aims for, so the last picture shows a
    // round without a new high score.
    Game g(scale, 12);
    g.Show();
    g.Frame();
    g.w.WritePng("game-sound-question-" + suffix);
    // Positions are in layout units, so the same points serve both scales.
    EXPECT_EQ(g.w.Rgb(5, 5), Rgb(126, 195, 205));  // sky
    EXPECT_EQ(g.w.Rgb(g.game->YesButton().L + 10, g.game->YesButton().T + 10), Rgb(219, 100, 27));  // button
    g.ClickAt(g.game->NoButton());
    g.Frame();
    g.w.WritePng("game-title-" + suffix);
    g.ClickAt(g.game->StartButton());
    g.Frame();
    g.w.WritePng("game-ready-" + suffix);
    g.w.Click(700, 300);
    g.Pilot(2, 3000);
    g.w.WritePng("game-playing-" + suffix);
    ASSERT_FALSE(g.game->Pipes().top.empty());
    const Rect pipe = g.game->Pipes().bottom.front();
    EXPECT_EQ(g.w.Rgb((pipe.L + pipe.R) / 2.f, pipe.B - 20.f), Rgb(116, 194, 48));  // pipe fill
    EXPECT_EQ(g.w.Rgb(pipe.L - 2.f, pipe.B - 20.f), Rgb(82, 58, 72));               // its outline
    for (int f = 0; f < 600 && g.game->State() == State::kPlaying; ++f) g.Frame();
    // Lets the flash fade and the panel arrive before the picture is taken; 30 frames were enough
    // for both in the scripted round.
    for (int f = 0; f < 40; ++f) g.Frame();
    g.w.WritePng("game-over-" + suffix);
    // Only the 1x picture is compared with a reference, and a differing share below 2 percent is
    // accepted.
    if (scale == 1.f) { EXPECT_LT(extrastest::ShareDifferingFromReference(g.w, "game-over-1x"), 0.02); }
  }
}
