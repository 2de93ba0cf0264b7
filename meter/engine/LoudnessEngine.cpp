/*
 * Turns audio frames into loudness, true-peak and range readings and into per-block histories.
 * ProcessFrame filters and weights one frame, pushes the summed power into two running windows
 * and, at the end of a 10 ms or 100 ms period, passes the window means to Tick10ms or Tick100ms.
 * The ticks derive the block index from position, which may jump between frames, so a block can be
 * written a second time; its old contribution then has to leave the running sums before the new
 * one enters. After a restart the tick counters tell whether the windows have settled, and the
 * validity series tell which earlier blocks are worth keeping. Methods that change rates, windows
 * or histories call FinishQueuedBlocks first.
 */
#include "meter/engine/LoudnessEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "meter/engine/EngineBlockWorkers.h"
#include "meter/engine/TruePeakBlock.h"
#include "meter/engine/VantrelRecalculate.h"

namespace {

constexpr float kPowerFill = kHistoryPowerFill;
constexpr uint8_t kMeasured = static_cast<uint8_t>(BlockValidity::Measured);
constexpr uint8_t kUnsettled = static_cast<uint8_t>(BlockValidity::Unsettled);

// True for 0 and subnormal numbers (exponent field 0): they are flushed to 0 so that decaying
// filter states and window sums never run on denormals.
inline bool ExponentIsZero(double v) {
  // The mask drops sign and mantissa, so -0.0 counts as zero too. Infinities and NaN have an
  // exponent field of all ones and pass as not zero.
  return (std::bit_cast<uint64_t>(v) & 0x7ff0000000000000ull) == 0;
}

// Continuous at the floor: 1e-12 is exactly -120 dB, and 1e-7 gives -70. The comparison also sends
// 0, negative values and NaN to the floor, so log10 gets positive arguments only.
inline double PowerToLoudness(double p) { return p > 1e-12 ? 10.0 * std::log10(p) : -120.0; }
// Amplitude takes the factor 20, so its floor of 1e-6 is the same -120 dB; 0.5 gives about -6.
inline double AmplitudeToDb(double a) { return a > 1e-6 ? 20.0 * std::log10(a) : -120.0; }

// Nearest integer, halves away from 0, limited to -1 .. n - 1.
inline int64_t PercentileIndex(double x, int64_t n) {
  // The limits are applied while the value is still a double, so a result too large for int64_t
  // never reaches the cast. With n = 0 the upper limit is -1, which callers can test for.
  const double r = std::round(x);
  if (r < -1.0) return -1;
  if (r > static_cast<double>(n - 1)) return n - 1;
  return static_cast<int64_t>(r);
}

// The block index of a position: position / (int64)divisor, 0 when the divisor is below 1 or
// the quotient above 2147483646.
inline int32_t BlockIndex(int64_t position, double divisor) {
  // Truncated just as SetSampleRate truncates its periods, so index and tick agree on the block
  // size: at 22050 Hz, 220.5 becomes 220 in both. At 48 kHz a 10 ms block is 480 samples and
  // position 1000 lies in block 2.
  const int64_t d = static_cast<int64_t>(divisor);
  if (d < 1) return 0;
  const int64_t q = position / d;
  // 2147483646 is the highest index a HistorySeries accepts (kMaxLength - 1), so what is returned
  // here can be passed to SetAt and EnsureIndex.
  if (q > 2147483646 || q < 0) return 0;
  return static_cast<int32_t>(q);
}

}  // namespace

LoudnessEngine::LoudnessEngine(EngineOwner* owner) : meter(owner) {
  BuildChannelWeights(weights);
  for (int i = 0; i < kMaxChannels; ++i) {
    channelTruePeakDb[i] = -120.0;
    channelTruePeakMaxDb[i] = -120.0;
  }
  // speechFraction is given the addresses of two members of this engine, so it depends on the
  // engine staying where it was constructed.
  dialogue.speechFraction.flags = &speechHistory;
  dialogue.speechFraction.validity = &validity10;
  // Windows for the construction rate, so that frames measured before the first SetSampleRate
  // find them (the filters' working coefficients stay 0 until then: those frames measure 0).
  momentaryWindow.SetLength(static_cast<int32_t>(std::floor(momentaryMs * sampleRate * 0.001)));
  shortTermWindow.SetLength(static_cast<int32_t>(std::floor(shortTermMs * sampleRate * 0.001)));
  // Pushed once per 10 ms tick, not once per sample, so its length counts blocks and does not
  // follow the sample rate.
  peakAverageWindow.SetLength(PeakHoldRing::kSize);
  // -120 dB makes the linear floors 1e-6 for amplitude and 1e-12 for power, the same thresholds
  // that AmplitudeToDb and PowerToLoudness use.
  levels.SetAmplitudeFloor(-120.0);
  levels.SetLoudnessFloor(-120.0);
}

LoudnessEngine::~LoudnessEngine() = default;

int32_t LoudnessEngine::BlockIndexOf(double divisor) const { return BlockIndex(position, divisor); }

