#pragma once
// The engine's histories: one value per 10 ms or 100 ms block of measured time, written at a
// block index (the position can jump), with a per-series fill value for blocks no measurement
// reached and a first valid index below which nothing was measured.
//
// Storage. A series is a list of fixed-size chunks (kChunkSize elements each) reached through a
// chunk-pointer table. Chunks never move and are never freed before the series is destroyed,
// so a reader on another thread (the range recalculation, a display) can keep reading while
// the writer grows the series past any capacity. The length is published with a release store
// after the elements it covers are written; a reader that loads it (acquire) sees them.
//
// Memory. Reserve(n) guarantees capacity: it allocates the chunk table for n elements once and
// maps the chunks as untouched anonymous memory, so the system commits pages only when they
// are first written; an engine that has measured nothing stays small, and memory grows with
// the measurement. Within the reserved capacity the writer never allocates. Past it, the
// writer maps one new chunk when it first writes into it (once per kChunkSize blocks: every
// ~11 minutes of 10 ms blocks, every ~1.8 hours of 100 ms blocks) and, more rarely still,
// replaces the chunk table by one twice as large; the old table is kept until destruction so a
// reader holding it stays valid.
//
// Threads. Exactly one writer at a time: the thread that feeds the engine, under the plug lock
// (or the meter's state reader under the same lock). Readers (Length, First, At, Read,
// Capacity) may run on any thread without a lock; they re-read Length before each element and
// stop at it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "meter/engine/SortedPowerSet.h"

// Validity code of one 10 ms or 100 ms block (the validity series hold these as uint8_t).
enum class BlockValidity : uint8_t
{
  Unsettled = 0,  // measured while the running windows were still filling after a restart
  Measured = 1,   // measured with settled windows
  Unmeasured = 2, // lies in a gap no measurement reached
};

// The fill of the power series (1e-12 as the nearest float).
inline constexpr float kHistoryPowerFill = 1e-12f;

namespace history_detail
{
// Maps `bytes` of zeroed, untouched memory (pages committed on first write); nullptr on
// failure. Any thread; a syscall, so the audio thread calls it only past the reserved capacity.
void* MapChunk(std::size_t bytes) noexcept;
// Unmaps memory returned by MapChunk with the same size.
void UnmapChunk(void* p, std::size_t bytes) noexcept;
} // namespace history_detail

template <typename T>
class HistorySeries
{
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, uint8_t>, "float or uint8_t series");

