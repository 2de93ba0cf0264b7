// The engine's level conversions and the display smoother's timing.
#include <gtest/gtest.h>

#include <cmath>

#include "meter/engine/EnvelopeFollower.h"
#include "meter/engine/LevelConverter.h"
#include "meter/engine/PeakHoldRing.h"

namespace {

TEST(LevelConverterTest, DefaultsFloorsAndConversions) {
  LevelConverter d;
  EXPECT_EQ(d.amplitudeFloorDb, -200.0);
  EXPECT_EQ(d.loudnessFloorDb, -100.0);
  // Amplitude divides the dB by 20 and power by 10, so -200 and -100 dB both give 1e-10.
  EXPECT_EQ(d.amplitudeFloor, 1e-10);
  EXPECT_EQ(d.powerFloor, 1e-10);

  LevelConverter c;
  c.SetAmplitudeFloor(-120.0);
  c.SetLoudnessFloor(-120.0);
  EXPECT_NEAR(c.amplitudeFloor, 1e-6, 1e-21);
  EXPECT_NEAR(c.powerFloor, 1e-12, 1e-27);
  EXPECT_NEAR(c.PowerToDb(0.01), -20.0, 1e-12);
  EXPECT_EQ(c.PowerToDb(1e-12), -120.0);  // at the floor: the floor
  EXPECT_EQ(c.PowerToDb(0.0), -120.0);
  EXPECT_EQ(c.PowerToDb(-1.0), -120.0);
  EXPECT_NEAR(c.DbToPower(-20.0), 0.01, 1e-15);
  // Not the inverse of PowerToDb here: the floor maps to exactly zero, not to 1e-12.
  EXPECT_EQ(c.DbToPower(-120.0), 0.0);
}

TEST(EnvelopeFollowerTest, SetTimes) {
  EnvelopeFollower f;
  f.value = -120.0;
  f.SetTimes(100.0, 10.0, 30.0, true);
  EXPECT_EQ(f.value, 0.0);
  EXPECT_TRUE(f.mode);
  // 10 ms at 100 Hz is one sample per time constant, 30 ms is three, hence the exponents -1 and
  // -1/3.
  EXPECT_DOUBLE_EQ(f.attack, std::exp(-1.0));
  EXPECT_DOUBLE_EQ(f.release, std::exp(-1.0 / 3.0));
  // A zero or vanishingly short time must give a coefficient of exactly 0.
  f.SetTimes(48000.0, 0.0, 5e-8, false);
  EXPECT_EQ(f.attack, 0.0);
  EXPECT_EQ(f.release, 0.0);
  EXPECT_FALSE(f.mode);
}

TEST(PeakHoldRingTest, HoldsTheMaximumOfTheLast150) {
  PeakHoldRing h;
  h.Push(0.5);
  // With the 0.5 this makes 150 pushes, so the oldest value is still held.
  for (int i = 0; i < 149; ++i) h.Push(0.1);
  EXPECT_EQ(h.maximum, 0.5);
  h.Push(0.2);  // overwrites the slot of 0.5: rescan
  EXPECT_EQ(h.maximum, 0.2);
  EXPECT_EQ(h.maximumIndex, 0);
  h.Push(0.2);  // ties go to the later slot
  EXPECT_EQ(h.maximumIndex, 1);
  h.Restart();
  EXPECT_EQ(h.maximum, 0.0);
  // Lower than every value pushed before, so a leftover from before Restart would show.
  h.Push(0.05);
  EXPECT_EQ(h.maximum, 0.05);
}

}  // namespace
