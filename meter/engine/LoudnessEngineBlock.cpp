// The engine's block path: the per-frame work of ProcessFrame rearranged into per-channel loops
// over chunks of a block, with the true peak and the speech detector optionally on worker
// threads. Every sample meets the same arithmetic in the same order as in ProcessFrame, so the
// results are those of the frame path, bit for bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "WDL/IPlug/util/DigitalSilence.h"
#include "WDL/IPlug/util/SharedBuffers.h"
#include "meter/engine/EngineBlockWorkers.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/TruePeakBlock.h"

namespace {

constexpr int kHistory = TruePeakInterpolator::kFullTapsPerPhase;
// The squares of a silent chunk (LoudnessEngine::kBlockChunk frames at most): every one +0.
constexpr double kSilentPowers[256] = {};

inline bool ExponentIsZero(double v) {
  return (std::bit_cast<uint64_t>(v) & 0x7ff0000000000000ull) == 0;
}

// Digital silence into filters at rest: every product is a signed zero, so every stage output
// is a signed zero that the subnormal flush turns into +0, and so is every square. Leaves the
// state as the filter loop would (the last two inputs as they were, a -0 staying -0, zeros
// elsewhere) and returns 1 when every square is +0 (out left alone), 2 when the squares are
// another value (written to out), 0 when the samples are not such silence (nothing changed).
// samplesSilent: the caller knows that every sample is +0 or -0.
int KWeightAtRest(ChannelFilterState& f, const double* x, int n, double weight, double* out, bool samplesSilent) {
  BiquadState s1 = f.stage1;
  BiquadState s2 = f.stage2;
  if (!(n >= 2 && s1.x1 == 0.0 && s1.x2 == 0.0 && s1.y1 == 0.0 && s1.y2 == 0.0 && s2.x1 == 0.0 &&
        s2.x2 == 0.0 && s2.y1 == 0.0 && s2.y2 == 0.0 && (samplesSilent || IsDigitalSilence(x, n))))
    return 0;
  const double squared = (0.0 * weight) * (0.0 * weight);
  s1.x2 = x[n - 2];
  s1.x1 = x[n - 1];
  s1.y2 = s1.y1 = s1.out = 0.0;
  s2.x2 = s2.x1 = s2.y2 = s2.y1 = s2.out = 0.0;
  f.stage1 = s1;
  f.stage2 = s2;
  if (std::bit_cast<uint64_t>(squared) == 0) return 1;
  for (int i = 0; i < n; ++i) out[i] = squared;
  return 2;
}

// The two K-weighting stages over n samples of one channel, writing the channel-weighted
// squares to out.
void KWeightRun(ChannelFilterState& f, const double* x, int n, double weight, double* out) {
  const BiquadCoefficients a = f.working1;
  const BiquadCoefficients b = f.working2;
  BiquadState s1 = f.stage1;
  BiquadState s2 = f.stage2;
  for (int k = 0; k < n; ++k) {
    const double in = x[k];
    double u = a.b0 * in + a.b1 * s1.x1 + a.b2 * s1.x2 - a.a1 * s1.y1 - a.a2 * s1.y2;
    if (ExponentIsZero(u)) u = 0.0;
    s1.x2 = s1.x1;
    s1.x1 = in;
    s1.y2 = s1.y1;
    s1.y1 = u;
    double v = b.b0 * u + b.b1 * s2.x1 + b.b2 * s2.x2 - b.a1 * s2.y1 - b.a2 * s2.y2;
    if (ExponentIsZero(v)) v = 0.0;
    s2.x2 = s2.x1;
    s2.x1 = u;
    s2.y2 = s2.y1;
    s2.y1 = v;
    const double weighted = v * weight;
    out[k] = weighted * weighted;
  }
  if (n > 0) {
    s1.out = s1.y1;
    s2.out = s2.y1;
  }
  f.stage1 = s1;
  f.stage2 = s2;
}

#if defined(__SSE2__)
// One biquad stage of two channels: coefficients and state, channel f low, channel g high.
struct BiquadPair {
  __m128d b0, b1, b2, a1, a2, x1, x2, y1, y2;

