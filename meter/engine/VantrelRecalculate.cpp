#include "meter/engine/VantrelRecalculate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

constexpr double kGate = 1e-7;

inline bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Nearest integer, halves away from 0, limited to -1 .. n - 1.
inline int64_t PercentileIndex(double x, int64_t n) {
  const double r = std::round(x);
  if (r < -1.0) return -1;
  if (r > static_cast<double>(n - 1)) return n - 1;
  return static_cast<int64_t>(r);
}

inline double GatedLoudness(double p) { return p > kGate ? 10.0 * std::log10(p) : -120.0; }

// First and last 100 ms block of a range given in 10 ms indexes, in a series of length L whose
// first valid index is minIndex. Returns false when the range has no block.
bool Range100(int32_t start, int32_t end, int64_t minIndex, int64_t length, int64_t& first, int64_t& last) {
  // A range that begins after the last block lies outside the history: nothing to compute
  // (clamping it would report the last block as the range).
  if (start / 10 > length - 1) return false;
  first = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(start / 10, minIndex), length - 1));
  last = end >= 0 ? std::min<int64_t>(std::max<int64_t>(end / 10, -1), length - 1) : length - 1;
  return first >= 0 && last >= 0 && first <= last;
}

// The 10th and 95th percentile of the sorted powers above the relative gate (the first element
// not below it is c): low and high element indexes, or false when there are none.
bool Percentiles(const std::vector<float>& sorted, float gate, int64_t& low, int64_t& high) {
  const int64_t n = static_cast<int64_t>(sorted.size());
  if (n == 0) return false;
  int64_t c = std::lower_bound(sorted.begin(), sorted.end(), gate) - sorted.begin();
  if (c >= n) c = n - 1;
  low = PercentileIndex(0.1 * static_cast<double>(n - 1) + 0.9 * static_cast<double>(c), n);
  high = PercentileIndex(0.95 * static_cast<double>(n - 1) + 0.050000000000000044 * static_cast<double>(c), n);
  return c >= 0 && low >= 0 && high >= 0;
}

}  // namespace

