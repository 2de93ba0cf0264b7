/*
 * Runs a small game as a state machine driven by two entry points. Draw advances the pipes, bird,
 * score and crash test by one frame, lays out the buttons and then paints, while OnMouseDown moves
 * between the screens and flaps. Clicks are tested against the rectangles left by the latest
 * layout, so a frame has to be drawn before the buttons respond. Draw also changes things outside
 * the game, namely the window's first drawn control and the history graph parameter, and
 * HandleCloseClick puts both back.
 */
#include "meter/extras/gui/FlappyBirdClone.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/extras/GameAudio.h"

namespace {

constexpr const char* kHighScoreKey = "Flappy Highscore";
constexpr uint32_t kRandomSeed = 321321;
// At about 60 frames per second this is some 100 seconds of cloud movement, computed at once in
// the constructor.
constexpr uint32_t kPrefilledCloudFrames = 6000;

// Left and top edges belong to the rectangle, right and bottom do not: a button from 100 to 150 is
// hit at 100 but not at 150. An all-zero rectangle is never hit.
bool Hit(const Rect& r, float x, float y)
{
  if (r.L == 0.f && r.T == 0.f && r.R == 0.f && r.B == 0.f)
    return false;
  return r.L <= x && x < r.R && r.T <= y && y < r.B;
}

}  // namespace

FlappyBirdClone::FlappyBirdClone(MeterAccess& meter, UserSettingsStore* settings, GameAudio& audio, const Rect& rect)
    : IControl(rect, -1), mMeter(meter), mSettings(settings), mAudio(audio), mRandom(kRandomSeed)
{
  // The second press of a quick pair must arrive as an ordinary click, or fast flapping would lose
  // flaps.
  SetDblAsSingleClick(true);
  mBird.Reset(rect.B - rect.T);
  // The sky is already full of clouds when the game first shows.
  for (uint32_t frame = 0; frame < kPrefilledCloudFrames; ++frame)
    mClouds.Update(mDrawRect, frame, mRandom);
  // The frame number continues where the prefilling stopped, so the clouds see no jump on the
  // first drawn frame.
  mFrameCount = kPrefilledCloudFrames;
  mHighScore = StoredHighScore();
}

FlappyBirdClone::~FlappyBirdClone() = default;

// Returns 0 without a store as well as for a key that was never written.
int32_t FlappyBirdClone::StoredHighScore()
{
  return mSettings ? mSettings->GetInt(kHighScoreKey, 0, kUserSettingsSection) : 0;
}

void FlappyBirdClone::SetHistogram(double value)
{
  mMeter.SetParamAndNotify(ParameterIndex::ShowHistogramGraph, value, 2);
}

// Back to the state before the first showing, including the sound and the note that the graph was
// switched on. A caller that needs mHistogramForced has to read it first. The high score and the
// frame count are kept.
void FlappyBirdClone::Reset()
{
  mAudio.TurnSoundOff();
  mSoundOn = false;
  mShownOnce = false;
  mHistogramForced = false;
  mState = kSoundQuestion;
  mPipes.score = 0;
  mPipes.Clear();
  mPipes.speed = 0.009f;
  mNewHighScore = false;
  mGameOver = false;
  mFlashAlpha = 0.9f;
  mBird.Reset(mDrawRect.H());
}

void FlappyBirdClone::SetHidden(bool hidden)
{
  Reset();
  mHidden = hidden;
  SetDirty(false);
}

// Unlike Reset, this keeps the sound choice and the graph flags, because the game stays visible
// between rounds.
void FlappyBirdClone::NewRound()
{
  mState = kReady;
  mPipes.score = 0;
  mPipes.Clear();
  mPipes.speed = 0.009f;
  mNewHighScore = false;
  mGameOver = false;
  mFlashAlpha = 0.9f;
  mBird.Reset(mDrawRect.H());
  mAudio.StartEffect(kGameStart);
}

void FlappyBirdClone::Flap()
{
  // The impulse is added to the position itself, so the flap counts before the next physics step.
  mBird.position += mBird.flapImpulse;
  mAudio.StartEffect(kGameFlap);
}

bool FlappyBirdClone::HandleCloseClick(float x, float y)
{
  if (!Hit(mCloseButton, x, y))
    return false;
  // Saved before Reset, which clears the flag; otherwise the graph would stay on after closing.
  const bool forced = mHistogramForced;
  Reset();
  if (forced)
    SetHistogram(0.0);
  SetHidden(true);
  if (IGraphics* gui = GetGUI())
  {
    // Undoes the cut that Draw makes on every frame. Without it the controls beneath the game
    // would stay left out.
    gui->SetFirstControlIdx(0);
    gui->SetAllControlsDirty(false);
  }
  return true;
}

