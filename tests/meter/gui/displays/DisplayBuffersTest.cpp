/*
 * Feeds synthetic history points to a loudness engine and checks what the display buffers hold
 * after an update. Points are appended first, then Update takes the engine, its lock and a
 * sampling mode and fills the buffers, leaving the length and marks to be read back. The window
 * length must be set before Update, because it decides whether points are copied one for one or
 * reduced.
 */
#include "meter/gui/displays/DisplayBuffers.h"

#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/engine/LoudnessEngine.h"

namespace
{
struct History
{
  LoudnessEngine engine{nullptr};
  PlugMutex lock;
  // Appends n points to all seven series; loudness rises by 0.01 per point.
  void Append(int64_t n, uint8_t validity = static_cast<uint8_t>(BlockValidity::Measured))
  {
    for (int64_t k = 0; k < n; ++k)
    {
      // The value comes from the length before this point is added, so the ramp goes on across
      // calls: point 0 is -40.00 and point 299 is -37.01.
      const float v = -40.0f + 0.01f * static_cast<float>(engine.shortTermHistory.Length());
      engine.momentaryHistory.Append(v + 1);
      engine.shortTermHistory.Append(v);
      engine.truePeakHistory.Append(v + 10);
      engine.psrHistory.Append(10);
      engine.pausedHistory.Append(0);
      engine.validity10.Append(validity);
      engine.speechHistory.Append(1);
    }
    // The index names the newest block, one less than the length; 300 points give 299, the mark
    // the tests expect.
    engine.index10 = static_cast<int32_t>(engine.shortTermHistory.Length() - 1);
  }
};
} // namespace

TEST(DisplayBuffers, RatioForWindowLengths)
{
  const struct
  {
    // Windows up to 500 points keep ratio 1, including length 1, where 499 / (window - 1) would
    // divide by zero. From there the ratio shrinks: 1000 points give about 0.4995.
    double window, ratio;
  } cases[] = {{1, 1.0}, {100, 1.0}, {500, 1.0}, {1000, 499.0 / 999.0}, {8640000, 499.0 / 8639999.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DisplayBuffers::RatioFor(500, c.window), c.ratio) << c.window;
}

TEST(DisplayBuffers, ShortWindowCopiesPointForPointAndFollowsGrowth)
{
  History h;
  DisplayBuffers b;
  b.windowLength = 400;
  h.Append(300);
  b.Update(h.engine, h.lock, kSamplingMaxAndSilence);
  EXPECT_EQ(b.displayRatio, 1.0);
  EXPECT_EQ(b.availableLength, 300);
  EXPECT_EQ(b.newestMark, 299);
  ASSERT_EQ(b.shortTerm.size(), 300u);
  for (size_t i = 0; i < 300; i += 37)
  {
    EXPECT_FLOAT_EQ(b.shortTerm[i], h.engine.shortTermHistory[static_cast<int64_t>(i)]);
    EXPECT_FLOAT_EQ(b.momentary[i], h.engine.momentaryHistory[static_cast<int64_t>(i)]);
    EXPECT_EQ(b.speechFlags[i], 1);
    EXPECT_EQ(b.measuredFlags[i], 1);
  }
  h.Append(50);
  b.Update(h.engine, h.lock, kSamplingMaxAndSilence);
  // The previous mark is the newest one of the update before, so the 50 new points follow 299.
  EXPECT_EQ(b.previousMark, 299);
  ASSERT_EQ(b.shortTerm.size(), 350u);
  EXPECT_FLOAT_EQ(b.shortTerm[349], h.engine.shortTermHistory[349]);
}

TEST(DisplayBuffers, LongWindowDecimatesAndAChangedRatioRebuilds)
{
  History h;
  DisplayBuffers b;
  b.windowLength = 360000;  // one hour
  h.Append(360000);
  b.Update(h.engine, h.lock, kSamplingMax);
  // About 500 entries per window, each the largest value of its span.
  ASSERT_NEAR(static_cast<double>(b.shortTerm.size()), 499.0, 1.0);
  // One entry spans about 721 points (359999 / 499), and the ramp rises 0.01 per point, so the
  // last entry may be up to one span's rise away.
  EXPECT_NEAR(b.shortTerm.back(), h.engine.shortTermHistory[359999], 0.01f * 722);
  EXPECT_GT(b.shortTerm[1], b.shortTerm[0]);
  // No points are added here; the new ratio alone makes the whole history be sampled again, giving
  // about 29945 entries.
  b.windowLength = 6000;
  b.Update(h.engine, h.lock, kSamplingMax);
  EXPECT_NEAR(static_cast<double>(b.shortTerm.size()), 360000.0 * 499.0 / 5999.0, 1.0);
  EXPECT_EQ(b.rebuild, false);
}

TEST(DisplayBuffers, UnmeasuredBlocksGiveClearMeasuredFlags)
{
  History h;
  DisplayBuffers b;
  b.windowLength = 100;
  h.Append(10, static_cast<uint8_t>(BlockValidity::Unmeasured));
  // Unsettled blocks still count as measured; at ratio 1 the flag changes exactly at entry 10.
  h.Append(10, static_cast<uint8_t>(BlockValidity::Unsettled));
  b.Update(h.engine, h.lock, kSamplingMaxAndSilence);
  ASSERT_EQ(b.measuredFlags.size(), 20u);
  EXPECT_EQ(b.measuredFlags[0], 0);
  EXPECT_EQ(b.measuredFlags[9], 0);
  EXPECT_EQ(b.measuredFlags[10], 1);
  EXPECT_EQ(b.measuredFlags[19], 1);
}

TEST(DisplayBuffers, EmptyHistoryChangesNothing)
{
  History h;
  DisplayBuffers b;
  b.Update(h.engine, h.lock, kSamplingMaxAndSilence);
  EXPECT_EQ(b.availableLength, 0);
  EXPECT_EQ(b.newestMark, -1);
  EXPECT_TRUE(b.shortTerm.empty());
  EXPECT_TRUE(b.speechFlags.empty());
}

TEST(DisplayBuffers, CopyStopsAtTheLengthReadUnderTheLock)
{
  // A series that has grown past the others (the writer between two series) is copied only up
  // to the shortest length, so the seven buffers cover the same blocks.
  History h;
  DisplayBuffers b;
  h.Append(100);
  h.engine.shortTermHistory.Append(-1.0f);
  // The index already names the extra point, yet the available length must stay at 100.
  h.engine.index10 = 100;
  b.Update(h.engine, h.lock, kSamplingMaxAndSilence);
  EXPECT_EQ(b.availableLength, 100);
  EXPECT_EQ(b.shortTerm.size(), b.momentary.size());
}