float MeanAboveThreshold(int64_t minIndex, const FloatHistorySeries& series, float threshold, int32_t from, int32_t to,
                         const std::atomic<bool>* cancel) {
  const int64_t length = series.Length();
  const int64_t first = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(from / 10, minIndex), length - 1));
  const int64_t last = to >= 0 ? std::min<int64_t>(std::max<int64_t>(to / 10, -1), length - 1) : length - 1;
  if (last < first || first >= length) return 0.0f;
  double sum = 0.0;
  int64_t count = 0;
  for (int64_t i = first; i <= last; ++i) {
    if (cancel) {
      if (i >= series.Length()) break;
      if (Cancelled(cancel)) return 0.0f;
    }
    const float v = series.At(i);
    if (static_cast<double>(v) > kGate && v > threshold) {
      sum += v;
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
}

bool RangeResults::Compute(int32_t start, int32_t end, double gateFactor) {
  if (!shortTermHistory || !momentaryHistory || !truePeakHistory || !psrHistory || !momentaryPowerHistory ||
      !shortTermPowerHistory)
    return false;
  const int64_t l10 = std::min({momentaryHistory->Length(), shortTermHistory->Length(), truePeakHistory->Length(),
                                psrHistory->Length()});
  const int64_t l100 = std::min(momentaryPowerHistory->Length(), shortTermPowerHistory->Length());
  const int64_t f100 = momentaryPowerHistory->First();

  const int64_t s10 = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(start, shortTermHistory->First()), l10 - 1));
  const int64_t e10 = end >= 0 ? std::min<int64_t>(std::max<int64_t>(end, -1), l10 - 1) : l10 - 1;
  const bool all = s10 == 0 && e10 == l10 - 1;

  double mMax = -120.0, sMax = -120.0, tpMax = -120.0;
  double mEnd = -120.0, sEnd = -120.0, psrEnd = 0.0;
  if (e10 >= 0 && s10 <= e10) {
    for (int64_t i = s10; i <= e10; ++i) {
      if (Cancelled(cancel)) return false;
      mMax = std::max(mMax, static_cast<double>(momentaryHistory->At(i)));
      sMax = std::max(sMax, static_cast<double>(shortTermHistory->At(i)));
      tpMax = std::max(tpMax, static_cast<double>(truePeakHistory->At(i)));
    }
    if (e10 < momentaryHistory->Length()) mEnd = momentaryHistory->At(e10);
    if (e10 < shortTermHistory->Length()) sEnd = shortTermHistory->At(e10);
    if (e10 < psrHistory->Length()) psrEnd = psrHistory->At(e10);
  }

  int64_t s100 = 0, e100 = -1;
  if (!Range100(start, end, f100, l100, s100, e100)) return false;

  // Gating sums over the range; short-term powers of the first 3 s of the history are left out
  // of the loudness range.
  work.clear();
  work.reserve(static_cast<size_t>(std::max<int64_t>(0, e100 - s100 + 1)));
  double si = 0.0, ni = 0.0, sl = 0.0, nl = 0.0;
  for (int64_t i = s100; i <= e100; ++i) {
    if (Cancelled(cancel)) return false;
    const float p = momentaryPowerHistory->At(i);
    if (p >= kGate) {
      si += p;
      ni += 1.0;
    }
    const float q = shortTermPowerHistory->At(i);
    if (q >= kGate && i >= f100 + 30) {
      sl += q;
      nl += 1.0;
      work.push_back(q);
    }
  }
  std::sort(work.begin(), work.end());

  double integratedValue = -120.0;
  if (ni > 0.0) {
    const float gate = static_cast<float>(si / ni * gateFactor);
    const float m = MeanAboveThreshold(f100, *momentaryPowerHistory, gate, start, end, cancel);
    if (Cancelled(cancel)) return false;
    integratedValue = GatedLoudness(m);
  }
  const double plrValue = std::max(0.0, tpMax - integratedValue);

  const double gl = nl > 0.0 ? sl / nl * 0.01 : kGate;
  double lra = 0.0, high = 0.0, low = 0.0;
  int64_t lowIndex = 0, highIndex = 0;
  if (Percentiles(work, std::max(static_cast<float>(gl), 1e-7f), lowIndex, highIndex)) {
    low = GatedLoudness(work[static_cast<size_t>(lowIndex)]);
    high = GatedLoudness(work[static_cast<size_t>(highIndex)]);
    lra = high - low;
  }
  if (Cancelled(cancel)) return false;

  coversAll.exchange(all);
  momentaryAtEnd.exchange(mEnd);
  shortTermAtEnd.exchange(sEnd);
  integrated.exchange(integratedValue);
  loudnessRange.exchange(lra);
  rangeHigh.exchange(high);
  rangeLow.exchange(low);
  truePeakMax.exchange(tpMax);
  psrAtEnd.exchange(psrEnd);
  plr.exchange(plrValue);
  momentaryMax.exchange(mMax);
  shortTermMax.exchange(sMax);
  return true;
}

