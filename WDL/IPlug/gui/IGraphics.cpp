#include "WDL/IPlug/gui/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"

namespace {
// Idle ticks after which every control gets OnIdle (the 101st consecutive idle tick).
constexpr int kIdleTicksBeforeOnIdle = 100;

float Area(const Rect& r) { return r.W() * r.H(); }

// Adds r to the short list of dirty rects: merged with every rect it meets (and the merged rect
// again with the others). When the list is full, the two rects (of the list and r) whose union
// adds the least area outside them become one.
void AddDirtyRegion(Rect* list, int& count, Rect r) {
  for (;;) {
    int hit = -1;
    for (int k = 0; k < count && hit < 0; ++k)
      if (r.Intersects(list[k]) || list[k].Intersects(r)) hit = k;
    if (hit < 0) break;
    r = Rect::Union(r, list[hit]);
    list[hit] = list[--count];
  }
  if (count < IGraphics::kMaxDirtyRegions) {
    list[count++] = r;
    return;
  }
  // Candidates 0 .. count-1 are the list, count is r.
  auto at = [&](int k) -> const Rect& { return k == count ? r : list[k]; };
  int bestA = 0, bestB = count;
  float bestGrowth = -1.0f;
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b <= count; ++b) {
      const float growth = Area(Rect::Union(at(a), at(b))) - Area(at(a)) - Area(at(b));
      if (bestGrowth < 0.0f || growth < bestGrowth) {
        bestA = a;
        bestB = b;
        bestGrowth = growth;
      }
    }
  }
  const Rect merged = Rect::Union(at(bestA), at(bestB));
  if (bestB == count) {
    // r joins list[bestA].
    list[bestA] = list[--count];
  } else {
    // Two of the list join; r takes the freed place.
    list[bestA] = r;
    list[bestB] = list[--count];
  }
  AddDirtyRegion(list, count, merged);
}
}  // namespace

IGraphics::IGraphics(IPlugBase* plug) : mPlug(plug) {}

IGraphics::~IGraphics() {
  // The message-box control goes with the other controls, and the window's own part is gone
  // already: a message raised while the controls go reaches the process's message-box sink.
  mMessageBoxControl = nullptr;
  mUseMessageBoxControl = false;
  mTearingDown = true;
  delete mKeyHandler;
  mKeyHandler = nullptr;
  // Controls may still reach the GUI while they go, so the list is emptied only afterwards.
  for (IControl* control : mControls) delete control;
  mControls.clear();
  for (ControlGroup* group : mGroups) delete group;
  mGroups.clear();
  // The nodes belong to their controls and groups.
  mAnimations.clear();
  mFonts.clear();
  mSavedTransforms.clear();
}

// ---- Base bodies of virtual operations ----

void IGraphics::ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                               MessageBoxCallback callback) {
  if (mTearingDown) {
    const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
    if (callback) callback(result);
    return;
  }
  if (mUseMessageBoxControl && mMessageBoxControl) {
    mMessageBoxControl->ShowMessageBox(text, caption, type, std::move(callback));
    return;
  }
  ShowPlatformMessageBox(text, caption, type, std::move(callback));
}

bool IGraphics::Resize(int width, int height) {
  bool hostResized = false;
  if (width != mWidth || height != mHeight) hostResized = mPlug ? mPlug->ResizeHostWindow(width, height) : false;
  mWidth = width;
  mHeight = height;
  return hostResized;
}

bool IGraphics::RevealInExplorer(const char*, bool) { return false; }
void IGraphics::SetMouseCursor(int) {}
void IGraphics::HideCursor() {}
void IGraphics::ShowCursor() {}

// ---- Controls, groups, animations ----

IControl* IGraphics::AttachControl(IControl* control) {
  if (!control) return nullptr;
  control->AttachToPlug(mPlug);
  if (control->mGraphics != this) {
    // A plug-in without this GUI as its GUI pointer (or no plug-in): the control still belongs
    // here.
    control->mGraphics = this;
    control->AttachGraphics(this, control);
  }
  mControls.push_back(control);
  control->OnInit();
  for (ControlGroup* root : mGroups) {
    if (ControlGroup* open = root->GetOpenGroup()) open->AddControl(control);
  }
  for (size_t i = 0; i < mControls.size(); ++i) mControls[i]->SetControlIdx(static_cast<int>(i));
  return control;
}

