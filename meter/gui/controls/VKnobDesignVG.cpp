/*
 * Draws the frame, hover highlight, click ripple and chevrons that knobs and buttons share, all
 * steered by five animation nodes. Pointer handlers start a node's in or out phase, and the
 * drawing code only reads the node values, so handlers never paint. DrawFrame records the frame
 * colour and style that DrawHoverAndRipple reuses, so it has to run first in a draw. The free
 * functions below attach, configure and start nodes for this look and for other controls.
 */
#include "meter/gui/controls/VKnobDesignVG.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/gui/controls/ControlDrawing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void AttachNodeTo(AnimationNode& node, IControl& owner)
{
  if (!node.IsAttached())
    node.Attach(&owner, owner.GetPlug(), false);
}

void SetUpNode(AnimationNode& node, double from, double to, int easing, double in, double out)
{
  node.SetRange(from, to);
  node.SetEasing(easing);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

void SetUpNode(AnimationNode& node, IControl& owner, double from, double to, int easing, double in, double out)
{
  AttachNodeTo(node, owner);
  SetUpNode(node, from, to, easing, in, out);
}

// Direction 1 stands for out and 0 for in, as the two helpers test it. Since a phase already going
// the right way is left alone, this can be called at every draw or tick without restarting the
// animation.
void FollowCondition(AnimationNode& node, bool condition)
{
  if (condition)
    StartInIfOut(node);
  else
    StartOutIfIn(node);
}

double PlugParamValue(const IControl& control, int index)
{
  const IParam* p = control.GetPlug() ? control.GetPlug()->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

void SetControlCursor(IControl& control, int cursor)
{
  if (IGraphics* gui = control.GetGUI())
    gui->SetMouseCursor(cursor);
}

void StartInIfOut(AnimationNode& node)
{
  if (node.GetDirection() == 1)
    node.StartIn();
}

void StartOutIfIn(AnimationNode& node)
{
  if (node.GetDirection() == 0)
    node.StartOut();
}

VKnobDesignVG::VKnobDesignVG()
{
  SetUpNode(mHover, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  // At the out end the chevrons lie a quarter turn round and at 70 % size; at the in end they
  // stand upright at full size.
  SetUpNode(mArrowAngle, -kPi / 2.0, 0.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mArrowScale, 0.7, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mRippleOpacity, 1.0, 0.0, kEaseLinear, rippleOpacityDuration, rippleOpacityDuration);
  SetUpNode(mRippleSize, 0.0, 3.0, kEaseLinear, rippleSizeDuration, rippleSizeDuration);
}

void VKnobDesignVG::FramePath(DrawContext& ctx, const Rect& rect, double& x, double& y, double& w,
                              double& h, double& radius) const
{
  // A stroke is centred on its path, so the box is inset by half a line to keep the outline inside
  // rect. With a line width of 2, a 100 x 30 rect gives a 98 x 28 box starting 1 in from the left
  // and top.
  const double lw = lineWidth;
  x = rect.L + lw / 2.0;
  y = rect.T + lw / 2.0;
  w = rect.W() - lw;
  h = rect.H() - lw;
  radius = knobStyle ? rect.H() / 2.0 : 5.0;
  ctx.NewPath();
  ctx.RoundedRectangle(x, y, w, h, radius, radius, radius, radius);
}

void VKnobDesignVG::DrawFrame(DrawContext& ctx, const Rect& rect, const Color& fill, bool knob,
                              bool filled, const Color& outline)
{
  ctx.Save();
  // With the hover value at 0 a button 100 wide is drawn 97 wide. The Restore at the end undoes
  // this scale, so it does not reach DrawHoverAndRipple.
  if (!knob)
    vtrdraw::ScaleAbout(ctx, vtrdraw::MidX(rect), vtrdraw::MidY(rect), 0.97 + 0.03 * mHover.GetValue());

  frameColor = fill;
  frameColor.A = filled ? 255 : 178;
  // Must be set before FramePath, which picks the corner radius from it.
  knobStyle = knob;

  double x, y, w, h, radius;
  FramePath(ctx, rect, x, y, w, h, radius);
  if (filled)
  {
    // The path is kept through both fills so that the same box takes the colour, then a light veil
    // of up to 20 % with the hover value, then the outline.
    vtrdraw::SetSource(ctx, fill, opacity);
    ctx.FillPreserve();
    vtrdraw::SetSourceAlpha(ctx, Color(255, 250, 250, 250),
                            vtrdraw::QuantisedAlpha(mHover.GetValue() * 0.2 * opacity));
    ctx.FillPreserve();
    vtrdraw::SetLine(ctx, 1.0);
    vtrdraw::SetSource(ctx, outline, 0.2 * opacity);
    ctx.Stroke();
  }
  else
  {
    // The colour's own alpha is not used for the outline: only the look's opacity.
    vtrdraw::SetSourceAlpha(ctx, fill, vtrdraw::QuantisedAlpha(opacity));
    vtrdraw::SetLine(ctx, lineWidth);
    ctx.Stroke();
  }
  if (knob)
  {
    // The chevrons are stroked in whatever source the branch above left set. A rect 60 wide gives
    // a right margin of 4.
    DrawKnobArrows(ctx, 5.0, rect, rect.W() / 15.0);
  }
  ctx.Restore();
}

void VKnobDesignVG::DrawHoverAndRipple(DrawContext& ctx, const Rect& rect)
{
  double x, y, w, h, radius;
  FramePath(ctx, rect, x, y, w, h, radius);
  vtrdraw::SetSource(ctx, frameColor, mHover.GetValue() * hoverFillFactor);
  ctx.Fill();

  // The ripple's opacity runs from 1 down to 0 while its size grows, so a finished ripple is
  // skipped here.
  if (mRippleOpacity.GetValue() > 0.0)
  {
    ctx.Save();
    ctx.NewPath();
    ctx.RippleRectangle(mRippleSize.GetValue(), clickX, clickY, x, y, w, h, radius);
    vtrdraw::SetSource(ctx, frameColor, mRippleOpacity.GetValue() * hoverFillFactor);
    ctx.Fill();
    ctx.Restore();
  }
}

void VKnobDesignVG::StartRipple(IControl& owner, float x, float y)
{
  clickX = x;
  clickY = y;
  AttachNodeTo(mRippleOpacity, owner);
  AttachNodeTo(mRippleSize, owner);
  // The durations are public fields that an owner may have changed after construction, so the
  // nodes are set up again at each click.
  SetUpNode(mRippleOpacity, 1.0, 0.0, kEaseLinear, rippleOpacityDuration, rippleOpacityDuration);
  SetUpNode(mRippleSize, 0.0, 3.0, kEaseLinear, rippleSizeDuration, rippleSizeDuration);
  // Starting the in phase while it runs restarts it from the start value.
  mRippleOpacity.StartIn();
  mRippleSize.StartIn();
}

void VKnobDesignVG::StartKnobHover(IControl& knob)
{
  SetControlCursor(knob, kCursorSizeNS);
  AttachNodeTo(mArrowAngle, knob);
  AttachNodeTo(mArrowScale, knob);
  StartInIfOut(mArrowAngle);
  StartInIfOut(mArrowScale);
}

void VKnobDesignVG::EndKnobHover(IControl& knob)
{
  SetControlCursor(knob, kCursorArrow);
  AttachNodeTo(mArrowAngle, knob);
  AttachNodeTo(mArrowScale, knob);
  StartOutIfIn(mArrowAngle);
  StartOutIfIn(mArrowScale);
}

void VKnobDesignVG::HoverIn(IControl& owner)
{
  AttachNodeTo(mHover, owner);
  StartInIfOut(mHover);
}

void VKnobDesignVG::HoverOut(IControl& owner)
{
  AttachNodeTo(mHover, owner);
  StartOutIfIn(mHover);
}

void VKnobDesignVG::DrawKnobArrows(DrawContext& ctx, double a, const Rect& rect, double m)
{
  // A rect lower than the chevron band gives a negative margin; the band stays centred.
  const double e = (rect.H() - 3.0 * a) / 2.0;
  const double y0 = rect.T + e;
  const double xr = rect.R - m;
  const double xc = xr - a;
  const double angle = mArrowAngle.GetValue();
  const double scale = mArrowScale.GetValue();
  vtrdraw::SetLine(ctx, 2.0);

  auto chevron = [&](double yBase, double yApex, double yMid) {
    ctx.Save();
    // Moving to the chevron's centre and back around the scale and rotation makes it turn and grow
    // in place instead of about the origin.
    ctx.Translate(xc, yMid);
    ctx.Scale(scale, scale);
    vtrdraw::Rotate(ctx, angle);
    ctx.Translate(-xc, -yMid);
    ctx.NewPath();
    ctx.MoveTo(xr - 2.0 * a, yBase);
    ctx.LineTo(xc, yApex);
    ctx.LineTo(xr, yBase);
    ctx.Stroke();
    ctx.Restore();
  };
  chevron(y0 + a, y0, y0 + a / 2.0);
  const double lowTop = rect.B - e - a;
  chevron(lowTop, rect.B - e, lowTop + a / 2.0);
}
