/*
 * Implements knobs that share one drawing routine and differ in their parameter, gray look and
 * printed text. ValueKnob::Draw settles the gray state, draws the outlined pill and prints what
 * the subclass's ValueText returns. The text is built from the plug-in's parameters at each draw,
 * so no knob here keeps a copy of its value. Pointer enter and leave only drive the chevron
 * animation and cursor of the shared look, with the leave also passed on to VKnobBase.
 */
#include "meter/gui/controls/ValueKnobs.h"

#include <cmath>
#include <cstdio>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);

// The format must hold exactly one conversion for a double. Text beyond 31 characters is cut off,
// and the result is terminated either way.
std::string Format(const char* format, double value)
{
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

std::string FormatInt(const char* format, int value)
{
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

// Halves go away from zero: 0.25 becomes 2.5, then 3, then 0.3. A small negative value such as
// -0.04 becomes negative zero, which still compares equal to 0.0.
double RoundToTenth(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

ValueKnob::ValueKnob(IPlugBase* plug, const Rect& rect, int paramIdx, double gearing, const Color& textColor,
                     GrayLook grayLook)
    : VKnobBase(plug, rect, paramIdx, gearing), mTextColor(textColor), mGrayLook(grayLook)
{
}

const IParam* ValueKnob::BoundParam() const { return Param(); }

// Reads any parameter of the plug-in, not just the knob's own, which lets a knob's text depend on
// other settings. Gives 0 without a plug-in or such a parameter.
double ValueKnob::ParamValue(int index) const
{
  const IParam* p = mPlug ? mPlug->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

void ValueKnob::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  double fade = 0.0;
  // The fade look asks mGrayOut for its amount at every draw, grayed or not, while the instant
  // look jumps between 0 and 1. With kNone the fade stays 0 even when the knob is grayed.
  if (mGrayLook == GrayLook::kFade)
    fade = mGrayOut.UpdateGrayOut(*this, ctx);
  else if (mGrayLook == GrayLook::kInstant && mGrayed)
    fade = 1.0;
  if (mGrayLook == GrayLook::kInstant) DimDrawState(ctx, fade);
  // Knob style, not filled: the first colour draws the outline, and the last argument has no
  // effect because DrawFrame reads it for filled boxes only.
  DrawFrame(ctx, mDrawRect, kWhite, true, false, kWhite);
  DrawText(&ctx, ValueText(), 15, mTextColor, mDrawRect, kHAlignCenter, kVAlignMiddle);
  // Takes the same fade that was worked out before drawing, so the value must not be recomputed in
  // between.
  GrayOutControl::EndGrayOut(ctx, fade);
}

void ValueKnob::OnMouseOver(float, float, const MouseMod&) { StartKnobHover(*this); }

void ValueKnob::OnMouseOut()
{
  EndKnobHover(*this);
  VKnobBase::OnMouseOut();
}

OffsetKnob::OffsetKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color&, int paramIdx,
                       double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, GrayLook::kNone)
{
}
// The cast drops the fraction towards zero: 3.9 prints "3" and -3.9 prints "-3".
std::string OffsetKnob::ValueText() const { return FormatInt("%i", static_cast<int>(ParamValue(mParamIdx))); }

RangeKnob::RangeKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color&, int paramIdx,
                     double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, GrayLook::kInstant)
{
}
std::string RangeKnob::ValueText() const { return FormatInt("%i", static_cast<int>(ParamValue(mParamIdx))); }

TransitionKnob::TransitionKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color&, double gearing)
    : ValueKnob(plug, rect, LoudnessColorTransition, gearing, textColor, GrayLook::kNone)
{
}
std::string TransitionKnob::ValueText() const { return FormatInt("%i", static_cast<int>(ParamValue(mParamIdx))); }

