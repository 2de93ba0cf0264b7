/*
 * Records a control's drawing into a cairo group and paints the resulting pattern again while the
 * conditions it was recorded under still hold. BeginRecording stores those conditions and
 * redirects drawing into the group; the caller draws, then EndRecording pops the group, keeps the
 * pattern and paints it at once. On later frames Paint compares a fresh Read with the stored
 * conditions and returns false on a difference. After a paint, LeftState::Apply hands the settings
 * the draw left to whatever comes next.
 */
#include "WDL/IPlug/drawing/KeptPicture.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"

namespace
{

// Exact comparison, with no tolerance: a translation of 10.25 against 10.0 already counts as
// another matrix, since the layer's antialiased pixels suit one grid position only.
bool SameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

}  // namespace

bool KeptPicture::Conditions::operator==(const Conditions& o) const
{
  return target == o.target && SameMatrix(device, o.device) && clip[0] == o.clip[0] && clip[1] == o.clip[1] && clip[2] == o.clip[2] &&
         clip[3] == o.clip[3] && opacity == o.opacity && saturation == o.saturation && brightness == o.brightness &&
         lineWidth == o.lineWidth && miterLimit == o.miterLimit && tolerance == o.tolerance && cap == o.cap &&
         join == o.join && antialias == o.antialias && fillRule == o.fillRule && op == o.op && dashCount == o.dashCount;
}

KeptPicture::Conditions KeptPicture::Read(const DrawContext& ctx) const
{
  Conditions c;
  ctx.GetDeviceMatrix(c.device);
  if (cairo_t* cr = ctx.cairo)
  {
    c.target = cairo_get_target(cr);
    cairo_clip_extents(cr, &c.clip[0], &c.clip[1], &c.clip[2], &c.clip[3]);
    // Without strokes these fields keep their defaults. The flag must be the same when recording
    // and when fitting, or defaults would be compared with real settings.
    if (mStrokes)
    {
      c.lineWidth = cairo_get_line_width(cr);
      c.miterLimit = cairo_get_miter_limit(cr);
      c.cap = cairo_get_line_cap(cr);
      c.join = cairo_get_line_join(cr);
      c.dashCount = cairo_get_dash_count(cr);
    }
    c.tolerance = cairo_get_tolerance(cr);
    c.antialias = cairo_get_antialias(cr);
    c.fillRule = cairo_get_fill_rule(cr);
    c.op = cairo_get_operator(cr);
  }
  if (!ctx.states.empty())
  {
    c.opacity = ctx.states.back().opacity;
    c.saturation = ctx.states.back().saturation;
    c.brightness = ctx.states.back().brightness;
  }
  return c;
}

KeptPicture::LeftState::~LeftState() { Clear(); }

void KeptPicture::LeftState::Clear()
{
  if (source)
    cairo_pattern_destroy(source);
  if (fontFace)
    cairo_font_face_destroy(fontFace);
  if (fontOptions)
    cairo_font_options_destroy(fontOptions);
  source = nullptr;
  fontFace = nullptr;
  fontOptions = nullptr;
  taken = false;
}

void KeptPicture::LeftState::Take(DrawContext& ctx)
{
  Clear();
  cairo_t* cr = ctx.cairo;
  lineWidth = cairo_get_line_width(cr);
  miterLimit = cairo_get_miter_limit(cr);
  tolerance = cairo_get_tolerance(cr);
  cap = cairo_get_line_cap(cr);
  join = cairo_get_line_join(cr);
  antialias = cairo_get_antialias(cr);
  fillRule = cairo_get_fill_rule(cr);
  op = cairo_get_operator(cr);
  dashes.assign(static_cast<size_t>(std::max(0, cairo_get_dash_count(cr))), 0.0);
  dashOffset = 0;
  if (!dashes.empty())
    cairo_get_dash(cr, dashes.data(), &dashOffset);
  cairo_get_matrix(cr, &ctm);
  cairo_get_font_matrix(cr, &fontMatrix);
  // cairo_get_source only lends its pattern; the extra reference keeps it alive once the group's
  // end drops the state that held it.
  source = cairo_pattern_reference(cairo_get_source(cr));
  fontFace = cairo_font_face_reference(cairo_get_font_face(cr));
  fontOptions = cairo_font_options_create();
  cairo_get_font_options(cr, fontOptions);
  // A surface source points at a surface the draw may have freed since; it is not kept.
  contextSourceKept = ctx.source.kind != kDrawPatternSurface;
  if (contextSourceKept)
    contextSource = ctx.source;
  top = ctx.Top();
  taken = true;
}

