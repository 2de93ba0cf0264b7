/*
 * Opens, closes and pages the overlay panels by writing plug-in parameters, and draws the controls
 * that do so. A click stores a new value in the control's parameter; the switches, panel body and
 * page controls read it back when they draw or on a timer tick, so they need no direct calls to
 * one another. Animated values live in AnimationNode members, which Prepare, or Draw in the panel
 * body, configures before they are started or read. Handlers pick the direction of an animation,
 * and Draw turns its current value into scale, shift, colour or opacity.
 */
#include "meter/gui/controls/PanelNavigation.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

constexpr double kPi = 3.14159265358979323846;

void Circle(DrawContext& ctx, double cx, double cy, double r)
{
  ctx.NewPath();
  ctx.Arc(cx, cy, r, 0.0, 2.0 * kPi);
  ctx.ClosePath();
}

// Stores 0 in the panel parameter and tells the plug-in as a GUI edit.
void ClosePanel(IControl& c)
{
  IPlugBase* plug = c.GetPlug();
  // The index is tested before the lookup because a control without a parameter carries -1.
  IParam* p = (plug && c.ParamIdx() >= 0) ? plug->GetParam(c.ParamIdx()) : nullptr;
  if (!p) return;
  p->Set(p->Constrain(0.0));
  plug->SetParamFromGui(c.ParamIdx(), 0.0);
  // False asks for a redraw without sending the value again; SetParamFromGui has just delivered
  // it.
  c.SetDirty(false);
}

}  // namespace

int ClampedPage(double value, int count)
{
  // NaN and the infinities become page 0 here, since neither can be converted to int.
  if (count < 1 || !std::isfinite(value)) return 0;
  // The limit of 1e9 either way keeps the cast within int, as converting a larger double is
  // undefined. With count 4, 2.9 gives page 2, 7.0 gives 3 and -3.0 gives 0.
  return std::clamp(static_cast<int>(std::max(-1e9, std::min(1e9, value))), 0, count - 1);
}

// ---- Panel switches ----

PanelSwitch::PanelSwitch(const Rect& rect, int paramIdx, bool hop, double hopDelay)
    : IControl(rect, paramIdx), mHopHeight(hop ? 1.0 : 0.0), mHopDelay(hopDelay)
{
  // A fast second click arrives as another OnMouseDown, so two quick clicks toggle twice.
  mDblAsSingleClick = true;
}

// Runs before the nodes are used in the handlers and in Draw, so whichever comes first finds them
// configured. A switch built without a hop has mHopHeight 0: its node runs from 0 to 0 and the
// icon stays in place.
void PanelSwitch::Prepare()
{
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mHop, *this, 0, mHopHeight, kEaseQuintOut, 0.3, 0.3);
  mHop.SetDelaysInSeconds(true);
  // The switches pass delays of 0.1, 0.2 and 0.25 seconds, so their hops start one after another.
  mHop.SetInDelay(mHopDelay);
}

// Toggles from the stored value rather than from a flag of its own, so a panel closed by its
// header or cross opens again on the next click.
void PanelSwitch::OnMouseDown(float, float, const MouseMod&)
{
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  const double next = p->Value() > 0.5 ? 0.0 : 1.0;
  p->Set(p->Constrain(next));
  mPlug->SetParamFromGui(mParamIdx, next);
  SetDirty(false);
}

void PanelSwitch::OnMouseOver(float, float, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  StartInIfOut(mHover);
}

void PanelSwitch::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
}

// Starts the hop on the first tick that finds a window attached, after which mHopStarted blocks it
// for the life of the object. Earlier ticks leave the flag alone, so the hop is not lost.
void PanelSwitch::OnTimerTick()
{
  if (mHopStarted || !mGraphics) return;
  Prepare();
  mHopStarted = true;
  mHop.SetAutoStop(true);
  mHop.SetPhaseState(0);  // in, then out, once
}

// The light theme ignores the panel state; in the dark theme an open panel raises the icon from
// grey 210 to 250.
Color PanelSwitch::IconColor() const
{
  if (PlugParamValue(*this, DarkTheme) < 0.5) return Color(255, 29, 31, 35);
  return PlugParamValue(*this, mParamIdx) >= 0.5 ? Color(255, 250, 250, 250) : Color(255, 210, 210, 210);
}

void PanelSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const double hover = static_cast<float>(mHover.GetValue());
  ctx.Save();
  // At a hop value of 1 the icon stands 5 units higher. Only the drawing shifts; mDrawRect stays
  // where it is.
  ctx.Translate(0.0, -5.0 * static_cast<float>(mHop.GetValue()));
  // Adjust recolours the icon and its disc together; ViewSelectorButton overrides it to apply
  // ApplyToColor.
  const Color color = Adjust(IconColor());
  const double cx = (mDrawRect.L + mDrawRect.R) / 2.0, cy = (mDrawRect.T + mDrawRect.B) / 2.0;
  // The icon rests at 0.9 of its size and reaches full size under the pointer: hover 0.5 gives 1 -
  // 0.1 * 0.5 = 0.95.
  vtrdraw::ScaleAbout(ctx, cx, cy, 1.0 - 0.1 * (1.0 - hover));
  Circle(ctx, cx, cy, mDrawRect.H() / 2.0);
  vtrdraw::SetSourceAlpha(ctx, color, color.A / 255.0 * 0.1 * hover);
  ctx.Fill();
  DrawIcon(ctx, color);
  ctx.Restore();
}

// The index argument is ignored: this switch is tied to ViewPanelOpen whatever the caller passes,
// and the export and settings switches are tied to their own parameters in the same way.
ViewSelectorButton::ViewSelectorButton(IPlugBase*, const Rect& rect, int, bool hop)
    : PanelSwitch(rect, ViewPanelOpen, hop, 0.1)
{
}

void ViewSelectorButton::DrawIcon(DrawContext& ctx, const Color& color)
{
  // Maps a 24 by 24 grid onto the rectangle inset by 5. The scale comes from the height alone: a
  // control 34 high gives s = 1, and a wider one keeps the icon at its left.
  const double l = mDrawRect.L + 5, t = mDrawRect.T + 5, s = (mDrawRect.H() - 10) / 24.0;
  auto M = [&](double x, double y) { ctx.MoveTo(l + x * s, t + y * s); };
  auto L = [&](double x, double y) { ctx.LineTo(l + x * s, t + y * s); };
  auto C = [&](double a, double b, double c, double d, double e, double f) {
    ctx.CurveTo(l + a * s, t + b * s, l + c * s, t + d * s, l + e * s, t + f * s);
  };
  ctx.NewPath();
  // Screen frame: outer and inner rounded rectangles.
  M(21, 3); L(3, 3); C(1.9, 3, 1, 3.9, 1, 5); L(1, 19); C(1, 20.1, 1.9, 21, 3, 21); L(21, 21);
  C(22.1, 21, 23, 20.1, 23, 19); L(23, 5); C(23, 3.9, 22.1, 3, 21, 3); ctx.ClosePath();
  M(20, 19.01); L(4, 19.01); C(3.45, 19.01, 3, 18.56, 3, 18.01); L(3, 5.99); C(3, 5.44, 3.45, 4.99, 4, 4.99);
  L(20, 4.99); C(20.55, 4.99, 21, 5.44, 21, 5.99); L(21, 18.01); C(21, 18.56, 20.55, 19.01, 20, 19.01); ctx.ClosePath();
  // Brightness symbol with its half disc cut out.
  M(8.5, 16); L(10.5, 16); L(11.65, 17.15); C(11.85, 17.35, 12.16, 17.35, 12.36, 17.15); L(13.5, 16); L(15.5, 16);
  C(15.78, 16, 16, 15.78, 16, 15.5); L(16, 13.5); L(17.15, 12.35); C(17.35, 12.15, 17.35, 11.84, 17.15, 11.64);
  L(16, 10.5); L(16, 8.5); C(16, 8.22, 15.78, 8, 15.5, 8); L(13.5, 8); L(12.35, 6.85);
  C(12.15, 6.65, 11.84, 6.65, 11.64, 6.85); L(10.5, 8); L(8.5, 8); C(8.22, 8, 8, 8.22, 8, 8.5); L(8, 10.5);
  L(6.85, 11.65); C(6.65, 11.85, 6.65, 12.16, 6.85, 12.36); L(8, 13.5); L(8, 15.5); C(8, 15.78, 8.22, 16, 8.5, 16);
  ctx.ClosePath();
  M(12, 9); C(13.66, 9, 15, 10.34, 15, 12); C(15, 12, 13.66, 15, 12, 15); L(12, 9); ctx.ClosePath();
  // The outlines nest, and filling them in one call with rule 1 alternates solid and empty: solid
  // frame, empty screen, solid symbol, empty half disc. The rule goes back to 0 so that later
  // fills with this context are unaffected.
  ctx.SetFillRule(1);
  vtrdraw::SetSource(ctx, color);
  ctx.Fill();
  ctx.SetFillRule(0);
}

