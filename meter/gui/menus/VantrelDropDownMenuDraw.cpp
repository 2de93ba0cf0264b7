// The drop-down button's drawing and mouse: a rounded pill with the caption, a chevron that
// turns down while hovered, an optional title at the right end, and a press that opens the
// GUI's one shared list for this button.
#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/menus/DropDownText.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

void VantrelDropDownMenu::Draw(IGraphics*) {
  // Everything after this line runs between Save and PushState here and PopState and Restore at
  // the end, so an early return further down would leave both stacks unbalanced.
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  const Rect& R = mDrawRect;
  ctx.Save();
  ApplyTransform(*this);
  PushState();

  // Grey-out through the drawing state, faded by the grey animation.
  if (mGrayed && mGreyAnimation.GetDirection() != 0) mGreyAnimation.StartIn();
  // Direction 0 means running in. Testing it starts the fade once per change of mGrayed instead of
  // restarting it at every draw.
  if (!mGrayed && mGreyAnimation.GetDirection() == 0) mGreyAnimation.StartOut();
  const float g = mGreyAnimation.GetValue();
  if (g > 0.0f)
    if (GlobalDrawingState* top = MutableTopState()) {
      // Fully grey, g = 1, removes all saturation and leaves 0.7 of the brightness; halfway, the
      // factors are 0.5 and 0.85. Only the state pushed above is changed, so PopState ends the
      // effect with this control.
      top->saturation *= 1.0f - g;
      top->brightness *= 1.0f - 0.3f * g;
    }

  const float CS = mLook.CaptionSize;
  const float height = R.B - R.T;
  ctx.NewPath();
  ctx.RoundedRectangle(R.L, R.T, R.W(), R.H(), height / 2.0, height / 2.0, height / 2.0, height / 2.0);
  vtrdraw::SetSource(ctx, ApplyToColor(mLook.ButtonFill));
  ctx.Fill();

  // All positions follow from the caption size. With CS = 18, a is 5: text starts at L + 12.6, and
  // the chevron runs from R - 17.6 to R - 7.6, 10 wide and 5 high, centred vertically.
  const float xl = R.L + 0.7f * CS;
  const float a = CS / 3.6f;
  const float xr = R.R - (0.7f * CS - a);
  const float x0 = xr - 2.0f * a;
  const float yt = R.T + (height - a) / 2.0f;
  const float yb = yt + a;
  const Color text = ApplyToColor(mLook.ButtonText);
  // TextRightMargin counts only without an arrow; with one, the limit becomes one chevron height
  // left of it.
  float xh = xr - mLook.TextRightMargin;
  if (mLook.ShowArrow) {
    ctx.Save();
    ctx.Translate(mLook.ArrowOffset - 2.0f, 0.0);
    const double cx = (x0 + xr) / 2.0, cy = (yt + yb) / 2.0;
    // Moving the centre to the origin, rotating and moving back turns the chevron on the spot.
    // Without the two shifts it would swing round the origin of the drawing area.
    ctx.Translate(cx, cy);
    vtrdraw::Rotate(ctx, mArrowAnimation.GetValue());
    ctx.Translate(-cx, -cy);
    ctx.NewPath();
    ctx.MoveTo(x0, yt);
    ctx.LineTo(x0 + a, yb);
    ctx.LineTo(xr, yt);
    vtrdraw::SetSource(ctx, text);
    vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapButt, vtrdraw::kJoinMiter);
    ctx.Stroke();
    ctx.Restore();
    xh = x0 - a;
  }

  const float slide = 0.2f * CS * mSlideAnimation.GetValue();
  const bool hasTitle = mLook.ShowTitle && !mLook.Title.empty();
  const int v = CurrentId();
  const bool fromItem = v >= 0 && FindItem(v) != nullptr;
  const std::string caption = ResolveCaption();
  if (fromItem) {
    // The width left for the caption. A title ends half the right margin before xh, and the
    // caption stops 10 before the title: with R.R = 200, xh = 180, xl = 12 and a title 40 wide, W
    // = 170 - 40 - 12 - 10 = 108.
    float W = xh - xl;
    if (hasTitle)
      W = (xh - (R.R - xh) / 2.0f) -
          vtrmenu::TextWidth(*this, &ctx, mLook.TextFont, mLook.TitleSize, mLook.Title) - xl - 10.0f;
    // Fitting is repeated only when the text, size or width changes, not for each animation frame.
    // The slide stays out of W, so hovering does not trigger a new fit.
    if (caption != mCaptionCache.source || CS != mCaptionCache.size || W != mCaptionCache.width) {
      mCaptionCache.source = caption;
      mCaptionCache.size = CS;
      mCaptionCache.width = W;
      mCaptionCache.fitted = vtrmenu::FitToWidth(*this, &ctx, mLook.TextFont, CS, caption, W);
    }
    vtrmenu::DrawLine(*this, ctx, mLook.TextFont, CS, text, Rect(xl + slide, R.T, xh + slide, R.B), 0,
                      mCaptionCache.fitted);
  } else {
    // The fallback text is not fitted; the extra 1000 of width lets it run on past the usual
    // limit.
    vtrmenu::DrawLine(*this, ctx, mLook.TextFont, CS, text, Rect(xl + slide, R.T, xh + slide + 1000.0f, R.B), 0,
                      mLook.NoMatchCaption);
  }
  if (hasTitle)
    vtrmenu::DrawLine(*this, ctx, mLook.TextFont, mLook.TitleSize, text,
                      Rect(xl + slide, R.T, xh - (R.R - xh) / 2.0f + slide, R.B), 2, mLook.Title);

  PopState();
  ctx.Restore();
}

void VantrelDropDownMenu::OnMouseDown(float, float, const MouseMod&) {
  IGraphics* gui = GetGUI();
  if (!gui) return;
  VantrelDropDownMenuGlobal* list = nullptr;
  // Searches from the last control back and stops at the first shared list found.
  for (int i = gui->GetControlCount() - 1; i >= 0 && !list; --i)
    list = dynamic_cast<VantrelDropDownMenuGlobal*>(gui->GetControl(i));
  if (!list) return;
  // Set before Open, so hooks that run during opening already find the list. The current id is
  // read afterwards, because opening may rebuild the items.
  mOpenList = list;
  list->Open(this, &mLook, &mItems);
  const int v = CurrentId();
  list->SelectItem(v);
  list->ScrollToItem(v);
}

void VantrelDropDownMenu::OnMouseOver(float, float, const MouseMod&) {
  if (IGraphics* gui = GetGUI()) gui->SetMouseCursor(kCursorHand);
  // Repeated mouse moves leave an animation that is already running in alone; OnMouseOut makes the
  // opposite test.
  if (mArrowAnimation.GetDirection() != 0) mArrowAnimation.StartIn();
  if (mSlideAnimation.GetDirection() != 0) mSlideAnimation.StartIn();
}

void VantrelDropDownMenu::OnMouseOut() {
  if (IGraphics* gui = GetGUI()) gui->SetMouseCursor(kCursorArrow);
  if (mArrowAnimation.GetDirection() == 0) mArrowAnimation.StartOut();
  if (mSlideAnimation.GetDirection() == 0) mSlideAnimation.StartOut();
}
