/*
 * Handles clicks and hover for a set of icon toggles, each bound to one parameter, and for a SYNC
 * button that has no parameter and acts on two time-code fields instead. A press on a toggle goes
 * through a shared helper; drawing then compares the control's value with 0.5 and lets a state
 * animation follow the result, so colours and shapes ease from one look to the other. A second
 * animation, driven by the pointer events, supplies the hover highlight. Animation nodes are given
 * their range and timing before these handlers start them, because either a pointer event or a
 * draw may come first.
 */
#include "meter/gui/controls/TransportControls.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/TimeCodeControl.h"
#include "meter/gui/controls/VectorIcons.h"

using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);

// Strokes the current path in c, then again in white at 0.4 x hover.
void StrokeWithHover(DrawContext& ctx, const Color& c, double hover)
{
  // The first pass keeps the path so that the white pass covers the same outline. The second does
  // not, so callers build a new path before stroking again.
  vtrdraw::SetSource(ctx, c);
  ctx.StrokePreserve();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.4 * hover);
  ctx.Stroke();
}

// Unlike StrokeWithHover, this leaves the path in place after both passes, which lets a caller
// outline the shape it has just filled.
void FillWithHover(DrawContext& ctx, const Color& c, double hover, double factor)
{
  vtrdraw::SetSource(ctx, c);
  ctx.FillPreserve();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, factor * hover);
  ctx.FillPreserve();
}

// An open rounded rectangle: from the top of the left side down, along the bottom, up the right
// side and over the top right corner to the middle of the top edge.
void LinkPath(DrawContext& ctx, double l, double t, double r, double b)
{
  // k is measured from the corner, so each control point lies about 0.552 x rad from its tangent
  // point, the usual cubic approximation of a quarter circle. A height of 20 gives rad 10 and k of
  // about 4.48.
  const double rad = (b - t) / 2.0, k = rad * 0.44771525;
  ctx.NewPath();
  ctx.MoveTo(l, t + rad);
  ctx.LineTo(l, b - rad);
  ctx.CurveTo(l, b - k, l + k, b, l + rad, b);
  ctx.LineTo(r - rad, b);
  ctx.CurveTo(r - k, b, r, b - k, r, b - rad);
  ctx.LineTo(r, t + rad);
  ctx.CurveTo(r, t + k, r - k, t, r - rad, t);
  ctx.LineTo((l + r) / 2.0, t);
}

}  // namespace

// ---- Common toggle ----

TransportToggle::TransportToggle(const Rect& rect, int paramIdx) : IControl(rect, paramIdx) { mDblAsSingleClick = true; }

