#pragma once
// Maps a run of series values into a rectangle and emits it as one polyline on the current
// path of a DrawContext (for a painter to stroke, close into a fill area or use as a mask), or
// emits closed rectangles over runs of flag bytes. Keeps the bounding box of everything it
// emitted, which the painters use to close fill polygons. The builders only add to the current
// path; they never stroke, fill or clear it. One record per drawing call, on the drawing thread.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"

class vg_array_path
{
public:
  bool vertical = false;  // false: index along x, value along y; true: index along y (top to bottom)
  double left = 0, top = 0, right = 0, bottom = 0;
  double width = 0, height = 0;
  double valueMin = 0, valueMax = 1.0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box of what was emitted
  bool reversedX = false, reversedY = false;
  float leftExtension = 0, topExtension = 0, rightExtension = 0, bottomExtension = 0;
  double skipTolerance = 0;

  // Sets the rectangle (and width, height).
  void SetRect(double l, double t, double r, double b);
  // Sets the bounding box to the rectangle, with reversed flags where the edges are swapped.
  void ResetBounds();
  void SetExtensions(float e) { leftExtension = topExtension = rightExtension = bottomExtension = e; }

  // Points 0..n-1 of a buffer, about one per column of w.
  void AddPath(DrawContext& ctx, const float* buffer, int64_t n, int64_t w);
  template <typename S>
  void AddSeriesPath(DrawContext& ctx, const S& series, int64_t first, int64_t n, int64_t w)
  {
    AddPathImpl(ctx, [&](int64_t i) { return static_cast<double>(series[first + i]); }, n, w);
  }
  // Widens the bounding box by a point.
  void ExtendBounds(double x, double y);
  // Closed rectangles over runs of flags >= 1 / <= 0.
  void AddSetRuns(DrawContext& ctx, const int8_t* flags, int64_t n, int64_t w);
  void AddClearRuns(DrawContext& ctx, const int8_t* flags, int64_t n, int64_t w);
  template <typename S>
  void AddSeriesSetRuns(DrawContext& ctx, const S& series, int64_t first, int64_t n, int64_t w)
  {
    AddRunsImpl(ctx, [&](int64_t i) { return static_cast<int>(static_cast<int8_t>(series[first + i])) >= 1; }, n, w);
  }
  template <typename S>
  void AddSeriesClearRuns(DrawContext& ctx, const S& series, int64_t first, int64_t n, int64_t w)
  {
    AddRunsImpl(ctx, [&](int64_t i) { return static_cast<int>(static_cast<int8_t>(series[first + i])) <= 0; }, n, w);
  }

  // Normalised position of a value on the value axis (0 at the minimum).
  double Normalise(double v) const { return valueMax != valueMin ? (v - valueMin) / (valueMax - valueMin) : 0.0; }
  double ValueCoordinate(double v) const
  {
    const double t = Normalise(v);
    return vertical ? (1.0 - t) * left + t * right : (1.0 - t) * bottom + t * top;
  }

private:
  template <typename Get>
  void AddPathImpl(DrawContext& ctx, Get get, int64_t n, int64_t w);
  template <typename Match>
  void AddRunsImpl(DrawContext& ctx, Match match, int64_t n, int64_t w);
  // Emits a point in (index coordinate, value coordinate) order, swapped when vertical.
  void Emit(DrawContext& ctx, bool move, double along, double value);
};

// Flags from values for the clip marks: flag i looks at value trunc(i n / m); a flag is 1 while
// the value (to the nearest tenth) exceeds the threshold (to the nearest tenth), and the flag
// after each such run is 1 too. Nothing when the flag buffer is empty.
void MarkAboveThreshold(const std::vector<float>& values, std::vector<int8_t>& flags, float threshold);
// The same over n values of any series from index first.
template <typename S>
void MarkSeriesAboveThreshold(const S& series, int64_t first, int64_t n, std::vector<int8_t>& flags, float threshold);

// Rounds to the nearest tenth as the displays do before comparisons and colour lookups.
inline double RoundToTenth(double v) { return std::round(v * 10.0) / 10.0; }

