// The renderer's geometry without OpenGL: flattening stays within its tolerance, fill fans
// carry the path's winding (so self-intersecting paths fill by rule), and stroke pieces cover
// exactly the stroke with its caps and joins.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cmath>
#include <functional>
#include <vector>

#include "WDL/IPlug/gpu/PathGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A path built with cairo, as the renderer reads it from the drawing state.
std::vector<Polyline> Build(const std::function<void(cairo_t*)>& draw, double tolerance = 0.01) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_path_t* p = cairo_copy_path(cr);
  std::vector<Polyline> lines = FlattenPath(p, tolerance);
  cairo_path_destroy(p);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return lines;
}

// Signed count of the triangles holding (x, y): for fans this is the winding number.
int Winding(const std::vector<float>& t, double x, double y) {
  int w = 0;
  for (size_t i = 0; i + 5 < t.size(); i += 6) {
    auto cross = [&](int a, int b) {
      return (t[i + 2 * b] - t[i + 2 * a]) * (y - t[i + 2 * a + 1]) -
             (t[i + 2 * b + 1] - t[i + 2 * a + 1]) * (x - t[i + 2 * a]);
    };
    const double c0 = cross(0, 1), c1 = cross(1, 2), c2 = cross(2, 0);
    if (c0 > 0 && c1 > 0 && c2 > 0) ++w;
    if (c0 < 0 && c1 < 0 && c2 < 0) --w;
  }
  return w;
}

// Area covered by at least one triangle, sampled on a grid of step h over the box.
double UnionArea(const std::vector<float>& t, double x0, double y0, double x1, double y1, double h = 0.02) {
  size_t inside = 0;
  for (double y = y0 + h / 2; y < y1; y += h)
    for (double x = x0 + h / 2; x < x1; x += h) {
      bool any = false;
      for (size_t i = 0; i + 5 < t.size() && !any; i += 6) {
        auto cross = [&](int a, int b) {
          return (t[i + 2 * b] - t[i + 2 * a]) * (y - t[i + 2 * a + 1]) -
                 (t[i + 2 * b + 1] - t[i + 2 * a + 1]) * (x - t[i + 2 * a]);
        };
        const double c0 = cross(0, 1), c1 = cross(1, 2), c2 = cross(2, 0);
        any = (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
      }
      if (any) ++inside;
    }
  return inside * h * h;
}

const cairo_matrix_t kIdentity = {1, 0, 0, 1, 0, 0};

}  // namespace

TEST(PathGeometry, CurvesFlattenWithinTheTolerance) {
  for (double tol : {0.5, 0.1, 0.01}) {
    const auto lines = Build([](cairo_t* cr) { cairo_arc(cr, 0, 0, 50, 0, 2 * kPi); }, tol);
    ASSERT_EQ(lines.size(), 1u);
    const auto& p = lines[0].points;
    ASSERT_GT(p.size(), 8u);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      // Points lie on cairo's curves, which stay within 0.02 of the circle.
      EXPECT_NEAR(std::hypot(p[i].x, p[i].y), 50, 0.02);
      // The chord's middle stays within the tolerance of the circle (plus cairo's own error).
      const double mx = (p[i].x + p[i + 1].x) / 2, my = (p[i].y + p[i + 1].y) / 2;
      EXPECT_LE(50 - std::hypot(mx, my), tol + 0.02);
    }
  }
}

TEST(PathGeometry, FansCarryTheWindingOfSelfIntersectingPaths) {
  // A pentagram: the middle is wound twice, the points once.
  const auto lines = Build([](cairo_t* cr) {
    for (int k = 0; k < 5; ++k) {
      const double a = -kPi / 2 + k * 4 * kPi / 5;
      if (k == 0) cairo_move_to(cr, 40 * std::cos(a), 40 * std::sin(a));
      else cairo_line_to(cr, 40 * std::cos(a), 40 * std::sin(a));
    }
    cairo_close_path(cr);
    // A second sub-path, a square wound the other way round the far right.
    cairo_move_to(cr, 100, 0);
    cairo_line_to(cr, 100, 10);
    cairo_line_to(cr, 110, 10);
    cairo_line_to(cr, 110, 0);
    cairo_close_path(cr);
  });
  std::vector<float> t;
  AppendFillFans(lines, t, kIdentity);
  EXPECT_EQ(std::abs(Winding(t, 0.3, 0.7)), 2);    // centre
  EXPECT_EQ(std::abs(Winding(t, 0.2, -33)), 1);    // top point
  EXPECT_EQ(Winding(t, 60, 0), 0);                 // outside
  EXPECT_EQ(std::abs(Winding(t, 105.2, 5.3)), 1);  // the square
  // Transformed to device space by the matrix.
  cairo_matrix_t m;
  cairo_matrix_init(&m, 2, 0, 0, 2, 10, 20);
  std::vector<float> d;
  AppendFillFans(lines, d, m);
  EXPECT_EQ(std::abs(Winding(d, 10.6, 21.4)), 2);
}

