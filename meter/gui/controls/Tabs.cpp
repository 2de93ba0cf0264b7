/*
 * Draws three click-to-switch strips and writes the chosen index into a plug-in parameter. Draw
 * reads the parameter back, works out the click rectangles and starts the animations, so the mouse
 * handlers test against the rectangles of the last draw. Prepare sets up the animation nodes and
 * comes before any other use of them in Draw and in the hover handlers. In ABTabs a click only
 * changes the parameter; the callback given to the constructor is polled at each timer tick and
 * does the actual exchange.
 */
#include "meter/gui/controls/Tabs.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

// Leaves a closed path of one full turn and paints nothing; the caller sets a source and fills or
// strokes it.
void Circle(DrawContext& ctx, double cx, double cy, double r)
{
  ctx.NewPath();
  ctx.Arc(cx, cy, r, 0.0, 6.283185307179586);
  ctx.ClosePath();
}

// The corner radius is half the height, so the two ends are half circles. As with Circle, only the
// path is built.
void Pill(DrawContext& ctx, double l, double t, double r, double b)
{
  const double radius = (b - t) / 2.0;
  ctx.NewPath();
  ctx.RoundedRectangle(l, t, r - l, b - t, radius, radius, radius, radius);
}

// Restarts the in phase from nothing: out, jumped to its end, in again.
void Replay(AnimationNode& node)
{
  node.StartOut();
  JumpToEnd(node);
  node.StartIn();
}

}  // namespace

// ---- MultiTabs ----

MultiTabs::MultiTabs(IPlugBase*, const Rect& rect, int paramIdx, std::vector<std::string> labels)
    : IControl(rect, paramIdx), mLabels(std::move(labels))
{
  mDblAsSingleClick = true;
  for (size_t i = 0; i < mLabels.size(); ++i) {
    mHover.push_back(std::make_unique<AnimationNode>());
    mSelection.push_back(std::make_unique<AnimationNode>());
  }
  // The rectangles stay empty until the first Draw has run Layout.
  mTabs.assign(mLabels.size(), Rect(0, 0, 0, 0));
}

void MultiTabs::Prepare()
{
  // Hover comes in faster than it fades (0.3 against 0.6), while the selection takes 0.45 both
  // ways. The selection value also drives the pill's slide in Draw.
  for (auto& n : mHover) SetUpNode(*n, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  for (auto& n : mSelection) SetUpNode(*n, *this, 0.0, 1.0, kEaseQuintOut, 0.45, 0.45);
}

// Records a switch once. A repeated v returns early, so the previous tab and the direction survive
// the following draws. Going from tab 0 to v = 2 gives previous 0, current 2, direction 1. The
// clamp keeps mCurrent usable as an index into the tab vectors.
void MultiTabs::Bookkeep(int v)
{
  if (Count() < 1 || v == mCurrent) return;
  mPrevious = mCurrent;
  mCurrent = std::clamp(v, 0, Count() - 1);
  if (mPrevious < mCurrent) mDirection = 1;
  else if (mCurrent < mPrevious) mDirection = -1;
}

void MultiTabs::Layout()
{
  // Equal shares without gaps: a strip 300 wide with three labels gives tabs of 100. The count
  // test avoids a division by zero.
  const float w = Count() > 0 ? mDrawRect.W() / Count() : 0.0f;
  for (int i = 0; i < Count(); ++i)
    mTabs[static_cast<size_t>(i)] = Rect(mDrawRect.L + i * w, mDrawRect.T, mDrawRect.L + (i + 1) * w, mDrawRect.B);
}

void MultiTabs::OnMouseDown(float x, float y, const MouseMod&)
{
  for (int i = 0; i < Count(); ++i) {
    if (!vtrdraw::Contains(mTabs[static_cast<size_t>(i)], x, y)) continue;
    // A click on the tab already shown sends no parameter change.
    if (i == mCurrent) return;
    // The switch is recorded before the parameter is set, so the direction is already right for
    // anything that reacts to the notification. Draw later finds the same index and leaves the
    // record alone.
    Bookkeep(i);
    if (mPlug) mPlug->SetParamAndNotify(mParamIdx, i, 2);
    SetDirty(false);
    return;
  }
}

void MultiTabs::OnMouseOver(float x, float y, const MouseMod&)
{
  if (Count() < 1) return;
  Prepare();
  SetControlCursor(*this, kCursorHand);
  // Each tab is visited, not just the one under the pointer, so the tab just left starts to fade
  // in the same pass.
  for (int i = 0; i < Count(); ++i) FollowCondition(*mHover[static_cast<size_t>(i)], vtrdraw::Contains(mTabs[static_cast<size_t>(i)], x, y));
}

void MultiTabs::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  for (auto& n : mHover) StartOutIfIn(*n);
}

