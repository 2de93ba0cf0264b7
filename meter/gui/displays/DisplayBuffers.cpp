/*
 * Brings seven decimated copies of the engine's histories up to date once per call. Update settles
 * the ratio, empties the buffers if they must be rebuilt, takes a consistent set of marks under
 * the lock, and hands the range to CopyRange after releasing it.
 */
#include "meter/gui/displays/DisplayBuffers.h"

#include <algorithm>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/engine/LoudnessEngine.h"

void DisplayBuffers::Reserve(int64_t count)
{
  if (count <= 0)
    return;
  const size_t n = static_cast<size_t>(count);
  momentary.reserve(n);
  shortTerm.reserve(n + 256);
  truePeak.reserve(n + 512);
  dynamics.reserve(n + 768);
  pausedFlags.reserve(n + 1024);
  measuredFlags.reserve(n + 1280);
  speechFlags.reserve(n + 1536);
}

double DisplayBuffers::RatioFor(double points, double window)
{
  // 500 points over a window of 1000 give 499 / 999, about 0.4995 entries per point; a window of
  // 100 is capped at 1, so points are never duplicated.
  return std::min(1.0, std::max(1.0, points - 1) / std::max(1.0, window - 1));
}

void DisplayBuffers::Update(LoudnessEngine& engine, PlugMutex& lock, int32_t sampling)
{
  const FloatHistorySeries* floats[] = {&engine.momentaryHistory, &engine.shortTermHistory, &engine.truePeakHistory,
                                        &engine.psrHistory};
  const ByteHistorySeries* bytes[] = {&engine.pausedHistory, &engine.validity10, &engine.speechHistory};
  for (int i = 0; i < 4; ++i)
    firstIndex[i] = floats[i]->First();
  for (int i = 0; i < 3; ++i)
    firstIndex[4 + i] = bytes[i]->First();
  samplingType = sampling;

  const double ratio = RatioFor(displayPoints, windowLength);
  // Entries already stored were spaced for the old ratio and cannot be extended with the new one.
  if (ratio != displayRatio)
  {
    displayRatio = ratio;
    rebuild = true;
  }
  if (rebuild)
  {
    momentary.clear();
    shortTerm.clear();
    truePeak.clear();
    dynamics.clear();
    pausedFlags.clear();
    measuredFlags.clear();
    speechFlags.clear();
    // The bookkeeping belongs to the contents of the buffers, so both have to be cleared together.
    for (ResampleBookkeeping& b : bookkeeping)
      b = ResampleBookkeeping{};
    rebuild = false;
  }

  {
    PlugMutexLock guard(lock);
    // The shortest of the seven series sets the limit, so every block that is copied exists in all
    // of them.
    int64_t shortest = INT64_MAX;
    for (const FloatHistorySeries* s : floats)
      shortest = std::min(shortest, s->Length());
    for (const ByteHistorySeries* s : bytes)
      shortest = std::min(shortest, s->Length());
    availableLength = static_cast<int32_t>(std::clamp<int64_t>(shortest, 0, INT32_MAX));
    previousMark = newestMark;
    newestMark = engine.index10;
    historyStart = static_cast<int32_t>(std::clamp<int64_t>(engine.shortTermHistory.First(), 0, INT32_MAX));
  }
  // Limits the marks to blocks present in every series. With a mark of 500 and 498 entries, the
  // newest becomes 497, and the next update takes 497 as its previous mark, so the later blocks
  // are still picked up. With no entries it becomes -1 and CopyRange returns at once.
  newestMark = std::min(newestMark, availableLength - 1);
  previousMark = std::min(previousMark, availableLength - 1);
  CopyRange(engine, newestMark, previousMark);
}

void DisplayBuffers::CopyRange(const LoudnessEngine& engine, int64_t newest, int64_t previous)
{
  if (newest < 0)
    return;  // nothing measured yet
  const double r = displayRatio;
  const int64_t n = availableLength;
  // Holds only a reference to the series, so the result must not outlive the call it is passed to.
  auto frozen = [n](const auto& s) { return FrozenSeries<std::decay_t<decltype(s)>>{s, std::min(n, SeriesLength(s))}; };
  // Every series is read only up to the newest mark, whatever it has grown to since.
  ResampleDisplaySeries(r, samplingType, frozen(engine.momentaryHistory), momentary, newest, previous, historyStart,
                        bookkeeping[kMomentary], true);
  ResampleDisplaySeries(r, samplingType, frozen(engine.shortTermHistory), shortTerm, newest, previous, historyStart,
                        bookkeeping[kShortTerm], true);
  ResampleDisplaySeries(r, samplingType, frozen(engine.truePeakHistory), truePeak, newest, previous, historyStart,
                        bookkeeping[kTruePeak], true);
  ResampleDisplaySeries(r, samplingType, frozen(engine.psrHistory), dynamics, newest, previous, historyStart,
                        bookkeeping[kDynamics], false);
  ResampleDisplayFlagSeries(r, samplingType, frozen(engine.pausedHistory), pausedFlags, newest, previous, historyStart,
                            bookkeeping[kPausedFlags]);
  // The temporary view lives until the end of this full expression, which is long enough for the
  // reference inside the frozen series.
  ResampleDisplayFlagSeries(r, samplingType, frozen(MeasuredFlagView{&engine.validity10}), measuredFlags, newest, previous,
                            historyStart, bookkeeping[kMeasuredFlags]);
  ResampleDisplayFlagSeries(r, samplingType, frozen(engine.speechHistory), speechFlags, newest, previous, historyStart,
                            bookkeeping[kSpeechFlags]);
}
