/*
 * Manages the plug-in window's size as a design size in GUI units, a user scale kept in an ini
 * file, and the pixel size derived from both. Dragging the corner or an edge handle only changes
 * these numbers and sets mApplyPending; OnTimerTick then lets ApplyWindowSize store them in the
 * private parameters, lay out the handles, tell the plug-in and resize the graphics.
 * RestoreWindowSize goes the other way and reads the stored size and scale back.
 * AttachResizeHandles has to run first for the handles to follow, because moving a control works
 * only if it is in the layout record.
 */
#include "WDL/IPlug/gui/IGraphicsResize.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <mutex>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

namespace {
// Changing the section or key leaves scales already stored unfound, and LoadGuiScale then returns
// its default.
const char* const kScaleSection = "gui";
const char* const kScaleKey = "GUI Scale";

// If the limits are crossed the upper one wins: Clamp(5, 10, 8) is min(10, 8) = 8.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Whole number nearest to v, halves away from zero.
int32_t RoundPixels(double v) { return static_cast<int32_t>(std::round(v)); }
}  // namespace

// ---- Edge handles ----

ResizeEdgeHandle::ResizeEdgeHandle(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect,
                                   int cursor)
    : IControl(rect, -1), mHandleGraphics(graphics), mResize(resize), mCursor(cursor) {}

void ResizeEdgeHandle::OnMouseDown(float, float, const MouseMod&) {
  if (mHandleGraphics) mHandleGraphics->SetMouseCursor(mCursor);
}

void ResizeEdgeHandle::OnMouseOver(float, float, const MouseMod&) {
  if (mHandleGraphics) mHandleGraphics->SetMouseCursor(mCursor);
}

void ResizeEdgeHandle::OnMouseOut() {
  if (mHandleGraphics) mHandleGraphics->SetMouseCursor(kCursorArrow);
}

// The base class handles the cursor, and the subclass decides through DragTo which coordinate
// counts. Without a resize object the drag changes nothing but the cursor.
void ResizeEdgeHandle::OnMouseDrag(float x, float y, float, float, const MouseMod&) {
  if (mHandleGraphics) mHandleGraphics->SetMouseCursor(mCursor);
  if (mResize) DragTo(*mResize, x, y);
}

HorisontalResizing::HorisontalResizing(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect)
    : ResizeEdgeHandle(graphics, resize, rect, kCursorSizeWE) {}

// The pointer's x becomes the new width directly, since the design area starts at 0.
void HorisontalResizing::DragTo(IGraphicsResize& resize, float x, float) { resize.DragDesignWidth(x); }

VerticalResizing::VerticalResizing(IGraphics* graphics, IGraphicsResize* resize, const Rect& rect)
    : ResizeEdgeHandle(graphics, resize, rect, kCursorSizeNS) {}

void VerticalResizing::DragTo(IGraphicsResize& resize, float, float y) { resize.DragDesignHeight(y); }

// ---- Construction ----

IGraphicsResize::IGraphicsResize(IPlugBase* plug, IGraphics* graphics)
    : IControl(Rect(), -1), mResizeGraphics(graphics) {
  mPlug = plug;
  // Design and pixel size start out equal, taken from the graphics object; they part once
  // RecomputePixelSize applies a scale.
  if (graphics) {
    mDesignWidth = static_cast<float>(graphics->Width());
    mDesignHeight = static_cast<float>(graphics->Height());
    mPixelWidth = graphics->Width();
    mPixelHeight = graphics->Height();
    graphics->SetMouseOverEvents(true);
  }
  // The corner is a 15 by 15 square at the bottom right: for 600 by 400 it spans 585 to 600 and
  // 385 to 400.
  mCornerRect = Rect(mDesignWidth - 15.0f, mDesignHeight - 15.0f, mDesignWidth, mDesignHeight);
  mDrawRect = mTargetRect = mCornerRect;

  WDL_String folder;
  if (graphics) graphics->GetAppDataFolder(folder, false);
  std::string path = folder.Get();
  if (!path.empty()) {
    // The local data folder itself need not exist yet on a fresh account (it always does where
    // the per-user application-data folder is a system folder).
    std::error_code ec;
    // The error code overload reports failure without throwing, so construction goes on when the
    // folder cannot be made.
    std::filesystem::create_directories(path, ec);
    path += "/";
    // The maker's folder has to be created before the effect's folder inside it.
    path += plug ? plug->GetMfrName() : kPlugMakerName;
    CreateFolder(path);  // an existing folder is fine; a failure only leaves the store unsaved
    path += "/";
    path += plug ? plug->GetEffectName() : kPlugEffectName;
    CreateFolder(path);
    path += "/GuiScale.ini";
    mSettingsPath.Set(path.c_str());
    mScaleStore.Open(path, false, std::string());
  }
  // Without a home folder there is no file: the store stays empty and the scale is 1.

  mGuiScale = LoadGuiScale(1.0f);
  // A stored scale outside the limits is replaced by 1, not clamped to the nearer limit, and the
  // store is corrected so that the next load finds a valid value.
  if (mGuiScale < mMinScale || mGuiScale > mMaxScale) {
    mGuiScale = 1.0f;
    SaveGuiScale(1.0f);
  }

  // These parameters hold the window state. The default -1 means that no size has been stored yet,
  // which RestoreWindowSize recognises.
  for (auto& param : mParams) {
    param = IParam::Create();
    param->InitDouble("", -1.0, -1.0, 1000000.0, 1.0, "", 0, "");
  }
}

