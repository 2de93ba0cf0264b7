#pragma once
// Panel and tab animations. Pairs of invisible marker controls bracket a run of controls in the
// window's control list: the start marker, attached before the run, changes the drawing state in
// its draw (opacity, and a translation or an offscreen layer); every control drawn after it is
// affected; the end marker, attached after the run, undoes the change. The markers never take
// the mouse (their target rectangles are all zero) and draw nothing themselves.
//
// - StartWindowAnimation / EndWindowAnimation: the settings, view and export panels' opening
//   and closing (fade, slide, and hiding the bracketed controls once closed);
// - StartTabsAnimation / EndTabsAnimation: tab and page changes (slide and fade of the new
//   content).
// The meter's parameter-changed handler starts them.
//
// Threads: GUI thread only.
#include <deque>
#include <memory>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class IPlugBase;

// What both start markers share: the queue of slide nodes (the newest decides the offset), the
// direction of the current slide and the drawing bracket.
class SlideStartMarker : public IControl
{
public:
  // +1: the content moves towards the right; -1 towards the left.
  int GetDirection() const { return mDirection; }
  // The newest slide node's value (1 when it has finished).
  double SlideValue() const;
  size_t SlideCount() const { return mSlides.size(); }
  // The horizontal offset the bracketed controls are drawn with.
  virtual double Offset() const = 0;

  // Pushes a new slide node, starts it, and sets the direction.
  void StartSlide(int direction);
  // Jumps every slide node to its end value.
  void FinishSlides();
  // Advances the slide nodes, drops those that have run their full time (never the newest) and
  // keeps the marker dirty while the newest runs.
  void OnTimerTick() override;
  bool IsDrawnThisFrame() const { return mDrawnThisFrame; }

protected:
  SlideStartMarker(const Rect& drawRect);
  // Saves the state, multiplies the context's opacity and starts the layer (software back end)
  // or shifts the transform (GPU back end).
  void BeginBracket(double opacity);

private:
  friend class SlideEndMarker;
  std::deque<std::unique_ptr<AnimationNode>> mSlides;
  int mDirection = -1;
  bool mDrawnThisFrame = false;
  bool mLayered = false;
};

// What both end markers share: closing the start's bracket.
class SlideEndMarker : public IControl
{
public:
  const SlideStartMarker& Partner() const { return mPartner; }

protected:
  SlideEndMarker(SlideStartMarker& partner, const Rect& drawRect);
  // Paints the layer shifted by the partner's offset (or puts the transform back) and restores
  // the state; resetClip also resets the clip to unlimited first.
  void EndBracket(bool resetClip);
  SlideStartMarker& mPartner;
};

class StartWindowAnimation : public SlideStartMarker
{
public:
  // side 1: a panel at the right edge; -1: at the left edge. rect is widened by 40 on the left
  // and on the right; the fade node is registered with the GUI.
  StartWindowAnimation(IPlugBase* plug, const Rect& rect, int side);
  // Right edge: +1 moves out to the right, -1 comes in from the right; left edge: +1 comes in
  // from the left, -1 moves out to the left; a twentieth of the widened width.
  double Offset() const override;
  void Draw(IGraphics* graphics) override;
  int GetSide() const { return mSide; }
  AnimationNode& Fade() { return mFade; }

private:
  int mSide;
  AnimationNode mFade;
};

class EndWindowAnimation : public SlideEndMarker
{
public:
  EndWindowAnimation(StartWindowAnimation& partner, IPlugBase* plug, const Rect& rect);
  // Clears the captured flags, fades the panel in and makes it visible.
  void BeginOpen();
  // Captures the hidden flag of every bracketed control and fades out; immediate drops the fade
  // and the visibility to 0 at once.
  void BeginClose(bool immediate);
  void SlideRight();
  void SlideLeft();
  // Every slide of the partner jumps to its end.
  void FinishNow();
  // Keeps the bracketed controls' captured hidden flags while closing and hides them all once
  // closed; marks the window dirty when a transition reaches its end.
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Visibility() { return mVisibility; }
  bool IsFullyClosed() const { return mFullyClosed; }

private:
  StartWindowAnimation& mWindowPartner;
  AnimationNode mVisibility;
  std::vector<bool> mCaptured;
  bool mFullyClosed = false;
  bool mFullyOpen = false;
};

class StartTabsAnimation : public SlideStartMarker
{
public:
  StartTabsAnimation(IPlugBase* plug, const Rect& rect);
  // (w / 20)(1 - s), negated for direction +1: the new content comes in from the left (+1) or
  // from the right (-1).
  double Offset() const override;
  // As the window start, with the newest slide value as the opacity (the content fades in while
  // it slides).
  void Draw(IGraphics* graphics) override;
};

class EndTabsAnimation : public SlideEndMarker
{
public:
  EndTabsAnimation(StartTabsAnimation& partner, IPlugBase* plug, const Rect& rect);
  void SlideRight();
  void SlideLeft();
  void Draw(IGraphics* graphics) override;
};

// Jumps a node's running phase to its end value at once.
void JumpToEnd(AnimationNode& node);