void LoudnessEngine::SetSampleRate(double fs) {
  // Queued blocks have to be finished before the rate, the periods and the window lengths they
  // depend on change.
  FinishQueuedBlocks();
  sampleRate = fs;
  period100 = static_cast<int32_t>(fs) / 10;
  period10 = static_cast<int32_t>(fs) / 100;
  momentaryWindow.Reserve(static_cast<int32_t>(std::floor(std::max(momentaryMs, kMaxMomentaryMs) * fs * 0.001)) + 1);
  shortTermWindow.Reserve(static_cast<int32_t>(std::floor(std::max(shortTermMs, kMaxShortTermMs) * fs * 0.001)) + 1);
  momentaryWindow.SetLength(static_cast<int32_t>(std::floor(momentaryMs * fs * 0.001)));
  shortTermWindow.SetLength(static_cast<int32_t>(std::floor(shortTermMs * fs * 0.001)));
  peakAverageWindow.SetLength(PeakHoldRing::kSize);
  peakHold.Restart();
  for (ChannelFilterState& f : channelFilters) f.SetRate(fs);
}

void LoudnessEngine::SetEcoTruePeak(bool on) {
  FinishQueuedBlocks();
  // The switch takes effect from the next sample: samples already taken use the old filter.
  FlushTruePeak();
  for (TruePeakInterpolator& t : truePeakFilters) t.SetEco(on);
}

// Each channel's buffer holds kTruePeakHistory old samples followed by the pending new ones. The
// largest interpolated value of the run is folded into channelTruePeakLinear, which gathers
// several runs until Tick10ms reads and clears it.
void LoudnessEngine::FlushTruePeak() {
  const int n = truePeakPending;
  if (n == 0) return;
  // Uses the channel count the pending samples were gathered with; ProcessFrame flushes before it
  // changes that count.
  for (int i = 0; i < truePeakChannels; ++i) {
    const TruePeakInterpolator& f = truePeakFilters[i];
    const double* table = f.IsEco() ? f.EcoFilter() : f.FullFilter();
    const int taps = std::min(f.TapsPerPhase(), TruePeakInterpolator::kFullTapsPerPhase);
    double* run = truePeakSamples[i];
    const double t = TruePeakBlockMaximum(table, taps, run + kTruePeakHistory, n);
    if (t > channelTruePeakLinear[i]) channelTruePeakLinear[i] = t;
    // Moves the newest kTruePeakHistory samples to the front, so the next run's filter sees the
    // samples just before it. The two regions overlap when n is smaller than the history, hence
    // memmove and not memcpy.
    std::memmove(run, run + n, sizeof(double) * kTruePeakHistory);
  }
  truePeakPending = 0;
}

void LoudnessEngine::UpdateBlockIndex10ms() {
  previousIndex10 = index10;
  index10 = BlockIndexOf(sampleRate / 100.0);
}

void LoudnessEngine::UpdateBlockIndex100ms() {
  previousIndex100 = index100;
  index100 = BlockIndexOf(sampleRate / 10.0);
}

// Looks at the first 100 ms from the new position. If one of those blocks is not Measured, the
// flag stays set until the next jump is resolved, and the ticks then overwrite blocks during the
// settling time instead of keeping them.
void LoudnessEngine::ResolveJump() {
  jumpIndex10 = BlockIndexOf(sampleRate / 100.0);
  jumpIntoUnmeasured = false;
  const int32_t per10 = static_cast<int32_t>(sampleRate / 100.0);
  // At 48 kHz, 4800 / 480 gives 10 blocks. The guard avoids a division by 0 at rates below 100 Hz.
  const int32_t blocks = per10 >= 1 ? static_cast<int32_t>(sampleRate * 0.1 / per10) : 0;
  const int64_t length = validity10.Length();
  // Blocks past the end are not examined. They need no flag: the ticks extend the validity series
  // with Unmeasured and so find such blocks unmeasured themselves.
  for (int32_t i = 0; i < blocks && jumpIndex10 + i < length; ++i) {
    if (validity10.At(jumpIndex10 + i) != kMeasured) {
      jumpIntoUnmeasured = true;
      break;
    }
  }
  jumpPending = false;
}

