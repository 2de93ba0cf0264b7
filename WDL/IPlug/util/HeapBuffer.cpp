/*
 * Owns one heap block and tracks the bytes in use apart from the bytes allocated, so small size
 * changes can be served from the spare room. Resize decides whether the block must change and asks
 * GrownAllocation how big the new one should be. Moves hand the block over and leave the source
 * with nothing to free.
 */
#include "WDL/IPlug/util/HeapBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {
constexpr int64_t kPage = 4096;
constexpr int64_t kAllocatorOverhead = 96;
constexpr int64_t kMaxPageGrowth = 4194304;  // 4 MiB
}  // namespace

HeapBuffer::~HeapBuffer() { std::free(mData); }

HeapBuffer::HeapBuffer(HeapBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mAllocated(std::exchange(other.mAllocated, 0)),
      mSize(std::exchange(other.mSize, 0)),
      mGrowthStep(other.mGrowthStep) {}

HeapBuffer& HeapBuffer::operator=(HeapBuffer&& other) noexcept {
  if (this != &other) {
    std::free(mData);
    mData = std::exchange(other.mData, nullptr);
    mAllocated = std::exchange(other.mAllocated, 0);
    mSize = std::exchange(other.mSize, 0);
    mGrowthStep = other.mGrowthStep;
  }
  return *this;
}

int64_t HeapBuffer::GrownAllocation(int n, int growthStep) noexcept {
  if (n <= 0) return 0;
  const int64_t size = n;
  int64_t g = std::max<int64_t>(size / 2, growthStep);
  int64_t alloc;
  if (growthStep < kPage) {
    alloc = size + g;
  } else {
    g = std::clamp<int64_t>((g / kPage) * kPage, kPage, kMaxPageGrowth);
    // The 96 bytes are counted in for the rounding and then taken off, so the block plus 96 fills
    // whole pages. With n = 10000 and step 4096, g = 5000 is cut to 4096, and 14192 cut to 12288
    // gives 12192.
    alloc = ((size + kAllocatorOverhead + g) / kPage) * kPage - kAllocatorOverhead;
  }
  return alloc > INT_MAX ? -1 : alloc;
}

void* HeapBuffer::Resize(int newSize, bool shrink) noexcept {
  const int n = std::max(newSize, 0);
  if (n == mSize) return Get();

  int64_t threshold = 0;
  if (shrink && n < mSize) {
    const int64_t a = mAllocated;
    // A 1000-byte block with step 128 shrinks below min(500, 488) = 488 bytes. The floor of 1 lets
    // size 0 free even a small block.
    threshold = std::max<int64_t>(1, std::min<int64_t>(a / 2, a - 4 * int64_t(mGrowthStep)));
  }

  if (n > mAllocated || n < threshold) {
    const int64_t wanted = GrownAllocation(n, mGrowthStep);
    if (wanted < 0) return Get();  // would not be representable: keep everything
    const int newAlloc = static_cast<int>(wanted);
    if (newAlloc != mAllocated) {
      if (newAlloc == 0) {
        std::free(mData);
        mData = nullptr;
        mAllocated = 0;
        mSize = 0;
        return nullptr;
      }
      // realloc resizes in place when it can, else moves the kept bytes to a fresh block.
      void* p = std::realloc(mData, static_cast<size_t>(newAlloc));
      if (!p) return Get();
      mData = p;
      mAllocated = newAlloc;
    }
  }
  mSize = n;
  return Get();
}
