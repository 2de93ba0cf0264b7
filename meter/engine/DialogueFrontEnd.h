#pragma once
// Dialogue-gated ("DIAL") loudness: which stretches of the programme carry speech, the speech
// percentage, the DIAL integrated loudness and the DIAL loudness range.
//
// The front end is a member of the loudness engine, which calls it for every sample frame it
// measures, on the thread that feeds the engine (the audio thread live, the file-analysis worker
// offline), under the plug lock. Per frame it takes the raw samples of up to three dialogue
// channels (left, right, centre) and the engine's K-weighted, channel-weighted squares of the
// same channels. The raw samples are resampled to 16 kHz and cut into blocks of 1024 samples,
// each of which goes at once to the speech classifier of its slot; the squares feed 400 ms and
// 3 s running windows that lag 2.048 s behind, so that they line up with the classifier's
// decision. Every 100 ms the windows of the slots whose latest decision is "speech" are summed
// into the DIAL powers, recorded in the front end's 100 ms histories, and the DIAL integrated
// loudness and range are updated. Nothing here has a thread of its own, locks or (after Init
// at a rate it has seen before) allocates, apart from history growth at the 100 ms ticks.
//
// Readouts (dialIntegrated, dialRange, speechPercent and the Get* functions) are read by the GUI
// and the exporters without a lock: they are relaxed atomics written whole.
#include <climits>
#include <cstdint>
#include <memory>

#include "WDL/IPlug/util/DigitalSilence.h"
#include "WDL/IPlug/util/SincResampler.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/GatedPowerIndex.h"
#include "meter/engine/HistorySeries.h"
#include "meter/engine/RelaxedValue.h"
#include "meter/engine/SpeechFractionCounts.h"
#include "meter/engine/SpeechClassifier.h"

class VantrelRecalculate;

// The 400 ms and the 3 s window of one dialogue slot: two moving sums, of the `length400` and
// of the `length3s` values that end `delay` pushes in the past, over one shared ring of
// length3s + delay + 1 doubles (the longer window's ring; the shorter one reads the same
// values). Each sum gains and loses exactly the values a window of its own would, in the same
// order, so the results are those of two separate delayed windows at half the memory traffic.
class DelayedWindowPair {
 public:
  DelayedWindowPair() = default;
  DelayedWindowPair(const DelayedWindowPair&) = delete;
  DelayedWindowPair& operator=(const DelayedWindowPair&) = delete;
  ~DelayedWindowPair();

  // Sets both lengths and the delay (negative values count as 0; the longer length is taken as
  // the 3 s window) and restarts: position, fill, sums and means 0. Allocates only when the
  // ring needs more room than it had; throws std::bad_alloc when that fails (the pair is then
  // empty). Not for the audio thread unless the room suffices.
  void Configure(int32_t newLength400, int32_t newLength3s, int32_t newDelay);

  // Restarts with lengths and delay kept: position, fill, sums and means 0 (the ring's old
  // values are never read again). No allocation, no pass over the ring.
  void Restart();

  // Pushes x. Afterwards each sum covers its window's values that end `delay` pushes before x
  // (x itself when delay is 0); fewer while the ring fills. Audio thread; no allocation.
  inline void Push(double x) { PushRun(&x, 1); }