// Without a plug-in or parameter the result is 0, which callers cannot tell from a real value of
// 0.
double TransportToggle::Param(int index) const
{
  const IParam* p = mPlug ? mPlug->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

void TransportToggle::Prepare(AnimationNode& node, double in, double out)
{
  AttachNodeTo(node, *this);
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

void TransportToggle::PrepareAll()
{
  Prepare(mHover, 0.3, 0.6);
  Prepare(mState, 0.3, 0.6);
}

void TransportToggle::OnMouseDown(float, float, const MouseMod&) { ToggleThroughGui(*this); }
void TransportToggle::OnMouseUp(float, float, const MouseMod&) { HostRefresh(*this); }

void TransportToggle::OnMouseOver(float, float, const MouseMod&)
{
  PrepareAll();
  SetControlCursor(*this, kCursorHand);
  StartInIfOut(mHover);
}

void TransportToggle::OnMouseOut()
{
  PrepareAll();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
}

// ---- Tracking ----

TrackingSwitch::TrackingSwitch(IPlugBase*, const Rect& rect) : TransportToggle(rect, GraphFollowsInput) {}

Color TrackingSwitch::IconColor() const
{
  // Blends from grey (97, 109, 116) when off to orange (229, 127, 0) when on; halfway, at s = 0.5,
  // the colour is (163, 118, 58).
  const double s = mState.GetValue();
  return Color(255, static_cast<int>(97 + 132 * s), static_cast<int>(109 + 18 * s), static_cast<int>(116 - 116 * s));
}

void TrackingSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  PrepareAll();
  FollowCondition(mState, mValue > 0.5);
  const Color c = IconColor();
  const double hover = mHover.GetValue();
  // o is the top of a square of side w centred vertically in the rectangle: at width 20 and height
  // 30 it lies 5 below the top. The icon therefore keeps its proportions in a taller control.
  const double L = mDrawRect.L, R = mDrawRect.R, w = mDrawRect.W(), o = mDrawRect.T + (mDrawRect.H() - w) / 2.0;
  const double m = (w - 4) / 5.5;
  vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.NewPath();
  ctx.MoveTo(L + m, o + 2 + m);
  ctx.LineTo(L + m, o + w - 2 - m);
  ctx.LineTo(R - 4 - m, o + w / 2);
  ctx.ClosePath();
  // Fill before stroke: the fill keeps the triangle's path, and the stroke then uses it up.
  FillWithHover(ctx, c, hover, 0.4);
  StrokeWithHover(ctx, c, hover);
  ctx.NewPath();
  ctx.MoveTo(R - 3 - m, o + 2 + m);
  ctx.LineTo(R - 3 - m, o + w - 2 - m);
  StrokeWithHover(ctx, c, hover);
}

TrackingSyncPausedSwitch::TrackingSyncPausedSwitch(IPlugBase*, const Rect& rect) : TransportToggle(rect, SyncPlayheadWhenPaused) {}

void TrackingSyncPausedSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  PrepareAll();
  Prepare(mGray, 0.3, 0.6);
  FollowCondition(mState, mValue > 0.5);
  FollowCondition(mGray, mGrayed);
  // Read once so that dimming and EndGrayOut get the same amount. A return added between the two
  // would skip the closing call.
  const double g = mGray.GetValue();
  DimDrawState(ctx, g);
  const double s = mState.GetValue(), hover = mHover.GetValue();
  const Color c(255, static_cast<int>(97 + 132 * s), static_cast<int>(109 + 18 * s), static_cast<int>(116 - 116 * s));
  // Each link takes 0.6 of the inner width, so the two overlap by 0.2 of it. At width 38 the inner
  // width is 30 and d is 18: the links span 4 to 22 and 16 to 34 from the left edge.
  const double L = mDrawRect.L, T = mDrawRect.T, R = mDrawRect.R, B = mDrawRect.B, d = 0.6 * (mDrawRect.W() - 8);
  vtrdraw::SetLine(ctx, 1.5, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.Save();
  const double lcx = L + 4 + d / 2, lcy = (T + B) / 2;
  // Moves the origin to the link's centre, turns about half a circle and moves back. The gap
  // LinkPath leaves at the upper left thus ends up at the lower right, facing the other link's
  // gap.
  ctx.Translate(lcx, lcy);
  vtrdraw::Rotate(ctx, 3.14);
  ctx.Translate(-lcx, -lcy);
  LinkPath(ctx, L + 4, T + 2, L + 4 + d, B - 2);
  StrokeWithHover(ctx, c, hover);
  ctx.Restore();
  LinkPath(ctx, R - 4 - d, T + 2, R - 4, B - 2);
  StrokeWithHover(ctx, c, hover);
  GrayOutControl::EndGrayOut(ctx, g);
}

// ---- Play / pause ----

PlayPauseSwitch::PlayPauseSwitch(IPlugBase*, const Rect& rect) : TransportToggle(rect, MeasurementRunning) {}

Color PlayPauseSwitch::IconColor() const
{
  const double p = mState.GetValue();
  return Color(255, static_cast<int>(101 - 4 * p), static_cast<int>(148 - 39 * p), static_cast<int>(245 - 129 * p));
}

void PlayPauseSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  PrepareAll();
  // The state is inverted: 1 means the parameter is off. Off shows two bars on grey, on shows two
  // triangles on blue, and both shapes are drawn with opposite opacity so they cross-fade.
  FollowCondition(mState, !(mValue > 0.5));
  const double p = mState.GetValue(), hover = mHover.GetValue();
  const double L = mDrawRect.L, T = mDrawRect.T, R = mDrawRect.R, B = mDrawRect.B, w = mDrawRect.W();
  const double cx = (L + R) / 2, cy = (T + B) / 2, f = w / 4;
  ctx.NewPath();
  ctx.Arc(cx, cy, mDrawRect.H() / 2, 0, 6.283185307179586);
  ctx.ClosePath();
  FillWithHover(ctx, IconColor(), hover, 0.2);
  ctx.NewPath();
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0 - p);
  // The second triangle is shifted by f. At width 40, f is 10: the first runs from 11 to 22 and
  // the second from 21 to 32, so they just overlap.
  for (int k = 0; k < 2; ++k) {
    const double dx = k * f;
    ctx.NewPath();
    ctx.MoveTo(L + f + 1 + dx, T + f);
    ctx.LineTo(L + f + 1 + dx, B - f);
    ctx.LineTo(R - 1.9 * f + 1 + dx, cy);
    ctx.ClosePath();
    ctx.Fill();
  }
  vtrdraw::SetLine(ctx, 2.0);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, p);
  ctx.NewPath();
  ctx.MoveTo(L + w / 3, T + f);
  ctx.LineTo(L + w / 3, B - f);
  ctx.MoveTo(R - w / 3, T + f);
  ctx.LineTo(R - w / 3, B - f);
  ctx.Stroke();
}