void LoudnessEngine::ProcessFrame(const double* const* inputs, int frame) {
  if (blockWorkers) FinishQueuedBlocks();
  if (position < 0) position = 0;

  // Done at the first frame after a restart, not in the restart itself, so that the position
  // tested is the one measuring really resumes at.
  if (jumpPending) ResolveJump();

  // K-weighting, channel weights, sum of the weighted squares.
  const int c = std::clamp(std::min(activeChannels, layoutChannels), 0, kMaxChannels);
  const ChannelWeightRow& w = weights.Row(layoutId);
  double sum = 0.0;
  for (int i = 0; i < c; ++i) {
    ChannelFilterState& f = channelFilters[i];
    const double x = inputs[i][frame];
    BiquadState& s1 = f.stage1;
    // Two second-order sections in series, each computed from its last two inputs and outputs; the
    // output u of the first is the input of the second.
    double u = f.working1.b0 * x + f.working1.b1 * s1.x1 + f.working1.b2 * s1.x2 - f.working1.a1 * s1.y1 -
               f.working1.a2 * s1.y2;
    if (ExponentIsZero(u)) u = 0.0;
    // The older value is moved first. In the reverse order x2 would receive the new sample and the
    // sample before it would be lost.
    s1.x2 = s1.x1;
    s1.x1 = x;
    s1.y2 = s1.y1;
    s1.y1 = u;
    s1.out = u;
    BiquadState& s2 = f.stage2;
    double v = f.working2.b0 * u + f.working2.b1 * s2.x1 + f.working2.b2 * s2.x2 - f.working2.a1 * s2.y1 -
               f.working2.a2 * s2.y2;
    if (ExponentIsZero(v)) v = 0.0;
    s2.x2 = s2.x1;
    s2.x1 = u;
    s2.y2 = s2.y1;
    s2.y1 = v;
    s2.out = v;
    // The weight multiplies the amplitude before squaring, so it acts on the power by its square:
    // a weight of 2 raises the channel's power fourfold.
    const double weighted = v * w[i];
    const double p = weighted * weighted;
    channelPower[i] = p;
    sum += p;
  }

  // The dialogue part gets a way to ask for the history start, not a value; UpdateHistoryStart
  // runs when the function is called. The lambda captures nothing, so the engine travels beside it
  // as the self pointer.
  DialogueHistoryStart historyStart{[](void* self) -> int32_t {
                                      auto* e = static_cast<LoudnessEngine*>(self);
                                      e->UpdateHistoryStart();
                                      return e->historyStart100;
                                    },
                                    this};
  dialogue.ProcessFrame(channelPower, inputs, frame, c, position, elapsedMode, timeCodeMode, paused != 0,
                        jumpIntoUnmeasured, historyStart);

  momentaryWindow.Push(sum);
  shortTermWindow.Push(sum);

  // The counters start at 0, so at 48 kHz the 10 ms period ends on the frame where counter10 is
  // 479. A period of 0 (rate below 100 Hz) makes the right side -1, and no tick occurs.
  const bool end10 = static_cast<int64_t>(counter10) == static_cast<int64_t>(period10) - 1;
  const bool end100 = static_cast<int64_t>(counter100) == static_cast<int64_t>(period100) - 1;
  double p400 = 0.0;
  double p3 = 0.0;
  if (end10 || end100) {
    // Must precede the ticks: they pass the start to the histories as the minimum length to fill
    // up to.
    UpdateHistoryStart();
    if (ExponentIsZero(momentaryWindow.sum)) momentaryWindow.sum = 0.0;
    if (ExponentIsZero(shortTermWindow.sum)) shortTermWindow.sum = 0.0;
    // Divides by the full length, not by the samples held so far. A window half filled after a
    // restart therefore yields half the power, 3 dB too little, which is why the ticks distinguish
    // settled blocks from unsettled ones.
    momentaryWindow.mean = momentaryWindow.length > 0 ? momentaryWindow.sum / momentaryWindow.length : 0.0;
    shortTermWindow.mean = shortTermWindow.length > 0 ? shortTermWindow.sum / shortTermWindow.length : 0.0;
    // The factor is applied to the power itself, so histories, gates and readings share one scale
    // and PowerToLoudness needs no offset.
    p400 = kLoudnessPowerFactor * momentaryWindow.mean;
    p3 = kLoudnessPowerFactor * shortTermWindow.mean;
  }

  // True peak of the unweighted input (gathered, evaluated in runs; see FlushTruePeak).
  if (c != truePeakChannels) {
    // The pending samples belong to the old channel count, and FlushTruePeak loops over
    // truePeakChannels, so the flush comes before the new count is stored.
    FlushTruePeak();
    truePeakChannels = c;
  }
  for (int i = 0; i < c; ++i) truePeakSamples[i][kTruePeakHistory + truePeakPending] = inputs[i][frame];
  // The end of a 10 ms block forces a flush even of a partly filled run; otherwise the block's
  // last samples would count towards the next block's peak.
  if (++truePeakPending == kTruePeakBatch || end10) FlushTruePeak();

  // When both periods end on one frame, the 10 ms tick goes first: it raises truePeakMax, from
  // which UpdateIntegrated then forms plr.
  if (end10) Tick10ms(p400, p3, c);
  if (end100) Tick100ms(p400, p3);

  // Counted after the ticks, so a tick sees the number of ticks completed before it. The first
  // sees 0, and ticks100 >= 30 first holds on the 31st, after 3 s.
  if (end100) ++ticks100;
  if (end10) ++ticks10;
  // Tests with >= because SetSampleRate changes the periods but leaves the counters: a counter at
  // 450 from 48 kHz meets a period of 441 at 44.1 kHz and has to return to 0.
  if (++counter10 >= static_cast<uint64_t>(std::max(period10, 0))) counter10 = 0;
  if (++counter100 >= static_cast<uint64_t>(std::max(period100, 0))) counter100 = 0;
}