// Writes out a change made since the last timer tick.
IGraphicsResize::~IGraphicsResize() { mScaleStore.Save(); }

// The parameter stays owned by this object; an index out of range gives null.
IParam* IGraphicsResize::GetParam(int index) const {
  if (index < 0 || index >= kNumPrivateParams) return nullptr;
  return mParams[index].get();
}

// ---- Settings ----

void IGraphicsResize::RecomputePixelSize() {
  const double screen = mResizeGraphics ? mResizeGraphics->GetScreenScale() : 1.0;
  // With a screen scale of 2, a GUI scale of 1.5 and a design width of 400 the result is 1200
  // pixels.
  mPixelWidth = RoundPixels(screen * mGuiScale * mDesignWidth);
  mPixelHeight = RoundPixels(screen * mGuiScale * mDesignHeight);
}

void IGraphicsResize::SetWindowSizeLimits(float minWidth, float minHeight, float maxWidth, float maxHeight) {
  mMinWidth = minWidth;
  mMinHeight = minHeight;
  mMaxWidth = maxWidth;
  mMaxHeight = maxHeight;
  // A maximised window keeps its size even outside the new limits, which apply again to the next
  // size set when it is no longer maximised.
  if (!mMaximized) {
    mDesignWidth = Clamp(mDesignWidth, mMinWidth, mMaxWidth);
    mDesignHeight = Clamp(mDesignHeight, mMinHeight, mMaxHeight);
  }
  RecomputePixelSize();
}

// Only the numbers change here; the window itself follows when ApplyWindowSize or
// RestoreWindowSize runs.
void IGraphicsResize::SetWindowSize(float width, float height) {
  mDesignWidth = mMaximized ? width : Clamp(width, mMinWidth, mMaxWidth);
  mDesignHeight = mMaximized ? height : Clamp(height, mMinHeight, mMaxHeight);
  RecomputePixelSize();
}

void IGraphicsResize::SetScaleLimits(float minPercent, float maxPercent) {
  // Limits arrive in percent and are kept as factors, so 50 and 200 become 0.5 and 2.
  mMinScale = minPercent / 100.0f;
  mMaxScale = maxPercent / 100.0f;
  mGuiScale = Clamp(mGuiScale, mMinScale, mMaxScale);
  RecomputePixelSize();
}

// Does not store the scale. ApplyWindowSize writes it later if it differs from the stored one, and
// RestoreWindowSize before that would replace it.
void IGraphicsResize::SetGuiScale(float scale) {
  mGuiScale = Clamp(scale, mMinScale, mMaxScale);
  if (mResizeGraphics) mResizeGraphics->SetGUIScale(mGuiScale);
  RecomputePixelSize();
}

float IGraphicsResize::LoadGuiScale(float defaultScale) {
  // Held until the return, because e below refers to an entry inside the store and must not change
  // while it is read.
  std::lock_guard<std::mutex> lock(mScaleStore.Mutex());
  const int section = mScaleStore.FindSection(kScaleSection);
  if (section < 0) return defaultScale;
  const int key = mScaleStore.FindKey(section, kScaleKey);
  if (key < 0) return defaultScale;
  const SettingsEntry& e = mScaleStore.Sections()[static_cast<size_t>(section)].entries[static_cast<size_t>(key)];
  // The file reader types a value without a decimal point as an integer; a scale written by
  // hand as "2" means 2, not the empty number field.
  if (e.type == kSettingsInteger) return static_cast<float>(e.integer);
  if (e.type == kSettingsNumber) return static_cast<float>(e.number);
  return defaultScale;  // a text is no scale
}

