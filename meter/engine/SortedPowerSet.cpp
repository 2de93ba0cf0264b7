/*
 * Keeps a multiset of floats in ascending order as a treap: a search tree by key that is also a
 * heap by node priority, so its expected depth stays logarithmic. Equal values share one node with
 * a multiplicity, and each node caches the element count and the fixed-point sum of its subtree,
 * which is how rank, indexed access and the tally above a threshold are answered in one descent.
 * Links are int32 indices into chunks of nodes that never move. Any change of shape must refresh
 * those caches from the changed place up to the root.
 */
#include "meter/engine/SortedPowerSet.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "meter/engine/HistorySeries.h"

namespace
{
using Wide = __int128;
using UWide = unsigned __int128;

constexpr int kFractionBits = 50;
// A clamped value is at most 2^96 units in magnitude, so even 2^31 - 1 elements at the limit fit a
// signed 128-bit sum.
constexpr double kLargest = 70368744177664.0; // 2^46

// An element's value in 2^-50 units (two's complement in 128 bits).
UWide Fixed(float v) noexcept
{
  double d = static_cast<double>(v);
  // NaN has no integer value to convert to, so it counts as 0; infinities are caught by the clamp
  // below.
  if (!(d == d))
    return 0;
  d = std::clamp(d, -kLargest, kLargest);
  // Example: 0.5 becomes 2^49. Integer addition is exact, so taking a value out removes precisely
  // what adding it put in, whatever the order; floating sums would drift. Bits below 2^-50 are
  // truncated.
  return static_cast<UWide>(static_cast<Wide>(std::ldexp(d, kFractionBits)));
}

// Node priorities: a fixed scramble of the node's index, independent of the keys.
uint32_t PriorityOf(int32_t index) noexcept
{
  // Each step is reversible modulo 2^32, so two different indices never get the same priority and
  // Merge needs no rule for ties.
  uint32_t x = static_cast<uint32_t>(index) * 0x9E3779B9u + 0x7F4A7C15u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}
} // namespace

namespace
{
inline UWide Load(uint64_t lo, uint64_t hi) noexcept { return (static_cast<UWide>(hi) << 64) | lo; }
} // namespace

SortedPowerSet::~SortedPowerSet()
{
  const std::size_t bytes = sizeof(Node) * static_cast<std::size_t>(kChunkNodes);
  for (int64_t i = 0; i < chunkCount; ++i)
    history_detail::UnmapChunk(chunks[i], bytes);
  delete[] chunks;
}

bool SortedPowerSet::EnsureChunks(int64_t nodes) noexcept
{
  if (nodes <= capacity)
    return true;
  // Node indices are int32, which bounds the pool whatever memory is available.
  if (nodes > int64_t(2147483647))
    return false;
  const int64_t need = (nodes + kChunkNodes - 1) >> kChunkShift;
  if (need > chunkSlots)
  {
    // Growing at least twofold keeps table copies rare: needing 9 slots with 8 present gives 16.
    // Only the chunk pointers are copied, so references to nodes stay valid.
    const int64_t slots = std::max<int64_t>({need, chunkSlots * 2, 8});
    Node** table = new (std::nothrow) Node*[static_cast<std::size_t>(slots)];
    if (!table)
      return false;
    for (int64_t i = 0; i < chunkCount; ++i)
      table[i] = chunks[i];
    delete[] chunks;
    chunks = table;
    chunkSlots = slots;
  }
  const std::size_t bytes = sizeof(Node) * static_cast<std::size_t>(kChunkNodes);
  while (chunkCount < need)
  {
    void* p = history_detail::MapChunk(bytes);
    if (!p)
      return false;
    chunks[chunkCount++] = static_cast<Node*>(p);
    // Raised after each chunk, so if a later mapping fails, those already obtained remain usable
    // and the next call carries on from there.
    capacity = chunkCount * kChunkNodes;
  }
  return true;
}

// Counts nodes, that is distinct values, not elements: repeats of a value need no further room.
bool SortedPowerSet::Reserve(int64_t n) noexcept { return n <= 0 || EnsureChunks(n); }

void SortedPowerSet::Clear() noexcept
{
  // Takes constant time: the chunks stay mapped, and nodes are handed out again from index 0, with
  // NewNode rewriting their fields.
  root = kNone;
  nextNode = 0;
  freeList = kNone;
}

int64_t SortedPowerSet::Size() const noexcept { return CountOf(root); }

