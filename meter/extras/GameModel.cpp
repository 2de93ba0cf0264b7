/*
 * Moves the game's ramps, pipes, bird and clouds by one step per call. Pipes and clouds are
 * spawned at the right edge on multiples of an interval derived from spacing and speed, shifted
 * left, and removed once past the left edge. The bird keeps a raw position, which a smoother
 * follows; the smoothed value sets both its tilt and its rectangle. Speeds are per call, so only
 * the ramps depend on real time.
 */
#include "meter/extras/GameModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGameWidth = 1390.0f;
constexpr float kGameHeight = 630.0f;

float Random01(Rand15Sequence& random) { return static_cast<float>(random.Next()) / 32767.0f; }

}  // namespace

void GameRamp::Start(float from, float to, float perFrame, int32_t delayCalls, bool rise, int64_t nowNs, GameRamp* after)
{
  value = from;
  target = to;
  rate = perFrame;
  delay = delayCalls;
  rising = rise;
  startNs = nowNs;
  linked = after;
}

bool GameRamp::Finished() const { return rising ? value > target : value < target; }

float GameRamp::Value(int64_t nowNs)
{
  if (linked && !linked->Finished())
    return value;
  if (Finished())
    return target;
  const float frames = static_cast<float>((nowNs - startNs) / 1000000) / 16.667f;
  // The delay counts calls but leaves startNs alone, so the first move afterwards also covers the
  // time spent waiting.
  if (delay > 0)
  {
    --delay;
    return value;
  }
  const float before = value;
  // Set from the total elapsed time, not added up: a rate of 2 after 50 ms gives about 6, whatever
  // the start value was.
  value = rising ? rate * frames : -(rate * frames);
  return before;
}

float AttackReleaseSmoother::Process(float input, float attack, float release)
{
  if (std::fabs(attack - attackMs) >= 1e-7f || std::fabs(release - releaseMs) >= 1e-7f || frameRate != 60)
  {
    // 300 ms is 18 frames, giving exp(-1/18), about 0.946, so each call covers some 5.4% of the
    // distance. A time of 0 gives 0 and jumps straight to the input.
    attackCoefficient = attack < 1e-7f ? 0.0f : static_cast<float>(std::exp(-1.0 / (attack * 60.0 * 0.001)));
    releaseCoefficient = release < 1e-7f ? 0.0f : static_cast<float>(std::exp(-1.0 / (release * 60.0 * 0.001)));
    attackMs = attack;
    releaseMs = release;
    frameRate = 60;
  }
  const float out = input + (state - input) * (input > state ? attackCoefficient : releaseCoefficient);
  lastInput = input;
  state = out;
  return out;
}

int GamePipes::SpawnInterval() const
{
  const float a = spacing * kGameWidth;
  const float b = speed * kGameWidth;
  // At the initial values 695 / 12.51 is cut to 55 frames. The lower bound of 1 keeps the modulo
  // in Update valid.
  return std::max(1, static_cast<int>(a / b));
}

void GamePipes::Update(const Rect& rect, uint32_t frame, Rand15Sequence& random)
{
  const int interval = SpawnInterval();
  const float H = rect.B - rect.T;
  if (frame % static_cast<uint32_t>(interval) == 0)
  {
    const float r = Random01(random);
    // With gap 0.3 and a height of 630, r from 0 to 1 puts the upper pipe's end between 94.5 and
    // 346.5; the opening below it is 189 high.
    const Rect t(rect.R, 0.0f, rect.R + pipeWidth,
                 ((1.0f - 2.0f * gap) * r + gap * 0.5f) * kGameHeight + (H - kGameHeight) * 0.5f);
    const Rect b(t.L, t.B + gap * kGameHeight, t.R, rect.B);
    const bool tooClose = !top.empty() && t.L <= top.back().R + 300.0f;
    if (!tooClose)
    {
      top.push_back(t);
      bottom.push_back(b);
      passed.push_back(0);
    }
  }
  const float step = speed * kGameWidth;
  for (size_t i = 0; i < top.size(); ++i)
  {
    top[i].L -= step;
    top[i].R -= step;
    bottom[i].L -= step;
    bottom[i].R -= step;
  }
  // The three lists share one index, so they are erased together, and i stays put because the next
  // pair slides into its place.
  for (size_t i = 0; i < top.size();)
  {
    if (top[i].R <= rect.L)
    {
      top.erase(top.begin() + static_cast<std::ptrdiff_t>(i));
      bottom.erase(bottom.begin() + static_cast<std::ptrdiff_t>(i));
      passed.erase(passed.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
      ++i;
  }
  speed = std::min(0.0125f, speed + 1e-6f);
}

void GamePipes::Clear()
{
  top.clear();
  bottom.clear();
  passed.clear();
}

void GameBird::Reset(float height)
{
  wasGameOver = false;
  angle = 0.0f;
  smoothedAngle = 0.0f;
  position = 0.5f * height / kGameHeight;
  positionSmoother.state = position - 1e-7f;
  angleSmoother.state = position - 1e-7f;
}

void GameBird::PlaceRect(const Rect& control)
{
  const float W = control.R - control.L;
  const float H = control.B - control.T;
  rect.L = W * horizontal;
  rect.R = rect.L + size;
  // Position 0 rests on the bottom edge and H / 630 touches the top: at H = 630 and size 60, 0.5
  // gives T = 285.
  rect.T = (1.0f - smoothed / (H / kGameHeight)) * (H - size);
  rect.B = rect.T + size;
}

void GameBird::Step(const Rect& control, bool gameOver)
{
  const float previous = smoothed;
  if (gameOver)
  {
    // On the first game-over step the raw position takes the last drawn one, so the bird falls
    // from where it was seen.
    if (wasGameOver != gameOver)
      position = previous;
    smoothed = position;
  }
  else
    smoothed = positionSmoother.Process(position, 300.0f, 0.0f);
  if (std::fabs(position) > smoothed)
  {
    // Still rising after a flap.
    position -= gravity;
    velocity = gravity;
  }
  else
  {
    position -= velocity;
    velocity *= fallAcceleration;
  }
  // Climbing tilts negative: a rise of 0.01 gives -0.4. Tiny changes keep the earlier angle.
  if (std::fabs(smoothed - previous) > 1e-6f)
    angle = (smoothed - previous) * -40.0f;
  angle = std::min(angle, 1.5707963705062866f);
  smoothedAngle = angleSmoother.Process(angle, 100.0f, 100.0f);
  position = std::max(0.0f, position);
  wasGameOver = gameOver;
  PlaceRect(control);
}

int GameClouds::SpawnInterval() const
{
  const float a = spacing * kGameWidth;
  const float b = speed * kGameWidth;
  return std::max(1, static_cast<int>(a / b));
}

void GameClouds::Update(const Rect& rect, uint32_t frame, Rand15Sequence& random)
{
  const float H = rect.B - rect.T;
  if (frame % static_cast<uint32_t>(SpawnInterval()) == 0)
  {
    const float r = Random01(random);
    clouds.push_back(Rect(rect.R, rect.B - (r * heightRange + minHeight) * H, rect.R + width, rect.B));
  }
  const float step = speed * kGameWidth;
  for (Rect& c : clouds)
  {
    c.L -= step;
    c.R -= step;
  }
  // Clouds carry no parallel data, so one remove_if pass is enough.
  clouds.erase(std::remove_if(clouds.begin(), clouds.end(), [&](const Rect& c) { return c.R <= rect.L; }),
               clouds.end());
}
