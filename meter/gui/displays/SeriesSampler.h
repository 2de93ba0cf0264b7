#pragma once
// Series sampling: the span reducer that turns a run of stored points (floats or flag bytes)
// into one value, the range resamplers built on it, the power-of-two decimators that keep a
// scrolling graph's groups fixed in absolute history indices, and the incremental
// display-buffer resamplers that follow a growing history.
//
// Everything here is pure computation on the caller's vectors: it draws nothing, owns nothing
// and resizes only the destination it is given. Any thread. Series types: std::vector<float>,
// std::vector<int8_t> and the engine's history series (anything with operator[] and a
// SeriesLength overload).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "meter/engine/HistorySeries.h"
#include "meter/gui/displays/InterpolateSeries.h"

// How a span is reduced to one value.
enum SpanReductionMode : int32_t
{
  kSpanValue = 0,      // the interpolated value at the span start
  kSpanMaximum = 1,
  kSpanMinimum = 2,
  kSpanMean = 3,
  kSpanMinOrMax = 4,   // the minimum when the threshold is greater than it, else the maximum
};

// Parameter GraphSamplingType: how the display buffers reduce history spans.
enum GraphSamplingKind : int32_t
{
  kSamplingMaxAndSilence = 0,  // "MAX & SILENCE": spans reaching below -70 show their minimum
  kSamplingMax = 1,            // "MAX"
  kSamplingMean = 2,           // no menu entry; a stored value still selects it
  kSamplingNearest = 3,        // "NEAREST": linear value at each span start
};

inline int64_t SeriesLength(const std::vector<float>& s) { return static_cast<int64_t>(s.size()); }
inline int64_t SeriesLength(const std::vector<int8_t>& s) { return static_cast<int64_t>(s.size()); }
template <typename T>
int64_t SeriesLength(const HistorySeries<T>& s)
{
  return s.Length();
}

// The sampler settings a caller passes: at most `limit` samples inside one span (-1 = every
// point), and whether each sample reads the stored point (raw) or interpolates.
struct SeriesSampler
{
  int32_t limit = -1;
  bool rawPoints = true;

  // Reduces the span [start, start + span) (positions relative to base; last = the highest
  // relative index) into `out` by `mode`. Only the fields the mode computes are written.
  template <typename S>
  static void ReduceSpan(const SeriesSampler& sampler, struct SpanSummary& out, const S& series,
                         int64_t base, double start, double span, int64_t last, int32_t kind,
                         int32_t mode);
  // The same on flag bytes, interpolating with InterpolateByteLinear.
  template <typename S>
  static void ReduceByteSpan(const SeriesSampler& sampler, struct ByteSpanSummary& out, const S& series,
                             int64_t base, double start, double span, int64_t last, int32_t mode);
  // destination[j] = reduction of [j r, (j + 1) r) relative to sourceStart, r = sourceCount /
  // destinationCount, last = sourceCount - 1. Nothing when a count is 0, the source holds fewer
  // than sourceStart + sourceCount points or the destination fewer than destinationCount.
  template <typename S>
  static void ResampleRange(const SeriesSampler& sampler, const S& source, std::vector<float>& destination,
                            int64_t sourceStart, int64_t sourceCount, int64_t destinationCount,
                            int32_t kind, int32_t mode, float threshold);
  // ResampleRange with linear interpolation, writing destinationStart + j.
  template <typename S>
  static void ResampleInto(const SeriesSampler& sampler, const S& source, std::vector<float>& destination,
                           int64_t sourceStart, int64_t destinationStart, int64_t sourceCount,
                           int64_t destinationCount, int32_t mode, float threshold);
  // One flag per destination entry: the largest flag of its span when the span is longer than
  // one point, else the linearly interpolated flag.
  template <typename S>
  static void ResampleFlags(const SeriesSampler& sampler, const S& source, std::vector<int8_t>& destination,
                            int64_t sourceStart, int64_t sourceCount, int64_t destinationCount);
};

struct SpanSummary
{
  float value = 0, minimum = 0, maximum = 0, mean = 0;
};

struct ByteSpanSummary
{
  int8_t value = 0, minimum = 0, maximum = 0, mean = 0;
};

// The reduced value of a span as the resamplers write it (see SpanReductionMode); false when
// the mode is unknown and the destination stays unchanged.
inline bool SelectSpanOutput(const SpanSummary& s, int32_t mode, double span, float threshold, float& out)
{
  if (mode == kSpanValue || span <= 1.0)
  {
    out = s.value;
    return true;
  }
  switch (mode)
  {
  case kSpanMaximum: out = s.maximum; return true;
  case kSpanMinimum: out = s.minimum; return true;
  case kSpanMean: out = s.mean; return true;
  case kSpanMinOrMax: out = threshold > s.minimum ? s.minimum : s.maximum; return true;
  default: return false;
  }
}

