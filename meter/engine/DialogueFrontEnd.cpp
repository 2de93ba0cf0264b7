#include "meter/engine/DialogueFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "meter/engine/VantrelRecalculate.h"

namespace {

// 10^(-0.0691): the -0.691 dB of the loudness formula, so 10 log10 of a power is LUFS.
constexpr double kLoudnessFactor = 0.8529037030705663;
// The absolute gate, -70 LUFS.
constexpr double kAbsoluteGate = 1e-7;
constexpr float kAbsoluteGateF = 1e-7f;

// Zero and subnormal values read as 0.
inline double FlushTiny(double x) {
  return std::fabs(x) < 2.2250738585072014e-308 ? 0.0 : x;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DelayedWindowPair

DelayedWindowPair::~DelayedWindowPair() { std::free(ring); }

void DelayedWindowPair::Configure(int32_t newLength400, int32_t newLength3s, int32_t newDelay) {
  if (newLength400 < 0) newLength400 = 0;
  if (newLength3s < 0) newLength3s = 0;
  if (newDelay < 0) newDelay = 0;
  if (newLength400 > newLength3s) std::swap(newLength400, newLength3s);
  const int64_t wanted = (int64_t)newLength3s + newDelay + 1;
  if (wanted > 2147483647) throw std::bad_alloc();
  if (wanted > capacity) {
    double* grown = static_cast<double*>(std::calloc((size_t)wanted, sizeof(double)));
    if (!grown) {
      length400 = length3s = delay = 0;
      slots = 0;
      Restart();
      throw std::bad_alloc();
    }
    std::free(ring);
    ring = grown;
    capacity = (int32_t)wanted;
  }
  length400 = newLength400;
  length3s = newLength3s;
  delay = newDelay;
  slots = (int32_t)wanted;
  Restart();
}

void DelayedWindowPair::Restart() {
  // The ring keeps its old contents: Push only ever reads slots written since the restart (a
  // sum gains a value once more than `delay` were pushed and loses one once its window is
  // full), so a restart on the audio thread costs nothing.
  position = 0;
  fill = 0;
  zeroRun = 0;
  sum400 = sum3s = 0.0;
  mean400 = mean3s = 0.0;
}

// ---------------------------------------------------------------------------------------------
// SpeechFraction

void SpeechFraction::Replace(int oldFlag, int newFlag) {
  double count = speechCount - (oldFlag != 0 ? 1.0 : 0.0) + (newFlag != 0 ? 1.0 : 0.0);
  speechCount = count < 0.0 ? 0.0 : count;
  percent = blockCount > 0.0 ? speechCount / blockCount * 100.0 : 0.0;
}

void SpeechFraction::Update() {
  if (!changed) return;
  const int64_t length = flags ? flags->Length() : 0;
  auto flagAt = [&](int64_t j) -> bool { return j >= 0 && j < length && flags->At(j) != 0; };
  if (first == previousFirst) {
    if (last > previousLast) {
      for (int64_t j = previousLast + 1; j <= last; ++j) {
        blockCount += 1.0;
        if (flagAt(j)) speechCount += 1.0;
      }
    } else if (last < previousLast) {
      for (int64_t j = last + 1; j <= previousLast; ++j) {
        blockCount = std::max(0.0, blockCount - 1.0);
        if (flagAt(j)) speechCount = std::max(0.0, speechCount - 1.0);
      }
    }
  } else {
    blockCount = 0.0;
    speechCount = 0.0;
    for (int64_t j = first; j <= last; ++j) {
      blockCount += 1.0;
      if (flagAt(j)) speechCount += 1.0;
    }
  }
  percent = blockCount > 0.0 ? speechCount / blockCount * 100.0 : 0.0;
  previousFirst = first;
  previousLast = last;
  changed = false;
}

void SpeechFraction::Clear() {
  percent = 0.0;
  speechCount = 0.0;
  blockCount = 0.0;
  previousFirst = -1;
  previousLast = -1;
  first = 0;
  last = 0;
  changed = false;
}

void SpeechFraction::SetRange(int64_t newFirst, int64_t newLast) {
  if (newFirst != first || newLast != last) {
    first = newFirst;
    last = newLast;
    changed = true;
  }
}

// ---------------------------------------------------------------------------------------------
// DialogueResamplers

DialogueResamplers::DialogueResamplers() {
  for (SincResampler& r : resamplers) {
    r.SetMode(true, 1, 38, 19);
    r.SetFilter(1.0f, 0.707f);
    r.SetRates(44100.0, (double)SpeechClassifier::kSampleRate);
  }
}

void DialogueResamplers::TapsForRate(int32_t fs, int32_t& taps, int32_t& phases) {
  switch (fs) {
    case 22050: taps = 22; phases = 11; return;
    case 32000: taps = 26; phases = 13; return;
    case 44100: taps = 34; phases = 17; return;
    case 48000: taps = 38; phases = 19; return;
    case 88200: taps = 72; phases = 36; return;
    case 96000: taps = 76; phases = 38; return;
    case 192000: taps = 104; phases = 52; return;
    default: break;
  }
  const double scaled = std::ceil((double)fs * 38.0 / 48000.0);
  const int32_t t = scaled > 1e6 ? 1000000 : (scaled < 0.0 ? 0 : (int32_t)scaled);
  taps = 2 * (t / 2);
  phases = taps / 2;
}

void DialogueResamplers::SetRate(int32_t fs) {
  hopCounter = 0;
  prepared = 0;
  filled = 0;
  blockFill = 0;
  for (int k = 0; k < 3; ++k) {
    inputPointers[k] = nullptr;
    preparedEach[k] = 0;
  }
  cycleChannels = 0;
  if (fs != inputRate || tapCount == 0) {
    inputRate = fs;
    hop = (int32_t)(fs * 0.1);
    int32_t taps = 0;
    int32_t phases = 0;
    TapsForRate(fs, taps, phases);
    tapCount = taps;
    for (int k = 0; k < 3; ++k) {
      SincResampler& r = resamplers[k];
      r.SetMode(true, 1, taps, phases);
      r.SetFilter(1.0f, 0.707f);
      r.SetRates((double)fs, (double)detectorRate);
      // One silent cycle builds the filter bank and sizes the input buffer here, so that the
      // first frames on the audio thread find them ready (a rate change comes from the sample
      // rate reset, not from the audio path). The block buffer is scratch until the next Feed.
      r.Reset();
      double* input = nullptr;
      const int32_t n = r.PrepareInput(kRequest, &input);
      if (input && n > 0) {
        std::memset(input, 0, (size_t)n * sizeof(double));
        r.ProduceOutput(blocks[k], n, kRequest);
      }
    }
  }
  for (SincResampler& r : resamplers) r.Reset();
}

bool DialogueResamplers::OpenCycle(int32_t channels) {
  const int running = channels >= 3 ? 3 : 1;
  // Never ask for more output than the block has room for, so that a short cycle can never
  // push a later one past the end of the block.
  const int32_t room = blockLength - blockFill;
  requestedOutput = std::min(request, room);
  cycleChannels = running;
  for (int k = 0; k < 3; ++k) {
    inputPointers[k] = nullptr;
    preparedEach[k] = 0;
  }
  for (int k = 0; k < running; ++k) {
    double* pointer = nullptr;
    const int32_t n = resamplers[k].PrepareInput(requestedOutput, &pointer);
    preparedEach[k] = pointer ? std::max(0, n) : 0;
    inputPointers[k] = preparedEach[k] > 0 ? pointer : nullptr;
  }
  prepared = preparedEach[0];
  filled = 0;
  if (prepared <= 0) {
    // The resampler could not get room for input (out of memory): this sample is lost and
    // the next frame tries again.
    inputPointers[0] = nullptr;
    return false;
  }
  return true;
}

bool DialogueResamplers::CloseCycle() {
  // Every resampler writes at most the room left in its block.
  int32_t produced = 0;
  for (int k = 0; k < cycleChannels; ++k) {
    double* out = blocks[k] + blockFill;
    const int32_t written = std::min(filled, preparedEach[k]);
    int32_t n = resamplers[k].ProduceOutput(out, written, requestedOutput);
    n = std::clamp(n, 0, requestedOutput);
    if (k == 0) {
      produced = n;
    } else if (n < produced) {
      std::memset(out + n, 0, (size_t)(produced - n) * sizeof(double));
    }
  }
  for (int k = 0; k < 3; ++k) inputPointers[k] = nullptr;
  blockFill += produced;
  if (blockFill >= blockLength) {
    blockFill = 0;
    return true;
  }
  return false;
}

bool DialogueResamplers::Feed(const double* const* inputs, int32_t frame, int32_t channels) {
  if (channels < 1) return false;
  auto sampleOf = [&](int32_t index) -> double {
    return (index >= 0 && index < channels && inputs[index]) ? inputs[index][frame] : 0.0;
  };
  const double a = sampleOf(channelIndex[0]);
  const double b = sampleOf(channelIndex[1]);
  const double c = sampleOf(channelIndex[2]);
  double x[3];
  x[0] = channels == 2 ? a + b : a;
  x[1] = b;
  x[2] = c;

  if (inputPointers[0] == nullptr || prepared <= 0 || filled >= prepared) {
    if (!OpenCycle(channels)) return false;
  }
  for (int k = 0; k < cycleChannels; ++k)
    if (filled < preparedEach[k]) inputPointers[k][filled] = x[k];
  ++filled;
  if (filled < prepared) return false;
  return CloseCycle();
}

namespace {

// dst[j] = (x ? x[j] : +0) + (y ? y[j] : +0) for j < n.
void AddRuns(const double* x, const double* y, double* dst, int32_t n) {
  int32_t j = 0;
  if (x && y) {
#if defined(__SSE2__)
    for (; j + 2 <= n; j += 2) _mm_storeu_pd(dst + j, _mm_add_pd(_mm_loadu_pd(x + j), _mm_loadu_pd(y + j)));
#endif
    for (; j < n; ++j) dst[j] = x[j] + y[j];
  } else if (x) {
    for (; j < n; ++j) dst[j] = x[j] + 0.0;
  } else if (y) {
    for (; j < n; ++j) dst[j] = 0.0 + y[j];
  } else {
    std::fill(dst, dst + n, 0.0);
  }
}

// dst[j] = x[from + j] (+0 without x) for j < n.
void CopyRun(const double* x, int32_t from, double* dst, int32_t n) {
  if (n <= 0) return;
  if (x)
    std::memcpy(dst, x + from, sizeof(double) * static_cast<size_t>(n));
  else
    std::fill(dst, dst + n, 0.0);
}

}  // namespace

int32_t DialogueResamplers::FeedUntilBlock(const double* const* inputs, int32_t from, int32_t to, int32_t channels) {
  if (channels < 1) return to;
  auto channel = [&](int32_t index) -> const double* {
    return (index >= 0 && index < channels) ? inputs[index] : nullptr;
  };
  const double* a = channel(channelIndex[0]);
  const double* b = channel(channelIndex[1]);
  const double* c = channel(channelIndex[2]);
  int32_t f = from;
  while (f < to) {
    if (inputPointers[0] == nullptr || prepared <= 0 || filled >= prepared) {
      if (!OpenCycle(channels)) {
        ++f;  // this sample is lost, as in Feed
        continue;
      }
    }
    // The frames that fit into the open cycle, written slot by slot.
    const int32_t take = std::min(prepared - filled, to - f);
    for (int k = 0; k < cycleChannels; ++k) {
      double* dst = inputPointers[k] + filled;
      const int32_t room = std::max<int32_t>(std::min(take, preparedEach[k] - filled), 0);
      // Slot 0 of a stereo programme is left + right (a missing side adds +0); every other
      // slot is its channel as it is, or +0 without one.
      if (k == 0 && channels == 2)
        AddRuns(a ? a + f : nullptr, b ? b + f : nullptr, dst, room);
      else
        CopyRun(k == 0 ? a : (k == 1 ? b : c), f, dst, room);
    }
    filled += take;
    f += take;
    if (filled < prepared) break;  // the frames ran out first
    if (CloseCycle()) return f - 1;
  }
  return to;
}

// ---------------------------------------------------------------------------------------------
// DialogueFrontEnd

DialogueFrontEnd::DialogueFrontEnd() : classifierStates(new SpeechClassifier[kSlots]()) {
  for (int k = 0; k < kSlots; ++k) SpeechClassifier::Init(&classifierStates[k]);
}

DialogueFrontEnd::~DialogueFrontEnd() = default;

void DialogueFrontEnd::Init(int32_t fs) {
  frameCount = 0;
  hop = (int32_t)(fs * 0.1);
  resamplers.SetRate(fs);
  lookBack = (int32_t)std::ceil(resamplers.inputRate * 2.048);
  for (int k = 0; k < kSlots; ++k) {
    std::memset(static_cast<void*>(&classifierStates[k]), 0, sizeof(SpeechClassifier));
    SpeechClassifier::Init(&classifierStates[k]);
  }
  const int32_t length400 = (int32_t)(fs * 0.4);
  const int32_t length3s = fs > 0 ? (int32_t)std::min<int64_t>(3 * (int64_t)fs, 2147483647) : 0;
  for (DelayedWindowPair& w : windows) w.Configure(length400, length3s, lookBack);
  if (dialMomentaryPowerHistory.Length() < 2 && !resultsRestored) {
    // A new measurement rather than a restart of the windows or a loaded one.
    speechPercent = 0.0;
    speechFraction.Clear();
    dialIntegrated = -120.0;
    dialRange = 0.0;
    rangeLow = -120.0;
    rangeHigh = -120.0;
  }
  for (int32_t& d : decisions) d = -1;
}

int32_t DialogueFrontEnd::ClassifyBlocks(int32_t channels, int32_t* out) {
  const double* workspace = resamplers.workspace;
  if (channels <= 2) {
    out[0] = SpeechClassifier::ProcessBlock(&classifierStates[0], resamplers.blocks[0], workspace);
    return 1;
  }
  for (int k = 0; k < kSlots; ++k)
    out[k] = SpeechClassifier::ProcessBlock(&classifierStates[k], resamplers.blocks[k], workspace);
  return kSlots;
}

bool DialogueFrontEnd::DecisionsKnown(int32_t channels) const {
  if (decisions[0] == -1) return false;
  if (channels >= 3 && (decisions[1] == -1 || decisions[2] == -1)) return false;
  return true;
}

void DialogueFrontEnd::ProcessFrame(const double* squares, const double* const* inputs, int32_t frame,
                                    int32_t channels, int64_t position, bool elapsedMode, bool timeCodeMode,
                                    bool paused, bool forceOverwrite, DialogueHistoryStart historyStart) {
  channelCount = channels;
  if (resamplers.hopCounter >= hop) resamplers.hopCounter = 0;
  if (resamplers.Feed(inputs, frame, channels)) ClassifyBlocks(channels, decisions);
  MeasureFrame(squares, channels, position, elapsedMode, timeCodeMode, paused, forceOverwrite, historyStart, nullptr);
}

void DialogueFrontEnd::DetectBlock(const double* const* inputs, int32_t frames, int32_t channels,
                                   void (*found)(void* context, int32_t frame, int32_t written,
                                                 const int32_t* decisions),
                                   void* context) {
  int32_t out[kSlots];
  for (int32_t f = 0; f < frames;) {
    const int32_t at = resamplers.FeedUntilBlock(inputs, f, frames, channels);
    if (at >= frames) break;
    const int32_t written = ClassifyBlocks(channels, out);
    found(context, at, written, out);
    f = at + 1;
  }
}

int32_t DialogueFrontEnd::DetectFrame(const double* const* inputs, int32_t frame, int32_t channels,
                                      int32_t out[kSlots]) {
  return resamplers.Feed(inputs, frame, channels) ? ClassifyBlocks(channels, out) : 0;
}

void DialogueFrontEnd::ProcessFrameClassified(const double* squares, int32_t written, const int32_t* classified,
                                              int32_t channels, int64_t position, bool elapsedMode,
                                              bool timeCodeMode, bool paused, bool forceOverwrite,
                                              DialogueHistoryStart historyStart, const HopWindows* windows) {
  // Written only when it changes: a block worker reads the channel indices beside it.
  if (channelCount != channels) channelCount = channels;
  if (resamplers.hopCounter >= hop) resamplers.hopCounter = 0;
  for (int32_t k = 0; k < written && k < kSlots; ++k) decisions[k] = classified[k];
  MeasureFrame(squares, channels, position, elapsedMode, timeCodeMode, paused, forceOverwrite, historyStart, windows);
}

void DialogueFrontEnd::PushWindows(const double* squares, int32_t channels, bool endsHop, HopWindows* hopWindows) {
  auto squareOf = [&](int32_t index) -> double {
    return (index >= 0 && index < channels) ? squares[index] : 0.0;
  };
  if (channels >= 1) {
    windows[0].Push(squareOf(channelIndex[0]));
    if (channels >= 2) {
      windows[1].Push(squareOf(channelIndex[1]));
      if (channels >= 3) windows[2].Push(squareOf(channelIndex[2]));
    }
  }
  if (endsHop && hopWindows) TakeHopWindows(*hopWindows);
}

void DialogueFrontEnd::TakeHopWindows(HopWindows& out) {
  for (int k = 0; k < kSlots; ++k) {
    DelayedWindowPair& w = windows[k];
    w.sum400 = FlushTiny(w.sum400);
    w.sum3s = FlushTiny(w.sum3s);
    w.mean400 = w.length400 > 0 ? w.sum400 / w.length400 : 0.0;
    w.mean3s = w.length3s > 0 ? w.sum3s / w.length3s : 0.0;
    out.mean400[k] = w.mean400;
    out.mean3s[k] = w.mean3s;
  }
  out.leadFill = windows[0].fill;
}

void DelayedWindowPair::PushRunPair(DelayedWindowPair& a, const double* xa, DelayedWindowPair& b, const double* xb,
                                    int32_t n) {
  if (n <= 0) return;
  const bool steady = xa && xb && a.slots > 0 && b.slots > 0 && a.fill == a.slots && b.fill == b.slots;
  const bool zerosA = steady && IsDigitalSilence(xa, n);
  const bool zerosB = steady && IsDigitalSilence(xb, n);
  if (!steady || (zerosA && a.zeroRun >= a.slots) || (zerosB && b.zeroRun >= b.slots)) {
    a.PushRun(xa, n);
    b.PushRun(xb, n);
    return;
  }
  a.zeroRun = ZeroRunAfter(a.zeroRun, n, zerosA);
  b.zeroRun = ZeroRunAfter(b.zeroRun, n, zerosB);
  int32_t atA = a.position, atB = b.position;
  double a400 = a.sum400, a3s = a.sum3s, b400 = b.sum400, b3s = b.sum3s;
  for (int32_t f = 0; f < n; ++f) {
    a.PushIntoFullRing(xa[f], atA, a400, a3s);
    b.PushIntoFullRing(xb[f], atB, b400, b3s);
  }
  a.position = atA;
  b.position = atB;
  a.sum400 = a400;
  a.sum3s = a3s;
  b.sum400 = b400;
  b.sum3s = b3s;
}

void DialogueFrontEnd::PushWindowsBlock(const double* const* squares, int32_t frames, int32_t channels,
                                        const uint8_t* endsHop, HopWindows* hopWindows) {
  // The windows are independent of each other; the first two (every slot a stereo programme
  // uses) run through each stretch between hop ends side by side, the third on its own.
  const int32_t used = channels >= 3 ? 3 : (channels >= 1 ? channels : 0);
  const double* x[kSlots] = {};
  for (int k = 0; k < used; ++k) {
    const int32_t index = channelIndex[k];
    x[k] = index >= 0 && index < channels ? squares[index] : nullptr;
  }
  auto push = [&](int32_t from, int32_t n) {
    if (used >= 2)
      DelayedWindowPair::PushRunPair(windows[0], x[0] ? x[0] + from : nullptr, windows[1], x[1] ? x[1] + from : nullptr, n);
    else if (used == 1)
      windows[0].PushRun(x[0] ? x[0] + from : nullptr, n);
    if (used >= 3) windows[2].PushRun(x[2] ? x[2] + from : nullptr, n);
  };
  int32_t h = 0;
  int32_t from = 0;  // the first frame not pushed yet
  for (int32_t f = 0; f < frames; ++f) {
    if (endsHop[f] == 0) continue;
    push(from, f + 1 - from);
    from = f + 1;
    TakeHopWindows(hopWindows[h++]);
  }
  push(from, frames - from);
}

void DialogueFrontEnd::MeasureFrame(const double* squares, int32_t channels, int64_t position, bool elapsedMode,
                                    bool timeCodeMode, bool paused, bool forceOverwrite,
                                    DialogueHistoryStart historyStart, const HopWindows* given) {
  resamplers.hopCounter += 1;
  const bool endsHop = resamplers.hopCounter >= hop;
  HopWindows own;
  if (!given) PushWindows(squares, channels, endsHop, &own);
  if (endsHop)
    EndHop(channels, position, elapsedMode, timeCodeMode, paused, forceOverwrite, historyStart, given ? *given : own);
  frameCount += 1;
}

void DialogueFrontEnd::EndHop(int32_t channels, int64_t position, bool elapsedMode, bool timeCodeMode, bool paused,
                              bool forceOverwrite, DialogueHistoryStart historyStart, const HopWindows& hopWindows) {
  const int64_t s = historyStart();

  // Slot weights: the decision on the sum L + R gates both channels of a stereo pair.
  bool weight[kSlots] = {false, false, false};
  if (channels == 1) {
    weight[0] = decisions[0] == 1;
  } else if (channels == 2) {
    weight[0] = weight[1] = decisions[0] == 1;
  } else if (channels >= 3) {
    for (int k = 0; k < kSlots; ++k) weight[k] = decisions[k] == 1;
  }

  double sum400 = 0.0;
  double sum3s = 0.0;
  for (int k = 0; k < kSlots; ++k) {
    if (weight[k]) {
      sum400 += hopWindows.mean400[k];
      sum3s += hopWindows.mean3s[k];
    }
  }
  const double floor = (double)kHistoryPowerFill;
  // A window stands for a whole 400 ms or 3 s of (delayed) audio only once it has filled
  // after a restart: before that its power is recorded as unmeasured, so that it stays out of
  // the DIAL results, live and over ranges alike.
  const DelayedWindowPair& lead = windows[0];  // its lengths and delay change only in Init
  const bool whole400 = hopWindows.leadFill >= lead.length400 + lead.delay;
  const bool whole3s = hopWindows.leadFill >= lead.length3s + lead.delay;
  gatedPower400 = whole400 ? kLoudnessFactor * sum400 : 0.0;
  gatedPower3s = whole3s ? kLoudnessFactor * sum3s : 0.0;
  if (!(gatedPower400 >= floor)) gatedPower400 = floor;
  if (!(gatedPower3s >= floor)) gatedPower3s = floor;

  previousBlockIndex = blockIndex;
  const int64_t period = resamplers.inputRate / 10;
  int64_t index = period > 0 ? position / period : 0;
  if (index < 0 || index > 2147483646) index = 0;
  blockIndex = (int32_t)index;
  const int64_t i = blockIndex;

  dialValidity100.EnsureIndex(s, i);

  const uint8_t measured = (uint8_t)BlockValidity::Measured;
  const uint8_t unsettled = (uint8_t)BlockValidity::Unsettled;
  const uint8_t unmeasured = (uint8_t)BlockValidity::Unmeasured;
  const float gp400 = (float)gatedPower400;
  const float gp3s = (float)gatedPower3s;
  float previous3s = kHistoryPowerFill;
  float previous400 = kHistoryPowerFill;
  bool previousMeasured = false;
  // Whether this hop's powers went into the histories (false when a settled block keeps its
  // earlier values).
  bool written = true;
  if (i < dialMomentaryPowerHistory.Length() && i >= s) previous400 = dialMomentaryPowerHistory.At(i);
  if (!elapsedMode && !timeCodeMode) {
    if (paused) {
      dialGatedMomentary.SetAt(dialMomentaryPowerHistory, s, i, kHistoryPowerFill, kHistoryPowerFill);
      dialShortTermPowerHistory.SetAt(s, i, kHistoryPowerFill, kHistoryPowerFill);
    } else {
      dialGatedMomentary.SetAt(dialMomentaryPowerHistory, s, i, gp400, kHistoryPowerFill);
      dialShortTermPowerHistory.SetAt(s, i, gp3s, kHistoryPowerFill);
      dialValidity100.SetAt(s, i, measured, unmeasured);
    }
  } else {
    if (i < dialShortTermPowerHistory.Length() && i >= s) {
      previous3s = dialShortTermPowerHistory.At(i);
      previousMeasured = i < dialValidity100.Length() && dialValidity100.At(i) == measured;
    }
    if (paused) {
      dialGatedMomentary.SetAt(dialMomentaryPowerHistory, s, i, kHistoryPowerFill, kHistoryPowerFill);
      dialShortTermPowerHistory.SetAt(s, i, kHistoryPowerFill, kHistoryPowerFill);
    } else {
      const bool settled = position <= 3 * (int64_t)resamplers.inputRate + lookBack ||
                           frameCount > 30 * (int64_t)hop + lookBack;
      if (settled) {
        dialGatedMomentary.SetAt(dialMomentaryPowerHistory, s, i, gp400, kHistoryPowerFill);
        dialShortTermPowerHistory.SetAt(s, i, gp3s, kHistoryPowerFill);
        dialValidity100.SetAt(s, i, measured, unmeasured);
      } else {
        const bool wasMeasured = i < dialValidity100.Length() && dialValidity100.At(i) == measured;
        written = !wasMeasured || forceOverwrite;
        if (written) {
          dialGatedMomentary.SetAt(dialMomentaryPowerHistory, s, i, gp400, kHistoryPowerFill);
          dialShortTermPowerHistory.SetAt(s, i, gp3s, kHistoryPowerFill);
          dialValidity100.SetAt(s, i, unsettled, unmeasured);
        }
      }
    }
  }

  // The values as they stood before this hop's update.
  dialIntegratedHistory.SetAt(s, i, (float)dialIntegrated.Get(), -120.0f);
  dialRangeHistory.SetAt(s, i, (float)dialRange.Get(), 0.0f);

  const bool known = DecisionsKnown(channels);

  // DIAL integrated: the mean of every speech-gated 400 ms power above the absolute gate. It
  // changes whenever this block's stored power enters or leaves that set: a new power above
  // the gate, or one above it overwritten (with a lower one, or the fill of a pause).
  const float stored400 = i < dialMomentaryPowerHistory.Length() ? dialMomentaryPowerHistory.At(i) : kHistoryPowerFill;
  const bool integratedChanged = stored400 > kAbsoluteGateF || previous400 > kAbsoluteGateF;
  if (known && frameCount > lookBack && integratedChanged) {
    dialGatedMomentary.Sync(dialMomentaryPowerHistory, std::max<int64_t>(s, 0));
    const SortedPowerSet::Tally gated = dialGatedMomentary.All();
    const double total = gated.sum;
    const int64_t count = gated.count;
    const float mean = count > 0 ? (float)(total / (double)count) : 0.0f;
    dialIntegrated = (double)mean > kAbsoluteGate ? 10.0 * std::log10((double)mean) : -120.0;
  }

  // DIAL loudness range from the speech-gated 3 s powers, from the first whole window on. The
  // percentiles are looked up again whenever a power enters or leaves the set.
  if (known && whole3s && written && !paused) {
    bool rangeChanged = false;
    if (previousMeasured && previous3s > kAbsoluteGateF) rangeChanged = dialRangeSet.Erase(previous3s);
    if (gatedPower3s > kAbsoluteGate) rangeChanged = dialRangeSet.Insert(gp3s) || rangeChanged;
    if (rangeChanged) {
      const int64_t n = dialRangeSet.Size() - 1;
      auto percentile = [&](double fraction) -> double {
        int64_t at = (int64_t)std::round((double)n * fraction);
        at = std::clamp<int64_t>(at, -1, n);
        if (at < 0) return -120.0;
        const double v = dialRangeSet[at];
        return v > kAbsoluteGate ? 10.0 * std::log10(v) : -120.0;
      };
      const double low = percentile(0.1);
      const double high = percentile(0.95);
      rangeLow = low;
      rangeHigh = high;
      dialRange = high - low;
    }
  }
}

void DialogueFrontEnd::PadHistories(int64_t n) {
  if (n < 0) n = 0;
  // The sorted set only grows while it is empty (padding a filled set would break its order).
  if (n <= dialRangeSet.Size() || dialRangeSet.Empty()) dialRangeSet.Resize(n, kHistoryPowerFill);
  dialShortTermPowerHistory.Resize(n, kHistoryPowerFill);
  dialMomentaryPowerHistory.Resize(n, kHistoryPowerFill);
  dialValidity100.Resize(n, (uint8_t)BlockValidity::Unmeasured);
  dialIntegratedHistory.Resize(n, -120.0f);
  dialRangeHistory.Resize(n, 0.0f);
}

void DialogueFrontEnd::ReserveHistories(int64_t blocks100) {
  if (blocks100 < 0) blocks100 = 0;
  dialRangeSet.Reserve(blocks100);
  dialGatedMomentary.Reserve(blocks100 + 512);
  dialShortTermPowerHistory.Reserve(blocks100 + 256);
  dialMomentaryPowerHistory.Reserve(blocks100 + 512);
  dialValidity100.Reserve(blocks100 + 768);
  dialIntegratedHistory.Reserve(blocks100 + 1024);
  dialRangeHistory.Reserve(blocks100 + 1280);
}

void DialogueFrontEnd::SetHistoryStart(int64_t start100) {
  dialMomentaryPowerHistory.SetFirst(start100);
  dialShortTermPowerHistory.SetFirst(start100);
  dialIntegratedHistory.SetFirst(start100);
  dialRangeHistory.SetFirst(start100);
  dialValidity100.SetFirst(start100);
}

int32_t DialogueFrontEnd::SpeechFlag() const {
  if (channelCount <= 2) return decisions[0] == 1 ? 1 : 0;
  for (int k = 0; k < kSlots; ++k)
    if (decisions[k] == -1) return 0;
  return (decisions[0] == 1 || decisions[1] == 1 || decisions[2] == 1) ? 1 : 0;
}

void DialogueFrontEnd::SetChannelIndices(const DialogueChannelIndices& indices) {
  channelIndex[0] = resamplers.channelIndex[0] = indices.left;
  channelIndex[1] = resamplers.channelIndex[1] = indices.right;
  channelIndex[2] = resamplers.channelIndex[2] = indices.centre;
}

bool DialogueFrontEnd::HasSelection() const {
  return recalculation && (recalculation->selectionStart.load(std::memory_order_relaxed) != -1 ||
                           recalculation->selectionEnd.load(std::memory_order_relaxed) != -1);
}

double DialogueFrontEnd::GetIntegratedDial() const {
  if (dialRelative.Get() && minimumSpeechPercent.Get() > speechPercent.Get()) return programmeIntegrated.Get();
  if (HasSelection()) return recalculation->readouts[kReadoutDialIntegrated].load(std::memory_order_relaxed);
  return dialIntegrated.Get();
}

double DialogueFrontEnd::GetLoudnessRangeDial() const {
  if (HasSelection()) return recalculation->readouts[kReadoutDialLoudnessRange].load(std::memory_order_relaxed);
  return dialRange.Get();
}

double DialogueFrontEnd::GetSpeechPercentage() const {
  if (HasSelection()) return recalculation->dialResults.speechPercentage.load(std::memory_order_relaxed);
  return speechPercent.Get();
}