// Takes the two powers computed by ProcessFrame, publishes the current levels and maxima, then
// decides whether the block at index10 gets these values or keeps those of an earlier pass.
void LoudnessEngine::Tick10ms(double p400, double p3, int channels) {
  const double m = PowerToLoudness(p400);
  const double s = PowerToLoudness(p3);
  momentary = m;
  shortTerm = s;
  if (m > momentaryMax) momentaryMax = m;
  if (s > shortTermMax) shortTermMax = s;

  double q = 0.0;
  double channelDb[kMaxChannels];
  // Runs over kMaxChannels, not over the channels in use. A channel that has dropped out has a
  // linear peak of 0 and so falls back to -120 dB instead of showing its last value.
  for (int i = 0; i < kMaxChannels; ++i) {
    const double a = channelTruePeakLinear[i];
    q = std::max(q, a);
    const double db = AmplitudeToDb(a);
    channelDb[i] = db;
    channelTruePeakDb[i] = db;
    if (db > channelTruePeakMaxDb[i]) channelTruePeakMaxDb[i] = db;
    channelTruePeakLinear[i] = 0.0;
  }
  const double tp = AmplitudeToDb(q);
  truePeak = tp;
  if (tp > truePeakMax) truePeakMax = tp;

  // Short-term realtime peak level: the 1.5 s peak hold averaged over 1.5 s.
  peakHold.Push(std::fabs(q));
  peakAverageWindow.Push(peakHold.maximum);
  if (ExponentIsZero(peakAverageWindow.sum)) peakAverageWindow.sum = 0.0;
  // The divisor is fixed, so the average reads low until the window has filled after a restart.
  peakAverageWindow.mean = peakAverageWindow.sum / PeakHoldRing::kSize;
  const double r = AmplitudeToDb(peakAverageWindow.mean);
  const double st = shortTerm;
  // Both levels must lie above -70 dB, or the difference would compare signal with silence. A peak
  // level of -8 over a short-term loudness of -20 gives 12; a negative difference counts as 0.
  psr = (r > -70.0 && st > -70.0) ? std::max(0.0, r - st) : 0.0;

  previousIndex10 = index10;
  index10 = BlockIndexOf(sampleRate / 100.0);
  // Extends the validity series with Unmeasured before it is read below. Without this, At on a
  // block whose chunk does not exist yet would return 0, which is the code for Unsettled.
  validity10.EnsureIndex(historyStart10, index10);

  const uint8_t speech = dialogue.SpeechFlag() != 0 ? 1 : 0;
  const uint8_t pausedFlag = paused != 0 ? 1 : 0;
  auto writeBlock = [&]() {
    momentaryHistory.SetAt(historyStart10, index10, static_cast<float>(m), -120.0f);
    shortTermHistory.SetAt(historyStart10, index10, static_cast<float>(s), -120.0f);
    truePeakHistory.SetAt(historyStart10, index10, static_cast<float>(tp), -120.0f);
    psrHistory.SetAt(historyStart10, index10, static_cast<float>(psr.Get()), 0.0f);
    pausedHistory.SetAt(historyStart10, index10, pausedFlag, 1);
    speechHistory.SetAt(historyStart10, index10, speech, 0);
    channelPeaks.Write(historyStart10, index10, channelDb, channels);
  };

  // Without a time line to return to, each block is written and marked Measured, and there are no
  // earlier values to report as previous.
  if (!elapsedMode && !timeCodeMode) {
    writeBlock();
    validity10.Set(index10, kMeasured);
    previousShortTerm = -120.0f;
    previousPsr = 0.0f;
    previousTruePeak = -120.0f;
    previousShortTermValid = previousPsrValid = previousTruePeakValid = false;
  } else {
    const uint8_t validity = validity10.At(index10);
    const bool measured = validity == kMeasured;
    // Has to run before writeBlock, which overwrites the very elements read here. The value counts
    // as valid only when the block was Measured.
    auto previous = [&](const FloatHistorySeries& series, float fill, float& value, bool& valid) {
      if (index10 < series.Length() && index10 >= historyStart10) {
        value = series.At(index10);
        valid = measured;
      } else {
        value = fill;
        valid = false;
      }
    };
    previous(shortTermHistory, -120.0f, previousShortTerm, previousShortTermValid);
    previous(psrHistory, 0.0f, previousPsr, previousPsrValid);
    previous(truePeakHistory, -120.0f, previousTruePeak, previousTruePeakValid);

    // Returning to a measured passage keeps its values for 300 blocks, because the restarted
    // windows would give lower ones. After a jump back to 10 s, blocks 1000 to 1299 stay as they
    // are and block 1300 is the first to be rewritten.
    const bool rewrite = ticks10 >= 300 || !measured || jumpIntoUnmeasured;
    if (rewrite) {
      // A block measured before gets a new speech flag: the running count follows. (A block
      // that keeps its earlier values keeps its flag, and so does the count.)
      if (index10 < speechHistory.Length() && measured) {
        dialogue.speechFraction.Replace(speechHistory.At(index10), speech);
        dialogue.speechPercent = dialogue.speechFraction.percent;
      }
      writeBlock();
    }
    // A kept block stays Measured. A block overwritten before the windows settled becomes
    // Unsettled, even if it was Measured before, so a later pass treats it as not measured and
    // replaces it.
    if (ticks10 >= 300)
      validity10.Set(index10, kMeasured);
    else if (!measured || jumpIntoUnmeasured)
      validity10.Set(index10, kUnsettled);
  }

  // Speech percentage over the whole 10 ms history.
  UpdateSpeechPercentage();
}

