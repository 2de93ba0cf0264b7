#pragma once
// Range statistics: the results of the loudness engine recomputed over a selected time range
// of its histories ("Recalculate Selection"), on a one-worker thread pool for the GUI or
// synchronously for the exporters.
//
// Threads. The GUI thread requests computations (selection tick, selection changes, RESET); the
// pool's worker computes; an export or an engine reset computes synchronously or waits. `mutex`
// allows one computation at a time and every requester first cancels and waits for a running
// one (WaitForWorker). The computation reads the engine's histories without the plug lock: it
// reads lengths again inside its loops and reads each element once (HistorySeries storage never
// moves). Selection indexes and every result are atomics, written with exchanges and read
// without locks.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "WDL/IPlug/VantrelThreadPool.h"
#include "meter/engine/HistorySeries.h"

// Mean of a 100 ms power series over a range given in 10 ms block indexes (from, to; to < 0
// runs to the end), of the elements above 1e-7 (as double) and above threshold (as float),
// starting no lower than minIndex. With a cancel flag the length is read again before every
// element and a set flag makes the result 0. Returns the mean as a float; 0 when nothing
// counts. Any thread, no lock.
float MeanAboveThreshold(int64_t minIndex, const FloatHistorySeries& series, float threshold, int32_t from,
                         int32_t to, const std::atomic<bool>* cancel);

// The main results of a range.
struct RangeResults {
  std::atomic<bool> coversAll{true};  // the range runs from the first to the last 10 ms block
  std::atomic<double> momentaryAtEnd{-120.0};
  std::atomic<double> shortTermAtEnd{-120.0};
  std::atomic<double> integrated{-120.0};
  std::atomic<double> loudnessRange{0.0};
  std::atomic<double> rangeHigh{0.0};
  std::atomic<double> rangeLow{0.0};
  std::atomic<double> truePeakMax{-120.0};
  std::atomic<double> psrAtEnd{0.0};
  std::atomic<double> plr{0.0};
  std::atomic<double> momentaryMax{-120.0};
  std::atomic<double> shortTermMax{-120.0};

  // Short-term powers of the range, sorted once after they are collected (the same ordered
  // multiset as inserting one by one, without the quadratic moves on long ranges).
  std::vector<float> work;

  const FloatHistorySeries* shortTermHistory = nullptr;
  const FloatHistorySeries* momentaryHistory = nullptr;
  const FloatHistorySeries* truePeakHistory = nullptr;
  const FloatHistorySeries* psrHistory = nullptr;
  const FloatHistorySeries* momentaryPowerHistory = nullptr;
  const FloatHistorySeries* shortTermPowerHistory = nullptr;
  const std::atomic<bool>* cancel = nullptr;

  // Computes and stores every result of (start, end) in 10 ms block indexes (end < 0: to the
  // end of the history). Returns false, storing nothing, when the range has no 100 ms blocks,
  // the series are not linked, or the cancel flag was found set. Worker or caller's thread.
  bool Compute(int32_t start, int32_t end, double gateFactor);
};

// The dialogue-gated results of a range.
struct DialRangeResults {
  std::atomic<double> speechPercentage{0.0};
  std::atomic<double> dialIntegrated{-120.0};
  std::atomic<double> dialRange{0.0};
  std::atomic<double> dialRangeLow{0.0};
  std::atomic<double> dialRangeHigh{0.0};

  std::vector<float> work;

  const FloatHistorySeries* dialMomentaryPowerHistory = nullptr;
  const FloatHistorySeries* dialShortTermPowerHistory = nullptr;
  const FloatHistorySeries* dialIntegratedHistory = nullptr;
  const FloatHistorySeries* dialRangeHistory = nullptr;
  const ByteHistorySeries* dialValidity100 = nullptr;
  const ByteHistorySeries* speechHistory = nullptr;
  const std::atomic<bool>* cancel = nullptr;

  // As RangeResults::Compute for the DIAL values (no relative gate) and the speech percentage.
  bool Compute(int32_t start, int32_t end);
};

class VantrelRecalculate {
 public:
  // Results at their floors, no selection (-1, -1), both cancel pointers on `waiting`, the
  // pool's worker started. Owner's thread.
  VantrelRecalculate();
  // Cancels a running computation and stops the pool (queued requests end at once).
  ~VantrelRecalculate();
  VantrelRecalculate(const VantrelRecalculate&) = delete;
  VantrelRecalculate& operator=(const VantrelRecalculate&) = delete;

  // Requests the range (start, end): stores a changed selection and marks it pending when
  // start differs from end; a pending selection is then computed, queued on the pool when
  // `queue` is set (the GUI's selection tick), else at once on the calling thread (exports).
  // A selection with start equal to end is stored but not computed. GUI thread or exporter.
  void Request(int32_t start, int32_t end, double gateFactor, bool queue);

  // Queues one computation on the pool and returns at once. Does nothing once `failed` is set;
  // a queueing failure writes its message to standard output and sets `failed`.
  void Recalculate(int32_t start, int32_t end, double gateFactor);

  // When a computation is requested or running: asks it to stop (`waiting`), waits until it
  // has ended and clears `waiting`; computations still queued are dropped, so afterwards none
  // runs and `running` is false. Returns at once otherwise. Any thread but the pool's worker.
  void WaitForWorker();

  // One computation: under `mutex`, the main then the DIAL results; running and waiting are
  // cleared at the end. Worker, or the caller's thread for synchronous requests.
  void Compute(int32_t start, int32_t end, double gateFactor);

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
  std::atomic<bool> pending{false};
  std::atomic<bool> running{false};
  std::atomic<bool> waiting{false};
  std::atomic<int32_t> selectionStart{-1};
  std::atomic<int32_t> selectionEnd{-1};
  std::mutex mutex;
  std::atomic<bool> failed{false};
  // Advanced by every WaitForWorker: a queued computation of an older generation is dropped
  // (one flag `running` cannot tell one queued request from several).
  std::atomic<uint64_t> generation{0};
  VantrelThreadPool pool;

 private:
  void RunQueued(uint64_t queuedGeneration, int32_t start, int32_t end, double gateFactor);
};