public:
  using value_type = T;
  static constexpr int kChunkShift = 16;
  static constexpr int64_t kChunkSize = int64_t(1) << kChunkShift; // elements per chunk
  static constexpr int64_t kChunkMask = kChunkSize - 1;
  // Largest length a series can have (block indexes are below 2^31 - 1).
  static constexpr int64_t kMaxLength = 2147483647;

  HistorySeries() = default;
  ~HistorySeries();
  HistorySeries(const HistorySeries&) = delete;
  HistorySeries& operator=(const HistorySeries&) = delete;

  // ---- writer (one thread, under the plug lock) ----

  // Writes value at block index: first grows the series to minLength (the history start of its
  // resolution) with fill; then overwrites in place when index < length, appends when index ==
  // length, or grows to index with fill and appends when index is beyond the end. Returns
  // false (and changes nothing) for a negative index or an index >= kMaxLength, or when memory
  // for growth past the reserved capacity cannot be had. No allocation within the capacity.
  bool SetAt(int64_t minLength, int64_t index, T value, T fill) noexcept;

  // Validity series: grows to minLength with Unmeasured (2), then, when index is not below the
  // length, to index + 1 with Unmeasured. The element at index is left to the caller.
  // Returns false as SetAt does.
  bool EnsureIndex(int64_t minLength, int64_t index) noexcept
    requires std::is_same_v<T, uint8_t>;

  // Sets the length to exactly n (clamped to 0..kMaxLength); new blocks get fill. Shrinking
  // keeps the memory (chunks never go away while the series lives). Returns false when growth
  // past the capacity cannot get memory (the length is then unchanged).
  bool Resize(int64_t n, T fill) noexcept;

  // Appends value (index == length). Returns false as SetAt does.
  bool Append(T value) noexcept { return SetAt(0, Length(), value, value); }

  // Overwrites an existing element; does nothing for an index outside 0..length-1.
  void Set(int64_t index, T value) noexcept;

  // Replaces the content by count elements from data (state reader). Returns false when the
  // memory cannot be had (length then 0).
  bool Assign(const T* data, int64_t count) noexcept;

  // Guarantees capacity for n elements without changing the length: allocates the chunk table
  // and maps the chunks (untouched). Returns false when the memory cannot be had. Allocates:
  // call it from the GUI thread (the meter's construction), not from the audio thread.
  bool Reserve(int64_t n) noexcept;

  // Sets the first valid index (negative counts as 0).
  void SetFirst(int64_t first) noexcept { first_.store(first < 0 ? 0 : first, std::memory_order_release); }

  // Exchanges the whole content (storage, length, first index) with other in O(1); both count a
  // rewrite, to a value neither had before. Neither series may have a reader meanwhile (the
  // meter's A/B swap: plug lock held, no history reader, no recalculation running).
  void SwapStorage(HistorySeries& other) noexcept;

  // Length 0 (memory kept).
  void Clear() noexcept
  {
    rewrites_.fetch_add(1, std::memory_order_relaxed);
    length_.store(0, std::memory_order_release);
  }

  // ---- readers (any thread, no lock) ----

  // Number of blocks (acquire: every element below it is visible).
  int64_t Length() const noexcept { return length_.load(std::memory_order_acquire); }
  bool Empty() const noexcept { return Length() == 0; }
  // First valid index; elements below it hold the series' fill.
  int64_t First() const noexcept { return first_.load(std::memory_order_acquire); }
  // Elements that fit without mapping another chunk.
  int64_t Capacity() const noexcept { return chunkCount_.load(std::memory_order_acquire) * kChunkSize; }
  // Element at index; index must be below a Length() the caller has read (0 otherwise).
  T At(int64_t index) const noexcept;
  T operator[](int64_t index) const noexcept { return At(index); }
  // Copies up to count elements from start into out, stopping at the length; returns the
  // number copied.
  int64_t Read(int64_t start, int64_t count, T* out) const noexcept;
  // Counts the rewrites other than SetAt (Set, Resize, Assign, Clear): an index kept over the
  // series by the writer's thread knows from it when to rebuild. Writer's thread.
  uint64_t Rewrites() const noexcept { return rewrites_.load(std::memory_order_relaxed); }
  // Address of element 0 (nullptr before the first chunk exists). It never changes once set;
  // for tests and diagnostics.
  const T* AddressOfElement(int64_t index) const noexcept;

private:
  struct ChunkTable
  {
    int64_t slots = 0;                  // entries in `chunks`
    std::atomic<T*>* chunks = nullptr;  // slots entries, nullptr where not yet mapped
    ChunkTable* retired = nullptr;      // the table this one replaced (kept until destruction)
  };

  static constexpr std::size_t kChunkBytes = std::size_t(kChunkSize) * sizeof(T);

  // Makes chunks exist for elements 0..n-1; false when memory cannot be had.
  bool EnsureChunks(int64_t n) noexcept;
  // Makes the chunk table hold at least `slots` entries.
  bool EnsureTableSlots(int64_t slots) noexcept;
  // Grows from length L to n (n > L) writing fill; chunks must exist.
  void FillRange(int64_t from, int64_t to, T fill) noexcept;
  T* ChunkFor(int64_t index) const noexcept;
  static void Store(T* p, T v) noexcept { std::atomic_ref<T>(*p).store(v, std::memory_order_relaxed); }
  static T Load(T* p) noexcept { return std::atomic_ref<T>(*p).load(std::memory_order_relaxed); }

  std::atomic<ChunkTable*> table_{nullptr};
  std::atomic<int64_t> chunkCount_{0}; // chunks mapped (always the first chunkCount_ slots)
  std::atomic<int64_t> length_{0};
  std::atomic<int64_t> first_{0};
  std::atomic<uint64_t> rewrites_{0};
};

using FloatHistorySeries = HistorySeries<float>;
using ByteHistorySeries = HistorySeries<uint8_t>;

// ---------------------------------------------------------------------------------------------
// HistorySeries implementation