// Changes the store in memory only; the file is written by the Save calls in OnTimerTick and the
// destructor.
void IGraphicsResize::SaveGuiScale(float scale) { mScaleStore.SetNumber(kScaleKey, scale, kScaleSection); }

// ---- Life ----

void IGraphicsResize::SetAllControlsClean() {
  if (!mResizeGraphics) return;
  for (int i = 0; i < mResizeGraphics->GetControlCount(); ++i) mResizeGraphics->GetControl(i)->SetDirty(false);
}

void IGraphicsResize::ShowHandles() {
  // Both flags are needed. The mode then hides one handle at most, and a mode other than the two
  // tested shows both.
  const bool on = mHandlesEnabled && mResizeEnabled;
  if (mBottomHandle) mBottomHandle->SetHidden(!on || mHandleMode == kHandleRightOnly);
  if (mRightHandle) mRightHandle->SetHidden(!on || mHandleMode == kHandleBottomOnly);
}

void IGraphicsResize::SetResizeEnabled(bool enabled) {
  mResizeEnabled = enabled;
  ShowHandles();
  // The corner is this control itself, so it is hidden separately from the edge handles.
  SetHidden(!enabled);
}

void IGraphicsResize::NotifyScaleChanged() {
  if (!mResizeGraphics) return;
  // Controls receive the combined factor, so a screen scale of 2 with a GUI scale of 1.5 is
  // reported as 3.
  const float scale = mResizeGraphics->GetScreenScale() * mGuiScale;
  for (int i = 0; i < mResizeGraphics->GetControlCount(); ++i) mResizeGraphics->GetControl(i)->OnScaleChanged(scale);
  // Runs after the callbacks, so dirty marks they set are cleared again.
  SetAllControlsClean();
}

void IGraphicsResize::NotifyWindowResized() {
  if (!mResizeGraphics) return;
  for (int i = 0; i < mResizeGraphics->GetControlCount(); ++i) mResizeGraphics->GetControl(i)->OnWindowResized();
}

IGraphicsResize* IGraphicsResize::AttachResizeHandles() {
  IGraphics* g = mResizeGraphics;
  if (!g) return this;
  const float w = static_cast<float>(g->Width());
  const float h = static_cast<float>(g->Height());
  const float t = static_cast<float>(mHandleThickness);
  // The handles are strips along the bottom and right edges. For a 600 by 400 window and a
  // thickness of 8, the bottom one covers y 392 to 400 and the right one x 592 to 600.
  mBottomHandle = new VerticalResizing(g, this, Rect(0.0f, h - t, w, h));
  mRightHandle = new HorisontalResizing(g, this, Rect(w - t, 0.0f, w, h));
  g->SetMouseOverEvents(true);
  g->AttachControl(mBottomHandle);
  g->AttachControl(mRightHandle);

  ShowHandles();

  // The record is rebuilt from scratch. One index serves all three lists, so they must grow
  // together. The handles are attached before the loop in order to be recorded; controls attached
  // after this call are unknown to MoveControlTo and ChangeRect until it runs again.
  mLayoutControls.clear();
  mLayoutIndex.clear();
  mLayoutDrawRects.clear();
  mLayoutTargetRects.clear();
  for (int i = 0; i < g->GetControlCount(); ++i) {
    IControl* c = g->GetControl(i);
    mLayoutIndex.emplace(c, static_cast<int>(mLayoutControls.size()));
    mLayoutControls.push_back(c);
    mLayoutDrawRects.push_back(c->GetDrawRect());
    mLayoutTargetRects.push_back(c->GetTargetRect());
  }
  // The corner is recorded with its construction rect. emplace does not overwrite, so a control
  // already in the map keeps its first index.
  mLayoutIndex.emplace(this, static_cast<int>(mLayoutControls.size()));
  mLayoutControls.push_back(this);
  mLayoutDrawRects.push_back(mCornerRect);
  mLayoutTargetRects.push_back(mCornerRect);

  NotifyScaleChanged();
  SetAllControlsClean();
  mHandlesAttached = true;
  return this;
}

