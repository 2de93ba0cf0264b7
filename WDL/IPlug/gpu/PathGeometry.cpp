/*
 * Turns cairo paths into device-space triangles and boxes for the renderer. FlattenPath makes the
 * polylines that the other entry points take; AppendFillFans and AppendStrokePieces build
 * triangles from them in the path's own units, and each vertex passes through the matrix last, in
 * Emit. The two box tests recognise fills and strokes that need no triangles, and judge them after
 * the transform. Nothing is kept between calls, and the append functions add to `out` without
 * clearing it.
 */
#include "WDL/IPlug/gpu/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

GeomPoint Lerp(const GeomPoint& a, const GeomPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Appends the points after p0, which the caller has already stored. For control points (0,0),
// (0,10), (10,10), (10,0) both differences are 10, so m is about 84.9; a tolerance of 0.1 gives
// sqrt(106) = 10.3, hence 11 pieces. Each point comes from repeated interpolation between the
// control points (de Casteljau).
void FlattenCubic(const GeomPoint& p0, const GeomPoint& p1, const GeomPoint& p2,
                  const GeomPoint& p3, double tolerance, std::vector<GeomPoint>& out) {
  // A uniform split into n parts stays within M / (8 n^2) of the curve, M bounding the second
  // derivative (6 x the largest second difference of the control points).
  const double ddx = std::max(std::fabs(p0.x - 2 * p1.x + p2.x), std::fabs(p1.x - 2 * p2.x + p3.x));
  const double ddy = std::max(std::fabs(p0.y - 2 * p1.y + p2.y), std::fabs(p1.y - 2 * p2.y + p3.y));
  const double m = 6 * std::hypot(ddx, ddy);
  int n = static_cast<int>(std::ceil(std::sqrt(m / (8 * tolerance))));
  // Evenly spaced control points on a line give m = 0 and so n = 0, yet the end point must still
  // be added.
  if (!(n >= 1)) n = 1;
  // Past 1000 pieces a bounded vertex count takes precedence over the tolerance.
  n = std::min(n, 1000);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const GeomPoint a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
    const GeomPoint d = Lerp(a, b, t), e = Lerp(b, c, t);
    out.push_back(Lerp(d, e, t));
  }
}

// Shapes are built in user units and transformed here, so a skewed or uneven matrix distorts the
// pen as well: a round cap becomes an ellipse. Narrowing to float comes after the transform, to
// keep double precision until then.
void Emit(std::vector<float>& out, const cairo_matrix_t& m, const GeomPoint& p) {
  double x = p.x, y = p.y;
  cairo_matrix_transform_point(&m, &x, &y);
  out.push_back(static_cast<float>(x));
  out.push_back(static_cast<float>(y));
}

// A convex polygon as a triangle fan.
void EmitConvex(std::vector<float>& out, const cairo_matrix_t& m, const GeomPoint* pts, size_t n) {
  // n points give n - 2 triangles and fewer than three give none. Writing i + 1 < n avoids n - 2,
  // which would wrap for small unsigned n.
  for (size_t i = 1; i + 1 < n; ++i) {
    Emit(out, m, pts[0]);
    Emit(out, m, pts[i]);
    Emit(out, m, pts[i + 1]);
  }
}

