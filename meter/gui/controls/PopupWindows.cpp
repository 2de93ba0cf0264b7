#include "meter/gui/controls/PopupWindows.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"

namespace {

void SetUpNode(AnimationNode& node)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(0.3);
  node.SetOutDuration(0.6);
}

void FillRounded(DrawContext& ctx, const Rect& r, double tl, double tr, double br, double bl, const Color& c)
{
  ctx.NewPath();
  ctx.RoundedRectangle(r.L, r.T, r.W(), r.H(), tl, tr, bl, br);
  vtrdraw::SetSource(ctx, c);
  ctx.Fill();
}

}  // namespace

// ---- VantrelWindowStart ----

VantrelWindowStart::VantrelWindowStart(const Rect& rect, CloseCallback callback)
    : VantrelWindowStart(rect, -1, std::move(callback))
{
}

VantrelWindowStart::VantrelWindowStart(const Rect& rect, int paramIdx, CloseCallback callback)
    : IControl(rect, paramIdx), mCallback(std::move(callback))
{
  SetDblAsSingleClick(true);
  SetUpNode(mOpen);
  SetUpNode(mCloseHover);
  SetUpNode(mTheme);
}

void VantrelWindowStart::OnInit()
{
  AttachNodeTo(mOpen, *this);
  AttachNodeTo(mCloseHover, *this);
  AttachNodeTo(mTheme, *this);
}

void VantrelWindowStart::SetHidden(bool hidden)
{
  if (hidden)
    StartOutIfIn(mOpen);
  else
    StartInIfOut(mOpen);
}

void VantrelWindowStart::SetOwnHidden(bool hidden)
{
  if (IsHidden() == hidden)
    return;
  IControl::SetHidden(hidden);
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(false);
}

bool VantrelWindowStart::IsHit(float, float) { return mOpen.GetValue() > 0.999; }

void VantrelWindowStart::OnTimerTick()
{
  IPlugBase* plug = GetPlug();
  const IParam* dark = plug ? plug->GetParam(ParameterIndex::DarkTheme) : nullptr;
  if (dark && dark->Value() >= 0.5)
    StartInIfOut(mTheme);
  else
    StartOutIfIn(mTheme);

  mDrawRect = vtrdraw::WindowGuiRect(GetGUI());

  if (mParamIdx >= 0 && plug)
    if (const IParam* p = plug->GetParam(mParamIdx))
      SetHidden(p->Value() < 0.5);

  IGraphics* gui = GetGUI();
  if (mFirst < 0 || !gui)
    return;
  const bool shown = mOpen.GetValue() != 0.0;
  for (int i = mFirst; i <= mLast && i < gui->GetControlCount(); ++i)
  {
    IControl* c = gui->GetControl(i);
    if (c == this)
      continue;
    // Only on a change: marking every bracketed control dirty at each tick would redraw the
    // whole window (the start covers it) for as long as the pop-up is open.
    if (c->IsHidden() == shown)
      c->SetHidden(!shown);
  }
  SetOwnHidden(!shown);
}

void VantrelWindowStart::OnMouseDown(float x, float y, const MouseMod&)
{
  if (!vtrdraw::Contains(mCloseArea, x, y))
    return;
  StartOutIfIn(mCloseHover);
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  // Stored directly: neither the handler, the host nor the other controls are told; the tick
  // then closes the pop-up.
  if (mParamIdx >= 0 && GetPlug())
    if (IParam* p = GetPlug()->GetParam(mParamIdx))
      p->Set(0.0);
  if (mCallback)
    mCallback(this);
}

void VantrelWindowStart::OnMouseOver(float x, float y, const MouseMod&)
{
  IGraphics* gui = GetGUI();
  if (vtrdraw::Contains(mCloseArea, x, y))
  {
    StartInIfOut(mCloseHover);
    if (gui)
      gui->SetMouseCursor(kCursorHand);
  }
  else if (mOpen.GetValue() > 0.999)
  {
    StartOutIfIn(mCloseHover);
    if (gui)
      gui->SetMouseCursor(kCursorArrow);
  }
}

void VantrelWindowStart::OnMouseOut()
{
  if (mOpen.GetValue() <= 0.999)
    return;
  StartOutIfIn(mCloseHover);
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}

