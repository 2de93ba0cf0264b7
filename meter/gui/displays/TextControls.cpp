/*
 * Draws the window's texts and keeps the little state they need between frames. Labels and the
 * meter unit share one grey-out: ApplyGreyOut() dims the top drawing state before the text is
 * drawn and EndGreyOut() puts the old values back, so the two calls must stay paired around the
 * drawing. Labels draw through a kept picture that is dropped when their text changes. Text pages
 * hand mouse input and drawing to their multiline base, and the version text turns clicks into a
 * progress that its own draws wear down.
 */
#include "meter/gui/displays/TextControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::ParamOn;

namespace {

// The drawing state's opacity and saturation before a grey-out changed them.
struct GreyOutState
{
  // Stays false when nothing was dimmed, which tells EndGreyOut() to leave the drawing state
  // alone.
  bool applied = false;
  double opacity = 1.0;
  double saturation = 1.0;
};

// Starts the fade in when the control is greyed and out when it is not; while the fade value is
// above 0.01 the drawing state's opacity and saturation follow it. Returns what to set back
// after the draw.
GreyOutState ApplyGreyOut(IControl& control, AnimationNode& node, DrawContext* ctx)
{
  if (control.IsGrayed() && node.GetDirection() == 1)
    node.StartIn();
  else if (!control.IsGrayed() && node.GetDirection() == 0)
    node.StartOut();
  const double a = node.GetValue();
  GreyOutState before;
  // Written as a negated comparison, so a NaN fade value also leaves the state unchanged.
  if (!ctx || !(a > 0.01))
    return before;
  before.applied = true;
  before.opacity = ctx->Top().opacity;
  before.saturation = ctx->Top().saturation;
  // A greyed label stays readable: at full grey-out it keeps 40 % of its opacity.
  ctx->Top().opacity *= 1.0 - 0.6 * a;
  // Full grey-out keeps 70 % of the saturation; at a = 0.5 the factor is 0.85. Both factors
  // multiply the values already there, so an outer fade still counts.
  ctx->Top().saturation *= 0.7 + 0.3 * (1.0 - a);
  return before;
}

// Sets back what the grey-out changed, not full strength: a label inside a fading page or
// panel would otherwise let every control drawn after it show at full strength.
void EndGreyOut(DrawContext* ctx, const GreyOutState& before)
{
  if (before.applied && ctx)
  {
    ctx->Top().opacity = before.opacity;
    ctx->Top().saturation = before.saturation;
  }
}

}  // namespace

TextDraw::TextDraw(MeterAccess& meter, const std::string& text, double size, const Color& colour, const Rect& rect,
                   int hAlign, int vAlign, bool scaleWithText, bool wrap, bool extraBold)
    : IControl(rect, -1), mMeter(meter), mText(text), mSize(size), mColour(colour), mHAlign(hAlign), mVAlign(vAlign),
      mScaleWithText(scaleWithText), mWrap(wrap), mExtraBold(extraBold)
{
  displays::SetUpNode(mGreyOut, this, &meter.Plug(), kEaseQuintOut, 0.3, 0.6);
  mPicture.FillsOnly();
}

void TextDraw::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  // The font is looked up here because it comes from the draw context, which the constructor does
  // not have.
  if (mExtraBold)
    SetFontId(ctx->fonts.Find("OpenSans-ExtraBold"));
  const GreyOutState faded = ApplyGreyOut(*this, mGreyOut, ctx);
  double size = mSize;
  if (mScaleWithText)
    size *= displays::TextScale(mMeter);
  // SetText() and derived classes change mText without touching the picture, so this comparison is
  // what notices a new text. Without it the old wording could stay on screen.
  if (mText != mKeptText)
  {
    mPicture.Drop();
    mKeptText = mText;
  }
  // The size is passed along because the text-scaling choice can change it while the text stays
  // the same. Colour, alignment and wrapping are fixed at construction.
  mPicture.Draw(*this, *ctx, {size}, [&] {
    // Fitting is switched on only for this drawing and off again below, so it does not carry over
    // to later text drawn by the control.
    SetFit(mScaleWithText);
    if (mWrap)
      DrawTextWrapped(ctx, mText, size, mColour, mDrawRect, mHAlign, mVAlign);
    else
      DrawText(ctx, mText, size, mColour, mDrawRect, mHAlign, mVAlign);
    SetFit(false);
  });
  EndGreyOut(ctx, faded);
}