TEST(PathGeometry, StrokePiecesCoverTheStrokeWithItsCapsAndJoins) {
  struct Case {
    const char* what;
    int cap, join;
    double miterLimit;
    bool corner;  // a right-angle corner instead of a straight line
    double area;
  };
  // Width 2: a 10-unit line has area 20; caps add 2 x 1 (square) or pi (round); the corner
  // (10 + 10 units) overlaps 1 x 1 and the join fills the outer 1 x 1 square (miter), half of it
  // (bevel) or a quarter circle (round).
  const Case cases[] = {
      {"butt line", 0, 0, 10, false, 20},
      {"square caps", 2, 0, 10, false, 24},
      {"round caps", 1, 0, 10, false, 20 + kPi},
      {"miter corner", 0, 0, 10, true, 40 - 1 + 1},
      {"bevel corner", 0, 2, 10, true, 40 - 1 + 0.5},
      {"round corner", 0, 1, 10, true, 40 - 1 + kPi / 4},
      {"miter over its limit", 0, 0, 1.2, true, 40 - 1 + 0.5},
  };
  for (const Case& c : cases) {
    const auto lines = Build([&](cairo_t* cr) {
      cairo_move_to(cr, 0, 0);
      cairo_line_to(cr, 10, 0);
      if (c.corner) cairo_line_to(cr, 10, 10);
    });
    StrokeStyle st;
    st.width = 2;
    st.cap = c.cap;
    st.join = c.join;
    st.miterLimit = c.miterLimit;
    std::vector<float> t;
    AppendStrokePieces(lines, st, 0.005, t, kIdentity);
    EXPECT_NEAR(UnionArea(t, -3, -3, 14, 14), c.area, 0.02 * c.area) << c.what;
  }
  // A lone move-to draws nothing; a zero-length segment shows round caps as a dot.
  StrokeStyle round;
  round.width = 4;
  round.cap = 1;
  std::vector<float> t;
  AppendStrokePieces(Build([](cairo_t* cr) { cairo_move_to(cr, 5, 5); }), round, 0.01, t, kIdentity);
  EXPECT_TRUE(t.empty());
  AppendStrokePieces(Build([](cairo_t* cr) {
                       cairo_move_to(cr, 5, 5);
                       cairo_line_to(cr, 5, 5);
                     }),
                     round, 0.01, t, kIdentity);
  EXPECT_NEAR(UnionArea(t, 0, 0, 10, 10), 4 * kPi, 0.05 * 4 * kPi);
}

TEST(PathGeometry, BoxesAlongTheDeviceAxesAreRecognised) {
  const auto rect = Build([](cairo_t* cr) { cairo_rectangle(cr, 1.5, 2, 10, 4.25); });
  double x0, y0, x1, y1;
  ASSERT_TRUE(AxisAlignedBox(rect, kIdentity, x0, y0, x1, y1));
  EXPECT_DOUBLE_EQ(x0, 1.5);
  EXPECT_DOUBLE_EQ(y1, 6.25);
  cairo_matrix_t quarter, tilted;
  cairo_matrix_init_rotate(&quarter, kPi / 2);
  EXPECT_TRUE(AxisAlignedBox(rect, quarter, x0, y0, x1, y1));
  EXPECT_NEAR(x0, -6.25, 1e-6);
  cairo_matrix_init_rotate(&tilted, 0.3);
  EXPECT_FALSE(AxisAlignedBox(rect, tilted, x0, y0, x1, y1));
  const auto two = Build([](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 5, 5);
    cairo_rectangle(cr, 10, 0, 5, 5);
  });
  EXPECT_FALSE(AxisAlignedBox(two, kIdentity, x0, y0, x1, y1));
  const auto tri = Build([](cairo_t* cr) {
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 5, 0);
    cairo_line_to(cr, 5, 5);
    cairo_close_path(cr);
  });
  EXPECT_FALSE(AxisAlignedBox(tri, kIdentity, x0, y0, x1, y1));

  // A horizontal segment with square caps outlines a box grown by half the width at each end.
  const auto seg = Build([](cairo_t* cr) {
    cairo_move_to(cr, 2, 5);
    cairo_line_to(cr, 12, 5);
  });
  StrokeStyle st;
  st.width = 2;
  st.cap = 2;
  ASSERT_TRUE(AxisAlignedStrokeBox(seg, st, kIdentity, x0, y0, x1, y1));
  EXPECT_DOUBLE_EQ(x0, 1);
  EXPECT_DOUBLE_EQ(x1, 13);
  EXPECT_DOUBLE_EQ(y0, 4);
  st.cap = 1;
  EXPECT_FALSE(AxisAlignedStrokeBox(seg, st, kIdentity, x0, y0, x1, y1));
}