  // Push for x[0 .. n - 1] in order (n zeros when x is null). The ring position, the fill and
  // the sums stay in locals for the run, so that each sum's chain of additions does not wait
  // on memory between pushes; every value meets the same additions in the same order as n
  // calls of Push would give it. Audio thread; no allocation.
  inline void PushRun(const double* x, int32_t n) {
    if (slots <= 0 || n <= 0) return;
    const bool zeros = !x || IsDigitalSilence(x, n);
    if (zeros && fill == slots && zeroRun >= slots) {
      // Every slot already holds a zero pushed since the restart: each push would add a zero
      // to both sums and take a zero off them, which leaves them as they are (a sum that
      // starts at +0 never becomes -0), and write a zero over a zero. Only the position moves.
      position = static_cast<int32_t>((static_cast<int64_t>(position) + n) % slots);
      zeroRun = ZeroRunAfter(zeroRun, n, true);
      return;
    }
    zeroRun = ZeroRunAfter(zeroRun, n, zeros);
    double* const values = ring;
    int32_t at = position;
    int32_t filled = fill;
    double s400 = sum400;
    double s3s = sum3s;
    for (int32_t f = 0; f < n; ++f) {
      if (filled == slots) {
        PushIntoFullRing(x ? x[f] : 0.0, at, s400, s3s);
        continue;
      }
      const int32_t written = at;
      values[written] = x ? x[f] : 0.0;
      if (++at == slots) at = 0;
      int32_t delayed = written - delay;
      if (delayed < 0) delayed += slots;
      int32_t old400 = delayed - length400;
      if (old400 < 0) old400 += slots;
      // Filling: each sum gains and loses a value only once the ring holds it.
      ++filled;
      if (filled > delay) {
        const double in = values[delayed];
        s400 += in;
        s3s += in;
      }
      if (filled > length400 + delay) s400 -= values[old400];
      if (filled == slots) s3s -= values[at];
    }
    position = at;
    fill = filled;
    sum400 = s400;
    sum3s = s3s;
  }

  // PushRun(xa, n) on a and PushRun(xb, n) on b, the two runs side by side in one loop when
  // both rings are full and both runs hold samples that are pushed one by one: the two windows'
  // chains of additions then overlap instead of one waiting for the other. Each window meets
  // exactly the additions its own PushRun would give it. Audio thread; no allocation.
  static void PushRunPair(DelayedWindowPair& a, const double* xa, DelayedWindowPair& b, const double* xb, int32_t n);

  // The zero run after n more pushes, all zeros or not (saturating at INT32_MAX).
  static int32_t ZeroRunAfter(int32_t run, int32_t n, bool zeros) {
    return zeros ? (run > INT32_MAX - n ? INT32_MAX : run + n) : 0;
  }

  // One push of x into the full ring, with the position and the two sums in the caller's
  // locals: x goes to slot `at`, which moves on; both sums gain the value pushed `delay` pushes
  // ago and each loses the one pushed its length + delay pushes ago (for the 3 s window, the
  // slot to be written next).
  inline void PushIntoFullRing(double x, int32_t& at, double& s400, double& s3s) const {
    const int32_t written = at;
    ring[written] = x;
    if (++at == slots) at = 0;
    int32_t delayed = written - delay;
    if (delayed < 0) delayed += slots;
    int32_t old400 = delayed - length400;
    if (old400 < 0) old400 += slots;
    const double in = ring[delayed];
    s400 += in;
    s400 -= ring[old400];
    s3s += in;
    s3s -= ring[at];
  }

  double* ring = nullptr;
  int32_t position = 0;
  int32_t slots = 0;
  int32_t fill = 0;
  int32_t length400 = 0;
  int32_t length3s = 0;
  int32_t delay = 0;
  double sum400 = 0.0;
  double sum3s = 0.0;
  double mean400 = 0.0;
  double mean3s = 0.0;
  // Zeros (+0 or -0) pushed in a row since the restart (a run with any other value ends it).
  int32_t zeroRun = 0;

 private:
  int32_t capacity = 0;
};

// The engine's history start callback: runs LoudnessEngine::UpdateHistoryStart and returns
// historyStart100. Called once per 100 ms hop; a null `call` reads as 0.
struct DialogueHistoryStart {
  int32_t (*call)(void* context) = nullptr;
  void* context = nullptr;
  int32_t operator()() const { return call ? call(context) : 0; }
};

