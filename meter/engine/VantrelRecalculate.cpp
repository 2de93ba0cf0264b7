#include "meter/engine/VantrelRecalculate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

constexpr double kGate = 1e-7;
// The first 100 ms block after the history's start whose 3 s window is whole: block 29 ends
// at 3.0 s.
constexpr int64_t kFirstWholeShortTermBlock = 29;

inline RecalculateCancel FlagCancel(const std::atomic<bool>* flag) {
  RecalculateCancel c;
  c.flag = flag;
  return c;
}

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
  return MeanAboveThreshold(minIndex, series, threshold, from, to, FlagCancel(cancel));
}

float MeanAboveThreshold(int64_t minIndex, const FloatHistorySeries& series, float threshold, int32_t from, int32_t to,
                         const RecalculateCancel& cancel) {
  const int64_t length = series.Length();
  const int64_t first = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(from / 10, minIndex), length - 1));
  const int64_t last = to >= 0 ? std::min<int64_t>(std::max<int64_t>(to / 10, -1), length - 1) : length - 1;
  if (last < first || first >= length) return 0.0f;
  double sum = 0.0;
  int64_t count = 0;
  for (int64_t i = first; i <= last; ++i) {
    if (cancel.Active()) {
      if (i >= series.Length()) break;
      if (cancel.Cancelled()) return 0.0f;
    }
    const float v = series.At(i);
    if (static_cast<double>(v) > kGate && v > threshold) {
      sum += v;
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
}

RangeResults::RangeResults() {
  for (std::atomic<double>& m : channelTruePeakMax) m.store(-120.0);
}

bool RangeResults::Evaluate(int32_t start, int32_t end, double gateFactor, const RecalculateCancel& stop, Values& out) {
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
      if (stop.Cancelled()) return false;
      mMax = std::max(mMax, static_cast<double>(momentaryHistory->At(i)));
      sMax = std::max(sMax, static_cast<double>(shortTermHistory->At(i)));
      tpMax = std::max(tpMax, static_cast<double>(truePeakHistory->At(i)));
    }
    if (channelPeaks &&
        !channelPeaks->RangeMaxima(s10, e10, *truePeakHistory, [&] { return stop.Cancelled(); }, out.channelTruePeakMax))
      return false;
    if (e10 < momentaryHistory->Length()) mEnd = momentaryHistory->At(e10);
    if (e10 < shortTermHistory->Length()) sEnd = shortTermHistory->At(e10);
    if (e10 < psrHistory->Length()) psrEnd = psrHistory->At(e10);
  }

  int64_t s100 = 0, e100 = -1;
  if (!Range100(start, end, f100, l100, s100, e100)) return false;

  // Gating sums over the range; the short-term powers of the history's first blocks, whose
  // window was not yet whole, are left out of the loudness range (the block ending at 3.0 s
  // holds the first whole window and counts).
  work.clear();
  work.reserve(static_cast<size_t>(std::max<int64_t>(0, e100 - s100 + 1)));
  double si = 0.0, ni = 0.0, sl = 0.0, nl = 0.0;
  for (int64_t i = s100; i <= e100; ++i) {
    if (stop.Cancelled()) return false;
    const float p = momentaryPowerHistory->At(i);
    if (p >= kGate) {
      si += p;
      ni += 1.0;
    }
    const float q = shortTermPowerHistory->At(i);
    if (q >= kGate && i >= f100 + kFirstWholeShortTermBlock) {
      sl += q;
      nl += 1.0;
      work.push_back(q);
    }
  }
  std::sort(work.begin(), work.end());

  double integratedValue = -120.0;
  if (ni > 0.0) {
    const float gate = static_cast<float>(si / ni * gateFactor);
    const float m = MeanAboveThreshold(f100, *momentaryPowerHistory, gate, start, end, stop);
    if (stop.Cancelled()) return false;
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
  if (stop.Cancelled()) return false;

  out.coversAll = all;
  out.readouts.Set(kReadoutMomentary, mEnd);
  out.readouts.Set(kReadoutShortTerm, sEnd);
  out.readouts.Set(kReadoutIntegrated, integratedValue);
  out.readouts.Set(kReadoutLoudnessRange, lra);
  out.readouts.Set(kReadoutRangeHigh, high);
  out.readouts.Set(kReadoutRangeLow, low);
  out.readouts.Set(kReadoutTruePeakMax, tpMax);
  out.readouts.Set(kReadoutPsr, psrEnd);
  out.readouts.Set(kReadoutPlr, plrValue);
  out.readouts.Set(kReadoutMomentaryMax, mMax);
  out.readouts.Set(kReadoutShortTermMax, sMax);
  return true;
}

void RangeResults::Store(const Values& v) {
  coversAll.exchange(v.coversAll);
  for (int i = 0; i < ChannelPeakHistory::kChannels; ++i) channelTruePeakMax[i].exchange(v.channelTruePeakMax[i]);
}

bool DialRangeResults::Evaluate(int32_t start, int32_t end, const RecalculateCancel& stop, Values& out) {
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
    if (stop.Cancelled()) return false;
    const float v = dialShortTermPowerHistory->At(i);
    if (v >= kGate && i >= fa + kFirstWholeShortTermBlock) work.push_back(v);
  }
  std::sort(work.begin(), work.end());

  const float m = MeanAboveThreshold(fa, *dialMomentaryPowerHistory, 1e-7f, start, end, stop);
  if (stop.Cancelled()) return false;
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
    if (stop.Cancelled()) return false;
    counted += 1.0;
    if (speechHistory->At(i) != 0) flagged += 1.0;
  }
  const double percent = counted > 0.0 ? flagged / counted * 100.0 : 0.0;

  out.speechPercentage = percent;
  out.readouts.Set(kReadoutDialIntegrated, integratedValue);
  out.readouts.Set(kReadoutDialLoudnessRange, range);
  out.dialRangeLow = low;
  out.dialRangeHigh = high;
  return true;
}

