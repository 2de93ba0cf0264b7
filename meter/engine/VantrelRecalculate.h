#pragma once
// Range statistics: the results of the loudness engine recomputed over a selected time range
// of its histories ("Recalculate Selection"), on a one-worker thread pool for the GUI or
// synchronously for the exporters.
//
// Threads. The GUI thread requests computations (selection tick, selection changes, RESET); the
// pool's worker computes; an export or an engine reset computes synchronously or waits; the
// audio thread may cancel (a measurement reset on a transport event) but never waits. `mutex`
// allows one computation at a time and every requester first cancels and waits for a running
// one (WaitForWorker). The computation reads the engine's histories without the plug lock: it
// reads lengths again inside its loops and reads each element once (HistorySeries storage never
// moves). Selection indexes and every result are atomics, written with exchanges and read
// without locks.
//
// Generations. Every request and every cancel advances `generation`. A computation belongs to
// the generation its request drew; it computes into locals, and stores its results (all of
// them, under `mutex`) only when `generation` is still its own. So a computation that a newer
// request, a WaitForWorker or a reset overtook stores nothing, whatever thread cancelled it and
// without that thread taking any lock. Whether work is outstanding (`running`) is derived from
// the newest requested and the newest finished generation, kept by the non-audio threads under
// `stateMutex`; a finishing computation can therefore never hide a newer request.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include "WDL/IPlug/util/VantrelThreadPool.h"
#include "meter/engine/ChannelPeakHistory.h"
#include "meter/engine/HistorySeries.h"
#include "meter/engine/LoudnessEngine.h"

// What stops a computation early: a set flag, or a generation counter that moved away from the
// generation the computation belongs to. Either may be absent. Any thread, no lock.
struct RecalculateCancel {
  const std::atomic<bool>* flag = nullptr;
  const std::atomic<uint64_t>* generation = nullptr;
  uint64_t expected = 0;
  bool Cancelled() const {
    return (flag && flag->load(std::memory_order_relaxed)) ||
           (generation && generation->load(std::memory_order_relaxed) != expected);
  }
  bool Active() const { return flag || generation; }
};

// Mean of a 100 ms power series over a range given in 10 ms block indexes (from, to; to < 0
// runs to the end), of the elements above 1e-7 (as double) and above threshold (as float),
// starting no lower than minIndex. With a cancel flag the length is read again before every
// element and a set flag makes the result 0. Returns the mean as a float; 0 when nothing
// counts. Any thread, no lock.
float MeanAboveThreshold(int64_t minIndex, const FloatHistorySeries& series, float threshold, int32_t from,
                         int32_t to, const std::atomic<bool>* cancel);
// The same with a cancel of either kind (an inactive one reads the length once).
float MeanAboveThreshold(int64_t minIndex, const FloatHistorySeries& series, float threshold, int32_t from,
                         int32_t to, const RecalculateCancel& cancel);

// The readouts' results of a range as one computation found them, by ReadoutId: the ids it
// set, with their values.
struct RangeReadoutValues {
  double value[kReadoutIdLimit] = {};
  bool set[kReadoutIdLimit] = {};
  void Set(ReadoutId id, double v) {
    value[id] = v;
    set[id] = true;
  }
};

// The main results of a range besides the readouts'.
struct RangeResults {
  std::atomic<bool> coversAll{true};  // the range runs from the first to the last 10 ms block
  // The true-peak maximum of each channel slot over the range (-120 at construction).
  std::atomic<double> channelTruePeakMax[ChannelPeakHistory::kChannels];

  RangeResults();

  // Short-term powers of the range, sorted once after they are collected (the same ordered
  // multiset as inserting one by one, without the quadratic moves on long ranges).
  std::vector<float> work;

  const FloatHistorySeries* shortTermHistory = nullptr;
  const FloatHistorySeries* momentaryHistory = nullptr;
  const FloatHistorySeries* truePeakHistory = nullptr;
  const FloatHistorySeries* psrHistory = nullptr;
  const FloatHistorySeries* momentaryPowerHistory = nullptr;
  const FloatHistorySeries* shortTermPowerHistory = nullptr;
  const ChannelPeakHistory* channelPeaks = nullptr;

  // One computed result set, before it is stored: the readouts' (momentary, short-term and PSR
  // at the range's end, integrated, loudness range and its ends, the maxima, PLR) and the rest.
  struct Values {
    RangeReadoutValues readouts;
    bool coversAll = true;
    double channelTruePeakMax[ChannelPeakHistory::kChannels];
    Values() { std::fill(std::begin(channelTruePeakMax), std::end(channelTruePeakMax), -120.0); }
  };

  // Computes the results of (start, end) in 10 ms block indexes (end < 0: to the end of the
  // history) into `out` without storing them. Returns false when the range has no 100 ms
  // blocks, the series are not linked, or `stop` was found cancelled. Worker or caller's
  // thread; one computation at a time (it uses `work`).
  bool Evaluate(int32_t start, int32_t end, double gateFactor, const RecalculateCancel& stop, Values& out);
  // Stores coversAll and the per-channel maxima, each with an atomic exchange (the readouts'
  // results go to VantrelRecalculate::readouts).
  void Store(const Values& v);
};

// The dialogue-gated results of a range besides the readouts'.
struct DialRangeResults {
  std::atomic<double> speechPercentage{0.0};
  std::atomic<double> dialRangeLow{0.0};
  std::atomic<double> dialRangeHigh{0.0};

  std::vector<float> work;