TextDrawPercentageDI::TextDrawPercentageDI(MeterAccess& meter, double size, const Color& colour, const Rect& rect)
    : TextDraw(meter, "INTEGRATED DIAL", size, colour, rect, 1, 1, true, false, false)
{
}

void TextDrawPercentageDI::Draw(IGraphics* graphics)
{
  // The fraction is cut off, not rounded: 99.9 shows as 99%. The text must be set before the base
  // draws, since the base compares it with the kept one and so drops the picture only when the
  // whole number changes.
  const double percent = mMeter.GetEngine().dialogue.GetSpeechPercentage();
  mText = "INTEGRATED DIAL " + std::to_string(static_cast<long long>(std::trunc(percent))) + "%";
  TextDraw::Draw(graphics);
}

TextDrawBelowMeter::TextDrawBelowMeter(MeterAccess& meter, double size, const Color& colour, const Rect& rect)
    : IControl(rect, -1), mMeter(meter), mSize(size), mColour(colour)
{
  displays::SetUpNode(mGreyOut, this, &meter.Plug(), kEaseQuintOut, 0.3, 0.6);
}

void TextDrawBelowMeter::OnTimerTick()
{
  const bool relative = ParamOn(mMeter, RelativeScale);
  const std::string unit = ParamOn(mMeter, LkfsUnit) ? (relative ? "LK" : "LKFS") : (relative ? "LU" : "LUFS");
  // The timer compares first, so a repaint is requested only when a choice changes the unit. Until
  // the first tick mUnit is empty and no unit shows.
  if (unit != mUnit)
  {
    mUnit = unit;
    SetDirty(false);
  }
}

void TextDrawBelowMeter::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  const GreyOutState faded = ApplyGreyOut(*this, mGreyOut, ctx);
  DrawText(ctx, mUnit, mSize, mColour, mDrawRect, 1, 1);
  EndGreyOut(ctx, faded);
}

MultilineTextPageDraw::MultilineTextPageDraw(MeterAccess& meter, const Rect& rect, const std::string& text,
                                             double widthThreshold)
    : IControl(rect, -1), MultilineTextDraw(meter.GetGUI()), mText(text), mWidthThreshold(widthThreshold)
{
  // The doubled text is built once, "a\nb" becoming "a\n\nb"; twice the length is the most it can
  // need. Without a positive threshold it stays empty.
  if (mWidthThreshold > 0.0)
  {
    mSpacedText.reserve(mText.size() * 2);
    for (char c : mText)
    {
      mSpacedText += c;
      if (c == '\n')
        mSpacedText += '\n';
    }
  }
}

const std::string& MultilineTextPageDraw::ShownText() const
{
  // Compared with the current width on each call, so a resized page can switch. With a threshold
  // of 400, a width of 380 shows the spaced text and 420 the plain one.
  return mWidthThreshold >= mDrawRect.W() ? mSpacedText : mText;
}

