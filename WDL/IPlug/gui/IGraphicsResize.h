#pragma once
// The control that owns the window's design size and GUI scale. It is the bottom-right corner
// (a drag resizes, or with Ctrl+Alt scales), it creates the two edge handles, keeps the size
// and scale limits, applies a new size or scale on the next GUI tick, records the initial rect of
// every control for the control groups, keeps the design size in seven private parameters that
// travel in every parameter state, and keeps the GUI scale in "GuiScale.ini", shared by every
// instance and deliverable.
//
// Threads: GUI thread, except that the private parameters are also read and written by state
// saving and loading under the plug lock (their values are atomic). The scale store has its own
// mutex.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugEditor.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/WDL_String.h"

class IGraphicsResize;

// What both edge handles share: a size cursor while pressed, hovered or dragged, the arrow when
// the pointer leaves, and a drag that hands one pointer coordinate to the resize control.
// GUI thread.
class ResizeEdgeHandle : public IControl {
public:
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void Draw(IGraphics*) override {}

protected:
  ResizeEdgeHandle(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect, int cursor);
  // Applies a drag to the pointer position (x, y) in GUI units.
  virtual void DragTo(IGraphicsResize& resize, float x, float y) = 0;

private:
  IGraphics* mHandleGraphics;
  IGraphicsResize* mResize;
  int mCursor;
};

// The right edge handle ("horizontal" resizing; the name is spelled so on purpose).
class HorisontalResizing : public ResizeEdgeHandle {
public:
  HorisontalResizing(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect);

protected:
  void DragTo(IGraphicsResize& resize, float x, float y) override;
};

// The bottom edge handle.
class VerticalResizing : public ResizeEdgeHandle {
public:
  VerticalResizing(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect);

protected:
  void DragTo(IGraphicsResize& resize, float x, float y) override;
};

class IGraphicsResize : public IControl, public IPlugResizeState {
public:
  // Which edge handles are shown while handles are enabled.
  enum HandleMode : int32_t { kHandleRightOnly = 0, kHandleBottomOnly = 1, kHandleBoth = 2 };
  // Which rect a layout operation changes.
  enum Which : int32_t { kBothRects = 0, kDrawRect = 1, kTargetRect = 2 };
  // Indices of the private parameters.
  enum PrivateParam : int32_t {
    kParamApplied = 0,  // -1 until the first apply, then 0
    kParamWidth = 1,
    kParamHeight = 2,
    kParamMinWidth = 3,
    kParamMaxWidth = 4,
    kParamMinHeight = 5,
    kParamMaxHeight = 6,
    kNumPrivateParams = 7,
  };

  // Takes the graphics object's window size as design and pixel size, switches its mouse-over
  // events on, opens "GuiScale.ini" (in <app data>/<maker>/<effect>, creating the folders) and
  // reads the GUI scale from it (1 when missing or out of limits, which is written back).
  // plug may be null (then the folder names are the product's own). GUI thread.
  IGraphicsResize(IPlugBase* plug, IGraphics* graphics);
  // Saves the scale store.
  ~IGraphicsResize() override;

  // ---- Settings ----
  // Stores the limits; unless maximised the design size is clamped into them.
  void SetWindowSizeLimits(float minWidth, float minHeight, float maxWidth, float maxHeight);
  // Stores the design size; unless maximised, clamped to the limits.
  void SetWindowSize(float width, float height);
  // Scale limits in percent; the GUI scale is clamped into them.
  void SetScaleLimits(float minPercent, float maxPercent);
  // Clamps scale to the limits, stores it here and in the graphics object and recomputes the
  // pixel size. The caller then sets apply-pending.
  void SetGuiScale(float scale);
  void SetHandleThickness(int thickness) { mHandleThickness = thickness; }
  void SetMinHandleWidth(int width) { mMinHandleWidth = width; }
  void SetHandlesEnabled(bool enabled) { mHandlesEnabled = enabled; }
  void SetHandleMode(int mode) { mHandleMode = mode; }
  void SetDragScales(bool on) { mDragScales = on; }
  void SetCtrlAltScales(bool on) { mCtrlAltScales = on; }
  void SetMaximized(bool maximized) { mMaximized = maximized; }
  // Switches resizing by the corner and the edge handles on or off: while off, the corner and
  // both handles are hidden and a drag on them changes nothing; back on, the handles show as
  // the handle options say.
  void SetResizeEnabled(bool enabled);
  bool GetResizeEnabled() const { return mResizeEnabled; }
  bool GetMaximized() const { return mMaximized; }
  void SetApplyPending() { mApplyPending = true; }
  void SetNotifyPending() { mNotifyPending = true; }
  bool GetApplyPending() const { return mApplyPending; }

  // ---- Life ----
  // Creates and attaches the bottom and the right handle, sets their visibility, records the
  // layout of every attached control (and this control), notifies the scale. Returns this
  // control, which the caller attaches next as the last control.
  IGraphicsResize* AttachResizeHandles();
  // Applies the stored size and scale when the window opens (the stored size only the first
  // time: a state loaded before the window opened gives the window its stored size).
  void RestoreWindowSize();
  // Applies the current size and scale (from OnTimerTick when apply-pending is set).
  void ApplyWindowSize();
  // The "GUI Scale" number of section "gui", or defaultScale when missing. A value written by
  // hand as a whole number is read as that number.
  float LoadGuiScale(float defaultScale);
  // Writes "GUI Scale" into the store (written to the file at the next tick).
  void SaveGuiScale(float scale);