void MultiTabs::Draw(IGraphics* graphics)
{
  // A strip without labels has nothing to show and takes no clicks.
  if (!mDrawContext || !graphics || Count() < 1) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  // The value is limited while still a double, because casting one outside the int range is
  // undefined. Bookkeep then narrows it to the existing tabs.
  Bookkeep(static_cast<int>(std::max(-1e9, std::min(1e9, PlugParamValue(*this, mParamIdx)))));
  Layout();
  // Needs the mCurrent that Bookkeep has just updated; earlier, the nodes would follow the old tab
  // for one frame.
  for (int i = 0; i < Count(); ++i) FollowCondition(*mSelection[static_cast<size_t>(i)], i == mCurrent);
  const float h = mDrawRect.H();
  graphics->FillRoundRect(Color(38, 20, 20, 20), mDrawRect, h / 2);
  // The outline is inset by half its width of 1, so the stroke stays inside the strip. Its height
  // is then h - 1, hence the radius.
  graphics->DrawRoundRect(Color(25, 250, 250, 250),
                          Rect(mDrawRect.L + 0.5f, mDrawRect.T + 0.5f, mDrawRect.R - 0.5f, mDrawRect.B - 0.5f), (h - 1) / 2, 1.0f);
  for (int i = 0; i < Count(); ++i) {
    const double v = mHover[static_cast<size_t>(i)]->GetValue();
    if (v <= 0.001) continue;
    const Rect& tab = mTabs[static_cast<size_t>(i)];
    // The hover pill widens from 90 to 100 percent of its tab: with a tab 100 wide, half goes from
    // 45 to 50 as v goes from 0 to 1.
    const double cx = (tab.L + tab.R) / 2.0, half = tab.W() / 2.0 * (0.9 + 0.1 * v);
    Pill(ctx, cx - half, tab.T, cx + half, tab.B);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2 * v);
    ctx.Fill();
  }
  // The new tab's selection value moves the pill between the two tabs: 0 leaves it on the previous
  // one, 1 puts it on the current one. With tabs 100 wide, a switch from tab 0 to tab 2 at m = 0.5
  // places it from 100 to 200, over tab 1.
  const double m = mSelection[static_cast<size_t>(mCurrent)]->GetValue();
  const Rect& cur = mTabs[static_cast<size_t>(mCurrent)];
  const Rect& prev = mTabs[static_cast<size_t>(std::clamp(mPrevious, 0, Count() - 1))];
  Pill(ctx, cur.L * m + prev.L * (1 - m), mDrawRect.T, cur.R * m + prev.R * (1 - m), mDrawRect.B);
  vtrdraw::SetSource(ctx, Color(255, 101, 148, 245));
  ctx.Fill();
  // Labels come last, or the opaque pill would cover the selected one.
  for (int i = 0; i < Count(); ++i)
    DrawText(&ctx, mLabels[static_cast<size_t>(i)], 15, Color(255, 250, 250, 250), mTabs[static_cast<size_t>(i)], kHAlignCenter, kVAlignMiddle);
}

// ---- HistogramViewSwitch ----