  BiquadPair(const BiquadCoefficients& f, const BiquadCoefficients& g, const BiquadState& sf, const BiquadState& sg)
      : b0(_mm_set_pd(g.b0, f.b0)),
        b1(_mm_set_pd(g.b1, f.b1)),
        b2(_mm_set_pd(g.b2, f.b2)),
        a1(_mm_set_pd(g.a1, f.a1)),
        a2(_mm_set_pd(g.a2, f.a2)),
        x1(_mm_set_pd(sg.x1, sf.x1)),
        x2(_mm_set_pd(sg.x2, sf.x2)),
        y1(_mm_set_pd(sg.y1, sf.y1)),
        y2(_mm_set_pd(sg.y2, sf.y2)) {}

  // b0 in + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right, a value below the smallest
  // normal magnitude cleared to +0 (as ExponentIsZero clears it), and the state moved on.
  __m128d Step(__m128d in) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    const __m128d smallestNormal = _mm_set1_pd(2.2250738585072014e-308);
    __m128d y = _mm_add_pd(_mm_mul_pd(b0, in), _mm_mul_pd(b1, x1));
    y = _mm_add_pd(y, _mm_mul_pd(b2, x2));
    y = _mm_sub_pd(y, _mm_mul_pd(a1, y1));
    y = _mm_sub_pd(y, _mm_mul_pd(a2, y2));
    y = _mm_andnot_pd(_mm_cmplt_pd(_mm_and_pd(y, magnitude), smallestNormal), y);
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    return y;
  }