void IGraphicsResize::RestoreWindowSize() {
  mResizing = true;
  // Kept to find out below whether the restore changed the pixel size.
  const int32_t oldW = mPixelWidth, oldH = mPixelHeight;
  // The stored size is read on the first call only; reopening the window later keeps the current
  // design size.
  if (!mSizeRestored) {
    const double w = mParams[kParamWidth]->Value();
    const double h = mParams[kParamHeight]->Value();
    // The test lies halfway between the marker -1 and 0, so rounding in a stored parameter cannot
    // turn "not stored" into a size.
    if (w > -0.5) mDesignWidth = static_cast<float>(w);
    if (h > -0.5) mDesignHeight = static_cast<float>(h);
    mSizeRestored = true;
  }
  // The stored scale replaces the current one, so a scale that was set but never applied is lost
  // here.
  mGuiScale = LoadGuiScale(1.0f);
  if (mGuiScale < mMinScale || mGuiScale > mMaxScale) {
    mGuiScale = 1.0f;
    SaveGuiScale(1.0f);
  }
  if (mResizeGraphics) mResizeGraphics->SetGUIScale(mGuiScale);
  RecomputePixelSize();
  if (mResizeGraphics) mResizeGraphics->SetDesignSize(mDesignWidth, mDesignHeight);
  // The pixel size is also recomputed by the settings made before the window opens (a stored
  // scale, the meter's default size), so the window is compared as well: it must open at the
  // size the resize control has, not at the graphics object's construction size.
  const bool windowDiffers = mResizeGraphics && (mPixelWidth != mResizeGraphics->Width() ||
                                                 mPixelHeight != mResizeGraphics->Height());
  const bool changed = mPixelWidth != oldW || mPixelHeight != oldH || windowDiffers;
  // Controls hear of the change before the handles and background are laid out, so the rects set
  // below are the final ones.
  if (changed) NotifyWindowResized();
  LayoutHandles();
  FitBackground();
  EnforceMinimumSizes();
  // This call passes true for a restore; ApplyWindowSize and OnTimerTick pass false.
  if (mPlug) mPlug->WindowResized(mDesignWidth, mDesignHeight, true);
  if (changed && mResizeGraphics) {
    mResizeGraphics->Resize(mPixelWidth, mPixelHeight);
    NotifyScaleChanged();
  }
  mResizing = false;
}

void IGraphicsResize::ApplyWindowSize() {
  mResizing = true;
  // The scale is written only when it really differs, to spare the file. With nothing stored the
  // load gives 1, so a scale of 1 is not written either.
  if (std::fabs(LoadGuiScale(1.0f) - mGuiScale) >= 1e-7f) SaveGuiScale(mGuiScale);
  if (mResizeGraphics) mResizeGraphics->SetGUIScale(mGuiScale);
  mParams[kParamApplied]->Set(0.0);
  // RestoreWindowSize reads the width and height back from these parameters.
  mParams[kParamWidth]->Set(mDesignWidth);
  mParams[kParamHeight]->Set(mDesignHeight);
  mParams[kParamMinWidth]->Set(mMinWidth);
  mParams[kParamMaxWidth]->Set(mMaxWidth);
  mParams[kParamMinHeight]->Set(mMinHeight);
  mParams[kParamMaxHeight]->Set(mMaxHeight);
  RecomputePixelSize();
  IGraphics* g = mResizeGraphics;
  if (g) g->SetDesignSize(mDesignWidth, mDesignHeight);
  if (g && (mPixelWidth != g->Width() || mPixelHeight != g->Height())) NotifyWindowResized();
  LayoutHandles();
  FitBackground();
  EnforceMinimumSizes();
  if (mPlug) mPlug->WindowResized(mDesignWidth, mDesignHeight, false);
  // Compared afresh instead of reusing the earlier result, because the calls in between, above all
  // the one into the plug-in, may have changed the window's size.
  if (g && (mPixelWidth != g->Width() || mPixelHeight != g->Height())) {
    g->Resize(mPixelWidth, mPixelHeight);
    NotifyScaleChanged();
  }
  SetAllControlsClean();
  mResizing = false;
}