// The running count behind the speech percentage, over the engine's 10 ms speech flags.
// Written under the plug lock by the engine's 10 ms tick and the meter's state reader.
struct SpeechFraction : SpeechFractionCounts {
  // The engine's 10 ms speechHistory (counted) and validity10 (stored, not read here).
  const HistorySeries<uint8_t>* flags = nullptr;
  const HistorySeries<uint8_t>* validity = nullptr;
  bool changed = false;

  // A counted block gets a new flag: speechCount loses 1 for a non-zero oldFlag and gains 1 for
  // a non-zero newFlag (never below 0); percent is renewed. No allocation.
  void Replace(int oldFlag, int newFlag);

  // Recounts after the range moved (nothing unless `changed`): blocks added to or removed from
  // the end are counted one by one, a moved `first` recounts first..last. Afterwards percent is
  // speechCount / blockCount x 100 (0 without blocks), the previous range equals the range and
  // `changed` is false. No allocation.
  void Update();

  // Percent and counts 0, previous range (-1, -1), range (0, 0), changed false.
  void Clear();

  // Stores first/last and sets `changed` when either differs. No allocation.
  void SetRange(int64_t newFirst, int64_t newLast);
};

// Resamples the dialogue channels to 16 kHz and cuts the result into blocks of 1024 samples.
struct DialogueResamplers {
  static constexpr int32_t kBlockLength = 1024;
  static constexpr int32_t kRequest = 64;

  SincResampler resamplers[3];
  // Output samples asked for per cycle (never more than the room left in the block).
  int32_t request = kRequest;
  // Input samples asked for by the current cycle (the first resampler's count) and written.
  int32_t prepared = 0;
  int32_t filled = 0;
  // Output samples in the current block (0..1024).
  int32_t blockFill = 0;
  double* inputPointers[3] = {nullptr, nullptr, nullptr};
  double blocks[3][kBlockLength] = {};
  int32_t inputRate = 44100;
  int32_t hop = 4410;
  // On a cache line of its own: the thread that feeds the engine counts it every frame while a
  // block worker may run the resamplers (DetectFrame), whose fields follow.
  alignas(64) int32_t hopCounter = 0;
  alignas(64) int32_t blockLength = kBlockLength;
  int32_t detectorRate = SpeechClassifier::kSampleRate;
  // Sinc taps chosen for inputRate; 0 until the first SetRate.
  int32_t tapCount = 0;
  // Input channels (left, right, centre) that feed the resamplers; -1 = absent.
  int32_t channelIndex[3] = {0, 1, 2};
  // 1024 zeros, never written, analysed by the classifier in place of a silent block.
  double workspace[kBlockLength] = {};
  // Input samples each resampler asked for in the current cycle (each writes at most its own).
  int32_t preparedEach[3] = {0, 0, 0};
  // Output samples asked for by the current cycle, and the resamplers it prepared.
  int32_t requestedOutput = kRequest;
  int32_t cycleChannels = 0;

  // Sets up the three resamplers for 44100 -> 16000 Hz (38 taps, 19 phases), filter position
  // 1.0, Q 0.707; tapCount stays 0, so the first SetRate configures them for its rate.
  DialogueResamplers();

  // The sinc tap and phase counts used for an input rate.
  static void TapsForRate(int32_t fs, int32_t& taps, int32_t& phases);

  // Closes any open cycle, re-configures the resamplers when fs changed (or on the first call)
  // and resets them. When the rate changed it also runs one silent cycle so that the filter
  // bank and input buffers exist before the audio path needs them (allocates then; at an
  // unchanged rate nothing allocates). Plug lock.
  void SetRate(int32_t fs);

  // Takes frame `frame` of the input channels (channels of them; nothing when below 1). One or
  // two channels feed the first resampler (the channel, or the plain sum L + R); three or more
  // feed all three. Returns true when this frame completed a block of 1024 samples (in
  // `blocks`); the caller classifies it before the next Feed. Never writes past the input
  // pointers or the blocks, whatever the rate. Audio thread; no allocation in steady state.
  bool Feed(const double* const* inputs, int32_t frame, int32_t channels);
  // Feed for frames from, from + 1, ... up to the first that completes a block (or `to`):
  // returns that frame, or `to` when none did. The same samples and results as frame-by-frame
  // Feed calls.
  int32_t FeedUntilBlock(const double* const* inputs, int32_t from, int32_t to, int32_t channels);