void DialRangeResults::Store(const Values& v) {
  speechPercentage.exchange(v.speechPercentage);
  dialRangeLow.exchange(v.dialRangeLow);
  dialRangeHigh.exchange(v.dialRangeHigh);
}

VantrelRecalculate::VantrelRecalculate() {
  for (std::atomic<double>& result : readouts) result.store(0.0);
  for (const EngineReadout& readout : kEngineReadouts) readouts[readout.id].store(readout.rangeFloor);
}

void VantrelRecalculate::StoreReadouts(const RangeReadoutValues& values) {
  for (int32_t id = 0; id < kReadoutIdLimit; ++id)
    if (values.set[id]) readouts[id].exchange(values.value[id]);
}

VantrelRecalculate::~VantrelRecalculate() {
  // The running computation sees the new generation and ends without storing; queued ones end
  // as they start.
  generation.fetch_add(1);
  pool.Stop();
}

uint64_t VantrelRecalculate::BeginRequest() {
  std::lock_guard<std::mutex> lock(stateMutex);
  const uint64_t g = generation.fetch_add(1) + 1;
  requestedGeneration = g;
  running.store(true);
  return g;
}

void VantrelRecalculate::Finish(uint64_t g, bool complete) {
  std::lock_guard<std::mutex> lock(stateMutex);
  finishedGeneration = std::max(finishedGeneration, g);
  if (complete) completedGeneration = std::max(completedGeneration, g);
  running.store(finishedGeneration < requestedGeneration);
}

void VantrelRecalculate::Request(int32_t start, int32_t end, double gateFactor, bool queue) {
  if (start != selectionStart.load() || end != selectionEnd.load()) {
    selectionStart.exchange(start);
    selectionEnd.exchange(end);
    if (start != end) pending.store(true);
  }
  bool compute = pending.exchange(false);
  if (!compute && !queue && start != end) {
    // An unchanged selection whose newest computation was cancelled or has not run yet: the
    // caller is about to read the results, so they are computed now.
    std::lock_guard<std::mutex> lock(stateMutex);
    compute = completedGeneration != requestedGeneration;
  }
  if (!compute) return;
  WaitForWorker();
  if (queue)
    Recalculate(start, end, gateFactor);
  else
    Compute(start, end, gateFactor);
}

void VantrelRecalculate::Recalculate(int32_t start, int32_t end, double gateFactor) {
  if (failed.load()) return;
  const uint64_t g = BeginRequest();
  try {
    pool.PushTask(&VantrelRecalculate::RunQueued, this, g, start, end, gateFactor);
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    std::fflush(stdout);
    failed.store(true);
    // Nothing will run this generation: it is over.
    Finish(g, false);
  }
}

void VantrelRecalculate::CancelWithoutWaiting() {
  // `pending` stays: a requester that has just marked a new selection goes on to compute it.
  generation.fetch_add(1);
}

void VantrelRecalculate::WaitForWorker() {
  // Every generation up to g is cancelled from here on, whether or not it has started.
  const uint64_t g = generation.fetch_add(1) + 1;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (finishedGeneration >= requestedGeneration) return;
    ++waiters;
    waiting.store(true);
  }
  // The computation in progress (if any) holds `mutex` for its whole run; it sees the new
  // generation at its next check. Queued ones take `mutex` later, see it at once and end.
  { std::lock_guard<std::mutex> lock(mutex); }
  std::lock_guard<std::mutex> lock(stateMutex);
  finishedGeneration = std::max(finishedGeneration, g);
  running.store(finishedGeneration < requestedGeneration);
  if (--waiters == 0) waiting.store(false);
}

void VantrelRecalculate::Run(uint64_t g, int32_t start, int32_t end, double gateFactor) {
  bool complete = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    RecalculateCancel stop;
    stop.generation = &generation;
    stop.expected = g;
    if (!stop.Cancelled()) {
      // Both result sets are computed first and stored together, so that a stored set always
      // belongs to one computation.
      RangeResults::Values main;
      DialRangeResults::Values dial;
      const bool haveMain = results.Evaluate(start, end, gateFactor, stop, main);
      const bool haveDial = !stop.Cancelled() && dialResults.Evaluate(start, end, stop, dial);
      if (beforeStore) beforeStore();
      // A cancel after this check (a reset on the audio thread does not lock) orders after the
      // stores: the next computation can only start once `mutex` is free again.
      if (!stop.Cancelled()) {
        if (haveMain) {
          results.Store(main);
          StoreReadouts(main.readouts);
        }
        if (haveDial) {
          dialResults.Store(dial);
          StoreReadouts(dial.readouts);
        }
        complete = true;
      }
    }
  }
  Finish(g, complete);
}

void VantrelRecalculate::RunQueued(uint64_t queuedGeneration, int32_t start, int32_t end, double gateFactor) {
  Run(queuedGeneration, start, end, gateFactor);
}

void VantrelRecalculate::Compute(int32_t start, int32_t end, double gateFactor) {
  Run(BeginRequest(), start, end, gateFactor);
}