// ---- template implementation ----

template <typename Get>
void vg_array_path::AddPathImpl(DrawContext& ctx, Get get, int64_t n, int64_t w)
{
  if (n < 1)
    return;
  const double columns = static_cast<double>(std::min<int64_t>(std::max<int64_t>(w, 1), n));
  const double s = std::max(1.0, static_cast<double>(n) / columns);
  const double lo = vertical ? top : left;
  const double hi = vertical ? bottom : right;
  const double loExt = vertical ? topExtension : leftExtension;
  const double hiExt = vertical ? bottomExtension : rightExtension;
  const double d = (hi - lo) / (static_cast<double>(n) / s);
  const bool extended = leftExtension != 0 || topExtension != 0 || rightExtension != 0 || bottomExtension != 0;
  const int64_t stepInt = static_cast<int64_t>(std::trunc(s));
  double lastValue = -DBL_MAX;
  int64_t lastEmitted = -1;
  double acc = 0.0;
  for (int64_t k = 0;; ++k, acc += s)
  {
    const int64_t i = static_cast<int64_t>(std::trunc(acc));
    if (i >= n)
      break;
    const double along = lo + static_cast<double>(k) * d;
    const double v = ValueCoordinate(get(i));
    if (skipTolerance > 0 && i + stepInt < n - 1)
    {
      const double vNext = ValueCoordinate(get(i + stepInt));
      if (std::fabs(lastValue - v) < skipTolerance && std::fabs(lastValue - vNext) < skipTolerance)
        continue;
    }
    if (i == 0)
    {
      // The move begins a new sub-path.
      if (extended)
      {
        Emit(ctx, true, along - loExt, v);
        Emit(ctx, false, along, v);
      }
      else
        Emit(ctx, true, along, v);
    }
    else
      Emit(ctx, false, along, v);
    lastValue = v;
    lastEmitted = i;
  }
  const double vLast = ValueCoordinate(get(n - 1));
  if (lastEmitted != n - 1)
    Emit(ctx, false, hi, vLast);
  if (extended)
    Emit(ctx, false, hi + hiExt, vLast);
}

template <typename Match>
void vg_array_path::AddRunsImpl(DrawContext& ctx, Match match, int64_t n, int64_t w)
{
  if (n < 1 || w < 1)
    return;
  const int64_t c = std::min(w, n);
  bool open = false;
  auto point = [&](bool move, double x, double y) {
    if (move)
      ctx.MoveTo(x, y);
    else
      ctx.LineTo(x, y);
    ExtendBounds(x, y);
  };
  for (int64_t i = 0; i < c; ++i)
  {
    const double f = static_cast<double>(i) / static_cast<double>(c);
    const double x = (1.0 - f) * left + f * right;
    if (i == c - 1)
      break;
    const bool m = match(static_cast<int64_t>(std::trunc(static_cast<double>(n) / static_cast<double>(c) * static_cast<double>(i))));
    if (!open && m)
    {
      point(true, x, bottom);
      point(false, x, top);
      open = true;
    }
    else if (open && !m)
    {
      point(false, x, top);
      point(false, x, bottom);
      ctx.ClosePath();
      open = false;
    }
  }
  if (open)
  {
    point(false, right, top);
    point(false, right, bottom);
    ctx.ClosePath();
  }
}

template <typename S>
void MarkSeriesAboveThreshold(const S& series, int64_t first, int64_t n, std::vector<int8_t>& flags, float threshold)
{
  const int64_t m = static_cast<int64_t>(flags.size());
  if (m == 0)
    return;
  const double t = RoundToTenth(threshold);
  bool previous = false;
  for (int64_t i = 0; i < m; ++i)
  {
    bool above = false;
    if (n > 0)
    {
      const int64_t k = static_cast<int64_t>(std::trunc(static_cast<double>(i) * static_cast<double>(n) / static_cast<double>(m)));
      above = RoundToTenth(static_cast<double>(series[first + std::min(k, n - 1)])) > t;
    }
    flags[static_cast<size_t>(i)] = (above || previous) ? 1 : 0;
    previous = above;
  }
}