 private:
  // Opens a resampler cycle for the next input samples; false when no room could be had.
  bool OpenCycle(int32_t channels);
  // Produces the cycle's output into the blocks; true when that completed a block.
  bool CloseCycle();

 public:
};

class DialogueFrontEnd {
 public:
  // Slots: 0 = left (or the mono channel, or L + R), 1 = right, 2 = centre.
  static constexpr int kSlots = 3;

  // Decisions -1, results -120 / 0, resamplers at 44100 Hz, empty histories, three classifier
  // states allocated once (they never move afterwards). Throws std::bad_alloc on failure.
  DialogueFrontEnd();
  ~DialogueFrontEnd();
  DialogueFrontEnd(const DialogueFrontEnd&) = delete;
  DialogueFrontEnd& operator=(const DialogueFrontEnd&) = delete;

  // Prepares for a (new) stream at integer rate fs: new resampler set-up (when the rate
  // changed), new window lengths, classifier states from scratch, decisions -1. The DIAL results
  // restart only for a new measurement (fewer than two 100 ms history entries, and no results
  // restored from a state since the last full reset); histories are kept. Called under the plug lock by the engine's reset and window restart and by the meter's
  // sample-rate reset. Allocates only when the windows need more room than before.
  void Init(int32_t fs);

  // One sample frame. squares: the engine's per-channel K-weighted, channel-weighted squared
  // samples of this frame; inputs[ch][frame]: the raw samples; channels: the channels measured;
  // position: the engine's measurement position in samples; elapsedMode / timeCodeMode: the
  // position-indexed histogram modes; paused: integrated and range measurement paused;
  // forceOverwrite: the engine's jumpIntoUnmeasured; historyStart: see DialogueHistoryStart.
  // Thread that feeds the engine, under the plug lock; allocates only for history growth.
  void ProcessFrame(const double* squares, const double* const* inputs, int32_t frame, int32_t channels,
                    int64_t position, bool elapsedMode, bool timeCodeMode, bool paused, bool forceOverwrite,
                    DialogueHistoryStart historyStart);

  // The speech detector's part of ProcessFrame alone: feeds frame `frame` of inputs to the
  // resamplers and, when that completes a detector block, classifies it into out[0] (channels
  // up to 2) or out[0..2] and returns how many slots it wrote (1 or 3); 0 otherwise. Touches
  // only the resamplers' stream state and the classifier states, so it may run on a worker
  // while the feeding thread calls ProcessFrameClassified for the same frames (nothing else may
  // use the detector meanwhile). No allocation.
  int32_t DetectFrame(const double* const* inputs, int32_t frame, int32_t channels, int32_t out[kSlots]);
  // DetectFrame for frames 0 .. frames - 1 at once: for every frame that completes a detector
  // block, found(context, frame, written, decisions) is called in frame order. Same thread
  // rules as DetectFrame.
  void DetectBlock(const double* const* inputs, int32_t frames, int32_t channels,
                   void (*found)(void* context, int32_t frame, int32_t written, const int32_t* decisions),
                   void* context);

  // What the delayed windows held at the end of a hop (after their sums were cleared of
  // subnormals): each slot's means and the lead window's fill.
  struct HopWindows {
    double mean400[kSlots] = {};
    double mean3s[kSlots] = {};
    int32_t leadFill = 0;
  };