void LoudnessEngine::Tick100ms(double measuredP400, double p3) {
  // A gating block is a whole 400 ms window: while the momentary window is still filling after
  // a restart its power stands for less audio than the window, so the block is recorded as
  // unmeasured power and stays out of the integrated loudness (live and over ranges).
  const double p400 = momentaryWindow.fill >= momentaryWindow.length ? measuredP400 : 0.0;
  previousIndex100 = index100;
  index100 = BlockIndexOf(sampleRate / 10.0);
  validity100.EnsureIndex(historyStart100, index100);

  // Whether this block's powers enter the gating (false when a settled block keeps its
  // earlier values during the first 3 s after a restart).
  bool written = true;
  if (!elapsedMode && !timeCodeMode) {
    if (paused) {
      // Written through gatedMomentary, not directly: SetAt on a series leaves Rewrites()
      // unchanged, so an index kept over the history would have no sign of the change.
      gatedMomentary.SetAt(momentaryPowerHistory, historyStart100, index100, kPowerFill, kPowerFill);
      shortTermPowerHistory.SetAt(historyStart100, index100, kPowerFill, kPowerFill);
    } else {
      // The floor comes after the conversion to float, so the history holds no power below 1e-12.
      // A block cut to 0 above because its window was still filling is stored as that fill.
      gatedMomentary.SetAt(momentaryPowerHistory, historyStart100, index100, std::max(static_cast<float>(p400), kPowerFill), kPowerFill);
      shortTermPowerHistory.SetAt(historyStart100, index100, static_cast<float>(p3), kPowerFill);
      validity100.Set(index100, kMeasured);
    }
    previousMomentaryPower = previousShortTermPower = 0.0f;
    previousMomentaryPowerValid = previousShortTermPowerValid = false;
  } else {
    const uint8_t validity = validity100.At(index100);
    const bool measured = validity == kMeasured;
    auto previous = [&](const FloatHistorySeries& series, float& value, bool& valid) {
      if (index100 < series.Length() && index100 >= historyStart100) {
        value = series.At(index100);
        valid = measured;
      } else {
        value = kPowerFill;
        valid = false;
      }
    };
    previous(momentaryPowerHistory, previousMomentaryPower, previousMomentaryPowerValid);
    previous(shortTermPowerHistory, previousShortTermPower, previousShortTermPowerValid);
    if (paused) {
      gatedMomentary.SetAt(momentaryPowerHistory, historyStart100, index100, kPowerFill, kPowerFill);
      shortTermPowerHistory.SetAt(historyStart100, index100, kPowerFill, kPowerFill);
    } else {
      // Near position 0 the windows are short of audio because there is none earlier, so those
      // blocks count as settled. At 48 kHz this covers positions below 144000; elsewhere 30
      // completed ticks are needed.
      const int64_t settle = static_cast<int64_t>(3.0 * sampleRate);
      const bool fresh = position < settle || ticks100 >= 30;
      written = fresh || !measured || jumpIntoUnmeasured;
      if (written) {
        gatedMomentary.SetAt(momentaryPowerHistory, historyStart100, index100, std::max(static_cast<float>(p400), kPowerFill), kPowerFill);
        shortTermPowerHistory.SetAt(historyStart100, index100, static_cast<float>(p3), kPowerFill);
      }
      if (fresh)
        validity100.Set(index100, kMeasured);
      else if (!measured || jumpIntoUnmeasured)
        validity100.Set(index100, kUnsettled);
    }
  }

  // Stored before UpdateIntegrated and UpdateLoudnessRange run below, so the entry at index100
  // holds the values reached before this block's own power was counted.
  integratedHistory.SetAt(historyStart100, index100, static_cast<float>(integrated.Get()), -120.0f);
  rangeHistory.SetAt(historyStart100, index100, static_cast<float>(loudnessRange.Get()), 0.0f);

  if (paused) return;
  // A block that keeps its earlier values is already in the sums. Counting it again would first
  // remove its old power and then add one from a window not yet settled.
  if (written) UpdateIntegrated(p400);
  // A short-term power counts for the loudness range once its window is whole: from the block
  // ending 3 s after a restart on (the block that keeps its earlier values keeps its place).
  if (written && shortTermWindow.fill >= shortTermWindow.length) UpdateLoudnessRange(p3);
}

// Replaces one block's share in the running sums, derives the relative gate from their mean, and
// has the sorted powers summed above that gate. This avoids a pass over the whole history at each
// tick.
void LoudnessEngine::UpdateIntegrated(double p400) {
  bool changed = false;
  if (previousMomentaryPowerValid && previousMomentaryPower >= kAbsoluteGatePower) {
    // Repeated adding and subtracting leaves rounding errors; the limit keeps the sum from ending
    // slightly below 0.
    integratedSum = std::max(0.0, integratedSum - previousMomentaryPower);
    integratedCount = std::max(0.0, integratedCount - 1.0);
    changed = true;
  }
  if (p400 >= kAbsoluteGatePower) {
    // Added as float because the history stores the float. When the block is measured again,
    // exactly the amount added here is subtracted.
    integratedSum += static_cast<float>(p400);
    integratedCount += 1.0;
    changed = true;
  }
  // Whenever a block enters or leaves the sums the relative gate moves, and blocks already in
  // the history can cross it either way (a quiet block lowers it and takes in earlier ones),
  // so the gated mean is taken afresh even when the new block itself lies under the gate.
  if (!changed) return;
  // The gate is a factor on the mean power: with a gateFactor of 0.1, a mean of 0.01 (-20 dB) puts
  // the gate at 0.001 (-30 dB).
  const double gate = integratedCount > 0.0 ? integratedSum / integratedCount * gateFactor : 0.0;

  // Mean of every block above both gates, from the history start to the end.
  gatedMomentary.Sync(momentaryPowerHistory, historyStart100);
  const SortedPowerSet::Tally gated = gatedMomentary.TallyAbove(static_cast<float>(gate));
  const double total = gated.sum;
  const int64_t count = gated.count;
  // With no block above the gate the mean is 0, which PowerToLoudness turns into -120.
  const float mean = count > 0 ? static_cast<float>(total / static_cast<double>(count)) : 0.0f;
  const double value = PowerToLoudness(mean);
  integrated = value;
  plr = std::max(0.0, truePeakMax.Get() - value);
}

