/*
 * Lays out, hides and grays a tree of GUI regions and the controls in them. Attaching a control
 * grows the bounds up the tree. A later move changes mBounds, places the group's own controls from
 * the gap between mBounds and mLayoutBounds, sets the two equal again and then passes the change
 * down to the child groups. The open-group stack is kept on the root, so Begin and End of all
 * groups in one tree share it.
 */
#include "WDL/IPlug/gui/ControlGroup.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

namespace {
IGraphicsResize* ResizeOf(IPlugBase* owner) { return owner ? owner->GetResizeControl() : nullptr; }
}  // namespace

ControlGroup::ControlGroup(IPlugBase* owner, ControlGroup* parent, IGraphics* graphics)
    : mOwner(owner), mParent(parent), mGraphics(graphics) {
  if (!mGraphics && owner) mGraphics = owner->GetGUI();
}

// Each child's destructor deletes its own children in turn, so deleting the root frees the tree. A
// child deleted elsewhere while its parent still lists it would be deleted twice.
ControlGroup::~ControlGroup() {
  for (ControlGroup* child : mChildren) delete child;
  mChildren.clear();
}

// ---- Structure ----

ControlGroup* ControlGroup::AddChildGroup() {
  ControlGroup* child = new ControlGroup(mOwner, this, mGraphics);
  mChildren.push_back(child);
  return child;
}

ControlGroup* ControlGroup::GetRoot() {
  ControlGroup* g = this;
  while (g->mParent) g = g->mParent;
  return g;
}

ControlGroup* ControlGroup::GetOpenGroup() const {
  return mOpenStack.empty() ? nullptr : mOpenStack.back();
}

void ControlGroup::Begin() { GetRoot()->mOpenStack.push_back(this); }

// Entries are removed by identity, not by popping the top, so groups can be closed in any order.
// With the stack A, B, A, ending A leaves just B.
void ControlGroup::End() {
  std::vector<ControlGroup*>& stack = GetRoot()->mOpenStack;
  size_t i = 0;
  while (i < stack.size()) {
    if (stack[i] == this) {
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
      // The walk continues at the next position, so of two adjacent entries only the first
      // goes (Begin and End come in pairs).
    }
    ++i;
  }
}

// Works on the last entry, so it has to follow the AddControl of the control it is meant for.
// Anchors and offsets grow in step because ApplyAnchors pairs them by index.
void ControlGroup::AddControlAnchor(int code, float offset) {
  if (mControls.empty()) return;
  ControlGroupEntry& e = mControls.back();
  if (code == kAnchorAllEdges) {
    for (int c = kAnchorLeftEdge; c <= kAnchorBottomEdge; ++c) {
      e.anchors.push_back(c);
      e.offsets.push_back(offset);
    }
  } else {
    e.anchors.push_back(code);
    e.offsets.push_back(offset);
  }
}

void ControlGroup::AddGroupAnchor(int code) {
  if (code == kAnchorAllEdges) {
    for (int c = kAnchorLeftEdge; c <= kAnchorBottomEdge; ++c) mGroupAnchors.push_back(c);
  } else {
    mGroupAnchors.push_back(code);
  }
}

void ControlGroup::AddControl(IControl* control) {
  if (!control) return;
  control->AddGroup(this);
  ControlGroupEntry e;
  e.control = control;
  e.drawRect = control->GetDrawRect();
  e.targetRect = control->GetTargetRect();
  mControls.push_back(e);

  Rect u = Rect::Union(mLayoutBounds, control->GetDrawRect());
  float w = 1390.0f, h = 630.0f;
  if (IGraphics* g = mGraphics ? mGraphics : (mOwner ? mOwner->GetGUI() : nullptr)) {
    float gs = g->GetGUIScale(), ss = g->GetScreenScale();
    // A scale of zero or less counts as 1, since both are divisors below. A width of 2085 at GUI
    // scale 1.5 and screen scale 1 gives 1390 units.
    if (gs <= 0.0f) gs = 1.0f;
    if (ss <= 0.0f) ss = 1.0f;
    w = std::trunc(static_cast<float>(g->Width()) / gs / ss);
    h = std::trunc(static_cast<float>(g->Height()) / gs / ss);
  }
  u.L = std::max(0.0f, u.L);
  u.T = std::max(0.0f, u.T);
  u.R = std::min(w, u.R);
  u.B = std::min(h, u.B);
  mBounds = mLayoutBounds = mInitialBounds = u;
  if (mParent) mParent->ExtendBounds(u);
}