HistogramViewSwitch::HistogramViewSwitch(IPlugBase*, const Rect& rect, int) : IControl(rect, HistogramView)
{
  // The constructor's int argument is not used: the switch is bound to HistogramView whatever is
  // passed.
  mDblAsSingleClick = true;
  for (Rect& r : mIcons) r = Rect(0, 0, 0, 0);
}

void HistogramViewSwitch::Prepare()
{
  for (AnimationNode& n : mHoverNodes) SetUpNode(n, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  for (AnimationNode& n : mSelection) SetUpNode(n, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.3);
  for (int i = 0; i < 3; ++i) {
    SetUpNode(mWaves[i], *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.3);
    mWaves[i].SetDelaysInSeconds(true);
    // Staggers the arcs by 0, 0.1 and 0.2 seconds. DrawIcons gives node 0 to the largest arc, so a
    // replay starts from the outside.
    mWaves[i].SetInDelay(0.1 * i);
  }
  SetUpNode(mZigzag, *this, 0.0, 1.0, kEaseQuadOut, 0.6, 0.6);
  // Runs once only. Prepare is called at each draw and pointer move, and jumping to the end there
  // would cut off a replay in progress.
  if (!mPrepared) {
    // Every icon starts fully drawn.
    mPrepared = true;
    for (AnimationNode& n : mWaves) { n.StartIn(); JumpToEnd(n); }
    mZigzag.StartIn();
    JumpToEnd(mZigzag);
  }
}

void HistogramViewSwitch::Layout()
{
  // Each icon gets a third of the width, less a tenth of the height on each side. In a 90 by 30
  // control the first icon spans 3 to 27.
  const float w = mDrawRect.W() / 3.0f, h = mDrawRect.H();
  for (int i = 0; i < 3; ++i)
    mIcons[i] = Rect(mDrawRect.L + i * w + 0.1f * h, mDrawRect.T + 0.1f * h, mDrawRect.L + (i + 1) * w - 0.1f * h, mDrawRect.B - 0.1f * h);
}

void HistogramViewSwitch::OnMouseDown(float x, float y, const MouseMod&)
{
  for (int i = 0; i < 3; ++i) {
    if (!vtrdraw::Contains(mIcons[i], x, y)) continue;
    if (mPlug) mPlug->SetParamAndNotify(HistogramView, i, 2);
    // Marks each control of the window for redrawing, not just this switch.
    if (mGraphics)
      for (int c = 0; c < mGraphics->GetControlCount(); ++c) mGraphics->GetControl(c)->SetDirty(false);
  }
  SetDirty(false);
}

void HistogramViewSwitch::OnMouseOver(float x, float y, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (vtrdraw::Contains(mIcons[i], x, y)) {
      any = true;
      StartInIfOut(mHoverNodes[i]);
      // mHovered still holds the icon of the previous mouse event here, so the replay starts on
      // entry and not at each move inside the icon. It must be compared before it is overwritten
      // below.
      if (i == 0 && mHovered != 0)
        for (AnimationNode& n : mWaves) Replay(n);
      if (i == 1 && mHovered != 1) Replay(mZigzag);
      mHovered = i;
    } else {
      StartOutIfIn(mHoverNodes[i]);
    }
  }
  // Passing through a gap between icons resets the record, so coming back to the same icon replays
  // it.
  if (!any) mHovered = -1;
}

void HistogramViewSwitch::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  for (AnimationNode& n : mHoverNodes) StartOutIfIn(n);
  mHovered = -1;
}

void HistogramViewSwitch::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  Layout();
  const int view = static_cast<int>(PlugParamValue(*this, HistogramView));
  for (int i = 0; i < 3; ++i) FollowCondition(mSelection[i], i == view);
  // The kept picture is described by these ten numbers: three hover, three selection, three wave
  // and one zigzag value. A further animated value read by DrawIcons belongs in this list too.
  // They are collected after FollowCondition, so a selection that has just changed is already
  // under way.
  std::vector<double> shown;
  for (const AnimationNode* nodes : {mHoverNodes, mSelection, mWaves})
    for (int i = 0; i < 3; ++i) shown.push_back(nodes[i].GetValue());
  shown.push_back(mZigzag.GetValue());
  mPicture.Draw(*this, ctx, std::move(shown), [&] { DrawIcons(ctx); });
}

