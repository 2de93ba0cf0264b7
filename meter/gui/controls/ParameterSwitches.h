#pragma once
// One-click switches of a bool parameter: the round letter buttons under the loudness graph
// (DisplaySwitch), the sliding on/off switch of the panels (MaterialDesignSwitch), the pill text
// button (ToogleButton) and the tab at the top edge that hides the top and bottom bars
// (HideTopBottomBarsButton). A click writes the parameter through the GUI, so every control
// bound to it, the plug-in and the host follow; the letter buttons and the slide switch keep the
// new value in the global settings. Their looks follow the parameter, not the click.
//
// Threads: GUI thread only.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VKnobDesignVG.h"

// The toggle of all four: 0 when the control value is above 0.5, else 1, stored constrained
// and handed to every bound control through the GUI; the control is marked dirty.
void ToggleThroughGui(IControl& control);

class DisplaySwitch : public IControl
{
public:
  DisplaySwitch(IPlugBase* plug, const Rect& rect, int paramIdx, const char* label);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& OnNode() { return mOn; }

private:
  std::string mLabel;
  AnimationNode mHover;
  AnimationNode mOn;
};

class MaterialDesignSwitch : public IControl
{
public:
  MaterialDesignSwitch(IPlugBase* plug, const Rect& rect, int paramIdx);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& KnobNode() { return mKnob; }
  AnimationNode& FillNode() { return mFill; }
  AnimationNode& GrayNode() { return mGray; }

private:
  void Prepare();
  AnimationNode mKnob;
  AnimationNode mFill;
  AnimationNode mHover;
  AnimationNode mGray;
};

class ToogleButton : public IControl
{
public:
  ToogleButton(IPlugBase* plug, const Rect& rect, int paramIdx, const char* label, bool inverted);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& OnNode() { return mOn; }

private:
  std::string mLabel;
  bool mInverted;
  AnimationNode mHover;
  AnimationNode mOn;
  AnimationNode mGray;
};

class HideTopBottomBarsButton : public IControl, public VKnobDesignVG
{
public:
  HideTopBottomBarsButton(IPlugBase* plug, const Rect& rect);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  AnimationNode mTheme;
};
