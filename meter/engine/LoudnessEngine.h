#pragma once
// The loudness measurement engine: turns sample frames of up to 24 channels into the quantities
// of ITU-R BS.1770-4 (momentary, short-term and gated integrated loudness), the loudness range
// of EBU Tech 3342, true peak per channel and overall, their maxima, PSR and PLR, and records
// every result in 10 ms and 100 ms histories. It drives the dialogue front end, which gives the
// dialogue-gated (DIAL) values.
//
// Threads and locks. The engine has no mutex of its own: ProcessFrame and every operation that
// changes the engine run with the owner's plug lock held (the audio thread while metering, the
// analysis worker while a file is analysed, the GUI thread for parameter changes and resets).
// The GUI reads result fields and calls GetReadout without the lock: results are RelaxedValue
// doubles, so a reader sees the old or the new value. The range recalculation reads the
// histories on its own worker without the plug lock (HistorySeries storage never moves).
//
// Units: loudness in LUFS (LU for differences), peaks in dB (dBTP for true peak). Unmeasured
// levels read -120, unmeasured ranges and ratios 0.
#include <cstdint>
#include <memory>

#include "meter/engine/ChannelPeakHistory.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/DialogueFrontEnd.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/GatedPowerIndex.h"
#include "meter/engine/HistorySeries.h"
#include "meter/engine/LevelConverter.h"
#include "meter/engine/PeakHoldRing.h"
#include "meter/engine/RedesignBiquad.h"
#include "meter/engine/RelaxedValue.h"
#include "meter/engine/RunningWindow.h"
#include "meter/engine/TruePeakInterpolator.h"

class VantrelRecalculate;
struct EngineBlockWorkers;
struct EngineBlockWorkersBlock;

// A speech-detector block completed at `frame`: the decisions of its `written` slots.
struct EngineDetectorEvent {
  int32_t frame = 0;
  int32_t written = 0;
  int32_t decisions[DialogueFrontEnd::kSlots] = {-1, -1, -1};
};

// Selects one result for LoudnessEngine::GetReadout (one entry each of kEngineReadouts). Every
// other id reads 0.
enum ReadoutId : int32_t {
  kReadoutMomentary = 1,
  kReadoutShortTerm = 2,
  kReadoutMomentaryMax = 4,
  kReadoutShortTermMax = 5,
  kReadoutTruePeakMax = 6,
  kReadoutLoudnessRange = 7,
  kReadoutDialLoudnessRange = 8,
  kReadoutIntegrated = 9,
  kReadoutDialIntegrated = 10,
  kReadoutPsr = 11,
  kReadoutPlr = 12,
  kReadoutRangeLow = 13,
  kReadoutRangeHigh = 14,
  kReadoutIdLimit  // one more than the highest id: the length of arrays indexed by ReadoutId
};

// 0.8529037030705663 = 10^(-0.691 / 10): loudness powers are held as this times the mean
// square, so that 10 log10 of a power is its loudness in LUFS.
inline constexpr double kLoudnessPowerFactor = 0.8529037030705663;
// Absolute gate (-70 LUFS) as a power, and the relative gate of the loudness range (-20 LU).
inline constexpr double kAbsoluteGatePower = 1e-7;
inline constexpr double kRangeRelativeGate = 0.01;

class LoudnessEngine {
 public:
  static constexpr int kMaxChannels = 24;
  // Longest window lengths the meter's parameters allow; the rings are reserved for them at
  // each sample-rate change so that later window changes do not allocate.
  static constexpr int32_t kMaxMomentaryMs = 1500;
  static constexpr int32_t kMaxShortTermMs = 6000;