LoudnessKnob::LoudnessKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color&, int paramIdx,
                           double gearing, bool absolute, bool offAtMaximum, bool offAtMinimum)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, GrayLook::kFade),
      mAbsolute(absolute),
      mOffAtMaximum(offAtMaximum),
      mOffAtMinimum(offAtMinimum)
{
  // An inherited member, which the initializer list cannot set. It is on for every knob that is
  // not absolute, whether or not the relative scale is on at the moment.
  mRelativeEntry = !absolute;
}

std::string LoudnessKnob::ValueText() const
{
  const IParam* p = BoundParam();
  if (!p) return std::string();
  const double v = p->Value();
  // The ends are compared exactly and before any target is subtracted, so "OFF" depends on the
  // stored value and not on the scale in use.
  if (mOffAtMaximum && v == p->GetMax()) return "OFF";
  if (mOffAtMinimum && v == p->GetMin()) return "OFF";
  const bool relative = !mAbsolute && ParamValue(RelativeScale) >= 0.5;
  // The target is cut to a whole number, so an integer parameter stays an integer after the
  // subtraction. With a target of -23, a value of -20 prints "3" and -18.5 prints "4.5"; on the
  // absolute scale the target counts as 0.
  const int target = relative ? static_cast<int>(ParamValue(LoudnessTarget)) : 0;
  if (p->Type() == kTypeInt) return FormatInt("%i", p->Int() - target);
  return Format("%.1f", RoundToTenth(v - target));
}

TruePeakKnob::TruePeakKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color&, int paramIdx,
                           double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, GrayLook::kInstant)
{
}
std::string TruePeakKnob::ValueText() const { return Format("%.1f", ParamValue(mParamIdx)); }

InputCorrectionKnob::InputCorrectionKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : ValueKnob(plug, rect, InputGainCorrection, gearing, kWhite, GrayLook::kInstant)
{
}
std::string InputCorrectionKnob::ValueText() const
{
  const double v = ParamValue(mParamIdx);
  // A value that rounds to 0.0 prints without a sign (not "-0.0 dB").
  if (RoundToTenth(v) > 0.0) return Format("+%.1f dB", v);
  // The sign is chosen from the rounded value: 0.04 and -0.04 both land here, while 0.06 rounds to
  // 0.1 and prints "+0.1 dB". Negative values get their minus from the format itself.
  if (RoundToTenth(v) == 0.0) return "0.0 dB";
  return Format("%.1f dB", v);
}

GraphFillKnob::GraphFillKnob(IPlugBase* plug, const Rect& rect, int paramIdx, double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, kWhite, GrayLook::kInstant)
{
}
// The doubled percent sign in the format prints a single one, so 35.8 gives "35%". The three knobs
// below inherit this text and only choose the parameter.
std::string GraphFillKnob::ValueText() const { return FormatInt("%i%%", static_cast<int>(ParamValue(mParamIdx))); }
GraphFillOpacityKnob::GraphFillOpacityKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : GraphFillKnob(plug, rect, GraphFillOpacity, gearing) {}
GraphFillContrastKnob::GraphFillContrastKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : GraphFillKnob(plug, rect, GraphFillContrast, gearing) {}
GraphFillSaturationKnob::GraphFillSaturationKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : GraphFillKnob(plug, rect, GraphFillSaturation, gearing) {}

RamUsageKnob::RamUsageKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : ValueKnob(plug, rect, RamUsageHours, gearing, kWhite, GrayLook::kInstant)
{
}
std::string RamUsageKnob::ValueText() const { return FormatInt("%i HRS", static_cast<int>(ParamValue(mParamIdx))); }

NormalizationTargetHitRangeKnob::NormalizationTargetHitRangeKnob(IPlugBase* plug, const Rect& rect, double gearing)
    : ValueKnob(plug, rect, NormalizationTargetHitRange, gearing, kWhite, GrayLook::kInstant)
{
}
std::string NormalizationTargetHitRangeKnob::ValueText() const
{
  // Rounding first settles ties before printf sees them: 1.25 becomes 1.3, where "%.1f" alone may
  // give 1.2.
  return Format("%.1f", RoundToTenth(ParamValue(mParamIdx)));
}