// Linear interpolation between the byte at index and the byte at index + 1 (clamped to
// 0..last), truncated towards zero.
template <typename S>
int8_t InterpolateByteLinear(const S& series, int64_t base, int64_t index, double fraction, int64_t last)
{
  int64_t next = index + 1;
  if (next > last)
    next = last;
  if (next < 0)
    next = 0;
  const double y0 = static_cast<double>(static_cast<int8_t>(series[base + index]));
  const double y1 = static_cast<double>(static_cast<int8_t>(series[base + next]));
  return static_cast<int8_t>(std::trunc((1.0 - fraction) * y0 + fraction * y1));
}

template <typename S>
void SeriesSampler::ReduceSpan(const SeriesSampler& sampler, SpanSummary& out, const S& series, int64_t base,
                               double start, double span, int64_t last, int32_t kind, int32_t mode)
{
  const double startFloor = std::trunc(start);
  if (mode == kSpanValue || span <= 1.0)
  {
    out.value = InterpolateSeries(series, base, static_cast<int64_t>(startFloor), start - startFloor, last, kind);
    return;
  }
  const int64_t endIndex = static_cast<int64_t>(std::trunc(start + span));
  int64_t n = endIndex - static_cast<int64_t>(startFloor);
  if (sampler.limit != -1 && sampler.limit < n)
    n = sampler.limit;
  if (n < 1)
    n = 1;
  const double step = span / static_cast<double>(n);
  float maximum = -FLT_MAX, minimum = FLT_MAX, sum = 0.0f;
  for (int64_t k = 0;; ++k)
  {
    const double position = start + static_cast<double>(k) * step;
    const int64_t index = static_cast<int64_t>(std::trunc(position));
    if (index >= endIndex)
      break;
    float v;
    if (sampler.rawPoints)
      v = static_cast<float>(series[base + index]);
    else
      v = InterpolateSeries(series, base, index, position - static_cast<double>(index), last, kind);
    if (v > maximum)
      maximum = v;
    if (v < minimum)
      minimum = v;
    sum += v;
  }
  switch (mode)
  {
  case kSpanMaximum: out.maximum = maximum; break;
  case kSpanMinimum: out.minimum = minimum; break;
  case kSpanMean: out.mean = sum / static_cast<float>(n > 1 ? n : 1); break;
  case kSpanMinOrMax:
    out.minimum = minimum;
    out.maximum = maximum;
    break;
  default: break;
  }
}

template <typename S>
void SeriesSampler::ReduceByteSpan(const SeriesSampler& sampler, ByteSpanSummary& out, const S& series,
                                   int64_t base, double start, double span, int64_t last, int32_t mode)
{
  const double startFloor = std::trunc(start);
  if (mode == kSpanValue || span <= 1.0)
  {
    out.value = InterpolateByteLinear(series, base, static_cast<int64_t>(startFloor), start - startFloor, last);
    return;
  }
  const int64_t endIndex = static_cast<int64_t>(std::trunc(start + span));
  int64_t n = endIndex - static_cast<int64_t>(startFloor);
  if (sampler.limit != -1 && sampler.limit < n)
    n = sampler.limit;
  if (n < 1)
    n = 1;
  const double step = span / static_cast<double>(n);
  int8_t maximum = 0, minimum = 0;
  uint8_t sum = 0;  // an 8-bit sum, as the flag series are 0 or 1
  for (int64_t k = 0;; ++k)
  {
    const double position = start + static_cast<double>(k) * step;
    const int64_t index = static_cast<int64_t>(std::trunc(position));
    if (index >= endIndex)
      break;
    int8_t v;
    if (sampler.rawPoints)
      v = static_cast<int8_t>(series[base + index]);
    else
      v = InterpolateByteLinear(series, base, index, position - static_cast<double>(index), last);
    if (v > maximum)
      maximum = v;
    if (v < minimum)
      minimum = v;
    sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(v));
  }
  switch (mode)
  {
  case kSpanMaximum: out.maximum = maximum; break;
  case kSpanMinimum: out.minimum = minimum; break;
  case kSpanMean: out.mean = static_cast<int8_t>(static_cast<int8_t>(sum) / (n > 1 ? n : 1)); break;
  case kSpanMinOrMax:
    out.minimum = minimum;
    out.maximum = maximum;
    break;
  default: break;
  }
}