ExportSwitch::ExportSwitch(IPlugBase*, const Rect& rect, int, bool hop) : PanelSwitch(rect, ExportPanelOpen, hop, 0.2) {}

void ExportSwitch::DrawIcon(DrawContext& ctx, const Color& color)
{
  const double l = mDrawRect.L + 10, t = mDrawRect.T + 10, r = mDrawRect.R - 10, b = mDrawRect.B - 10;
  const double J = (r - l) / 2.0, I = (b - t) / 2.0;
  vtrdraw::SetLine(ctx, 2.5, vtrdraw::kCapSquare, vtrdraw::kJoinRound);
  vtrdraw::SetSource(ctx, color);
  ctx.NewPath();
  // The outline runs from the middle of the top edge round to the middle of the right one, leaving
  // the upper right corner free for the arrow.
  ctx.MoveTo(r - J, t);
  ctx.LineTo(l, t);
  ctx.LineTo(l, b);
  ctx.LineTo(r, b);
  ctx.LineTo(r, t + I);
  ctx.Stroke();
  ctx.NewPath();
  ctx.MoveTo(l + J, b - I);
  // Stopping 2.5 short of the corner keeps the shaft's wide square cap from showing past the
  // arrowhead's tip.
  ctx.LineTo(r - 2.5, t + 2.5);
  ctx.Stroke();
  vtrdraw::SetLine(ctx, 0.8333333, vtrdraw::kCapSquare, vtrdraw::kJoinRound);
  ctx.NewPath();
  ctx.MoveTo(r - 0.6 * J, t);
  ctx.LineTo(r, t);
  ctx.LineTo(r, t + 0.6 * I);
  ctx.ClosePath();
  // The path is kept after filling so that the thin stroke can round the same triangle's corners.
  ctx.FillPreserve();
  ctx.Stroke();
}

SettingsSwitch::SettingsSwitch(IPlugBase*, const Rect& rect, int, bool hop) : PanelSwitch(rect, SettingsPanelOpen, hop, 0.25) {}

void SettingsSwitch::DrawIcon(DrawContext& ctx, const Color& color)
{
  const double w = mDrawRect.W();
  const double cx = (mDrawRect.L + mDrawRect.R) / 2.0, cy = (mDrawRect.T + mDrawRect.B) / 2.0;
  // Radii of the tooth tips, the roots between them and the centre hole. Width 40 and scale 0.8
  // give 32, hence 16, about 11.9 and about 8.6.
  const double r1 = w * mGearScale / 2.0, r2 = w * mGearScale / 2.7, r3 = w * mGearScale / 3.7;
  auto P = [&](double radius, double a, bool move) {
    const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
    if (move) ctx.MoveTo(x, y); else ctx.LineTo(x, y);
  };
  ctx.NewPath();
  P(r1, kPi / 28.0, true);
  // Each step is pi / 7. An odd k drops from the tip circle to the root circle and an even k
  // climbs back, which makes seven teeth. The first tooth's top runs from pi / 28 to 3 * pi / 28,
  // and k = 14 ends on the starting point one turn later.
  for (int k = 1; k <= 14; ++k) {
    const double a = k * kPi / 7.0;
    if (k % 2 == 1) {
      P(r1, a - kPi / 28.0, false);
      P(r2, a + 3.0 * kPi / 140.0, false);
    } else {
      P(r2, a - 3.0 * kPi / 140.0, false);
      P(r1, a + kPi / 28.0, false);
    }
  }
  ctx.ClosePath();
  ctx.MoveTo(cx + r3, cy);
  // The hole runs against the outline's direction, so a winding fill leaves it empty. The MoveTo
  // before it keeps a line from joining it to the teeth.
  ctx.ArcNegative(cx, cy, r3, 2.0 * kPi, 0.0);
  ctx.ClosePath();
  vtrdraw::SetSource(ctx, color);
  ctx.Fill();
}

// ---- Panel body ----

WindowBackground::WindowBackground(IPlugBase*, const Rect& rect, int paramIdx)
    : IControl(rect, paramIdx), mHeader(0, 0, 0, 0)
{
  mDblAsSingleClick = true;
}