void MultilineTextPageDraw::OnMouseDown(float x, float y, const MouseMod&)
{
  MultilineTextDraw::OnMouseDown(x, y);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseDrag(float x, float y, float, float, const MouseMod&)
{
  MultilineTextDraw::OnMouseDrag(x, y);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseWheel(float, float, const MouseMod&, float delta)
{
  MultilineTextDraw::OnMouseWheel(delta);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseOver(float x, float y, const MouseMod&) { MultilineTextDraw::OnMouseOver(x, y); }

void MultilineTextPageDraw::OnMouseOut() { MultilineTextDraw::OnMouseOut(); }

void MultilineTextPageDraw::Draw(IGraphics*)
{
  MultilineTextDraw::DrawText(GetDrawContext(), this, ShownText(), 15.0, Color(255, 250, 250, 250), mDrawRect);
}

TitleDraw::TitleDraw(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), mMeter(meter) {}

std::pair<std::string, std::string> TitleDraw::Words(float productWidth) const
{
  // The side margin is kept free on both sides: a product width of 250 needs more than 850,
  // otherwise the short form is used.
  if (2.0f * mSideMargin + productWidth >= mDrawRect.W())
    return {"V", "TR 2"};
  return {"VANTREL ", "LOUDNESS METER 2"};
}

void TitleDraw::Draw(IGraphics* graphics)
{
  if (!graphics)
    return;
  const Color colour = ParamOn(mMeter, DarkTheme) ? Color(255, 210, 210, 210) : Color(255, 29, 31, 35);
  const TextStyle product = displays::Style("OpenSans-SemiBold", 26, colour, kHAlignLeft, kVAlignMiddle);
  const TextStyle maker = displays::Style("OpenSans-ExtraBold", 26, colour, kHAlignLeft, kVAlignMiddle);
  Rect m = mDrawRect;
  // The choice is made with the long product name; the widths used for placing are then measured
  // from the words chosen. The rect is reset before each measurement, so none starts from what an
  // earlier one may have left in it.
  const auto words = Words(graphics->MeasureText(product, "LOUDNESS METER 2", m));
  m = mDrawRect;
  const float makerWidth = graphics->MeasureText(maker, words.first.c_str(), m);
  m = mDrawRect;
  const float productWidth = graphics->MeasureText(product, words.second.c_str(), m);
  // Centres the two words as one block: in a width of 1000, words 130 and 270 wide start 300 from
  // the left edge.
  const float left = mDrawRect.L + (mDrawRect.W() - (makerWidth + productWidth)) / 2.0f;
  graphics->DrawText(maker, words.first.c_str(), Rect(left, mDrawRect.T, left + makerWidth, mDrawRect.B));
  graphics->DrawText(product, words.second.c_str(),
                     Rect(left + makerWidth, mDrawRect.T, left + makerWidth + productWidth, mDrawRect.B));
}

VersionInfoText::VersionInfoText(MeterAccess&, const std::string* versionText, double size, const Rect& rect)
    : IControl(rect, -1), mVersionText(versionText), mSize(size)
{
  // Quick clicks would otherwise arrive partly as double clicks and not count towards the reveal.
  SetDblAsSingleClick(true);
}

void VersionInfoText::OnMouseDown(float, float, const MouseMod&)
{
  std::tm start{};
  // tm_year counts from 1900 and tm_mon from 0, so 3 is April; the -1 below lets mktime() work out
  // daylight saving time.
  start.tm_year = 2018 - 1900;
  start.tm_mon = 3;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  if (std::time(nullptr) < std::mktime(&start))
    return;
  // This makes IsDirty() report true, so draws go on and lower the progress between clicks.
  mCounting = true;
  mProgress += mStep;
  // Five clicks with no draw between them reach 1. With one draw between each, the fifth gets only
  // to about 0.96 and a sixth is needed.
  if (mProgress >= 1.0)
  {
    if (mRevealTarget)
      mRevealTarget->SetHidden(false);
    mProgress = 0.0;
    mCounting = false;
  }
  SetDirty(false);
}

void VersionInfoText::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  // The string is read through the pointer at each draw, so it must outlive this control; a null
  // pointer gives an empty text.
  const std::string text = mVersionText ? *mVersionText : std::string();
  if (ctx)
  {
    DrawText(ctx, text, mSize, Color(255, 250, 250, 250), mDrawRect, 1, 1);
    if (mProgress > 0.0 && mProgress <= 1.0)
    {
      ctx->Save();
      // The same text is drawn again in a dark colour over its left part, as a progress bar: at
      // 0.4 in a width of 200 the first 80 turn dark.
      ctx->Clip(mDrawRect.L, mDrawRect.T, mProgress * mDrawRect.W(), mDrawRect.H());
      DrawText(ctx, text, mSize, Color(255, 29, 31, 35), mDrawRect, 1, 1);
      ctx->Restore();
    }
  }
  // The fall is tied to draws, not to time, so its speed follows the frame rate; it stops at 0.
  if (mProgress < 1.0)
    mProgress = std::max(0.0, mProgress - mStep / 20.0);
}

DragAndDropTextVG::DragAndDropTextVG(MeterAccess& meter, IControl* owner) : mLayout(meter.GetGUI())
{
  // The node is set up on the owner because this class is not a control itself.
  displays::SetUpNode(mNode, owner, &meter.Plug(), kEaseQuintOut, 0.3, 0.3);
}
