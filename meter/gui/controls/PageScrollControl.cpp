/*
 * Scrolls one inner control by a position from 0 to 1, where 1 brings the content's bottom onto
 * the view's bottom. Draw runs Layout first to turn the two rectangles into the track, the thumb
 * and the visible fraction, and the mouse handlers then work with that stored geometry from the
 * last draw. Thumb drags, track clicks and the wheel all end in SetPosition01, which changes no
 * rectangle; the next Draw derives the pixel offset from the position.
 */
#include "meter/gui/controls/PageScrollControl.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"

namespace {

Rect Shifted(const Rect& r, float dx, float dy) { return Rect(r.L + dx, r.T + dy, r.R + dx, r.B + dy); }

Rect Grown(const Rect& r, float by) { return Rect(r.L - by, r.T - by, r.R + by, r.B + by); }

bool Inside(const Rect& r, float x, float y) { return x >= r.L && x < r.R && y >= r.T && y < r.B; }

}  // namespace

PageScrollControl::PageScrollControl(const Rect& rect, IControl& inner, double wheelStep)
    : IControl(rect, -1), mInner(inner), mWheelStep(wheelStep)
{
  mThumbHover.SetRange(0.0, 1.0);
  mThumbHover.SetEasing(kEaseQuintOut);
  mThumbHover.SetInDuration(0.15);
  mThumbHover.SetOutDuration(0.3);
}

void PageScrollControl::AttachToPlug(IPlugBase* plug)
{
  mInner.AttachToPlug(plug);
  mInner.SetClipToRect(false);
  IControl::AttachToPlug(plug);
}

void PageScrollControl::OnInit()
{
  // The hover node belongs to the container, so its animation concerns the bar and not the inner
  // control.
  AttachNodeTo(mThumbHover, *this);
  if (auto* client = dynamic_cast<ScrollContainerClient*>(&mInner))
    client->SetScrollContainer(this);
  // Runs after the container has been handed over, so the inner control can already use it in its
  // own OnInit.
  mInner.OnInit();
}

void PageScrollControl::SetDrawRect(const Rect& rect)
{
  // The offset must be taken before the base class overwrites mDrawRect. Only the top left corner
  // counts: a view that merely changes size leaves the inner control where it is, with its own
  // width and height.
  const float dx = rect.L - mDrawRect.L, dy = rect.T - mDrawRect.T;
  IControl::SetDrawRect(rect);
  mInner.SetDrawRect(Shifted(mInner.GetDrawRect(), dx, dy));
}

void PageScrollControl::SetTargetRect(const Rect& rect)
{
  const float dx = rect.L - mTargetRect.L, dy = rect.T - mTargetRect.T;
  IControl::SetTargetRect(rect);
  mInner.SetTargetRect(Shifted(mInner.GetTargetRect(), dx, dy));
}

void PageScrollControl::SetTargetAndDrawRects(const Rect& rect)
{
  // Draw and target rectangles may lie apart, so each gets its own offset, both read before the
  // base call replaces them.
  const float ddx = rect.L - mDrawRect.L, ddy = rect.T - mDrawRect.T;
  const float tdx = rect.L - mTargetRect.L, tdy = rect.T - mTargetRect.T;
  IControl::SetTargetAndDrawRects(rect);
  mInner.SetDrawRect(Shifted(mInner.GetDrawRect(), ddx, ddy));
  mInner.SetTargetRect(Shifted(mInner.GetTargetRect(), tdx, tdy));
}

void PageScrollControl::SetPosition01(double position)
{
  // Callers pass unchecked results, such as a drag beyond the end of the track; the clamp here is
  // what keeps the thumb inside the track.
  mPosition = std::clamp(position, 0.0, 1.0);
  SetDirty(false);
}