template <typename S>
void SeriesSampler::ResampleRange(const SeriesSampler& sampler, const S& source, std::vector<float>& destination,
                                  int64_t sourceStart, int64_t sourceCount, int64_t destinationCount,
                                  int32_t kind, int32_t mode, float threshold)
{
  if (sourceCount <= 0 || destinationCount <= 0 || sourceStart < 0)
    return;
  if (SeriesLength(source) < sourceStart + sourceCount || static_cast<int64_t>(destination.size()) < destinationCount)
    return;
  const double r = static_cast<double>(sourceCount) / static_cast<double>(destinationCount);
  SpanSummary summary;
  for (int64_t j = 0; j < destinationCount; ++j)
  {
    ReduceSpan(sampler, summary, source, sourceStart, static_cast<double>(j) * r, r, sourceCount - 1, kind, mode);
    SelectSpanOutput(summary, mode, r, threshold, destination[static_cast<size_t>(j)]);
  }
}

template <typename S>
void SeriesSampler::ResampleInto(const SeriesSampler& sampler, const S& source, std::vector<float>& destination,
                                 int64_t sourceStart, int64_t destinationStart, int64_t sourceCount,
                                 int64_t destinationCount, int32_t mode, float threshold)
{
  if (sourceCount <= 0 || destinationCount <= 0 || sourceStart < 0 || destinationStart < 0)
    return;
  if (SeriesLength(source) < sourceStart + sourceCount ||
      static_cast<int64_t>(destination.size()) < destinationStart + destinationCount)
    return;
  const double r = static_cast<double>(sourceCount) / static_cast<double>(destinationCount);
  SpanSummary summary;
  for (int64_t j = 0; j < destinationCount; ++j)
  {
    ReduceSpan(sampler, summary, source, sourceStart, static_cast<double>(j) * r, r, sourceCount - 1, 2, mode);
    SelectSpanOutput(summary, mode, r, threshold, destination[static_cast<size_t>(destinationStart + j)]);
  }
}

template <typename S>
void SeriesSampler::ResampleFlags(const SeriesSampler& sampler, const S& source, std::vector<int8_t>& destination,
                                  int64_t sourceStart, int64_t sourceCount, int64_t destinationCount)
{
  if (sourceCount <= 0 || destinationCount <= 0 || sourceStart < 0)
    return;
  if (SeriesLength(source) < sourceStart + sourceCount || static_cast<int64_t>(destination.size()) < destinationCount)
    return;
  const double ratio = static_cast<double>(sourceCount) / static_cast<double>(destinationCount);
  const int64_t last = sourceCount - 1;
  for (int64_t i = 0; i < destinationCount; ++i)
  {
    const double position = static_cast<double>(i) * ratio;
    const double positionFloor = std::trunc(position);
    if (ratio > 1.0)
    {
      const int64_t endIndex = static_cast<int64_t>(std::trunc(position + ratio));
      int64_t n = endIndex - static_cast<int64_t>(positionFloor);
      if (sampler.limit != -1 && sampler.limit < n)
        n = sampler.limit;
      if (n < 1)
        n = 1;
      const double step = ratio / static_cast<double>(n);
      int8_t best = -128;
      for (int64_t k = 0;; ++k)
      {
        const double p = position + static_cast<double>(k) * step;
        const int64_t index = static_cast<int64_t>(std::trunc(p));
        if (index >= endIndex || index > last)
          break;
        const int8_t v = sampler.rawPoints ? static_cast<int8_t>(source[sourceStart + index])
                                           : InterpolateByteLinear(source, sourceStart, index, p - static_cast<double>(index), last);
        if (v > best)
          best = v;
      }
      destination[static_cast<size_t>(i)] = best;
    }
    else
    {
      destination[static_cast<size_t>(i)] =
          InterpolateByteLinear(source, sourceStart, static_cast<int64_t>(positionFloor), position - positionFloor, last);
    }
  }
}

// Power-of-two decimation. The smallest B = 2^c (c >= 1) with destinationSize >= sourceCount / B
// (integer division); groups start at multiples of B in absolute indices, so a scrolling window
// keeps the same groups from frame to frame.
inline int64_t DecimationGroup(int64_t sourceCount, int64_t destinationSize)
{
  int64_t b = 2;
  while (destinationSize < sourceCount / b)
    b *= 2;
  return b;
}