void FlappyBirdClone::OnMouseDown(float x, float y, const MouseMod&)
{
  switch (mState)
  {
  case kSoundQuestion:
    if (HandleCloseClick(x, y))
      return;
    if (Hit(mYesButton, x, y))
    {
      mAudio.TurnSoundOn();
      mSoundOn = true;
      mState = kTitle;
    }
    else if (Hit(mNoButton, x, y))
    {
      mAudio.TurnSoundOff();
      mSoundOn = false;
      mState = kTitle;
    }
    break;
  case kTitle:
    if (HandleCloseClick(x, y))
      return;
    if (Hit(mStartButton, x, y))
      NewRound();
    else if (Hit(mSoundToggle, x, y))
    {
      if (mSoundOn)
      {
        mAudio.TurnSoundOff();
        mSoundOn = false;
      }
      else
      {
        mAudio.ResetAndTurnSoundOn(mMeter.GetSampleRate());
        mSoundOn = true;
      }
    }
    break;
  case kReady:
    if (HandleCloseClick(x, y))
      return;
    // The click that starts the round is also the first flap.
    mState = kPlaying;
    Flap();
    break;
  // The close button is not tested here, so a click anywhere on the playfield flaps.
  case kPlaying:
    Flap();
    break;
  case kGameOver:
    if (HandleCloseClick(x, y))
      return;
    // Restart waits until the score panel has stopped, so a late flap click just after the crash
    // does not start a new round. Closing works at once.
    if (mPanelSlide.Finished() && Hit(mRestartButton, x, y))
      NewRound();
    break;
  default:
    break;
  }
}

void FlappyBirdClone::Crash()
{
  mAudio.StartEffect(kGameCrash);
  // Compared before mHighScore is overwritten in the next line. Equalling the record does not
  // count as a new one: with a record of 9, a score of 9 gives false and 10 gives true.
  mNewHighScore = mHighScore < mPipes.score;
  mHighScore = std::max(mPipes.score, StoredHighScore());
  if (mSettings)
    mSettings->SetInt(kHighScoreKey, mHighScore, kUserSettingsSection);
  const int64_t now = AnimationNow();
  const float pi = 3.14159265f;
  mTitleBounceY.Start(0.0f, pi, 0.4f, 2, true, now);
  mTitleBounceX.Start(0.0f, pi, 0.4f, 4, true, now);
  // Runs from 1 to 0; UpdateLayout turns this into the panel's way up from the bottom edge.
  mPanelSlide.Start(1.0f, 0.0f, 0.03f, 0, false, now);
  mScoreCount.Start(0.0f, static_cast<float>(mPipes.score), 0.4f, 0, mPipes.score >= 0, now, &mPanelSlide);
  // The frame count then stays at 0 until the next round, since Draw does not advance it while
  // mGameOver is set.
  mFrameCount = 0;
  mTotalFrames = 0;
  mGameOver = true;
  mState = kGameOver;
}

// Centring uses the right edge instead of the width, which relies on the control starting at x =
// 0. With R = 1000 the start button spans 395 to 605, and the yes and no buttons 320 to 440 and
// 560 to 680. Some rectangles overlap, but OnMouseDown tests them in different states.
void FlappyBirdClone::UpdateLayout()
{
  const Rect& r = mDrawRect;
  const float mid = (r.T + r.B) * 0.5f;
  float left = (r.R - 210.f) / 2.f;
  mStartButton = Rect(left, 0.75f * r.B, left + 210.f, 0.75f * r.B + 50.f);
  mRestartButton = Rect(left, mid - 25.f, left + 210.f, mid + 25.f);
  left = (r.R - 360.f) / 2.f;
  mYesButton = Rect(left, mid - 25.f, left + 120.f, mid + 25.f);
  left = (r.R - 360.f) / 2.f + 240.f;
  mNoButton = Rect(left, mid - 25.f, left + 120.f, mid + 25.f);
  const float v = mPanelSlide.Value(AnimationNow());
  left = (r.R - 340.f) / 2.f;
  // With T = 0 and B = 630 the top is at 630 for v = 1, just below the visible area, at 525 for v
  // = 0.5 and at rest at 420 for v = 0.
  const float top = r.T + r.B / 1.5f + v * (r.B - r.T - r.B / 1.5f);
  mScorePanel = Rect(left, top, left + 340.f, top + 140.f);
  left = (r.L + 340.f) / 8.f;
  mSoundIcon = Rect(left, 0.9f * r.B, left + 20.f, 0.9f * r.B + 30.f);
  // Larger than the icon, 55 by 60 against 20 by 30, to make it easier to hit.
  mSoundToggle = Rect(mSoundIcon.L - 25.f, mSoundIcon.T - 10.f, mSoundIcon.L + 30.f, mSoundIcon.T + 50.f);
  mCloseButton = Rect(r.R - 50.f, r.T + 25.f, r.R - 25.f, r.T + 50.f);
}

