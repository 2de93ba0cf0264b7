#pragma once
// The hidden game: a round bird kept in the air with mouse clicks while pipes scroll from right
// to left; each pipe passed scores a point, touching a pipe, the ground or the ceiling ends the
// round. Sound question, title, ready, playing and game-over screens, a persistent high score
// ("Flappy Highscore" in the "Settings" store) and the game's sounds through GameAudio.
//
// The control covers the whole window, is hidden at construction and is shown by the version
// text; it hides itself again through its close button. Every redraw while visible advances the
// game by one frame (about 60 per second).
//
// Threads: GUI thread; the only link to the audio thread is GameAudio's flags.
#include <cstdint>
#include <string>

#include "WDL/IPlug/gui/IControl.h"
#include "meter/core/Rand15Sequence.h"
#include "meter/extras/GameModel.h"

class DrawContext;
class GameAudio;
class MeterAccess;
class UserSettingsStore;

class FlappyBirdClone : public IControl
{
public:
  enum GameState : int32_t { kSoundQuestion = -1, kTitle = 0, kReady = 1, kPlaying = 2, kGameOver = 3 };

  // settings may be null (the high score then starts at 0 and is not stored).
  FlappyBirdClone(MeterAccess& meter, UserSettingsStore* settings, GameAudio& audio, const Rect& rect);
  ~FlappyBirdClone() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  // Resets the round (back to the sound question), then hides or shows.
  void SetHidden(bool hidden) override;
  void Draw(IGraphics* graphics) override;
  bool IsDirty() override { return true; }

  // The close button: resets, switches the history graph off again when the game switched it
  // on, hides the game and lets the window draw everything again. True when the point hit it.
  bool HandleCloseClick(float x, float y);
  void UpdateLayout();

  // ---- State for tests ----
  int32_t State() const { return mState; }
  int32_t Score() const { return mPipes.score; }
  int32_t HighScore() const { return mHighScore; }
  bool NewHighScore() const { return mNewHighScore; }
  bool GameOver() const { return mGameOver; }
  bool SoundOn() const { return mSoundOn; }
  uint32_t FrameCount() const { return mFrameCount; }
  float FlashAlpha() const { return mFlashAlpha; }
  const GamePipes& Pipes() const { return mPipes; }
  GamePipes& Pipes() { return mPipes; }
  const GameBird& Bird() const { return mBird; }
  const GameClouds& Clouds() const { return mClouds; }
  const GameRamp& PanelSlide() const { return mPanelSlide; }
  const Rect& StartButton() const { return mStartButton; }
  const Rect& RestartButton() const { return mRestartButton; }
  const Rect& YesButton() const { return mYesButton; }
  const Rect& NoButton() const { return mNoButton; }
  const Rect& SoundToggle() const { return mSoundToggle; }
  const Rect& CloseButton() const { return mCloseButton; }

private:
  void Reset();
  void NewRound();
  void Flap();
  void Crash();
  void SetHistogram(double value);
  int32_t StoredHighScore();

  void DrawFrame(DrawContext& ctx);
  void DrawOutlinedText(DrawContext& ctx, const std::string& text, double size, const Color& outline,
                        const Rect& rect, int hAlign, int vAlign);
  void DrawFilledText(DrawContext& ctx, const std::string& text, double size, const Color& fill,
                      const Rect& rect, int hAlign = 1, int vAlign = 1);
  void DrawBigTitle(DrawContext& ctx, const std::string& text, const Rect& rect);
  void DrawButton(DrawContext& ctx, const Rect& rect, const char* label);
  void DrawCloseButton(DrawContext& ctx, int style);
  void DrawSoundToggle(DrawContext& ctx, const Rect& icon, bool soundOn);
  void DrawBird(DrawContext& ctx);
  void DrawBirdBody(DrawContext& ctx, const Rect& rect);
  void DrawPipes(DrawContext& ctx);
  void DrawSoundQuestion(DrawContext& ctx);
  void DrawTitle(DrawContext& ctx);
  void DrawReady(DrawContext& ctx);
  void DrawPlayfield(DrawContext& ctx);
  void DrawGameOver(DrawContext& ctx);

  MeterAccess& mMeter;
  int32_t mState = kSoundQuestion;
  bool mSoundOn = false;
  bool mNewHighScore = false;
  bool mGameOver = false;
  bool mShownOnce = false;
  bool mHistogramForced = false;
  float mFlashAlpha = 0.9f;
  uint32_t mFrameCount = 0;
  uint32_t mTotalFrames = 0;
  int32_t mHighScore = 0;
  UserSettingsStore* mSettings;
  GameAudio& mAudio;
  GameRamp mScoreCount, mPanelSlide, mTitleBounceY, mTitleBounceX;
  GamePipes mPipes;
  GameBird mBird;
  GameClouds mClouds;
  Rand15Sequence mRandom;
  bool mHasFont = false;
  Rect mStartButton, mRestartButton, mYesButton, mNoButton, mScorePanel, mSoundIcon, mSoundToggle, mCloseButton;
};
