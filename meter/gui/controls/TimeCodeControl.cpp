/*
 * Shows a parameter held in seconds as timecode, as seconds with four decimals or as a sample
 * count, and lets each number be edited in place. Draw runs ReadParameter to turn the seconds into
 * the four field values, then Layout to place the boxes that the mouse handlers test. A click
 * opens a text entry on one field; on completion the fields are read afresh, the edited one takes
 * the text, and WriteParameter turns them back into seconds. Reading limits the time to the
 * elapsed time and then adds the file's time reference; writing undoes this in reverse order.
 */
#include "meter/gui/controls/TimeCodeControl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

void Setup(AnimationNode& node, IControl* owner, IPlugBase* plug, double from, double to, double in, double out)
{
  // Attaches once, so repeated calls are harmless and only renew the settings below. The given
  // plug-in goes before the owner's own.
  if (!node.IsAttached() && owner) node.Attach(owner, plug ? plug : owner->GetPlug(), false);
  node.SetRange(from, to);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

// Right and bottom edges are excluded, so boxes that touch never both claim a point. An empty box
// contains nothing, which disables the fields that the current format lacks.
bool Contains(const Rect& r, float x, float y)
{
  const bool empty = r.W() <= 0 || r.H() <= 0;
  return !empty && x >= r.L && x < r.R && y >= r.T && y < r.B;
}

}  // namespace

// ---- Text-entry decoration ----

TextEditBase::TextEditBase(IPlugBase* plug, IControl* owner) : mOwner(owner) { AttachAnimations(plug); }

void TextEditBase::AttachAnimations(IPlugBase* plug)
{
  if (!mOwner) return;
  // Without a graphics object yet the nodes are registered at the first draw.
  IPlugBase* p = plug ? plug : mOwner->GetPlug();
  // Returns quietly while there is no window. Draw and the mouse handlers call this again, so the
  // nodes are attached as soon as one exists.
  if (!mOwner->GetGUI() && !(p && p->GetGUI())) return;
  // The pencil's range is the angle DrawEditDecoration rotates by; the other two are opacities of
  // at most 0.1.
  Setup(mPencil, mOwner, p, 0.3926, 0.589, 0.3, 0.6);
  Setup(mHover, mOwner, p, 0.0, 0.1, 0.3, 0.6);
  Setup(mFocus, mOwner, p, 0.0, 0.1, 0.0, 0.6);
}

void TextEditBase::PointerEntered()
{
  StartInIfOut(mPencil);
  StartInIfOut(mHover);
}

void TextEditBase::PointerLeft()
{
  StartOutIfIn(mPencil);
  StartOutIfIn(mHover);
}

void TextEditBase::Clicked()
{
  // The focus highlight has no in time: it shows at once, also while the entry holds the ticks.
  StartInIfOut(mFocus);
  JumpToEnd(mFocus);
}
void TextEditBase::EntryCompleted() { StartOutIfIn(mFocus); }

void TextEditBase::DrawHighlight(DrawContext& ctx, const Rect& rect)
{
  // Takes the larger value instead of the sum, so a focused field under the pointer is no brighter
  // than 0.1.
  const double opacity = std::max(static_cast<float>(mHover.GetValue()), static_cast<float>(mFocus.GetValue()));
  ctx.NewPath();
  ctx.RoundedRectangle(rect.L, rect.T, rect.W(), rect.H(), 2, 2, 2, 2);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, opacity);
  ctx.Fill();
}

void TextEditBase::DrawEditDecoration(DrawContext& ctx, const Rect& rect, double margin)
{
  const double h = rect.H(), cy = (rect.T + rect.B) / 2.0, s = h / 3.0, R = rect.R;
  ctx.Save();
  // Moves the origin to the middle of the pencil, turns, and moves back, so it tilts in place.
  ctx.Translate(R - 4.5, cy);
  vtrdraw::Rotate(ctx, mPencil.GetValue());
  ctx.Translate(-(R - 4.5), -cy);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
  ctx.NewPath();
  // With a height of 30, s is 10: the body runs from 5 above the middle to 5 below, and the tip
  // from 6.5 to 9 below.
  ctx.RoundedRectangle(R - 6, cy - s / 2, 3, s, 1, 1, 1, 1);
  ctx.Fill();
  ctx.NewPath();
  ctx.MoveTo(R - 6, cy + s / 2 + 1.5);
  ctx.LineTo(R - 4.5, cy + s / 2 + 1.5 + s / 4);
  ctx.LineTo(R - 3, cy + s / 2 + 1.5);
  ctx.ClosePath();
  ctx.Fill();
  ctx.Restore();
  // Comes after Restore, or the highlight would be tilted as well.
  DrawHighlight(ctx, Rect(static_cast<float>(rect.L - margin), rect.T, static_cast<float>(rect.R + margin), rect.B));
}

