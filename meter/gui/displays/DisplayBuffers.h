#pragma once
// Decimated copies of the engine's seven 10 ms history series (the display buffers) from which
// the live graphs draw, kept up to date incrementally between the previous and the newest block
// mark. About `displayPoints` entries per graph window: a window of W points is copied at
// min(1, (displayPoints - 1) / (W - 1)) entries per point, so 24 hours cost a frame no more
// than a minute does.
//
// Threads. GUI thread only. The audio thread and the analysis worker append to the series under
// the plug lock; Update takes the lock only to read the lengths and marks. The copy itself
// runs without the lock: a history series keeps its elements in chunks that never move or go
// away while it lives, and the copy reads only up to the newest mark, whose entries were
// complete when the lock was held. So the audio thread never waits for a copy, however long
// a rebuild over the whole history takes.
#include <cstdint>
#include <vector>

#include "meter/engine/HistorySeries.h"
#include "meter/gui/displays/SeriesSampler.h"

class LoudnessEngine;
class PlugMutex;

// The validity series read as measured flags: 1 for a measured block (settled or not), 0 for a
// block no measurement reached.
struct MeasuredFlagView
{
  const ByteHistorySeries* validity = nullptr;
  int8_t operator[](int64_t i) const
  {
    return validity->At(i) != static_cast<uint8_t>(BlockValidity::Unmeasured) ? 1 : 0;
  }
};
inline int64_t SeriesLength(const MeasuredFlagView& v) { return v.validity ? v.validity->Length() : 0; }

// A series seen with the length it had when the plug lock was held, so that the seven copies of
// one update cover the same blocks however far the writer has gone on since.
template <typename S>
struct FrozenSeries
{
  const S& series;
  int64_t length;
  auto operator[](int64_t i) const { return series[i]; }
};
template <typename S>
int64_t SeriesLength(const FrozenSeries<S>& v)
{
  return v.length;
}

class DisplayBuffers
{
public:
  enum Buffer : int32_t
  {
    kMomentary = 0,
    kShortTerm,
    kTruePeak,
    kDynamics,
    kPausedFlags,
    kMeasuredFlags,
    kSpeechFlags,
    kBufferCount
  };

  // Reserves the seven buffers for count points (plus 0, 256, ..., 1536 entries in their
  // order), so that a long measurement does not reallocate them while it grows. The memory is
  // committed only as points are written. GUI thread.
  void Reserve(int64_t count);

  // min(1, max(1, points - 1) / max(1, window - 1)).
  static double RatioFor(double displayPoints, double windowLength);

  // Brings the buffers up to date with the engine: takes the first indices and the sampling
  // type, recomputes the ratio (a changed ratio rebuilds), empties everything on a rebuild,
  // then under the plug lock reads the available length, the marks and the history start, and
  // copies the range between the previous and the newest mark.
  void Update(LoudnessEngine& engine, PlugMutex& lock, int32_t samplingType);
  // Resamples the seven series between the marks (the float ones by the sampling type, the
  // dynamics by maximum, the flags by their largest byte).
  void CopyRange(const LoudnessEngine& engine, int64_t newest, int64_t previous);

  std::vector<float> momentary, shortTerm, truePeak, dynamics;
  std::vector<int8_t> pausedFlags, measuredFlags, speechFlags;
  int64_t firstIndex[kBufferCount] = {};
  ResampleBookkeeping bookkeeping[kBufferCount];

  double displayPoints = 500;
  double windowLength = 1000;
  double displayRatio = 1;
  int32_t historyStart = 0;
  int32_t newestMark = -1;
  int32_t previousMark = -1;
  int32_t availableLength = 0;
  int32_t samplingType = kSamplingMaxAndSilence;
  bool rebuild = false;
};
