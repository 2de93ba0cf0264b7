#pragma once
// Growable heap byte buffer under the framework's strings, state chunks, lists, file data and
// the resampler's buffers. Its growth rule decides how often the program reallocates, so it
// grows geometrically (by half the size) and, for page-sized steps, in whole 4 KiB pages.
//
// Not thread-safe: a buffer belongs to one owner, who guards it as it guards itself.
#include <cstdint>

class HeapBuffer {
public:
  // Growth step of the string class; small steps grow by max(n / 2, step).
  static constexpr int kStringGrowthStep = 128;
  // Growth step of state chunks and resampler buffers; steps of 4096 and above select
  // page-rounded growth.
  static constexpr int kPageGrowthStep = 4096;

  // An empty buffer (no block) with the given growth step. Any thread.
  explicit HeapBuffer(int growthStep = kStringGrowthStep) noexcept : mGrowthStep(growthStep) {}
  ~HeapBuffer();

  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  // Moving hands the block over; the source is left empty with its growth step.
  HeapBuffer(HeapBuffer&& other) noexcept;
  HeapBuffer& operator=(HeapBuffer&& other) noexcept;

  // Sets the bytes in use to newSize (a negative size counts as 0), keeping the first
  // min(old size, newSize) bytes. The block is reallocated only when it is too small or, with
  // shrink set and the size falling, when far too big. Returns the data (null when the new size
  // is 0). Never throws: when memory cannot be had, or the grown allocation would not fit in
  // int32, the old block and size stay and the old data is returned (null when the old size is
  // 0) — callers compare GetSize() with what they asked for.
  void* Resize(int newSize, bool shrink = true) noexcept;

  // The data, or null when the size is 0.
  void* Get() const noexcept { return mSize > 0 ? mData : nullptr; }
  // Bytes in use.
  int GetSize() const noexcept { return mSize; }
  // Size of the block in bytes (0 when nothing is allocated).
  int GetAllocated() const noexcept { return mAllocated; }
  int GetGrowthStep() const noexcept { return mGrowthStep; }

  // The allocation Resize would choose for a size n > 0 with the given step, or -1 when it would
  // not fit in int32. Exposed so that owners and tests can reason about growth.
  static int64_t GrownAllocation(int n, int growthStep) noexcept;

private:
  void* mData = nullptr;
  int mAllocated = 0;
  int mSize = 0;
  int mGrowthStep = kStringGrowthStep;
};
