#pragma once
// The hidden game's moving parts without drawing: animation ramps of the game-over screen, the
// one-pole smoother of the bird, the pipe field, the bird and the clouds. The numbers 1390 and
// 630 are fixed units of the game, whatever the control's real size; positions are in pixels
// of the control's rectangle (left, top, right, bottom) unless said otherwise.
//
// Plain data; GUI thread only (the game control owns them).
#include <cstdint>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/core/Rand15Sequence.h"

// One animated value of the game-over screen, advanced by time at 60 frames per second.
struct GameRamp
{
  float value = 0.0f;
  float target = 0.0f;
  float rate = 0.0f;   // per frame
  int32_t delay = 0;   // calls to wait before moving
  bool rising = true;
  int64_t startNs = 0;
  GameRamp* linked = nullptr;  // must finish first (may be null)

  void Start(float from, float to, float perFrame, int32_t delayCalls, bool rise, int64_t nowNs,
             GameRamp* after = nullptr);
  // Rising and past the target, or falling and below it.
  bool Finished() const;
  // One read per frame: the target once finished; the current value while the linked ramp
  // runs or while delayed; otherwise the value before this step, the value moving to
  // rate x elapsed frames (negated when falling).
  float Value(int64_t nowNs);
};

// One-pole follower at a fixed 60 frames per second.
struct AttackReleaseSmoother
{
  float state = 0.0f;
  float lastInput = 0.0f;
  float attackCoefficient = 0.0f;
  float releaseCoefficient = 0.0f;
  float attackMs = -1.0f;
  float releaseMs = -1.0f;
  int32_t frameRate = 0;

  float Process(float input, float attack, float release);
};

struct GamePipes
{
  float strokeWidth = 8.0f;
  float capHeight = 50.0f;
  float pipeWidth = 100.0f;
  float gap = 0.3f;       // of 630
  float speed = 0.009f;   // of 1390 per frame
  float spacing = 0.5f;   // of 1390
  int32_t score = 0;
  std::vector<Rect> top;
  std::vector<Rect> bottom;
  std::vector<int32_t> passed;

  // Frames between two spawns (at least 1).
  int SpawnInterval() const;
  // Spawns a pair on frames that are multiples of the interval (dropped again when closer than
  // 300 pixels to the previous pair), moves every pair, removes pairs that left, speeds up.
  void Update(const Rect& rect, uint32_t frame, Rand15Sequence& random);
  void Clear();
};

struct GameBird
{
  float strokeWidth = 8.0f;
  float flapImpulse = 0.3f;
  float gravity = 0.008f;
  float fallAcceleration = 1.05f;
  float horizontal = 0.3f;  // of the control width
  float size = 60.0f;
  float position = 0.0f;    // height units: 0 ground, H / 630 ceiling
  float velocity = 0.0f;
  float smoothed = 0.0f;
  float angle = 0.0f;
  float smoothedAngle = 0.0f;
  float wing = 0.0f;
  bool wasGameOver = false;
  Rect rect;
  AttackReleaseSmoother positionSmoother;
  AttackReleaseSmoother angleSmoother;

  // Back to the middle of the sky, level, both smoothers at rest there.
  void Reset(float height);
  // The bird's rectangle from the smoothed position.
  void PlaceRect(const Rect& control);
  // One physics step (while the bird is above the ground in states 2 and 3).
  void Step(const Rect& control, bool gameOver);
};

struct GameClouds
{
  float width = 200.0f;
  float minHeight = 0.2f;
  float heightRange = 0.1f;
  float speed = 0.0005f;
  float spacing = 0.1f;
  std::vector<Rect> clouds;

  int SpawnInterval() const;
  void Update(const Rect& rect, uint32_t frame, Rand15Sequence& random);
};