void ControlGroup::ExtendBounds(const Rect& r) {
  for (ControlGroup* a = this; a; a = a->mParent) {
    a->mLayoutBounds = Rect::Union(a->mLayoutBounds, r);
    a->mBounds = a->mInitialBounds = a->mLayoutBounds;
  }
}

// ---- Re-placing the group's own controls ----

void ControlGroup::MoveControls() {
  if (IGraphicsResize* rc = ResizeOf(mOwner)) {
    const Rect& B = mBounds;
    const Rect& L = mLayoutBounds;
    for (const ControlGroupEntry& e : mControls) {
      const Rect* sd = rc->GetRecordedDrawRect(e.control);
      const Rect* st = rc->GetRecordedTargetRect(e.control);
      if (!sd || !st) continue;  // never recorded: left where it is
      // Copied because the first move may change the recorded layout before the second rect is
      // used. With L.L = 100, B.L = 110 and a recorded left of 120, the new left is 130.
      const Rect sDraw = *sd, sTarget = *st;
      rc->MoveControlTo(e.control, sDraw.L - L.L + B.L, sDraw.T - L.T + B.T, IGraphicsResize::kDrawRect);
      rc->MoveControlTo(e.control, sTarget.L - L.L + B.L, sTarget.T - L.T + B.T, IGraphicsResize::kTargetRect);
    }
  }
  // The present bounds become the reference for the next move, which would otherwise add this
  // shift a second time.
  mLayoutBounds = mBounds;
}

void ControlGroup::ApplyAnchor(const ControlGroupEntry& entry, int code, float o, int which,
                               const Rect& S) {
  // Used without a null check: ApplyAnchors, the caller, has already found a resize control.
  IGraphicsResize* rc = ResizeOf(mOwner);
  IControl* c = entry.control;
  const Rect& B = mBounds;
  const Rect& L = mLayoutBounds;
  const Rect C = which == IGraphicsResize::kDrawRect ? c->GetDrawRect() : c->GetTargetRect();
  const float lw = L.R - L.L, lh = L.B - L.T;
  switch (code) {
    case kAnchorLeftEdge: rc->SetControlLeft(c, S.L - L.L + B.L + o, which); break;
    case kAnchorTopEdge: rc->SetControlTop(c, S.T - L.T + B.T + o, which); break;
    // Keeps the distance to the right edge: with L.R = 300, S.R = 290 and B.R = 350 the control's
    // right side lands at 340. Together with the left-edge code this stretches the control.
    case kAnchorRightEdge: rc->SetControlRight(c, B.R - (L.R - S.R) + o, which); break;
    case kAnchorBottomEdge: rc->SetControlBottom(c, B.B - (L.B - S.B) + o, which); break;
    case kAnchorMoveWithLeft: rc->SetControlX(c, S.L - L.L + B.L + o, which); break;
    case kAnchorMoveWithTop: rc->SetControlY(c, S.T - L.T + B.T + o, which); break;
    case kAnchorMoveWithRight: rc->SetControlX(c, B.R - (L.R - S.L) + o, which); break;
    case kAnchorMoveWithBottom: rc->SetControlY(c, B.B - (L.B - S.T) + o, which); break;
    // The proportional and centring codes need layout bounds with an area; without one the
    // anchor is skipped rather than placing the control at a non-number.
    case kAnchorCenterVertical:
      // The recorded centre keeps its share of the height, then half the current height is taken
      // off to get the top. For L from 0 to 200, B from 0 to 300, S from 80 to 120 and a control
      // 40 high, y is 300 - 0.5 * 300 - 20 = 130.
      if (lh != 0.0f)
        rc->SetControlY(c, B.B - (L.B - (S.T + S.B) / 2) / lh * (B.B - B.T) - (C.B - C.T) / 2 + o, which);
      break;
    case kAnchorCenterHorizontal:
      if (lw != 0.0f)
        rc->SetControlX(c, B.R - (L.R - (S.L + S.R) / 2) / lw * (B.R - B.L) - (C.R - C.L) / 2 + o, which);
      break;
    case kAnchorLeftProportional:
      if (lw != 0.0f) rc->SetControlLeft(c, (S.L - L.L) / lw * (B.R - B.L) + B.L + o, which);
      break;
    case kAnchorTopProportional:
      if (lh != 0.0f) rc->SetControlTop(c, (S.T - L.T) / lh * (B.B - B.T) + B.T + o, which);
      break;
    case kAnchorRightProportional:
      if (lw != 0.0f) rc->SetControlRight(c, B.R - (L.R - S.R) / lw * (B.R - B.L) + o, which);
      break;
    case kAnchorBottomProportional:
      if (lh != 0.0f) rc->SetControlBottom(c, B.B - (L.B - S.B) / lh * (B.B - B.T) + o, which);
      break;
    default: break;
  }
}