ControlGroup* IGraphics::CreateControlGroup() {
  ControlGroup* group = new ControlGroup(mPlug, nullptr, this);
  mGroups.push_back(group);
  return group;
}

void IGraphics::RegisterAnimation(AnimationNode* node) {
  if (node) mAnimations.push_back(node);
}

int IGraphics::FindTopmostHit(float x, float y) {
  for (int i = GetControlCount() - 1; i >= 0; --i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    if (!c->IsGrayed() && !c->IsHidden() && c->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::SetKeyHandlerControl(IControl* control) {
  if (control == mKeyHandler) return;
  delete mKeyHandler;
  mKeyHandler = control;
  if (control) {
    control->AttachToPlug(mPlug);
    if (control->mGraphics != this) {
      control->mGraphics = this;
      control->AttachGraphics(this, control);
    }
  }
}

// ---- Parameters ----

void IGraphics::SetParameter(int paramIdx, double value, bool isNormalized) {
  SetControlsFromPlug(paramIdx, value, isNormalized);
  if (!mPlug) return;
  if (isNormalized)
    mPlug->SetParamFromGui(paramIdx, value);
  else
    mPlug->SetParamAndNotify(paramIdx, value, kParamChangeFromGui);
}

void IGraphics::SetControlsFromPlug(int paramIdx, double value, bool isNormalized) {
  double normalised = value;
  if (!isNormalized) {
    IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param) return;  // a plain value of an unknown parameter cannot be normalised
    normalised = param->ToNormalized(value);
  }
  for (IControl* c : mControls) {
    if (c->ParamIdx() == paramIdx) c->SetValueFromPlug(normalised);
    if (c->NAuxParams() > 0) {
      const int position = c->FindAuxParam(paramIdx);
      if (position >= 0) c->SetAuxValueFromPlug(position, normalised);
    }
  }
}

void IGraphics::SetControlsFromGui(int paramIdx, double normalised) {
  for (IControl* c : mControls) {
    if (c->ParamIdx() == paramIdx && c->GetValue() != normalised) {
      c->SetValue(normalised);
      c->SetDirty(true);
    }
  }
}

void IGraphics::SetAllControlsDirty(bool invalidateWindow) {
  for (IControl* c : mControls) c->SetDirty(false);
  if (invalidateWindow && !mInvalidateRequested) {
    Invalidate();
    mInvalidateRequested = true;
  }
}

// ---- The frame ----

bool IGraphics::CollectDirtyRect(Rect& pixelRect) {
  // Index loops: a tick may attach controls or register animations.
  for (size_t i = 0; i < mControls.size(); ++i) mControls[i]->OnTimerTick();
  for (size_t i = 0; i < mAnimations.size(); ++i) mAnimations[i]->Update(true);

  bool dirty = false;
  Rect u;
  Rect regions[kMaxDirtyRegions];
  int regionCount = 0;
  const int count = GetControlCount();
  for (int i = std::max(1, mFirstControlIdx); i < count; ++i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    if (!c->IsDirty() || c->IsHidden()) continue;
    if (c->IsOutOfPaint()) {
      // It draws nothing now; it is drawn again once it takes part and is marked dirty.
      c->ClearDirty();
      continue;
    }
    const Rect& d = c->GetDrawRect();
    if (d.W() != 0.0f || d.H() != 0.0f) {
      dirty = true;
      u = Rect::Union(u, d);
      AddDirtyRegion(regions, regionCount, d);
    } else {
      // Nothing to paint: a dirty control without area would otherwise keep the GUI "dirty"
      // for ever, so that OnIdle never came. It counts as drawn.
      c->ClearDirty();
    }
  }

  if (dirty) {
    // Every configuration has a resize control, so the region is always converted.
    float s = mGUIScale * mScreenScale;
    if (s <= 0.0f) s = 1.0f;
    pixelRect.L = std::max(0.0f, std::round(u.L * s));
    pixelRect.T = std::max(0.0f, std::round(u.T * s));
    pixelRect.R = std::min(static_cast<float>(mWidth), std::round(u.R * s));
    pixelRect.B = std::min(static_cast<float>(mHeight), std::round(u.B * s));
    mDirtyRegionCount = 0;
    for (int k = 0; k < regionCount; ++k) {
      const Rect& g = regions[k];
      const Rect p(std::max(0.0f, std::round(g.L * s)), std::max(0.0f, std::round(g.T * s)),
                   std::min(static_cast<float>(mWidth), std::round(g.R * s)),
                   std::min(static_cast<float>(mHeight), std::round(g.B * s)));
      if (p.R > p.L && p.B > p.T) mDirtyRegions[mDirtyRegionCount++] = p;
    }
    mIdleCount = 0;
    return true;
  }

  if (++mIdleCount > kIdleTicksBeforeOnIdle) {
    for (size_t i = 0; i < mControls.size(); ++i) mControls[i]->OnIdle();
    mIdleCount = 0;
  }
  return false;
}

bool IGraphics::TouchesRegion(IControl* control, const Rect& r) {
  // Rect::Intersects is false for an empty rect on either side.
  return r.Intersects(control->GetDrawRect()) && !control->IsHidden() && !control->IsOutOfPaint();
}

Rect IGraphics::GrowRegion(Rect r) {
  // Grow the region over the visible controls that touch it, to a fixed point.
  const int count = GetControlCount();
  mDeferred.clear();
  for (int i = std::max(1, mFirstControlIdx); i < count; ++i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    if (TouchesRegion(c, r))
      r = Rect::Union(r, c->GetDrawRect());
    else if (!c->IsHidden() && !c->IsOutOfPaint())
      mDeferred.push_back(i);
  }
  size_t k = 0;
  while (k < mDeferred.size()) {
    const int idx = mDeferred[k];
    if (idx >= count) break;
    IControl* c = mControls[static_cast<size_t>(idx)];
    if (TouchesRegion(c, r)) {
      r = Rect::Union(r, c->GetDrawRect());
      mDeferred.erase(mDeferred.begin() + static_cast<std::ptrdiff_t>(k));
      k = 0;
    } else {
      ++k;
    }
  }
  r.L = std::max(0.0f, r.L);
  r.T = std::max(0.0f, r.T);
  return r;
}

void IGraphics::DrawDirty(const Rect& pixelRect) {
  float s = mGUIScale * mScreenScale;
  if (s <= 0.0f) s = 1.0f;
  const Rect r = GrowRegion(Rect(pixelRect.L / s, pixelRect.T / s, pixelRect.R / s, pixelRect.B / s));
  RefreshRenderBindings();
  DrawRegion(r);
}

void IGraphics::DrawDirtyRegions(const Rect* pixelRects, int count) {
  if (count <= 0) return;
  float s = mGUIScale * mScreenScale;
  if (s <= 0.0f) s = 1.0f;
  Rect regions[kMaxDirtyRegions];
  Rect all;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const Rect& p = pixelRects[k];
    const Rect r(p.L / s, p.T / s, p.R / s, p.B / s);
    if (n < kMaxDirtyRegions)
      regions[n++] = r;
    else
      regions[n - 1] = Rect::Union(regions[n - 1], r);
    all = Rect::Union(all, r);
  }
  all.L = std::max(0.0f, all.L);
  all.T = std::max(0.0f, all.T);
  RefreshRenderBindings();

  // No growing over neighbours: every control that meets a rect is drawn whole (clipped to its
  // own draw rect), so each rect's pixels are complete; what such a control paints outside the
  // rects is not presented, and any later frame that presents it draws it again first.
  // The background covers each rect in turn (it only fills its draw rect), and is left over
  // their union as DrawDirty leaves it over its region.
  const int controls = GetControlCount();
  int i = std::max(0, mFirstControlIdx);
  if (i == 0 && controls > 0) {
    IControl* background = mControls[0];
    for (int k = 0; k < n; ++k) {
      background->SetDrawRect(Rect(std::max(0.0f, regions[k].L), std::max(0.0f, regions[k].T), regions[k].R,
                                   regions[k].B));
      if (TouchesRegion(background, regions[k])) DrawOneControl(background);
    }
    background->SetDrawRect(all);
    ++i;
  }
  for (; i < controls; ++i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    bool draw = c->IsDrawAlways();
    for (int k = 0; k < n && !draw; ++k) draw = TouchesRegion(c, regions[k]);
    if (draw) DrawOneControl(c);
  }
}

void IGraphics::DrawRegion(const Rect& r) {
  const int count = GetControlCount();
  if (count > 0) mControls[0]->SetDrawRect(r);
  for (int i = std::max(0, mFirstControlIdx); i < count; ++i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    if (TouchesRegion(c, r) || c->IsDrawAlways()) DrawOneControl(c);
  }
}

void IGraphics::DrawOneControl(IControl* c) {
  const Rect& d = c->GetDrawRect();
  c->ClearDirty();
  NewPath();
  if (mDrawContext) {
    mDrawContext->ResetClip();
    mDrawContext->Clip(d.L, d.T, d.W(), d.H());
    // Each control draws from the same line settings, whichever controls a paint drew before
    // it: a frame that repaints only some controls then draws them as a full repaint does.
    mDrawContext->ResetLineSettings();
  }
  mControlClipRect = d;
  c->BindContext();
  c->Draw(this);
  if (c->GetClipToRect() && c->GetDrawContext()) c->GetDrawContext()->ResetClip();
}

// ---- Input ----

float IGraphics::PixelsToGui() const {
  const float s = mGUIScale * mScreenScale;
  return s > 0.0f ? s : 1.0f;
}

void IGraphics::OnMouseDown(float x, float y, const MouseMod& mod) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseDownAnywhere(x, y, mod);
  mCapturedIdx = -1;
  mLastMouseX = mLastMouseY = -1.0f;
  const int hit = FindTopmostHit(x, y);
  if (hit < 0) return;
  mLastMouseX = x;
  mLastMouseY = y;
  mCapturedIdx = hit;
  IControl* c = GetControl(hit);
  const int paramIdx = c->ParamIdx();
  if (mPlug && mPlug->GetAPI() == kAPIVST3 && mod.R && paramIdx >= 0) {
    // The host's parameter context menu would open here; no format of this system has one, so
    // the press simply reaches no control.
    mCapturedIdx = -1;
    mLastMouseX = mLastMouseY = -1.0f;
    return;
  }
  if (mPlug && paramIdx >= 0 && paramIdx < mPlug->NLeadingParams()) mPlug->HostBeginParamEdit(paramIdx);
  c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const MouseMod& mod) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseUpAnywhere(x, y, mod);
  const int target = (mCapturedIdx >= 0 && mCapturedIdx < GetControlCount()) ? mCapturedIdx : FindTopmostHit(x, y);
  mCapturedIdx = -1;
  mLastMouseX = mLastMouseY = -1.0f;
  if (target < 0) return;
  IControl* c = GetControl(target);
  c->OnMouseUp(x, y, mod);
  const int paramIdx = c->ParamIdx();
  if (mPlug && paramIdx >= 0 && paramIdx < mPlug->NLeadingParams()) mPlug->HostEndParamEdit(paramIdx);
}

