#pragma once
// Makes one inner control vertically scrollable inside a fixed view: the inner control is drawn
// shifted by the scroll offset and clipped to the view, a thin scroll bar appears at the right
// edge when the content is taller than the view, and thumb drags, clicks on the bar and the
// mouse wheel move it. Only the container is attached to the GUI; it passes every event on to
// the inner control, whose pointer coordinates stay unchanged (its rectangles are shifted only
// while it draws).
//
// Threads: GUI thread only.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class PageScrollControl;

// An inner control that wants to know its container (to map the pointer to its scrolled items).
class ScrollContainerClient
{
public:
  virtual ~ScrollContainerClient() = default;
  virtual void SetScrollContainer(PageScrollControl* container) = 0;
};

class PageScrollControl : public IControl, public VantrelIGraphicsGlobal
{
public:
  // inner is owned by the container's creator and must outlive the container's use of it.
  PageScrollControl(const Rect& rect, IControl& inner, double wheelStep = 10.0);

  // Attaches the inner control first (its own clipping off: the container's view clips it),
  // then the container itself.
  void AttachToPlug(IPlugBase* plug) override;
  void OnInit() override;
  // The rectangle operations move the inner control's matching rectangles by the same offset.
  void SetDrawRect(const Rect& rect) override;
  void SetTargetRect(const Rect& rect) override;
  void SetTargetAndDrawRects(const Rect& rect) override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const MouseMod& mod) override;
  void OnFileDragOver(float x, float y) override;
  void OnFileDragLeave() override;
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<int32_t>& isDirectory) override;
  void OnTimerTick() override;
  bool IsDirty() override;
  // Hands the shared stack on to the inner control when it has the mix-in too.
  void SetStateStack(GlobalDrawingStateStack* stack) override;
  void Draw(IGraphics* graphics) override;

  // ---- State ----
  IControl& Inner() { return mInner; }
  const Rect& GetTrack() const { return mTrack; }
  const Rect& GetThumb() const { return mThumb; }
  bool IsScrollable() const { return mScrollable; }
  double GetVisibleFraction() const { return mVisibleFraction; }
  double GetPosition() const { return mPosition; }
  void SetPosition01(double position);
  bool IsDragging() const { return mDragging; }
  double GetWheelStep() const { return mWheelStep; }
  float GetContentOffset() const { return mContentOffset; }
  AnimationNode& ThumbHover() { return mThumbHover; }

private:
  // Recomputes the track, the thumb, the visible fraction and scrollable from the rectangles.
  void Layout();
  Rect ThumbHitArea() const;

  IControl& mInner;
  Rect mTrack;
  Rect mThumb;
  bool mScrollable = false;
  double mVisibleFraction = 1.0;
  double mPosition = 0.0;
  bool mDragging = false;
  double mDragStartPosition = 0.0;
  double mDragStartY = 0.0;
  double mWheelStep;
  float mContentOffset = 0.0f;
  AnimationNode mThumbHover;
};