void ControlGroup::ApplyAnchors() {
  IGraphicsResize* rc = ResizeOf(mOwner);
  if (rc && rc->HasRecordedLayout()) {
    for (const ControlGroupEntry& e : mControls) {
      // A control without anchors stays put when an edge moves, though MoveControls still takes it
      // along in a translation.
      if (e.anchors.empty()) continue;
      const Rect* sd = rc->GetRecordedDrawRect(e.control);
      const Rect* st = rc->GetRecordedTargetRect(e.control);
      if (!sd || !st) continue;
      // The recorded rects are read once, before any anchor of the entry changes them.
      const Rect sDraw = *sd, sTarget = *st;
      for (size_t j = 0; j < e.anchors.size(); ++j) {
        const float o = j < e.offsets.size() ? e.offsets[j] : 0.0f;
        ApplyAnchor(e, e.anchors[j], o, IGraphicsResize::kDrawRect, sDraw);
        ApplyAnchor(e, e.anchors[j], o, IGraphicsResize::kTargetRect, sTarget);
      }
    }
  }
  mLayoutBounds = mBounds;
}

// ---- Movers ----

void ControlGroup::MoveHorizontally(float dx) {
  // Undoing the last clamp comes first, so that dx applies to the unclamped place. The bounds must
  // then change before MoveControls, which derives the shift from mBounds against the old
  // mLayoutBounds. Clamping again comes last, when the children have moved too.
  KeepInsideRestore();
  mBounds.L += dx;
  mBounds.R += dx;
  MoveControls();
  for (ControlGroup* child : mChildren) child->MoveHorizontally(dx);
  KeepInsideClamp();
}

void ControlGroup::MoveVertically(float dy) {
  KeepInsideRestore();
  mBounds.T += dy;
  mBounds.B += dy;
  MoveControls();
  for (ControlGroup* child : mChildren) child->MoveVertically(dy);
  KeepInsideClamp();
}

void ControlGroup::MoveToX(float x) { MoveHorizontally(x - mBounds.L); }

void ControlGroup::MoveTopEdge(float dy) {
  KeepInsideRestore();
  // Taken after the restore, so the difference covers this move alone. Moving the top from 0 to 10
  // with the bottom at 100 shifts a centred child by 5.
  const float m0 = (mBounds.T + mBounds.B) / 2;
  mBounds.T += dy;
  const float m1 = (mBounds.T + mBounds.B) / 2;
  ApplyAnchors();
  for (ControlGroup* child : mChildren) {
    for (int32_t code : child->mGroupAnchors) {
      if (code == kAnchorTopEdge)
        child->MoveTopEdge(dy);
      else if (code == kAnchorMoveWithTop)
        child->MoveVertically(dy);
      else if (code == kAnchorCenterVertical)
        child->MoveVertically(m1 - m0);  // keeps the child's centre at the same relative place
    }
  }
  KeepInsideClamp();
}

void ControlGroup::MoveRightEdge(float dx) {
  KeepInsideRestore();
  const float pl = mBounds.L;
  const float c0 = (mBounds.R + pl) / 2;
  mBounds.R += dx;
  const float newRight = mBounds.R;
  ApplyAnchors();
  for (ControlGroup* child : mChildren) {
    for (int32_t code : child->mGroupAnchors) {
      if (code == kAnchorRightEdge) {
        child->MoveRightEdge(dx);
      } else if (code == kAnchorMoveWithRight) {
        child->MoveHorizontally(dx);
      } else if (code == kAnchorCenterHorizontal) {
        // For a group from 0 to 200 widened to 300 and a child from 80 to 120, left is 100 / 100 *
        // 0.5 * 300 - 20 = 130. An old centre of 0 cannot be a divisor, so the child is then
        // centred outright.
        const float cl = child->mBounds.L, cr = child->mBounds.R;
        const float left = c0 != 0.0f ? ((cl + cr) / 2) / c0 * 0.5f * (newRight - pl) + pl - (cr - cl) / 2
                                      : (newRight + pl) / 2 - (cr - cl) / 2;
        child->MoveToX(left);
      }
    }
  }
  KeepInsideClamp();
}