// Recomputes the cached count and sum of one node from its own elements and its children's caches,
// so the children must be up to date first. Negative values work because the unsigned sums wrap as
// two's complement.
void SortedPowerSet::Update(int32_t i) noexcept
{
  Node& n = At(i);
  UWide s = static_cast<UWide>(n.multiplicity) * Fixed(n.key);
  uint32_t c = n.multiplicity;
  if (n.left != kNone)
  {
    const Node& l = At(n.left);
    c += l.count;
    s += Load(l.sum.lo, l.sum.hi);
  }
  if (n.right != kNone)
  {
    const Node& r = At(n.right);
    c += r.count;
    s += Load(r.sum.lo, r.sum.hi);
  }
  n.count = c;
  n.sum.lo = static_cast<uint64_t>(s);
  n.sum.hi = static_cast<uint64_t>(s >> 64);
}

int32_t SortedPowerSet::NewNode(float key, uint32_t multiplicity) noexcept
{
  int32_t i;
  if (freeList != kNone)
  {
    i = freeList;
    // Free nodes are chained through `left`, so the next link must be read before the fields are
    // overwritten below.
    freeList = At(i).left;
  }
  else
  {
    if (nextNode == 2147483647 || !EnsureChunks(int64_t(nextNode) + 1))
      return kNone;
    i = nextNode++;
  }
  Node& n = At(i);
  n.key = key;
  n.multiplicity = multiplicity;
  n.left = n.right = kNone;
  n.priority = PriorityOf(i);
  Update(i);
  return i;
}

void SortedPowerSet::FreeNode(int32_t i) noexcept
{
  At(i).left = freeList;
  freeList = i;
}

// Divides the tree at t into keys less than `key` and keys not less: {1, 2, 3} split at 2 gives
// {1} and {2, 3}. Nothing is allocated; nodes are relinked.
void SortedPowerSet::Split(int32_t t, float key, int32_t& below, int32_t& rest) noexcept
{
  if (t == kNone)
  {
    below = rest = kNone;
    return;
  }
  Node& n = At(t);
  if (n.key < key)
  {
    // n.right is both source and destination: its index is passed by value, and the part that
    // stays below `key` is written back into it.
    Split(n.right, key, n.right, rest);
    below = t;
  }
  else
  {
    Split(n.left, key, below, n.left);
    rest = t;
  }
  Update(t);
}

// Joins two trees, where every key of a must be less than every key of b. The root with the higher
// priority stays on top, and the other tree goes down its inner side.
int32_t SortedPowerSet::Merge(int32_t a, int32_t b) noexcept
{
  if (a == kNone)
    return b;
  if (b == kNone)
    return a;
  if (At(a).priority > At(b).priority)
  {
    At(a).right = Merge(At(a).right, b);
    Update(a);
    return a;
  }
  At(b).left = Merge(a, At(b).left);
  Update(b);
  return b;
}

namespace
{
// Adds `delta` elements of value x along the path from the root to the node holding x.
template <typename NodeAt>
void AddAlongPath(int32_t t, float x, int64_t delta, NodeAt at) noexcept
{
  // A negative delta wraps to the matching two's complement step, so the same addition also
  // subtracts. The value x must already be in the tree, since every node passed on the way is
  // changed before the match is reached.
  const UWide step = static_cast<UWide>(static_cast<Wide>(delta)) * Fixed(x);
  while (t != -1)
  {
    auto& n = at(t);
    n.count = static_cast<uint32_t>(static_cast<int64_t>(n.count) + delta);
    const UWide s = Load(n.sum.lo, n.sum.hi) + step;
    n.sum.lo = static_cast<uint64_t>(s);
    n.sum.hi = static_cast<uint64_t>(s >> 64);
    if (n.key == x)
    {
      n.multiplicity = static_cast<uint32_t>(static_cast<int64_t>(n.multiplicity) + delta);
      return;
    }
    t = x < n.key ? n.left : n.right;
  }
}
} // namespace

