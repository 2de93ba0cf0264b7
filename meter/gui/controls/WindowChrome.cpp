/*
 * Paints the window's base colour and its resize corner. The background also runs an optional
 * action on every timer tick. On the corner, the hover handlers only start an animation; its value
 * becomes a gradient position the next time the corner is drawn.
 */
#include "meter/gui/controls/WindowChrome.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"


VGraphicsBackground::VGraphicsBackground(IGraphics* graphics, const Color& color)
    : IControl(vtrdraw::WindowGuiRect(graphics), -1), mColor(color)
{
}

void VGraphicsBackground::OnTimerTick()
{
  if (mTickAction)
    mTickAction();
}

void VGraphicsBackground::Draw(IGraphics*)
{
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  ctx.Save();
  // An opacity left in the context must not let anything show through the background; Restore
  // brings it back.
  ctx.Top().opacity = 1.0;
  ctx.NewPath();
  ctx.Rectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H());
  vtrdraw::SetSourceAlpha(ctx, mColor, 1.0);
  ctx.Fill();
  ctx.Restore();
}

GUIResizeCustomized::GUIResizeCustomized(IPlugBase* plug, IGraphics* graphics)
    : IGraphicsResize(plug, graphics)
{
  SetTooltip(kTooltip);
  // A drag with Ctrl and Alt held scales the whole GUI, as the tooltip says.
  SetCtrlAltScales(true);
  // The range is used directly as a gradient offset in DrawResizeCorner, so it must stay within 0
  // to 1.
  mHover.SetRange(0.5, 1.0);
  mHover.SetEasing(kEaseQuintOut);
  mHover.SetInDuration(0.3);
  mHover.SetOutDuration(0.3);
  // Without a GUI the attaching is left to the hover handlers, which do it before they start the
  // animation.
  if (plug && plug->GetGUI())
    mHover.Attach(this, plug, false);
}

bool GUIResizeCustomized::DarkTheme() const
{
  // A missing plugin or parameter counts as the light theme.
  const IParam* p = mPlug ? mPlug->GetParam(ParameterIndex::DarkTheme) : nullptr;
  return p && p->Value() >= 0.5;
}

void GUIResizeCustomized::OnHoverStart()
{
  AttachNodeTo(mHover, *this);
  StartInIfOut(mHover);
}

void GUIResizeCustomized::OnHoverEnd()
{
  AttachNodeTo(mHover, *this);
  StartOutIfIn(mHover);
}

void GUIResizeCustomized::DrawResizeCorner(IGraphics* graphics, const Rect& rect)
{
  DrawContext* ctx = mDrawContext ? mDrawContext : (graphics ? graphics->GetCurrentDrawContext() : nullptr);
  if (!ctx)
    return;
  const Color color = (DarkTheme() || mTooltipsShown) ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  const double h = mHover.GetValue();
  const double cx = vtrdraw::MidX(rect), cy = vtrdraw::MidY(rect);

  DrawPattern* gradient = DrawPattern::CreateLinear(rect.R, rect.B, cx, cy);
  // Offset 0 is the bottom right corner and 1 the centre. At rest, h = 0.5 keeps the first half
  // solid before the fade to 0.25; at 1 the whole way is solid.
  gradient->AddColorStop(h, color.R / 255.0, color.G / 255.0, color.B / 255.0, 1.0);
  gradient->AddColorStop(1.0, color.R / 255.0, color.G / 255.0, color.B / 255.0, 0.25);

  ctx->Save();
  vtrdraw::SetAntialias(*ctx, false);
  ctx->NewPath();
  ctx->MoveTo(rect.L, rect.B);
  ctx->LineTo(rect.R, rect.B);
  ctx->LineTo(rect.R, rect.T);
  ctx->ClosePath();
  ctx->SetSource(*gradient);
  ctx->Fill();
  ctx->Restore();
  // The gradient is owned here and is freed only after Restore has put the context's earlier
  // source back.
  delete gradient;
}
