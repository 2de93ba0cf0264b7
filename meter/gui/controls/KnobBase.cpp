/*
 * Converts drags, wheel steps, clicks and typed text into parameter values, and keeps the result
 * in the global settings. Movement is summed in mAccumulator as a normalised position, and
 * WriteNormalized turns that into a constrained parameter value and reads it back for display.
 * Settings are written when a gesture ends rather than at each step: input marks a save as
 * pending, and release, timer tick, pointer exit or the next press carries it out. Double clicks
 * and completed text entries save at once. The gray-out helpers are used in pairs around a
 * control's drawing.
 */
#include "meter/gui/controls/KnobBase.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/presets/GlobalSettings.h"

using namespace ParameterIndex;

namespace {

// The longest leading decimal number of text ([+-]digits[.digits]); false when there is none.
bool LeadingDecimal(const std::string& text, double& out)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "-" and "." do not. Text
  // after the number is ignored, so "-23 lufs" gives -23.
  if (digits == 0) return false;
  const std::string number = text.substr(start, i - start);
  // strtod sets errno but never clears it, so a stale ERANGE would be misread. Overflow is
  // refused, while a tiny number that underflows is accepted.
  errno = 0;
  const double v = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(v)) return false;
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

// The longest leading decimal integer of text; false when there is none or it leaves int32.
bool LeadingInteger(const std::string& text, long long& out)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digitsStart) return false;
  errno = 0;
  const long long v = std::strtoll(text.substr(start, i - start).c_str(), nullptr, 10);
  // ERANGE covers numbers too long for long long; the other two tests narrow the result to 32
  // bits.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = v;
  return true;
}

}  // namespace

// ---- Gray-out fade ----

void DimDrawState(DrawContext& ctx, double fade)
{
  // At a fade of 0.5 saturation is halved and brightness multiplied by 0.85; at 1 the drawing is
  // colourless at 0.7 brightness.
  if (fade <= 0.01 || ctx.states.empty()) return;
  ctx.Top().saturation *= (1.0 - fade);
  ctx.Top().brightness *= (0.7 + 0.3 * (1.0 - fade));
}

// Advances the fade towards the control's grayed state and dims the context. The returned fade has
// to be handed to EndGrayOut after drawing, on the same drawing state.
double GrayOutControl::UpdateGrayOut(IControl& control, DrawContext& ctx)
{
  AttachNodeTo(mGrayOut, control);
  mGrayOut.SetRange(0.0, 1.0);
  mGrayOut.SetEasing(kEaseQuintOut);
  mGrayOut.SetInDuration(0.3);
  mGrayOut.SetOutDuration(0.6);
  if (control.IsGrayed())
    StartInIfOut(mGrayOut);
  else
    StartOutIfIn(mGrayOut);
  const double fade = mGrayOut.GetValue();
  DimDrawState(ctx, fade);
  return fade;
}

void GrayOutControl::EndGrayOut(DrawContext& ctx, double fade)
{
  // The same threshold as in DimDrawState, so a state that was not dimmed is left alone. Both
  // factors are set to 1.0 outright, since a saturation multiplied by 0 could not be divided back.
  if (fade <= 0.01 || ctx.states.empty()) return;
  ctx.Top().saturation = 1.0;
  ctx.Top().brightness = 1.0;
}

// ---- Text field ----

void ParamEditBase::OpenTextEntry(const TextStyle& style, const Rect& rect, const std::string& text)
{
  if (!mEditOwner) return;
  mEditOwner->SetTextStyle(style);
  if (IGraphics* gui = mEditOwner->GetGUI())
    gui->CreateTextEntry(mEditOwner, style, rect, mEditOwner->GetTextEntryLength(), text.c_str());
  // Requests a redraw without pushing a value, because opening the field changes nothing yet.
  mEditOwner->SetDirty(false);
}

// ---- Global settings ----

void HostRefresh(IControl& control)
{
  if (IPlugBase* plug = control.GetPlug()) plug->HostUpdateDisplay();
}