bool SortedPowerSet::Insert(float x) noexcept
{
  if (std::isnan(x))
    return false;
  // Looking for an existing node first means a repeat changes only numbers, and a failed insertion
  // leaves the tree as it was.
  for (int32_t t = root; t != kNone;)
  {
    const Node& n = At(t);
    if (n.key == x)
    {
      if (n.multiplicity == 0xFFFFFFFFu)
        return false;
      AddAlongPath(root, x, 1, [this](int32_t i) -> Node& { return At(i); });
      return true;
    }
    t = x < n.key ? n.left : n.right;
  }
  const int32_t node = NewNode(x, 1);
  if (node == kNone)
    return false;
  // Walk down while the existing nodes outrank the new one, then split the rest around it.
  const uint32_t priority = At(node).priority;
  // Points at the field that refers to the current subtree, either `root` or a child link, so the
  // new node can be hung there by one write.
  int32_t* link = &root;
  int32_t path[128];
  int depth = 0;
  while (*link != kNone && At(*link).priority > priority && depth < 128)
  {
    path[depth++] = *link;
    Node& n = At(*link);
    link = x < n.key ? &n.left : &n.right;
  }
  // Still true only when the walk stopped at its 128-entry path limit; no link has been changed at
  // that point.
  if (*link != kNone && At(*link).priority > priority)
  {
    // Deeper than any balanced tree gets: fall back to the recursive form.
    int32_t below, rest;
    Split(root, x, below, rest);
    root = Merge(Merge(below, node), rest);
    return true;
  }
  // The subtree here ranks below the new node and does not contain x, so its two halves can become
  // the node's children. The nodes in `path` are then refreshed deepest first.
  int32_t below, rest;
  Split(*link, x, below, rest);
  At(node).left = below;
  At(node).right = rest;
  Update(node);
  *link = node;
  while (depth > 0)
    Update(path[--depth]);
  return true;
}

// Removes a whole node, whatever its multiplicity. The key must be present, as the descent has no
// check for an empty link.
int32_t SortedPowerSet::EraseNode(int32_t t, float key) noexcept
{
  Node& n = At(t);
  if (n.key == key)
  {
    // Merge reads the children before FreeNode reuses `left` for the free list.
    const int32_t joined = Merge(n.left, n.right);
    FreeNode(t);
    return joined;
  }
  if (key < n.key)
    n.left = EraseNode(n.left, key);
  else
    n.right = EraseNode(n.right, key);
  Update(t);
  return t;
}

bool SortedPowerSet::Erase(float x) noexcept
{
  for (int32_t t = root; t != kNone;)
  {
    const Node& n = At(t);
    if (n.key == x)
    {
      // A multiplicity may not fall to 0 in the tree, so the last copy takes its node with it.
      if (n.multiplicity > 1)
        AddAlongPath(root, x, -1, [this](int32_t i) -> Node& { return At(i); });
      else
        root = EraseNode(root, x);
      return true;
    }
    t = x < n.key ? n.left : n.right;
  }
  return false;
}

// Number of elements strictly less than x: in {1, 2, 2, 5}, 2 gives 1 and 3 gives 3.
int64_t SortedPowerSet::LowerBound(float x) const noexcept
{
  int64_t below = 0;
  for (int32_t t = root; t != kNone;)
  {
    const Node& n = At(t);
    if (n.key < x)
    {
      below += CountOf(n.left) + n.multiplicity;
      t = n.right;
    }
    else
    {
      t = n.left;
    }
  }
  return below;
}

float SortedPowerSet::operator[](int64_t i) const noexcept
{
  if (i < 0 || i >= Size())
    return 0.0f;
  for (int32_t t = root; t != kNone;)
  {
    const Node& n = At(t);
    const int64_t left = CountOf(n.left);
    if (i < left)
    {
      t = n.left;
      continue;
    }
    // From here i is relative to this node's own copies. With {1, 2, 2, 5} and 2 at the root,
    // index 2 becomes 1, which is below the multiplicity 2, so the result is 2.
    i -= left;
    if (i < n.multiplicity)
      return n.key;
    i -= n.multiplicity;
    t = n.right;
  }
  return 0.0f;
}

// Writes up to `count` values of subtree t in ascending order after passing over `skip` of them,
// and returns how many it wrote. Subtrees that lie wholly in the skipped part are passed by their
// count alone.
int64_t SortedPowerSet::ReadFrom(int32_t t, int64_t skip, int64_t count, float* out) const noexcept
{
  int64_t written = 0;
  while (t != kNone && written < count)
  {
    const Node& n = At(t);
    const int64_t left = CountOf(n.left);
    if (skip < left)
    {
      written += ReadFrom(n.left, skip, count - written, out + written);
      // The skip was used up inside the left subtree, so what follows is taken from its start.
      skip = 0;
    }
    else
    {
      skip -= left;
    }
    if (written >= count)
      break;
    if (skip < n.multiplicity)
    {
      const int64_t k = std::min<int64_t>(n.multiplicity - skip, count - written);
      std::fill(out + written, out + written + k, n.key);
      written += k;
      skip = 0;
    }
    else
    {
      skip -= n.multiplicity;
    }
    t = n.right; // the right subtree continues the run (tail loop instead of recursion)
  }
  return written;
}