void IGraphicsResize::LayoutHandles() {
  // Dividing pixels by the combined scale leads back to GUI units: 1200 pixels at 2 times 1.5 are
  // 400 units. A scale of zero or less is replaced by 1 to keep the division valid.
  float s = (mResizeGraphics ? mResizeGraphics->GetScreenScale() : 1.0f) * mGuiScale;
  if (s <= 0.0f) s = 1.0f;
  const float w = static_cast<float>(mPixelWidth) / s;
  const float h = static_cast<float>(mPixelHeight) / s;
  const float t = static_cast<float>(mHandleThickness);
  if (mHandlesEnabled) {
    if (mRightHandle) {
      // The move keeps the handle's old height, so the bottom edge is then pulled to the window's
      // height; the bottom handle gets the same treatment for its right edge.
      MoveControlTo(mRightHandle, w - t, 0.0f, kBothRects);
      SetControlBottom(mRightHandle, h, kBothRects);
    }
    if (mBottomHandle) {
      MoveControlTo(mBottomHandle, 0.0f, h - t, kBothRects);
      SetControlRight(mBottomHandle, w, kBothRects);
    }
  }
  // The corner moves even when the edge handles are disabled. Before AttachResizeHandles this does
  // nothing, as the corner is not yet recorded.
  MoveControlTo(this, w - 15.0f, h - 15.0f, kBothRects);
}

void IGraphicsResize::FitBackground() {
  if (!mResizeGraphics || mResizeGraphics->GetControlCount() == 0) return;
  // Control 0 is taken to be the background and is stretched over the whole design area.
  IControl* background = mResizeGraphics->GetControl(0);
  const Rect r(0.0f, 0.0f, mDesignWidth, mDesignHeight);
  background->SetDrawRect(r);
  background->SetTargetRect(r);
}

void IGraphicsResize::EnforceMinimumSizes() {
  if (mHandlesEnabled) {
    const float w = static_cast<float>(mMinHandleWidth);
    if (mRightHandle) {
      const Rect tr = mRightHandle->GetTargetRect();
      // A handle that is too thin grows inwards and keeps its outer edge: with a minimum of 10, a
      // strip from 596 to 600 becomes 590 to 600.
      if (tr.W() < w) {
        const Rect r(tr.R - w, 0.0f, tr.R, tr.B);
        mRightHandle->SetDrawRect(r);
        mRightHandle->SetTargetRect(r);
      }
    }
    if (mBottomHandle) {
      const Rect tr = mBottomHandle->GetTargetRect();
      // The minimum called a width serves as the bottom handle's height, the thin side of that
      // strip.
      if (tr.H() < w) {
        const Rect r(0.0f, tr.B - w, tr.R, tr.B);
        mBottomHandle->SetDrawRect(r);
        mBottomHandle->SetTargetRect(r);
      }
    }
  }
  // Copied so that both corrections below start from the same rect, whatever the first one sets.
  const Rect d = mDrawRect;
  const float cw = d.W(), ch = d.H();
  // The corner becomes a square with the whole-number length of its shorter side, fixed at the
  // bottom right: 20.6 by 18 becomes 18 by 18. Sides that are already equal are not truncated.
  const float k = std::trunc(std::min(cw, ch));
  if (cw != ch) {
    const Rect r(d.R - k, d.B - k, d.R, d.B);
    SetDrawRect(r);
    SetTargetRect(r);
  }
  // Comes second so that the minimum overrides the square just set. These corrections change the
  // live rects directly and leave the layout record as it was.
  if (k < static_cast<float>(mMinCornerSize)) {
    const float m = static_cast<float>(mMinCornerSize);
    const Rect r(d.R - m, d.B - m, d.R, d.B);
    SetDrawRect(r);
    SetTargetRect(r);
  }
}

// ---- Layout record ----

int IGraphicsResize::FindLayoutIndex(const IControl* control) const {
  // -1 means the control was not there when AttachResizeHandles built the record.
  const auto it = mLayoutIndex.find(control);
  return it == mLayoutIndex.end() ? -1 : it->second;
}

// Points into the record itself, so it shows later moves but becomes invalid when
// AttachResizeHandles rebuilds the lists. Null means not recorded.
const Rect* IGraphicsResize::GetRecordedDrawRect(const IControl* control) const {
  const int i = FindLayoutIndex(control);
  return i < 0 ? nullptr : &mLayoutDrawRects[static_cast<size_t>(i)];
}

const Rect* IGraphicsResize::GetRecordedTargetRect(const IControl* control) const {
  const int i = FindLayoutIndex(control);
  return i < 0 ? nullptr : &mLayoutTargetRects[static_cast<size_t>(i)];
}