// Does nothing for a missing or excluded parameter. With failureShown given, the user sees the
// message once per flag, however many saves fail; with null it appears at each failure.
void SaveParamToGlobalSettings(IControl& control, int paramIdx, bool* failureShown)
{
  IPlugBase* plug = control.GetPlug();
  if (!plug || paramIdx < 0 || !plug->GetParam(paramIdx) || IsExcludedFromGlobalSettings(paramIdx)) return;
  GlobalSettings settings(*plug);
  if (settings.SaveParam(paramIdx)) return;
  if (failureShown) {
    if (*failureShown) return;
    *failureShown = true;
  }
  // The edit itself stands; the user learns that it will not come back at the next start.
  static constexpr const char* kText =
      "The setting could not be saved in the global settings file. It will not be kept for the next start.";
  if (IGraphics* gui = control.GetGUI())
    gui->ShowMessageBox(kText, "Error", kMBOk, MessageBoxCallback());
  else
    ShowHeadlessMessageBox(kText, "Error", kMBOk);
}

// ---- Knob ----

IKnobControl::IKnobControl(const Rect& rect, int paramIdx, double gearing)
    : IControl(rect, paramIdx), ParamEditBase(this), mGearing(gearing)
{
}

// Null for a knob without a plug-in or parameter, so callers test the result before use.
IParam* IKnobControl::Param() const
{
  return (mPlug && mParamIdx >= 0) ? mPlug->GetParam(mParamIdx) : nullptr;
}

bool IKnobControl::RelativeNow() const
{
  const IParam* relative = mPlug ? mPlug->GetParam(RelativeScale) : nullptr;
  return mRelativeEntry && relative && relative->Value() >= 0.5;
}

int IKnobControl::TargetNow() const
{
  const IParam* target = mPlug ? mPlug->GetParam(LoudnessTarget) : nullptr;
  return target ? target->Int() : 0;
}

void IKnobControl::SaveToGlobalSettings()
{
  // Cleared before the attempt, so a failed save is not repeated at each timer tick.
  mSavePending = false;
  SaveParamToGlobalSettings(*this, mParamIdx, &mSaveFailureShown);
}

// mValue is read back from the parameter, so the knob shows what was really stored after
// constraining. mAccumulator is left as it is: fractions too small to change a stepped parameter
// still add up over a drag.
void IKnobControl::WriteNormalized(double x)
{
  IParam* p = Param();
  if (!p) return;
  p->Set(p->Constrain(p->FromNormalized(x)));
  mValue = p->ToNormalized(p->Value());
  SetDirty(true);
}

// Resets the accumulator too, so a drag that follows starts from the default. With direct the
// parameter is written here; otherwise the new value goes out through SetDirty(true).
void IKnobControl::ResetToDefault(bool direct)
{
  IParam* p = Param();
  if (!p) return;
  const double d = p->ToNormalized(p->GetDefault());
  mValue = d;
  mDefaultValue = d;
  mAccumulator = d;
  if (direct) p->Set(p->Constrain(p->GetDefault()));
  SetDirty(true);
}

void IKnobControl::OnMouseDown(float, float, const MouseMod& mod)
{
  // A gesture whose release never arrived is kept now, before the new one starts.
  if (mSavePending) SaveToGlobalSettings();
  mPressed = true;
  if (mod.R) {
    ResetToDefault(true);
  } else if (IParam* p = Param()) {
    // Starts from the parameter rather than the last drag position, so changes made elsewhere in
    // the meantime do not make the knob jump.
    mValue = p->GetNormalized();
    mAccumulator = mValue;
  }
  SaveWhenGestureEnds();
}

void IKnobControl::OnMouseUp(float, float, const MouseMod&)
{
  mPressed = false;
  HostRefresh(*this);
  if (mSavePending) SaveToGlobalSettings();
}

void IKnobControl::OnMouseDrag(float, float, float dx, float dy, const MouseMod& mod)
{
  if (mod.R) {
    ResetToDefault(false);
  } else {
    // A larger gearing means finer control. On a knob 100 high with gearing 4, moving up by 10
    // adds 0.1 / 4 = 0.025; with Ctrl or Shift it adds 0.0025. The vertical span is negative on
    // purpose, so that upward movement raises the value.
    const double g = (mod.C || mod.S) ? mGearing * 10.0 : mGearing;
    const Rect& t = mTargetRect;
    if (mDirection == 0) {
      const double span = t.T - t.B;
      if (span != 0.0 && g != 0.0) mAccumulator += dy / span / g;
    } else {
      const double span = t.R - t.L;
      if (span != 0.0 && g != 0.0) mAccumulator += dx / span / g;
    }
    WriteNormalized(mAccumulator);
  }
  SaveWhenGestureEnds();
}