  // Writes the state back; `out` is the newest output when the run had samples.
  void Store(BiquadState& sf, BiquadState& sg, bool ran) const {
    auto low = [](__m128d v) { return _mm_cvtsd_f64(v); };
    auto high = [](__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
    sf.x1 = low(x1);
    sg.x1 = high(x1);
    sf.x2 = low(x2);
    sg.x2 = high(x2);
    sf.y1 = low(y1);
    sg.y1 = high(y1);
    sf.y2 = low(y2);
    sg.y2 = high(y2);
    if (ran) {
      sf.out = sf.y1;
      sg.out = sg.y1;
    }
  }
};

// KWeightRun for two channels at once, one in each half of the vectors: each channel meets the
// same multiplications, additions and subtractions in the same order (no fused multiply-add)
// and the same flush, so both are bit for bit what KWeightRun gives.
void KWeightRunPair(ChannelFilterState& f, ChannelFilterState& g, const double* x, const double* y, int n,
                    double weightF, double weightG, double* outF, double* outG) {
  BiquadPair first(f.working1, g.working1, f.stage1, g.stage1);
  BiquadPair second(f.working2, g.working2, f.stage2, g.stage2);
  const __m128d weight = _mm_set_pd(weightG, weightF);
  for (int k = 0; k < n; ++k) {
    const __m128d weighted = _mm_mul_pd(second.Step(first.Step(_mm_set_pd(y[k], x[k]))), weight);
    const __m128d squared = _mm_mul_pd(weighted, weighted);
    _mm_storel_pd(outF + k, squared);
    _mm_storeh_pd(outG + k, squared);
  }
  first.Store(f.stage1, g.stage1, n > 0);
  second.Store(f.stage2, g.stage2, n > 0);
}
#endif

// K-weights n samples (from `offset` on) of channels 0 .. c - 1 and writes their
// channel-weighted squares to out[i], leaving every filter state as n calls of the frame path
// would. silent[i] is set, and out[i] left alone, where every square is +0 (digital silence into
// filters at rest). Channels that carry signal are filtered two at a time where the processor
// allows it. quiet[i], when given and true, says that channel i's n samples are all +0 or -0.
void KWeightChannels(ChannelFilterState* filters, const double* const* inputs, int offset, int n, const double* weights,
                     int c, double* const* out, bool* silent, const bool* quiet = nullptr) {
  int waiting = -1;  // a channel with signal that waits for a partner
  for (int i = 0; i < c; ++i) {
    const int rest = KWeightAtRest(filters[i], inputs[i] + offset, n, weights[i], out[i], quiet && quiet[i]);
    silent[i] = rest == 1;
    if (rest != 0) continue;
#if defined(__SSE2__)
    if (waiting < 0) {
      waiting = i;
      continue;
    }
    KWeightRunPair(filters[waiting], filters[i], inputs[waiting] + offset, inputs[i] + offset, n, weights[waiting],
                   weights[i], out[waiting], out[i]);
    waiting = -1;
#else
    KWeightRun(filters[i], inputs[i] + offset, n, weights[i], out[i]);
#endif
  }
  if (waiting >= 0) KWeightRun(filters[waiting], inputs[waiting] + offset, n, weights[waiting], out[waiting]);
}

// The largest true peak of the outputs of frames from .. to - 1 of x; `history` holds the
// kHistory samples before x[0]. Outputs near the start read them through a stitched copy.
double PeakOfRange(const double* table, int taps, const double* history, const double* x, int from, int to) {
  double best = 0.0;
  if (from >= to) return best;
  if (from < kHistory) {
    double stitched[2 * kHistory];
    const int head = std::min(to, kHistory);
    std::memcpy(stitched, history, sizeof(double) * kHistory);
    std::memcpy(stitched + kHistory, x, sizeof(double) * static_cast<size_t>(head));
    best = TruePeakBlockMaximum(table, taps, stitched + kHistory + from, head - from);
    from = head;
  }
  if (from < to) {
    const double t = TruePeakBlockMaximum(table, taps, x + from, to - from);
    if (t > best) best = t;
  }
  return best;
}

// The frames of the next `frames` that end a 10 ms block, counting from `counter` as the frame
// path counts; returns how many were written to ends.
int EndsOf10ms(uint64_t counter, int32_t period, int frames, int32_t* ends) {
  int count = 0;
  const uint64_t wrap = static_cast<uint64_t>(std::max(period, 0));
  if (period >= 1 && counter <= static_cast<uint64_t>(INT64_MAX)) {
    // From one end to the next in a step. A counter at or past the period ends nothing on its
    // first frame and starts again from 0.
    int64_t f = 0;
    if (counter >= wrap) {
      counter = 0;
      f = 1;
    }
    for (f += static_cast<int64_t>(wrap - 1 - counter); f < frames; f += period) ends[count++] = static_cast<int32_t>(f);
    return count;
  }
  for (int f = 0; f < frames; ++f) {
    if (static_cast<int64_t>(counter) == static_cast<int64_t>(period) - 1) ends[count++] = f;
    if (++counter >= wrap) counter = 0;
  }
  return count;
}

// The 10 ms counter after `frames` frames of the frame path's count (up by one a frame, back
// to 0 on reaching `wrap`).
uint64_t CounterAfter(uint64_t counter, uint64_t wrap, int frames) {
  if (frames <= 0) return counter;
  if (wrap == 0) return 0;
  if (counter >= wrap) {
    counter = 0;
    --frames;
  }
  return (counter + static_cast<uint64_t>(frames)) % wrap;
}

// sum[k] += x[k] for k < n, two at a time.
void AddInto(double* sum, const double* x, int n) {
  int k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= n; k += 2) _mm_storeu_pd(sum + k, _mm_add_pd(_mm_loadu_pd(sum + k), _mm_loadu_pd(x + k)));
#endif
  for (; k < n; ++k) sum[k] += x[k];
}

}  // namespace

void LoudnessEngine::SetBlockWorkers(bool on) {
  if (!on) {
    // The workers go even when measuring the last block fails.
    struct Release {
      std::unique_ptr<EngineBlockWorkers>& workers;
      ~Release() { workers.reset(); }
    } release{blockWorkers};
    FinishQueuedBlocks();
    return;
  }
  if (blockWorkers) return;
  auto w = std::make_unique<EngineBlockWorkers>();
  // A pool whose thread never started refuses every task: find out now, not in a block.
  w->detectorPool.PushTask([] {}).get();
  for (VantrelThreadPool& p : w->peakPools) p.PushTask([] {}).get();
  blockWorkers = std::move(w);
}

void LoudnessEngine::ProcessBlock(const double* const* inputs, int frames, int64_t firstPosition) {
  if (frames <= 0) return;
  FinishQueuedBlocks();
  const int c = std::clamp(std::min(activeChannels, layoutChannels), 0, kMaxChannels);
  // Samples gathered by the frame path are evaluated first; from here on the block path keeps
  // the true-peak history itself.
  FlushTruePeak();
  truePeakChannels = c;
  MeasureBlock(inputs, frames, firstPosition, c, nullptr);
  KeepTruePeakHistory(inputs, frames, c);
}