// A chord of an n-sided polygon strays r * (1 - cos(pi / n)) from the circle; solving that for the
// tolerance gives n. With r = 5 and tolerance 0.1, pi / acos(0.98) = 15.7, so 16 sides.
void EmitCircle(std::vector<float>& out, const cairo_matrix_t& m, const GeomPoint& c, double r,
                double tolerance) {
  int n = 8;
  // A radius within the tolerance keeps 8 sides; a very small one would also push the acos
  // argument below -1.
  if (r > tolerance) n = static_cast<int>(std::ceil(kPi / std::acos(1 - tolerance / r)));
  n = std::clamp(n, 8, 256);
  std::vector<GeomPoint> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    pts[static_cast<size_t>(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  EmitConvex(out, m, pts.data(), pts.size());
}

// Unit vector from a to b. Equal points would divide by zero, so the stroke code drops repeated
// points before calling it.
GeomPoint Dir(const GeomPoint& a, const GeomPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  return {dx / len, dy / len};
}

}  // namespace

// Each move-to starts a polyline. A null or failed path gives an empty list, which the callers
// treat as nothing to draw.
std::vector<Polyline> FlattenPath(const cairo_path_t* path, double tolerance) {
  std::vector<Polyline> lines;
  if (!path || path->status != CAIRO_STATUS_SUCCESS) return lines;
  // Written as a negation so that NaN also falls back to 0.1.
  if (!(tolerance > 0)) tolerance = 0.1;
  GeomPoint current;
  // header.length counts the header element plus its points (2 for a line, 4 for a curve, 1 for a
  // close), so the step lands on the next header.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        current = {d[1].point.x, d[1].point.y};
        lines.emplace_back();
        lines.back().points.push_back(current);
        break;
      case CAIRO_PATH_LINE_TO:
        if (lines.empty()) {
          lines.emplace_back();
          lines.back().points.push_back(current);
        }
        current = {d[1].point.x, d[1].point.y};
        lines.back().points.push_back(current);
        lines.back().hasSegments = true;
        break;
      case CAIRO_PATH_CURVE_TO:
        if (lines.empty()) {
          lines.emplace_back();
          lines.back().points.push_back(current);
        }
        // `current` is a separate copy, so growing the point vector cannot invalidate the curve's
        // start while points are added.
        FlattenCubic(current, {d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y},
                     {d[3].point.x, d[3].point.y}, tolerance, lines.back().points);
        current = {d[3].point.x, d[3].point.y};
        lines.back().hasSegments = true;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (!lines.empty()) {
          // Closing sets a flag and does not repeat the first point; the stroke code adds the last
          // side itself.
          lines.back().closed = true;
          lines.back().hasSegments = true;
          current = lines.back().points.front();
        }
        break;
    }
  }
  return lines;
}

// Fans from the first point may cover area outside a concave outline, but those triangles run the
// opposite way round and cancel when winding is counted. The fan also joins the last point to the
// first, so open polylines fill as if closed.
void AppendFillFans(const std::vector<Polyline>& lines, std::vector<float>& out,
                    const cairo_matrix_t& m) {
  for (const Polyline& l : lines) {
    const auto& p = l.points;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
      Emit(out, m, p[0]);
      Emit(out, m, p[i]);
      Emit(out, m, p[i + 1]);
    }
  }
}

