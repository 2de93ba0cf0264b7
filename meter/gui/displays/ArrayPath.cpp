/*
 * Feeds plain buffers and flag arrays to the header's templates through small accessor functions,
 * and tracks the bounding box of the points they emit. The box is separate from the rectangle:
 * SetRect does not touch it, so ResetBounds has to follow SetRect before anything is emitted.
 */
#include "meter/gui/displays/ArrayPath.h"

#include <algorithm>

void vg_array_path::SetRect(double l, double t, double r, double b)
{
  left = l;
  top = t;
  right = r;
  bottom = b;
  width = std::fabs(l - r);
  height = std::fabs(t - b);
}

void vg_array_path::ResetBounds()
{
  x0 = static_cast<float>(left);
  y0 = static_cast<float>(top);
  x1 = static_cast<float>(right);
  y1 = static_cast<float>(bottom);
  reversedX = x0 > x1;
  reversedY = y0 > y1;
}

// x0 and y0 stay on the left and top side even when these are the larger coordinates. With left
// 100 and right 0, a point at 120 moves x0 to 120, and one at -5 moves x1.
void vg_array_path::ExtendBounds(double x, double y)
{
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!reversedX)
  {
    x0 = std::min(x0, fx);
    x1 = std::max(x1, fx);
  }
  else
  {
    x0 = std::max(x0, fx);
    x1 = std::min(x1, fx);
  }
  if (!reversedY)
  {
    y0 = std::min(y0, fy);
    y1 = std::max(y1, fy);
  }
  else
  {
    y0 = std::max(y0, fy);
    y1 = std::min(y1, fy);
  }
}

void vg_array_path::Emit(DrawContext& ctx, bool move, double along, double value)
{
  const double x = vertical ? value : along;
  const double y = vertical ? along : value;
  if (move)
    ctx.MoveTo(x, y);
  else
    ctx.LineTo(x, y);
  ExtendBounds(x, y);
}

void vg_array_path::AddPath(DrawContext& ctx, const float* buffer, int64_t n, int64_t w)
{
  if (!buffer)
    return;
  AddPathImpl(ctx, [&](int64_t i) { return static_cast<double>(buffer[i]); }, n, w);
}

void vg_array_path::AddSetRuns(DrawContext& ctx, const int8_t* flags, int64_t n, int64_t w)
{
  if (!flags)
    return;
  AddRunsImpl(ctx, [&](int64_t i) { return flags[i] >= 1; }, n, w);
}

void vg_array_path::AddClearRuns(DrawContext& ctx, const int8_t* flags, int64_t n, int64_t w)
{
  if (!flags)
    return;
  AddRunsImpl(ctx, [&](int64_t i) { return flags[i] <= 0; }, n, w);
}

// Covers the whole vector; the size of flags, set by the caller, decides how many marks are made.
void MarkAboveThreshold(const std::vector<float>& values, std::vector<int8_t>& flags, float threshold)
{
  MarkSeriesAboveThreshold(values, 0, static_cast<int64_t>(values.size()), flags, threshold);
}