void LoudnessEngine::KeepTruePeakHistory(const double* const* inputs, int frames, int c) {
  for (int i = 0; i < c; ++i) {
    double* history = truePeakSamples[i];
    if (frames >= kHistory) {
      std::memcpy(history, inputs[i] + frames - kHistory, sizeof(double) * kHistory);
    } else if (frames > 0) {
      std::memmove(history, history + frames, sizeof(double) * static_cast<size_t>(kHistory - frames));
      std::memcpy(history + kHistory - frames, inputs[i], sizeof(double) * static_cast<size_t>(frames));
    }
  }
}

void LoudnessEngine::QueueBlock(const double* const* inputs, int frames, int64_t firstPosition) {
  EngineBlockWorkers* w = blockWorkers.get();
  if (!w) {
    ProcessBlock(inputs, frames, firstPosition);
    return;
  }
  if (frames <= 0) return;
  const int c = std::clamp(std::min(activeChannels, layoutChannels), 0, kMaxChannels);
  // Blocks are gathered into one of kGatherFrames before the workers get it: every hand-over
  // costs each thread a wake-up, which for short blocks costs more than the work itself. Only
  // frames that follow on from the gathered ones, on as many channels, join them.
  if (w->gathered > 0) {
    const EngineBlockWorkers::Block& g = w->Gathering();
    if (g.channels != c || g.firstPosition + w->gathered != firstPosition ||
        w->gathered + frames > EngineBlockWorkers::kGatherFrames)
      HandOverGathered();
  }
  if (w->gathered == 0) {
    // A change of the channel count is taken in order: the blocks before it are measured first.
    if (w->queued > 0 && w->Newest().channels != c) FinishQueuedBlocks();
    // A full queue: its oldest block is measured now, whether or not it is ready.
    if (w->queued == EngineBlockWorkers::kDepth) MeasureOldestQueued();
    EngineBlockWorkers::Block& b = w->Gathering();
    b.Wait();
    b.channels = c;
    b.firstPosition = firstPosition;
    for (int i = 0; i < c; ++i) b.samples[i].clear();
  }
  EngineBlockWorkers::Block& b = w->Gathering();
  for (int i = 0; i < c; ++i) b.samples[i].insert(b.samples[i].end(), inputs[i], inputs[i] + frames);
  w->gathered += frames;
  if (w->gathered >= EngineBlockWorkers::kGatherFrames) HandOverGathered();
  // Every block at the head whose work is done is measured now; the others wait for a later
  // call, so that this thread goes back to its reading meanwhile.
  while (w->queued > 0 && EngineBlockWorkers::Ready(w->blocks[w->head])) MeasureOldestQueued();
}