namespace {
// Moves r so that its left (or top) is v, keeping its width (or height).
Rect MovedX(Rect r, float v) { return Rect(v, r.T, v + r.W(), r.B); }
Rect MovedY(Rect r, float v) { return Rect(r.L, v, r.R, v + r.H()); }
enum RectChange { kChangeX, kChangeY, kChangeLeft, kChangeTop, kChangeRight, kChangeBottom };
// X and Y shift the whole rect, the other four move one edge and so change the size. For a rect
// from 10 to 40, kChangeX with 100 gives 100 to 130, while kChangeLeft with 20 gives 20 to 40.
Rect Changed(Rect r, int what, float v) {
  switch (what) {
    case kChangeX: return MovedX(r, v);
    case kChangeY: return MovedY(r, v);
    case kChangeLeft: r.L = v; return r;
    case kChangeTop: r.T = v; return r;
    case kChangeRight: r.R = v; return r;
    case kChangeBottom: r.B = v; return r;
    default: return r;
  }
}
}  // namespace

void IGraphicsResize::MoveControlTo(IControl* control, float x, float y, int which) {
  const int i = FindLayoutIndex(control);
  if (i < 0) return;
  const size_t k = static_cast<size_t>(i);
  if (which == kBothRects || which == kDrawRect) {
    const Rect& rec = mLayoutDrawRects[k];
    // Built in full before the record is overwritten, since rec refers to that same element.
    const Rect moved(x, y, x + rec.W(), y + rec.H());
    mLayoutDrawRects[k] = moved;
    control->SetDrawRect(moved);
  }
  if (which == kBothRects || which == kTargetRect) {
    // The live target rect keeps its own size, which may differ from the recorded one after
    // EnforceMinimumSizes; the record is moved separately with its own size.
    const Rect cur = control->GetTargetRect();
    control->SetTargetRect(Rect(x, y, x + cur.W(), y + cur.H()));
    const Rect& rec = mLayoutTargetRects[k];
    mLayoutTargetRects[k] = Rect(x, y, x + rec.W(), y + rec.H());
  }
}

// which has to name a single rect: kBothRects matches neither branch and changes nothing, which is
// why SetControlRight and SetControlBottom split it into two calls.
void IGraphicsResize::ChangeRect(IControl* control, int which, int what, float value) {
  const int i = FindLayoutIndex(control);
  if (i < 0) return;
  const size_t k = static_cast<size_t>(i);
  if (which == kDrawRect) {
    // The draw rect follows the recorded rect, so rescaling keeps what the groups set.
    mLayoutDrawRects[k] = Changed(mLayoutDrawRects[k], what, value);
    control->SetDrawRect(mLayoutDrawRects[k]);
  } else if (which == kTargetRect) {
    // The target is changed from its live value and the record from its recorded one, so a
    // difference between the two survives.
    control->SetTargetRect(Changed(control->GetTargetRect(), what, value));
    mLayoutTargetRects[k] = Changed(mLayoutTargetRects[k], what, value);
  }
}

void IGraphicsResize::SetControlX(IControl* control, float value, int which) {
  ChangeRect(control, which, kChangeX, value);
}

void IGraphicsResize::SetControlY(IControl* control, float value, int which) {
  ChangeRect(control, which, kChangeY, value);
}

void IGraphicsResize::SetControlLeft(IControl* control, float value, int which) {
  ChangeRect(control, which, kChangeLeft, value);
}

void IGraphicsResize::SetControlTop(IControl* control, float value, int which) {
  ChangeRect(control, which, kChangeTop, value);
}

void IGraphicsResize::SetControlRight(IControl* control, float value, int which) {
  if (which == kBothRects) {
    ChangeRect(control, kDrawRect, kChangeRight, value);
    ChangeRect(control, kTargetRect, kChangeRight, value);
  } else {
    ChangeRect(control, which, kChangeRight, value);
  }
}

void IGraphicsResize::SetControlBottom(IControl* control, float value, int which) {
  if (which == kBothRects) {
    ChangeRect(control, kDrawRect, kChangeBottom, value);
    ChangeRect(control, kTargetRect, kChangeBottom, value);
  } else {
    ChangeRect(control, which, kChangeBottom, value);
  }
}

// ---- Control overrides ----