bool DialRangeResults::Compute(int32_t start, int32_t end) {
  if (!dialMomentaryPowerHistory || !dialShortTermPowerHistory || !dialIntegratedHistory || !dialRangeHistory ||
      !dialValidity100 || !speechHistory)
    return false;
  const int64_t l = std::min({dialMomentaryPowerHistory->Length(), dialShortTermPowerHistory->Length(),
                              dialIntegratedHistory->Length(), dialRangeHistory->Length(), dialValidity100->Length()});
  const int64_t fa = dialMomentaryPowerHistory->First();
  int64_t s100 = 0, e100 = -1;
  if (!Range100(start, end, fa, l, s100, e100)) return false;

  work.clear();
  work.reserve(static_cast<size_t>(std::max<int64_t>(0, e100 - s100 + 1)));
  for (int64_t i = s100; i <= e100 && i < dialShortTermPowerHistory->Length(); ++i) {
    if (Cancelled(cancel)) return false;
    const float v = dialShortTermPowerHistory->At(i);
    if (v >= kGate && i >= fa + 30) work.push_back(v);
  }
  std::sort(work.begin(), work.end());

  const float m = MeanAboveThreshold(fa, *dialMomentaryPowerHistory, 1e-7f, start, end, cancel);
  if (Cancelled(cancel)) return false;
  const double integratedValue = GatedLoudness(m);

  double range = 0.0, low = 0.0, high = 0.0;
  int64_t lowIndex = 0, highIndex = 0;
  if (Percentiles(work, 1e-7f, lowIndex, highIndex)) {
    low = GatedLoudness(work[static_cast<size_t>(lowIndex)]);
    high = GatedLoudness(work[static_cast<size_t>(highIndex)]);
    range = high - low;
  }

  // Speech percentage over the 10 ms flags of the range.
  const int64_t l10 = speechHistory->Length();
  const int64_t s = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(start, speechHistory->First()), l10 - 1));
  const int64_t e = end >= 0 ? std::min<int64_t>(std::max<int64_t>(end, -1), l10 - 1) : l10 - 1;
  double counted = 0.0, flagged = 0.0;
  for (int64_t i = s; i <= e && i < speechHistory->Length(); ++i) {
    if (Cancelled(cancel)) return false;
    counted += 1.0;
    if (speechHistory->At(i) != 0) flagged += 1.0;
  }
  const double percent = counted > 0.0 ? flagged / counted * 100.0 : 0.0;

  speechPercentage.exchange(percent);
  dialIntegrated.exchange(integratedValue);
  dialRange.exchange(range);
  dialRangeLow.exchange(low);
  dialRangeHigh.exchange(high);
  return true;
}

VantrelRecalculate::VantrelRecalculate() {
  results.cancel = &waiting;
  dialResults.cancel = &waiting;
}

VantrelRecalculate::~VantrelRecalculate() {
  // The running computation sees the flag and ends without storing; queued ones are dropped.
  generation.fetch_add(1);
  waiting.store(true);
  pool.Stop();
}

void VantrelRecalculate::Request(int32_t start, int32_t end, double gateFactor, bool queue) {
  if (start != selectionStart.load() || end != selectionEnd.load()) {
    selectionStart.exchange(start);
    selectionEnd.exchange(end);
    if (start != end) pending.store(true);
  }
  if (!pending.exchange(false)) return;
  WaitForWorker();
  running.store(true);
  if (queue)
    Recalculate(start, end, gateFactor);
  else
    Compute(start, end, gateFactor);
}

void VantrelRecalculate::Recalculate(int32_t start, int32_t end, double gateFactor) {
  if (failed.load()) {
    running.store(false);
    return;
  }
  try {
    pool.PushTask(&VantrelRecalculate::RunQueued, this, generation.load(), start, end, gateFactor);
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    std::fflush(stdout);
    failed.store(true);
    // Nothing will run: no computation is in progress for waiters to wait on.
    running.store(false);
  }
}

void VantrelRecalculate::WaitForWorker() {
  if (!running.load()) return;
  generation.fetch_add(1);
  waiting.store(true);
  { std::lock_guard<std::mutex> lock(mutex); }
  waiting.store(false);
  running.store(false);
}

void VantrelRecalculate::RunQueued(uint64_t queuedGeneration, int32_t start, int32_t end, double gateFactor) {
  std::lock_guard<std::mutex> lock(mutex);
  if (queuedGeneration != generation.load()) return;  // superseded or cancelled before it ran
  results.Compute(start, end, gateFactor);
  if (!waiting.load()) dialResults.Compute(start, end);
  running.store(false);
  waiting.store(false);
}

void VantrelRecalculate::Compute(int32_t start, int32_t end, double gateFactor) {
  std::lock_guard<std::mutex> lock(mutex);
  results.Compute(start, end, gateFactor);
  if (!waiting.load()) dialResults.Compute(start, end);
  running.store(false);
  waiting.store(false);
}