void VantrelWindowStart::Draw(IGraphics* graphics)
{
  if (!mDrawContext || !graphics)
    return;
  DrawContext& ctx = *mDrawContext;
  const double p = mOpen.GetValue();

  // Closed by the end marker, after the bracketed controls have drawn under this state.
  ctx.Save();
  mDrawnThisFrame = true;
  PushState();
  if (GlobalDrawingState* top = MutableTopState())
    top->opacity *= static_cast<float>(p);
  ctx.Top().opacity *= p;

  mBox = Rect(mTargetRect.L + margin, mTargetRect.T + margin, mTargetRect.R - margin, mTargetRect.B - margin);

  ctx.ResetClip();
  const Rect window = vtrdraw::WindowGuiRect(graphics);
  vtrdraw::DrawModalBackdrop(*graphics, ctx, window, ApplyToColor(Color(153, 26, 28, 32)), mBox, margin,
                             TopState().opacity);

  const double t = mTheme.GetValue();
  FillRounded(ctx, mBox, 5, 5, 5, 5,
              ApplyToColor(Color(255, 97 - static_cast<int>(22 * t), 109 - static_cast<int>(31 * t),
                                 116 - static_cast<int>(35 * t))));
  ctx.NewPath();
  ctx.RoundedRectangle(mBox.L, mBox.T, mBox.W(), mBox.H(), 5, 5, 5, 5);
  vtrdraw::SetSource(ctx, ApplyToColor(Color(51, 29, 31, 35)));
  vtrdraw::SetLine(ctx, 1.0);
  ctx.Stroke();

  mCloseArea = Rect(mBox.R - 45.0f, mBox.T, mBox.R, mBox.T + 30.0f);
  const double h = mCloseHover.GetValue();
  FillRounded(ctx, mCloseArea, 0, 5, 0, 0,
              ApplyToColor(Color(255, 201 + static_cast<int>(54 * h), 120 + static_cast<int>(58 * h),
                                 120 + static_cast<int>(58 * h))));
  const double cx = vtrdraw::MidX(mCloseArea);
  ctx.NewPath();
  ctx.MoveTo(cx - 5, mCloseArea.T + 10);
  ctx.LineTo(cx + 5, mCloseArea.B - 10);
  ctx.MoveTo(cx + 5, mCloseArea.T + 10);
  ctx.LineTo(cx - 5, mCloseArea.B - 10);
  vtrdraw::SetSource(ctx, ApplyToColor(Color(255, 250, 250, 250)));
  vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound);
  ctx.Stroke();

  // The bracketed controls slide in from 30 units to the left while opening.
  ctx.Translate(30.0 * p - 30.0, 0.0);
}

// ---- VantrelWindowEnd ----

VantrelWindowEnd::VantrelWindowEnd(const Rect& rect) : IControl(rect, -1) {}

void VantrelWindowEnd::OnInit()
{
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  for (int i = gui->GetControlCount() - 1; i >= 1; --i)
  {
    IControl* c = gui->GetControl(i);
    if (c == this)
    {
      mOwnIndex = i;
      continue;
    }
    if (mOwnIndex < 0)
      continue;
    if (auto* start = dynamic_cast<VantrelWindowStart*>(c))
    {
      mStart = start;
      mStartIndex = i;
      start->mFirst = i;
      start->mLast = mOwnIndex;
      return;
    }
  }
}

void VantrelWindowEnd::OnTimerTick()
{
  mTargetRect = Rect();
  // With its start hidden (or without a start) the end has nothing to close: it stays out of
  // painting, so that its large rect neither pulls the pop-up's area into every frame nor is
  // drawn in each dirty rect. The start ticks first (it lies below in the list), and its own
  // hidden flag changing marks every control dirty, the end included.
  SetOutOfPaint(!mStart || mStart->IsHidden());
}

void VantrelWindowEnd::Draw(IGraphics*)
{
  if (!mStart || !mStart->mDrawnThisFrame || !mDrawContext)
    return;
  mStart->PopState();
  mDrawContext->Top().opacity = 1.0;
  mDrawContext->Restore();
  mStart->mDrawnThisFrame = false;
}