void LoudnessEngine::HandOverGathered() {
  EngineBlockWorkers* w = blockWorkers.get();
  if (!w || w->gathered == 0) return;
  EngineBlockWorkers::Block& b = w->Gathering();
  const int frames = w->gathered;
  const int c = b.channels;
  w->gathered = 0;
  b.frames = frames;
  const bool before = w->queued > 0;
  uint64_t counter = counter10;
  int32_t hopCounter = dialogue.resamplers.hopCounter;
  if (before) {
    // The block before is still queued: the history is its last samples.
    const EngineBlockWorkers::Block& p = w->Newest();
    for (int i = 0; i < c; ++i) {
      double joined[2 * kHistory];
      const int tail = std::min(p.frames, kHistory);
      std::memcpy(joined, p.history[i], sizeof(double) * kHistory);
      std::memcpy(joined + kHistory, p.pointers[i] + p.frames - tail, sizeof(double) * static_cast<size_t>(tail));
      std::memcpy(b.history[i], joined + tail, sizeof(double) * kHistory);
    }
    counter = w->counterAfterQueued;
    hopCounter = w->hopCounterAfterQueued;
  } else {
    FlushTruePeak();
    truePeakChannels = c;
    for (int i = 0; i < c; ++i) std::memcpy(b.history[i], truePeakSamples[i], sizeof(double) * kHistory);
  }
  for (int i = 0; i < c; ++i) b.pointers[i] = b.samples[i].data();
  // At most one end per period, and one more where the block starts just before one.
  b.ends.resize(period10 > 0 ? static_cast<size_t>(frames / period10 + 2) : static_cast<size_t>(frames));
  const int ends = EndsOf10ms(counter, period10, frames, b.ends.data());
  b.ends.resize(static_cast<size_t>(ends));
  w->counterAfterQueued = CounterAfter(counter, static_cast<uint64_t>(std::max(period10, 0)), frames);
  // The frames that end a dialogue hop, as the front end's hop counter runs: from one end to
  // the next in a step.
  b.hopEnds.assign(static_cast<size_t>(frames), 0);
  size_t hopCount = 0;
  const int32_t hop = dialogue.hop;
  for (int f = 0; f < frames;) {
    if (hopCounter >= hop) hopCounter = 0;
    // The counter reaches the hop after hop - counter frames (a hop below 1 ends every frame).
    const int32_t steps = std::max(hop - hopCounter, 1);
    if (steps > frames - f) {
      hopCounter += frames - f;
      break;
    }
    f += steps;
    hopCounter += steps;
    b.hopEnds[static_cast<size_t>(f - 1)] = 1;
    ++hopCount;
  }
  w->hopCounterAfterQueued = hopCounter;
  b.hops.assign(hopCount, DialogueFrontEnd::HopWindows{});
  b.events.clear();
  b.events.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < c; ++i) b.peaks[i].assign(static_cast<size_t>(ends) + 1, 0.0);

  const double* tables[kMaxChannels] = {};
  int taps[kMaxChannels] = {};
  for (int i = 0; i < c; ++i) {
    const TruePeakInterpolator& f = truePeakFilters[i];
    tables[i] = f.IsEco() ? f.EcoFilter() : f.FullFilter();
    taps[i] = std::min(f.TapsPerPhase(), kHistory);
  }

  b.detected = w->detectorPool.PushTask([this, &b] {
    dialogue.DetectBlock(
        b.pointers, b.frames, b.channels,
        [](void* context, int32_t frame, int32_t written, const int32_t* decisions) {
          EngineBlockWorkers::DetectorEvent e;
          e.frame = frame;
          e.written = written;
          std::copy(decisions, decisions + DialogueFrontEnd::kSlots, e.decisions);
          static_cast<EngineBlockWorkers::Block*>(context)->events.push_back(e);
        },
        &b);
  });
  // K-weighting on the second pool; the true peak on the first (mono, stereo) or two thirds of
  // the channels on the first and the rest beside the K-weighting.
  ChannelWeightRow row = weights.Row(layoutId);
  for (int i = 0; i < c; ++i) b.powers[i].resize(static_cast<size_t>(frames));
  b.sums.assign(static_cast<size_t>(frames), 0.0);
  b.filtered = w->peakPools[1].PushTask([this, &b, row] {
    const int channels = b.channels;
    double weightOf[kMaxChannels] = {};
    double* outs[kMaxChannels] = {};
    bool silent[kMaxChannels] = {};
    for (int i = 0; i < channels; ++i) {
      weightOf[i] = row[static_cast<size_t>(i)];
      outs[i] = b.powers[i].data();
    }
    KWeightChannels(channelFilters, b.pointers, 0, b.frames, weightOf, channels, outs, silent);
    for (int i = 0; i < channels; ++i)
      if (silent[i]) std::fill(b.powers[i].begin(), b.powers[i].end(), 0.0);
    // Summed over the channels in channel order, as the frame path adds them.
    for (int i = 0; i < channels; ++i) AddInto(b.sums.data(), b.powers[i].data(), b.frames);
    const double* squares[kMaxChannels] = {};
    for (int i = 0; i < channels; ++i) squares[i] = b.powers[i].data();
    dialogue.PushWindowsBlock(squares, b.frames, channels, b.hopEnds.data(), b.hops.data());
  });
  const int split = c > 2 ? (2 * c + 2) / 3 : c;
  for (int g = 0; g < EngineBlockWorkers::kPeakWorkers; ++g) {
    const int first = g == 0 ? 0 : split;
    const int last = g == 0 ? split : c;
    if (first >= last) continue;
    std::vector<const double*> t(tables + first, tables + last);
    std::vector<int> n(taps + first, taps + last);
    b.peaked[g] = w->peakPools[g].PushTask([&b, first, last, t = std::move(t), n = std::move(n)] {
      const int ends = static_cast<int>(b.ends.size());
      for (int i = first; i < last; ++i) {
        int from = 0;
        for (int j = 0; j <= ends; ++j) {
          const int to = j < ends ? b.ends[static_cast<size_t>(j)] + 1 : b.frames;
          b.peaks[i][static_cast<size_t>(j)] =
              PeakOfRange(t[static_cast<size_t>(i - first)], n[static_cast<size_t>(i - first)], b.history[i],
                          b.pointers[i], from, to);
          from = to;
        }
      }
    });
  }

  ++w->queued;
}