void PageScrollControl::Layout()
{
  const Rect& view = mDrawRect;
  const Rect& content = mInner.GetDrawRect();
  mTrack = Rect(view.R - 15.0f, view.T + 10.0f, view.R, view.B - 10.0f);
  mThumb = mTrack;
  const double L = mTrack.H();
  double g = 1.0;
  mScrollable = false;
  // Compares the unscrolled content, because Draw puts the inner rectangles back after each frame.
  // Without overflow g stays 1 and the bar is neither drawn nor reacts to presses.
  if (content.B > view.B && content.B > 0.0f && content.H() > 0.0f)
  {
    // The share of the content that the view shows, from the heights: window coordinates
    // would give the thumb a wrong size whenever the view does not start at the top.
    g = static_cast<double>(view.H()) / static_cast<double>(content.H());
    g = std::clamp(g, 0.0, 1.0);
    // The thumb travels only the part of the track it does not fill. With a view of 0 to 400 and
    // content of 0 to 1000, g is 0.4, the track runs from 10 to 390 and the thumb is 152 long;
    // position 0.5 puts it at 10 + 0.5 * 380 * 0.6 = 124, ending at 276.
    mThumb.T = static_cast<float>(mTrack.T + mPosition * L * (1.0 - g));
    mThumb.B = static_cast<float>(mThumb.T + L * g);
    mScrollable = true;
  }
  mVisibleFraction = g;
}

Rect PageScrollControl::ThumbHitArea() const { return Grown(mThumb, 10.0f); }

void PageScrollControl::Draw(IGraphics* graphics)
{
  Layout();
  if (mDrawContext && mVisibleFraction < 1.0)
  {
    DrawContext& ctx = *mDrawContext;
    const double x = vtrdraw::MidX(mTrack);
    ctx.NewPath();
    ctx.MoveTo(x, mTrack.T);
    ctx.LineTo(x, mTrack.B);
    vtrdraw::SetSourceAlpha(ctx, Color(255, 250, 250, 250), 0.3);
    vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound);
    ctx.Stroke();
    ctx.NewPath();
    ctx.MoveTo(x, mThumb.T);
    ctx.LineTo(x, mThumb.B);
    vtrdraw::SetSourceAlpha(ctx, Color(255, 250, 250, 250), 1.0);
    vtrdraw::SetLine(ctx, 4.0 + 3.0 * mThumbHover.GetValue(), vtrdraw::kCapRound);
    ctx.Stroke();
  }

  const Rect content = mInner.GetDrawRect();
  const Rect target = mInner.GetTargetRect();
  const Rect& view = mDrawRect;
  // Position scales the overflow below the view: content ending at 1000 in a view ending at 400
  // moves by -300 at position 0.5 and by -600 at 1.
  mContentOffset = static_cast<float>(-std::max(static_cast<double>(content.B - view.B), 0.0) * mPosition);
  const float narrow = mScrollable ? 25.0f : 0.0f;  // track width 15 + 10
  // The right edge moves in as well, so the content leaves the bar free, which was drawn before
  // it.
  mInner.SetDrawRect(Rect(content.L, content.T + mContentOffset, content.R - narrow, content.B + mContentOffset));
  mInner.SetTargetRect(Rect(target.L, target.T + mContentOffset, target.R - narrow, target.B + mContentOffset));

  if (mDrawContext)
    mDrawContext->Save();
  mInner.BindContext();
  // Cleared before the draw and not after it, so a dirty mark that the inner control sets while
  // drawing survives and asks for another frame.
  mInner.ClearDirty();  // the graphics object clears only the container's flag
  mInner.Draw(graphics);
  if (mInner.GetClipToRect() && mInner.GetDrawContext())
    mInner.GetDrawContext()->ResetClip();
  if (mDrawContext)
    mDrawContext->Restore();

  // Without this the offset would add up from frame to frame and Layout would measure scrolled
  // content. It also means that a rectangle the inner control gives itself during Draw is lost.
  mInner.SetDrawRect(content);
  mInner.SetTargetRect(target);
}

