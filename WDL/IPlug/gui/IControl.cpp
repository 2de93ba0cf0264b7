/*
 * Implements the base behaviour of GUI controls: hit testing, geometry, value handling and binding
 * to the window's drawing objects. A value travels two ways: user changes go through
 * SetDirty(true), which hands them to the plug-in, while plug-in changes arrive in
 * SetValueFromPlug and only ask for a repaint, so they are not echoed back. AttachToPlug has to
 * run before a push can reach a parameter. IGraphics clears the dirty flag and calls BindContext
 * before each Draw.
 */
#include "WDL/IPlug/gui/IControl.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"

// ---- vgraphics_control ----

vgraphics_control::vgraphics_control() : vgraphics(), vgraphics_text(nullptr), vgraphics_panel_shadow() {}

vgraphics_control::~vgraphics_control() = default;

void vgraphics_control::AttachGraphics(IGraphics* graphics, IControl* owner) {
  mOwnerControl = owner;
  mBoundGraphics = graphics;
  mRenderTarget = graphics ? graphics->GetRenderTarget() : nullptr;
  SetTextOwner(graphics);
}

void vgraphics_control::BindContext() {
  // The render target may not have existed yet when the control was attached, so it is asked for
  // again here.
  if (!mRenderTarget && mBoundGraphics) mRenderTarget = mBoundGraphics->GetRenderTarget();
  if (!mRenderTarget) {
    mDrawContext = nullptr;
    mDrawSurface = nullptr;
    return;
  }
  mDrawContext = mRenderTarget->GetDrawContext();
  mDrawSurface = mRenderTarget->GetDrawSurface();
  if (mBoundGraphics) SetFontId(mBoundGraphics->GetDefaultFontId());
  if (mClipToRect && mDrawContext && mOwnerControl) {
    const Rect& r = mOwnerControl->GetDrawRect();
    // Reset first, so that the new clip does not depend on one left by an earlier draw.
    mDrawContext->ResetClip();
    mDrawContext->Clip(r.L, r.T, r.W(), r.H());
  }
}

// ---- IControl ----

IControl::IControl(const Rect& rect, int paramIdx)
    : mDrawRect(rect), mTargetRect(rect), mParamIdx(paramIdx) {
  // Runs before any derived part exists, so this is always the base's empty version.
  IControl::OnRectChanged();
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const MouseMod&) {}
void IControl::OnMouseUp(float, float, const MouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const MouseMod&) {}

void IControl::OnMouseDblClick(float, float, const MouseMod&) {
  // A negative default means none has been set; the double click then does nothing.
  if (mDefaultValue >= 0.0) {
    mValue = mDefaultValue;
    SetDirty(true);
  }
}

void IControl::OnMouseWheel(float, float, const MouseMod&, float) {}
bool IControl::OnKeyDown(float, float, int) { return false; }
void IControl::OnMouseDownAnywhere(float, float, const MouseMod&) {}
void IControl::OnMouseUpAnywhere(float, float, const MouseMod&) {}
void IControl::OnMouseDragAnywhere(float, float, float, float, const MouseMod&) {}
void IControl::OnMouseDblClickAnywhere(float, float, const MouseMod&) {}
void IControl::OnMouseWheelAnywhere(float, float, const MouseMod&, float) {}
bool IControl::OnKeyDownAnywhere(float, float, int) { return false; }
void IControl::OnMouseOver(float, float, const MouseMod&) {}
void IControl::OnMouseOut() {}
void IControl::OnMouseOverAnywhere(float, float, const MouseMod&) {}
void IControl::OnMouseOutAnywhere() {}
void IControl::OnFileDragOver(float, float) {}
void IControl::OnFileDragLeave() {}
void IControl::OnFilesDropped(float, float, const std::vector<std::string>&,
                              const std::vector<int32_t>&) {}

bool IControl::IsHit(float x, float y) {
  const Rect& r = mTargetRect;
  if (r.Empty()) return false;
  // Right and bottom are exclusive: of two controls meeting at x = 100, only the right one is hit
  // there.
  return x >= r.L && x < r.R && y >= r.T && y < r.B;
}

void IControl::SetDrawRect(const Rect& rect) {
  mDrawRect = rect;
  OnRectChanged();
}

void IControl::SetTargetRect(const Rect& rect) { mTargetRect = rect; }

void IControl::SetTargetAndDrawRects(const Rect& rect) {
  mDrawRect = rect;
  mTargetRect = rect;
  OnRectChanged();
}

void IControl::SetPosition(float x, float y) {
  x = std::max(0.0f, x);
  y = std::max(0.0f, y);
  // Both offsets must be taken before SetDrawRect overwrites mDrawRect. With the draw rect at (10,
  // 10), SetPosition(-5, 30) clamps x to 0 and moves the target rect by (-10, 20).
  const float dx = x - mDrawRect.L;
  const float dy = y - mDrawRect.T;
  SetDrawRect(Rect(x, y, x + mDrawRect.W(), y + mDrawRect.H()));
  SetTargetRect(Rect(mTargetRect.L + dx, mTargetRect.T + dy, mTargetRect.R + dx, mTargetRect.B + dy));
}

