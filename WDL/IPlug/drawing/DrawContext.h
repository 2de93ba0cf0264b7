#pragma once
// The one drawing interface of the program: a cairo-like model (source paint, current path,
// fill, stroke, clip, operator, transform, save/restore) carried out on the back end of the
// target surface. On top of the back end's own state it keeps a stack of DrawState records
// (operator, opacity, saturation, brightness, clip boxes) that adjust colours, and a recorded
// copy of the current path. Operations on a context without a back end change only the
// recorded state and path. Every operation runs on the thread that owns the context and never
// blocks.
//
// On the GPU back end (2) the state lives in a cairo context over a 1x1 image that is never
// painted on (see GpuBackend.h); painting goes to the surface's vector renderer.

#include <cfloat>
#include <cstdint>
#include <vector>

#include <cairo/cairo.h>

#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/FontFaceCache.h"
#include "WDL/IPlug/drawing/GradientImages.h"

enum DrawBackend : int32_t { kDrawBackendNone = 0, kDrawBackendCairo = 1, kDrawBackendNanoVG = 2 };

struct DrawState {
  int32_t op = 2;  // cairo numbering, 2 = over
  double opacity = 1;     // multiplies every alpha drawn
  double saturation = 1;  // below 1 mixes colours towards grey
  double brightness = 1;  // below 1 scales colour channels down
  double baseClipX0 = 0, baseClipY0 = 0, baseClipX1 = DBL_MAX, baseClipY1 = DBL_MAX;
  double clipX0 = 0, clipY0 = 0, clipX1 = DBL_MAX, clipY1 = DBL_MAX;
  // The clip box in device pixels (GPU back end): the bounds of every box clipped to.
  double deviceClipX0 = -DBL_MAX, deviceClipY0 = -DBL_MAX, deviceClipX1 = DBL_MAX,
         deviceClipY1 = DBL_MAX;
};

struct ColorStop {
  double r = 0, g = 0, b = 0, a = 0;
  double offset = 0;  // 0..1
};

enum DrawPatternKind : int32_t {
  kDrawPatternSolid = 0,
  kDrawPatternSurface = 1,
  kDrawPatternLinear = 2,
  kDrawPatternRadial = 3
};

struct DrawPattern {
  int32_t kind = kDrawPatternSolid;
  double r = 0, g = 0, b = 0, a = 1;
  DrawSurface* surface = nullptr;  // not owned
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  bool transformPending = false;
  double lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
  double cx0 = 0, cy0 = 0, r0 = 0, cx1 = 0, cy1 = 0, r1 = 0;
  double surfaceX = 0, surfaceY = 0;
  std::vector<ColorStop> stops;  // sorted by offset

  // Return a new linear (kind 2) or radial (kind 3) pattern without stops, owned by the
  // caller. Any thread.
  static DrawPattern* CreateLinear(double x0, double y0, double x1, double y1);
  static DrawPattern* CreateRadial(double cx0, double cy0, double r0, double cx1, double cy1,
                                   double r1);
  // Adds a stop (offset clamped to 0..1); the list stays sorted by offset whatever order the
  // stops arrive in.
  void AddColorStop(double offset, double r, double g, double b, double a);
  // Returns a copy with its own stop list.
  static DrawPattern Copy(const DrawPattern& p) { return p; }
};

// A source fixed when it is set, as cairo locks a source to the transform of that moment: the
// pattern, the solid colour after adjustment, the opacity that multiplies gradient stops and
// surfaces, and the user-to-device transform (for a surface source it includes the offset).
struct DrawGpuSource {
  DrawPattern pattern;
  double color[4] = {0, 0, 0, 1};
  double opacity = 1;
  cairo_matrix_t toDevice = {1, 0, 0, 1, 0, 0};
};

enum PathCommandKind : int32_t {
  kPathMoveTo = 0,
  kPathLineTo = 1,
  kPathCurveTo = 2,
  kPathClose = 3,
  kPathRectangle = 4,
  kPathArc = 5,
  kPathArcNegative = 6
};

struct PathCommand {
  int32_t kind = kPathMoveTo;
  // move/line: v[0..1]; curve: v[0..5]; rectangle: x, y, w, h; arc: cx, cy, r, a1, a2
  // (angles as passed).
  double v[6] = {0, 0, 0, 0, 0, 0};
};

class DrawContext {
 public:
  DrawBackend backend = kDrawBackendNone;
  DrawSurface* target = nullptr;       // not owned
  std::vector<DrawState> states;       // never empty once created
  DrawPattern source;                  // the current paint
  std::vector<PathCommand> path;       // the recorded path
  bool missingGlyph = false;           // set by text drawing: a glyph was found in no font
  cairo_t* cairo = nullptr;            // owned (cairo back end)
  FontFaceCache fonts;                 // cairo font faces; index = font id
  GradientImages gradientImages;       // linear gradients painted from images (cairo on images)
  void* nvg = nullptr;                 // vector-renderer context (borrowed from the surface)
  // The source as the GPU renderer paints it (saved and restored with the state, as cairo
  // does with its source).
  DrawGpuSource gpuSource;
  std::vector<DrawGpuSource> gpuSourceStack;