  // The delayed windows' part of ProcessFrame alone: pushes the frame's squares into the
  // windows and, when the frame ends a hop (`endsHop`, as the hop counter runs), clears their
  // sums of subnormals, takes their means and returns them in `hopWindows`. Like DetectFrame it
  // may run on a worker while ProcessFrameClassified measures the same frames with the
  // results (nothing else may use the windows meanwhile). No allocation.
  void PushWindows(const double* squares, int32_t channels, bool endsHop, HopWindows* hopWindows);
  // PushWindows for `frames` frames at once, window by window: squares[ch][f] is channel ch's
  // square of frame f, endsHop[f] says whether frame f ends a hop, and the hops that end get
  // their window states in hopWindows, in order. Same threads and results as PushWindows.
  void PushWindowsBlock(const double* const* squares, int32_t frames, int32_t channels, const uint8_t* endsHop,
                        HopWindows* hopWindows);
  // A hop's end for the delayed windows: each clears its sums of subnormals and takes its
  // means, which go to `out`.
  void TakeHopWindows(HopWindows& out);

  // ProcessFrame with the detector's part done elsewhere (DetectFrame on the same frame):
  // `written` slots of `classified` become the decisions first (none when 0), then the frame
  // is measured exactly as ProcessFrame measures it. With `windows` given, the delayed windows
  // were pushed elsewhere too (PushWindows) and a frame that ends a hop takes their state from
  // it. Same thread and lock as ProcessFrame.
  void ProcessFrameClassified(const double* squares, int32_t written, const int32_t* classified, int32_t channels,
                              int64_t position, bool elapsedMode, bool timeCodeMode, bool paused, bool forceOverwrite,
                              DialogueHistoryStart historyStart, const HopWindows* windows = nullptr);

  // `frames` ProcessFrameClassified calls with windows given, no decision and no hop end among
  // them (the caller makes sure of both): only the frame and hop counting moves.
  void SkipFrames(int32_t frames, int32_t channels) {
    if (channelCount != channels) channelCount = channels;
    if (resamplers.hopCounter >= hop) resamplers.hopCounter = 0;
    resamplers.hopCounter += frames;
    frameCount += frames;
  }

  // Resizes the six 100 ms members to n entries (dialRangeSet 1e-12, both power series 1e-12,
  // validity 2, integrated -120, range 0); n = 0 empties them. Under the plug lock; allocates.
  void PadHistories(int64_t n);

  // Reserves room for blocks100 + the engine's fixed extras in each of the six members
  // (dialRangeSet +0, short-term +256, momentary +512, validity +768, integrated +1024,
  // range +1280). Allocates; not for the audio thread.
  void ReserveHistories(int64_t blocks100);

  // Sets `first` of the five 100 ms series (not dialRangeSet) to start100 (negative counts as
  // 0). Under the plug lock; no allocation.
  void SetHistoryStart(int64_t start100);

  // The speech flag of the current moment: with one or two channels 1 when decisions[0] is 1;
  // with three or more 1 when no decision is -1 and at least one is 1; else 0. Engine's thread.
  int32_t SpeechFlag() const;

  // Sets both channel triples (the windows' and the resamplers') to a layout's dialogue
  // channels. Called by the meter's parameter handler under the plug lock; no allocation.
  void SetChannelIndices(const DialogueChannelIndices& indices);

  // DIAL integrated loudness, LUFS: under DIAL-RELATIVE with less speech than
  // minimumSpeechPercent, programmeIntegrated; otherwise the live value or, while a range is
  // selected, the selection's. Any thread, no lock.
  double GetIntegratedDial() const;
  // DIAL loudness range, LU: live, or the selection's. Any thread, no lock.
  double GetLoudnessRangeDial() const;
  // Speech percentage 0..100: live, or the selection's. Any thread, no lock.
  double GetSpeechPercentage() const;

  // Whether the attached recalculation has a selection (start or end not -1). Any thread.
  bool HasSelection() const;