bool IGraphics::OnMouseOver(float x, float y, const MouseMod& mod) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseOverAnywhere(x, y, mod);
  if (!mMouseOverEvents) return false;
  const int target = (mCapturedIdx >= 0 && mCapturedIdx < GetControlCount()) ? mCapturedIdx : FindTopmostHit(x, y);
  if (target < 0) return true;
  mLastMouseX = x;
  mLastMouseY = y;
  GetControl(target)->OnMouseOver(x, y, mod);
  if (mMouseOverIdx >= 0 && mMouseOverIdx != target && mMouseOverIdx < GetControlCount())
    GetControl(mMouseOverIdx)->OnMouseOut();
  mMouseOverIdx = target;
  return true;
}

bool IGraphics::OnMouseDblClick(float x, float y, const MouseMod& mod) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) {
    IControl* c = GetControl(i);
    if (c->GetDblAsSingleClick())
      c->OnMouseDownAnywhere(x, y, mod);
    else
      c->OnMouseDblClickAnywhere(x, y, mod);
  }
  mCapturedIdx = -1;
  mLastMouseX = mLastMouseY = -1.0f;
  const int hit = FindTopmostHit(x, y);
  if (hit < 0) return false;
  IControl* c = GetControl(hit);
  if (c->GetDblAsSingleClick()) {
    mLastMouseX = x;
    mLastMouseY = y;
    mCapturedIdx = hit;
    c->OnMouseDown(x, y, mod);
    return true;
  }
  c->OnMouseDblClick(x, y, mod);
  return false;
}