// Builds each polyline from one quad per segment, a join at each corner and, when open, two caps.
// The pieces overlap freely, so they must be drawn with the union rule; counting their winding
// would give wrong results where they cross.
void AppendStrokePieces(const std::vector<Polyline>& lines, const StrokeStyle& style,
                        double tolerance, std::vector<float>& out, const cairo_matrix_t& m) {
  const double hw = style.width / 2;
  // Zero, negative, NaN and infinite widths draw nothing.
  if (!(hw > 0) || !std::isfinite(hw)) return;
  for (const Polyline& l : lines) {
    if (!l.hasSegments) continue;
    // Drop repeated points: they have no direction.
    std::vector<GeomPoint> p;
    p.reserve(l.points.size());
    for (const GeomPoint& q : l.points)
      if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-9) p.push_back(q);
    // An outline that returned to its start before closing would otherwise get a closing segment
    // of no length, for which Dir has no answer.
    const bool closed = l.closed;
    if (closed && p.size() > 1 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-9)
      p.pop_back();
    if (p.size() == 1) {
      // A segment of no length shows its caps only.
      if (style.cap == 1) {
        EmitCircle(out, m, p[0], hw, tolerance);
      } else if (style.cap == 2) {
        // With no segment to follow, the square lies along the user axes. Butt caps draw nothing
        // here.
        const GeomPoint sq[4] = {{p[0].x - hw, p[0].y - hw}, {p[0].x + hw, p[0].y - hw},
                                 {p[0].x + hw, p[0].y + hw}, {p[0].x - hw, p[0].y + hw}};
        EmitConvex(out, m, sq, 4);
      }
      continue;
    }
    const size_t n = p.size();
    // A closed polyline has one more segment, from the last point back to the first, which the % n
    // below reaches.
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const GeomPoint& a = p[i];
      const GeomPoint& b = p[(i + 1) % n];
      const GeomPoint d = Dir(a, b);
      // The direction turned by 90 degrees and scaled to half the width. From (0,0) to (10,0) with
      // width 2 it is (0,1), so the quad spans y from -1 to 1.
      const GeomPoint nr = {-d.y * hw, d.x * hw};
      const GeomPoint q[4] = {{a.x + nr.x, a.y + nr.y}, {b.x + nr.x, b.y + nr.y},
                              {b.x - nr.x, b.y - nr.y}, {a.x - nr.x, a.y - nr.y}};
      EmitConvex(out, m, q, 4);
    }
    // Joins.
    auto join = [&](const GeomPoint& prev, const GeomPoint& v, const GeomPoint& next) {
      const GeomPoint d0 = Dir(prev, v), d1 = Dir(v, next);
      const double cross = d0.x * d1.y - d0.y * d1.x;
      const double dot = d0.x * d1.x + d0.y * d1.y;
      // Going straight on leaves no gap between the quads.
      if (std::fabs(cross) < 1e-12 && dot > 0) return;
      // A positive cross product turns towards the normal, so the gap opens on the other side.
      // From (1,0) to (0,1) cross is 1 and s is -1, which puts the outer corners at (0,-1) and
      // (1,0) times hw from v.
      const double s = cross > 0 ? -1.0 : 1.0;
      const GeomPoint n0 = {-d0.y, d0.x}, n1 = {-d1.y, d1.x};
      if (style.join == 1) {
        if (dot < -0.999999) {
          EmitCircle(out, m, v, hw, tolerance);  // turning back: the whole end is round
          return;
        }
        // The wedge between the two segment ends on the outer side, with an arc as fine as a
        // circle of this radius needs.
        const double a0 = std::atan2(s * n0.y, s * n0.x);
        // Brought into -pi..pi so the arc takes the short way: from 170 to -170 degrees the raw
        // difference of -340 becomes 20.
        double sweep = std::atan2(s * n1.y, s * n1.x) - a0;
        while (sweep > kPi) sweep -= 2 * kPi;
        while (sweep < -kPi) sweep += 2 * kPi;
        double step = kPi / 8;
        // With hw = 20 and tolerance 0.1 the step is 2 * acos(0.995), about 0.2 rad, so a quarter
        // turn takes 8 pieces. Smaller pens stop at pi / 8.
        if (hw > tolerance) step = std::min(step, 2 * std::acos(1 - tolerance / hw));
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
        std::vector<GeomPoint> fan;
        fan.reserve(static_cast<size_t>(n) + 2);
        fan.push_back(v);
        for (int k = 0; k <= n; ++k) {
          const double a = a0 + sweep * k / n;
          fan.push_back({v.x + hw * std::cos(a), v.y + hw * std::sin(a)});
        }
        EmitConvex(out, m, fan.data(), fan.size());
        return;
      }
      const GeomPoint a = {v.x + s * hw * n0.x, v.y + s * hw * n0.y};
      const GeomPoint b = {v.x + s * hw * n1.x, v.y + s * hw * n1.y};
      const double ndot = n0.x * n1.x + n0.y * n1.y;
      // The squared ratio of miter length to line width is 2 / (1 + ndot), compared here without a
      // division. A right angle has ndot = 0 and ratio squared 2: limit 10 keeps the miter, limit
      // 1.4 (1.96) falls to the bevel. The 1e-12 test guards the division below when the path
      // turns straight back.
      if (style.join == 0 && 1 + ndot > 1e-12 && 2 <= style.miterLimit * style.miterLimit * (1 + ndot)) {
        const GeomPoint mp = {v.x + s * hw * (n0.x + n1.x) / (1 + ndot),
                              v.y + s * hw * (n0.y + n1.y) / (1 + ndot)};
        const GeomPoint q[4] = {v, a, mp, b};
        EmitConvex(out, m, q, 4);
      } else {
        const GeomPoint q[3] = {v, a, b};
        EmitConvex(out, m, q, 3);
      }
    };
    if (closed) {
      // Each point of a closed polyline is a corner, the first included, and there are no ends to
      // cap.
      for (size_t i = 0; i < n; ++i) join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
      continue;
    }
    for (size_t i = 1; i + 1 < n; ++i) join(p[i - 1], p[i], p[i + 1]);
    // Caps.
    auto cap = [&](const GeomPoint& end, const GeomPoint& outward) {
      // `outward` points away from the line. A whole circle serves as the round cap because the
      // half lying over the segment adds nothing to the union.
      if (style.cap == 1) {
        EmitCircle(out, m, end, hw, tolerance);
      } else if (style.cap == 2) {
        const GeomPoint nr = {-outward.y * hw, outward.x * hw};
        const GeomPoint e = {end.x + outward.x * hw, end.y + outward.y * hw};
        const GeomPoint q[4] = {{end.x + nr.x, end.y + nr.y}, {e.x + nr.x, e.y + nr.y},
                                {e.x - nr.x, e.y - nr.y}, {end.x - nr.x, end.y - nr.y}};
        EmitConvex(out, m, q, 4);
      }
    };
    cap(p[0], Dir(p[1], p[0]));
    cap(p[n - 1], Dir(p[n - 2], p[n - 1]));
  }
}