void IControl::SetSize(float width, float height) {
  Rect r = mDrawRect;
  r.R = r.L + std::max(0.0f, width);
  r.B = r.T + std::max(0.0f, height);
  // The target rect becomes equal to the draw rect, so a hit area that was set separately is lost.
  SetTargetAndDrawRects(r);
}

void IControl::OnTimerTick() {}

void IControl::SetDirty(bool push) {
  // Clamping comes before the push, so a value of 1.3 reaches the plug-in as 1.0. It also happens
  // without a push.
  mValue = std::min(1.0, std::max(0.0, mValue));
  mDirty = true;
  if (push && mPlug && mParamIdx >= 0) mPlug->SetParamFromGui(mParamIdx, mValue);
}

void IControl::ClearDirty() { mDirty = false; }

void IControl::SetGrayed(bool grayed) {
  mGrayed = grayed;
  mGrayedAlpha = grayed ? 0.25f : 1.0f;
  // No push: the look changes, but the parameter must keep its value.
  SetDirty(false);
}

bool IControl::IsGrayed() { return mGrayed; }

void IControl::SetHidden(bool hidden) {
  mHidden = hidden;
  SetDirty(false);
}

bool IControl::IsHidden() { return mHidden; }
void IControl::SetSpareFlag(bool flag) { mSpareFlag = flag; }
bool IControl::GetSpareFlag() { return mSpareFlag; }
void IControl::SetDrawAlways(bool drawAlways) { mDrawAlways = drawAlways; }
bool IControl::IsDrawAlways() { return mDrawAlways; }
void IControl::SetTooltip(const char* text) { mTooltip.Set(text ? text : ""); }
const char* IControl::GetTooltip() { return mTooltip.Get(); }
bool IControl::IsDirty() { return mDirty; }
void IControl::Draw(IGraphics*) {}
void IControl::OnWindowOpen() {}
void IControl::OnWindowClose() {}
void IControl::OnIdle() {}
void IControl::OnAttached() {}
void IControl::OnRectChanged() {}
void IControl::OnAttaching() {}
void IControl::OnInit() {}
void IControl::OnPaint(bool) {}
void IControl::OnShutdown() {}

void IControl::ShowMessageBox(const char*, const char*, MessageBoxType type,
                              MessageBoxCallback callback) {
  // No box is shown here; answering with the button that changes nothing keeps callers that wait
  // for the answer (to continue or clean up) from waiting for ever.
  if (callback) callback(MessageBoxNeutralResult(type));
}

// Neither clamps nor asks for a repaint; callers follow with SetDirty, as
// IGraphics::SetControlsFromGui does.
void IControl::SetValue(double normalised) { mValue = normalised; }
void IControl::Reserved() {}

void IControl::AttachToPlug(IPlugBase* plug) {
  mPlug = plug;
  // Null without a plug-in or while it has no GUI pointer. The three hooks below then run with a
  // null mGraphics, and IGraphics::AttachControl fills it in only after this method returns.
  mGraphics = plug ? plug->GetGUI() : nullptr;
  AttachGraphics(mGraphics, this);
  OnAttaching();
  OnRectChanged();
  OnAttached();
}

void IControl::OnScaleChanged(float) {}
void IControl::OnWindowResized() {}

void IControl::SetValueFromPlug(double normalised) {
  // The first value also becomes the double-click default. If 0.4 arrives first and 0.7 next, the
  // value is 0.7, the control is dirty and the default stays 0.4.
  if (mDefaultValue < 0.0) {
    mDefaultValue = normalised;
    mValue = normalised;
  }
  if (mValue != normalised) {
    mValue = normalised;
    SetDirty(false);
  }
}

void IControl::OnTextEntryCompleted(const char*) {}

void IControl::SetAuxValueFromPlug(int position, double normalised) {
  // The position must be a valid index, such as a non-negative result of FindAuxParam; it is not
  // checked here.
  AuxParam& aux = mAuxParams[static_cast<size_t>(position)];
  if (aux.mValue != normalised) {
    aux.mValue = normalised;
    // SetDirty clamps only mValue, so the auxiliary value is kept exactly as given.
    SetDirty(false);
  }
}

void IControl::SetTextEntryFilter(const char* chars, bool deny) {
  mTextEntryChars.Set(chars ? chars : "");
  mTextEntryDeny = deny;
}

void IControl::AddAuxParam(int paramIdx) {
  AuxParam aux;
  aux.mParamIdx = paramIdx;
  // Growing the vector can move its entries, so pointers obtained earlier from GetAuxParam must
  // not be used after this.
  mAuxParams.push_back(aux);
}

int IControl::FindAuxParam(int paramIdx) const {
  // If an index was added twice, only the first entry is found, so IGraphics::SetControlsFromPlug
  // updates that one alone.
  for (size_t i = 0; i < mAuxParams.size(); ++i)
    if (mAuxParams[i].mParamIdx == paramIdx) return static_cast<int>(i);
  return -1;
}