template <typename T>
HistorySeries<T>::~HistorySeries()
{
  ChunkTable* t = table_.load(std::memory_order_acquire);
  if (t)
  {
    const int64_t n = chunkCount_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < n; ++i)
      history_detail::UnmapChunk(t->chunks[i].load(std::memory_order_relaxed), kChunkBytes);
  }
  while (t)
  {
    ChunkTable* next = t->retired;
    delete[] t->chunks;
    delete t;
    t = next;
  }
}

template <typename T>
bool HistorySeries<T>::EnsureTableSlots(int64_t slots) noexcept
{
  ChunkTable* old = table_.load(std::memory_order_relaxed);
  const int64_t have = old ? old->slots : 0;
  if (have >= slots)
    return true;
  int64_t want = std::max<int64_t>(slots, have * 2);
  want = std::max<int64_t>(want, 4);
  const int64_t maxSlots = (kMaxLength + kChunkSize - 1) / kChunkSize;
  want = std::min(want, maxSlots);
  if (want < slots)
    return false;
  ChunkTable* t = new (std::nothrow) ChunkTable;
  if (!t)
    return false;
  t->chunks = new (std::nothrow) std::atomic<T*>[static_cast<std::size_t>(want)];
  if (!t->chunks)
  {
    delete t;
    return false;
  }
  t->slots = want;
  const int64_t mapped = chunkCount_.load(std::memory_order_relaxed);
  for (int64_t i = 0; i < want; ++i)
    t->chunks[i].store(i < mapped ? old->chunks[i].load(std::memory_order_relaxed) : nullptr,
                       std::memory_order_relaxed);
  t->retired = old;
  table_.store(t, std::memory_order_release);
  return true;
}

template <typename T>
bool HistorySeries<T>::EnsureChunks(int64_t n) noexcept
{
  if (n <= 0)
    return true;
  if (n > kMaxLength)
    return false;
  const int64_t needChunks = (n + kChunkSize - 1) >> kChunkShift;
  int64_t have = chunkCount_.load(std::memory_order_relaxed);
  if (have >= needChunks)
    return true;
  if (!EnsureTableSlots(needChunks))
    return false;
  ChunkTable* t = table_.load(std::memory_order_relaxed);
  for (; have < needChunks; ++have)
  {
    void* p = history_detail::MapChunk(kChunkBytes);
    if (!p)
      return false;
    t->chunks[have].store(static_cast<T*>(p), std::memory_order_release);
    chunkCount_.store(have + 1, std::memory_order_release);
  }
  return true;
}

template <typename T>
T* HistorySeries<T>::ChunkFor(int64_t index) const noexcept
{
  ChunkTable* t = table_.load(std::memory_order_acquire);
  const int64_t c = index >> kChunkShift;
  if (!t || index < 0 || c >= t->slots)
    return nullptr;
  return t->chunks[c].load(std::memory_order_acquire);
}

template <typename T>
void HistorySeries<T>::FillRange(int64_t from, int64_t to, T fill) noexcept
{
  while (from < to)
  {
    T* chunk = ChunkFor(from);
    const int64_t offset = from & kChunkMask;
    const int64_t n = std::min(to - from, kChunkSize - offset);
    T* p = chunk + offset;
    for (int64_t i = 0; i < n; ++i)
      Store(p + i, fill);
    from += n;
  }
}

template <typename T>
bool HistorySeries<T>::SetAt(int64_t minLength, int64_t index, T value, T fill) noexcept
{
  if (index < 0 || index >= kMaxLength)
    return false;
  int64_t length = length_.load(std::memory_order_relaxed);
  minLength = std::min(minLength, kMaxLength);
  const int64_t newLength = std::max({length, minLength, index + 1});
  if (!EnsureChunks(newLength))
    return false;
  if (minLength > length)
  {
    FillRange(length, minLength, fill);
    length = minLength;
  }
  if (index < length)
  {
    Store(ChunkFor(index) + (index & kChunkMask), value);
    // Publish the grown length (if step 1 grew it) after the element is stored.
    length_.store(length, std::memory_order_release);
    return true;
  }
  if (index > length)
    FillRange(length, index, fill);
  Store(ChunkFor(index) + (index & kChunkMask), value);
  length_.store(index + 1, std::memory_order_release);
  return true;
}