  // Builds an engine at its defaults (44100 Hz until SetSampleRate, elapsed mode, all results
  // at their floors), the dialogue front end and the channel weight table. `meter` must outlive
  // the engine. Throws std::bad_alloc when memory cannot be had (nothing is leaked).
  // Construct on the owner's thread.
  explicit LoudnessEngine(EngineOwner* meter);
  ~LoudnessEngine();
  LoudnessEngine(const LoudnessEngine&) = delete;
  LoudnessEngine& operator=(const LoudnessEngine&) = delete;

  // ---- measurement (plug lock held) ------------------------------------------------------

  // Sets the sample rate: block periods, window lengths (rings restarted), peak hold and
  // average windows, and the K-weighting filters re-derived for fs with cleared state. Leaves
  // tick counters, results and histories alone. May allocate (window rings).
  void SetSampleRate(double fs);

  // Measures one frame: inputs[i][frame] is the sample of channel i (i below the smaller of
  // activeChannels and layoutChannels). Set `position` before each call. Audio thread; no
  // allocation within the reserved history capacity, no lock, no syscall.
  void ProcessFrame(const double* const* inputs, int frame);

  // Measures frames 0 .. frames - 1 of inputs (inputs[i] for i below the smaller of
  // activeChannels and layoutChannels) exactly as ProcessFrame followed by
  // UpdateIntegrationSegment would, frame f at position firstPosition + f; `position` is left at
  // the last frame's. Every sample must be finite (the caller measures others as 0). Runs
  // tight per-channel loops over the block on the calling thread (a block still queued by
  // QueueBlock is measured first). Real-time safe when nothing is queued: no allocation, no
  // lock, no wait. Audio thread or analysis worker, plug lock held.
  void ProcessBlock(const double* const* inputs, int frames, int64_t firstPosition);

  // ProcessBlock for offline measurement with block workers: the block is copied (consecutive
  // blocks gathered into one), handed to the workers, and measured on this thread in a later
  // call once they are done with it (at the latest when the queue of kDepth blocks is full) or
  // at FinishQueuedBlocks; every other operation that changes the engine measures the gathered
  // and queued blocks first, so the order of events stays that of the frames. Without block
  // workers it is ProcessBlock. Plug lock; allocates.
  void QueueBlock(const double* const* inputs, int frames, int64_t firstPosition);
  // Measures the blocks QueueBlock still holds, if any. Plug lock.
  void FinishQueuedBlocks();

  // Starts (on) or stops (off) the worker threads that QueueBlock hands the true peak and the
  // speech detector to (off measures a queued block first). For offline measurement only: the
  // audio thread must never queue blocks.
  // Allocates and starts threads; the thread that feeds the engine, not inside ProcessBlock.
  // Throws std::bad_alloc / std::system_error when the threads cannot be had (none then run).
  void SetBlockWorkers(bool on);
  bool HasBlockWorkers() const { return blockWorkers != nullptr; }

  // previousIndex10 = index10; index10 = the 10 ms block index of `position` (0 when the period
  // is below 1 or the index above 2147483646). The 100 ms variant likewise.
  void UpdateBlockIndex10ms();
  void UpdateBlockIndex100ms();

  // Selects the eco (48-tap) or default (124-tap) true-peak filter of every channel from the
  // next sample on; the interpolators keep their rings.
  void SetEcoTruePeak(bool on);

  // ---- histories (plug lock held, except the lengths) -------------------------------------

  // Takes the history starts (TIME CODE mode: from the position, lowered when the position
  // goes back before them; other modes: 0) and writes them into every series' first index.
  void UpdateHistoryStart();
  // Sets the first index of every 10 ms series to start10 and of every 100 ms series (the
  // dialogue front end's included, its sorted set excepted) to start100; negatives count 0.
  void SetHistoryStart(int64_t start10, int64_t start100);
  // The smallest length among the seven 10 ms series / the five 100 ms series. Any thread.
  int64_t HistoryLength10ms() const;
  int64_t HistoryLength100ms() const;
  // Reserves capacity in every series and sorted set (GUI thread, allocates).
  void ReserveHistories(int64_t blocks100, int64_t blocks10);
  // Resizes every series (and the sorted sets) to the given lengths with their fills.
  void PadHistories(int64_t blocks100, int64_t blocks10);

