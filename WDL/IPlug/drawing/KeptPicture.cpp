#include "WDL/IPlug/drawing/KeptPicture.h"

#include "WDL/IPlug/drawing/DrawContext.h"

namespace
{

bool SameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

}  // namespace

bool KeptPicture::Conditions::operator==(const Conditions& o) const
{
  return SameMatrix(device, o.device) && clip[0] == o.clip[0] && clip[1] == o.clip[1] && clip[2] == o.clip[2] &&
         clip[3] == o.clip[3] && opacity == o.opacity && saturation == o.saturation && brightness == o.brightness;
}

KeptPicture::Conditions KeptPicture::Read(const DrawContext& ctx)
{
  Conditions c;
  ctx.GetDeviceMatrix(c.device);
  if (ctx.cairo)
    cairo_clip_extents(ctx.cairo, &c.clip[0], &c.clip[1], &c.clip[2], &c.clip[3]);
  if (!ctx.states.empty())
  {
    c.opacity = ctx.states.back().opacity;
    c.saturation = ctx.states.back().saturation;
    c.brightness = ctx.states.back().brightness;
  }
  return c;
}

KeptPicture::~KeptPicture() { Drop(); }

void KeptPicture::Drop()
{
  if (mPattern)
    cairo_pattern_destroy(mPattern);
  mPattern = nullptr;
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
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source(cr, mPattern);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

bool KeptPicture::BeginRecording(DrawContext& ctx)
{
  Drop();
  if (ctx.backend != kDrawBackendCairo || !ctx.cairo || cairo_status(ctx.cairo) != CAIRO_STATUS_SUCCESS)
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
  cairo_pattern_t* picture = cairo_pop_group(ctx.cairo);
  ctx.Restore();
  if (!picture || cairo_pattern_status(picture) != CAIRO_STATUS_SUCCESS)
  {
    if (picture)
      cairo_pattern_destroy(picture);
    return;
  }
  mPattern = picture;
  Paint(ctx);
}
