#pragma once
// The geometry the vector renderer sends to OpenGL: paths flattened to polylines, fill
// triangles (fans whose stencil winding gives the fill rule) and stroke outlines made of convex
// pieces (segment quads, joins and caps) whose union is the stroke. Pure computation on the
// calling thread.

#include <cstddef>
#include <vector>

#include <cairo/cairo.h>

struct GeomPoint {
  double x = 0, y = 0;
};

struct Polyline {
  std::vector<GeomPoint> points;
  bool closed = false;
  bool hasSegments = false;  // a line or curve was drawn (a lone move-to has none)
};

// Stroke settings in the path's own (user) units.
struct StrokeStyle {
  double width = 2;
  int cap = 0;   // 0 butt, 1 round, 2 square
  int join = 0;  // 0 miter, 1 round, 2 bevel
  double miterLimit = 10;
};

// Flattens a cairo path: curves become lines no further than `tolerance` from the curve.
std::vector<Polyline> FlattenPath(const cairo_path_t* path, double tolerance);

// Appends triangles (x, y pairs, three points each) to `out`: a fan per polyline from its
// first point. Counting the winding of these triangles per pixel gives the path's winding.
void AppendFillFans(const std::vector<Polyline>& lines, std::vector<float>& out,
                    const cairo_matrix_t& toDevice);

// Appends the convex pieces of the stroke outline as triangles; every piece counts once, so
// the union of all pieces (not their winding) is the stroke. `tolerance` (user units) bounds
// the flattening of round joins and caps.
void AppendStrokePieces(const std::vector<Polyline>& lines, const StrokeStyle& style,
                        double tolerance, std::vector<float>& out,
                        const cairo_matrix_t& toDevice);

// True when the lines are one rectangle whose sides run along the device axes (after `toDevice`),
// with its device bounds in x0..y1: such a fill covers every pixel by its overlap with the box.
bool AxisAlignedBox(const std::vector<Polyline>& lines, const cairo_matrix_t& toDevice, double& x0,
                    double& y0, double& x1, double& y1);

// True when the stroke is one straight segment along a device axis with butt or square caps,
// which outlines a box; its device bounds in x0..y1.
bool AxisAlignedStrokeBox(const std::vector<Polyline>& lines, const StrokeStyle& style,
                          const cairo_matrix_t& toDevice, double& x0, double& y0, double& x1,
                          double& y1);
