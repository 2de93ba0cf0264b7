/*
 * Keeps a value-ordered set in step with one stretch of a power series by applying differences.
 * The set is changed by value, not by position, so removal reads the old values back from the
 * series and needs them unchanged since they were inserted. The remembered rewrite count vouches
 * for that, and a mismatch makes Sync start over.
 */
#include "meter/engine/GatedPowerIndex.h"

#include <algorithm>
#include <utility>

template <typename F>
void GatedPowerIndex::ForEachCounted(const FloatHistorySeries& series, int64_t a, int64_t b, F&& f) const noexcept
{
  float run[256];
  while (a < b)
  {
    const int64_t n = series.Read(a, std::min<int64_t>(256, b - a), run);
    // A read that yields nothing would leave a where it is and loop forever.
    if (n <= 0)
      break;
    for (int64_t k = 0; k < n; ++k)
      if (Counts(run[k]))
        f(run[k]);
    a += n;
  }
}

void GatedPowerIndex::Add(const FloatHistorySeries& series, int64_t a, int64_t b) noexcept
{
  ForEachCounted(series, a, b, [this](float v) { set.Insert(v); });
}

void GatedPowerIndex::Remove(const FloatHistorySeries& series, int64_t a, int64_t b) noexcept
{
  ForEachCounted(series, a, b, [this](float v) { set.Erase(v); });
}

void GatedPowerIndex::Rebuild(const FloatHistorySeries& series, int64_t first, int64_t length) noexcept
{
  set.Clear();
  Add(series, first, length);
  from = first;
  to = length;
  rewrites = series.Rewrites();
  valid = true;
}

void GatedPowerIndex::Sync(const FloatHistorySeries& series, int64_t first) noexcept
{
  const int64_t length = series.Length();
  // Clamps to the last element: with length 500, first 900 gives 499. An empty series gives 0 and
  // ends in a rebuild to an empty set.
  const int64_t start = std::max<int64_t>(0, std::min<int64_t>(first, length - 1));
  if (!valid || series.Rewrites() != rewrites || length < to)
  {
    Rebuild(series, start, length);
    return;
  }
  // The stretch [from, to) is indexed; elements from `to` on were appended since.
  if (start >= to)
  {
    Rebuild(series, start, length);
    return;
  }
  // With [100, 500) indexed, start 150 and length 520 remove 100 to 149 here, then add 500 to 519
  // below.
  if (start < from)
    Add(series, start, from);
  else if (start > from)
    Remove(series, from, start);
  from = start;
  if (length > to)
    Add(series, to, length);
  to = length;
}

bool GatedPowerIndex::SetAt(FloatHistorySeries& series, int64_t minLength, int64_t index, float value,
                            float fill) noexcept
{
  const bool tracked = valid && series.Rewrites() == rewrites && index >= from && index < to;
  // Read before the write, since the set needs the old value to erase it.
  const float old = tracked ? series.At(index) : 0.0f;
  if (!series.SetAt(minLength, index, value, fill))
    return false;
  if (tracked)
  {
    if (Counts(old))
      set.Erase(old);
    if (Counts(value))
      set.Insert(value);
  }
  return true;
}

void GatedPowerIndex::SwapWithSeries(FloatHistorySeries& series, GatedPowerIndex& other,
                                     FloatHistorySeries& otherSeries) noexcept
{
  // Both matches must be judged before the storage moves, while each count still belongs to its
  // own index.
  const bool matched = valid && series.Rewrites() == rewrites && series.Length() >= to;
  const bool otherMatched = other.valid && otherSeries.Rewrites() == other.rewrites && otherSeries.Length() >= other.to;
  series.SwapStorage(otherSeries);
  set.Swap(other.set);
  std::swap(from, other.from);
  std::swap(to, other.to);
  // This index now covers the content that moved into otherSeries, and the other way round.
  valid = otherMatched;
  other.valid = matched;
  rewrites = series.Rewrites();
  other.rewrites = otherSeries.Rewrites();
}
