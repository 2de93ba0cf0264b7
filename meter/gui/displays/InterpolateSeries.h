#pragma once
// Interpolation of a float series between two stored points, by one of 56 kinds: the previous
// point (0), the nearest point (1), linear (2), cosine (3), a 4-point cubic (9) and the
// polynomial interpolators for oversampled data (B-spline, Lagrange, Hermite,
// 2nd-order-osculating, Watte tri-linear, parabolic 2x and the optimal 2x..32x designs, with 2,
// 4 or 6 points). Kinds above 55 (and negative kinds) give 0.
//
// The graphs and display buffers use kind 2, the CSV export kind 0 and the smoothed
// distribution curves kind 54. Pure functions; any thread.
#include <cstdint>

// The interpolated value, in double, from the six points y[0..5] = y-2, y-1, y0, y1, y2, y3 at
// the fraction x (0..1) between y0 and y1. A kind reads only the points its formula uses.
double InterpolateKernel(const double y[6], double x, int32_t kind);

// Number of neighbours on each side a kind reads: 1 for kinds up to 8 (y0, y1), 2 up to 36
// (y-1..y2), 3 above (y-2..y3).
inline int32_t InterpolationReach(int32_t kind) { return kind <= 8 ? 1 : (kind <= 36 ? 2 : 3); }

// The value between point base + index and base + index + 1 at `fraction`. Neighbour indices
// are relative to base and clamped to 0..last; the point base + index itself is read without
// clamping, so callers keep index within 0..last. Computed in double, rounded to float once.
// S is any series with operator[](int64_t) returning a number.
template <typename S>
float InterpolateSeries(const S& series, int64_t base, int64_t index, double fraction, int64_t last,
                        int32_t kind)
{
  if (kind < 0 || kind > 55)
    return 0.0f;
  auto at = [&](int64_t rel) -> double {
    if (rel < 0)
      rel = 0;
    if (rel > last)
      rel = last;
    return static_cast<double>(series[base + rel]);
  };
  double y[6] = {0, 0, 0, 0, 0, 0};
  y[2] = static_cast<double>(series[base + index]);
  if (kind == 0)
    return static_cast<float>(y[2]);
  const int32_t reach = InterpolationReach(kind);
  y[3] = at(index + 1);
  if (reach >= 2)
  {
    y[1] = at(index - 1);
    y[4] = at(index + 2);
  }
  if (reach >= 3)
  {
    y[0] = at(index - 2);
    y[5] = at(index + 3);
  }
  return static_cast<float>(InterpolateKernel(y, fraction, kind));
}
