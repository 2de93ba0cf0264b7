#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "WDL/IPlug/util/HeapBuffer.h"

TEST(HeapBuffer, GrowthRuleForStringAndPageSteps) {
  struct Case { int step; int n; int allocated; };
  const Case cases[] = {
      {128, 10, 138},          // string step: n + max(n / 2, 128)
      {128, 1000, 1500},       // geometric growth by half
      {4096, 10, 4000},        // one page minus allocator overhead
      {4096, 5000, 8096},      // g = 4096: (5000 + 96 + 4096) / 4096 * 4096 - 96
      {4096, 100000, 147360},  // g = 49152: (100000 + 96 + 49152) rounded down to pages - 96
      {4096, 20000000, 24190880},  // growth capped at 4 MiB
  };
  for (const Case& c : cases) {
    HeapBuffer b(c.step);
    ASSERT_NE(b.Resize(c.n), nullptr);
    EXPECT_EQ(b.GetAllocated(), c.allocated) << "step " << c.step << " n " << c.n;
    EXPECT_EQ(b.GetSize(), c.n);
  }
}

TEST(HeapBuffer, SameSizeZeroSizeAndNegative) {
  HeapBuffer b(128);
  EXPECT_EQ(b.Resize(0), nullptr);
  EXPECT_EQ(b.GetAllocated(), 0);
  char* p = static_cast<char*>(b.Resize(10));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefghij", 10);
  // Same size changes nothing, even with shrink.
  EXPECT_EQ(b.Resize(10, true), p);
  EXPECT_EQ(b.GetAllocated(), 138);
  // Growing within the block keeps it and the bytes.
  EXPECT_EQ(b.Resize(100), p);
  EXPECT_EQ(std::memcmp(p, "abcdefghij", 10), 0);
  // Negative counts as 0; 0 frees the block and returns null.
  EXPECT_EQ(b.Resize(-5), nullptr);
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_EQ(b.GetAllocated(), 0);
  EXPECT_EQ(b.Get(), nullptr);
}

TEST(HeapBuffer, ShrinkOnlyWhenFarTooBigAndKeepsBytes) {
  HeapBuffer b(128);
  char* p = static_cast<char*>(b.Resize(10000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10000; ++i) p[i] = char(i * 7);
  EXPECT_EQ(b.GetAllocated(), 15000);
  // Threshold is min(15000 / 2, 15000 - 512) = 7500: 8000 keeps the block.
  b.Resize(8000, true);
  EXPECT_EQ(b.GetAllocated(), 15000);
  // Without shrink nothing is released.
  b.Resize(100, false);
  EXPECT_EQ(b.GetAllocated(), 15000);
  b.Resize(8000, false);
  // Below the threshold the block shrinks to the grown size of the new length.
  char* q = static_cast<char*>(b.Resize(1000, true));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(b.GetAllocated(), 1500);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], char(i * 7));
}

TEST(HeapBuffer, UnrepresentableSizeKeepsOldBlock) {
  HeapBuffer b(128);
  void* p = b.Resize(64);
  EXPECT_EQ(b.Resize(INT_MAX - 10), p);
  EXPECT_EQ(b.GetSize(), 64);
  EXPECT_EQ(HeapBuffer::GrownAllocation(INT_MAX - 10, 4096), -1);
  HeapBuffer moved(std::move(b));
  EXPECT_EQ(moved.Get(), p);
  EXPECT_EQ(b.Get(), nullptr);
}
