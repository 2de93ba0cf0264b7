#pragma once
// The editable time-code fields of the export panel (TIME CODE START and END): the bound
// parameter holds seconds; the control shows it as time code in the format TimeCodeFps chooses
// (frames, drop frame, three-digit frames or milliseconds, seconds with a four-digit fraction,
// or samples), limited to the measured time and shifted by the file's time reference when that
// is in use. Each field opens its own text field for typed digits.
//
// TimeCodeFps values outside 0..18 (the parameter ranges -1..1000) are shown and converted as
// 25 frames per second; the parameter is left as it is.
//
// TextEditBase is the look of editable text fields: a pencil that tilts under the pointer and a
// faint highlight that fades in on hover and stays while the text is edited.
//
// Threads: GUI thread only.
#include <cstdint>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/TimecodeConverter.h"

class TextEditBase
{
public:
  TextEditBase(IPlugBase* plug, IControl* owner);
  TextEditBase(const TextEditBase&) = delete;
  TextEditBase& operator=(const TextEditBase&) = delete;

  // Registers the nodes once and (re)applies their ranges and timings; harmless to repeat.
  void AttachAnimations(IPlugBase* plug);
  void DrawHighlight(DrawContext& ctx, const Rect& rect);
  void DrawEditDecoration(DrawContext& ctx, const Rect& rect, double margin);
  // Opens the platform text field for the owner (its filter and maximum length).
  void StartTextEntry(float size, const Rect& rect, const std::string& text);

  // The owner's events.
  void PointerEntered();
  void PointerLeft();
  void Clicked();
  void EntryCompleted();

  AnimationNode& Pencil() { return mPencil; }
  AnimationNode& Hover() { return mHover; }
  AnimationNode& Focus() { return mFocus; }

private:
  AnimationNode mPencil;
  AnimationNode mHover;
  AnimationNode mFocus;
  IControl* mOwner;
};

// Value kinds of TimeCodeFps: 0 frames, 1 drop frame, 2 three-digit frames, 3 seconds with a
// four-digit fraction, 4 samples.
int TimecodeDisplayKind(int fps);
// The rate index the converter uses for a TimeCodeFps value: 0..16 themselves, others 17.
int ConverterRateIndex(int fps);
// The TimeCodeFps value shown: values outside 0..18 count as 2 (25 fps).
int EffectiveTimeCodeFps(double parameterValue);

class TimeCodeControl;

class TimecodeFieldEditor
{
public:
  TimecodeFieldEditor(IPlugBase* plug, TimeCodeControl* owner);
  // Opens the field's text field (digits only) with the maximum length and alignment.
  void StartTextEntry(int maxLength, float size, const Rect& box, const std::string& text, int hAlign);
  // Only while this field's text field is open: closes it and reads a decimal integer
  // (leading blanks and a sign accepted, reading stops at the first other character). False,
  // value unchanged, without digits or outside the 32-bit range.
  bool TakeText(const char* text);

  int64_t value = 0;
  bool editing = false;
  TextEditBase edit;

private:
  TimeCodeControl* mOwner;
};

class TimeCodeControl : public IControl, public GrayOutControl
{
public:
  enum Box { kWhole = 0, kFramesBox, kSep3, kSecondsBox, kSep2, kMinutesBox, kSep1, kHoursBox, kBoxCount };

  TimeCodeControl(IPlugBase* plug, const Rect& rect, int paramIdx);

  void Draw(IGraphics* graphics) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompleted(const char* text) override;

  // Fields from the parameter / the parameter from the fields.
  void ReadParameter();
  void WriteParameter();
  // The bound parameter to 0 / to ElapsedSeconds, handed to every bound control.
  void SetToZero();
  void SetToElapsedTime();

  // The shown text of the fields ("01:02:03:04", "12.3456", "48000").
  std::string ShownText() const;
  int DisplayKind() const;
  const Rect& BoxRect(Box b) const { return mBoxes[b]; }
  TimecodeFieldEditor& Field(Box b);
  void Layout(DrawContext* ctx);

private:
  double Param(int index) const;
  void SetBoundSeconds(double seconds);
  void ClampToElapsed(TimecodeValue& value);
  void ApplyTimeReference(TimecodeValue& value, int sign);
  int SampleRate() const;

  TimecodeConverter mConverter;
  TimecodeFieldEditor mFrames;
  TimecodeFieldEditor mSeconds;
  TimecodeFieldEditor mMinutes;
  TimecodeFieldEditor mHours;
  Rect mBoxes[kBoxCount];
  int32_t mTextSize = 15;
  int32_t mRateParam;
};
