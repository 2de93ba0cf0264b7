/*
 * Checks the growable block histories and the sorted set of powers on which the meter's
 * measurements rest. The series tests pin the arithmetic of growth: a write may lengthen a series,
 * blocks skipped on the way read as the fill, and rejected indexes leave the length alone. Further
 * tests hold that elements keep their address while the series grows, which is what lets one
 * thread read without a lock while another appends. The last test covers the ordered set, where
 * equal powers are kept side by side and NaN is refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "meter/engine/HistorySeries.h"

namespace
{
// Compares the returned count as well, so a short read fails here instead of passing off the
// vector's initial zeros as content.
template <typename T>
std::vector<T> Contents(const HistorySeries<T>& s)
{
  std::vector<T> out(static_cast<std::size_t>(s.Length()));
  EXPECT_EQ(s.Read(0, s.Length(), out.data()), s.Length());
  return out;
}

constexpr int64_t kChunk = FloatHistorySeries::kChunkSize;

TEST(HistorySeries, SetAtAppendsOverwritesAndFillsGaps)
{
  FloatHistorySeries s;
  EXPECT_TRUE(s.Empty());
  EXPECT_TRUE(s.SetAt(0, 0, 1.0f, -120.0f));
  EXPECT_TRUE(s.SetAt(0, 1, 2.0f, -120.0f));
  EXPECT_EQ(Contents(s), (std::vector<float>{1.0f, 2.0f}));
  // Inside: overwritten in place, length unchanged.
  EXPECT_TRUE(s.SetAt(0, 0, 5.0f, -120.0f));
  EXPECT_EQ(Contents(s), (std::vector<float>{5.0f, 2.0f}));
  // Beyond: the gap reads as fill, the value comes last.
  EXPECT_TRUE(s.SetAt(0, 5, 7.0f, -120.0f));
  EXPECT_EQ(Contents(s), (std::vector<float>{5.0f, 2.0f, -120.0f, -120.0f, -120.0f, 7.0f}));
  // Far beyond the end, across chunks.
  const int64_t far = 3 * kChunk + 17;
  // Index 3 * kChunk + 17 lies in the fourth chunk, so one call has to map several chunks and fill
  // them, including the rest of the chunk that held the old end.
  EXPECT_TRUE(s.SetAt(0, far, 9.0f, -120.0f));
  EXPECT_EQ(s.Length(), far + 1);
  EXPECT_EQ(s.At(far), 9.0f);
  EXPECT_EQ(s.At(6), -120.0f);
  EXPECT_EQ(s.At(kChunk), -120.0f);
  EXPECT_EQ(s.At(far - 1), -120.0f);
  // Bad indexes change nothing.
  EXPECT_FALSE(s.SetAt(0, -1, 1.0f, 0.0f));
  EXPECT_FALSE(s.SetAt(0, FloatHistorySeries::kMaxLength, 1.0f, 0.0f));
  EXPECT_EQ(s.Length(), far + 1);
}

TEST(HistorySeries, HistoryStartGrowsTheSeriesFirst)
{
  FloatHistorySeries s;
  // A measurement that starts at block 360000 (01:00:00 in 10 ms blocks).
  EXPECT_TRUE(s.SetAt(360000, 360000, -23.0f, -120.0f));
  EXPECT_EQ(s.Length(), 360001);
  EXPECT_EQ(s.At(0), -120.0f);
  EXPECT_EQ(s.At(359999), -120.0f);
  EXPECT_EQ(s.At(360000), -23.0f);
  s.SetFirst(360000);
  EXPECT_EQ(s.First(), 360000);
  // A negative first index is clamped to 0.
  s.SetFirst(-4);
  EXPECT_EQ(s.First(), 0);

  // minLength beyond the index: grows first, then writes inside.
  FloatHistorySeries t;
  EXPECT_TRUE(t.SetAt(10, 3, 1.5f, 0.0f));
  EXPECT_EQ(t.Length(), 10);
  EXPECT_EQ(t.At(3), 1.5f);
  EXPECT_EQ(t.At(9), 0.0f);
}

TEST(HistorySeries, ByteSeriesAndValidity)
{
  ByteHistorySeries paused;
  // Here the value is 0 and the fill is 1, so the three skipped blocks read 1 and the written one
  // 0.
  EXPECT_TRUE(paused.SetAt(0, 3, 0, 1));
  EXPECT_EQ(Contents(paused), (std::vector<uint8_t>{1, 1, 1, 0}));

  ByteHistorySeries validity;
  EXPECT_TRUE(validity.EnsureIndex(0, 4));
  EXPECT_EQ(Contents(validity), (std::vector<uint8_t>(5, 2)));
  validity.Set(4, static_cast<uint8_t>(BlockValidity::Measured));
  EXPECT_TRUE(validity.EnsureIndex(0, 2)); // exists already: nothing changes
  EXPECT_EQ(Contents(validity), (std::vector<uint8_t>{2, 2, 2, 2, 1}));
  // Index 1 already exists, so the minimum length alone decides: the series grows from 5 to 8, not
  // to 9, and the new blocks read 2.
  EXPECT_TRUE(validity.EnsureIndex(8, 1)); // history start beyond the end
  EXPECT_EQ(validity.Length(), 8);
  EXPECT_EQ(validity.At(7), 2);
  // Pins the numeric values, since the bare 2s expected above stand for Unmeasured blocks.
  EXPECT_EQ(static_cast<int>(BlockValidity::Unsettled), 0);
  EXPECT_EQ(static_cast<int>(BlockValidity::Unmeasured), 2);
}

TEST(HistorySeries, ResizeAssignAndRead)
{
  FloatHistorySeries s;
  EXPECT_TRUE(s.Resize(4, kHistoryPowerFill));
  EXPECT_EQ(Contents(s), (std::vector<float>(4, 1e-12f)));
  EXPECT_TRUE(s.Resize(2, 0.0f));
  EXPECT_EQ(s.Length(), 2);
  EXPECT_TRUE(s.Resize(3, -120.0f)); // regrown blocks get the new fill, not old values
  EXPECT_EQ(Contents(s), (std::vector<float>{1e-12f, 1e-12f, -120.0f}));
  EXPECT_TRUE(s.Resize(0, 0.0f));
  EXPECT_TRUE(s.Empty());
  EXPECT_TRUE(s.Resize(-5, 0.0f));
  EXPECT_TRUE(s.Empty());

  std::vector<float> data(static_cast<std::size_t>(kChunk + 10));
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<float>(i);
  EXPECT_TRUE(s.Assign(data.data(), static_cast<int64_t>(data.size())));
  EXPECT_EQ(Contents(s), data);
  float part[20];
  // From kChunk - 5 to the length kChunk + 10 there are 15 elements, so the read crosses a chunk
  // boundary and returns fewer than the 20 asked for.
  EXPECT_EQ(s.Read(kChunk - 5, 20, part), 15) << "stops at the length";
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(part[i], static_cast<float>(kChunk - 5 + i));
  EXPECT_EQ(s.Read(s.Length(), 3, part), 0);
  s.Set(s.Length(), 1.0f); // outside: ignored
  EXPECT_EQ(s.Length(), kChunk + 10);
}

TEST(HistorySeries, ReserveGivesCapacityWithoutLength)
{
  FloatHistorySeries s;
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.AddressOfElement(0), nullptr);
  EXPECT_TRUE(s.Reserve(360000 + 2560));
  EXPECT_GE(s.Capacity(), 362560);
  EXPECT_EQ(s.Length(), 0);
  const float* before = s.AddressOfElement(0);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(s.At(0), 0.0f) << "reserved memory reads as zero";
  for (int64_t i = 0; i < 362560; ++i)
    ASSERT_TRUE(s.Append(static_cast<float>(i & 1023)));
  EXPECT_EQ(s.AddressOfElement(0), before);
  // Capacity comes in whole chunks, so the expected figure is 362560 rounded up to a multiple of
  // kChunk. Any chunk added during the appends would make it larger.
  EXPECT_EQ(s.Capacity(), (362560 + kChunk - 1) / kChunk * kChunk) << "no chunk mapped within the reservation";
}

TEST(HistorySeries, GrowthPastTheCapacityNeverMovesElements)
{
  FloatHistorySeries s;
  ASSERT_TRUE(s.Reserve(10));
  ASSERT_TRUE(s.Append(1.0f));
  std::vector<const float*> addresses;
  const int64_t total = 20 * kChunk + 5; // several chunk-table replacements
  for (int64_t i = 1; i < total; ++i)
  {
    ASSERT_TRUE(s.Append(static_cast<float>(i % 4096)));
    // The mask picks the first element of a chunk, which works because kChunk is a power of two.
    // With index 1, inside the reserved chunk, that makes 21 addresses.
    if ((i & (kChunk - 1)) == 0 || i == 1)
      addresses.push_back(s.AddressOfElement(i));
  }
  EXPECT_EQ(s.Length(), total);
  std::size_t k = 0;
  // Repeats the condition of the recording loop in the same order, so k stays in step with the
  // stored addresses.
  for (int64_t i = 1; i < total; ++i)
    if ((i & (kChunk - 1)) == 0 || i == 1)
    {
      EXPECT_EQ(s.AddressOfElement(i), addresses[k++]) << i;
    }
  EXPECT_EQ(s.At(0), 1.0f);
  EXPECT_EQ(s.At(total - 1), static_cast<float>((total - 1) % 4096));
  EXPECT_EQ(s.At(13 * kChunk + 3), static_cast<float>((13 * kChunk + 3) % 4096));
}

TEST(HistorySeries, ConcurrentReaderWhileTheWriterGrows)
{
  FloatHistorySeries s;
  ByteHistorySeries v;
  const int64_t total = 24 * kChunk; // exact in float
  std::atomic<bool> done{false};
  std::atomic<int64_t> checks{0};
  std::atomic<bool> bad{false};
  std::thread reader([&] {
    const float* element0 = nullptr;
    int64_t seen = 0;
    // Runs on after the writer is done until the whole series has been verified, so at least one
    // pass happens even if this thread starts late.
    while (!done.load(std::memory_order_acquire) || seen < s.Length())
    {
      const int64_t n = s.Length();
      if (n == 0)
        continue;
      // Taken once there is an element, then compared on later passes to show that growth never
      // moves it.
      if (!element0)
        element0 = s.AddressOfElement(0);
      // The newest element, one in the middle, and everything new since the last look.
      if (s.At(n - 1) != static_cast<float>(n - 1) || s.At(n / 2) != static_cast<float>(n / 2))
        bad = true;
      // At most 5000 elements per pass, so the checks of the newest element keep alternating with
      // the catching up.
      for (int64_t i = seen; i < n && i < seen + 5000; ++i)
        if (s.At(i) != static_cast<float>(i))
          bad = true;
      seen = std::min(n, seen + 5000);
      // The byte series has its own length, read separately, because the writer appends to it
      // after the float series and it may lag by a block.
      const int64_t m = v.Length();
      if (m > 0 && v.At(m - 1) != static_cast<uint8_t>((m - 1) % 3))
        bad = true;
      if (s.AddressOfElement(0) != element0)
        bad = true;
      checks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int64_t i = 0; i < total; ++i)
  {
    // Each index equals the current length, so this is a plain append and the fill of -120 should
    // never be seen by the reader.
    s.SetAt(0, i, static_cast<float>(i), -120.0f);
    v.SetAt(0, i, static_cast<uint8_t>(i % 3), 2);
  }
  // Pairs with the acquire load in the reader: once it sees true, it also sees the final length
  // and elements.
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_FALSE(bad.load());
  EXPECT_GT(checks.load(), 0);
  EXPECT_EQ(s.Length(), total);
}

TEST(SortedPowerSet, InsertEraseLowerBound)
{
  SortedPowerSet set;
  EXPECT_EQ(set.LowerBound(1.0f), 0);
  for (float x : {3.0f, 1.0f, 2.0f})
    EXPECT_TRUE(set.Insert(x));
  EXPECT_EQ(set.Values(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(set.Insert(2.0f));
  EXPECT_TRUE(set.Insert(0.5f));
  EXPECT_TRUE(set.Insert(4.0f));
  EXPECT_EQ(set.Values(), (std::vector<float>{0.5f, 1.0f, 2.0f, 2.0f, 3.0f, 4.0f}));
  // Gives the position of the first element not below the argument: 2 for the first of the two
  // 2.0s, 4 for 2.5 just past them, and 6, the size, when all are smaller.
  EXPECT_EQ(set.LowerBound(2.0f), 2);
  EXPECT_EQ(set.LowerBound(2.5f), 4);
  EXPECT_EQ(set.LowerBound(9.0f), 6);
  EXPECT_FALSE(set.Erase(2.5f));
  EXPECT_EQ(set.Size(), 6);
  // Removes one of the two equal values, not both; a value without an exact match, such as 2.5,
  // removes nothing.
  EXPECT_TRUE(set.Erase(2.0f));
  EXPECT_EQ(set.Values(), (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_TRUE(set.Erase(4.0f));
  EXPECT_TRUE(set.Erase(0.5f));
  EXPECT_EQ(set.Values(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_FALSE(set.Insert(std::numeric_limits<float>::quiet_NaN())) << "NaN would break the order";
  EXPECT_EQ(set.Size(), 3);

  EXPECT_TRUE(set.Reserve(1000));
  EXPECT_GE(set.Capacity(), 1000);
  EXPECT_EQ(set.Size(), 3);
  set.Clear();
  EXPECT_TRUE(set.Resize(3, kHistoryPowerFill));
  EXPECT_EQ(set.Values(), (std::vector<float>(3, 1e-12f)));
  EXPECT_TRUE(set.Resize(0, 0.0f));
  EXPECT_TRUE(set.Empty());
}
} // namespace
