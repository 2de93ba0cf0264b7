#include "meter/extras/GameModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const Rect kGame(0, 0, 1390, 605);
constexpr int64_t kFrameNs = 16667000;
}  // namespace

TEST(GameModel, SpawnIntervalsFollowTheSinglePrecisionArithmetic) {
  GamePipes pipes;
  EXPECT_EQ(pipes.SpawnInterval(), 55);
  pipes.speed = 0.0125f;
  EXPECT_EQ(pipes.SpawnInterval(), 40);
  GameClouds clouds;
  EXPECT_EQ(clouds.SpawnInterval(), 199);
}

TEST(GameModel, PipesSpawnMoveSpeedUpAndLeave) {
  GamePipes pipes;
  Rand15Sequence random(321321);
  pipes.Update(kGame, 55, random);
  ASSERT_EQ(pipes.top.size(), 1u);
  const Rect& t = pipes.top[0];
  const Rect& b = pipes.bottom[0];
  EXPECT_NEAR(t.L, 1390 - 12.51, 1e-3);
  EXPECT_FLOAT_EQ(t.T, 0.f);
  EXPECT_NEAR(b.T - t.B, 189.0, 1e-3);  // the gap
  EXPECT_FLOAT_EQ(b.B, 605.f);
  // The upper edge of the gap lies between 82 and 334 for every random value.
  EXPECT_GE(t.B, 82.0f - 0.5f);
  EXPECT_LE(t.B, 334.0f + 0.5f);
  EXPECT_FLOAT_EQ(pipes.speed, 0.009f + 1e-6f);

  // A pair closer than 300 pixels to the previous one is discarded, not shifted.
  pipes.Update(kGame, 110, random);
  EXPECT_EQ(pipes.top.size(), 1u);
  // Far enough: kept.
  for (uint32_t f = 111; pipes.top.size() == 1 && f < 400; ++f) pipes.Update(kGame, f, random);
  EXPECT_EQ(pipes.top.size(), 2u);
  EXPECT_GT(pipes.top[1].L, pipes.top[0].R + 300.f - 20.f);

  // Every pair leaves on the left; the speed tops out at 0.0125.
  for (uint32_t f = 0; f < 20000; ++f) pipes.Update(kGame, f | 1u, random);
  EXPECT_TRUE(pipes.top.empty());
  EXPECT_FLOAT_EQ(pipes.speed, 0.0125f);
}

TEST(GameModel, RampsDelayLinkAndFinish) {
  GameRamp slide, count;
  const int64_t t0 = 1000000000;
  slide.Start(1.0f, 0.0f, 0.03f, 0, false, t0);
  count.Start(0.0f, 12.0f, 0.4f, 0, true, t0, &slide);
  // The falling ramp reads 1 first, about -0 next and its target from then on.
  EXPECT_FLOAT_EQ(count.Value(t0), 0.0f);  // waits for the slide
  EXPECT_FLOAT_EQ(slide.Value(t0), 1.0f);
  EXPECT_FALSE(slide.Finished());
  EXPECT_FLOAT_EQ(slide.Value(t0 + kFrameNs), 0.0f);
  EXPECT_TRUE(slide.Finished());
  EXPECT_FLOAT_EQ(slide.Value(t0 + 2 * kFrameNs), 0.0f);
  // Now the count rises 0.4 per frame and ends on its target.
  count.Value(t0 + 10 * kFrameNs);
  EXPECT_NEAR(count.value, 4.0f, 0.05f);
  EXPECT_NEAR(count.Value(t0 + 40 * kFrameNs), 4.0f, 0.05f);
  EXPECT_FLOAT_EQ(count.Value(t0 + 41 * kFrameNs), 12.0f);

  GameRamp bounce;
  bounce.Start(0.0f, 3.14159265f, 0.4f, 2, true, t0);
  EXPECT_FLOAT_EQ(bounce.Value(t0 + 5 * kFrameNs), 0.0f);
  EXPECT_FLOAT_EQ(bounce.Value(t0 + 5 * kFrameNs), 0.0f);
  EXPECT_EQ(bounce.delay, 0);
  bounce.Value(t0 + 5 * kFrameNs);
  EXPECT_NEAR(bounce.value, 2.0f, 0.03f);
}

TEST(GameModel, SmootherFollowsWithAttackAndRelease) {
  AttackReleaseSmoother s;
  const float up = s.Process(1.0f, 300.0f, 0.0f);
  EXPECT_NEAR(up, 1.0f - std::exp(-1.0f / 18.0f), 1e-6f);
  // Release 0: falls at once.
  EXPECT_FLOAT_EQ(s.Process(0.01f, 300.0f, 0.0f), 0.01f);
  // New times take effect at once.
  EXPECT_NEAR(s.Process(0.0f, 300.0f, 100.0f), 0.01f * std::exp(-1.0f / 6.0f), 1e-6f);
  EXPECT_EQ(s.frameRate, 60);
}

TEST(GameModel, BirdRisesAfterAFlapThenFalls) {
  GameBird bird;
  bird.Reset(605.f);
  const float rest = 0.5f * 605.f / 630.f;
  EXPECT_FLOAT_EQ(bird.position, rest);
  bird.position += bird.flapImpulse;
  float highest = 0;
  for (int i = 0; i < 60; ++i) {
    bird.Step(kGame, false);
    highest = std::max(highest, bird.smoothed);
  }
  EXPECT_GT(highest, rest + 0.1f);
  EXPECT_LT(bird.smoothed, highest);  // falling again
  EXPECT_FLOAT_EQ(bird.rect.L, 1390.f * 0.3f);
  EXPECT_FLOAT_EQ(bird.rect.W(), 60.f);
  EXPECT_LE(bird.angle, 1.5707964f);
}