  DrawContext();
  ~DrawContext();
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // Creation and end of life (the surfaces' side of drawing).
  // Returns a new context drawing on the surface: cairo for kinds 1-5, none otherwise; the
  // first DrawState is pushed. Owned by the caller (DrawContext::Destroy).
  static DrawContext* CreateForSurface(DrawSurface* surface);
  // Returns a new cairo context that takes over `cr` (Destroy destroys it; a caller that keeps
  // `cr` sets `cairo` to nullptr first) with a new target record describing cr's surface (kind
  // by surface type: image 1, PDF 4, SVG 5, others 0). The record holds its own reference to
  // the cairo surface; free it with DrawSurface::Destroy after Destroy.
  static DrawContext* CreateForCairo(cairo_t* cr);
  // Bracket a frame. On cairo surfaces BeginFrame does nothing; EndFrame flushes primary image
  // and window surfaces and presents the update rectangle (pixels) through the surface's
  // presenter when it has one.
  static void BeginFrame(GLContext* gl, DrawContext* context);
  static void EndFrame(GLContext* gl, DrawContext* context, double x, double y, double w,
                       double h);
  // Destroys the cairo context, clears the font cache and frees the record (not the target).
  static void Destroy(DrawContext* context);

  DrawState& Top() { return states.back(); }
  const DrawState& Top() const { return states.back(); }

  // Pushes a copy of the top state (and saves the back end's state).
  void Save();
  // Restores the back end's state, pops the top state (the first one is never popped) and
  // re-applies the new top's operator.
  void Restore();
  // Solid source (r, g, b, a 0..1) adjusted by the top state's opacity, saturation and
  // brightness.
  void SetSourceRGBA(double r, double g, double b, double a);
  // Copies the pattern into the source and applies it; clears the pattern's pending transform
  // once it has been applied.
  void SetSource(DrawPattern& pattern);
  // Surface source placed with its origin at (x, y).
  void SetSourceSurface(DrawSurface* surface, double x, double y);
  void SetFillRule(int rule);   // 0 winding, 1 even-odd; others ignored
  void SetLineJoin(int join);   // 0 miter, 1 round, 2 bevel; others ignored
  void SetOperator(int op);     // 0..28 cairo operators; others draw as over on cairo
  // Line and coverage settings of the following strokes and fills.
  void SetLineWidth(double width);
  void SetLineCap(int cap);      // 0 butt, 1 round, 2 square; others ignored
  void SetMiterLimit(double limit);
  void SetAntialias(int mode);   // a cairo_antialias_t value
  // Line width, cap, join, miter limit, dashes, tolerance, antialiasing and fill rule back to
  // the values of a new context: what one draw leaves there does not reach the next.
  void ResetLineSettings();
  // Rotates the current transform by radians (clockwise on screen).
  void Rotate(double radians);
  // The user-to-device transform (device pixels), identity without a back end.
  void GetDeviceMatrix(cairo_matrix_t& m) const;
  // Draws glyphs of the current font at user-space positions.
  void ShowGlyphs(const cairo_glyph_t* glyphs, int count);

  void NewPath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void RelMoveTo(double dx, double dy);
  void RelLineTo(double dx, double dy);
  void ClosePath();
  void Rectangle(double x, double y, double w, double h);
  // Radii in the order top-left, top-right, bottom-left, bottom-right.
  void RoundedRectangle(double x, double y, double w, double h, double rTopLeft,
                        double rTopRight, double rBottomLeft, double rBottomRight);
  void RippleRectangle(double progress, double px, double py, double x, double y, double w,
                       double h, double radius);
  void Arc(double cx, double cy, double r, double a1, double a2);          // clockwise
  void ArcNegative(double cx, double cy, double r, double a1, double a2);  // counter-clockwise
  void AppendPath(const std::vector<PathCommand>& commands);

  void Fill();
  void Stroke();
  void FillPreserve();
  void StrokePreserve();
  // Fills the current path with the source at an extra alpha (0..1) and keeps the path.
  void FillPreserveWithAlpha(double alpha);
  void Clip(double x, double y, double w, double h);
  void ResetClip();
  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  // Sets the whole back-end transform (GUI units to surface units). A singular transform
  // shrinks the drawing to a point instead of disabling the context.
  void SetMatrix(double xx, double yx, double xy, double yy, double x0, double y0);

  // The colour adjustment of SetSourceRGBA, exposed for tests and helpers.
  static void AdjustColor(const DrawState& s, double& r, double& g, double& b, double& a);

 private:
  void PushCommand(int32_t kind, std::initializer_list<double> values);
  bool LastPoint(double& x, double& y) const;
};
