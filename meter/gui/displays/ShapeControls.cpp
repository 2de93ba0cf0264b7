/*
 * Fills and strokes the flat shapes that lie behind other controls. The panels and rectangles put
 * a path on the draw context, set a colour and fill it; the separator strokes such a path through
 * IGraphics, and the group background uses IGraphics alone. The theme and the focused row are read
 * again at draw time, so a parameter change shows with the next repaint. The theme panel also
 * keeps state between draws: its fade node and a first-draw flag.
 */
#include "meter/gui/displays/ShapeControls.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;

namespace {

void RoundedPath(DrawContext* ctx, const Rect& r, double tl, double tr, double br, double bl)
{
  // Starting a new path drops whatever an earlier draw left on the context, which the next fill
  // would otherwise paint as well.
  ctx->NewPath();
  ctx->RoundedRectangle(r.L, r.T, r.W(), r.H(), tl, tr, br, bl);
}

Pattern Solid(const Color& c)
{
  Pattern p;
  p.stops[0].color = c;
  p.stopCount = 1;
  return p;
}

}  // namespace

TopRoundedRect::TopRoundedRect(MeterAccess& meter, const Rect& rect, double radius)
    : IControl(rect, -1), mMeter(meter), mRadius(radius)
{
  displays::SetUpNode(mTheme, this, &meter.Plug(), kEaseQuintOut, 0.6, 0.6);
}

void TopRoundedRect::DrawPanel(DrawContext* ctx)
{
  // The direction test starts a fade only when the node is heading the other way, so repeated
  // draws do not restart a running one.
  const bool dark = displays::ParamOn(mMeter, DarkTheme);
  if (dark && mTheme.GetDirection() == 1)
    mTheme.StartIn();
  else if (!dark && mTheme.GetDirection() == 0)
    mTheme.StartOut();
  if (!mStarted)
  {
    // The first draw shows the current theme at once.
    mTheme.InTween().elapsedMs = mTheme.InTween().durationMs;
    // Both tweens are put at their end because either direction may be the current one; Update()
    // then has to run before GetValue() is read below.
    mTheme.OutTween().elapsedMs = mTheme.OutTween().durationMs;
    mTheme.Update(false);
    mStarted = true;
  }
  const double a = mTheme.GetValue();
  // At a = 0 this gives 229, 229, 229 and at a = 1 it gives 41, 43, 45; halfway it is 135, 136,
  // 137.
  displays::SetSource(ctx, Color(255, static_cast<int>(229 - 188 * a), static_cast<int>(229 - 186 * a),
                                 static_cast<int>(229 - 184 * a)));
  RoundedPath(ctx, mDrawRect, mRadius, mRadius, mRadius, mRadius);
  ctx->Fill();
}

void TopRoundedRect::Draw(IGraphics*)
{
  if (DrawContext* ctx = GetDrawContext())
    DrawPanel(ctx);
}

void BottomRoundedRect::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  ctx->Save();
  displays::SetAntialias(ctx, false);
  ctx->ResetClip();
  DrawPanel(ctx);
  ctx->Restore();
}

DrawRect::DrawRect(const Rect& rect, const Color& colour, double radius) : IControl(rect, -1), mColour(colour), mRadius(radius) {}

void DrawRect::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  RoundedPath(ctx, mDrawRect, mRadius, mRadius, mRadius, mRadius);
  displays::SetSource(ctx, mColour);
  ctx->Fill();
}

RoundedRect::RoundedRect(const Rect& rect, const Color& colour, double radius)
    : IControl(rect, -1), mColour(colour), mRadius(radius)
{
}

void RoundedRect::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  const Rect& r = mDrawRect;
  // Without rounding there are no corners to cover, so the background pass is skipped.
  if (mRadius == 0.0)
  {
    displays::SetSource(ctx, mColour);
    ctx->NewPath();
    ctx->Rectangle(r.L, r.T, r.W(), r.H());
    ctx->Fill();
    return;
  }
  // The corners outside the rounded shape in the window background: the rect and the rounded
  // rect together under the even-odd rule leave only the corners.
  ctx->Save();
  ctx->SetSourceRGBA(26 / 255.0, 28 / 255.0, 32 / 255.0, 1.0);
  ctx->SetFillRule(1);
  ctx->NewPath();
  ctx->Rectangle(r.L, r.T, r.W(), r.H());
  ctx->RoundedRectangle(r.L, r.T, r.W(), r.H(), mRadius, mRadius, mRadius, mRadius);
  ctx->Fill();
  ctx->Restore();
  ctx->SetFillRule(0);
  RoundedPath(ctx, r, mRadius, mRadius, mRadius, mRadius);
  displays::SetSource(ctx, mColour);
  ctx->Fill();
}

FocusRect::FocusRect(MeterAccess& meter, const Rect& rect, const Color& colour, double radius)
    : IControl(rect, -1), mMeter(meter), mColour(colour), mRadius(radius)
{
}

void FocusRect::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const int f = displays::ParamInt(mMeter, ReadoutFocus);
  // Rows count from 1; a value outside 1 to 5 draws no highlight.
  if (!ctx || f <= 0 || f > 5)
    return;
  const Rect& r = mDrawRect;
  const float row = r.H() / 5.0f;
  // With a height of 100 a row is 20 high, so f = 2 covers T + 20 to T + 40.
  const Rect band(r.L, r.T + row * (f - 1), r.R, r.T + row * f);
  const double top = f == 1 ? mRadius : 0.0, bottom = f == 5 ? mRadius : 0.0;
  RoundedPath(ctx, band, top, top, bottom, bottom);
  displays::SetSource(ctx, mColour);
  ctx->Fill();
}

Separator::Separator(MeterAccess&, const Rect& rect) : IControl(rect, -1) {}

void Separator::Draw(IGraphics* graphics)
{
  if (!graphics || !GetDrawContext())
    return;
  DrawContext* ctx = GetDrawContext();
  ctx->NewPath();
  // A stroke 2 wide centred on T + 1 covers T to T + 2, so it stays within the top of the rect.
  ctx->MoveTo(mDrawRect.L, mDrawRect.T + 1);
  ctx->LineTo(mDrawRect.R, mDrawRect.T + 1);
  graphics->PathStroke(Solid(Color(38, 250, 250, 250)), 2.0f, StrokeOptions());
}

GroupBackground::GroupBackground(MeterAccess&, const Rect& rect) : IControl(rect, -1) {}

void GroupBackground::Draw(IGraphics* graphics)
{
  if (!graphics)
    return;
  graphics->FillRoundRect(Color(38, 20, 20, 20), mDrawRect, 5.0f);
  // The inset of 1 keeps the outline inside the filled area.
  const Rect inner(mDrawRect.L + 1, mDrawRect.T + 1, mDrawRect.R - 1, mDrawRect.B - 1);
  graphics->DrawRoundRect(Color(38, 250, 250, 250), inner, 5.0f, 1.0f);
}