void WindowBackground::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  SetUpNode(mTheme, *this, 0, 1, kEaseQuintOut, 0.6, 0.6);
  FollowCondition(mTheme, PlugParamValue(*this, DarkTheme) >= 0.5);
  if (!mDrawn) {
    // A panel shown for the first time takes the theme at once, without a fade.
    mDrawn = true;
    // FollowCondition has already set the direction, so the jump lands on the theme in force.
    JumpToEnd(mTheme);
  }
  const float t = static_cast<float>(mTheme.GetValue());
  ctx.NewPath();
  ctx.RoundedRectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H(), 2, 2, 2, 2);
  // From light to dark the body goes from 97, 109, 116 to 75, 78, 81. The header below goes from
  // white to 97, 101, 104, the same dark colour that the close cross uses as its background.
  vtrdraw::SetSource(ctx, Color(255, static_cast<int>(97 - 22 * t), static_cast<int>(109 - 31 * t), static_cast<int>(116 - 35 * t)));
  ctx.Fill();
  // Kept for OnMouseDown, which tests clicks against the band as last drawn; it is empty until the
  // first Draw.
  mHeader = Rect(mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.T + 50);
  ctx.NewPath();
  ctx.Rectangle(mHeader.L, mHeader.T, mHeader.W(), mHeader.H());
  vtrdraw::SetSource(ctx, Color(255, static_cast<int>(255 - 158 * t), static_cast<int>(255 - 154 * t), static_cast<int>(255 - 151 * t)));
  ctx.Fill();
}

void WindowBackground::OnMouseDown(float x, float y, const MouseMod&)
{
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  // A header click while the parameter is already off falls through to the body test, which
  // consumes it.
  if (vtrdraw::Contains(mHeader, x, y) && p->Value() > 0.5) {
    ClosePanel(*this);
    return;
  }
  // Clicks on the panel body are consumed and do nothing.
  if (x >= mDrawRect.L && x < mDrawRect.R && y >= mDrawRect.T && y < mDrawRect.B) return;
  // A press outside the drawn rectangle gets here and closes the panel through the window's
  // controls instead of ClosePanel.
  p->Set(p->Constrain(0.0));
  if (mGraphics) mGraphics->SetControlsFromGui(mParamIdx, 0.0);
  SetDirty(false);
}

// ---- Close cross ----

WindowBackgroundExit::WindowBackgroundExit(IPlugBase*, const Rect& rect, int paramIdx)
    : IControl(rect, paramIdx), mCross(0, 0, 0, 0)
{
  mDblAsSingleClick = true;
}

void WindowBackgroundExit::Prepare()
{
  SetUpNode(mShow, *this, 0, 1, kEaseQuintOut, 0.3, 0.3);
  SetUpNode(mHover, *this, 0, 1, kEaseQuintOut, 0.3, 0.3);
}

void WindowBackgroundExit::OnMouseDown(float, float, const MouseMod&) { ClosePanel(*this); }

void WindowBackgroundExit::OnMouseOver(float, float, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  // The hand cursor appears even while the highlight is held back.
  if (!mHoverSuppressed) StartInIfOut(mHover);
}

void WindowBackgroundExit::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHover);
  mHoverSuppressed = false;
  SetDirty(false);
}

void WindowBackgroundExit::OnTimerTick()
{
  if (!mGraphics) return;
  Prepare();
  // Visibility is polled: the cross fades in on the first tick after mHidden clears, and ticks
  // while hidden send it back towards 0.
  FollowCondition(mShow, !mHidden);
}

// Sampling mHidden is a side effect of this query, so the suppression relies on it being called
// while the control is hidden.
bool WindowBackgroundExit::IsDirty()
{
  // A pointer already resting here when the panel appears does not light the cross until it
  // has left once.
  if (mHidden) mHoverSuppressed = true;
  return mDirty;
}