  const FloatHistorySeries* dialMomentaryPowerHistory = nullptr;
  const FloatHistorySeries* dialShortTermPowerHistory = nullptr;
  const FloatHistorySeries* dialIntegratedHistory = nullptr;
  const FloatHistorySeries* dialRangeHistory = nullptr;
  const ByteHistorySeries* dialValidity100 = nullptr;
  const ByteHistorySeries* speechHistory = nullptr;

  // The readouts' (DIAL integrated and loudness range) and the rest.
  struct Values {
    RangeReadoutValues readouts;
    double speechPercentage = 0.0, dialRangeLow = 0.0, dialRangeHigh = 0.0;
  };

  // As RangeResults::Evaluate / Store for the DIAL values (no relative gate) and the speech
  // percentage.
  bool Evaluate(int32_t start, int32_t end, const RecalculateCancel& stop, Values& out);
  void Store(const Values& v);
};

class VantrelRecalculate {
 public:
  // Results at their floors, no selection (-1, -1), the pool's worker started. Owner's thread.
  VantrelRecalculate();
  // Cancels every computation and stops the pool (queued requests end at once, storing nothing).
  ~VantrelRecalculate();
  VantrelRecalculate(const VantrelRecalculate&) = delete;
  VantrelRecalculate& operator=(const VantrelRecalculate&) = delete;

  // Requests the range (start, end): stores a changed selection and marks it pending when
  // start differs from end; a pending selection is then computed (after WaitForWorker), queued
  // on the pool when `queue` is set (the GUI's selection tick), else at once on the calling
  // thread (exports). A synchronous request also computes an unchanged selection whose newest
  // computation did not complete (cancelled, or still queued), so that an exporter never reads
  // the results of an earlier range. A selection with start equal to end is stored but not
  // computed. GUI thread or exporter, never the audio thread (it may wait).
  void Request(int32_t start, int32_t end, double gateFactor, bool queue);

  // Queues one computation (a new generation) on the pool and returns at once. Does nothing
  // once `failed` is set; a queueing failure writes its message to standard output and sets
  // `failed`. GUI thread.
  void Recalculate(int32_t start, int32_t end, double gateFactor);

  // Cancels every computation requested so far and, when one was outstanding, waits until the
  // one in progress has ended. Afterwards no computation requested before the call stores
  // anything or reads the histories (queued ones end without reading when they start), and
  // `running` is false unless another thread requested again meanwhile. Any thread but the
  // pool's worker and the audio thread (it locks and waits).
  void WaitForWorker();

  // Cancels every computation requested so far without waiting: a queued one ends without
  // reading when it starts, a running one stops at its next check, and neither stores anything.
  // The selection and `pending` stay. Lock-free, no allocation: the audio thread may call it.
  void CancelWithoutWaiting();

  // One synchronous computation of (start, end) as a new generation: under `mutex`, the main
  // then the DIAL results, stored together unless a newer request or a cancel came meanwhile.
  // Caller's thread (not the audio thread).
  void Compute(int32_t start, int32_t end, double gateFactor);

  // True while a requested computation has not finished (derived from the generations; the
  // same as `running`). Any thread.
  bool IsBusy() const { return running.load(); }

  // True when a range is selected (start or end not -1). Any thread.
  bool HasSelection() const {
    return selectionStart.load(std::memory_order_relaxed) != -1 || selectionEnd.load(std::memory_order_relaxed) != -1;
  }

  // Clears the selection (-1, -1); the readouts return to the live values. Any thread.
  void ClearSelection() {
    selectionStart.store(-1);
    selectionEnd.store(-1);
  }

  RangeResults results;
  DialRangeResults dialResults;
  // The range result of each readout, by ReadoutId (LoudnessEngine::GetReadout reads it while a
  // range is selected); each at its rangeFloor (kEngineReadouts) until a range is computed,
  // ids without a readout 0. Written with exchanges by the computation that stores.
  std::atomic<double> readouts[kReadoutIdLimit];
  std::atomic<bool> pending{false};
  // A computation has been requested and has not finished: newest requested generation above
  // the newest finished one. Written under `stateMutex` only.
  std::atomic<bool> running{false};
  // Some thread waits in WaitForWorker (informational; cancelling goes by `generation`).
  std::atomic<bool> waiting{false};
  std::atomic<int32_t> selectionStart{-1};
  std::atomic<int32_t> selectionEnd{-1};
  std::mutex mutex;
  std::atomic<bool> failed{false};
  // Advanced by every request and every cancel; a computation stores only while it still holds
  // the generation its request drew.
  std::atomic<uint64_t> generation{0};
  // Test seam: when set, every computation that was not cancelled before it began calls it on
  // its own thread, holding `mutex`, after computing and before it decides whether to store.
  // Set it only while no computation runs. Empty in the product.
  std::function<void()> beforeStore;

 private:
  // Stores the readouts' results one computation set.
  void StoreReadouts(const RangeReadoutValues& values);
  // Draws the generation of a new request and marks it outstanding.
  uint64_t BeginRequest();
  // Marks the generation finished (complete: it ran to its end without being cancelled).
  void Finish(uint64_t g, bool complete);
  // The computation of generation g, on the worker or the requester's thread.
  void Run(uint64_t g, int32_t start, int32_t end, double gateFactor);
  void RunQueued(uint64_t queuedGeneration, int32_t start, int32_t end, double gateFactor);

  std::mutex stateMutex;  // guards the three generations below and `running`; never the audio thread
  uint64_t requestedGeneration = 0;
  uint64_t finishedGeneration = 0;
  uint64_t completedGeneration = 0;
  int waiters = 0;

 public:
  VantrelThreadPool pool;  // last: stopped (its worker joined) before the members above go
};
