#pragma once
// Modal pop-up windows drawn over the meter: the window is dimmed, a rounded box with a shadow
// holds the pop-up's controls, and a small red close button sits in its top-right corner.
//
// A pop-up owns no controls: VantrelWindowStart is attached before them and draws the overlay
// and the box; every control attached after it up to the matching VantrelWindowEnd belongs to
// the pop-up and is shown, hidden, faded and slid with it; the end restores the drawing state.
// VantrelTransparentWindow is an invisible control that only gives a control group its extent.
//
// Threads: GUI thread only.
#include <functional>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class VantrelWindowStart;
class VantrelWindowEnd;

class VantrelWindowStart : public IControl, public VantrelIGraphicsGlobal
{
public:
  using CloseCallback = std::function<void(IControl*)>;

  // Over rect (its target rectangle places the box); the second form binds a parameter that
  // opens the pop-up while it is 0.5 or more.
  VantrelWindowStart(const Rect& rect, CloseCallback callback);
  VantrelWindowStart(const Rect& rect, int paramIdx, CloseCallback callback);

  void OnInit() override;
  // Animates instead of hiding: hidden starts the closing fade, shown the opening one. The
  // start's own hidden flag follows the open value in the tick.
  void SetHidden(bool hidden) override;
  // Fully open (above 0.999): the pop-up takes every click and hover in the window.
  bool IsHit(float x, float y) override;
  void OnTimerTick() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  int GetFirst() const { return mFirst; }
  int GetLast() const { return mLast; }
  const Rect& GetBox() const { return mBox; }
  const Rect& GetCloseArea() const { return mCloseArea; }
  AnimationNode& Open() { return mOpen; }
  AnimationNode& CloseHover() { return mCloseHover; }
  AnimationNode& Theme() { return mTheme; }
  float margin = 40.0f;

private:
  friend class VantrelWindowEnd;
  void SetOwnHidden(bool hidden);

  int mFirst = -1;
  int mLast = -1;
  bool mDrawnThisFrame = false;
  Rect mBox;
  Rect mCloseArea;
  CloseCallback mCallback;
  AnimationNode mOpen;
  AnimationNode mCloseHover;
  AnimationNode mTheme;
};

class VantrelWindowEnd : public IControl, public VantrelIGraphicsGlobal
{
public:
  explicit VantrelWindowEnd(const Rect& rect);
  // Pairs with the nearest start below it in the control list (index 0 is never examined).
  void OnInit() override;
  // The end's hidden flag never changes.
  void SetHidden(bool) override {}
  // Empties its own target rectangle, so it never takes the mouse; stays out of painting while
  // there is no shown start to close.
  void OnTimerTick() override;
  // Closes the bracket of a start drawn in this frame; nothing when unpaired.
  void Draw(IGraphics* graphics) override;
  VantrelWindowStart* GetStart() const { return mStart; }

private:
  int mOwnIndex = -1;
  int mStartIndex = -1;
  VantrelWindowStart* mStart = nullptr;
};

class VantrelTransparentWindow : public IControl
{
public:
  explicit VantrelTransparentWindow(const Rect& rect) : IControl(rect, -1) {}
  // Draws nothing; after its first draw it never takes the mouse.
  void Draw(IGraphics*) override { mTargetRect = Rect(); }
};
