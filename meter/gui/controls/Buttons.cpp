/*
 * Paints three clickable controls and runs their actions. The reset button and the preset strip
 * store their button rectangle while drawing, and the mouse-down handlers test against it, so a
 * click is judged by the last drawn layout. The strip is driven by OnTimerTick: a raised parameter
 * flag starts a countdown, the countdown decides whether the strip fades in or out, and mPending
 * records whether the request still needs an answer. A click and the end of the countdown both
 * clear mPending, so each request is settled once.
 */
#include "meter/gui/controls/Buttons.h"

#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/presets/GlobalSettings.h"

using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);
// The first component is alpha: 76 of 255 lets about 70 percent of the background through.
const Color kGreyFill(76, 200, 200, 200);

}  // namespace

// ---- ButtonGeneric ----

ButtonGeneric::ButtonGeneric(IPlugBase*, const Rect& rect, int paramIdx, const char* label, ClickFunction onClick,
                             int, bool filled)
    : IControl(rect, paramIdx), mLabel(label ? label : ""), mFilled(filled), mOnClick(std::move(onClick))
{
  mDblAsSingleClick = true;
}

void ButtonGeneric::OnMouseDown(float x, float y, const MouseMod&)
{
  // Calling an empty std::function throws, so a button built without an action skips the call and
  // still shows its ripple.
  if (mOnClick) mOnClick(*this);
  StartRipple(*this, x, y);
}

void ButtonGeneric::OnMouseOver(float, float, const MouseMod&)
{
  SetControlCursor(*this, kCursorHand);
  HoverIn(*this);
}

void ButtonGeneric::OnMouseOut()
{
  SetControlCursor(*this, kCursorArrow);
  HoverOut(*this);
}

void ButtonGeneric::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  // The value returned here has to reach EndGrayOut after the last drawing call; everything
  // painted between the two belongs to the grayed state.
  const double g = mGray.UpdateGrayOut(*this, ctx);
  DrawFrame(ctx, mDrawRect, mFilled ? Color(255, 101, 148, 245) : kGreyFill, false, true, kWhite);
  DrawHoverAndRipple(ctx, mDrawRect);
  DrawText(&ctx, mLabel, mFontSize, kWhite, mDrawRect, kHAlignCenter, kVAlignMiddle);
  GrayOutControl::EndGrayOut(ctx, g);
}

// ---- ResetWindowSize ----

ResetWindowSize::ResetWindowSize(IPlugBase*, const Rect& rect) : IControl(rect, -1), mButton(0, 0, 0, 0)
{
  mDblAsSingleClick = true;
}

void ResetWindowSize::OnMouseDown(float x, float y, const MouseMod&)
{
  if (!vtrdraw::Contains(mButton, x, y)) return;
  // Without a plug-in or a resize control the size stays as it is, but the click still gets its
  // ripple.
  if (IGraphicsResize* resize = mPlug ? mPlug->GetResizeControl() : nullptr) {
    resize->SetWindowSize(resize->GetMinWidth(), resize->GetMinHeight());
    resize->ApplyWindowSize();
  }
  StartRipple(*this, x, y);
}

void ResetWindowSize::OnMouseOver(float, float, const MouseMod&)
{
  SetControlCursor(*this, kCursorHand);
  HoverIn(*this);
}

void ResetWindowSize::OnMouseOut()
{
  SetControlCursor(*this, kCursorArrow);
  HoverOut(*this);
}

void ResetWindowSize::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  const double g = mGray.UpdateGrayOut(*this, ctx);
  mButton = mDrawRect;
  DrawFrame(ctx, mButton, kGreyFill, false, true, kWhite);
  DrawHoverAndRipple(ctx, mButton);
  DrawText(&ctx, "RESET", 15, kWhite, mButton, kHAlignCenter, kVAlignMiddle);
  GrayOutControl::EndGrayOut(ctx, g);
}

// ---- UpdateAllPresetsControl ----

UpdateAllPresetsControl::UpdateAllPresetsControl(IPlugBase*, const Rect& rect, int panelParam)
    : IControl(rect, DefaultSettingsStored), mPanelParam(panelParam), mButton(0, 0, 0, 0), mText(0, 0, 0, 0)
{
}

// Configures both animation nodes. The tick, the click and the drawing code all call it before
// they use a node, so it does not matter which comes first. The timer rises at once and falls
// linearly over six seconds, which makes its value the share of time left: 0.5 after three
// seconds.
void UpdateAllPresetsControl::Prepare()
{
  AttachNodeTo(mFade, *this);
  mFade.SetRange(0.0, 1.0);
  mFade.SetEasing(kEaseQuintOut);
  mFade.SetInDuration(0.6);
  mFade.SetOutDuration(0.6);
  AttachNodeTo(mTimer, *this);
  mTimer.SetRange(0.0, 1.0);
  mTimer.SetEasing(kEaseLinear);
  mTimer.SetInDuration(0.0);
  mTimer.SetOutDuration(6.0);
}