void TextEditBase::StartTextEntry(float size, const Rect& rect, const std::string& text)
{
  if (!mOwner) return;
  const TextStyle style("OpenSans-SemiBold", size, Color(255, 29, 31, 35), Color(255, 255, 255, 255), Color(255, 0, 0, 0),
                        0.0f, kHAlignLeft, kVAlignMiddle);
  mOwner->SetTextStyle(style);
  if (IGraphics* gui = mOwner->GetGUI()) gui->CreateTextEntry(mOwner, style, rect, mOwner->GetTextEntryLength(), text.c_str());
  mOwner->SetDirty(false);
}

// ---- Kinds ----

int EffectiveTimeCodeFps(double v)
{
  // Values that are not finite or lie outside 0 to 18 fall back to 2, and the range is tested
  // before the cast to int. 18.9 becomes 18, while 19 becomes 2.
  if (!std::isfinite(v)) return 2;
  const double t = std::trunc(v);
  return (t < 0 || t > 18) ? 2 : static_cast<int>(t);
}

// Kinds 0 to 2 show four fields: 1 puts a semicolon before the frames, and 2 gives the frames
// three digits. Kind 3 is seconds with four decimals, kind 4 a single sample count.
int TimecodeDisplayKind(int fps)
{
  if (fps == 4 || fps == 10) return 1;
  if (fps == 15 || fps == 16) return 2;
  if (fps == 17) return 3;
  if (fps == 18) return 4;
  return 0;
}

// Index 17 goes with a rate that the caller sets itself, here the sample rate, instead of one
// looked up by index.
int ConverterRateIndex(int fps) { return (fps >= 0 && fps <= 16) ? fps : 17; }

// ---- One field ----

TimecodeFieldEditor::TimecodeFieldEditor(IPlugBase* plug, TimeCodeControl* owner) : edit(plug, owner), mOwner(owner) {}

void TimecodeFieldEditor::StartTextEntry(int maxLength, float size, const Rect& box, const std::string& text, int hAlign)
{
  if (!mOwner) return;
  // Marks this field as the one that takes the next completed text; TakeText ignores it otherwise.
  editing = true;
  mOwner->SetTextEntryLength(maxLength);
  const TextStyle style("OpenSans-SemiBold", size, Color(255, 250, 250, 250), Color(255, 128, 137, 143),
                        Color(255, 250, 250, 250), 0.0f, hAlign, kVAlignMiddle);
  mOwner->SetTextStyle(style);
  if (IGraphics* gui = mOwner->GetGUI()) gui->CreateTextEntry(mOwner, style, box, maxLength, text.c_str());
  mOwner->SetDirty(false);
}