void LoudnessEngine::UpdateLoudnessRange(double p3) {
  bool changed = false;
  if (previousShortTermPowerValid && previousShortTermPower >= kAbsoluteGatePower) {
    rangeSum = std::max(0.0, rangeSum - previousShortTermPower);
    rangeCount = std::max(0.0, rangeCount - 1.0);
    // Erased by value, so it has to be the same float that was inserted. Both the history and
    // Insert get static_cast<float>(p3).
    rangeSet.Erase(previousShortTermPower);
    changed = true;
  }
  if (p3 >= kAbsoluteGatePower) {
    rangeCount += 1.0;
    rangeSum += static_cast<float>(p3);
    rangeSet.Insert(static_cast<float>(p3));
    changed = true;
  }
  // As for the integrated loudness: the gate moves with every window in or out, so the
  // percentiles are looked up again even when the new window lies under it.
  if (!changed) return;
  const double gate = rangeCount > 0.0 ? rangeSum / rangeCount * kRangeRelativeGate : 0.0;

  const int64_t n = rangeSet.Size();
  // With no window in the set, the range readings keep their last values.
  if (n == 0) return;
  // c is the position of the lowest power that reaches the gate, and never one below 1e-7 (-70 dB)
  // unless the next line moves it back to the last element.
  int64_t c = rangeSet.LowerBound(std::max(static_cast<float>(gate), 1e-7f));
  if (c >= n) c = n - 1;
  // The 10th and 95th percentiles of the elements from c to n - 1, written as weighted sums: c +
  // 0.1 (n - 1 - c) equals 0.1 (n - 1) + 0.9 c. With n = 101 and c = 20 the indexes are 28 and 96.
  const int64_t low = PercentileIndex(0.1 * static_cast<double>(n - 1) + 0.9 * static_cast<double>(c), n);
  const int64_t high =
      PercentileIndex(0.95 * static_cast<double>(n - 1) + 0.050000000000000044 * static_cast<double>(c), n);
  if (c < 0 || low < 0 || high < 0) return;
  const double lowDb = PowerToLoudness(static_cast<double>(rangeSet[low]));
  const double highDb = PowerToLoudness(static_cast<double>(rangeSet[high]));
  rangeLow = lowDb;
  rangeHigh = highDb;
  loudnessRange = highDb - lowDb;
}

// ---- histories --------------------------------------------------------------------------

void LoudnessEngine::SetHistoryFirst10(int64_t first) {
  momentaryHistory.SetFirst(first);
  shortTermHistory.SetFirst(first);
  truePeakHistory.SetFirst(first);
  psrHistory.SetFirst(first);
  pausedHistory.SetFirst(first);
  speechHistory.SetFirst(first);
  validity10.SetFirst(first);
  // Remembered so that UpdateHistoryStart, which runs at each period end, touches the series only
  // when the start has moved.
  appliedFirst10 = first;
}

void LoudnessEngine::SetHistoryFirst100(int64_t first) {
  momentaryPowerHistory.SetFirst(first);
  shortTermPowerHistory.SetFirst(first);
  integratedHistory.SetFirst(first);
  rangeHistory.SetFirst(first);
  validity100.SetFirst(first);
  dialogue.SetHistoryStart(first);
  appliedFirst100 = first;
}

// In time code mode the start is the earliest block reached, since a recording may begin hours
// into the time line; otherwise it is 0.
void LoudnessEngine::UpdateHistoryStart() {
  if (timeCodeMode) {
    const int32_t b = BlockIndexOf(sampleRate / 100.0);
    const int32_t a = BlockIndexOf(sampleRate / 10.0);
    if (!historyStartKnown) {
      // A first frame at one hour sets the 10 ms start to 360000 and the 100 ms start to 36000;
      // the blocks below hold fill.
      historyStart10 = b;
      historyStart100 = a;
      historyStartKnown = true;
    } else if (b < historyStart10) {
      historyStart10 = b;
    } else if (a < historyStart100) {
      historyStart100 = a;
    }
  } else {
    historyStart10 = 0;
    historyStart100 = 0;
    historyStartKnown = true;
  }
  const int64_t s10 = std::max(historyStart10, 0);
  const int64_t s100 = std::max(historyStart100, 0);
  if (s10 != appliedFirst10) SetHistoryFirst10(s10);
  if (s100 != appliedFirst100) SetHistoryFirst100(s100);
}

// Changes the series' first indexes only. historyStart10 and historyStart100 keep their values,
// and the next UpdateHistoryStart applies those again if they differ.
void LoudnessEngine::SetHistoryStart(int64_t start10, int64_t start100) {
  FinishQueuedBlocks();
  SetHistoryFirst10(std::max<int64_t>(start10, 0));
  SetHistoryFirst100(std::max<int64_t>(start100, 0));
}

int64_t LoudnessEngine::HistoryLength10ms() const {
  // A tick writes the series one after another, so their lengths can differ for a moment. The
  // smallest is the length up to which each of them has a value.
  return std::min({momentaryHistory.Length(), shortTermHistory.Length(), truePeakHistory.Length(),
                   psrHistory.Length(), pausedHistory.Length(), speechHistory.Length(), validity10.Length()});
}