// ---- Count direction ----

InvertTimeCodeButton::InvertTimeCodeButton(IPlugBase*, const Rect& rect) : TransportToggle(rect, InvertTimeCount)
{
  SetTooltip("Change the direction of the time count for the Elapsed and Continuous histogram modes.");
}

void InvertTimeCodeButton::OnMouseDown(float x, float y, const MouseMod& mod)
{
  TransportToggle::OnMouseDown(x, y, mod);
  PrepareAll();
  StartOutIfIn(mHover);
  // Holds the highlight out while the pointer stays on the button; otherwise the next pointer move
  // would start it again. Leaving the button clears the flag.
  mPressed = true;
}

void InvertTimeCodeButton::OnMouseOver(float, float, const MouseMod&)
{
  PrepareAll();
  SetControlCursor(*this, kCursorHand);
  if (!mPressed) StartInIfOut(mHover);
}

void InvertTimeCodeButton::OnMouseOut()
{
  TransportToggle::OnMouseOut();
  mPressed = false;
}

void InvertTimeCodeButton::OnTimerTick()
{
  if (!mPlug) return;
  // The value and the histogram mode are polled here, so changes made elsewhere reach the button.
  // Modes 1 and 2 gray it out, and SetGrayed is called only when that changes.
  if (const IParam* p = mPlug->GetParam(InvertTimeCount)) mValue = p->GetNormalized();
  const int mode = static_cast<int>(Param(HistogramMode));
  const bool gray = mode == 1 || mode == 2;
  if (gray != mGrayed) SetGrayed(gray);
}

