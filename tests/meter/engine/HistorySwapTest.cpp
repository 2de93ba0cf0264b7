// Exchanging whole histories (the meter's A/B swap moves them between engines in O(1)): the
// content, length and first index change hands without a copy, the rewrite counts tell every
// index built over either series that it changed, and a gated index moved together with its
// series still matches it and keeps counting correctly.
#include <gtest/gtest.h>

#include <vector>

#include "meter/engine/GatedPowerIndex.h"
#include "meter/engine/HistorySeries.h"
#include "meter/engine/SortedPowerSet.h"

namespace {

std::vector<float> Content(const FloatHistorySeries& s) {
  std::vector<float> v(static_cast<size_t>(s.Length()));
  s.Read(0, s.Length(), v.data());
  return v;
}

FloatHistorySeries& Fill(FloatHistorySeries& s, const std::vector<float>& values, int64_t first) {
  s.Assign(values.data(), static_cast<int64_t>(values.size()));
  s.SetFirst(first);
  return s;
}

TEST(HistorySwap, SeriesExchangeTheirStorageWithoutCopying) {
  FloatHistorySeries a, b;
  std::vector<float> longer(100000);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<float>(i) * 0.5f;
  Fill(a, longer, 7);
  Fill(b, {1.0f, 2.0f, 3.0f}, 1);
  b.Set(0, 4.0f);
  const float* addressA = a.AddressOfElement(0);
  const float* addressB = b.AddressOfElement(0);
  const uint64_t rewritesA = a.Rewrites(), rewritesB = b.Rewrites();

  a.SwapStorage(b);
  EXPECT_EQ(Content(a), (std::vector<float>{4.0f, 2.0f, 3.0f}));
  EXPECT_EQ(Content(b), longer);
  EXPECT_EQ(a.First(), 1);
  EXPECT_EQ(b.First(), 7);
  EXPECT_EQ(a.AddressOfElement(0), addressB);
  EXPECT_EQ(b.AddressOfElement(0), addressA);
  EXPECT_GT(a.Rewrites(), std::max(rewritesA, rewritesB));
  EXPECT_GT(b.Rewrites(), std::max(rewritesA, rewritesB));
  // Each keeps growing on the storage it got.
  EXPECT_TRUE(a.Append(5.0f));
  EXPECT_TRUE(b.Append(6.0f));
  EXPECT_EQ(a.Length(), 4);
  EXPECT_EQ(b.At(100000), 6.0f);

  ByteHistorySeries x, y;
  const uint8_t flags[] = {1, 2, 0};
  x.Assign(flags, 3);
  x.SwapStorage(y);
  EXPECT_EQ(x.Length(), 0);
  ASSERT_EQ(y.Length(), 3);
  EXPECT_EQ(y.At(1), 2);
}

TEST(HistorySwap, SortedSetsExchangeTheirElements) {
  SortedPowerSet a, b;
  for (float v : {3.0f, 1.0f, 2.0f}) a.Insert(v);
  b.Insert(9.0f);
  a.Swap(b);
  EXPECT_EQ(a.Values(), (std::vector<float>{9.0f}));
  EXPECT_EQ(b.Values(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(a.Insert(0.5f));
  EXPECT_EQ(a.All().count, 2);
  EXPECT_DOUBLE_EQ(b.All().sum, 6.0);
}

// The index moved with its series gives the tallies of an index built afresh over the same
// content, before and after more blocks arrive; one that did not match its series before is
// rebuilt by the next Sync.
TEST(HistorySwap, GatedIndexesGoWithTheirSeries) {
  const std::vector<float> loud = {1e-3f, 1e-12f, 2e-3f, 4e-3f, 1e-9f};
  const std::vector<float> quiet = {5e-6f, 6e-6f};
  for (const bool syncedBefore : {true, false}) {
    SCOPED_TRACE(syncedBefore);
    FloatHistorySeries live, spare;
    GatedPowerIndex liveIndex(false), spareIndex(false);
    Fill(live, quiet, 0);
    Fill(spare, loud, 1);
    liveIndex.Sync(live, 0);
    if (syncedBefore) spareIndex.Sync(spare, 1);
    liveIndex.SwapWithSeries(live, spareIndex, spare);
    if (!syncedBefore) liveIndex.Sync(live, 1);

    auto fresh = [](const FloatHistorySeries& s, int64_t first) {
      GatedPowerIndex index(false);
      index.Sync(s, first);
      return index.TallyAbove(1e-7f);
    };
    EXPECT_EQ(liveIndex.TallyAbove(1e-7f).count, fresh(live, 1).count);
    EXPECT_DOUBLE_EQ(liveIndex.TallyAbove(1e-7f).sum, fresh(live, 1).sum);
    EXPECT_EQ(liveIndex.TallyAbove(1e-7f).count, 2) << "2e-3 and 4e-3 from the first index on";
    // More blocks arrive on the moved series through the index, as the engine writes them.
    ASSERT_TRUE(liveIndex.SetAt(live, 1, live.Length(), 8e-3f, 1e-12f));
    ASSERT_TRUE(liveIndex.SetAt(live, 1, 2, 1e-12f, 1e-12f));  // overwrites 2e-3
    liveIndex.Sync(live, 1);
    EXPECT_EQ(liveIndex.TallyAbove(1e-7f).count, fresh(live, 1).count);
    EXPECT_DOUBLE_EQ(liveIndex.TallyAbove(1e-7f).sum, fresh(live, 1).sum);
    // The other index now stands for the quiet content.
    spareIndex.Sync(spare, 0);
    EXPECT_EQ(spareIndex.TallyAbove(1e-7f).count, fresh(spare, 0).count);
    EXPECT_DOUBLE_EQ(spareIndex.TallyAbove(1e-7f).sum, fresh(spare, 0).sum);
  }
}

}  // namespace
