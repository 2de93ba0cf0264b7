#pragma once
// Block powers in ascending order, duplicates allowed: the short-term powers behind the live
// loudness ranges, and the gated momentary powers behind the live integrated loudness.
//
// An order-statistic tree (a treap whose nodes carry one value with its multiplicity, the
// element count and the exact sum of their subtree), so that inserting, erasing, finding the
// rank of a value, reading the element of a rank and summing every element above a value each
// take O(log n) steps, however long the history.
//
// Sums are exact: each element adds its value as a fixed-point integer of 2^-50 units (exact
// for every float from 2^-27, about 7.5e-9, up), kept in 128 bits, and a query rounds the total
// to the nearest double once. The result therefore does not depend on the order in which
// elements came and went. Elements above 2^46 (a power of +138 LUFS) add 2^46.
//
// Memory. Nodes live in fixed-size chunks of untouched anonymous memory (as the histories do):
// Reserve(n) maps room for n distinct values at once, and the system commits pages only as
// nodes are first written, so an idle meter stays small. Within the reserved capacity nothing
// allocates; past it the set maps one more chunk (and, rarely, a larger chunk table).
//
// Threads: one thread only (the thread that feeds the engine, under the plug lock, or the
// state reader under the same lock); not for concurrent readers.
#include <cstdint>
#include <vector>

class SortedPowerSet
{
public:
  SortedPowerSet() = default;
  ~SortedPowerSet();
  SortedPowerSet(const SortedPowerSet&) = delete;
  SortedPowerSet& operator=(const SortedPowerSet&) = delete;

  // Inserts x (after the elements equal to it). Returns false (nothing changes) for NaN or
  // when memory for a new node cannot be had.
  bool Insert(float x) noexcept;
  // Removes one element equal to x; returns whether one was found and removed.
  bool Erase(float x) noexcept;
  // Index of the first element not below x (the number of elements below x), or Size() when
  // all are below.
  int64_t LowerBound(float x) const noexcept;

  // Makes room for n elements without changing the size (maps untouched memory; GUI thread).
  bool Reserve(int64_t n) noexcept;
  // Sets the size to n; new entries get fill (callers grow only an empty set, see
  // PadHistories). Shrinking keeps the n smallest elements.
  bool Resize(int64_t n, float fill) noexcept;
  // Size 0 (memory kept).
  void Clear() noexcept;
  // Exchanges the whole content and memory with other in O(1).
  void Swap(SortedPowerSet& other) noexcept;

  int64_t Size() const noexcept;
  bool Empty() const noexcept { return Size() == 0; }
  // Elements that surely fit without mapping more memory.
  int64_t Capacity() const noexcept { return capacity; }
  // The element of rank i (0 = smallest); 0 for an index outside 0..Size()-1.
  float operator[](int64_t i) const noexcept;
  // Copies up to count elements from rank start on into out; returns the number copied.
  int64_t Read(int64_t start, int64_t count, float* out) const noexcept;
  // Every element in order (allocates).
  std::vector<float> Values() const;

  // The number of elements and their sum (rounded once to the nearest double).
  struct Tally
  {
    int64_t count = 0;
    double sum = 0.0;
  };
  // Elements above x (x compared as float; NaN counts nothing).
  Tally TallyAbove(float x) const noexcept;
  // Every element.
  Tally All() const noexcept;

private:
  struct Sum128
  {
    uint64_t lo = 0;
    uint64_t hi = 0;
  };
  struct Node
  {
    float key;
    uint32_t multiplicity;
    uint32_t count; // elements in the subtree
    int32_t left;
    int32_t right;
    uint32_t priority;
    Sum128 sum; // fixed-point sum of the subtree
  };
  static constexpr int kChunkShift = 14;
  static constexpr int64_t kChunkNodes = int64_t(1) << kChunkShift;
  static constexpr int32_t kNone = -1;

  Node& At(int32_t i) const noexcept { return chunks[i >> kChunkShift][i & (kChunkNodes - 1)]; }
  uint32_t CountOf(int32_t i) const noexcept { return i == kNone ? 0u : At(i).count; }
  void Update(int32_t i) noexcept;
  int32_t NewNode(float key, uint32_t multiplicity) noexcept;
  void FreeNode(int32_t i) noexcept;
  bool EnsureChunks(int64_t nodes) noexcept;
  void Split(int32_t t, float key, int32_t& below, int32_t& rest) noexcept; // below: keys < key
  int32_t Merge(int32_t a, int32_t b) noexcept;
  int32_t EraseNode(int32_t t, float key) noexcept;
  int64_t ReadFrom(int32_t t, int64_t skip, int64_t count, float* out) const noexcept;
  double ToDouble(const Sum128& s) const noexcept;

  Node** chunks = nullptr;
  int64_t chunkSlots = 0; // entries in `chunks`
  int64_t chunkCount = 0; // chunks mapped
  int64_t capacity = 0;   // chunkCount x kChunkNodes
  int32_t root = kNone;
  int32_t nextNode = 0;   // nodes below it have been handed out at least once
  int32_t freeList = kNone;
};
