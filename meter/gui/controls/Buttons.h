#pragma once
// The action buttons of the meter window: a labelled button that runs a function given by the
// GUI builder (ButtonGeneric), the view panel's "RESET" that brings the window back to its
// smallest size (ResetWindowSize), and the strip that slides in at the bottom of an open panel
// for six seconds after a setting was stored globally and offers to write it into every saved
// preset (UpdateAllPresetsControl).
//
// Threads: GUI thread only.
#include <functional>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class ButtonGeneric : public IControl, public VKnobDesignVG
{
public:
  using ClickFunction = std::function<void(IControl&)>;
  // textSize is kept for the builder's call; the button always draws at 12.
  ButtonGeneric(IPlugBase* plug, const Rect& rect, int paramIdx, const char* label, ClickFunction onClick,
                int textSize = 12, bool filled = false);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  std::string mLabel;
  int mFontSize = 12;
  bool mFilled;
  ClickFunction mOnClick;
  GrayOutControl mGray;
};

class ResetWindowSize : public IControl, public VKnobDesignVG
{
public:
  ResetWindowSize(IPlugBase* plug, const Rect& rect);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  Rect mButton;  // all zero until the first draw
  GrayOutControl mGray;
};

class UpdateAllPresetsControl : public IControl, public VKnobDesignVG
{
public:
  UpdateAllPresetsControl(IPlugBase* plug, const Rect& rect, int panelParam);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  bool IsHidden() override;
  void Draw(IGraphics* graphics) override;

  bool IsPending() const { return mPending; }
  AnimationNode& Fade() { return mFade; }
  AnimationNode& Timer() { return mTimer; }
  const Rect& ButtonRect() const { return mButton; }

private:
  void Prepare();

  int mPanelParam = -1;
  bool mPending = false;
  Rect mButton;
  Rect mText;
  AnimationNode mFade;
  AnimationNode mTimer;
};
