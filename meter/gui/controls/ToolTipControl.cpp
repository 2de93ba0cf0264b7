#include "meter/gui/controls/ToolTipControl.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/VKnobDesignVG.h"

namespace {

constexpr double kTextSize = 15.0;
constexpr double kScrollSpeed = 50.0;  // units per second

}  // namespace

ToolTipControl::ToolTipControl(IPlugBase* plug, const Rect& rect) : IControl(rect, -1)
{
  mPlug = plug;
  mFade.SetRange(0.0, 1.0);
  mFade.SetEasing(kEaseQuintOut);
  mFade.SetInDuration(0.3);
  mFade.SetOutDuration(0.3);
  mScroll.SetRange(0.0, 1.0);
  mScroll.SetEasing(kEaseLinear);
  mScroll.SetInDelay(1.0);
  mScroll.SetInDuration(10.0);
  mScroll.SetOutDuration(0.0);
}

void ToolTipControl::OnInit()
{
  AttachNodeTo(mFade, *this);
  AttachNodeTo(mScroll, *this);
}

std::string ToolTipControl::LookUp(IGraphics& graphics, float x, float y)
{
  for (int i = graphics.GetControlCount() - 1; i >= 1; --i)
  {
    IControl* c = graphics.GetControl(i);
    if (!c->IsHidden() && c->IsHit(x, y))
      return c->GetTooltip();
  }
  return std::string();
}

void ToolTipControl::OnMouseOverAnywhere(float x, float y, const MouseMod&)
{
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  std::string text = LookUp(*gui, x, y);
  if (text == mText)
    return;
  mTextChanged = true;
  mText = std::move(text);
  if (mFade.GetValue() < 0.5)
    StartInIfOut(mFade);
  else
    StartOutIfIn(mFade);
  SetDirty(false);
}

void ToolTipControl::OnMouseOutAnywhere()
{
  // The pointer left the window: the bar is drawn again without the text, which nothing else
  // would ask for while the pointer is away.
  if (mText.empty())
    return;
  mText.clear();
  mTextChanged = true;
  SetDirty(false);
}

void ToolTipControl::Draw(IGraphics*)
{
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  const Rect& r = mDrawRect;
  ctx.ResetClip();
  ctx.NewPath();
  ctx.Rectangle(r.L, r.T, r.W(), r.H() + 5.0);
  vtrdraw::SetSource(ctx, Color(255, 26, 28, 32));
  ctx.Fill();
  ctx.NewPath();
  ctx.MoveTo(r.L, r.T);
  ctx.LineTo(r.R, r.T);
  vtrdraw::SetSource(ctx, Color(25, 250, 250, 250));
  vtrdraw::SetLine(ctx, 1.0);
  ctx.Stroke();

  // Together with the reversal at the pointer move: a text fades in when the pointer reaches a
  // control with a tooltip, out when it becomes empty, and one tooltip replaces another at once.
  if (!mText.empty())
    StartInIfOut(mFade);
  else
    StartOutIfIn(mFade);
  const Color color(static_cast<int32_t>(std::clamp(mFade.GetValue(), 0.0, 1.0) * 255.0), 210, 210, 210);

  if (mTextChanged)
  {
    mTextChanged = false;
    // Back to the start at once: an out phase of no length.
    mScroll.StartOut();
    JumpToEnd(mScroll);
    double tw = 0.0;
    if (ApplyFont(&ctx))
    {
      SetFontSize(&ctx, kTextSize);
      ::TextExtents extents;
      TextExtents(&ctx, mText, extents);
      tw = extents.xAdvance;
    }
    mOverflow = static_cast<float>(std::max(tw - (r.W() - 30.0), 0.0));
    if (mOverflow > 0.0f)
    {
      mScroll.SetInDuration(mOverflow / kScrollSpeed);
      mScroll.StartIn();
    }
  }

  // The whole text, scrolled by its overflow: a text wider than the bar runs past its right
  // end until the scroll has shown its end.
  const double shift = mScroll.GetValue() * mOverflow;
  vgraphics_text::DrawText(&ctx, mText, kTextSize, color,
                           Rect(static_cast<float>(r.L + 10 - shift), r.T, static_cast<float>(r.R - 20 - shift), r.B), 0, 1);
}