// Works in two steps: first the fade follows the countdown left by earlier ticks, then a new
// request may start a countdown. A strip requested in this tick therefore begins to fade in on the
// next one.
void UpdateAllPresetsControl::OnTimerTick()
{
  if (!mPlug) return;
  Prepare();
  if (mTimer.GetValue() > 0.0) {
    StartInIfOut(mFade);
  } else {
    StartOutIfIn(mFade);
    if (mPending) {
      // Six seconds without a click: the change is marked done, the presets stay as they are.
      GlobalSettings(*mPlug).MarkAllPresetsUpdated();
      mPending = false;
    }
  }
  IParam* stored = mPlug->GetParam(DefaultSettingsStored);
  const IParam* panel = mPlug->GetParam(mPanelParam);
  // While the panel is closed the flag stays raised, so the offer waits until the panel opens.
  if (stored && panel && stored->Value() >= 0.5 && panel->Value() >= 0.5) {
    // Lowered before the folder is searched: with no preset files the request is used up without
    // showing the strip, and the search is not repeated on each tick.
    stored->Set(stored->Constrain(0.0));
    std::vector<std::string> files;
    const std::string folder = GlobalSettings(*mPlug).GetPresetsFolder();
    if (!folder.empty()) ListFilesRecursive(folder, files);
    if (!files.empty()) {
      // Going to full and then starting the way down also restarts a countdown that is still
      // running, so a second change gets the whole six seconds.
      mTimer.StartIn();
      JumpToEnd(mTimer);
      mTimer.StartOut();
      mPending = true;
    }
  }
}

// Hidden until the first fade in and again once the fade out has reached exactly zero; a partly
// faded strip still counts as visible.
bool UpdateAllPresetsControl::IsHidden() { return mFade.GetValue() == 0.0 || mHidden; }

void UpdateAllPresetsControl::OnMouseOver(float x, float y, const MouseMod&)
{
  if (vtrdraw::Contains(mButton, x, y)) {
    SetControlCursor(*this, kCursorHand);
    HoverIn(*this);
  } else {
    SetControlCursor(*this, kCursorArrow);
    HoverOut(*this);
  }
}

void UpdateAllPresetsControl::OnMouseOut()
{
  SetControlCursor(*this, kCursorArrow);
  HoverOut(*this);
}

void UpdateAllPresetsControl::OnMouseDown(float x, float y, const MouseMod&)
{
  // A click on the strip beside the button is ignored and the countdown runs on.
  if (!vtrdraw::Contains(mButton, x, y) || !mPlug) return;
  StartRipple(*this, x, y);
  GlobalSettings(*mPlug).UpdateAllPresets();
  // Cleared before the countdown is cut short; otherwise the next tick would take the zero timer
  // for an expired offer and mark the presets as updated a second time.
  mPending = false;
  Prepare();
  JumpToEnd(mTimer);
}


void UpdateAllPresetsControl::Draw(IGraphics* graphics)
{
  if (!mDrawContext || !graphics) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const double a = mFade.GetValue();
  ctx.Save();
  const double opacityBefore = ctx.Top().opacity;
  // Multiplied rather than assigned, so an opacity already set by the surroundings still counts:
  // 0.5 outside and a fade of 0.5 give 0.25.
  ctx.Top().opacity *= a;
  const Rect box(mDrawRect.L + 10, mDrawRect.T + 10, mDrawRect.R - 10, mDrawRect.B - 10);
  mShadowOpacity = 0.1 * a;
  mShadowBlur = 10.0;
  mShadowDistance = 0.0;
  DrawShadow(*this, &ctx, box, 5.0);

  const IParam* dark = mPlug ? mPlug->GetParam(DarkTheme) : nullptr;
  const bool isDark = dark && dark->Value() >= 0.5;
  const int br = isDark ? 75 : 97, bg = isDark ? 78 : 109, bb = isDark ? 81 : 116;
  // Moves a channel the given share of the way to a darker tone and drops the fraction. In the
  // light theme red goes from 97 to 70 at 0.4 for the box, and to 37 at 0.9 for the countdown
  // line.
  auto toward = [](int from, int to, double f) { return static_cast<int>(from + (to - from) * f); };
  graphics->FillRoundRect(Color(255, toward(br, 31, 0.4), toward(bg, 33, 0.4), toward(bb, 38, 0.4)), box, 5.0f);
  const float timer = static_cast<float>(mTimer.GetValue());
  // A line two units high along the bottom edge whose width is the time left, so it shrinks
  // towards the left.
  graphics->FillRoundRectCorners(Color(255, toward(br, 31, 0.9), toward(bg, 33, 0.9), toward(bb, 38, 0.9)),
                                 Rect(box.L, box.B - 2, box.L + box.W() * timer, box.B), 0, 0, 5, 0);

  const float right = box.R - 10, cy = (box.T + 10 + box.B - 10) / 2.0f;
  // The text area ends 10 units before this button, so the two have to be laid out in this order.
  mButton = Rect(right - 90, cy - 10, right, cy + 10);
  mText = Rect(box.L + 10, box.T + 10, mButton.L - 10, box.B - 10);
  DrawText(&ctx, "UPDATE IN ALL PRESETS", 12, kWhite, mText, kHAlignLeft, kVAlignMiddle);
  DrawFrame(ctx, mButton, kGreyFill, false, true, kWhite);
  DrawText(&ctx, "UPDATE", 12, kWhite, mButton, kHAlignCenter, kVAlignMiddle);
  ctx.Top().opacity = opacityBefore;
  ctx.Restore();
}