  // --- State (fields in this order; the engine, the meter and the recalculation use them) ---
  // Per slot: -1 no decision yet, 0 no speech, 1 speech. Only slot 0 with one or two channels.
  int32_t decisions[kSlots] = {-1, -1, -1};
  // The classifiers' states, allocated once at construction (never moved afterwards).
  std::unique_ptr<SpeechClassifier[]> classifierStates;
  // Per slot, the delayed 400 ms and 3 s windows of the squares. On cache lines of their own: a
  // block worker may push them (PushWindows) while the feeding thread writes its counters.
  alignas(64) DelayedWindowPair windows[kSlots];
  // The engine's range recalculation, set by LoudnessEngine::AttachRecalculate.
  alignas(64) VantrelRecalculate* recalculation = nullptr;
  // Percentage of measured 10 ms blocks flagged as speech (0..100).
  RelaxedValue<double> speechPercent{0.0};
  SpeechFraction speechFraction;
  // Delay of all six windows in input samples: ceil(fs x 2.048).
  int32_t lookBack = 90317;
  // (int)(fs x 0.1): the 100 ms update period.
  int32_t hop = 4410;
  // Frames processed since the last Init (the meter zeroes it on a transport jump).
  int64_t frameCount = 0;
  // DialRelativeThreshold (0..100) and DialGate == DIAL-RELATIVE, set by the meter.
  RelaxedValue<double> minimumSpeechPercent{0.0};
  RelaxedValue<bool> dialRelative{false};
  // Live DIAL integrated loudness, LUFS; -120 when there is none.
  RelaxedValue<double> dialIntegrated{-120.0};
  // The engine's ordinary integrated loudness (the selection's while a range is selected),
  // written by the meter after every block: the DIAL-RELATIVE fallback.
  RelaxedValue<double> programmeIntegrated{-120.0};
  // Live DIAL loudness range, LU (0 when there is none), and its 10th / 95th percentiles.
  RelaxedValue<double> dialRange{0.0};
  RelaxedValue<double> rangeLow{-120.0};
  RelaxedValue<double> rangeHigh{-120.0};
  // Set by the meter's state reader when it restores the DIAL results or the speech counts; the
  // engine's full reset clears it. A state saved without its graph block restores these with
  // empty histories, and the Init of the host's set-up that follows the load must not take that
  // for a new measurement. Plug lock.
  bool resultsRestored = false;
  // Speech-gated powers of the latest hop, never below 1e-12.
  double gatedPower400 = 1e-12;
  double gatedPower3s = 1e-12;
  int32_t blockIndex = 0;
  int32_t previousBlockIndex = 0;
  // Input channels (left, right, centre) whose squares feed the windows; -1 = absent.
  int32_t channelIndex[kSlots] = {0, 1, 2};
  // Channel count of the frame being processed.
  int32_t channelCount = 2;
  // The six 100 ms members.
  HistorySeries<float> dialMomentaryPowerHistory;
  HistorySeries<float> dialShortTermPowerHistory;
  HistorySeries<float> dialIntegratedHistory;
  HistorySeries<float> dialRangeHistory;
  SortedPowerSet dialRangeSet;
  HistorySeries<uint8_t> dialValidity100;
  // The powers of dialMomentaryPowerHistory above the absolute gate, from the history start
  // on: the live DIAL integrated loudness is their mean.
  GatedPowerIndex dialGatedMomentary{true};
  DialogueResamplers resamplers;

 private:
  int32_t ClassifyBlocks(int32_t channels, int32_t* out);
  void MeasureFrame(const double* squares, int32_t channels, int64_t position, bool elapsedMode, bool timeCodeMode,
                    bool paused, bool forceOverwrite, DialogueHistoryStart historyStart, const HopWindows* given);
  void EndHop(int32_t channels, int64_t position, bool elapsedMode, bool timeCodeMode, bool paused,
              bool forceOverwrite, DialogueHistoryStart historyStart, const HopWindows& hopWindows);
  bool DecisionsKnown(int32_t channels) const;
};