void WindowBackgroundExit::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const double v = static_cast<float>(mShow.GetValue()), hover = static_cast<float>(mHover.GetValue());
  // Full hover enlarges cross and disc alike: the half width goes from 7.5 to 8.625 and the disc
  // radius from 15 to 17.25.
  const double k = 1.0 + 0.15 * hover;
  const bool dark = PlugParamValue(*this, DarkTheme) >= 0.5;
  ctx.NewPath();
  ctx.RoundedRectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H(), 2, 2, 2, 2);
  vtrdraw::SetSource(ctx, dark ? Color(255, 97, 101, 104) : Color(255, 250, 250, 250));
  ctx.Fill();
  const double cx = (mDrawRect.L + mDrawRect.R) / 2.0, cy = (mDrawRect.T + mDrawRect.B) / 2.0, half = 7.5 * k;
  mCross = Rect(static_cast<float>(cx - half), static_cast<float>(cy - half), static_cast<float>(cx + half), static_cast<float>(cy + half));
  const Color ink = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  Circle(ctx, cx, cy, 15.0 * k);
  // The disc has opacity 0.1 once shown and 0.25 with full hover on top.
  vtrdraw::SetSourceAlpha(ctx, ink, 0.15 * hover + 0.1 * v);
  ctx.Fill();
  vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound);
  vtrdraw::SetSourceAlpha(ctx, ink, v);
  ctx.NewPath();
  // Both bars share one path and one stroke, so their crossing is not blended twice while v is
  // below 1.
  ctx.MoveTo(mCross.L, mCross.T);
  ctx.LineTo(mCross.R, mCross.B);
  ctx.MoveTo(mCross.R, mCross.T);
  ctx.LineTo(mCross.L, mCross.B);
  ctx.Stroke();
}

// ---- Shadow and placeholder ----

WindowBackgroundShadow::WindowBackgroundShadow(IPlugBase*, const Rect& panel)
    : IControl(Rect(panel.L - 40, panel.T, panel.R + 40, panel.B), -1)
{
}

void WindowBackgroundShadow::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  mShadowOpacity = 0.2;
  mShadowBlur = mBlur;
  mShadowDistance = 0.0;
  // Takes off the 40 that the constructor added at each side to recover the panel's rectangle, so
  // the two numbers must change together.
  DrawShadow(*this, mDrawContext, Rect(mDrawRect.L + 40, mDrawRect.T, mDrawRect.R - 40, mDrawRect.B), 0.0);
}

BlankControl::BlankControl(IPlugBase*, const Rect& rect) : IControl(rect, -1) {}

// ---- Page name with arrows ----

PageSwitcher::PageSwitcher(IPlugBase*, const Rect& rect, int paramIdx, std::vector<std::string> names)
    : IControl(rect, paramIdx), mNames(std::move(names))
{
  mDblAsSingleClick = true;
}

void PageSwitcher::Prepare()
{
  SetUpNode(mLeft, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mRight, *this, 0, 1, kEaseQuintOut, 0.3, 0.6);
}

int PageSwitcher::CurrentPage() const
{
  return ClampedPage(PlugParamValue(*this, mParamIdx), static_cast<int>(mNames.size()));
}

// Returns a reference, so the fallback is static and outlives the call. The empty test is needed
// because CurrentPage gives 0 even without names, when index 0 would be out of range.
const std::string& PageSwitcher::CurrentName() const
{
  static const std::string kNone;
  return mNames.empty() ? kNone : mNames[static_cast<size_t>(CurrentPage())];
}

// The right half steps forward and the left half back, wrapping at both ends: with three names,
// page 2 goes on to 0 and page 0 goes back to 2. A stored 7 counts as page 2, so a step forward
// from it also gives 0.
void PageSwitcher::OnMouseDown(float x, float, const MouseMod&)
{
  if (!mPlug || mNames.empty()) return;
  const int n = static_cast<int>(mNames.size());
  int p = CurrentPage();
  if (x >= (mDrawRect.L + mDrawRect.R) / 2.0f)
    p = p + 1 > n - 1 ? 0 : p + 1;
  else
    p = p - 1 < 0 ? n - 1 : p - 1;
  mPlug->SetParamAndNotify(mParamIdx, p, 2);
}

void PageSwitcher::OnMouseOver(float x, float, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  // Uses the same dividing line as OnMouseDown, so the lit arrow is the one a click would follow.
  // Both nodes are updated, which swaps the light when the pointer crosses the middle without
  // leaving.
  const bool left = x < (mDrawRect.L + mDrawRect.R) / 2.0f;
  FollowCondition(mLeft, left);
  FollowCondition(mRight, !left);
}

void PageSwitcher::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mLeft);
  StartOutIfIn(mRight);
}

