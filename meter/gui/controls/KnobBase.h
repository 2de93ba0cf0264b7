#pragma once
// The behaviour every knob of the meter window shares: vertical drag with a gearing (ten times
// finer with Ctrl or Shift), the wheel, reset to the default (right click, Ctrl+double-click),
// a typed value after a double-click (filtered by parameter type, optionally relative to the
// loudness target), and keeping each accepted edit in the global settings.
//
// A gesture writes "Settings-Global" once, when it ends: a press with its drags on release, a
// burst of wheel steps at the next GUI tick, a double-click or a committed entry at once. The
// file then holds what a write after every single step would have left.
//
// GrayOutControl is the gray-out fade of knobs and time-code controls.
//
// Threads: GUI thread only; parameter values are exchanged atomically.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class DrawContext;
class IParam;

// The gray-out fade: 0 normal, 1 fully gray (no colour, 70 % brightness).
class GrayOutControl
{
public:
  GrayOutControl() = default;
  GrayOutControl(const GrayOutControl&) = delete;
  GrayOutControl& operator=(const GrayOutControl&) = delete;

  // At the start of a draw: attaches the node (once), follows the control's grayed flag and,
  // while the fade is above 0.01, dims the context's top drawing state. Returns the fade value.
  double UpdateGrayOut(IControl& control, DrawContext& ctx);
  // After the draw: saturation and brightness back to 1 when UpdateGrayOut dimmed them.
  static void EndGrayOut(DrawContext& ctx, double fade);
  AnimationNode& GrayOutNode() { return mGrayOut; }

private:
  AnimationNode mGrayOut;
};

// Dims the context's top drawing state as a grayed control is drawn (fade 0..1).
void DimDrawState(DrawContext& ctx, double fade);

// Opens the platform text field for an owner control.
class ParamEditBase
{
public:
  explicit ParamEditBase(IControl* owner) : mEditOwner(owner) {}
  virtual ~ParamEditBase() = default;
  // Copies style into the owner's text style, asks the GUI for a text field over rect with the
  // owner's maximum entry length and text, and marks the owner dirty without a push.
  void OpenTextEntry(const TextStyle& style, const Rect& rect, const std::string& text);

protected:
  IControl* mEditOwner;
};

class IKnobControl : public IControl, public ParamEditBase
{
public:
  IKnobControl(const Rect& rect, int paramIdx, double gearing);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseDblClick(float x, float y, const MouseMod& mod) override;
  void OnTextEntryCompleted(const char* text) override;
  void OnTimerTick() override;
  void OnMouseOut() override;

  double GetGearing() const { return mGearing; }
  double GetAccumulator() const { return mAccumulator; }
  void SetTextEntryEnabled(bool on) { mTextEntryEnabled = on; }
  void SetRelativeEntry(bool on) { mRelativeEntry = on; }
  bool GetRelativeEntry() const { return mRelativeEntry; }

  // The text a double-click opens the field with (and sets the filter for the parameter type).
  std::string PrepareEntryText();
  // Parses a committed entry for the bound parameter; false (value untouched) when it does not
  // read. The result is plain (target added for relative entries), not yet constrained.
  bool ParseEntry(const char* text, double& value) const;

  // Keeps the bound parameter in "Settings-Global" now (nothing for an excluded parameter).
  void SaveToGlobalSettings();

protected:
  IParam* Param() const;
  // Stores Constrain(FromNormalized(x)), takes the stored value back as the control value and
  // pushes it to the plug-in.
  void WriteNormalized(double x);
  // The normalised default becomes the value, the default and the accumulator; direct also
  // stores it before the push.
  void ResetToDefault(bool direct);
  // Relative entry is on: the flag set and RelativeScale on.
  bool RelativeNow() const;
  int TargetNow() const;
  // Marks the parameter for saving when the gesture ends.
  void SaveWhenGestureEnds() { mSavePending = true; }

  int mDirection = 0;  // 0 vertical, 1 horizontal
  double mGearing;
  double mAccumulator = 0.0;  // unclamped drag position
  bool mTextEntryEnabled = true;
  bool mRelativeEntry = false;
  bool mSavePending = false;
  bool mPressed = false;
  bool mSaveFailureShown = false;
};

// The base of the meter's knobs: their text style (OpenSans-SemiBold 15, centred) and the host
// display refresh at the end of a press.
class VKnobBase : public IKnobControl
{
public:
  VKnobBase(IPlugBase* plug, const Rect& rect, int paramIdx, double gearing);
};

// Asks the host to refresh its display of the plug-in (the end of a press).
void HostRefresh(IControl& control);

// "Settings-Global" keeps the parameter's current value unless it is excluded; a failed write is
// reported once per control (failureShown).
void SaveParamToGlobalSettings(IControl& control, int paramIdx, bool* failureShown = nullptr);