void InvertTimeCodeButton::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare(mHover, 0.3, 0.6);
  // PrepareAll gives this node an out time of 0.6 in the pointer events, so the shorter time is
  // set again here before the state is followed.
  Prepare(mState, 0.3, 0.3);
  Prepare(mGray, 0.3, 0.6);
  FollowCondition(mGray, mGrayed);
  // Mode 1 holds the state at 0 whatever the parameter says; in other modes it is 1 while the
  // parameter is off.
  FollowCondition(mState, static_cast<int>(Param(HistogramMode)) != 1 && !(mValue > 0.5));
  const double g = mGray.GetValue(), dir = mState.GetValue(), hover = mHover.GetValue();
  mPicture.Draw(*this, ctx, {g, dir, hover}, [&] {
    const Color c(255, static_cast<int>(254 - 173 * g), static_cast<int>(184 - 90 * g), static_cast<int>(50 + 46 * g));
    const double T = mDrawRect.T, B = mDrawRect.B, h = mDrawRect.H(), cy = (T + B) / 2, d = 0.35 * h;
    const double x1 = mDrawRect.L + d / 1.5, x2 = mDrawRect.R - d / 1.5, k = 0.15 * (x2 - x1);
    vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
    vtrdraw::SetSource(ctx, c);
    ctx.NewPath();
    ctx.MoveTo(x1, cy);
    ctx.LineTo(x2, cy);
    ctx.Stroke();
    ctx.Save();
    // Slides the head along the shaft. With a shaft of 20, k is 3 and the full shift 17, so the
    // head ends exactly at x2.
    ctx.Translate((x2 - x1 - k) * dir, 0);
    // e is 0 for a head pointing left and 1 for right. It is high when just one of dir and hover
    // is: hovering previews the flipped head, and a click that ends with dir 1 and hover 0 settles
    // on the direction previewed from dir 0.
    const double e = (1 - dir) * hover + (1 - hover) * dir;
    const double tip = e * (x1 + k) + (1 - e) * x1, base = (1 - e) * (x1 + k) + e * x1;
    ctx.NewPath();
    ctx.MoveTo(tip, cy);
    ctx.LineTo(base, T + d);
    ctx.LineTo(base, B - d);
    ctx.ClosePath();
    ctx.FillPreserve();
    ctx.Stroke();
    ctx.Restore();
  });
}

// ---- SYNC ----

SyncTimeCode::SyncTimeCode(IPlugBase*, const Rect& rect, TimeCodeControl* start, TimeCodeControl* end)
    : IControl(rect, -1), mStart(start), mEnd(end)
{
  mDblAsSingleClick = true;
}

void SyncTimeCode::OnMouseDown(float, float, const MouseMod&)
{
  // Either field may be null and is then skipped; the icon still spins.
  if (mStart) mStart->SetToZero();
  if (mEnd) mEnd->SetToElapsedTime();
  AttachNodeTo(mSpin, *this);
  mSpin.SetRange(0.0, 1.0);
  mSpin.SetEasing(kEaseQuintOut);
  mSpin.SetInDuration(0.6);
  mSpin.SetOutDuration(0.0);
  // A turn from 0 at every click.
  mSpin.StartOut();
  JumpToEnd(mSpin);
  mSpin.StartIn();
}

void SyncTimeCode::OnMouseOver(float, float, const MouseMod&)
{
  SetControlCursor(*this, kCursorHand);
  HoverIn(*this);
}

void SyncTimeCode::OnMouseOut()
{
  SetControlCursor(*this, kCursorArrow);
  HoverOut(*this);
}

void SyncTimeCode::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  const double fade = UpdateGrayOut(*this, ctx);
  DrawFrame(ctx, mDrawRect, Color(255, 101, 148, 245), false, true, kWhite);
  DrawHoverAndRipple(ctx, mDrawRect);
  const float h = mDrawRect.H();
  // A square of side h at the right is kept for the icon and the text ends where it begins. At 80
  // x 24 the text gets 56 units and the icon 14 x 14 after its margins of 5.
  DrawText(&ctx, "SYNC", 15, kWhite, Rect(mDrawRect.L, mDrawRect.T, mDrawRect.R - h, mDrawRect.B), kHAlignRight, kVAlignMiddle);
  DrawSyncIcon(ctx, Rect(mDrawRect.R - h + 5, mDrawRect.T + 5, mDrawRect.R - 5, mDrawRect.B - 5), kWhite, mSpin.GetValue());
  EndGrayOut(ctx, fade);
}
