// The ordered set behind the live gating: ranks, values by rank and sums above a value against
// a plain sorted array, sums that do not depend on the order of arrival, and memory that is
// committed only as the set fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "meter/engine/SortedPowerSet.h"

namespace {

// Random inserts and erases (present and absent values, many duplicates, a few NaNs) with every
// query checked against a sorted std::vector after each step.
TEST(SortedPowerSetOrder, QueriesMatchASortedArrayThroughInsertsAndErases) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> db(-80.0, 10.0);
  std::uniform_int_distribution<int> pick(0, 99);
  SortedPowerSet set;
  ASSERT_TRUE(set.Reserve(512));
  std::vector<float> ref;
  for (int step = 0; step < 20000; ++step) {
    const int what = pick(rng);
    // A coarse grid of levels gives many equal values.
    const float v = static_cast<float>(std::pow(10.0, std::round(db(rng) * 2.0) / 20.0));
    if (what < 55) {
      ASSERT_TRUE(set.Insert(v));
      ref.insert(std::upper_bound(ref.begin(), ref.end(), v), v);
    } else if (what < 95) {
      const float x = (what < 80 && !ref.empty()) ? ref[std::uniform_int_distribution<size_t>(0, ref.size() - 1)(rng)] : v;
      const auto it = std::lower_bound(ref.begin(), ref.end(), x);
      const bool present = it != ref.end() && *it == x;
      ASSERT_EQ(set.Erase(x), present) << step;
      if (present) ref.erase(it);
    } else {
      ASSERT_FALSE(set.Insert(std::nanf(""))) << "NaN would break the order";
    }
    ASSERT_EQ(set.Size(), static_cast<int64_t>(ref.size()));
    if (step % 50 != 0 && step < 19990) continue;
    // Every rank, lower bounds and sums above at every element and between them.
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(set[static_cast<int64_t>(i)], ref[i]) << step << " rank " << i;
    ASSERT_EQ(set.Values(), ref);
    for (float x : {0.0f, 1e-7f, 1e-3f, 0.0316f, 1.0f, 3.0f, 100.0f}) {
      ASSERT_EQ(set.LowerBound(x), std::lower_bound(ref.begin(), ref.end(), x) - ref.begin()) << x;
      const auto above = std::upper_bound(ref.begin(), ref.end(), x);
      double sum = 0.0;
      for (auto it = above; it != ref.end(); ++it) sum += *it;
      const SortedPowerSet::Tally t = set.TallyAbove(x);
      ASSERT_EQ(t.count, ref.end() - above) << x;
      ASSERT_NEAR(t.sum, sum, 1e-12 * std::max(1.0, sum)) << x;
    }
    const SortedPowerSet::Tally all = set.All();
    ASSERT_EQ(all.count, static_cast<int64_t>(ref.size()));
  }
  EXPECT_GT(set.Size(), 1000);
  // Reading a stretch from a rank on.
  std::vector<float> part(100);
  ASSERT_EQ(set.Read(200, 100, part.data()), 100);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), ref.begin() + 200));
  EXPECT_EQ(set.Read(set.Size() - 5, 100, part.data()), 5);
}

// Sums are exact: the same values arriving in another order, or arriving and leaving again,
// give the very same double; and the result is the correctly rounded sum.
TEST(SortedPowerSetOrder, SumsDoNotDependOnTheOrderOfArrival) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> db(-70.0, 0.0);
  std::vector<float> values(50000);
  for (float& v : values) v = static_cast<float>(std::pow(10.0, db(rng) / 10.0));
  SortedPowerSet a, b;
  for (float v : values) ASSERT_TRUE(a.Insert(v));
  std::vector<float> shuffled = values;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (float v : shuffled) ASSERT_TRUE(b.Insert(v));
  // b also sees extra values come and go.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(b.Insert(static_cast<float>(i) * 0.25f + 7.0f));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(b.Erase(static_cast<float>(i) * 0.25f + 7.0f));
  for (float x : {1e-7f, 1e-4f, 0.01f, 0.5f}) {
    EXPECT_EQ(a.TallyAbove(x).sum, b.TallyAbove(x).sum) << x;
    EXPECT_EQ(a.TallyAbove(x).count, b.TallyAbove(x).count) << x;
  }
  // Against a sum that is exact for these values: every float here is a multiple of 2^-50
  // (the smallest is above 1e-7) and below 1, so the integer sum in those units fits 64 bits.
  unsigned long long units = 0;
  for (float v : values) units += static_cast<unsigned long long>(std::ldexp(static_cast<double>(v), 50));
  EXPECT_EQ(a.All().sum, std::ldexp(static_cast<double>(units), -50));
}

TEST(SortedPowerSetOrder, ResizeAddsFillsInOrderAndShrinksFromTheTop) {
  SortedPowerSet set;
  ASSERT_TRUE(set.Resize(5, 1e-12f));
  EXPECT_EQ(set.Values(), std::vector<float>(5, 1e-12f));
  ASSERT_TRUE(set.Insert(0.5f));
  ASSERT_TRUE(set.Insert(1e-13f));
  ASSERT_TRUE(set.Resize(9, 1e-12f));
  EXPECT_EQ(set.Values(), (std::vector<float>{1e-13f, 1e-12f, 1e-12f, 1e-12f, 1e-12f, 1e-12f, 1e-12f, 1e-12f, 0.5f}));
  ASSERT_TRUE(set.Resize(3, 0.0f));
  EXPECT_EQ(set.Values(), (std::vector<float>{1e-13f, 1e-12f, 1e-12f}));
  EXPECT_EQ(set[7], 0.0f) << "outside the set";
  ASSERT_TRUE(set.Resize(0, 0.0f));
  EXPECT_TRUE(set.Empty());
}

// Resident set size of this process in bytes.
long ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long pages = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * 4096 : -1;
}

// A day of 100 ms blocks reserved costs address space only; memory comes as the set fills.
TEST(SortedPowerSetOrder, ReservedRoomIsCommittedAsItFills) {
  const long before = ResidentBytes();
  ASSERT_GT(before, 0);
  auto set = std::make_unique<SortedPowerSet>();
  ASSERT_TRUE(set->Reserve(864000));
  EXPECT_GE(set->Capacity(), 864000);
  const long reserved = ResidentBytes();
  EXPECT_LT(reserved - before, 1 << 20) << "a day's reservation";
  for (int i = 0; i < 36000; ++i) ASSERT_TRUE(set->Insert(1e-3f * static_cast<float>(i % 5000 + 1) + 1e-7f * static_cast<float>(i)));
  const long hour = ResidentBytes();
  EXPECT_GT(hour - reserved, 36000L * 16);
  EXPECT_LT(hour - reserved, 36000L * 64 + (1L << 20)) << "an hour of distinct values";
}

}  // namespace