  // ---- Layout record (used by the control groups) ----
  // which: kBothRects, kDrawRect or kTargetRect; a control without a record is left unchanged.
  void MoveControlTo(IControl* control, float x, float y, int which);
  void SetControlX(IControl* control, float value, int which);
  void SetControlY(IControl* control, float value, int which);
  void SetControlLeft(IControl* control, float value, int which);
  void SetControlTop(IControl* control, float value, int which);
  void SetControlRight(IControl* control, float value, int which);
  void SetControlBottom(IControl* control, float value, int which);
  // Index of control in the layout record, -1 when not recorded.
  int FindLayoutIndex(const IControl* control) const;
  // The recorded rects of control (null when not recorded).
  const Rect* GetRecordedDrawRect(const IControl* control) const;
  const Rect* GetRecordedTargetRect(const IControl* control) const;
  bool HasRecordedLayout() const { return mHandlesAttached; }
  int GetLayoutCount() const { return static_cast<int>(mLayoutControls.size()); }

  // ---- State ----
  float GetGuiScale() const { return mGuiScale; }
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  float GetDesignWidth() const { return mDesignWidth; }
  float GetDesignHeight() const { return mDesignHeight; }
  float GetMinWidth() const { return mMinWidth; }
  float GetMinHeight() const { return mMinHeight; }
  float GetMaxWidth() const { return mMaxWidth; }
  float GetMaxHeight() const { return mMaxHeight; }
  int GetPixelWidth() const { return mPixelWidth; }
  int GetPixelHeight() const { return mPixelHeight; }
  bool IsResizing() const { return mResizing; }
  bool IsSizeRestored() const { return mSizeRestored; }
  const char* GetSettingsPath() const { return mSettingsPath.Get(); }
  // The seven private parameters (serialised before the plug-in's parameters).
  int NParams() const override { return kNumPrivateParams; }
  IParam* GetParam(int index) const override;
  IGraphicsResize* ResizeControl() override { return this; }
  // The edge handles (null before AttachResizeHandles).
  VerticalResizing* GetBottomHandle() const { return mBottomHandle; }
  HorisontalResizing* GetRightHandle() const { return mRightHandle; }

  // ---- Control overrides ----
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  bool IsDirty() override { return false; }
  void Draw(IGraphics* graphics) override;

  // ---- Added operations ----
  // Draws the corner; the base draws nothing.
  virtual void DrawResizeCorner(IGraphics* graphics, const Rect& rect);
  virtual void OnHoverStart();
  virtual void OnHoverEnd();
  virtual void OnRightMouseDown();

  // Used by the edge handles: set the design width / height from a drag (clamped unless
  // maximised) and request an apply.
  void DragDesignWidth(float width);
  void DragDesignHeight(float height);

private:
  void RecomputePixelSize();
  void NotifyScaleChanged();
  void NotifyWindowResized();
  void LayoutHandles();
  // Shows or hides the handles as the handle options and the enabled flag say.
  void ShowHandles();
  void FitBackground();
  void EnforceMinimumSizes();
  void SetAllControlsClean();
  // Sets the rect of `which` (1 draw, 2 target) from an edge/position change; see the .cpp.
  void ChangeRect(IControl* control, int which, int what, float value);

  SettingsStore mScaleStore;
  float mMinWidth = 0.0f;
  float mMinHeight = 0.0f;
  float mMaxWidth = 1e12f;
  float mMaxHeight = 1e12f;
  bool mMaximized = false;
  bool mResizeEnabled = true;
  std::vector<IControl*> mLayoutControls;
  // Control -> its first position in mLayoutControls: a layout moves every control, each found
  // at once.
  std::unordered_map<const IControl*, int> mLayoutIndex;
  std::vector<Rect> mLayoutDrawRects;
  std::vector<Rect> mLayoutTargetRects;
  IGraphics* mResizeGraphics = nullptr;
  float mGuiScale = 1.0f;
  float mMinScale = 0.0f;
  float mMaxScale = 1e9f;
  float mDesignWidth = 1390.0f;
  float mDesignHeight = 630.0f;
  int32_t mHandleThickness = 0;
  int32_t mMinHandleWidth = 0;
  bool mHandlesEnabled = false;
  int32_t mPixelWidth = 1390;
  int32_t mPixelHeight = 630;
  int32_t mMinCornerSize = 10;
  int32_t mCornerSize = 15;
  bool mResizing = false;
  bool mSizeRestored = false;
  bool mApplyPending = false;
  bool mNotifyPending = false;
  Rect mCornerRect;
  WDL_String mSettingsPath;
  int32_t mHandleMode = kHandleRightOnly;
  std::unique_ptr<IParam> mParams[kNumPrivateParams];
  bool mHandlesAttached = false;
  bool mDragScales = false;
  bool mCtrlAltScales = false;
  VerticalResizing* mBottomHandle = nullptr;
  HorisontalResizing* mRightHandle = nullptr;
};