void KeptPicture::LeftState::Apply(DrawContext& ctx) const
{
  if (!taken || !ctx.cairo)
    return;
  cairo_t* cr = ctx.cairo;
  cairo_set_line_width(cr, lineWidth);
  cairo_set_miter_limit(cr, miterLimit);
  cairo_set_tolerance(cr, tolerance);
  cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(cap));
  cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join));
  cairo_set_antialias(cr, static_cast<cairo_antialias_t>(antialias));
  cairo_set_fill_rule(cr, static_cast<cairo_fill_rule_t>(fillRule));
  cairo_set_operator(cr, static_cast<cairo_operator_t>(op));
  cairo_set_dash(cr, dashes.empty() ? nullptr : dashes.data(), static_cast<int>(dashes.size()), dashOffset);
  // The matrix goes before the source because cairo_set_source ties a pattern to the user space in
  // force at that call.
  cairo_set_matrix(cr, &ctm);
  if (fontFace)
    cairo_set_font_face(cr, fontFace);
  cairo_set_font_matrix(cr, &fontMatrix);
  if (fontOptions)
    cairo_set_font_options(cr, fontOptions);
  if (source)
    cairo_set_source(cr, source);
  if (contextSourceKept)
    ctx.source = contextSource;
  if (!ctx.states.empty())
    ctx.Top() = top;
}

KeptPicture::~KeptPicture() { Drop(); }

void KeptPicture::Drop()
{
  if (mPattern)
    cairo_pattern_destroy(mPattern);
  mPattern = nullptr;
  mLeft.Clear();
}

bool KeptPicture::Fits(const DrawContext& ctx) const
{
  if (!mPattern || ctx.backend != kDrawBackendCairo || !ctx.cairo)
    return false;
  return Read(ctx) == mConditions;
}

bool KeptPicture::Paint(DrawContext& ctx) const
{
  if (!Fits(ctx))
    return false;
  cairo_t* cr = ctx.cairo;
  // The save and restore keep the over operator and the layer source out of the context; Apply
  // then sets what the draw itself left.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source(cr, mPattern);
  cairo_paint(cr);
  cairo_restore(cr);
  mLeft.Apply(ctx);
  return true;
}

bool KeptPicture::BeginRecording(DrawContext& ctx)
{
  // The old picture goes even when recording is then refused, so a false return leaves nothing
  // kept.
  Drop();
  // Pixels only: a vector target (a PDF page) keeps its shapes as shapes.
  if (ctx.backend != kDrawBackendCairo || !ctx.cairo || cairo_status(ctx.cairo) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(cairo_get_target(ctx.cairo)) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  mConditions = Read(ctx);
  // The context's own state (its source, operator, opacity records) returns with the Restore
  // in EndRecording, as cairo's returns with the group's end.
  ctx.Save();
  cairo_push_group(ctx.cairo);
  return true;
}

void KeptPicture::EndRecording(DrawContext& ctx)
{
  if (!ctx.cairo)
    return;
  // Taken while the group is still open: cairo_pop_group and Restore bring back the state from
  // before the draw, and its final settings would be lost.
  mLeft.Take(ctx);
  cairo_pattern_t* picture = cairo_pop_group(ctx.cairo);
  ctx.Restore();
  if (!picture || cairo_pattern_status(picture) != CAIRO_STATUS_SUCCESS)
  {
    if (picture)
      cairo_pattern_destroy(picture);
    // No picture is kept, yet later drawing still gets the settings the draw left. mPattern stays
    // null from Drop, so the next Fits says no.
    mLeft.Apply(ctx);
    mLeft.Clear();
    return;
  }
  mPattern = picture;
  // The draw went into the layer only, so this paint is what puts it on the target.
  Paint(ctx);
}