  // ---- readouts and control ---------------------------------------------------------------

  // Returns the result of `id` by its entry of kEngineReadouts: the live value, or the selected
  // range's (VantrelRecalculate::readouts) while the recalculation has a selection; 0 for ids
  // without an entry. Any thread, no lock.
  double GetReadout(int32_t id) const;

  // Clears every measurement at the current position: histories, results, maxima, gating
  // sums, true-peak state, windows and tick counting; clears the recalculation's selection
  // (after stopping a running computation) and writes parameters TimeCodeOffset, SampleRate, SelectionStart, SelectionEnd through the
  // owner. Keeps window lengths, gate factor, channel layout and modes. Takes the plug lock
  // itself (re-entrant). GUI thread or analysis worker.
  void Reset();

  // Restarts the K-weighting filters, the running windows and the tick counting, raises the
  // jump flag and re-initialises the dialogue front end; results and histories stay. Plug lock.
  void RestartWindows();

  // Sets the window length in ms (length = floor(ms x rate / 1000)) and restarts that window;
  // nothing else changes. ms is limited to 0..kMaxMomentaryMs / 0..kMaxShortTermMs (the
  // parameters' ranges). Plug lock; no allocation.
  void SetMomentaryWindow(int32_t ms);
  void SetShortTermWindow(int32_t ms);

  // Links the range recalculation (once, after construction): the readouts and the reset use
  // it, the dialogue front end gets it too, and its result records are pointed at the
  // engine's series. Owner's thread.
  void AttachRecalculate(VantrelRecalculate* recalc);

  // Computes the range results for (start, end) on the calling thread with the current
  // gateFactor, unless that selection is already computed. Exporters call it before reading
  // results. Without an attached recalculation it does nothing.
  void RecalculateSelectionNow(int32_t start, int32_t end);

  // Counts the speech percentage over the whole 10 ms history (after a measurement was
  // loaded). Plug lock.
  void UpdateSpeechPercentage();

  // Brings the ordered indexes behind the live integrated loudness and the DIAL integrated
  // loudness up to date with the power histories after these were replaced (a measurement
  // loaded from a saved state), so that the first block measured afterwards does not rebuild
  // them on the audio thread. Plug lock; no allocation within the reserved capacity.
  void SyncGatingIndexes();

  // ---- integration segments and the audio thread's reset (LoudnessEngineSegments.cpp) ------

  // Begins a new integration segment at `position`: the segment's four running sums and its
  // block counter are cleared, its start becomes the position and its restart flag is set.
  // The measurement itself (results, gating sums, histories) is untouched. Plug lock; audio
  // thread; no allocation.
  void StartIntegrationSegment();
  // Adds the 100 ms gating block just completed to the segment's sums when ProcessFrame ended
  // a 100 ms block (ticks100 moved past ticksBefore); clears the restart flag with the first
  // block. Plug lock; audio thread; no allocation.
  void UpdateIntegrationSegment(uint64_t ticksBefore);
  // Reset() without waiting for the recalculation worker, for the audio thread: every range
  // computation requested so far is cancelled (queued ones end as they start, a running one at
  // its next check, and none stores anything), the selection is cleared at once, and the
  // measurement is cleared as by Reset(); then a new integration segment begins at the
  // position and the time-code sample count is 0. Takes the plug lock (re-entrant); no other
  // lock, no allocation, no wait, whatever other threads do with the recalculation meanwhile.
  void ResetWithoutWaiting();

  // ---- state -------------------------------------------------------------------------------
  // Public like the plain data it is: the meter sets the fields named in its design directly.

  LevelConverter levels;
  EngineOwner* meter = nullptr;

