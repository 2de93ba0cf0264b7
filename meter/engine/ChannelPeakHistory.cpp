/*
 * Fills and resets the per-channel dB series and loaded maxima that RangeMaxima reads without a
 * lock, with -120 dB as the floor for gaps and for channels without a maximum.
 */
#include "meter/engine/ChannelPeakHistory.h"

ChannelPeakHistory::ChannelPeakHistory() {
  for (std::atomic<double>& m : loadedMaxDb) m.store(-120.0, std::memory_order_relaxed);
}

void ChannelPeakHistory::Write(int64_t minLength, int64_t index, const double* db, int channels) noexcept {
  const int n = channels < kChannels ? channels : kChannels;
  for (int i = 0; i < n; ++i) series[i].SetAt(minLength, index, static_cast<float>(db[i]), -120.0f);
}

void ChannelPeakHistory::Clear() noexcept {
  for (FloatHistorySeries& s : series) s.Resize(0, -120.0f);
  loadedEnd.store(0, std::memory_order_release);
  for (std::atomic<double>& m : loadedMaxDb) m.store(-120.0, std::memory_order_relaxed);
}

void ChannelPeakHistory::MarkLoaded(int64_t end, const double* maximaDb) noexcept {
  for (FloatHistorySeries& s : series) s.Resize(0, -120.0f);
  for (int i = 0; i < kChannels; ++i) loadedMaxDb[i].store(maximaDb[i], std::memory_order_relaxed);
  // Released after the maxima, so a reader whose acquire load sees this end also sees them; a
  // negative end becomes 0, meaning no loaded blocks.
  loadedEnd.store(end < 0 ? 0 : end, std::memory_order_release);
}

void ChannelPeakHistory::Reserve(int64_t n) noexcept {
  for (FloatHistorySeries& s : series) s.Reserve(n);
}
