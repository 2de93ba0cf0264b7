#pragma once
// The tooltip bar along the bottom of the window (the meter shows no floating bubbles): at every
// pointer move it looks up the control under the pointer and shows that control's tooltip,
// fading it in and out and scrolling a text that is too long for the bar.
//
// Threads: GUI thread only.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class IGraphics;
class IPlugBase;

class ToolTipControl : public IControl
{
public:
  ToolTipControl(IPlugBase* plug, const Rect& rect);

  // The tooltip for (x, y): from the last control down to index 1 (the background is never
  // asked), the first that is not hidden and is hit gives its tooltip, even an empty one; no
  // such control gives the empty text.
  static std::string LookUp(IGraphics& graphics, float x, float y);

  void OnInit() override;
  // Every pointer move anywhere in the window: a different text replaces the shown one and the
  // fade is reversed.
  void OnMouseOverAnywhere(float x, float y, const MouseMod& mod) override;
  // The pointer left the window: the text becomes empty and the bar is drawn again without it.
  void OnMouseOutAnywhere() override;
  // Bar, top line and text; a new text is measured once and scrolls (after a 1 s pause, 50
  // units per second) when it is wider than the bar.
  void Draw(IGraphics* graphics) override;

  const std::string& GetText() const { return mText; }
  float GetOverflow() const { return mOverflow; }
  AnimationNode& Fade() { return mFade; }
  AnimationNode& Scroll() { return mScroll; }

private:
  std::string mText;
  bool mTextChanged = false;
  float mOverflow = 0.0f;
  AnimationNode mFade;
  AnimationNode mScroll;
};