bool IGraphics::OnKeyDown(float x, float y, int key) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnKeyDownAnywhere(x, y, key);
  if (mKeyFocus && !mKeyFocus->IsHidden() && mKeyFocus->OnKeyDown(x, y, key)) return true;
  const int target = (mCapturedIdx >= 0 && mCapturedIdx < GetControlCount()) ? mCapturedIdx : FindTopmostHit(x, y);
  if (target <= 0) return mKeyHandler ? mKeyHandler->OnKeyDown(x, y, key) : false;
  return GetControl(target)->OnKeyDown(x, y, key);
}

void IGraphics::OnMouseDrag(float x, float y, const MouseMod& mod) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  const float dx = x - mLastMouseX;
  const float dy = y - mLastMouseY;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseDragAnywhere(x, y, dx, dy, mod);
  if (mCapturedIdx >= 0 && mCapturedIdx < GetControlCount() && (dx != 0.0f || dy != 0.0f)) {
    mLastMouseX = x;
    mLastMouseY = y;
    GetControl(mCapturedIdx)->OnMouseDrag(x, y, dx, dy, mod);
  }
}

void IGraphics::OnMouseWheel(float x, float y, const MouseMod& mod, float delta) {
  const float s = PixelsToGui();
  x /= s;
  y /= s;
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseWheelAnywhere(x, y, mod, delta);
  const int target = (mCapturedIdx >= 0 && mCapturedIdx < GetControlCount()) ? mCapturedIdx : FindTopmostHit(x, y);
  if (target >= 0) GetControl(target)->OnMouseWheel(x, y, mod, delta);
}