// Paints in layers: a faint disc, the selection disc growing from the centre, the symbol, and in a
// second pass the hover discs over the symbols. Save and Restore keep each icon's line settings to
// itself.
void HistogramViewSwitch::DrawIcons(DrawContext& ctx)
{
  for (int i = 0; i < 3; ++i) {
    const Rect& r = mIcons[i];
    const double x = mSelection[i].GetValue();
    const double cx = (r.L + r.R) / 2.0, cy = (r.T + r.B) / 2.0, half = r.W() / 2.0;
    ctx.Save();
    vtrdraw::SetLine(ctx, 1.5, vtrdraw::kCapRound, vtrdraw::kJoinRound);
    Circle(ctx, cx, cy, half);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
    ctx.Fill();
    if (half * x > 0.001) {
      Circle(ctx, cx, cy, half * x);
      ctx.SetSourceRGBA(201 / 255.0, 120 / 255.0, 120 / 255.0, x);
      ctx.Fill();
    }
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
    ctx.NewPath();
    if (i == 0) {
      // Inset of a fifth of the width plus 1.5: an icon 24 wide has c = 6.3, leaving 11.4 for the
      // symbol.
      const double c = 0.2 * r.W() + 1.5;
      const double L = r.L + c, T = r.T + c, R = r.R - c, B = r.B - c, W = R - L, H = B - T;
      const double icx = (L + R) / 2, icy = (T + B) / 2, D = W / 4, N = W / 6;
      const double sx = -0.05 * W;
      ctx.MoveTo(L + sx, icy - 0.15 * H);
      ctx.RelLineTo(0, 0.3 * H);
      ctx.RelLineTo(D, 0);
      ctx.RelLineTo(D, 0.15 * H);
      ctx.RelLineTo(0, -0.6 * H);
      // This step ends 0.15 H above the middle, the height at which the outline began, so
      // ClosePath adds a level top edge.
      ctx.RelLineTo(-D, 0.15 * H);
      ctx.ClosePath();
      ctx.Stroke();
      // At rest with W = 12 the radii are 3, 5 and 7. During a replay each grows from zero with
      // its own node.
      const double radii[3] = {D * mWaves[2].GetValue(), (D + N) * mWaves[1].GetValue(), (D + 2 * N) * mWaves[0].GetValue()};
      for (double radius : radii) {
        if (radius <= 0.0) continue;
        ctx.NewPath();
        // The arc reaches 80 degrees to either side of the rightward direction.
        ctx.Arc(icx + 0.05 * W, icy, radius, -1.3962634, 1.3962634);
        ctx.Stroke();
      }
    } else if (i == 1) {
      const double c = 0.1 * r.W() + 1.5;
      const double L = r.L + c, T = r.T + c, R = r.R - c, B = r.B - c;
      const double A = (R - L) / 8, hh = (B - T) / 2, icy = (T + B) / 2, z = mZigzag.GetValue();
      // Gives each of the five peaks its own fifth of the animation. At z = 0.5 the first two are
      // complete, the third is half grown and the last two are still flat.
      auto e = [z](int j) { return std::min(1.0, std::max(0.0, 5.0 * (z - 0.2 * j))); };
      const double ys[9] = {0, 0, -0.4 * hh * e(0), 0.8 * hh * e(1), -0.8 * hh * e(2), 0.4 * hh * e(3), -0.2 * hh * e(4), 0, 0};
      for (int k = 0; k <= 8; ++k) {
        if (k == 0) ctx.MoveTo(L + k * A, icy + ys[k]);
        else ctx.LineTo(L + k * A, icy + ys[k]);
      }
      ctx.Stroke();
    } else {
      const double c = 0.15 * r.W() + 1.5;
      const double L = r.L + c, T = r.T + c, R = r.R - c, B = r.B - c, W = R - L, H = B - T;
      const double icx = (L + R) / 2, icy = (T + B) / 2, E = 0.4 * H;
      // Hovering raises the wave from 0.4 E to 0.6 E, which stays within the two lines drawn at
      // 0.8 E.
      const double a = E * (0.4 + 0.2 * mHoverNodes[2].GetValue());
      ctx.MoveTo(L, icy);
      ctx.CurveTo(L, icy, L + W / 8, icy + a, L + W / 4, icy + a);
      ctx.CurveTo(L + W / 2, icy + a, L + W / 2, icy - a, L + 3 * W / 4, icy - a);
      ctx.CurveTo(L + 7 * W / 8, icy - a, L + W, icy, L + W, icy);
      ctx.Stroke();
      ctx.NewPath();
      ctx.MoveTo(icx - 0.4 * W, icy - 0.8 * E);
      ctx.LineTo(icx + 0.4 * W, icy - 0.8 * E);
      ctx.MoveTo(icx - 0.4 * W, icy + 0.8 * E);
      ctx.LineTo(icx + 0.4 * W, icy + 0.8 * E);
      ctx.Stroke();
    }
    ctx.Restore();
  }
  for (int i = 0; i < 3; ++i) {
    const double v = mHoverNodes[i].GetValue();
    if (v <= 0.001) continue;
    const Rect& r = mIcons[i];
    Circle(ctx, (r.L + r.R) / 2.0, (r.T + r.B) / 2.0, r.W() / 2.0 * v);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2 * v);
    ctx.Fill();
  }
}

