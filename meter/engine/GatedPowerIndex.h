#pragma once
// The elements of one 100 ms power series that lie above the absolute gate, from a first index
// to the series' end, held in order with their exact sum: the gated mean of the live integrated
// loudness is then a query of O(log n) steps instead of a scan of the whole history.
//
// The index follows the series: the engine writes the series through SetAt here (an element
// overwritten in the indexed stretch leaves the index and its new value enters), elements
// appended since the last query and a moved first index are taken in by Sync, and any other
// rewrite of the series (Resize, Assign, Set, Clear: a reset, a loaded measurement) makes Sync
// rebuild the index from the series. Within the reserved capacity nothing allocates.
//
// Threads: the thread that writes the series (under the plug lock).
#include <cstdint>

#include "meter/engine/HistorySeries.h"

class GatedPowerIndex
{
public:
  // Which elements count: with floatGate those whose float value is above 1e-7f, otherwise
  // those whose value, as a double, is above 1e-7.
  explicit GatedPowerIndex(bool floatGate) : floatGate(floatGate) {}

  // Room for n elements (GUI thread, maps untouched memory).
  bool Reserve(int64_t n) noexcept { return set.Reserve(n); }
  int64_t Capacity() const noexcept { return set.Capacity(); }

  // series.SetAt(minLength, index, value, fill), keeping the index in step.
  bool SetAt(FloatHistorySeries& series, int64_t minLength, int64_t index, float value, float fill) noexcept;

  // Makes the index hold the counted elements of series[max(0, min(first, L - 1)) .. L - 1],
  // L the series' length.
  void Sync(const FloatHistorySeries& series, int64_t first) noexcept;

  // Exchanges series with otherSeries (HistorySeries::SwapStorage) and this index with other,
  // so that each index goes with the content it was built over: an index that matched its
  // series before still matches it after, and needs no rebuild. Same threads as SwapStorage.
  void SwapWithSeries(FloatHistorySeries& series, GatedPowerIndex& other, FloatHistorySeries& otherSeries) noexcept;

  // Counted elements above x (compared as float), with their sum; and all of them.
  SortedPowerSet::Tally TallyAbove(float x) const noexcept { return set.TallyAbove(x); }
  SortedPowerSet::Tally All() const noexcept { return set.All(); }

private:
  bool Counts(float v) const noexcept { return floatGate ? v > 1e-7f : static_cast<double>(v) > 1e-7; }
  // Calls f(value) for every counted value of series[from, to), read in runs of 256 values.
  template <typename F>
  void ForEachCounted(const FloatHistorySeries& series, int64_t from, int64_t to, F&& f) const noexcept;
  void Add(const FloatHistorySeries& series, int64_t from, int64_t to) noexcept;
  void Remove(const FloatHistorySeries& series, int64_t from, int64_t to) noexcept;
  void Rebuild(const FloatHistorySeries& series, int64_t first, int64_t length) noexcept;

  SortedPowerSet set;
  bool floatGate;
  bool valid = false;     // the index matches series[from, to) as of `rewrites`
  int64_t from = 0;
  int64_t to = 0;
  uint64_t rewrites = 0;
};