int64_t LoudnessEngine::HistoryLength100ms() const {
  return std::min({momentaryPowerHistory.Length(), shortTermPowerHistory.Length(), integratedHistory.Length(),
                   rangeHistory.Length(), validity100.Length()});
}

// Keeps the ticks from mapping memory within the reserved time. Series capacity comes in chunks of
// 65536: one hour, 360000 blocks plus 1792, takes 6 chunks for pausedHistory. A failed reservation
// is not reported; the series then maps chunks as they are reached.
void LoudnessEngine::ReserveHistories(int64_t blocks100, int64_t blocks10) {
  dialogue.ReserveHistories(blocks100);
  rangeSet.Reserve(blocks100 + 1536);
  gatedMomentary.Reserve(blocks100 + 4096);
  pausedHistory.Reserve(blocks10 + 1792);
  validity10.Reserve(blocks10 + 2048);
  shortTermHistory.Reserve(blocks10 + 2304);
  momentaryHistory.Reserve(blocks10 + 2560);
  truePeakHistory.Reserve(blocks10 + 2816);
  psrHistory.Reserve(blocks10 + 3328);
  channelPeaks.Reserve(blocks10 + 3328);
  speechHistory.Reserve(blocks10 + 3584);
  validity100.Reserve(blocks100 + 3840);
  momentaryPowerHistory.Reserve(blocks100 + 4096);
  shortTermPowerHistory.Reserve(blocks100 + 4352);
  integratedHistory.Reserve(blocks100 + 4608);
  rangeHistory.Reserve(blocks100 + 4864);
}

// Sets exact lengths, so it shortens as well as extends; ClearMeasurement empties the histories
// with 0, 0. Added blocks read as paused and unmeasured.
void LoudnessEngine::PadHistories(int64_t blocks100, int64_t blocks10) {
  FinishQueuedBlocks();
  dialogue.PadHistories(blocks100);
  pausedHistory.Resize(blocks10, 1);
  validity10.Resize(blocks10, static_cast<uint8_t>(BlockValidity::Unmeasured));
  shortTermHistory.Resize(blocks10, -120.0f);
  momentaryHistory.Resize(blocks10, -120.0f);
  truePeakHistory.Resize(blocks10, -120.0f);
  psrHistory.Resize(blocks10, -120.0f);
  speechHistory.Resize(blocks10, 0);
  validity100.Resize(blocks100, static_cast<uint8_t>(BlockValidity::Unmeasured));
  momentaryPowerHistory.Resize(blocks100, kPowerFill);
  shortTermPowerHistory.Resize(blocks100, kPowerFill);
  integratedHistory.Resize(blocks100, -120.0f);
  rangeHistory.Resize(blocks100, 0.0f);
  rangeSet.Resize(blocks100, kPowerFill);
}

// ---- readouts and control -----------------------------------------------------------------

double LoudnessEngine::GetReadout(int32_t id) const {
  // The lookup comes first: an id without an entry returns 0 and is never used as an index into
  // readouts.
  const EngineReadout* readout = FindEngineReadout(id);
  if (!readout) return 0.0;
  const VantrelRecalculate* r = recalculation;
  // With a selection the stored range result is shown, unless the entry has a liveWhileSelected
  // function and it returns true. An entry without one follows the selection.
  if (r && r->HasSelection() && !(readout->liveWhileSelected && readout->liveWhileSelected(*this)))
    return r->readouts[id].load();
  return readout->live(*this);
}

// Zeroing the counters makes the next block begin at the restart frame and starts the 3 s settling
// time again. Histories, sums and maxima are not touched.
void LoudnessEngine::RestartRunningState() {
  momentaryWindow.Restart();
  shortTermWindow.Restart();
  peakAverageWindow.Restart();
  peakHold.Restart();
  counter100 = counter10 = ticks100 = ticks10 = 0;
  jumpPending = true;
}

void LoudnessEngine::Reset() {
  PlugMutexLock lock;
  // Without an owner there is no mutex to take, and the engine is cleared unlocked.
  if (meter) lock.Acquire(meter->GetPlugMutex());
  if (recalculation) {
    // The worker reads the histories through pointers, so it has to finish before ClearMeasurement
    // empties them.
    recalculation->WaitForWorker();
    if (recalculation->HasSelection()) recalculation->ClearSelection();
  }
  ClearMeasurement();
}