int64_t SortedPowerSet::Read(int64_t start, int64_t count, float* out) const noexcept
{
  if (start < 0 || count <= 0 || start >= Size())
    return 0;
  return ReadFrom(root, start, std::min(count, Size() - start), out);
}

std::vector<float> SortedPowerSet::Values() const
{
  std::vector<float> v(static_cast<std::size_t>(Size()));
  Read(0, Size(), v.data());
  return v;
}

double SortedPowerSet::ToDouble(const Sum128& s) const noexcept
{
  const Wide w = static_cast<Wide>(Load(s.lo, s.hi));
  // The sum is rounded here alone, once, when the exact integer becomes a double.
  return std::ldexp(static_cast<double>(w), -kFractionBits);
}

SortedPowerSet::Tally SortedPowerSet::TallyAbove(float x) const noexcept
{
  Tally r;
  if (std::isnan(x))
    return r;
  UWide sum = 0;
  for (int32_t t = root; t != kNone;)
  {
    const Node& n = At(t);
    // When this key exceeds x, so does its whole right subtree, which is taken from the cache;
    // only the left side remains open. Above 1 in {1, 2, 2, 5} the tally is 3 elements with sum 9.
    if (n.key > x)
    {
      r.count += n.multiplicity;
      sum += static_cast<UWide>(n.multiplicity) * Fixed(n.key);
      if (n.right != kNone)
      {
        const Node& right = At(n.right);
        r.count += right.count;
        sum += Load(right.sum.lo, right.sum.hi);
      }
      t = n.left;
    }
    else
    {
      t = n.right;
    }
  }
  r.sum = ToDouble(Sum128{static_cast<uint64_t>(sum), static_cast<uint64_t>(sum >> 64)});
  return r;
}

SortedPowerSet::Tally SortedPowerSet::All() const noexcept
{
  Tally r;
  if (root == kNone)
    return r;
  r.count = At(root).count;
  r.sum = ToDouble(At(root).sum);
  return r;
}

// Growing adds copies of `fill` at their sorted place, not at the end: {1, 2, 5} resized to 5 with
// fill 2 gives {1, 2, 2, 2, 5}.
bool SortedPowerSet::Resize(int64_t n, float fill) noexcept
{
  if (n <= 0)
  {
    Clear();
    return true;
  }
  int64_t size = Size();
  if (n > 0xFFFFFFFFll)
    return false;
  if (n > size)
  {
    if (std::isnan(fill))
      return false;
    const int64_t add = n - size;
    for (int32_t t = root; t != kNone;)
    {
      const Node& node = At(t);
      if (node.key == fill)
      {
        if (int64_t(node.multiplicity) + add > 0xFFFFFFFFll)
          return false;
        AddAlongPath(root, fill, add, [this](int32_t i) -> Node& { return At(i); });
        return true;
      }
      t = fill < node.key ? node.left : node.right;
    }
    // The first copy creates the node and is the step that can run out of memory; the remaining
    // ones only raise its numbers.
    if (!Insert(fill))
      return false;
    if (add > 1)
      AddAlongPath(root, fill, add - 1, [this](int32_t i) -> Node& { return At(i); });
    return true;
  }
  // Shrinking keeps the n smallest: take elements off the largest value.
  while (size > n)
  {
    int32_t t = root;
    while (At(t).right != kNone)
      t = At(t).right;
    const float key = At(t).key;
    // Example: {1, 2, 2, 5} cut to 2 first loses the node of 5, then one of the two 2s, leaving
    // {1, 2}.
    const int64_t take = std::min<int64_t>(size - n, At(t).multiplicity);
    if (take == At(t).multiplicity)
      root = EraseNode(root, key);
    else
      AddAlongPath(root, key, -take, [this](int32_t i) -> Node& { return At(i); });
    size -= take;
  }
  return true;
}

void SortedPowerSet::Swap(SortedPowerSet& other) noexcept
{
  // Node indices mean something only within their own chunks, so the storage, root and free list
  // must change hands together.
  std::swap(chunks, other.chunks);
  std::swap(chunkSlots, other.chunkSlots);
  std::swap(chunkCount, other.chunkCount);
  std::swap(capacity, other.capacity);
  std::swap(root, other.root);
  std::swap(nextNode, other.nextNode);
  std::swap(freeList, other.freeList);
}