void FlappyBirdClone::Draw(IGraphics* graphics)
{
  DrawContext* ctx = GetDrawContext();
  IGraphics* gui = graphics ? graphics : GetGUI();
  const Rect& r = mDrawRect;
  // 1. The controls beneath are neither collected nor redrawn while the game shows.
  if (gui)
    gui->SetFirstControlIdx(GetControlIdx());
  // 2. The tooltip strip below the game is covered.
  if (gui && ctx && mMeter.ParamValue(ParameterIndex::EnableTooltips) >= 0.5)
  {
    // The strip lies below the control's own rectangle, so a clip left at that rectangle would cut
    // it off.
    ctx->ResetClip();
    gui->FillRect(Color(255, 26, 28, 32), Rect(r.L, r.B, r.R, r.B + 25.f));
    gui->SetAllControlsDirty(false);
  }
  // 3. The history graph is shown behind the game while it runs.
  if (!mShownOnce)
  {
    mShownOnce = true;
    if (mMeter.ParamValue(ParameterIndex::ShowHistogramGraph) < 0.5)
    {
      // Set only when the graph was off, so closing the game leaves a graph the user had switched
      // on.
      mHistogramForced = true;
      SetHistogram(1.0);
    }
  }
  // 4. The game's font (texts are left out without it).
  mHasFont = false;
  if (ctx)
  {
    int font = ctx->fonts.Find("PressStart2P");
    // A failed load is tried again on the next frame, because the lookup runs on every draw.
    if (font < 0 && LoadFontResource(ctx, "PressStart2P"))
      font = ctx->fonts.Find("PressStart2P");
    SetFontId(font);
    mHasFont = font >= 0;
  }
  // 5. Pipes, score and clouds while playing.
  if (!mGameOver && mState == kPlaying)
  {
    mPipes.Update(r, mFrameCount, mRandom);
    for (size_t i = 0; i < mPipes.top.size(); ++i)
      if (mPipes.top[i].R < mBird.rect.L && mPipes.passed[i] == 0)
      {
        // The mark limits each pipe to one point; without it the score would rise on every frame
        // after the pipe has passed.
        mPipes.passed[i] = 1;
        ++mPipes.score;
      }
    mClouds.Update(r, mFrameCount, mRandom);
  }
  // 6. Bird physics.
  if (mBird.rect.B <= r.B - 1e-5f && (mState == kPlaying || mState == kGameOver))
    mBird.Step(r, mGameOver);
  // 7. The bird bobs on the waiting screens.
  if (mState == kSoundQuestion || mState == kTitle || mState == kReady)
  {
    // At a height of 630 the value swings between 0.49 and 0.51, one full swing taking about 42
    // frames (2 pi / 0.15).
    mBird.smoothed = std::sin(static_cast<float>(mFrameCount) * 0.15f) * 0.01f + 0.5f * r.H() / 630.f;
    mBird.angle = 0.0f;
    mBird.PlaceRect(r);
    mClouds.Update(r, mFrameCount, mRandom);
  }
  // 8. Crash test.
  if (mState == kPlaying)
  {
    // Tested after the pipes and the bird have moved, and after scoring, so a point gained in the
    // crash frame still counts.
    bool crash = mBird.rect.B > r.B - 1e-5f || mBird.rect.T <= r.T + 1e-5f;
    for (size_t i = 0; !crash && i < mPipes.top.size(); ++i)
      crash = mPipes.top[i].Intersects(mBird.rect) || mPipes.bottom[i].Intersects(mBird.rect);
    // Crash changes the state before the layout and painting below, so this same frame already
    // shows the game-over screen.
    if (crash)
      Crash();
  }
  // 9.-10.
  UpdateLayout();
  if (ctx)
    DrawFrame(*ctx);
  // From 0.9 the value drops below zero on the 26th frame after the crash, a little under half a
  // second, and goes on falling.
  if (mGameOver)
    mFlashAlpha -= 0.035f;
  // 11.
  if (!mGameOver)
    ++mFrameCount;
  ++mTotalFrames;
}
