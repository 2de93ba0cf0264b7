#pragma once
#include <cstdint>

// The counts behind the dialogue speech percentage, in the order a saved state stores them:
// the percentage, the speech and block counts, and the previous and current block ranges.
struct SpeechFractionCounts {
  double percent = 0.0;
  double speechCount = 0.0;
  double blockCount = 0.0;
  int64_t previousFirst = -1;
  int64_t previousLast = -1;
  int64_t first = 0;
  int64_t last = 0;
};
