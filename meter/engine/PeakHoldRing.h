#pragma once
// The maximum of the last 150 values pushed (1.5 s of 10 ms true peaks), kept with a rescan
// only when the slot that holds the maximum is overwritten.
#include <cstdint>

struct PeakHoldRing {
  static constexpr int32_t kSize = 150;

  double ring[kSize] = {};
  int32_t position = 0;
  int32_t size = kSize;
  double maximum = 0.0;
  int32_t maximumIndex = 0;

  // Position, maximum and maximum index back to 0. The ring keeps its old values: a rescan only
  // happens once the position comes back to the maximum's slot, by which time every slot has
  // been written again since the restart.
  void Restart() {
    position = 0;
    maximum = 0.0;
    maximumIndex = 0;
  }

  // Writes v (expected non-negative) at the current slot, keeps `maximum` the largest value in
  // the ring and advances the position. Audio thread; no allocation.
  void Push(double v) {
    if (!(v < maximum)) {
      ring[position] = v;
      maximumIndex = position;
      maximum = v;
    } else {
      ring[position] = v;
      if (maximumIndex == position) {
        double m = 0.0;
        for (int32_t i = 0; i < kSize; ++i) {
          if (!(ring[i] < m)) {
            m = ring[i];
            maximumIndex = i;
          }
        }
        maximum = m;
      }
    }
    if (++position == kSize) position = 0;
  }
};