void PageScrollControl::OnMouseDown(float x, float y, const MouseMod& mod)
{
  if (mVisibleFraction < 1.0)
  {
    const Rect hit = ThumbHitArea();
    // The enlarged thumb area is tested before the track, so a press just beside the thumb grabs
    // it instead of making it jump.
    if (!mThumb.Empty() && Inside(hit, x, y))
    {
      mDragging = true;
      mDragStartPosition = mPosition;
      mDragStartY = y;
    }
    else
    {
      // A track press moves the thumb once and starts no drag. With a track from 10 to 390 and a
      // thumb of 152, a press at 200 gives (200 - 86) / 228 = 0.5.
      mDragging = false;
      // The thumb centre jumps under the pointer; a click on the track does not page.
      if (Inside(mTrack, x, y))
        SetPosition01((y - (mTrack.T + mThumb.H() / 2.0)) / (mTrack.H() - mThumb.H()));
    }
  }
  // The inner control receives the press even when the bar has used it.
  mInner.OnMouseDown(x, y, mod);
}

void PageScrollControl::OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod)
{
  // Measured from the press and not summed from dy, so a pointer that overshoots the end and
  // returns finds the thumb at the same place again. With 228 of free travel, 57 pixels move the
  // position by 0.25.
  if (mVisibleFraction < 1.0 && mDragging)
    SetPosition01(mDragStartPosition + (y - mDragStartY) / (mTrack.H() - mThumb.H()));
  mInner.OnMouseDrag(x, y, dx, dy, mod);
}

void PageScrollControl::OnMouseWheel(float x, float y, const MouseMod& mod, float delta)
{
  if (mVisibleFraction < 1.0)
  {
    const double h = mDrawRect.H();
    // A positive delta scrolls towards the top. The step is divided by the view height, not by the
    // overflow: step 10 in a view of 400 changes the position by 0.025 per unit of delta, which is
    // 15 pixels when 600 overflow. A view without height uses delta directly to avoid dividing by
    // zero.
    SetPosition01(h > 0.0 ? mPosition - delta * mWheelStep / h : mPosition - delta);
  }
  mInner.OnMouseWheel(x, y, mod, delta);
}

void PageScrollControl::OnMouseOver(float x, float y, const MouseMod& mod)
{
  // Both areas are needed, since the grown thumb area reaches 10 beyond the track.
  if (Inside(mTrack, x, y) || Inside(ThumbHitArea(), x, y))
    StartInIfOut(mThumbHover);
  else
    StartOutIfIn(mThumbHover);
  mInner.OnMouseOver(x, y, mod);
}

void PageScrollControl::OnMouseOut()
{
  StartOutIfIn(mThumbHover);
  mInner.OnMouseOut();
}

void PageScrollControl::OnMouseUp(float x, float y, const MouseMod& mod) { mInner.OnMouseUp(x, y, mod); }
void PageScrollControl::OnMouseDblClick(float x, float y, const MouseMod& mod) { mInner.OnMouseDblClick(x, y, mod); }
void PageScrollControl::OnFileDragOver(float x, float y) { mInner.OnFileDragOver(x, y); }
void PageScrollControl::OnFileDragLeave() { mInner.OnFileDragLeave(); }
void PageScrollControl::OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                                       const std::vector<int32_t>& isDirectory)
{
  mInner.OnFilesDropped(x, y, paths, isDirectory);
}
void PageScrollControl::OnTimerTick() { mInner.OnTimerTick(); }
// The inner control's own changes must show up here, because the GUI asks only the container
// whether to redraw.
bool PageScrollControl::IsDirty() { return IControl::IsDirty() || mInner.IsDirty(); }

void PageScrollControl::SetStateStack(GlobalDrawingStateStack* stack)
{
  if (auto* global = dynamic_cast<VantrelIGraphicsGlobal*>(&mInner))
    global->SetStateStack(stack);
  VantrelIGraphicsGlobal::SetStateStack(stack);
}