void PageSwitcher::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const double l = mDrawRect.L, t = mDrawRect.T, r = mDrawRect.R, b = mDrawRect.B, h = b - t, cy = (t + b) / 2.0;
  ctx.NewPath();
  ctx.RoundedRectangle(l, t, r - l, h, h / 2, h / 2, h / 2, h / 2);
  vtrdraw::SetSource(ctx, Color(38, 20, 20, 20));
  ctx.Fill();
  DrawText(&ctx, CurrentName(), 22, Color(255, 250, 250, 250), mDrawRect, kHAlignCenter, kVAlignMiddle);
  // These are the centres of the pill's rounded ends; the arrow discs sit there with a margin of
  // 3.
  const double centres[2] = {l + h / 2, r - h / 2};
  const double hovers[2] = {static_cast<float>(mLeft.GetValue()), static_cast<float>(mRight.GetValue())};
  for (int side = 0; side < 2; ++side) {
    Circle(ctx, centres[side], cy, h / 2 - 3);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
    ctx.Fill();
    const double v = hovers[side];
    // The blue disc grows from the centre as it fades in, and is skipped while its radius would be
    // practically zero.
    if (v > 0.001) {
      Circle(ctx, centres[side], cy, (h / 2 - 3) * v);
      ctx.SetSourceRGBA(101 / 255.0, 148 / 255.0, 245 / 255.0, vtrdraw::QuantisedAlpha(std::min(v, 1.0)));
      ctx.Fill();
    }
  }
  for (int side = 0; side < 2; ++side) {
    const double v = hovers[side];
    // The arrow grows from 0.65 to 0.75 under the pointer. Dividing the line width and the inset k
    // by s cancels the scaling, so on screen the stroke stays 0.8 * 3 = 2.4 wide and the inset
    // 1.5.
    const double s = 0.65 + 0.1 * v, k = 1.5 / s;
    ctx.Save();
    vtrdraw::ScaleAbout(ctx, centres[side], cy, s);
    vtrdraw::SetLine(ctx, 0.8 * 3 / s, vtrdraw::kCapRound);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
    ctx.NewPath();
    if (side == 0) {
      ctx.MoveTo(l + 0.75 * h - 1 - k, t + 3 + k);
      ctx.LineTo(l + 0.25 * h + 1 + k, cy);
      ctx.LineTo(l + 0.75 * h - 1 - k, b - 3 - k);
    } else {
      ctx.MoveTo(r - 0.75 * h + 1 + k, t + 3 + k);
      ctx.LineTo(r - 0.25 * h - 1 - k, cy);
      ctx.LineTo(r - 0.75 * h + 1 + k, b - 3 - k);
    }
    ctx.Stroke();
    ctx.Restore();
  }
}

// ---- Page dots ----

PageSwitcherIndicator::PageSwitcherIndicator(IPlugBase*, const Rect& rect, int paramIdx, int count)
    : IControl(rect, paramIdx), mCount(std::max(0, count))
{
  // Holding each node by pointer keeps its address fixed while the vector grows.
  for (int i = 0; i < mCount; ++i) mDots.push_back(std::make_unique<AnimationNode>());
}

void PageSwitcherIndicator::Prepare()
{
  for (auto& dot : mDots) SetUpNode(*dot, *this, 0, 1, kEaseQuintOut, 0.6, 0.6);
}

void PageSwitcherIndicator::OnTimerTick()
{
  if (!mGraphics || mCount < 1) return;
  Prepare();
  const int p = ClampedPage(PlugParamValue(*this, mParamIdx), mCount);
  // One dot is sent in and the others out on each tick, so a page change from the arrows or the
  // host is picked up without a notification.
  for (int i = 0; i < mCount; ++i) FollowCondition(*mDots[static_cast<size_t>(i)], i == p);
}

double PageSwitcherIndicator::DotX(int i) const
{
  // The width d spans the first dot centre to the last. Three pages give 1.5 * 2 + 6 * 3 = 21, so
  // the dots sit at -10.5, 0 and 10.5 from the centre.
  const double d = 1.5 * (mCount - 1) + 6.0 * mCount;
  const double centre = (mDrawRect.L + mDrawRect.R) / 2.0;
  // This also avoids a division by zero in the spacing below.
  if (mCount < 2) return centre;  // one page: its dot at the centre
  return centre - d / 2.0 + d * i / (mCount - 1);
}

void PageSwitcherIndicator::Draw(IGraphics*)
{
  if (!mDrawContext || mCount < 1) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const double cy = (mDrawRect.T + mDrawRect.B) / 2.0;
  for (int i = 0; i < mCount; ++i) {
    const double v = static_cast<float>(mDots[static_cast<size_t>(i)]->GetValue());
    Circle(ctx, DotX(i), cy, 3.0);
    // Other pages' dots keep an alpha of 51, a fifth of full opacity, and the current one rises to
    // 255.
    vtrdraw::SetSource(ctx, Color(static_cast<int>(51 + 204 * v), 250, 250, 250));
    ctx.Fill();
  }
}