  ChannelFilterState channelFilters[kMaxChannels];
  TruePeakInterpolator truePeakFilters[kMaxChannels];
  RunningWindow shortTermWindow;
  RunningWindow momentaryWindow;
  RunningWindow peakAverageWindow;
  PeakHoldRing peakHold;
  int32_t momentaryMs = 400;
  int32_t shortTermMs = 3000;

  RelaxedValue<double> momentary{-120.0};
  RelaxedValue<double> shortTerm{-120.0};
  RelaxedValue<double> integrated{-120.0};
  RelaxedValue<double> loudnessRange{0.0};
  RelaxedValue<double> rangeHigh{0.0};
  RelaxedValue<double> rangeLow{0.0};
  RelaxedValue<double> truePeak{-120.0};  // highest true peak of the last 10 ms
  RelaxedValue<double> truePeakMax{-120.0};
  RelaxedValue<double> psr{0.0};
  RelaxedValue<double> plr{0.0};
  RelaxedValue<double> momentaryMax{-120.0};
  RelaxedValue<double> shortTermMax{-120.0};

  RelaxedValue<double> channelTruePeakDb[kMaxChannels];    // true peak of the last 10 ms
  double channelTruePeakLinear[kMaxChannels] = {};          // running maximum in this 10 ms
  RelaxedValue<double> channelTruePeakMaxDb[kMaxChannels];

  // The per-channel maximum the displays and a saved state show: the selected range's while a
  // range that does not span the whole history is selected, else the live one. Any thread.
  double ShownChannelTruePeakMaxDb(int channel) const;

  VantrelRecalculate* recalculation = nullptr;
  // Counts the clears of the measurement (and the states read over it): the peak bars drop to
  // silence on the next frame after it moved. Writer: the thread that clears; any reader.
  RelaxedValue<uint32_t> measurementResets{0};

  uint64_t counter100 = 0;
  uint64_t counter10 = 0;
  uint64_t ticks100 = 0;
  uint64_t ticks10 = 0;
  double sampleRate = 44100.0;
  int32_t reserved100 = 0;
  int32_t reserved10 = 0;

  float previousShortTerm = -120.0f;
  float previousPsr = 0.0f;
  float previousTruePeak = -120.0f;
  float previousMomentaryPower = 0.0f;
  float previousShortTermPower = 0.0f;
  bool previousShortTermValid = false;
  bool previousPsrValid = false;
  bool previousTruePeakValid = false;
  bool previousMomentaryPowerValid = false;
  bool previousShortTermPowerValid = false;

  bool historyStartKnown = false;
  int32_t historyStart10 = 0;
  int32_t historyStart100 = 0;

  double integratedSum = 0.0;
  double integratedCount = 0.0;
  double rangeSum = 0.0;
  double rangeCount = 0.0;

  int32_t activeChannels = 1;
  int32_t period100 = 4410;
  int32_t period10 = 441;
  int32_t layoutChannels = 0;
  int32_t layoutId = 0;
  int64_t position = 0;

  int64_t jumpIndex10 = 0;
  bool jumpPending = false;
  bool jumpIntoUnmeasured = false;

  bool elapsedMode = true;
  bool timeCodeMode = false;
  bool systemTimeMode = false;
  bool continuousMode = false;

  int32_t index10 = 0;
  int32_t previousIndex10 = 0;
  int32_t index100 = 0;
  int32_t previousIndex100 = 0;
  int32_t paused = 0;
  double gateFactor = 0.1;

  // 10 ms group.
  FloatHistorySeries momentaryHistory;
  FloatHistorySeries shortTermHistory;
  FloatHistorySeries truePeakHistory;
  FloatHistorySeries psrHistory;
  ByteHistorySeries pausedHistory;
  ByteHistorySeries speechHistory;
  ByteHistorySeries validity10;
  ChannelPeakHistory channelPeaks;
  // 100 ms group.
  FloatHistorySeries momentaryPowerHistory;
  FloatHistorySeries shortTermPowerHistory;
  FloatHistorySeries integratedHistory;
  FloatHistorySeries rangeHistory;
  ByteHistorySeries validity100;
  SortedPowerSet rangeSet;
  // The momentary powers of momentaryPowerHistory above the absolute gate, from the history
  // start on, in order: the live integrated loudness reads its gated mean from it.
  GatedPowerIndex gatedMomentary{false};