// Accepts leading blanks, a sign and digits, and ignores what follows: " 12ab" gives 12. Any
// refusal returns false and leaves value as it was.
bool TimecodeFieldEditor::TakeText(const char* text)
{
  if (!editing) return false;
  // Cleared before the text is examined, so a refused entry ends the edit too.
  editing = false;
  edit.EntryCompleted();
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = p;
  if (*digits == '-' || *digits == '+') ++digits;
  // strtoll returns 0 both for "0" and for text without a number, so the digit has to be checked
  // first.
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(p, nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  value = v;
  return true;
}

// ---- The control ----

TimeCodeControl::TimeCodeControl(IPlugBase* plug, const Rect& rect, int paramIdx)
    : IControl(rect, paramIdx),
      mFrames(plug, this),
      mSeconds(plug, this),
      mMinutes(plug, this),
      mHours(plug, this),
      mRateParam(TimeCodeFps)
{
  mDblAsSingleClick = true;
  SetTextEntryFilter("0123456789", false);
  for (Rect& b : mBoxes) b = Rect(0, 0, 0, 0);
}

// Meant for the four field boxes only; any other box ends up at the hours.
TimecodeFieldEditor& TimeCodeControl::Field(Box b)
{
  switch (b) {
    case kFramesBox: return mFrames;
    case kSecondsBox: return mSeconds;
    case kMinutesBox: return mMinutes;
    default: return mHours;
  }
}

// A missing plug-in or parameter reads as 0.0, which is why the sample rate is tested before it is
// used as a divisor.
double TimeCodeControl::Param(int index) const
{
  const IParam* p = mPlug ? mPlug->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

int TimeCodeControl::SampleRate() const { return static_cast<int>(Param(ParameterIndex::SampleRate)); }

int TimeCodeControl::DisplayKind() const { return TimecodeDisplayKind(EffectiveTimeCodeFps(Param(mRateParam))); }

void TimeCodeControl::ClampToElapsed(TimecodeValue& value)
{
  // The measured time, reduced to whole microseconds and to 24 hours, in the value's frames.
  TimecodeValue fine;
  fine.rate = TimecodeConverter::kFineRate;
  fine.rateIndex = 17;
  fine.wrap = value.wrap;
  TimecodeConverter::TimecodeFramesFromSeconds(fine, Param(ElapsedSeconds));
  // Copying value gives the limit the same rate and wrap setting, so the two frame counts can be
  // compared.
  TimecodeValue limit = value;
  TimecodeConverter::TimecodeFramesFromSeconds(limit, TimecodeConverter::TimecodeFramesToSeconds(fine));
  // At 25 frames per second with 10 seconds measured the limit is 250: a count of 300 becomes 250,
  // and -5, possible after subtracting the time reference, becomes 0. The fields are then rebuilt
  // from the corrected count.
  value.frameCount = std::max<int64_t>(std::min(value.frameCount, limit.frameCount), 0);
  TimecodeConverter::TimecodeFromFrames(value);
}

// Shifts the value by the file's start time: sign +1 for display, -1 for storing. Nothing changes
// when the option is off, the offset is not positive or the sample rate is unknown.
void TimeCodeControl::ApplyTimeReference(TimecodeValue& value, int sign)
{
  const double offset = Param(TimeCodeOffset);
  if (Param(BwfTimeReferenceFromFile) < 0.5 || !(offset > 0.0)) return;
  const int sr = SampleRate();
  if (sr < 1) return;
  // The small addition makes up for rounding errors in the product: 4799.9999999 still counts as
  // 4800 samples.
  const int64_t samples = static_cast<int64_t>(std::trunc(sr * offset + 0.000001));
  int64_t frames = samples;
  // With index 17 the frames are samples already. Other rates need a conversion through seconds,
  // reduced to one day: an offset of 90000 seconds counts as 3600.
  if (value.rateIndex != 17) {
    TimecodeValue shift = value;
    TimecodeConverter::TimecodeFramesFromSeconds(shift, std::fmod(static_cast<double>(samples) / sr, 86400.0));
    frames = shift.frameCount;
  }
  value.frameCount += sign * frames;
  TimecodeConverter::TimecodeFromFrames(value);
}

void TimeCodeControl::ReadParameter()
{
  const double v = Param(mParamIdx);
  const int fps = EffectiveTimeCodeFps(Param(mRateParam));
  const int kind = TimecodeDisplayKind(fps);
  TimecodeValue& value = mConverter.Current();
  if (kind <= 2) {
    const int ri = ConverterRateIndex(fps);
    // Rate, index and wrap have to be in place before the conversion, because the frame count
    // depends on them.
    value.rate = TimecodeFrameRate(ri);
    value.rateIndex = ri;
    value.wrap = true;
    TimecodeConverter::TimecodeFramesFromSeconds(value, v);
    TimecodeConverter::TimecodeFromFrames(value);
    // The limit applies to the bare time. After the reference is added, the shown time may rightly
    // exceed the elapsed time.
    ClampToElapsed(value);
    ApplyTimeReference(value, +1);
    mHours.value = value.hours;
    mMinutes.value = value.minutes;
    mSeconds.value = value.seconds;
    mFrames.value = value.frames;
    return;
  }
  const int sr = SampleRate();
  value.rate = sr;
  value.rateIndex = 17;
  value.wrap = true;
  TimecodeConverter::TimecodeFramesFromSeconds(value, v);
  TimecodeConverter::TimecodeFromFrames(value);
  ClampToElapsed(value);
  ApplyTimeReference(value, +1);
  const double s = TimecodeConverter::TimecodeFramesToSeconds(value);
  mHours.value = mMinutes.value = 0;
  if (kind == 3) {
    // Rounds the whole time before splitting it, so a carry reaches the seconds: 1.99996 gives
    // 20000, shown as 2.0000. 12.34567 gives 12 and 3457.
    const int64_t tenThousandths = std::llround(s * 10000.0);
    mSeconds.value = tenThousandths / 10000;
    mFrames.value = tenThousandths % 10000;
  } else {
    mSeconds.value = 0;
    // The frames field holds the entire time in samples here; the other three stay 0.
    mFrames.value = static_cast<int64_t>(std::trunc(s * sr));
  }
}

void TimeCodeControl::WriteParameter()
{
  const int fps = EffectiveTimeCodeFps(Param(mRateParam));
  const int kind = TimecodeDisplayKind(fps);
  TimecodeValue& value = mConverter.Current();
  if (kind <= 2) {
    mConverter.TimecodeToFrames(ConverterRateIndex(fps), mHours.value, mMinutes.value, mSeconds.value, mFrames.value);
  } else {
    const int sr = SampleRate();
    double s = 0.0;
    // The second field counts ten-thousandths, so typing 5 there means 0.0005 and not 0.5.
    if (kind == 3) s = static_cast<double>(mSeconds.value) + static_cast<double>(mFrames.value) / 10000.0;
    else if (sr >= 1) s = static_cast<double>(mFrames.value) / sr;
    value.rate = sr;
    value.rateIndex = 17;
    value.wrap = true;
    TimecodeConverter::TimecodeFramesFromSeconds(value, s);
    TimecodeConverter::TimecodeFromFrames(value);
  }
  // The reference comes off first, so the limit below again works on the bare time, as in
  // ReadParameter. The other way round, a shown time with a large offset would be cut to the
  // elapsed time.
  ApplyTimeReference(value, -1);
  ClampToElapsed(value);
  SetBoundSeconds(TimecodeConverter::TimecodeFramesToSeconds(value));
}

void TimeCodeControl::SetBoundSeconds(double seconds)
{
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  // The value is constrained first, and the normalized value passed to the window's controls is
  // read back from the parameter, so both agree.
  p->Set(p->Constrain(seconds));
  if (mGraphics) mGraphics->SetControlsFromGui(mParamIdx, p->GetNormalized());
}

// Both shortcuts bypass the fields, so neither the time reference nor rounding to frames plays a
// part.
void TimeCodeControl::SetToZero() { SetBoundSeconds(0.0); }
void TimeCodeControl::SetToElapsedTime() { SetBoundSeconds(Param(ElapsedSeconds)); }

// Uses the field values of the last ReadParameter and builds the same text as Draw, so a change of
// format has to be made in both. Examples are 01:02:03:04, 12.0345 and a plain sample count.
std::string TimeCodeControl::ShownText() const
{
  const int fps = EffectiveTimeCodeFps(Param(mRateParam));
  const int kind = TimecodeDisplayKind(fps);
  if (kind == 3) return std::to_string(mSeconds.value) + "." + PadNumber(mFrames.value, 4);
  if (kind == 4) return std::to_string(mFrames.value);
  const std::string sep3 = kind == 1 ? ";" : (kind == 2 && fps == 16) ? "." : ":";
  return PadNumber(mHours.value, 2) + ":" + PadNumber(mMinutes.value, 2) + ":" + PadNumber(mSeconds.value, 2) + sep3 +
         PadNumber(mFrames.value, kind == 2 ? 3 : 2);
}

void TimeCodeControl::Layout(DrawContext* ctx)
{
  // Boxes not set again below stay empty, so fields missing from the current format take no click
  // and get no highlight.
  for (Rect& b : mBoxes) b = Rect(0, 0, 0, 0);
  const float L = mDrawRect.L, T = mDrawRect.T, R = mDrawRect.R, B = mDrawRect.B, h = B - T, cy = (T + B) / 2;
  const float top = cy - 0.4f * h, bottom = cy + 0.4f * h;
  // "00" and "0000" measured at the drawn size, so the boxes match the digits.
  double w00 = 16.0, w4 = 32.0;
  if (ctx && ApplyFont(ctx)) {
    SetFontSize(ctx, mTextSize);
    ::TextExtents e;
    TextExtents(ctx, "00", e);
    w00 = e.xAdvance;
    TextExtents(ctx, "0000", e);
    w4 = e.xAdvance;
  }
  mBoxes[kWhole] = mDrawRect;
  const int kind = DisplayKind();
  if (kind <= 2) {
    // Each field is centred in its own quarter. With a width of 200 and "00" measuring 20, the
    // hours box is 26 wide and runs from 12 to 38.
    const float q = (R - L) / 4;
    auto box = [&](int i, double width) {
      const float c = L + (i + 0.5f) * q;
      return Rect(static_cast<float>(c - width / 2), top, static_cast<float>(c + width / 2), bottom);
    };
    mBoxes[kHoursBox] = box(0, 1.3 * w00);
    mBoxes[kMinutesBox] = box(1, 1.3 * w00);
    mBoxes[kSecondsBox] = box(2, 1.3 * w00);
    // Three-digit frames need a box wider by another factor of 1.3, hence 1.69.
    mBoxes[kFramesBox] = box(3, (kind == 2 ? 1.69 : 1.3) * w00);
    mBoxes[kSep1] = Rect(mBoxes[kHoursBox].R, T, mBoxes[kMinutesBox].L, B);
    mBoxes[kSep2] = Rect(mBoxes[kMinutesBox].R, T, mBoxes[kSecondsBox].L, B);
    mBoxes[kSep3] = Rect(mBoxes[kSecondsBox].R, T, mBoxes[kFramesBox].L, B);
  } else if (kind == 3) {
    const float cx = (L + R) / 2;
    // Leaves a gap of a fifth of the "0000" width around the centre for the point. Seconds end at
    // its left edge and decimals start at its right; with w4 = 40 the decimals box runs from 4 to
    // 49 right of the centre.
    mBoxes[kSecondsBox] = Rect(L, top, static_cast<float>(cx - w4 / 10), bottom);
    mBoxes[kFramesBox] = Rect(static_cast<float>(cx + w4 / 10), top, static_cast<float>(cx + 1.1 * w4 + 5), bottom);
    mBoxes[kSep3] = Rect(mBoxes[kSecondsBox].R, T, mBoxes[kFramesBox].L, B);
  } else {
    mBoxes[kFramesBox] = Rect(L, top, R, bottom);
  }
}

void TimeCodeControl::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  // The fade returned here goes back to EndGrayOut at the end, so there must be no return between
  // the two calls.
  const double fade = UpdateGrayOut(*this, ctx);
  ReadParameter();
  for (TimecodeFieldEditor* f : {&mFrames, &mSeconds, &mMinutes, &mHours}) f->edit.AttachAnimations(mPlug);
  Layout(&ctx);
  ctx.NewPath();
  ctx.RoundedRectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H(), 5, 5, 5, 5);
  ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
  ctx.Fill();
  const Color white(255, 250, 250, 250);
  const int fps = EffectiveTimeCodeFps(Param(mRateParam));
  const int kind = TimecodeDisplayKind(fps);
  if (kind <= 2) {
    DrawText(&ctx, PadNumber(mHours.value, 2), mTextSize, white, mBoxes[kHoursBox], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, PadNumber(mMinutes.value, 2), mTextSize, white, mBoxes[kMinutesBox], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, PadNumber(mSeconds.value, 2), mTextSize, white, mBoxes[kSecondsBox], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, PadNumber(mFrames.value, kind == 2 ? 3 : 2), mTextSize, white, mBoxes[kFramesBox], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, ":", mTextSize, white, mBoxes[kSep1], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, ":", mTextSize, white, mBoxes[kSep2], kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, kind == 1 ? ";" : (kind == 2 && fps == 16) ? "." : ":", mTextSize, white, mBoxes[kSep3], kHAlignCenter, kVAlignMiddle);
  } else if (kind == 3) {
    DrawText(&ctx, std::to_string(mSeconds.value), mTextSize, white, mBoxes[kSecondsBox], kHAlignRight, kVAlignMiddle);
    DrawText(&ctx, PadNumber(mFrames.value, 4), mTextSize, white, mBoxes[kFramesBox], kHAlignLeft, kVAlignMiddle);
    DrawText(&ctx, ".", mTextSize, white, mBoxes[kSep3], kHAlignCenter, kVAlignMiddle);
  } else {
    DrawText(&ctx, std::to_string(mFrames.value), mTextSize, white, mBoxes[kFramesBox], kHAlignCenter, kVAlignMiddle);
  }
  for (Box b : {kFramesBox, kSecondsBox, kMinutesBox, kHoursBox})
    if (mBoxes[b].W() > 0) Field(b).edit.DrawHighlight(ctx, mBoxes[b]);
  EndGrayOut(ctx, fade);
}