namespace {

// Decides in device space, so a rectangle turned by 90 degrees still passes while one turned by 30
// fails. The bounds are meaningful only when the result is true.
bool DeviceBoxOf(const std::vector<GeomPoint>& user, const cairo_matrix_t& m, double& x0, double& y0,
                 double& x1, double& y1) {
  std::vector<GeomPoint> p;
  for (GeomPoint q : user) {
    cairo_matrix_transform_point(&m, &q.x, &q.y);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    if (p.empty() || std::fabs(q.x - p.back().x) > 1e-9 || std::fabs(q.y - p.back().y) > 1e-9) p.push_back(q);
  }
  if (p.size() == 5 && std::fabs(p[4].x - p[0].x) <= 1e-9 && std::fabs(p[4].y - p[0].y) <= 1e-9) p.pop_back();
  if (p.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const GeomPoint& a = p[i];
    const GeomPoint& b = p[(i + 1) % 4];
    const bool vertical = std::fabs(a.x - b.x) <= 1e-9, horizontal = std::fabs(a.y - b.y) <= 1e-9;
    if (vertical == horizontal) return false;  // diagonal, or no length
    const GeomPoint& c = p[(i + 2) % 4];
    // Sides alternate between the two directions.
    if (vertical ? std::fabs(b.y - c.y) > 1e-9 : std::fabs(b.x - c.x) > 1e-9) return false;
  }
  // The corners may start anywhere and run either way round, so the bounds come from all four.
  x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
  x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
  y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
  y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
  return x1 > x0 && y1 > y0;
}

}  // namespace

bool AxisAlignedBox(const std::vector<Polyline>& lines, const cairo_matrix_t& m, double& x0, double& y0,
                    double& x1, double& y1) {
  // cairo follows a close-path with a move-to, so a closed rectangle arrives as its outline plus a
  // one-point polyline, which must not spoil the test. A second real outline does: it could
  // overlap the first or cut a hole.
  const Polyline* only = nullptr;
  for (const Polyline& l : lines) {
    if (l.points.size() < 2) continue;  // a lone move-to adds nothing to a fill
    if (only) return false;
    only = &l;
  }
  return only && DeviceBoxOf(only->points, m, x0, y0, x1, y1);
}

bool AxisAlignedStrokeBox(const std::vector<Polyline>& lines, const StrokeStyle& style,
                          const cairo_matrix_t& m, double& x0, double& y0, double& x1, double& y1) {
  if (lines.size() != 1 || lines[0].closed || lines[0].points.size() != 2 || style.cap == 1) return false;
  const GeomPoint a = lines[0].points[0], b = lines[0].points[1];
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double hw = style.width / 2;
  if (!(len > 0) || !(hw > 0)) return false;
  const GeomPoint d = {(b.x - a.x) / len, (b.y - a.y) / len};
  const GeomPoint n = {-d.y * hw, d.x * hw};
  // Square caps lengthen the box by half the width at each end. From (10,5) to (20,5) with width 2
  // the box is 9..21 by 4..6; with butt caps it is 10..20 by 4..6.
  const double ext = style.cap == 2 ? hw : 0;
  const GeomPoint s = {a.x - d.x * ext, a.y - d.y * ext}, e = {b.x + d.x * ext, b.y + d.y * ext};
  const std::vector<GeomPoint> box = {{s.x + n.x, s.y + n.y}, {e.x + n.x, e.y + n.y},
                                      {e.x - n.x, e.y - n.y}, {s.x - n.x, s.y - n.y}};
  return DeviceBoxOf(box, m, x0, y0, x1, y1);
}