void IGraphics::OnMouseLeave() {
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnMouseOutAnywhere();
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnMouseOut();
  mMouseOverIdx = -1;
}

void IGraphics::OnFileDragOver(float x, float y) {
  const float s = PixelsToGui();
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnFileDragOver(x / s, y / s);
}

void IGraphics::OnFileDragLeave() {
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnFileDragLeave();
}

void IGraphics::OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                               const std::vector<int32_t>& isDirectory) {
  const float s = PixelsToGui();
  for (int i = 1; i < GetControlCount(); ++i) GetControl(i)->OnFilesDropped(x / s, y / s, paths, isDirectory);
}

// ---- Render bindings ----

void IGraphics::RefreshRenderBindings() {
  WindowRenderTarget* target = GetRenderTarget();
  if (!target) {
    mGLContext = nullptr;
    mRenderText = nullptr;
    mDrawContext = nullptr;
    mDrawSurface = nullptr;
    mDefaultFontId = -1;
    return;
  }
  mGLContext = target->GetGLContext();
  mRenderText = target->GetTextLayout();
  mDrawContext = target->GetDrawContext();
  mDrawSurface = target->GetDrawSurface();
  LoadFonts(mDrawContext);
  mDefaultFontId = mDrawContext ? mDrawContext->fonts.Find(target->GetFontName()) : -1;
}

// ---- IPlugEditor ----

void IGraphics::AttachResizeControl(IPlugResizeState& resize)
{
  AttachControl(resize.ResizeControl()->AttachResizeHandles());
}

bool IGraphics::HoldsResizeControl(IPlugResizeState& resize) const
{
  const IControl* corner = resize.ResizeControl();
  for (const IControl* control : mControls)
    if (control == corner)
      return true;
  return false;
}