void TimeCodeControl::OnMouseDown(float x, float y, const MouseMod& mod)
{
  if (!mod.L) return;
  const int kind = DisplayKind();
  // A field whose entry was cancelled takes no later text.
  for (TimecodeFieldEditor* f : {&mFrames, &mSeconds, &mMinutes, &mHours}) f->editing = false;
  for (Box b : {kFramesBox, kSecondsBox, kMinutesBox, kHoursBox}) {
    if (!Contains(mBoxes[b], x, y)) continue;
    TimecodeFieldEditor& f = Field(b);
    f.edit.AttachAnimations(mPlug);
    f.edit.Clicked();
    // Two centred digits suit the four-field formats; the tests below adjust length, alignment and
    // text for the rest.
    int length = 2, align = kHAlignCenter;
    std::string text = PadNumber(f.value, 2);
    if (b == kFramesBox && kind == 2) length = 3;
    if (kind == 3) {
      if (b == kSecondsBox) { length = 8; align = kHAlignRight; text = std::to_string(f.value); }
      else { length = 4; text = PadNumber(f.value, 4); }
    } else if (kind == 4) {
      length = 15;
      text = std::to_string(f.value);
    }
    f.StartTextEntry(length, static_cast<float>(mTextSize), mBoxes[b], text, align);
    // One click opens at most one entry, so a single field is in the editing state.
    break;
  }
  SetDirty(false);
}