void IGraphicsResize::OnMouseDown(float, float, const MouseMod& mod) {
  if (mResizeGraphics) mResizeGraphics->SetMouseCursor(kCursorSizeNWSE);
  if (mod.R) OnRightMouseDown();
}

void IGraphicsResize::OnMouseUp(float, float, const MouseMod&) {
  if (mResizeGraphics) mResizeGraphics->SetMouseCursor(kCursorArrow);
}

void IGraphicsResize::OnMouseOver(float, float, const MouseMod&) {
  if (mResizeGraphics) mResizeGraphics->SetMouseCursor(kCursorSizeNWSE);
  OnHoverStart();
}

void IGraphicsResize::OnMouseOut() {
  if (mResizeGraphics) mResizeGraphics->SetMouseCursor(kCursorArrow);
  OnHoverEnd();
}

void IGraphicsResize::OnMouseDrag(float x, float y, float, float, const MouseMod& mod) {
  if (!mResizeEnabled) return;
  if (mResizeGraphics) mResizeGraphics->SetMouseCursor(kCursorSizeNWSE);
  // The corner changes the scale instead of the size if so configured, or while Ctrl and Alt are
  // held with the left button and that shortcut is enabled.
  const bool scaling = mDragScales || (mCtrlAltScales && mod.L && mod.C && mod.A);
  if (scaling) {
    // Pointer coordinates are in units of the current scale, hence the factor mGuiScale. With a
    // 600 by 400 design at scale 1, a pointer at (660, 440) gives 550 / 500 = 1.1.
    float scale = ((x + y) * 0.5f * mGuiScale) / ((mDesignWidth + mDesignHeight) * 0.5f);
    scale = std::max(scale, mMinScale);
    scale = std::min(scale, mMaxScale);
    mGuiScale = scale;
    if (mResizeGraphics) mResizeGraphics->SetGUIScale(scale);
    RecomputePixelSize();
  } else {
    // The corner applies the limits even while maximised.
    mDesignWidth = Clamp(x, mMinWidth, mMaxWidth);
    mDesignHeight = Clamp(y, mMinHeight, mMaxHeight);
  }
  const float m = static_cast<float>(std::max(mMinCornerSize, mCornerSize));
  // The corner follows the pointer at once, while the window waits for the timer.
  SetTargetAndDrawRects(Rect(mDesignWidth - m, mDesignHeight - m, mDesignWidth, mDesignHeight));
  // Only a flag is set, so several drag events between two ticks end in a single window resize.
  mApplyPending = true;
}

void IGraphicsResize::DragDesignWidth(float width) {
  if (!mResizeEnabled) return;
  // Unlike the corner, the edge handles ignore the limits while maximised. The pixel size is left
  // to ApplyWindowSize.
  mDesignWidth = mMaximized ? width : Clamp(width, mMinWidth, mMaxWidth);
  mApplyPending = true;
}

void IGraphicsResize::DragDesignHeight(float height) {
  if (!mResizeEnabled) return;
  mDesignHeight = mMaximized ? height : Clamp(height, mMinHeight, mMaxHeight);
  mApplyPending = true;
}

void IGraphicsResize::OnTimerTick() {
  if (mApplyPending) {
    ApplyWindowSize();
    mApplyPending = false;
  }
  // Tells the plug-in the current size without resizing anything.
  if (mNotifyPending) {
    if (mPlug) mPlug->WindowResized(mDesignWidth, mDesignHeight, false);
    mNotifyPending = false;
  }
  // A "GuiScale.ini" that is no regular file is refused once and left alone for the rest of
  // the run; the user hears of it that once.
  if (!mScaleStore.Save() && mResizeGraphics) {
    // The notice is empty when there is nothing new to report, so an ordinary failed save brings
    // up no message box.
    const std::string notice = mScaleStore.TakeRefusalNotice();
    if (!notice.empty()) mResizeGraphics->ShowMessageBox(notice.c_str(), "WARNING", kMBOk, MessageBoxCallback());
  }
}

void IGraphicsResize::Draw(IGraphics* graphics) { DrawResizeCorner(graphics, mDrawRect); }

// The corner draws nothing here and the hover and right-button hooks are empty, so the mouse
// cursor is the only sign of it.
void IGraphicsResize::DrawResizeCorner(IGraphics*, const Rect&) {}
void IGraphicsResize::OnHoverStart() {}
void IGraphicsResize::OnHoverEnd() {}
void IGraphicsResize::OnRightMouseDown() {}
