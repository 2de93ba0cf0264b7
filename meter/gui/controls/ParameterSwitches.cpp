/*
 * A press runs one shared toggle, and the picture catches up later: Draw compares a parameter
 * value with 0.5 and lets animation nodes ease colours and positions towards the result. A value
 * changed elsewhere therefore animates just like a click. The nodes held by these controls are set
 * up again in the hover handlers and in Draw, because either can be the first to use them.
 */
#include "meter/gui/controls/ParameterSwitches.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/KnobBase.h"

using namespace ParameterIndex;

namespace {

// Half the height as corner radius turns both ends into half circles. The path is left for the
// caller to fill or stroke, so one path can serve several layers.
void PillPath(DrawContext& ctx, double l, double t, double r, double b)
{
  const double radius = (b - t) / 2.0;
  ctx.NewPath();
  ctx.RoundedRectangle(l, t, r - l, b - t, radius, radius, radius, radius);
}

void CirclePath(DrawContext& ctx, double cx, double cy, double radius)
{
  ctx.NewPath();
  ctx.Arc(cx, cy, radius, 0.0, 6.283185307179586);
  ctx.ClosePath();
}

}  // namespace

void ToggleThroughGui(IControl& control)
{
  IPlugBase* plug = control.GetPlug();
  IParam* p = (plug && control.ParamIdx() >= 0) ? plug->GetParam(control.ParamIdx()) : nullptr;
  // Without a plug-in, a bound index or a parameter nothing changes and the control is not marked
  // dirty.
  if (!p) return;
  // The control value decides, not the parameter: 0.5 itself gives 1, 0.51 gives 0.
  const double next = control.GetValue() > 0.5 ? 0.0 : 1.0;
  p->Set(p->Constrain(next));
  if (IGraphics* gui = control.GetGUI()) gui->SetControlsFromGui(control.ParamIdx(), next);
  control.SetDirty(false);
}

// ---- DisplaySwitch ----

DisplaySwitch::DisplaySwitch(IPlugBase*, const Rect& rect, int paramIdx, const char* label)
    : IControl(rect, paramIdx), mLabel(label ? label : "")
{
  mDblAsSingleClick = true;
}

void DisplaySwitch::OnMouseDown(float, float, const MouseMod&)
{
  ToggleThroughGui(*this);
  SaveParamToGlobalSettings(*this, mParamIdx);
}

void DisplaySwitch::OnMouseUp(float, float, const MouseMod&) { HostRefresh(*this); }

void DisplaySwitch::OnMouseOver(float, float, const MouseMod&)
{
  // Set up here as well as in Draw, since the start below needs the node's range, easing and
  // times.
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetControlCursor(*this, kCursorHand);
  StartInIfOut(mHover);
}

void DisplaySwitch::OnMouseOut()
{
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
}

void DisplaySwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mOn, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  // Strictly above 0.5, the same test as in the toggle: what looks on is what the next click turns
  // off.
  FollowCondition(mOn, mValue > 0.5);
  const float a = static_cast<float>(mOn.GetValue()), hover = static_cast<float>(mHover.GetValue());
  const double cx = (mDrawRect.L + mDrawRect.R) / 2.0, cy = (mDrawRect.T + mDrawRect.B) / 2.0;
  CirclePath(ctx, cx, cy, mDrawRect.W() / 2.0);
  // Grey 97, 109, 116 at a = 0 blends to blue 101, 148, 245 at a = 1; halfway the truncated result
  // is 99, 128, 180.
  vtrdraw::SetSource(ctx, Color(255, static_cast<int>(97 + 4 * a), static_cast<int>(109 + 39 * a), static_cast<int>(116 + 129 * a)));
  ctx.FillPreserve();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.3 * hover);
  ctx.Fill();
  Rect text = mDrawRect;
  // Moving both edges shifts the centred text one unit to the right without narrowing its room.
  if (!mLabel.empty() && mLabel[0] == 'D') { text.L += 1; text.R += 1; }
  DrawText(&ctx, mLabel, 15, Color(255, 250, 250, 250), text, kHAlignCenter, kVAlignMiddle);
}

// ---- MaterialDesignSwitch ----

MaterialDesignSwitch::MaterialDesignSwitch(IPlugBase*, const Rect& rect, int paramIdx) : IControl(rect, paramIdx)
{
  mDblAsSingleClick = true;
}

// The hover node carries the knob's scale itself, so the knob rests at 0.83 of its size and grows
// to 0.9 under the pointer. The others run from 0 to 1 as blend amounts.
void MaterialDesignSwitch::Prepare()
{
  SetUpNode(mKnob, *this, 0, 1, kEaseQuintOut, 0.3, 0.3);
  SetUpNode(mFill, *this, 0, 1, kEaseQuintOut, 0.3, 0.3);
  SetUpNode(mHover, *this, 0.83, 0.9, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mGray, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
}

void MaterialDesignSwitch::OnMouseDown(float, float, const MouseMod&)
{
  ToggleThroughGui(*this);
  SaveParamToGlobalSettings(*this, mParamIdx);
}

void MaterialDesignSwitch::OnMouseOver(float, float, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  StartInIfOut(mHover);
}

void MaterialDesignSwitch::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
}

void MaterialDesignSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  FollowCondition(mGray, mGrayed);
  const double g = mGray.GetValue();
  // Opens the greyed look, which EndGrayOut closes with the same g, so no return may come between
  // the two.
  DimDrawState(ctx, g);
  const double l = mDrawRect.L + 4, t = mDrawRect.T + 3.5, r = mDrawRect.R - 4, b = mDrawRect.B - 3.5;
  const double h = b - t, cy = (t + b) / 2.0;
  FollowCondition(mKnob, mValue >= 0.5);
  FollowCondition(mFill, mValue >= 0.5);
  const double p = static_cast<float>(mKnob.GetValue()), v = static_cast<float>(mFill.GetValue());
  const double s = static_cast<float>(mHover.GetValue());
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, (mDrawRect.L + mDrawRect.R) / 2.0, (mDrawRect.T + mDrawRect.B) / 2.0, 0.93);
  // Once the blue pill is complete it covers the grey track, which is then left out.
  if (v < 1.0) {
    PillPath(ctx, l, t, r, b);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
    ctx.Fill();
  }
  // The right edge goes from l + h, a circle around the resting knob, to r. For a 40 by 24 rect at
  // the origin l = 4, r = 36 and h = 17, so v = 0.5 puts the edge at 28.5.
  PillPath(ctx, l, t, (l + h) * (1.0 - v) + r * v, b);
  ctx.SetSourceRGBA(101 / 255.0, 148 / 255.0, 245 / 255.0, vtrdraw::QuantisedAlpha(std::clamp(v, 0.0, 1.0)));
  ctx.Fill();
  PillPath(ctx, l, t, r, b);
  vtrdraw::SetLine(ctx, 1.0);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
  ctx.Stroke();
  // The knob's left edge travels from l to r - h, and h / 2 turns it into the centre: with the
  // same numbers 12.5 when off, 20 halfway and 27.5 when on.
  const double kx = (r - h) * p + l * (1.0 - p) + h / 2.0;
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, kx, cy, s);
  CirclePath(ctx, kx, cy, h / 2.0);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
  ctx.FillPreserve();
  vtrdraw::SetLine(ctx, 1.0);
  ctx.SetSourceRGBA(29 / 255.0, 31 / 255.0, 35 / 255.0, 63 / 255.0);
  ctx.Stroke();
  ctx.Restore();
  ctx.Restore();
  GrayOutControl::EndGrayOut(ctx, g);
}

// ---- ToogleButton ----

ToogleButton::ToogleButton(IPlugBase*, const Rect& rect, int paramIdx, const char* label, bool inverted)
    : IControl(rect, paramIdx), mLabel(label ? label : ""), mInverted(inverted)
{
  mDblAsSingleClick = true;
}

void ToogleButton::OnMouseDown(float, float, const MouseMod&) { ToggleThroughGui(*this); }
void ToogleButton::OnMouseUp(float, float, const MouseMod&) { HostRefresh(*this); }

void ToogleButton::OnMouseOver(float, float, const MouseMod&)
{
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetControlCursor(*this, kCursorHand);
  StartInIfOut(mHover);
}

void ToogleButton::OnMouseOut()
{
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
}

void ToogleButton::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mOn, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mGray, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  FollowCondition(mOn, mValue >= 0.5);
  const float b = static_cast<float>(mOn.GetValue()), hover = static_cast<float>(mHover.GetValue());
  // Inverted buttons swap the two end colours: blue when off, grey when on. At b = 1 the first
  // formula gives 97, 109, 116, where the second one starts.
  const Color c = mInverted ? Color(255, static_cast<int>(101 - 4 * b), static_cast<int>(148 - 39 * b), static_cast<int>(245 - 129 * b))
                            : Color(255, static_cast<int>(97 + 4 * b), static_cast<int>(109 + 39 * b), static_cast<int>(116 + 129 * b));
  PillPath(ctx, mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.B);
  vtrdraw::SetSource(ctx, c);
  ctx.FillPreserve();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2 * hover);
  ctx.Fill();
  DrawText(&ctx, mLabel, 12, Color(255, 250, 250, 250), mDrawRect, kHAlignCenter, kVAlignMiddle);
  FollowCondition(mGray, mGrayed);
  // The black veil comes after the label so that the text dims too; fully greyed it is 150 / 255
  // opaque.
  PillPath(ctx, mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.B);
  ctx.SetSourceRGBA(0, 0, 0, static_cast<int>(150 * mGray.GetValue()) / 255.0);
  ctx.Fill();
}

// ---- HideTopBottomBarsButton ----

HideTopBottomBarsButton::HideTopBottomBarsButton(IPlugBase*, const Rect& rect) : IControl(rect, HideTopBottomBars)
{
  mDblAsSingleClick = true;
}

void HideTopBottomBarsButton::OnMouseDown(float, float, const MouseMod&) { ToggleThroughGui(*this); }
void HideTopBottomBarsButton::OnMouseUp(float, float, const MouseMod&) { HostRefresh(*this); }

void HideTopBottomBarsButton::OnMouseOver(float, float, const MouseMod&)
{
  SetControlCursor(*this, kCursorHand);
  VKnobDesignVG::HoverIn(*this);
}

void HideTopBottomBarsButton::OnMouseOut()
{
  SetControlCursor(*this, kCursorArrow);
  VKnobDesignVG::HoverOut(*this);
}

void HideTopBottomBarsButton::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  SetUpNode(mTheme, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  // The colours follow the theme parameter; the button's own value is not used here.
  FollowCondition(mTheme, PlugParamValue(*this, DarkTheme) >= 0.5);
  const float t = static_cast<float>(mTheme.GetValue());
  const Rect inset(mDrawRect.L + 5, mDrawRect.T + 5, mDrawRect.R - 5, mDrawRect.B - 5);
  DrawFrame(*mDrawContext, inset, Color(255, static_cast<int>(199 - 119 * t), static_cast<int>(199 - 117 * t), static_cast<int>(199 - 113 * t)),
            false, true, Color(255, static_cast<int>(156 - 33 * t), static_cast<int>(158 - 35 * t), static_cast<int>(162 - 39 * t)));
}