void TimeCodeControl::OnMouseOver(float x, float y, const MouseMod&)
{
  if (mGraphics) mGraphics->SetMouseCursor(kCursorIBeam);
  for (Box b : {kFramesBox, kSecondsBox, kMinutesBox, kHoursBox}) {
    TimecodeFieldEditor& f = Field(b);
    f.edit.AttachAnimations(mPlug);
    // The other fields are told that the pointer left, so moving straight from one box to the next
    // ends the first highlight.
    if (Contains(mBoxes[b], x, y)) f.edit.PointerEntered();
    else f.edit.PointerLeft();
  }
}

void TimeCodeControl::OnMouseOut()
{
  if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
  for (Box b : {kFramesBox, kSecondsBox, kMinutesBox, kHoursBox}) {
    Field(b).edit.AttachAnimations(mPlug);
    Field(b).edit.PointerLeft();
  }
}

void TimeCodeControl::OnTextEntryCompleted(const char* text)
{
  // Has to come before TakeText, as it overwrites the four fields; the three that were not edited
  // get their current values from it. If the parameter is 65 seconds and 10 is typed into the
  // seconds field, 00:01:05:00 becomes 00:01:10:00 and 70 is stored, provided that much time has
  // elapsed and no reference applies. Refused text leaves the numbers just read, and those are
  // written back.
  ReadParameter();
  for (TimecodeFieldEditor* f : {&mFrames, &mSeconds, &mMinutes, &mHours}) f->TakeText(text);
  WriteParameter();
  SetDirty(false);
}