// The first point of each aligned group. Returns the points left over after the last whole
// group (0 when the series fits point for point). Sizes the destination.
template <typename S>
int64_t DecimateSeriesFirst(const S& source, std::vector<float>& destination, int64_t sourceStart,
                            int64_t sourceCount, int64_t destinationSize)
{
  if (sourceCount <= 0 || destinationSize <= 0)
  {
    destination.resize(static_cast<size_t>(destinationSize > 0 ? destinationSize : 0));
    return 0;
  }
  if (sourceStart < 0 || SeriesLength(source) < sourceStart + sourceCount)
    return 0;
  if (destinationSize < sourceCount)
  {
    const int64_t b = DecimationGroup(sourceCount, destinationSize);
    const int64_t leftover = sourceCount % b;
    const int64_t size = (sourceCount - leftover) / b;
    destination.resize(static_cast<size_t>(size));
    const int64_t aligned = sourceStart - sourceStart % b;
    for (int64_t k = 0; k < size; ++k)
      destination[static_cast<size_t>(k)] = static_cast<float>(source[aligned + k * b]);
    return leftover;
  }
  destination.resize(static_cast<size_t>(sourceCount));
  for (int64_t k = 0; k < sourceCount; ++k)
    destination[static_cast<size_t>(k)] = static_cast<float>(source[sourceStart + k]);
  return 0;
}

// The same with a reduction per aligned group (mode 0 = first point).
template <typename S>
int64_t DecimateSeries(const SeriesSampler& settings, const S& source, std::vector<float>& destination,
                       int64_t sourceStart, int64_t sourceCount, int64_t destinationSize, int32_t mode)
{
  if (mode == kSpanValue)
    return DecimateSeriesFirst(source, destination, sourceStart, sourceCount, destinationSize);
  if (sourceCount <= 0 || destinationSize <= 0)
  {
    destination.resize(static_cast<size_t>(destinationSize > 0 ? destinationSize : 0));
    return 0;
  }
  if (sourceStart < 0 || SeriesLength(source) < sourceStart + sourceCount)
    return 0;
  if (destinationSize < sourceCount)
  {
    const int64_t b = DecimationGroup(sourceCount, destinationSize);
    const int64_t leftover = sourceCount % b;
    const int64_t size = (sourceCount - leftover) / b;
    destination.resize(static_cast<size_t>(size));
    SeriesSampler::ResampleRange(settings, source, destination, sourceStart - sourceStart % b, sourceCount - leftover,
                                 size, 0, mode, 0.0f);
    return leftover;
  }
  destination.resize(static_cast<size_t>(sourceCount));
  for (int64_t k = 0; k < sourceCount; ++k)
    destination[static_cast<size_t>(k)] = static_cast<float>(source[sourceStart + k]);
  return 0;
}

// What an incremental display-buffer run leaves for the next one.
struct ResampleBookkeeping
{
  int64_t sourceLength = 0;
  int64_t writeMark = 0;
};

// Which entries of a display buffer an update recomputes: the buffer is resized to follow its
// source of n points (ratio = buffer entries per history point); `count` entries from `first`
// are recomputed from `used` source points from `sourceFirst`, `step` source points per entry.
// Only the entries between the marks (and the previous last entry when the buffer grows) are
// recomputed.
struct DisplayUpdatePlan
{
  int64_t newest = 0;  // newestMark clamped to the source
  int64_t first = 0, count = 0, sourceFirst = 0, used = 0;
  double step = 0.0;
};

template <typename T>
DisplayUpdatePlan PlanDisplayUpdate(double ratio, int64_t n, std::vector<T>& destination, int64_t newestMark,
                                    int64_t previousMark, int64_t writeMark)
{
  auto clamp = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
  DisplayUpdatePlan plan;
  plan.newest = clamp(newestMark, 0, n - 1);
  const int64_t s = previousMark > newestMark ? std::min(newestMark, writeMark) : std::max(previousMark, writeMark);
  const int64_t target = static_cast<int64_t>(std::trunc(static_cast<double>(n) * ratio));
  const int64_t current = static_cast<int64_t>(destination.size());
  if (target < current)
  {
    destination.resize(static_cast<size_t>(target));
  }
  else if (target > current)
  {
    destination.resize(static_cast<size_t>(target), T{});
    plan.first = clamp(current - 1, 0, target - 1);
    plan.count = std::max<int64_t>(target - plan.first, 0);
  }
  else if (target >= 1 && current > 0)
  {
    plan.first = std::min(
        std::max<int64_t>(static_cast<int64_t>(std::trunc(static_cast<double>(clamp(s, 0, n - 1)) * ratio)) - 1, 0),
        current - 1);
    plan.count = std::min(
        std::max<int64_t>(static_cast<int64_t>(std::trunc(static_cast<double>(plan.newest) * ratio)) - plan.first + 2, 0),
        std::max<int64_t>(current - plan.first, 0));
  }
  if (plan.count > 0)
  {
    plan.sourceFirst = clamp(static_cast<int64_t>(std::trunc(static_cast<double>(plan.first) / ratio)), 0, n - 1);
    const int64_t available = std::max<int64_t>(n - plan.sourceFirst, 0);
    plan.used = clamp(static_cast<int64_t>(std::trunc(static_cast<double>(plan.count) / ratio)), 0, available);
    plan.step = static_cast<double>(plan.used) / static_cast<double>(plan.count);
  }
  return plan;
}