template <typename T>
bool HistorySeries<T>::EnsureIndex(int64_t minLength, int64_t index) noexcept
  requires std::is_same_v<T, uint8_t>
{
  if (index < 0 || index >= kMaxLength)
    return false;
  const T fill = static_cast<T>(BlockValidity::Unmeasured);
  int64_t length = length_.load(std::memory_order_relaxed);
  minLength = std::min(minLength, kMaxLength);
  const int64_t newLength = std::max({length, minLength, index + 1});
  if (!EnsureChunks(newLength))
    return false;
  if (newLength > length)
  {
    FillRange(length, newLength, fill);
    length_.store(newLength, std::memory_order_release);
  }
  return true;
}

template <typename T>
bool HistorySeries<T>::Resize(int64_t n, T fill) noexcept
{
  rewrites_.fetch_add(1, std::memory_order_relaxed);
  n = std::clamp<int64_t>(n, 0, kMaxLength);
  const int64_t length = length_.load(std::memory_order_relaxed);
  if (n <= length)
  {
    length_.store(n, std::memory_order_release);
    return true;
  }
  if (!EnsureChunks(n))
    return false;
  FillRange(length, n, fill);
  length_.store(n, std::memory_order_release);
  return true;
}

template <typename T>
void HistorySeries<T>::Set(int64_t index, T value) noexcept
{
  if (index < 0 || index >= length_.load(std::memory_order_relaxed))
    return;
  rewrites_.fetch_add(1, std::memory_order_relaxed);
  Store(ChunkFor(index) + (index & kChunkMask), value);
}

template <typename T>
bool HistorySeries<T>::Assign(const T* data, int64_t count) noexcept
{
  rewrites_.fetch_add(1, std::memory_order_relaxed);
  length_.store(0, std::memory_order_release);
  if (count <= 0)
    return true;
  if (count > kMaxLength || !EnsureChunks(count))
    return false;
  for (int64_t i = 0; i < count;)
  {
    T* chunk = ChunkFor(i);
    const int64_t n = std::min(count - i, kChunkSize);
    for (int64_t k = 0; k < n; ++k)
      Store(chunk + k, data[i + k]);
    i += n;
  }
  length_.store(count, std::memory_order_release);
  return true;
}

template <typename T>
bool HistorySeries<T>::Reserve(int64_t n) noexcept
{
  if (n <= 0)
    return true;
  n = std::min(n, kMaxLength);
  const int64_t needChunks = (n + kChunkSize - 1) >> kChunkShift;
  return EnsureTableSlots(needChunks) && EnsureChunks(n);
}

template <typename T>
void HistorySeries<T>::SwapStorage(HistorySeries& other) noexcept
{
  auto swapAtomic = [](auto& a, auto& b) {
    const auto t = a.load(std::memory_order_relaxed);
    a.store(b.load(std::memory_order_relaxed), std::memory_order_release);
    b.store(t, std::memory_order_release);
  };
  swapAtomic(table_, other.table_);
  swapAtomic(chunkCount_, other.chunkCount_);
  swapAtomic(length_, other.length_);
  swapAtomic(first_, other.first_);
  const uint64_t rewrites = std::max(Rewrites(), other.Rewrites()) + 1;
  rewrites_.store(rewrites, std::memory_order_relaxed);
  other.rewrites_.store(rewrites, std::memory_order_relaxed);
}

template <typename T>
T HistorySeries<T>::At(int64_t index) const noexcept
{
  T* chunk = ChunkFor(index);
  return chunk ? Load(chunk + (index & kChunkMask)) : T{};
}

template <typename T>
int64_t HistorySeries<T>::Read(int64_t start, int64_t count, T* out) const noexcept
{
  if (start < 0 || count <= 0)
    return 0;
  const int64_t end = std::min(start + count, Length());
  int64_t i = start;
  while (i < end)
  {
    T* chunk = ChunkFor(i);
    const int64_t offset = i & kChunkMask;
    const int64_t n = std::min(end - i, kChunkSize - offset);
    for (int64_t k = 0; k < n; ++k)
      out[i - start + k] = Load(chunk + offset + k);
    i += n;
  }
  return end > start ? end - start : 0;
}

template <typename T>
const T* HistorySeries<T>::AddressOfElement(int64_t index) const noexcept
{
  T* chunk = ChunkFor(index);
  return chunk ? chunk + (index & kChunkMask) : nullptr;
}