  ChannelWeightTable weights;
  double channelPower[kMaxChannels] = {};
  DialogueFrontEnd dialogue;

  // The integration segment: the stretch measured since the host transport last began one (a
  // jump in TIME CODE mode, a reset jump in ELAPSED mode). Its sums hold the segment's own
  // gating blocks; the measurement's gating sums above span the whole history and a segment
  // never clears them, so the integrated loudness and LRA stay those of the history.
  struct IntegrationSegment {
    double integratedSum = 0.0;    // powers of the 400 ms blocks above the absolute gate
    double integratedCount = 0.0;  // their number
    double rangeSum = 0.0;         // powers of the 3 s blocks above the absolute gate
    double rangeCount = 0.0;       // their number
    int64_t start = 0;             // position (samples) where the segment began
    bool restart = false;          // set when it begins, cleared by its first 100 ms block
    uint64_t blocks = 0;           // 100 ms blocks measured in the segment
  };
  IntegrationSegment segment;
  // Samples between the measurement clock's start and the transport start (SYSTEM TIME): the
  // meter writes round(seconds since start x rate) before every measured frame, 0 when not
  // positive.
  int64_t timeCodeSamples = 0;

 private:
  // The block index of `position` for a block of `divisor` samples (a rate / 10 or / 100).
  int32_t BlockIndexOf(double divisor) const;
  void Tick10ms(double p400, double p3, int channels);
  void Tick100ms(double p400, double p3);
  void UpdateIntegrated(double p400);
  void UpdateLoudnessRange(double p3);
  void RestartRunningState();
  // Reset() after the recalculation has been dealt with: steps from emptying the histories on.
  // Cancels range computations again once the histories are empty. Plug lock; no wait.
  void ClearMeasurement();
  void SetHistoryFirst10(int64_t first);
  void SetHistoryFirst100(int64_t first);
  // Runs the true-peak filters over the samples gathered since the last flush.
  void FlushTruePeak();
  // ProcessFrame's first step: where a restart's first block lands.
  void ResolveJump();
  // ProcessBlock with the work of the workers (when there are any) already handed out.
  void MeasureBlock(const double* const* inputs, int frames, int64_t firstPosition, int channels,
                    EngineBlockWorkersBlock* queued);
  // Measures the queued block in `slot` once its workers are done.
  void MeasureQueued(int slot);
  // Takes the oldest queued block off the queue and measures it.
  void MeasureOldestQueued();
  // Hands the frames gathered by QueueBlock to the workers as one queued block.
  void HandOverGathered();
  // The true-peak history after a block: its last samples.
  void KeepTruePeakHistory(const double* const* inputs, int frames, int channels);

  // The true peak is computed in runs of up to kTruePeakBatch frames (always flushed before a
  // 10 ms tick, a filter switch or a change of the channel count), each channel's run preceded
  // by the samples before it, so that the filters see exactly the sample sequence of a
  // sample-by-sample evaluation.
  static constexpr int kTruePeakBatch = 64;
  static constexpr int kTruePeakHistory = TruePeakInterpolator::kFullTapsPerPhase;
  double truePeakSamples[kMaxChannels][kTruePeakHistory + kTruePeakBatch] = {};
  int truePeakPending = 0;
  int truePeakChannels = 0;