// Brings a display buffer up to date with its growing source after the history moved from
// previousMark to newestMark (ratio = buffer entries per history point; samplingType =
// parameter GraphSamplingType; samplingApplies false = spans always show their maximum), over the
// entries PlanDisplayUpdate names. Returns newestMark clamped to the source (unchanged for an empty source).
template <typename S>
int64_t ResampleDisplaySeries(double ratio, int32_t samplingType, const S& source, std::vector<float>& destination,
                              int64_t newestMark, int64_t previousMark, int64_t writeMark,
                              ResampleBookkeeping& out, bool samplingApplies)
{
  const int64_t n = SeriesLength(source);
  if (n == 0)
    return newestMark;
  const DisplayUpdatePlan plan = PlanDisplayUpdate(ratio, n, destination, newestMark, previousMark, writeMark);
  const int64_t result = plan.newest, first = plan.first, count = plan.count, sourceFirst = plan.sourceFirst;
  if (count > 0)
  {
    const int64_t u = plan.used;
    const double step = plan.step;
    const SeriesSampler all{-1, true};
    if (samplingType == kSamplingNearest)
    {
      SeriesSampler::ResampleInto(all, source, destination, sourceFirst, first, u, count, kSpanValue, 0.0f);
    }
    else if (u > 0 && sourceFirst + u <= n && static_cast<int64_t>(destination.size()) >= first + count)
    {
      int32_t mode = -1;
      float threshold = 0.0f;
      if (!samplingApplies || samplingType == kSamplingMax)
        mode = kSpanMaximum;
      else if (samplingType == kSamplingMean)
        mode = kSpanMean;
      else if (samplingType == kSamplingMaxAndSilence)
      {
        mode = kSpanMinOrMax;
        threshold = -70.0f;
      }
      if (mode >= 0)
      {
        SpanSummary summary;
        for (int64_t j = 0; j < count; ++j)
        {
          SeriesSampler::ReduceSpan(all, summary, source, sourceFirst, static_cast<double>(j) * step, step, u - 1, 2,
                                    step <= 1.0 ? kSpanValue : mode);
          SelectSpanOutput(summary, step <= 1.0 ? kSpanValue : mode, step, threshold,
                           destination[static_cast<size_t>(first + j)]);
        }
      }
    }
  }
  out.sourceLength = n;
  out.writeMark = writeMark;
  return result;
}

// The same bookkeeping on flag bytes: NEAREST gives the truncated linear value at each span
// start, every other type the span's largest byte.
template <typename S>
int64_t ResampleDisplayFlagSeries(double ratio, int32_t samplingType, const S& source, std::vector<int8_t>& destination,
                                  int64_t newestMark, int64_t previousMark, int64_t writeMark,
                                  ResampleBookkeeping& out)
{
  const int64_t n = SeriesLength(source);
  if (n == 0)
    return newestMark;
  const DisplayUpdatePlan plan = PlanDisplayUpdate(ratio, n, destination, newestMark, previousMark, writeMark);
  const int64_t result = plan.newest, first = plan.first, count = plan.count, sourceFirst = plan.sourceFirst;
  if (count > 0)
  {
    const int64_t u = plan.used;
    const double step = plan.step;
    const SeriesSampler all{-1, true};
    if (u > 0 && sourceFirst + u <= n && static_cast<int64_t>(destination.size()) >= first + count)
    {
      const int32_t mode = samplingType == kSamplingNearest ? kSpanValue : kSpanMaximum;
      ByteSpanSummary summary;
      for (int64_t j = 0; j < count; ++j)
      {
        const bool single = mode == kSpanValue || step <= 1.0;
        SeriesSampler::ReduceByteSpan(all, summary, source, sourceFirst, static_cast<double>(j) * step, step, u - 1,
                                      single ? kSpanValue : mode);
        destination[static_cast<size_t>(first + j)] = single ? summary.value : summary.maximum;
      }
    }
  }
  out.sourceLength = n;
  out.writeMark = writeMark;
  return result;
}