void LoudnessEngine::FinishQueuedBlocks() {
  EngineBlockWorkers* w = blockWorkers.get();
  if (w) HandOverGathered();
  while (w && w->queued > 0) MeasureOldestQueued();
}

void LoudnessEngine::MeasureOldestQueued() {
  EngineBlockWorkers* w = blockWorkers.get();
  const int slot = w->head;
  w->head = (w->head + 1) % EngineBlockWorkers::kDepth;
  --w->queued;
  MeasureQueued(slot);
}

void LoudnessEngine::MeasureQueued(int slot) {
  EngineBlockWorkers::Block& b = blockWorkers->blocks[slot];
  b.detected.get();
  b.filtered.get();
  for (auto& p : b.peaked)
    if (p.valid()) p.get();
  const int c = b.channels;
  FlushTruePeak();
  truePeakChannels = c;
  MeasureBlock(b.pointers, b.frames, b.firstPosition, c, &b);
  // The tail after the block's last 10 ms end belongs to the 10 ms block still open.
  const size_t tail = b.ends.size();
  for (int i = 0; i < c; ++i) {
    const double t = b.peaks[i][tail];
    if (t > channelTruePeakLinear[i]) channelTruePeakLinear[i] = t;
  }
  KeepTruePeakHistory(b.pointers, b.frames, c);
}