// ---- ABTabs ----

ABTabs::ABTabs(IPlugBase*, StateChunk& slotA, StateChunk& slotB, const Rect& rect, std::function<bool()> runSwap)
    : IControl(rect, -1), mSlotA(slotA), mSlotB(slotB), mRunSwap(std::move(runSwap)), mA(0, 0, 0, 0), mB(0, 0, 0, 0)
{
  // Both slots are held by reference, so the buffers have to outlive this control.
  mDblAsSingleClick = true;
}

void ABTabs::Prepare()
{
  // Has no duration, as Draw jumps this node to its end anyway.
  SetUpNode(mSelectionNode, *this, 0.0, 1.0, kEaseQuintOut, 0.0, 0.0);
  SetUpNode(mHoverA, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mHoverB, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mDotA, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mDotB, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mTheme, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
}

void ABTabs::OnInit() { Prepare(); }

// The comparison is strict: a slot exactly as large as the threshold counts as empty. Any index
// other than 0 means slot B.
bool ABTabs::SlotHoldsMeasurement(int slot) const { return (slot == 0 ? mSlotA : mSlotB).Size() > mThreshold; }

// The strip between the two letters belongs to neither, so a click there changes no parameter.
void ABTabs::OnMouseDown(float x, float y, const MouseMod&)
{
  if (vtrdraw::Contains(mA, x, y)) {
    if (mPlug) mPlug->SetParamAndNotify(AbState, 0, 2);
  } else if (vtrdraw::Contains(mB, x, y)) {
    if (mPlug) mPlug->SetParamAndNotify(AbState, 1, 2);
  }
  SetDirty(false);
}

void ABTabs::OnMouseOver(float x, float y, const MouseMod&)
{
  Prepare();
  SetControlCursor(*this, kCursorHand);
  FollowCondition(mHoverA, vtrdraw::Contains(mA, x, y));
  FollowCondition(mHoverB, vtrdraw::Contains(mB, x, y));
}

void ABTabs::OnMouseOut()
{
  Prepare();
  SetControlCursor(*this, kCursorArrow);
  StartOutIfIn(mHoverA);
  StartOutIfIn(mHoverB);
}

void ABTabs::OnTimerTick()
{
  // The first test is needed because calling an empty std::function throws. A true result leads to
  // a redraw, which updates the dots from the new buffer sizes.
  if (mRunSwap && mRunSwap()) SetDirty(false);
}

void ABTabs::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  FollowCondition(mTheme, PlugParamValue(*this, DarkTheme) >= 0.5);
  const double k = mTheme.GetValue();
  // Blends the text colour from (29, 31, 35) at k = 0 to (250, 250, 250) at k = 1; halfway it is
  // (139, 140, 142).
  const int br = 29 + static_cast<int>(221 * k), bg = 31 + static_cast<int>(219 * k), bb = 35 + static_cast<int>(215 * k);
  mSelection = static_cast<int>(PlugParamValue(*this, AbState));
  FollowCondition(mSelectionNode, mSelection == 1);
  JumpToEnd(mSelectionNode);
  // After the jump D is 0 for A and 1 for B, so size, colour and position change in one step.
  const double D = mSelectionNode.GetValue(), E = 1.0 - D;
  const float l = mDrawRect.L, t = mDrawRect.T, r = mDrawRect.R, b = mDrawRect.B, h = b - t, cx = (l + r) / 2;
  mA = Rect(l + 5, t, cx - 5, b);
  mB = Rect(cx + 5, t, r - 5, b);
  // f = 0 gives the theme's text colour, f = 1 the highlight colour (191, 86, 73).
  auto mix = [&](double f) {
    return Color(255, static_cast<int>(br + (191 - br) * f), static_cast<int>(bg + (86 - bg) * f), static_cast<int>(bb + (73 - bb) * f));
  };
  const Color aColor = mix(E), bColor = mix(D);
  // The selected letter grows from 20 to 26. Shortening its box by 2.5 at the bottom lifts the
  // centred text by 1.25.
  DrawText(&ctx, "A", 20 + 6 * E, aColor, Rect(mA.L, mA.T, mA.R, mA.B - static_cast<float>(2.5 * E)), kHAlignCenter, kVAlignMiddle);
  ctx.NewPath();
  ctx.MoveTo(cx, t + h / 3);
  ctx.LineTo(cx, t + 2 * h / 3);
  vtrdraw::SetLine(ctx, 2.0);
  vtrdraw::SetSource(ctx, Color(255, br, bg, bb));
  ctx.Stroke();
  DrawText(&ctx, "B", 20 + 6 * D, bColor, Rect(mB.L, mB.T, mB.R, mB.B - static_cast<float>(1.25 * D)), kHAlignCenter, kVAlignMiddle);

  // A dot marks the slot that is not selected but holds a measurement. The drawing below tests
  // this condition too, so the node only shapes the fade-in.
  const bool dotA = SlotHoldsMeasurement(0) && mSelection == 1;
  const bool dotB = SlotHoldsMeasurement(1) && mSelection == 0;
  FollowCondition(mDotA, dotA);
  FollowCondition(mDotB, dotB);
  if (dotA) {
    Circle(ctx, mA.R - 7, t + 10.5, 2);
    vtrdraw::SetSourceAlpha(ctx, aColor, mDotA.GetValue());
    ctx.Fill();
  }
  if (dotB) {
    Circle(ctx, mB.R - 7, t + 10.5, 2);
    vtrdraw::SetSourceAlpha(ctx, bColor, mDotB.GetValue());
    ctx.Fill();
  }
  const Rect* areas[2] = {&mA, &mB};
  AnimationNode* hovers[2] = {&mHoverA, &mHoverB};
  for (int i = 0; i < 2; ++i) {
    const double v = hovers[i]->GetValue();
    if (v <= 0.001) continue;
    const Rect& a = *areas[i];
    // The shorter side sets the circle's size, so it stays inside the letter's area.
    Circle(ctx, (a.L + a.R) / 2.0, (a.T + a.B) / 2.0, std::min(a.W(), a.H()) / 2.0 * v);
    vtrdraw::SetSourceAlpha(ctx, Color(255, br, bg, bb), 0.2 * v);
    ctx.Fill();
  }
}
