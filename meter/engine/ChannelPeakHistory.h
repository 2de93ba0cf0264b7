#pragma once
// The true peak of every channel slot per 10 ms block, kept so that the maxima of each channel
// over a selected range can be computed (the peak meter bars, the TRUE PEAK MAX channel list
// and the saved per-channel maxima follow a selection).
//
// A saved state holds only the channels' combined true-peak history and one maximum per
// channel. Blocks that came from a loaded state (those below `loadedEnd`) therefore count for a
// channel with the smaller of the channel's loaded maximum and the block's combined true peak:
// no channel can have been louder than either. A range over the blocks measured since the load
// reads the channels' own values.
//
// Threads. One writer: the thread that feeds the engine, under the plug lock (or the state
// reader under the same lock). RangeMaxima runs on any thread without a lock, as the other
// history readers do.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "meter/engine/HistorySeries.h"

class ChannelPeakHistory {
 public:
  static constexpr int kChannels = 24;

  ChannelPeakHistory();

  // Writes the block at index (the series first grow to minLength, the history start, with
  // -120) for the first `channels` slots from db[]. Writer's thread; no allocation within the
  // reserved capacity.
  void Write(int64_t minLength, int64_t index, const double* db, int channels) noexcept;
  // Empties every channel and forgets a loaded state. Writer's thread.
  void Clear() noexcept;
  // After a state was read: the blocks below `end` came from it, with the channels' maxima
  // maximaDb[0..23]; the channels' own values of earlier blocks are dropped. Writer's thread.
  void MarkLoaded(int64_t end, const double* maximaDb) noexcept;
  // Reserves capacity for n blocks in every channel (GUI thread, allocates).
  void Reserve(int64_t n) noexcept;

  // The maximum of every channel over blocks first..last (10 ms indexes) into maxDb[0..23]
  // (-120 where a channel has no block in the range); `combined` is the engine's true-peak
  // history (for blocks of a loaded state). Returns false as soon as `cancelled` returns true.
  // Any thread, no lock.
  template <typename Cancelled>
  bool RangeMaxima(int64_t first, int64_t last, const FloatHistorySeries& combined, Cancelled cancelled,
                   double* maxDb) const;

  // The channel's own series (tests and diagnostics).
  const FloatHistorySeries& Channel(int i) const { return series[i]; }

 private:
  FloatHistorySeries series[kChannels];
  std::atomic<int64_t> loadedEnd{0};
  std::atomic<double> loadedMaxDb[kChannels];
};

template <typename Cancelled>
bool ChannelPeakHistory::RangeMaxima(int64_t first, int64_t last, const FloatHistorySeries& combined,
                                     Cancelled cancelled, double* maxDb) const {
  const int64_t loaded = loadedEnd.load(std::memory_order_acquire);
  for (int ch = 0; ch < kChannels; ++ch) {
    double m = -120.0;
    // Loaded blocks: the channel's loaded maximum, capped by each block's combined peak.
    const double cap = loadedMaxDb[ch].load(std::memory_order_relaxed);
    if (cap > -120.0) {
      const int64_t end = std::min(last, loaded - 1);
      for (int64_t i = first; i <= end && i < combined.Length(); ++i) {
        if ((i & 1023) == 0 && cancelled()) return false;
        m = std::max(m, std::min(cap, static_cast<double>(combined.At(i))));
      }
    }
    const FloatHistorySeries& s = series[ch];
    for (int64_t i = std::max(first, loaded); i <= last && i < s.Length(); ++i) {
      if ((i & 1023) == 0 && cancelled()) return false;
      m = std::max(m, static_cast<double>(s.At(i)));
    }
    maxDb[ch] = m;
  }
  return !cancelled();
}
