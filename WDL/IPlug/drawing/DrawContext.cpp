/*
 * Draws paths, gradients, surfaces and glyphs through one interface on either cairo or a GPU
 * renderer. CreateForSurface and CreateForCairo choose the backend; on the GPU one a small cairo
 * context still holds the transform, while fills, strokes and glyphs go to GpuRenderer. Path calls
 * are recorded in a command list and passed on to cairo as well. Save and Restore move the drawing
 * state, cairo's own state and the GPU source together. A frame runs from BeginFrame through the
 * drawing calls to EndFrame, which puts the result on the screen where the target calls for it.
 */
#include "WDL/IPlug/drawing/DrawContext.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/GpuBackend.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// 1 - the cubic Bezier circle constant.
constexpr double kCornerK = 1.0 - 0.5522847493;

// Zero counts as positive, so a rectangle of no width or height still gets a usable sign.
double SignOf(double v) { return v >= 0 ? 1.0 : -1.0; }

int32_t KindOfCairoSurface(cairo_surface_t* s) {
  switch (cairo_surface_get_type(s)) {
    case CAIRO_SURFACE_TYPE_IMAGE: return kDrawSurfaceImage;
    case CAIRO_SURFACE_TYPE_PDF: return kDrawSurfacePdf;
    case CAIRO_SURFACE_TYPE_QUARTZ: return kDrawSurfaceQuartz;
    case CAIRO_SURFACE_TYPE_SVG: return kDrawSurfaceSvg;
    case CAIRO_SURFACE_TYPE_WIN32: return kDrawSurfaceWindow;
    default: return kDrawSurfaceNone;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Patterns

DrawPattern* DrawPattern::CreateLinear(double x0, double y0, double x1, double y1) {
  DrawPattern* p = new DrawPattern();
  p->kind = kDrawPatternLinear;
  p->lx0 = x0;
  p->ly0 = y0;
  p->lx1 = x1;
  p->ly1 = y1;
  return p;
}

DrawPattern* DrawPattern::CreateRadial(double cx0, double cy0, double r0, double cx1,
                                       double cy1, double r1) {
  DrawPattern* p = new DrawPattern();
  p->kind = kDrawPatternRadial;
  p->cx0 = cx0;
  p->cy0 = cy0;
  p->r0 = r0;
  p->cx1 = cx1;
  p->cy1 = cy1;
  p->r1 = r1;
  return p;
}

void DrawPattern::AddColorStop(double offset, double r, double g, double b, double a) {
  // Stops may arrive in any order (an end stop first is common); every one is kept.
  ColorStop s;
  // NaN has to be replaced before the clamp: it would pass through unchanged, and the sort below
  // has no valid order with it.
  s.offset = std::isnan(offset) ? 0.0 : std::clamp(offset, 0.0, 1.0);
  s.r = r;
  s.g = g;
  s.b = b;
  s.a = a;
  stops.push_back(s);
  // Stable, so two stops at the same offset keep the order in which they were added. That order
  // decides which colour lies on which side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const ColorStop& x, const ColorStop& y) { return x.offset < y.offset; });
}

// ---------------------------------------------------------------------------------------------
// Life cycle

DrawContext::DrawContext() {
  // Opaque black, the source a new cairo context starts with.
  source.kind = kDrawPatternSolid;
  source.r = source.g = source.b = 0;
  source.a = 1;
}

DrawContext::~DrawContext() {
  if (cairo) cairo_destroy(cairo);
  cairo = nullptr;
  fonts.Clear();
}

// Always returns an object. When neither backend can be set up, cairo stays null and drawing calls
// change only the recorded state. The surface is borrowed: the destructor leaves it alone.
DrawContext* DrawContext::CreateForSurface(DrawSurface* surface) {
  DrawContext* c = new DrawContext();
  c->target = surface;
  // The range test relies on the cairo-backed kinds lying together in the enumeration, from image
  // to SVG.
  if (surface && surface->kind >= kDrawSurfaceImage && surface->kind <= kDrawSurfaceSvg &&
      surface->cairoSurface) {
    c->cairo = cairo_create(surface->cairoSurface);
    // cairo_create reports failure through the status of the context and not by a null pointer, so
    // the status has to be asked, and even a failed context has to be destroyed.
    if (cairo_status(c->cairo) == CAIRO_STATUS_SUCCESS) {
      c->backend = kDrawBackendCairo;
    } else {
      cairo_destroy(c->cairo);
      c->cairo = nullptr;
    }
  } else if (surface && (surface->kind == kDrawSurfaceGL || surface->kind == kDrawSurfaceMetal) &&
             surface->nvgContext) {
    // The drawing state is kept by cairo on a 1x1 image with the surface's device scale, so
    // transforms, fonts and text metrics are those of an image surface of the same scale.
    cairo_surface_t* state = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    if (surface->scale > 0 && std::isfinite(surface->scale))
      cairo_surface_set_device_scale(state, surface->scale, surface->scale);
    c->cairo = cairo_create(state);
    // The context holds its own reference to the image, so it lives on exactly as long as the
    // context.
    cairo_surface_destroy(state);
    if (cairo_status(c->cairo) == CAIRO_STATUS_SUCCESS) {
      c->nvg = surface->nvgContext;
      c->backend = kDrawBackendNanoVG;
    } else {
      cairo_destroy(c->cairo);
      c->cairo = nullptr;
    }
  }
  // The bottom entry of the stack. Restore never pops it, so there is a current state to write to
  // from the start.
  c->states.push_back(DrawState());
  return c;
}

// Takes over the caller's reference to cr: none is added here, and the destructor calls
// cairo_destroy on it. The surface record is filled from the target of cr.
DrawContext* DrawContext::CreateForCairo(cairo_t* cr) {
  DrawContext* c = new DrawContext();
  c->backend = cr ? kDrawBackendCairo : kDrawBackendNone;
  c->cairo = cr;
  DrawSurface* s = new DrawSurface();
  s->smooth = 1;
  if (cr) {
    cairo_surface_t* t = cairo_get_target(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(t, &sx, &sy);
    // Written as a negation so that NaN falls back to 1 as well as zero and negative scales.
    if (!(sx > 0)) sx = 1;
    s->scale = sx;
    if (cairo_surface_get_type(t) == CAIRO_SURFACE_TYPE_IMAGE) {
      // The image reports device pixels, so the scale is divided out: 800 pixels at scale 2 are
      // 400 logical units.
      s->logicalWidth = cairo_image_surface_get_width(t) / sx;
      s->logicalHeight = cairo_image_surface_get_height(t) / sx;
    }
    s->pixelWidth = DrawSurfacePixelSize(s->logicalWidth, sx);
    s->pixelHeight = DrawSurfacePixelSize(s->logicalHeight, sx);
    // The record keeps a reference of its own, so DrawSurface::Destroy on it is always safe.
    s->cairoSurface = cairo_surface_reference(t);
    s->kind = KindOfCairoSurface(t);
  }
  s->primary = false;
  c->target = s;
  c->states.push_back(DrawState());
  return c;
}

void DrawContext::BeginFrame(GLContext* gl, DrawContext* context) {
  // Cairo surfaces keep their pixels between frames; nothing to prepare.
  if (!context || context->backend != kDrawBackendNanoVG || !context->nvg) return;
  // Only the primary target switches the current GL context; for others it stays as the caller
  // left it.
  if (context->target && context->target->primary) GLContext::MakeCurrent(gl);
  static_cast<GpuRenderer*>(context->nvg)->BeginFrame(context);
}

// The rectangle is the area to show; its values are cut toward zero, so 10.7 becomes 10. On the
// GPU the renderer finishes the frame and a primary target then swaps its buffers; on cairo the
// surface's callback receives the area.
void DrawContext::EndFrame(GLContext* gl, DrawContext* context, double x, double y, double w,
                           double h) {
  if (!context || !context->target) return;
  DrawSurface* s = context->target;
  if (context->backend == kDrawBackendNanoVG && context->nvg) {
    static_cast<GpuRenderer*>(context->nvg)
        ->EndFrame(context, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                   static_cast<int>(h));
    if (s->primary && gl && gl->context) {
      if (GpuDevice* d = GetGpuDevice()) d->SwapBuffers(gl);
    }
    return;
  }
  // A primary target is shown when it is an image or a window, any other one only when it is a
  // window. An offscreen image therefore keeps its pixels and calls nobody.
  const bool present = (s->primary && (s->kind == kDrawSurfaceImage || s->kind == kDrawSurfaceWindow)) ||
                       (!s->primary && s->kind == kDrawSurfaceWindow);
  if (!present || !s->cairoSurface) return;
  // cairo may still hold drawing back; the flush has to come before the callback reads the pixels.
  cairo_surface_flush(s->cairoSurface);
  if (s->present)
    s->present(s, s->presentUser, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
               static_cast<int>(h));
}

void DrawContext::Destroy(DrawContext* context) { delete context; }

// ---------------------------------------------------------------------------------------------
// State

void DrawContext::Save() {
  // The new top entry is a copy, so opacity, clip and operator carry on unchanged and later
  // changes end with the matching Restore.
  states.push_back(states.empty() ? DrawState() : states.back());
  if (cairo) cairo_save(cairo);
  if (backend == kDrawBackendNanoVG) gpuSourceStack.push_back(gpuSource);
}

void DrawContext::Restore() {
  // An unpaired restore would put cairo into an error state for good; ignore it instead.
  if (states.size() <= 1) return;
  if (cairo) cairo_restore(cairo);
  if (backend == kDrawBackendNanoVG && !gpuSourceStack.empty()) {
    // The GPU source has a stack of its own because cairo_save covers only cairo's source.
    gpuSource = std::move(gpuSourceStack.back());
    gpuSourceStack.pop_back();
  }
  states.pop_back();
  SetOperator(states.back().op);
}

// Applies opacity to alpha, then saturation, then brightness; a factor of 1 or more changes
// nothing. The grey weights add up to 1, so grey stays grey. Pure red at saturation 0.5 has grey
// 0.3 x 0.5 = 0.15 and becomes 0.65, 0.15, 0.15; brightness 0.5 then makes it 0.325, 0.075, 0.075.
void DrawContext::AdjustColor(const DrawState& s, double& r, double& g, double& b, double& a) {
  if (s.opacity < 1) a *= s.opacity;
  if (s.saturation < 1) {
    const double grey = (0.3 * r + 0.59 * g + 0.11 * b) * (1 - s.saturation);
    r = r * s.saturation + grey;
    g = g * s.saturation + grey;
    b = b * s.saturation + grey;
  }
  if (s.brightness < 1) {
    r *= s.brightness;
    g *= s.brightness;
    b *= s.brightness;
  }
}

// The source record keeps the colour as given, while the backend gets the adjusted one. The
// adjustment uses the state at this moment, so a later change of opacity needs the colour to be
// set again to reach cairo.
void DrawContext::SetSourceRGBA(double r, double g, double b, double a) {
  source.kind = kDrawPatternSolid;
  source.r = r;
  source.g = g;
  source.b = b;
  source.a = a;
  source.surface = nullptr;
  source.stops.clear();
  double ar = r, ag = g, ab = b, aa = a;
  AdjustColor(Top(), ar, ag, ab, aa);
  if (backend == kDrawBackendNanoVG) {
    gpuSource.color[0] = ar;
    gpuSource.color[1] = ag;
    gpuSource.color[2] = ab;
    gpuSource.color[3] = aa;
    gpuSource.opacity = Top().opacity;
    GetDeviceMatrix(gpuSource.toDevice);
    gpuSource.pattern = source;
  }
  if (cairo) cairo_set_source_rgba(cairo, ar, ag, ab, aa);
}

// Patterns take only the opacity of the current state, not its saturation or brightness. The call
// changes p: its pending transform is marked as used.
void DrawContext::SetSource(DrawPattern& p) {
  source = p;
  const double opacity = Top().opacity;
  if (backend == kDrawBackendNanoVG) {
    gpuSource.color[0] = p.r;
    gpuSource.color[1] = p.g;
    gpuSource.color[2] = p.b;
    gpuSource.color[3] = p.a * opacity;
    gpuSource.opacity = opacity;
    GetDeviceMatrix(gpuSource.toDevice);
    // The pattern's own transform applies once, as on cairo.
    if (p.kind == kDrawPatternSurface) SetSourceSurface(p.surface, p.surfaceX, p.surfaceY);
    // Set after SetSourceSurface, which writes its own record here, and before the flag is
    // cleared, so the renderer's copy still shows the transform as pending.
    gpuSource.pattern = p;
    p.transformPending = false;
    return;
  }
  if (backend != kDrawBackendCairo) return;
  switch (p.kind) {
    case kDrawPatternSolid: {
      cairo_pattern_t* cp = cairo_pattern_create_rgba(p.r, p.g, p.b, p.a * opacity);
      cairo_set_source(cairo, cp);
      // cairo_set_source took its own reference, so ours is given up right away.
      cairo_pattern_destroy(cp);
      break;
    }
    case kDrawPatternLinear:
    case kDrawPatternRadial: {
      cairo_pattern_t* cp = p.kind == kDrawPatternLinear
                                ? cairo_pattern_create_linear(p.lx0, p.ly0, p.lx1, p.ly1)
                                : cairo_pattern_create_radial(p.cx0, p.cy0, p.r0, p.cx1, p.cy1, p.r1);
      // A gradient has no overall alpha, so the opacity goes into each stop.
      for (const ColorStop& s : p.stops)
        cairo_pattern_add_color_stop_rgba(cp, s.offset, s.r, s.g, s.b, s.a * opacity);
      if (p.transformPending) {
        cairo_matrix_t current, m, out;
        // The matrix of a new cairo pattern is the identity, so the product is the pattern's own
        // transform.
        cairo_pattern_get_matrix(cp, &current);
        cairo_matrix_init(&m, p.xx, p.yx, p.xy, p.yy, p.x0, p.y0);
        cairo_matrix_multiply(&out, &current, &m);
        cairo_pattern_set_matrix(cp, &out);
        p.transformPending = false;
      }
      // Linear gradients are first offered to the gradient image cache; when it declines, and for
      // radial ones, cairo draws the pattern itself.
      if (p.kind != kDrawPatternLinear || !gradientImages.SetSource(cairo, cp)) cairo_set_source(cairo, cp);
      cairo_pattern_destroy(cp);
      break;
    }
    case kDrawPatternSurface:
      SetSourceSurface(p.surface, p.surfaceX, p.surfaceY);
      break;
    default:
      break;
  }
}

void DrawContext::SetSourceSurface(DrawSurface* surface, double x, double y) {
  source.kind = kDrawPatternSurface;
  source.surface = surface;
  source.surfaceX = x;
  source.surfaceY = y;
  if (backend == kDrawBackendNanoVG) {
    gpuSource.opacity = Top().opacity;
    GetDeviceMatrix(gpuSource.toDevice);
    cairo_matrix_t offset;
    cairo_matrix_init_translate(&offset, x, y);
    // The first factor is applied first: a point is shifted by x, y in user space and then taken
    // to the device. cairo allows the result to be one of the operands.
    cairo_matrix_multiply(&gpuSource.toDevice, &offset, &gpuSource.toDevice);
    gpuSource.pattern = source;
    return;
  }
  if (backend != kDrawBackendCairo || !surface || !surface->cairoSurface) return;
  cairo_pattern_t* cp = cairo_pattern_create_for_surface(surface->cairoSurface);
  // Samples outside the surface repeat its edge pixels, so a scaled image doesn't fade out along
  // its border.
  cairo_pattern_set_extend(cp, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cp, surface->smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  // cairo ties a pattern to the transform in force when it is set. Shifting before the call and
  // back after it puts the surface's corner at x, y and leaves the transform for later drawing as
  // it was.
  cairo_translate(cairo, x, y);
  cairo_set_source(cairo, cp);
  cairo_translate(cairo, -x, -y);
  cairo_pattern_destroy(cp);
}

void DrawContext::SetFillRule(int rule) {
  if (rule != 0 && rule != 1) return;
  if (cairo)
    cairo_set_fill_rule(cairo, rule == 0 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void DrawContext::SetLineJoin(int join) {
  if (join < 0 || join > 2) return;
  if (cairo)
    cairo_set_line_join(cairo, join == 0   ? CAIRO_LINE_JOIN_MITER
                               : join == 1 ? CAIRO_LINE_JOIN_ROUND
                                           : CAIRO_LINE_JOIN_BEVEL);
}

void DrawContext::SetOperator(int op) {
  // The state keeps the number as given, even outside 0 to 28, where cairo falls back to OVER.
  // Restore calls this method again with the stored number.
  Top().op = op;
  if (cairo)
    cairo_set_operator(cairo, (op >= 0 && op <= 28) ? static_cast<cairo_operator_t>(op)
                                                    : CAIRO_OPERATOR_OVER);
}

// ---------------------------------------------------------------------------------------------
// Path

void DrawContext::PushCommand(int32_t kind, std::initializer_list<double> values) {
  PathCommand c;
  c.kind = kind;
  int i = 0;
  // Writes straight into the command's value array without a bound check. The longest list sent
  // from this class is a curve with six values.
  for (double v : values) c.v[i++] = v;
  path.push_back(c);
}

// Only move, line and curve commands yield their end point; after a close, a rectangle or an arc
// the result is 0, 0. The return value tells just whether there is any command at all.
bool DrawContext::LastPoint(double& x, double& y) const {
  x = y = 0;
  if (path.empty()) return false;
  const PathCommand& c = path.back();
  switch (c.kind) {
    case kPathMoveTo:
    case kPathLineTo: x = c.v[0]; y = c.v[1]; break;
    case kPathCurveTo: x = c.v[4]; y = c.v[5]; break;
    default: break;
  }
  return true;
}

void DrawContext::NewPath() {
  path.clear();
  if (cairo) cairo_new_path(cairo);
}

void DrawContext::MoveTo(double x, double y) {
  PushCommand(kPathMoveTo, {x, y});
  if (cairo) cairo_move_to(cairo, x, y);
}

void DrawContext::LineTo(double x, double y) {
  // A line needs a start. Turning the first one into a move keeps the recorded list and cairo
  // alike, as cairo does the same on its own.
  if (path.empty()) {
    MoveTo(x, y);
    return;
  }
  PushCommand(kPathLineTo, {x, y});
  if (cairo) cairo_line_to(cairo, x, y);
}

void DrawContext::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  // Without a start point the curve isn't drawn: its control points are dropped and its end
  // becomes the start of the path.
  if (path.empty()) {
    MoveTo(x3, y3);
    return;
  }
  PushCommand(kPathCurveTo, {x1, y1, x2, y2, x3, y3});
  if (cairo) cairo_curve_to(cairo, x1, y1, x2, y2, x3, y3);
}

// Relative calls are turned into absolute ones here, because cairo's relative calls put the
// context into an error state when there is no current point. On an empty path the offset counts
// from 0, 0.
void DrawContext::RelMoveTo(double dx, double dy) {
  double x, y;
  LastPoint(x, y);
  MoveTo(x + dx, y + dy);
}

void DrawContext::RelLineTo(double dx, double dy) {
  if (path.empty()) {
    RelMoveTo(dx, dy);
    return;
  }
  double x, y;
  LastPoint(x, y);
  LineTo(x + dx, y + dy);
}

void DrawContext::ClosePath() {
  PushCommand(kPathClose, {});
  if (cairo) cairo_close_path(cairo);
}

void DrawContext::Rectangle(double x, double y, double w, double h) {
  PushCommand(kPathRectangle, {x, y, w, h});
  if (cairo) cairo_rectangle(cairo, x, y, w, h);
}

// Goes from the left edge down and around by the bottom to the top left corner. Radii are cut to
// half the side separately in x and y, so with w 100, h 20 and radius 30 the corner is an ellipse
// of 30 by 10. Negative sizes work too, as the offsets take the sign of the side.
void DrawContext::RoundedRectangle(double x, double y, double w, double h, double rTL,
                                   double rTR, double rBL, double rBR) {
  if (rTL <= 0 && rTR <= 0 && rBL <= 0 && rBR <= 0) {
    Rectangle(x, y, w, h);
    return;
  }
  const double halfW = std::fabs(w) / 2, halfH = std::fabs(h) / 2;
  const double sw = SignOf(w), sh = SignOf(h);
  auto rx = [&](double r) { return std::min(r, halfW) * sw; };
  auto ry = [&](double r) { return std::min(r, halfH) * sh; };
  const double rxTL = rx(rTL), ryTL = ry(rTL), rxTR = rx(rTR), ryTR = ry(rTR);
  const double rxBL = rx(rBL), ryBL = ry(rBL), rxBR = rx(rBR), ryBR = ry(rBR);
  // Places the control points measured from the corner: with radius 10 they lie about 4.48 away
  // from it, which makes the curve a close match to a quarter circle.
  const double k = kCornerK;
  MoveTo(x, y + ryTL);
  LineTo(x, y + h - ryBL);
  CurveTo(x, y + h - ryBL * k, x + rxBL * k, y + h, x + rxBL, y + h);
  LineTo(x + w - rxBR, y + h);
  CurveTo(x + w - rxBR * k, y + h, x + w, y + h - ryBR * k, x + w, y + h - ryBR);
  LineTo(x + w, y + ryTR);
  CurveTo(x + w, y + ryTR * k, x + w - rxTR * k, y, x + w - rxTR, y);
  LineTo(x + rxTL, y);
  CurveTo(x + rxTL * k, y, x, y + ryTL * k, x, y + ryTL);
  ClosePath();
}

// Grows a rounded box from the point px, py until it fills the rectangle, each side stopping when
// it arrives. With x 0, w 100, px 20 and progress 0.1, grow is 20: the left side is already at 0,
// while the right one has gone 20 of its 80 units at a quarter of the way and stands at 40.
void DrawContext::RippleRectangle(double progress, double px, double py, double x, double y,
                                  double w, double h, double radius) {
  // A point outside is moved to the nearest edge. The min and max keep the clamp bounds in order
  // when w or h is negative.
  px = std::clamp(px, std::min(x, x + w), std::max(x, x + w));
  py = std::clamp(py, std::min(y, y + h), std::max(y, y + h));
  const double grow = progress * w * 2;
  // A side the point already touches has no distance to cover, and the test avoids dividing by
  // zero.
  auto fraction = [grow](double d) { return d == 0 ? 0.0 : std::min(grow / d, 1.0); };
  const double fL = fraction(px - x), fT = fraction(py - y);
  const double fR = fraction(x + w - px), fB = fraction(y + h - py);
  const double left = (1 - fL) * px + fL * x;
  const double top = (1 - fT) * py + fT * y;
  const double right = (1 - fR) * px + fR * (x + w);
  const double bottom = (1 - fB) * py + fB * (y + h);
  // The corners open with the box and stop at the wanted radius.
  const double r = std::min(grow / 2, radius);
  RoundedRectangle(left, top, right - left, bottom - top, r, r, r, r);
}

void DrawContext::Arc(double cx, double cy, double r, double a1, double a2) {
  // The list keeps the angles as given; only cairo gets the reduced end angle.
  PushCommand(kPathArc, {cx, cy, r, a1, a2});
  if (a2 < a1) {
    // Brings the end angle to less than one turn past the start in a single step, whatever its
    // size. From 3 to 1 the difference is -2, plus a turn 4.283, so the arc ends at 7.283.
    double d = std::fmod(a2 - a1, kTwoPi);
    if (d < 0) d += kTwoPi;
    a2 = a1 + d;
  }
  if (cairo) cairo_arc(cairo, cx, cy, r, a1, a2);
}

void DrawContext::ArcNegative(double cx, double cy, double r, double a1, double a2) {
  PushCommand(kPathArcNegative, {cx, cy, r, a1, a2});
  if (a2 > a1) {
    // The mirror image of Arc: from 1 to 3 the difference is 2, minus a turn -4.283, so the arc
    // ends at -3.283.
    double d = std::fmod(a2 - a1, kTwoPi);
    if (d > 0) d -= kTwoPi;
    a2 = a1 + d;
  }
  if (cairo) cairo_arc_negative(cairo, cx, cy, r, a1, a2);
}

void DrawContext::AppendPath(const std::vector<PathCommand>& commands) {
  // Iterate over a copy: replaying our own path appends to it.
  const std::vector<PathCommand> list = commands;
  // Replayed through the public calls, so cairo gets the points too, under the transform in force
  // now and not the one at recording time.
  for (const PathCommand& c : list) {
    const double* v = c.v;
    switch (c.kind) {
      case kPathMoveTo: MoveTo(v[0], v[1]); break;
      case kPathLineTo: LineTo(v[0], v[1]); break;
      case kPathCurveTo: CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case kPathClose: ClosePath(); break;
      case kPathRectangle: Rectangle(v[0], v[1], v[2], v[3]); break;
      case kPathArc: Arc(v[0], v[1], v[2], v[3], v[4]); break;
      case kPathArcNegative: ArcNegative(v[0], v[1], v[2], v[3], v[4]); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void DrawContext::FillPreserve() {
  if (path.empty()) return;
  if (backend == kDrawBackendNanoVG) {
    static_cast<GpuRenderer*>(nvg)->Fill(this, 1.0);
    return;
  }
  if (backend != kDrawBackendCairo) return;
  // A plain fill has no way to apply an opacity to the pixels of a surface, so the path becomes a
  // clip and the surface is painted through it with alpha.
  if (source.kind == kDrawPatternSurface) {
    cairo_save(cairo);
    // cairo_clip uses the path up, and the path isn't part of what cairo_save keeps. The copy is
    // put back at the end, so that the caller still has it afterwards.
    cairo_path_t* copy = cairo_copy_path(cairo);
    cairo_clip(cairo);
    cairo_paint_with_alpha(cairo, Top().opacity);
    cairo_new_path(cairo);
    cairo_append_path(cairo, copy);
    cairo_path_destroy(copy);
    cairo_restore(cairo);
    return;
  }
  GradientImages::BeforePaint(cairo);
  cairo_fill_preserve(cairo);
}

void DrawContext::StrokePreserve() {
  if (path.empty()) return;
  if (backend == kDrawBackendNanoVG) {
    static_cast<GpuRenderer*>(nvg)->Stroke(this);
    return;
  }
  if (backend != kDrawBackendCairo) return;
  GradientImages::BeforePaint(cairo);
  cairo_stroke_preserve(cairo);
}

void DrawContext::FillPreserveWithAlpha(double alpha) {
  if (path.empty()) return;
  // NaN and infinities draw with alpha 0. The test comes first because clamp lets NaN through.
  alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
  if (backend == kDrawBackendNanoVG) {
    static_cast<GpuRenderer*>(nvg)->Fill(this, alpha);
    return;
  }
  if (backend != kDrawBackendCairo) return;
  GradientImages::BeforePaint(cairo);
  cairo_save(cairo);
  // The clip keeps the path, so no copy is needed here; the restore removes the clip again.
  cairo_clip_preserve(cairo);
  cairo_paint_with_alpha(cairo, alpha);
  cairo_restore(cairo);
}

void DrawContext::SetLineWidth(double width) {
  // An unusable width is ignored and the previous one stays.
  if (cairo && std::isfinite(width) && width >= 0) cairo_set_line_width(cairo, width);
}

void DrawContext::SetLineCap(int cap) {
  if (!cairo || cap < 0 || cap > 2) return;
  cairo_set_line_cap(cairo, cap == 1   ? CAIRO_LINE_CAP_ROUND
                            : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                       : CAIRO_LINE_CAP_BUTT);
}

void DrawContext::SetMiterLimit(double limit) {
  if (cairo && std::isfinite(limit)) cairo_set_miter_limit(cairo, limit);
}

void DrawContext::SetAntialias(int mode) {
  if (cairo && mode >= CAIRO_ANTIALIAS_DEFAULT && mode <= CAIRO_ANTIALIAS_BEST)
    cairo_set_antialias(cairo, static_cast<cairo_antialias_t>(mode));
}

// These are the values a new cairo context starts with. Transform, source, clip and operator
// aren't touched.
void DrawContext::ResetLineSettings() {
  if (!cairo) return;
  cairo_set_line_width(cairo, 2.0);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cairo, 10.0);
  cairo_set_dash(cairo, nullptr, 0, 0);
  cairo_set_tolerance(cairo, 0.1);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
}

void DrawContext::Rotate(double radians) {
  if (cairo && std::isfinite(radians)) cairo_rotate(cairo, radians);
}

// Gives the identity when there is no cairo context, so callers can use the result in any case.
void DrawContext::GetDeviceMatrix(cairo_matrix_t& m) const {
  cairo_matrix_init_identity(&m);
  if (!cairo) return;
  GradientImages::UserToPixels(cairo, m);
}

void DrawContext::ShowGlyphs(const cairo_glyph_t* glyphs, int count) {
  if (!glyphs || count <= 0) return;
  if (backend == kDrawBackendNanoVG) {
    static_cast<GpuRenderer*>(nvg)->ShowGlyphs(this, glyphs, count);
    return;
  }
  if (!cairo) return;
  GradientImages::BeforePaint(cairo);
  cairo_show_glyphs(cairo, glyphs, count);
}

// The path is used up, in the recorded list and in cairo; FillPreserve is the call for filling and
// then stroking the same shape.
void DrawContext::Fill() {
  FillPreserve();
  NewPath();
}

void DrawContext::Stroke() {
  StrokePreserve();
  NewPath();
}

// The user-space box is replaced by the new one, while the device box and cairo's clip can only
// shrink: a device clip of 0 to 100 and a new one of 50 to 150 leave 50 to 100. ResetClip is the
// way to widen again.
void DrawContext::Clip(double x, double y, double w, double h) {
  DrawState& s = Top();
  s.clipX0 = x;
  s.clipY0 = y;
  // A negative size gives an empty box in the state, not one turned around.
  s.clipX1 = std::max(x + w, x);
  s.clipY1 = std::max(y + h, y);
  if (backend == kDrawBackendNanoVG) {
    // The device bounds of the box (exact for the axis-aligned transforms the GUI uses).
    cairo_matrix_t m;
    GetDeviceMatrix(m);
    double bx0 = DBL_MAX, by0 = DBL_MAX, bx1 = -DBL_MAX, by1 = -DBL_MAX;
    const double xs[2] = {x, x + w}, ys[2] = {y, y + h};
    // All four corners are transformed because a mirrored or rotated axis can swap which of them
    // is the smallest and which the largest.
    for (double px : xs)
      for (double py : ys) {
        double dx = px, dy = py;
        cairo_matrix_transform_point(&m, &dx, &dy);
        bx0 = std::min(bx0, dx);
        by0 = std::min(by0, dy);
        bx1 = std::max(bx1, dx);
        by1 = std::max(by1, dy);
      }
    s.deviceClipX0 = std::max(s.deviceClipX0, bx0);
    s.deviceClipY0 = std::max(s.deviceClipY0, by0);
    s.deviceClipX1 = std::min(s.deviceClipX1, bx1);
    s.deviceClipY1 = std::min(s.deviceClipY1, by1);
  }
  if (cairo) {
    // A path under construction would otherwise join the clip. cairo's current path is lost here,
    // so clip first and build the path afterwards.
    cairo_new_path(cairo);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_clip(cairo);
  }
}

// Opens the clip completely and then puts the base box of the state back in force through Clip. A
// base box that measures DBL_MAX both ways counts as no limit.
void DrawContext::ResetClip() {
  DrawState& s = Top();
  s.clipX0 = 0;
  s.clipY0 = 0;
  s.clipX1 = DBL_MAX;
  s.clipY1 = DBL_MAX;
  s.deviceClipX0 = s.deviceClipY0 = -DBL_MAX;
  s.deviceClipX1 = s.deviceClipY1 = DBL_MAX;
  if (cairo) cairo_reset_clip(cairo);
  const DrawState& t = Top();
  if (t.baseClipX1 - t.baseClipX0 != DBL_MAX || t.baseClipY1 - t.baseClipY0 != DBL_MAX)
    Clip(t.baseClipX0, t.baseClipY0, t.baseClipX1 - t.baseClipX0, t.baseClipY1 - t.baseClipY0);
}

// cairo puts a context into a permanent error state on a singular or non-finite transform, so
// that nothing would be drawn for the rest of its life. A transform that collapses the drawing
// (a scale animated to 0) is replaced by one that shrinks it to a point: nothing visible is
// drawn, as intended, and the context stays usable.
namespace {
constexpr double kCollapsedScale = 1e-6;
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void DrawContext::Translate(double dx, double dy) {
  // One bad coordinate drops the whole move, so the drawing stays where it was.
  if (!cairo || !std::isfinite(dx) || !std::isfinite(dy)) return;
  cairo_translate(cairo, dx, dy);
}

void DrawContext::Scale(double sx, double sy) {
  if (!cairo) return;
  // NaN and infinity become 0 and then the tiny scale, so they collapse the axis like a real 0.
  // Negative factors pass and mirror.
  sx = Finite(sx, 0);
  sy = Finite(sy, 0);
  if (sx == 0) sx = kCollapsedScale;
  if (sy == 0) sy = kCollapsedScale;
  cairo_scale(cairo, sx, sy);
}

void DrawContext::SetMatrix(double xx, double yx, double xy, double yy, double x0, double y0) {
  if (!cairo) return;
  cairo_matrix_t m;
  // A zero determinant means the matrix can't be inverted. With xx 2 and yy 0 it is 0, and both
  // axes collapse, not just y; the offset is kept so that the point lies where the drawing was.
  const double det = xx * yy - yx * xy;
  if (det == 0 || !std::isfinite(det))
    cairo_matrix_init(&m, kCollapsedScale, 0, 0, kCollapsedScale, Finite(x0, 0), Finite(y0, 0));
  else
    cairo_matrix_init(&m, xx, yx, xy, yy, Finite(x0, 0), Finite(y0, 0));
  // Replaces the current transform, unlike Translate, Scale and Rotate, which add to it.
  cairo_set_matrix(cairo, &m);
}