void IKnobControl::OnMouseWheel(float, float, const MouseMod& mod, float delta)
{
  if (IParam* p = Param()) {
    // Each step begins at the parameter's present value, so what a previous drag left in the
    // accumulator has no effect.
    mAccumulator = p->GetNormalized();
    mAccumulator += delta * ((mod.C || mod.S) ? 0.001 : 0.01);
    WriteNormalized(mAccumulator);
  }
  SaveWhenGestureEnds();
}

void IKnobControl::OnTimerTick()
{
  // The wheel steps of one burst arrive between two ticks; the burst is kept once.
  if (mSavePending && !mPressed) SaveToGlobalSettings();
}

void IKnobControl::OnMouseOut()
{
  // Leaving the knob during a drag does not save; the pressed flag holds that back until release.
  if (mSavePending && !mPressed) SaveToGlobalSettings();
}

// Sets the characters the field accepts and returns the starting text. In relative mode the target
// is subtracted: -20 with a target of -23 opens as "3.0", and ParseEntry adds the target again.
// Other parameter types give an empty text.
std::string IKnobControl::PrepareEntryText()
{
  const IParam* p = Param();
  if (!p) return std::string();
  const bool relative = RelativeNow();
  const int target = relative ? TargetNow() : 0;
  char buffer[64] = "";
  switch (p->Type()) {
    case kTypeDouble:
      SetTextEntryFilter("-0123456789.", false);
      std::snprintf(buffer, sizeof(buffer), "%.1f", std::round((p->Value() - target) * 10.0) / 10.0);
      break;
    case kTypeInt:
      SetTextEntryFilter("-0123456789", false);
      std::snprintf(buffer, sizeof(buffer), "%d", p->Int() - target);
      break;
    case kTypeBool:
      SetTextEntryFilter("01trueTRUEfalseFALSE", false);
      std::snprintf(buffer, sizeof(buffer), "%s", p->Value() >= 0.5 ? "true" : "false");
      break;
    default:
      break;
  }
  return buffer;
}

// Returns false and leaves value untouched when the text does not fit the parameter's type. The
// result is not yet limited to the range; OnTextEntryCompleted does that.
bool IKnobControl::ParseEntry(const char* text, double& value) const
{
  const IParam* p = Param();
  if (!p || !text) return false;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  double v = 0.0;
  switch (p->Type()) {
    case kTypeDouble:
      if (!LeadingDecimal(lower, v)) return false;
      v = std::round(v * 10.0) / 10.0;
      break;
    case kTypeInt: {
      long long i = 0;
      if (!LeadingInteger(lower, i)) return false;
      v = static_cast<double>(i);
      break;
    }
    case kTypeBool:
      if (lower == "true" || lower == "1") v = 1.0;
      else if (lower == "false" || lower == "0") v = 0.0;
      else return false;
      break;
    default:
      v = 0.0;
      break;
  }
  if (RelativeNow()) v += TargetNow();
  value = v;
  return true;
}

// Ctrl, the right button or disabled text entry resets to the default; otherwise the field opens.
// The save at the end also settles one left pending by the first press, while the typed value is
// saved later, on completion.
void IKnobControl::OnMouseDblClick(float, float, const MouseMod& mod)
{
  if (mod.C || mod.R || !mTextEntryEnabled) {
    ResetToDefault(false);
  } else if (Param()) {
    const std::string text = PrepareEntryText();
    OpenTextEntry(mTextStyle, mDrawRect, text);
  }
  SaveToGlobalSettings();
}

void IKnobControl::OnTextEntryCompleted(const char* text)
{
  IParam* p = Param();
  double v = 0.0;
  // Unreadable text leaves the parameter, the display and the settings as they were.
  if (!p || !ParseEntry(text, v)) return;
  p->Set(p->Constrain(v));
  mValue = p->ToNormalized(p->Value());
  SetDirty(true);
  SaveToGlobalSettings();
}

// ---- VKnobBase ----

VKnobBase::VKnobBase(IPlugBase*, const Rect& rect, int paramIdx, double gearing)
    : IKnobControl(rect, paramIdx, gearing)
{
  // OnMouseDblClick passes this style to the text field; a derived knob can replace it before the
  // field opens.
  mTextStyle = TextStyle("OpenSans-SemiBold", 15.0f, Color(255, 29, 31, 35), Color(255, 255, 255, 255),
                         Color(255, 0, 0, 0), 0.0f, kHAlignCenter, kVAlignMiddle);
}