void LoudnessEngine::MeasureBlock(const double* const* inputs, int frames, int64_t firstPosition, int c,
                                  EngineBlockWorkers::Block* w) {
  static_assert(kBlockChunk <= static_cast<int>(std::size(kSilentPowers)));
  const ChannelWeightRow& weightRow = weights.Row(layoutId);
  DialogueHistoryStart historyStart{[](void* self) -> int32_t {
                                      auto* e = static_cast<LoudnessEngine*>(self);
                                      e->UpdateHistoryStart();
                                      return e->historyStart100;
                                    },
                                    this};
  // The detector's events and the hop windows of the block (workers) or of the chunk.
  const EngineDetectorEvent* events = w ? w->events.data() : nullptr;
  size_t eventCount = w ? w->events.size() : 0;
  const DialogueFrontEnd::HopWindows* hops = w ? w->hops.data() : nullptr;
  size_t hopCount = w ? w->hops.size() : 0;
  size_t nextEvent = 0;  // the detector's next event
  size_t stretch = 0;    // the 10 ms stretch the next end closes
  size_t nextHop = 0;    // the next hop's windows

  // Without workers: which channels hold only digital silence in this block and in the
  // true-peak samples before it (their true peaks are all 0), looked at once for the block.
  // Channels that read one buffer (a host's silence handed to several) are looked at once.
  bool quiet[kMaxChannels] = {};
  if (!w) {
    bool silentSamples[kMaxChannels] = {};
    for (int i = 0; i < c; ++i) {
      const int same = FirstSharingBuffer(inputs, i);
      silentSamples[i] = same < i ? silentSamples[same] : IsDigitalSilence(inputs[i], frames);
      quiet[i] = silentSamples[i] && IsDigitalSilence(truePeakSamples[i], kHistory);
    }
  }

  for (int s = 0; s < frames; s += kBlockChunk) {
    const int n = std::min(kBlockChunk, frames - s);
    // The weighted squares: from the worker, or K-weighted here.
    const double* powers[kMaxChannels] = {};
    const double* sums = blockSums;
    if (w) {
      for (int i = 0; i < c; ++i) powers[i] = w->powers[i].data() + s;
      sums = w->sums.data() + s;
    } else {
      // A silent channel's squares are +0: it reads the silent chunk and adds nothing to the
      // sums (which start at +0 and only grow, so adding +0 would change no bit).
      bool silent[kMaxChannels] = {};
      double weightOf[kMaxChannels] = {};
      double* outs[kMaxChannels] = {};
      for (int i = 0; i < c; ++i) {
        weightOf[i] = weightRow[i];
        outs[i] = blockPowers[i];
      }
      KWeightChannels(channelFilters, inputs, s, n, weightOf, c, outs, silent, quiet);
      for (int i = 0; i < c; ++i) powers[i] = silent[i] ? kSilentPowers : blockPowers[i];
      for (int k = 0; k < n; ++k) blockSums[k] = 0.0;
      for (int i = 0; i < c; ++i)
        if (!silent[i])
          for (int k = 0; k < n; ++k) blockSums[k] += blockPowers[i][k];
    }

    // Without workers: the true peak of each 10 ms stretch of this chunk.
    int chunkStretch = 0;
    int chunkEnds = 0;
    if (!w) {
      chunkEnds = EndsOf10ms(counter10, period10, n, blockEnds);
      for (int i = 0; i < c; ++i) {
        if (quiet[i]) {
          // Every output and every sample magnitude is +0.
          for (int j = 0; j <= chunkEnds; ++j) blockPeaks[j][i] = 0.0;
          continue;
        }
        const TruePeakInterpolator& f = truePeakFilters[i];
        const double* table = f.IsEco() ? f.EcoFilter() : f.FullFilter();
        const int taps = std::min(f.TapsPerPhase(), kHistory);
        int from = s;
        for (int j = 0; j <= chunkEnds; ++j) {
          const int to = j < chunkEnds ? s + blockEnds[j] + 1 : s + n;
          blockPeaks[j][i] = PeakOfRange(table, taps, truePeakSamples[i], inputs[i], from, to);
          from = to;
        }
      }
    }

    // Without workers, and unless a restart's first block is still to be placed: the detector
    // and the dialogue windows run through the chunk first, the frames then take their results.
    const bool classified = w || !jumpPending;
    if (!w && classified) {
      const double* chunkInputs[kMaxChannels] = {};
      for (int i = 0; i < c; ++i) chunkInputs[i] = inputs[i] + s;
      struct Found {
        EngineDetectorEvent* events;
        int offset;
        size_t count;
      } found{chunkEvents, s, 0};
      dialogue.DetectBlock(
          chunkInputs, n, c,
          [](void* context, int32_t frame, int32_t written, const int32_t* decisions) {
            auto* f = static_cast<Found*>(context);
            EngineDetectorEvent& e = f->events[f->count++];
            e.frame = f->offset + frame;
            e.written = written;
            std::copy(decisions, decisions + DialogueFrontEnd::kSlots, e.decisions);
          },
          &found);
      events = chunkEvents;
      eventCount = found.count;
      nextEvent = 0;
      // The frames that end a hop, as the front end's hop counter runs.
      int32_t hopCounter = dialogue.resamplers.hopCounter;
      const int32_t hop = dialogue.hop;
      hopCount = 0;
      for (int k = 0; k < n; ++k) {
        if (hopCounter >= hop) hopCounter = 0;
        hopCounter += 1;
        chunkHopEnds[k] = hopCounter >= hop ? 1 : 0;
        hopCount += chunkHopEnds[k];
      }
      dialogue.PushWindowsBlock(powers, n, c, chunkHopEnds, chunkHops);
      hops = chunkHops;
      nextHop = 0;
    }

    for (int k = 0; k < n; ++k) {
      const int f = s + k;
      if (classified && !jumpPending) {
        // A run of frames before the next one that does more than add to the windows and
        // counters (a detector decision, a hop end, a 10 ms or 100 ms end) goes in one step.
        int64_t run = n - k;
        auto before = [&run](int64_t frames) { run = std::min(run, std::max<int64_t>(frames, 0)); };
        before(static_cast<int64_t>(period10) - 1 - static_cast<int64_t>(counter10));
        before(static_cast<int64_t>(period100) - 1 - static_cast<int64_t>(counter100));
        const int32_t hopNow = dialogue.resamplers.hopCounter >= dialogue.hop ? 0 : dialogue.resamplers.hopCounter;
        before(static_cast<int64_t>(dialogue.hop) - hopNow - 1);
        if (nextEvent < eventCount) before(static_cast<int64_t>(events[nextEvent].frame) - f);
        if (run > 0) {
          RunningWindow::PushRunPair(momentaryWindow, shortTermWindow, sums + k, static_cast<int32_t>(run));
          dialogue.SkipFrames(static_cast<int32_t>(run), c);
          counter10 += static_cast<uint64_t>(run);
          counter100 += static_cast<uint64_t>(run);
          k += static_cast<int>(run) - 1;
          position = std::max<int64_t>(firstPosition + s + k, 0);
          for (int i = 0; i < c; ++i) channelPower[i] = powers[i][k];
          continue;
        }
      }
      position = std::max<int64_t>(firstPosition + f, 0);
      if (jumpPending) ResolveJump();
      for (int i = 0; i < c; ++i) channelPower[i] = powers[i][k];

      if (classified) {
        int32_t written = 0;
        const int32_t* decided = nullptr;
        if (nextEvent < eventCount && events[nextEvent].frame == f) {
          written = events[nextEvent].written;
          decided = events[nextEvent].decisions;
          ++nextEvent;
        }
        static const DialogueFrontEnd::HopWindows kNoHop;
        const DialogueFrontEnd::HopWindows* hop = nextHop < hopCount ? &hops[nextHop] : &kNoHop;
        dialogue.ProcessFrameClassified(channelPower, written, decided, c, position, elapsedMode, timeCodeMode,
                                        paused != 0, jumpIntoUnmeasured, historyStart, hop);
        if (dialogue.resamplers.hopCounter >= dialogue.hop) ++nextHop;
      } else {
        dialogue.ProcessFrame(channelPower, inputs, f, c, position, elapsedMode, timeCodeMode, paused != 0,
                              jumpIntoUnmeasured, historyStart);
      }

      momentaryWindow.Push(sums[k]);
      shortTermWindow.Push(sums[k]);

      const bool end10 = static_cast<int64_t>(counter10) == static_cast<int64_t>(period10) - 1;
      const bool end100 = static_cast<int64_t>(counter100) == static_cast<int64_t>(period100) - 1;
      double p400 = 0.0;
      double p3 = 0.0;
      if (end10 || end100) {
        UpdateHistoryStart();
        if (ExponentIsZero(momentaryWindow.sum)) momentaryWindow.sum = 0.0;
        if (ExponentIsZero(shortTermWindow.sum)) shortTermWindow.sum = 0.0;
        momentaryWindow.mean = momentaryWindow.length > 0 ? momentaryWindow.sum / momentaryWindow.length : 0.0;
        shortTermWindow.mean = shortTermWindow.length > 0 ? shortTermWindow.sum / shortTermWindow.length : 0.0;
        p400 = kLoudnessPowerFactor * momentaryWindow.mean;
        p3 = kLoudnessPowerFactor * shortTermWindow.mean;
      }

      if (end10) {
        if (w) {
          for (int i = 0; i < c; ++i) {
            const double t = w->peaks[i][stretch];
            if (t > channelTruePeakLinear[i]) channelTruePeakLinear[i] = t;
          }
          ++stretch;
        } else {
          for (int i = 0; i < c; ++i) {
            const double t = blockPeaks[chunkStretch][i];
            if (t > channelTruePeakLinear[i]) channelTruePeakLinear[i] = t;
          }
          ++chunkStretch;
        }
        Tick10ms(p400, p3, c);
      }
      if (end100) Tick100ms(p400, p3);

      if (end100) ++ticks100;
      if (end10) ++ticks10;
      if (++counter10 >= static_cast<uint64_t>(std::max(period10, 0))) counter10 = 0;
      if (++counter100 >= static_cast<uint64_t>(std::max(period100, 0))) counter100 = 0;
      if (end100) UpdateIntegrationSegment(ticks100 - 1);
    }

    if (!w) {
      for (int i = 0; i < c; ++i) {
        const double t = blockPeaks[chunkEnds][i];
        if (t > channelTruePeakLinear[i]) channelTruePeakLinear[i] = t;
      }
    }
  }
}
