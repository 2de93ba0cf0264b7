/*
 * Draws wrapped text in a box and scrolls it when it is too tall. DrawText measures the text and
 * stores the overflow flag, track, thumb and line count, which the mouse methods then use, so they
 * do nothing useful before the first draw. The scroll position is a fraction from 0 to 1 of the
 * hidden height, not a distance.
 */
#include "meter/extras/text/MultilineTextDraw.h"

#include <algorithm>

#include <cairo/cairo.h>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IControl.h"

namespace {

constexpr const char* kFont = "OpenSans-SemiBold";
constexpr double kInset = 10.0;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

bool Inside(const Rect& r, float x, float y)
{
  // Right and bottom edges are outside, so touching rectangles never both match.
  return x >= r.L && x < r.R && y >= r.T && y < r.B;
}

// A vertical line with round ends.
void RoundLine(DrawContext& ctx, double x, double y0, double y1, double width, const Color& c, double alpha)
{
  // Width and round ends are set only for the Cairo backend; elsewhere the current line settings
  // apply.
  if (ctx.backend == kDrawBackendCairo && ctx.cairo)
  {
    cairo_set_line_width(ctx.cairo, width);
    cairo_set_line_cap(ctx.cairo, CAIRO_LINE_CAP_ROUND);
  }
  ctx.SetSourceRGBA(c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * alpha);
  ctx.NewPath();
  ctx.MoveTo(x, y0);
  ctx.LineTo(x, y1);
  ctx.Stroke();
}

}  // namespace

MultilineTextDraw::MultilineTextDraw(IGraphics* graphics) : mLayout(graphics)
{
  mHover.SetRange(0.0, 1.0);
  mHover.SetEasing(kEaseQuintOut);
  mHover.SetInEasing(kEaseQuintOut);
  mHover.SetOutEasing(kEaseQuintOut);
  mHover.SetInDuration(0.15);
  mHover.SetOutDuration(0.3);
}

void MultilineTextDraw::AttachAnimations(IPlugBase* plug, IControl* owner)
{
  if (!mHover.IsAttached() && owner)
    mHover.Attach(owner, plug ? plug : owner->GetPlug(), false);
}

void MultilineTextDraw::SetScroll(double scroll) { mScroll = Clamp01(scroll); }

Rect MultilineTextDraw::GrownThumb() const
{
  return Rect(mThumb.L - 10.f, mThumb.T - 10.f, mThumb.R + 10.f, mThumb.B + 10.f);
}

void MultilineTextDraw::DrawText(DrawContext* ctx, IControl* owner, const std::string& text, double fontSize,
                                 const Color& colour, const Rect& box)
{
  if (!ctx)
    return;
  AttachAnimations(owner ? owner->GetPlug() : nullptr, owner);
  mLayout.LoadFontResource(ctx, kFont);
  mLayout.SetFontId(ctx->fonts.Find(kFont));

  const Rect inner(box.L + kInset, box.T + kInset, box.R - kInset, box.B - kInset);
  ctx->Save();
  mTrack = Rect(box.R - 17.5f, box.T + 20.f, box.R - 2.5f, box.B - 20.f);
  mThumb = mTrack;
  Rect textRect = inner;
  // Uses the overflow found by the previous draw, so room for the scroll bar is made one draw
  // after the text first becomes too tall.
  if (mOverflow)
    textRect.R = box.R - 17.5f;

  double width = 0.0, height = 0.0;
  int lines = 0;
  mLayout.MeasureWrapped(ctx, text, fontSize, textRect, width, height, lines);
  mLineCount = lines;

  const double innerH = inner.H();
  const double trackH = mTrack.H();
  mVisibleFraction = 1.0;
  mLineHeight = 0.0;
  if (height > innerH && height > 0.0)
  {
    // In a box 220 high, the text area is 200 and the track 180. Text 800 high gives a fraction of
    // 0.25 and a thumb of 45, which at scroll 0.5 starts 67.5 below the track's top.
    mVisibleFraction = innerH / height;
    mThumb.T = static_cast<float>(mTrack.T + mScroll * trackH * (1.0 - mVisibleFraction));
    mThumb.B = static_cast<float>(mThumb.T + trackH * mVisibleFraction);
    if (lines > 0)
      mLineHeight = height / lines;
    mOverflow = true;
  }
  else
    mOverflow = false;

  ctx->Save();
  // Clipped before the shift, so the window stays put while the text moves. At scroll 1 the last
  // line meets the lower edge.
  ctx->Clip(textRect.L, textRect.T, textRect.W(), textRect.H());
  if (mOverflow)
    ctx->Translate(0.0, -(height - innerH) * mScroll);
  mLayout.DrawTextWrapped(ctx, text, fontSize, colour, textRect, 0, 0);
  ctx->Restore();

  if (mOverflow)
  {
    const double x = (mTrack.L + mTrack.R) * 0.5;
    RoundLine(*ctx, x, mTrack.T, mTrack.B, 2.0, colour, 0.3);
    RoundLine(*ctx, x, mThumb.T, mThumb.B, 4.0 + 3.0 * mHover.GetValue(), colour, 1.0);
  }
  ctx->Restore();
}

void MultilineTextDraw::OnMouseDown(float x, float y)
{
  if (!mOverflow)
    return;
  // Tested before the track, so that grabbing the thumb does not make it jump.
  if (Inside(GrownThumb(), x, y))
  {
    mDragging = true;
    mDragStartScroll = mScroll;
    mDragStartY = y;
    return;
  }
  mDragging = false;
  if (Inside(mTrack, x, y))
  {
    const double thumbH = mThumb.H();
    const double range = mTrack.H() - thumbH;
    // Centres the thumb on the press: with a thumb of 45 on a track of 180, a press 90 below the
    // top gives (90 - 22.5) / 135 = 0.5.
    if (range > 0.0)
      mScroll = Clamp01((y - (mTrack.T + thumbH / 2.0)) / range);
  }
}

void MultilineTextDraw::OnMouseDrag(float, float y)
{
  if (!mOverflow || !mDragging)
    return;
  const double range = mTrack.H() - mThumb.H();
  // Measured from the start of the drag, so rounding does not build up.
  if (range > 0.0)
    mScroll = Clamp01(mDragStartScroll + (y - mDragStartY) / range);
}

void MultilineTextDraw::OnMouseWheel(float delta)
{
  if (!mOverflow || mLineCount <= 0)
    return;
  // A delta of 1 moves 3 / 30 = 0.1 towards the top for 30 lines.
  mScroll = Clamp01(mScroll - delta * 3.0 / mLineCount);
}

void MultilineTextDraw::OnMouseOver(float x, float y)
{
  const bool over = Inside(mTrack, x, y) || Inside(GrownThumb(), x, y);
  // The direction tests keep repeated mouse moves from restarting a running fade.
  if (over && mHover.GetDirection() == 1)
    mHover.StartIn();
  else if (!over && mHover.GetDirection() == 0)
    mHover.StartOut();
}

void MultilineTextDraw::OnMouseOut()
{
  if (mHover.GetDirection() == 0)
    mHover.StartOut();
}
