/*
 * Long series of measurements are reduced to fewer display points, and these tests check that from
 * the bottom up. ReduceSpan summarises one span of source points and SelectSpanOutput picks the
 * value for the chosen mode; the resampling tests then check whole rows of such spans. Decimation
 * groups points by powers of two, aligned to absolute indices. The last tests feed a history in
 * pieces to the display functions, where the previous newest index and the bookkeeping object must
 * be carried from call to call, and expect the same buffer as from a single run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "meter/gui/displays/SeriesSampler.h"

namespace
{
// The work is split in two: ReduceSpan collects the summary and SelectSpanOutput turns it into one
// number, so both have to be given the same mode.
TEST(SeriesSampler, ReduceSpanModes)
{
  // A limit of -1 means that no point of the span is skipped.
  const SeriesSampler raw{-1, true};
  struct Case
  {
    std::vector<float> series;
    // kSpanMinOrMax gives the minimum if it lies below the threshold and otherwise the maximum:
    // with -70, the pair -80, -20 gives -80, while -60, -20 gives -20.
    int32_t mode;
    float threshold;
    float expected;
  } cases[] = {
      {{-80, -20}, kSpanMinOrMax, -70, -80},  // silence stays visible
      {{-60, -20}, kSpanMinOrMax, -70, -20},
      {{1, 5, 3}, kSpanMaximum, 0, 5},
      {{1, 5, 3}, kSpanMinimum, 0, 1},
      {{1, 5, 3}, kSpanMean, 0, 3},
  };
  for (const Case& c : cases)
  {
    SpanSummary s;
    const double span = static_cast<double>(c.series.size());
    SeriesSampler::ReduceSpan(raw, s, c.series, 0, 0.0, span, span - 1, 2, c.mode);
    // A value that no case expects, so an output that was not written cannot pass as a result.
    float out = -999;
    ASSERT_TRUE(SelectSpanOutput(s, c.mode, span, c.threshold, out));
    EXPECT_FLOAT_EQ(out, c.expected) << c.mode;
  }
  // A span of one point or less gives the interpolated value in every mode.
  const std::vector<float> ramp = {0, 10, 20};
  // Position 0.5 lies halfway between 0 and 10, so the modes 0 to 4 must all give 5. This matters
  // when zoomed in, where there are fewer source points than display points.
  for (int32_t mode = 0; mode <= 4; ++mode)
  {
    SpanSummary s;
    SeriesSampler::ReduceSpan(raw, s, ramp, 0, 0.5, 1.0, 2, 2, mode);
    float out = -999;
    SelectSpanOutput(s, mode, 1.0, -70, out);
    EXPECT_FLOAT_EQ(out, 5.0f) << mode;
  }
  // Unknown modes leave the destination alone.
  SpanSummary s;
  float untouched = 42;
  EXPECT_FALSE(SelectSpanOutput(s, 7, 10, 0, untouched));
  EXPECT_EQ(untouched, 42);
}

// A limit of 100 on 1000 points takes the points 0, 10, 20 and so on. Their sum of 200 must be
// divided by the 100 samples taken; dividing by the span of 1000 would give 0.2.
TEST(SeriesSampler, MeanWithALimitDividesByTheSamplesTaken)
{
  std::vector<float> s(1000, 2.0f);
  SpanSummary sum;
  SeriesSampler::ReduceSpan(SeriesSampler{100, true}, sum, s, 0, 0.0, 1000.0, 999, 2, kSpanMean);
  EXPECT_FLOAT_EQ(sum.mean, 2.0f);
  // Only every tenth point is sampled: a spike between samples is missed, one on a sample seen.
  s[5] = 100;
  SeriesSampler::ReduceSpan(SeriesSampler{100, true}, sum, s, 0, 0.0, 1000.0, 999, 2, kSpanMaximum);
  EXPECT_FLOAT_EQ(sum.maximum, 2.0f);
  // Index 10 is on the sampling step and index 5 is not, so only this second spike can raise the
  // maximum.
  s[10] = 100;
  SeriesSampler::ReduceSpan(SeriesSampler{100, true}, sum, s, 0, 0.0, 1000.0, 999, 2, kSpanMaximum);
  EXPECT_FLOAT_EQ(sum.maximum, 100.0f);
}

// The guards matter because source and destination are plain vectors: a range that does not fit
// must leave the destination as it was, not write a part of it.
TEST(SeriesSampler, ResampleRangeAndIntoGuardsAndValues)
{
  const std::vector<float> src = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<float> dst(4, -1);
  // Eight points into four entries makes spans of two, and the maximum of each pair is its second
  // value.
  SeriesSampler::ResampleRange(SeriesSampler{}, src, dst, 0, 8, 4, 0, kSpanMaximum, 0);
  EXPECT_EQ(dst, (std::vector<float>{1, 3, 5, 7}));
  std::vector<float> guarded(4, -1);
  // Starting at 2, eight points would end at 10, past the eight there are.
  SeriesSampler::ResampleRange(SeriesSampler{}, src, guarded, 2, 8, 4, 0, kSpanMaximum, 0);  // too short
  SeriesSampler::ResampleRange(SeriesSampler{}, src, guarded, 0, 8, 5, 0, kSpanMaximum, 0);  // dst too small
  // A source length of 0 has no span to reduce and is refused in the same way.
  SeriesSampler::ResampleRange(SeriesSampler{}, src, guarded, 0, 0, 4, 0, kSpanMaximum, 0);
  EXPECT_EQ(guarded, (std::vector<float>(4, -1)));
  std::vector<float> into(6, -1);
  // Four source points from index 1 go into two entries from index 2. They are read at 1 and 3,
  // and the entries on both sides keep their -1.
  SeriesSampler::ResampleInto(SeriesSampler{}, src, into, 1, 2, 4, 2, kSpanValue, 0);
  EXPECT_EQ(into, (std::vector<float>{-1, -1, 1, 3, -1, -1}));
}

TEST(SeriesSampler, ResampleFlagsTakesTheLargestFlagPerSpan)
{
  // The spans are pairs, and the single 1 at index 3 must survive in entry 1. A mean or a nearest
  // point could lose it.
  const std::vector<int8_t> src = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1};
  std::vector<int8_t> dst(5, -5);
  SeriesSampler::ResampleFlags(SeriesSampler{-1, true}, src, dst, 0, 10, 5);
  EXPECT_EQ(dst, (std::vector<int8_t>{0, 1, 0, 0, 1}));
  std::vector<int8_t> up(4, -5);
  SeriesSampler::ResampleFlags(SeriesSampler{-1, true}, std::vector<int8_t>{0, 1}, up, 0, 2, 4);
  EXPECT_EQ(up, (std::vector<int8_t>{0, 0, 1, 1}));  // truncated linear 0, 0.5, 1, 1
  // Even at 0.99 of the way the result is cut to 0, so a flag does not show before its own point
  // is reached.
  EXPECT_EQ(InterpolateByteLinear(std::vector<int8_t>{0, 1}, 0, 0, 0.99, 1), 0);
}

// The group size is a power of two near count / size: 1000 / 300 gives 4 and so 250 entries, and 7
// / 3 gives 2, so three groups and one leftover point. The result is the number of points at the
// end that do not fill a group.
TEST(Decimation, PowerOfTwoGroupsAndLeftovers)
{
  struct Case
  {
    int64_t count, size, expectedLeftover, expectedEntries;
  } cases[] = {{1000, 300, 0, 250}, {1001, 300, 1, 250}, {1000, 1000, 0, 1000}, {1000, 2000, 0, 1000},
               {7, 3, 1, 3}, {8, 1, 0, 1}};
  for (const Case& c : cases)
  {
    std::vector<float> src(static_cast<size_t>(c.count));
    for (size_t i = 0; i < src.size(); ++i)
      src[i] = static_cast<float>(i);
    std::vector<float> dst;
    EXPECT_EQ(DecimateSeriesFirst(src, dst, 0, c.count, c.size), c.expectedLeftover) << c.count << " " << c.size;
    EXPECT_EQ(static_cast<int64_t>(dst.size()), c.expectedEntries);
  }
  // Groups are aligned to absolute indices: starting at 5 with B = 4 the first group is 4..7.
  std::vector<float> src(40);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = static_cast<float>(i);
  std::vector<float> first, maxima;
  // Alignment keeps the groups the same when the start moves by a point or two; otherwise the
  // drawn curve would flicker while scrolling.
  EXPECT_EQ(DecimateSeriesFirst(src, first, 5, 16, 4), 0);
  EXPECT_EQ(first, (std::vector<float>{4, 8, 12, 16}));
  EXPECT_EQ(DecimateSeries(SeriesSampler{-1, true}, src, maxima, 5, 16, 4, kSpanMaximum), 0);
  EXPECT_EQ(maxima, (std::vector<float>{7, 11, 15, 19}));
  // With no points to read the vector is still brought to the asked size of 3, so a caller can
  // index it.
  std::vector<float> empty = {1, 2};
  EXPECT_EQ(DecimateSeriesFirst(src, empty, 0, 0, 3), 0);
  EXPECT_EQ(empty.size(), 3u);
}

TEST(DisplaySeries, BuffersFollowAGrowingHistory)
{
  // Ratio 1: the buffer equals the history point for point.
  std::vector<float> history;
  std::vector<float> buffer;
  // Carried from call to call together with previous; -1 there means that nothing has been
  // processed yet.
  ResampleBookkeeping book;
  int64_t previous = -1;
  for (int step = 0; step < 5; ++step)
  {
    // Growing by 37 points gives uneven lengths, and the pattern of 13 values makes an entry that
    // is shifted or left behind visible.
    for (int k = 0; k < 37; ++k)
      history.push_back(static_cast<float>(history.size() % 13) - 40.0f);
    const int64_t newest = static_cast<int64_t>(history.size()) - 1;
    ResampleDisplaySeries(1.0, kSamplingMaxAndSilence, history, buffer, newest, previous, 0, book, true);
    previous = newest;
    EXPECT_EQ(buffer, history);
  }
  EXPECT_EQ(book.sourceLength, static_cast<int64_t>(history.size()));

  // Ratio 0.25: each entry reduces 4 points by the sampling type; incremental = rebuilt.
  auto build = [](int32_t type, const std::vector<float>& h, bool incremental) {
    std::vector<float> b;
    ResampleBookkeeping bk;
    // The full run handles the whole history in one call with a previous index of -1, and serves
    // as the measure for the run in pieces.
    if (!incremental)
    {
      ResampleDisplaySeries(0.25, type, h, b, static_cast<int64_t>(h.size()) - 1, -1, 0, bk, true);
      return b;
    }
    std::vector<float> partial;
    int64_t prev = -1;
    // Steps of 16 points are four whole groups of 4, so no group is split between two calls. The
    // buffer b is kept between them, and only its new end has to be filled.
    for (size_t end = 16; end <= h.size(); end += 16)
    {
      partial.assign(h.begin(), h.begin() + static_cast<long>(end));
      ResampleDisplaySeries(0.25, type, partial, b, static_cast<int64_t>(end) - 1, prev, 0, bk, true);
      prev = static_cast<int64_t>(end) - 1;
    }
    return b;
  };
  // The first group is -30, -29, -28, -90 and the second -30, -29, -28, -27. The dip in the first
  // tells the maximum with silence (-90) from the plain maximum (-28); the second gives the mean
  // -28.5 and the nearest point -30.
  std::vector<float> h(64);
  for (size_t i = 0; i < h.size(); ++i)
    h[i] = (i % 8 == 3) ? -90.0f : -30.0f + static_cast<float>(i % 4);
  const std::vector<float> maxSilence = build(kSamplingMaxAndSilence, h, false);
  const std::vector<float> maxOnly = build(kSamplingMax, h, false);
  const std::vector<float> mean = build(kSamplingMean, h, false);
  const std::vector<float> nearest = build(kSamplingNearest, h, false);
  ASSERT_EQ(maxSilence.size(), 16u);
  EXPECT_FLOAT_EQ(maxSilence[0], -90.0f);
  EXPECT_FLOAT_EQ(maxSilence[1], -27.0f);
  EXPECT_FLOAT_EQ(maxOnly[0], -28.0f);
  EXPECT_FLOAT_EQ(mean[1], -28.5f);
  EXPECT_FLOAT_EQ(nearest[1], -30.0f);
  EXPECT_EQ(build(kSamplingMaxAndSilence, h, true), maxSilence);
  EXPECT_EQ(build(kSamplingMax, h, true), maxOnly);

  // A shrinking buffer keeps its first entries untouched.
  std::vector<float> b = maxOnly;
  // Half the history at ratio 0.25 leaves 8 entries. The newest index 31 is now below the previous
  // 63, which is how a shortened history looks to the function.
  std::vector<float> shortHistory(h.begin(), h.begin() + 32);
  ResampleDisplaySeries(0.25, kSamplingMax, shortHistory, b, 31, 63, 0, book, true);
  ASSERT_EQ(b.size(), 8u);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), maxOnly.begin()));
  // An empty source changes nothing and returns the mark.
  std::vector<float> none;
  EXPECT_EQ(ResampleDisplaySeries(0.25, kSamplingMax, none, b, 17, 3, 0, book, true), 17);
}

TEST(DisplaySeries, FlagBuffersKeepEveryFlagVisible)
{
  std::vector<int8_t> flags(64, 0);
  // Flag 9 falls into the group 8 .. 11 and so into entry 2.
  flags[9] = 1;
  std::vector<int8_t> buffer;
  ResampleBookkeeping book;
  ResampleDisplayFlagSeries(0.25, kSamplingMax, flags, buffer, 63, -1, 0, book);
  ASSERT_EQ(buffer.size(), 16u);
  EXPECT_EQ(buffer[2], 1);
  // Exactly one entry may be set, so the flag must not spread to its neighbours either.
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1), 1);
}
} // namespace