void ControlGroup::MoveBottomEdge(float dy) {
  KeepInsideRestore();
  const float m0 = (mBounds.T + mBounds.B) / 2;
  mBounds.B += dy;
  const float m1 = (mBounds.T + mBounds.B) / 2;
  ApplyAnchors();
  for (ControlGroup* child : mChildren) {
    for (int32_t code : child->mGroupAnchors) {
      if (code == kAnchorBottomEdge)
        child->MoveBottomEdge(dy);
      else if (code == kAnchorMoveWithBottom)
        child->MoveVertically(dy);
      else if (code == kAnchorCenterVertical)
        child->MoveVertically(m1 - m0);
    }
  }
  KeepInsideClamp();
}

// ---- Keep inside the parent ----

bool ControlGroup::KeepInsideActive() const {
  // Restore and clamp work through the public movers, which call both again; the two flags stop
  // that recursion. A root has no parent and is never confined.
  return mKeepInsideParent && mParent && !mClamping && !mRestoring;
}

void ControlGroup::KeepInsideRestore() {
  if (!KeepInsideActive() || mSavedBounds.Empty()) return;
  mRestoring = true;
  const Rect saved = mSavedBounds;
  // Position first, then size: each difference is taken from mBounds as the step before left it,
  // so the edge moves correct only what the translation did not.
  MoveHorizontally(saved.L - mBounds.L);
  MoveVertically(saved.T - mBounds.T);
  MoveRightEdge(saved.R - mBounds.R);
  MoveBottomEdge(saved.B - mBounds.B);
  mRestoring = false;
}

void ControlGroup::KeepInsideClamp() {
  if (!KeepInsideActive()) return;
  mClamping = true;
  mSavedBounds = Rect();
  const Rect remembered = mBounds;
  const Rect& p = mParent->mBounds;
  // An overhang at the left or top shifts the group, one at the right or bottom trims it. In a
  // parent from 0 to 200, a group from -10 to 210 moves to 0 to 220 and is then cut to 200. The
  // shift comes first because it can cause the overhang that is trimmed.
  if (p.L > mBounds.L) MoveToX(p.L);
  if (p.T > mBounds.T) MoveVertically(p.T - mBounds.T);
  if (p.R < mBounds.R) MoveRightEdge(p.R - mBounds.R);
  if (p.B < mBounds.B) MoveBottomEdge(p.B - mBounds.B);
  if (!(mBounds == remembered)) mSavedBounds = remembered;
  mClamping = false;
}

// ---- Visibility ----

bool ControlGroup::IsHiddenInTree() const {
  for (const ControlGroup* g = this; g; g = g->mParent)
    if (g->mHidden) return true;
  return false;
}

bool ControlGroup::IsGrayedInTree() const {
  for (const ControlGroup* g = this; g; g = g->mParent)
    if (g->mGrayed) return true;
  return false;
}

// Only this group's flag changes. A child keeps its own, so a later Show does not reveal a child
// that was hidden by itself.
void ControlGroup::Hide() {
  mHidden = true;
  HideAll();
}

void ControlGroup::Show() {
  mHidden = false;
  ApplyVisibility();
}

void ControlGroup::GrayOut() {
  mGrayed = true;
  GrayAll();
}

void ControlGroup::HideAll() {
  for (const ControlGroupEntry& e : mControls) e.control->SetHidden(true);
  for (ControlGroup* child : mChildren) child->HideAll();
}

void ControlGroup::ShowOwnControls() {
  for (const ControlGroupEntry& e : mControls) e.control->SetHidden(false);
}

void ControlGroup::GrayOwnControls() {
  for (const ControlGroupEntry& e : mControls) e.control->SetGrayed(true);
}

void ControlGroup::UngrayOwnControls() {
  for (const ControlGroupEntry& e : mControls) e.control->SetGrayed(false);
}

void ControlGroup::GrayAll() {
  GrayOwnControls();
  for (ControlGroup* child : mChildren) child->GrayAll();
}

void ControlGroup::ApplyVisibility() {
  if (IsHiddenInTree()) {
    HideAll();
    return;
  }
  ShowOwnControls();
  for (ControlGroup* child : mChildren) child->ApplyVisibility();
}

// Has to run after SetGrayedFlag, which changes nothing but the flag. A grayed ancestor still wins
// over a cleared flag here.
void ControlGroup::ApplyGrayState() {
  if (IsGrayedInTree()) {
    GrayAll();
    return;
  }
  UngrayOwnControls();
  for (ControlGroup* child : mChildren) child->ApplyGrayState();
}