// Takes no lock itself; Reset acquires the owner's plug mutex before calling it.
void LoudnessEngine::ClearMeasurement() {
  FinishQueuedBlocks();
  PadHistories(0, 0);
  // A new measurement: the Init of RestartWindows below restarts the DIAL results too.
  dialogue.resultsRestored = false;
  channelPeaks.Clear();
  measurementResets = measurementResets.Get() + 1;
  // A range request made meanwhile by a thread without the plug lock (an export) may have
  // begun reading the histories being emptied: its generation ends here, so it stores nothing.
  // A request after this point reads the emptied histories only.
  if (recalculation) recalculation->CancelWithoutWaiting();
  for (int i = 0; i < kMaxChannels; ++i) {
    channelTruePeakLinear[i] = 0.0;
    channelTruePeakDb[i] = -120.0;
    channelTruePeakMaxDb[i] = -120.0;
  }
  for (TruePeakInterpolator& t : truePeakFilters) t.Reset();
  // Clears the kept history samples as well, or the tail of the old signal would enter the first
  // interpolated peaks of the new measurement.
  std::memset(truePeakSamples, 0, sizeof(truePeakSamples));
  truePeakPending = 0;
  truePeak = -120.0;
  momentary = shortTerm = momentaryMax = shortTermMax = truePeakMax = integrated = -120.0;
  psr = plr = rangeLow = rangeHigh = loudnessRange = 0.0;
  integratedSum = integratedCount = rangeSum = rangeCount = 0.0;
  RestartRunningState();
  // position is not reset here, so the indexes are taken from where it stands, not set to 0.
  index10 = BlockIndexOf(sampleRate / 100.0);
  index100 = BlockIndexOf(sampleRate / 10.0);
  historyStart10 = historyStart100 = 0;
  // Lets time code mode take its start from the next block measured instead of keeping the old
  // one.
  historyStartKnown = false;
  appliedFirst10 = appliedFirst100 = -1;  // every series gets its first index again
  RestartWindows();
  if (meter) {
    meter->SetParameterValue(kEngineParamTimeCodeOffset, 0.0);
    meter->SetParameterValue(kEngineParamSampleRate, meter->GetSampleRate());
    meter->SetParameterValue(kEngineParamSelectionStart, -1.0);
    meter->SetParameterValue(kEngineParamSelectionEnd, -1.0);
  }
}

void LoudnessEngine::RestartWindows() {
  // Restarts filters, windows and dialogue, but leaves this engine's own histories, integrated
  // sums and maxima, so measuring can continue at another position.
  FinishQueuedBlocks();
  for (ChannelFilterState& f : channelFilters) f.SetRate(sampleRate);
  RestartRunningState();
  dialogue.Init(static_cast<int32_t>(sampleRate));
}

// Lengths beyond the parameters' ranges are limited to them, so the rings reserved at the
// sample-rate change always suffice (no allocation, no overflowing length).
void LoudnessEngine::SetMomentaryWindow(int32_t ms) {
  FinishQueuedBlocks();
  momentaryMs = std::clamp(ms, 0, kMaxMomentaryMs);
  // 400 ms at 48 kHz gives 19200 samples. A setting of 0 gives length 0, for which ProcessFrame
  // uses a mean of 0 instead of dividing.
  momentaryWindow.SetLength(static_cast<int32_t>(std::floor(momentaryMs * sampleRate * 0.001)));
}

void LoudnessEngine::SetShortTermWindow(int32_t ms) {
  FinishQueuedBlocks();
  shortTermMs = std::clamp(ms, 0, kMaxShortTermMs);
  shortTermWindow.SetLength(static_cast<int32_t>(std::floor(shortTermMs * sampleRate * 0.001)));
}

void LoudnessEngine::AttachRecalculate(VantrelRecalculate* recalc) {
  recalculation = recalc;
  dialogue.recalculation = recalc;
  if (!recalc) return;
  // The results objects receive pointers to the engine's own series, not copies, so the engine has
  // to exist for as long as the recalculation reads them.
  RangeResults& r = recalc->results;
  r.shortTermHistory = &shortTermHistory;
  r.momentaryHistory = &momentaryHistory;
  r.truePeakHistory = &truePeakHistory;
  r.psrHistory = &psrHistory;
  r.momentaryPowerHistory = &momentaryPowerHistory;
  r.shortTermPowerHistory = &shortTermPowerHistory;
  r.channelPeaks = &channelPeaks;
  DialRangeResults& d = recalc->dialResults;
  d.dialMomentaryPowerHistory = &dialogue.dialMomentaryPowerHistory;
  d.dialShortTermPowerHistory = &dialogue.dialShortTermPowerHistory;
  d.dialIntegratedHistory = &dialogue.dialIntegratedHistory;
  d.dialRangeHistory = &dialogue.dialRangeHistory;
  d.dialValidity100 = &dialogue.dialValidity100;
  d.speechHistory = &speechHistory;
}

double LoudnessEngine::ShownChannelTruePeakMaxDb(int channel) const {
  if (channel < 0 || channel >= kMaxChannels) return -120.0;
  const VantrelRecalculate* r = recalculation;
  // A selection that covers everything shows the live maximum, which goes on rising with the
  // measurement; a partial one shows its own.
  if (r && r->HasSelection() && !r->results.coversAll.load()) return r->results.channelTruePeakMax[channel].load();
  return channelTruePeakMaxDb[channel].Get();
}

void LoudnessEngine::RecalculateSelectionNow(int32_t start, int32_t end) {
  if (recalculation) recalculation->Request(start, end, gateFactor, false);
}

void LoudnessEngine::UpdateSpeechPercentage() {
  const int64_t length = speechHistory.Length();
  // Limits the start to the existing blocks: start 360000 with length 360500 gives the range
  // 360000 to 360499. An empty history gives 0 to -1, a range without elements.
  const int64_t first = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(historyStart10, -1), length - 1));
  dialogue.speechFraction.SetRange(first, length - 1);
  dialogue.speechFraction.Update();
  dialogue.speechPercent = dialogue.speechFraction.percent;
}

void LoudnessEngine::SyncGatingIndexes() {
  // The same Sync that UpdateIntegrated makes before its tally, here for the dialogue powers too.
  // Both series are indexed by 100 ms block, so both take historyStart100.
  gatedMomentary.Sync(momentaryPowerHistory, historyStart100);
  dialogue.dialGatedMomentary.Sync(dialogue.dialMomentaryPowerHistory, historyStart100);
}