  // ProcessBlock works through a block in chunks of this many frames.
  static constexpr int kBlockChunk = 256;
  double blockPowers[kMaxChannels][kBlockChunk] = {};
  double blockSums[kBlockChunk] = {};
  // Without workers: the frames of a chunk that end a 10 ms block, and the true peak of each
  // channel in each stretch between them.
  int32_t blockEnds[kBlockChunk] = {};
  double blockPeaks[kBlockChunk + 1][kMaxChannels] = {};
  // Without workers: the speech detector's decisions and the dialogue windows at every hop end
  // of a chunk, found for the whole chunk before its frames are measured (as the workers find
  // them for a block), so that the frames between them go in runs. At most one of each per frame.
  EngineDetectorEvent chunkEvents[kBlockChunk] = {};
  DialogueFrontEnd::HopWindows chunkHops[kBlockChunk] = {};
  uint8_t chunkHopEnds[kBlockChunk] = {};
  std::unique_ptr<EngineBlockWorkers> blockWorkers;

  int64_t appliedFirst10 = -1;
  int64_t appliedFirst100 = -1;
};

// One readout of the engine: its id, its live value, and the value its range result has until a
// range is computed. While liveWhileSelected (when set) returns true, the live value stands even
// with a range selected.
struct EngineReadout {
  ReadoutId id;
  double (*live)(const LoudnessEngine&);
  double rangeFloor;
  bool (*liveWhileSelected)(const LoudnessEngine&) = nullptr;
};

// The dialogue-gated integrated loudness is the programme's while relative DIAL gating finds too
// little speech.
inline bool DialIntegratedIsTheProgrammes(const LoudnessEngine& e) {
  return e.dialogue.dialRelative.Get() && e.dialogue.minimumSpeechPercent.Get() > e.dialogue.speechPercent.Get();
}

// The engine's readouts, in id order: what GetReadout reads and the recalculation computes over a
// range, and the ids the meter's readout table has one row each for.
inline constexpr EngineReadout kEngineReadouts[] = {
    {kReadoutMomentary, [](const LoudnessEngine& e) { return e.momentary.Get(); }, -120.0},
    {kReadoutShortTerm, [](const LoudnessEngine& e) { return e.shortTerm.Get(); }, -120.0},
    {kReadoutMomentaryMax, [](const LoudnessEngine& e) { return e.momentaryMax.Get(); }, -120.0},
    {kReadoutShortTermMax, [](const LoudnessEngine& e) { return e.shortTermMax.Get(); }, -120.0},
    {kReadoutTruePeakMax, [](const LoudnessEngine& e) { return e.truePeakMax.Get(); }, -120.0},
    {kReadoutLoudnessRange, [](const LoudnessEngine& e) { return e.loudnessRange.Get(); }, 0.0},
    {kReadoutDialLoudnessRange, [](const LoudnessEngine& e) { return e.dialogue.dialRange.Get(); }, 0.0},
    {kReadoutIntegrated, [](const LoudnessEngine& e) { return e.integrated.Get(); }, -120.0},
    {kReadoutDialIntegrated,
     [](const LoudnessEngine& e) {
       return DialIntegratedIsTheProgrammes(e) ? e.dialogue.programmeIntegrated.Get() : e.dialogue.dialIntegrated.Get();
     },
     -120.0, DialIntegratedIsTheProgrammes},
    {kReadoutPsr, [](const LoudnessEngine& e) { return e.psr.Get(); }, 0.0},
    {kReadoutPlr, [](const LoudnessEngine& e) { return e.plr.Get(); }, 0.0},
    {kReadoutRangeLow, [](const LoudnessEngine& e) { return e.rangeLow.Get(); }, 0.0},
    {kReadoutRangeHigh, [](const LoudnessEngine& e) { return e.rangeHigh.Get(); }, 0.0},
};

// The entry of id in kEngineReadouts, or null. Any thread.
constexpr const EngineReadout* FindEngineReadout(int32_t id) {
  for (const EngineReadout& readout : kEngineReadouts)
    if (readout.id == id) return &readout;
  return nullptr;
}

