/*
 * Turns the items of the button that last called Open into a scrolling pop-up. LayoutList converts
 * items into row positions and rectangles, UpdateScroll derives the pixel offset and the thumb
 * from a scroll target between 0 and 1, and the mouse, key and drawing code works from those
 * results, so layout has to run again after a group toggle or a refill. Hover and selection are
 * kept as item indices, which can differ from row positions. CloseAnimated works in two stages:
 * mOpen drops at once, while IsDirty keeps the list visible until the open animation has run out.
 */
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/menus/DropDownText.h"

namespace {

// Animation values at or below this count as zero, so an eased fade that only creeps towards 0
// still ends.
constexpr float kTiny = 0.0001f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Rect LerpRect(const Rect& a, const Rect& b, float t) {
  return Rect(Lerp(a.L, b.L, t), Lerp(a.T, b.T, t), Lerp(a.R, b.R, t), Lerp(a.B, b.B, t));
}

bool Inside(const Rect& r, float x, float y) { return vtrdraw::Contains(r, x, y); }

// The comparisons are strict: rectangles that merely share an edge do not overlap, so a row ending
// exactly at the list's top is not drawn.
bool Overlaps(const Rect& a, const Rect& b) { return a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B; }

// Keeps the color's own alpha and fades it: A = 200 with d = 0.5 gives 100. WithAlpha below
// instead discards the color's alpha and uses d alone.
Color WithAlphaScaled(const Color& c, float d) {
  return Color(static_cast<int32_t>(std::lround(c.A * std::clamp(d, 0.0f, 1.0f))), c.R, c.G, c.B);
}

// Truncates rather than rounds: d = 0.5 gives 127.
Color WithAlpha(const Color& c, float d) {
  return Color(static_cast<int32_t>(std::clamp(d, 0.0f, 1.0f) * 255.0f), c.R, c.G, c.B);
}

// Direction 0 counts as already going in. The test lets callers run this on each mouse move or
// frame without restarting an animation that is under way.
void StartInIfResting(HoverAnimation& a) {
  if (a.GetDirection() != 0) a.StartIn();
}

void StartOutIfGoingIn(HoverAnimation& a) {
  if (a.GetDirection() == 0) a.StartOut();
}

void Fill(DrawContext& ctx, const Color& c, const Rect& r) {
  ctx.NewPath();
  ctx.Rectangle(r.L, r.T, r.W(), r.H());
  vtrdraw::SetSource(ctx, c);
  ctx.Fill();
}

void RoundedPath(DrawContext& ctx, const Rect& r, double tl, double tr, double bl, double br) {
  ctx.NewPath();
  ctx.RoundedRectangle(r.L, r.T, r.W(), r.H(), tl, tr, bl, br);
}

// Intersects the clip with a rounded rectangle (a plain one on other back ends).
void ClipRounded(DrawContext& ctx, const Rect& r, double radius) {
  // The clip is narrowed and not replaced, so callers bracket this with Save and Restore to get
  // the wider clip back.
  if (ctx.backend == kDrawBackendCairo && ctx.cairo) {
    RoundedPath(ctx, r, radius, radius, radius, radius);
    cairo_clip(ctx.cairo);
    ctx.NewPath();
  } else {
    ctx.Clip(r.L, r.T, r.W(), r.H());
  }
}

void StrokeLine(DrawContext& ctx, const Color& c, double width, int cap, double x1, double y1,
                double x2, double y2) {
  ctx.NewPath();
  ctx.MoveTo(x1, y1);
  ctx.LineTo(x2, y2);
  vtrdraw::SetSource(ctx, c);
  vtrdraw::SetLine(ctx, width, cap);
  ctx.Stroke();
}

}  // namespace

VantrelDropDownMenuGlobal::VantrelDropDownMenuGlobal(const Rect& rect) : VantrelDropDownMenuBase(rect, -1) {
  SetHidden(true);
  // The second duration is the one for going out; Close sets it to 0 for a moment and then has to
  // put back the same 0.45.
  for (HoverAnimation* a : {&mOpenAnimation, &mThumbAnimation}) {
    a->SetOwner(this);
    a->SetRange(0.0f, 1.0f);
    a->SetDurations(0.3f, 0.45f);
    a->SetEasing(kEaseQuintOut, kEaseQuintOut);
  }
}

// Gives the keyboard back so that the graphics object does not keep a pointer to a destroyed
// control.
VantrelDropDownMenuGlobal::~VantrelDropDownMenuGlobal() { SetKeyFocus(false); }

// Turning focus off clears it only if this list holds it; a control that has taken the keyboard in
// the meantime keeps it.
void VantrelDropDownMenuGlobal::SetKeyFocus(bool on) {
  if (!mGraphics) return;
  if (on)
    mGraphics->SetKeyFocusControl(this);
  else if (mGraphics->GetKeyFocusControl() == this)
    mGraphics->SetKeyFocusControl(nullptr);
}

// ---- Layout ----

int VantrelDropDownMenuGlobal::ComputeRowPositions() {
  // Starts with -1 for each item and numbers those that take a row. A collapsed header keeps its
  // own row and hides what follows up to the next expanded header. For collapsed header, item,
  // item, expanded header, item the positions are 0, -1, -1, 1, 2 and the result is 3.
  mRowPositions.assign(mItems ? mItems->size() : 0, -1);
  if (!mItems) return 0;
  int position = 0;
  bool collapsed = false;
  for (size_t i = 0; i < mItems->size(); ++i) {
    const DropDownMenuItem& item = (*mItems)[i];
    if (item.Kind == DropDownItemKind::GroupExpanded) collapsed = false;
    else if (item.Kind == DropDownItemKind::GroupCollapsed) collapsed = true;
    const bool takesRow = item.IsGroup() || (!collapsed && item.Kind != DropDownItemKind::Hidden);
    if (takesRow) mRowPositions[i] = position++;
  }
  return position;
}

// Needs mLook and mItems to be set, which LayoutList checks first. TextWidth leaves the indent
// out, so users of the full width add Indent to it.
void VantrelDropDownMenuGlobal::MeasureItems() {
  BindContext();
  bool afterHeader = false;
  for (DropDownMenuItem& item : *mItems) {
    if (item.IsGroup()) afterHeader = true;
    item.TextWidth = vtrmenu::TextWidth(*this, mDrawContext, mLook->TextFont, mLook->ItemTextSize, item.Label);
    // Four spaces, the same prefix DrawRows puts before labels after the first header. Change both
    // together or the overflow calculation no longer matches the drawn text.
    item.Indent = afterHeader ? vtrmenu::TextWidth(*this, mDrawContext, mLook->TextFont, mLook->ItemTextSize, "    ") : 0.0f;
  }
}

// Computes all rectangles from the owner's rectangle, the look and the items. mRowHeight must be
// set beforehand, since row heights, paddings and the content height are multiples of it.
void VantrelDropDownMenuGlobal::LayoutList() {
  if (!mOwner || !mLook || !mItems) return;
  // The owner's hook comes before measuring, so changes it makes to labels or look are part of
  // this layout.
  mOwner->BeforeListLayout();
  MeasureItems();
  const Rect O = mOwner->GetDrawRect();
  const Rect& R = mDrawRect;
  // Keeps the list at least 10 units away from each edge of the control.
  const Rect box(R.L + 10.0f, R.T + 10.0f, R.R - 10.0f, R.B - 10.0f);
  const float A = box.H();
  const float h = mRowHeight;
  const DropDownLook& L = *mLook;

  int headers = 0;
  for (const DropDownMenuItem& item : *mItems)
    if (item.IsGroup()) ++headers;
  // With a single header there is nothing to gain from folding: HitRow, IsKeyTarget and the arrow
  // in DrawRows all go by this flag, so a lone header is plain text.
  mGroupsCollapsible = headers >= 2;

  // Without a known width mode the list is as wide as the button. Mode 0 adds ExtraWidth to that,
  // mode 1 fits the widest label, and mode 2 takes ExtraWidth as the whole width.
  float right = O.R;
  if (L.WidthMode == 0) {
    right = O.R + L.ExtraWidth;
  } else if (L.WidthMode == 1) {
    float w = 0.0f;
    bool collapsed = false;
    for (const DropDownMenuItem& item : *mItems) {
      if (item.Kind == DropDownItemKind::GroupExpanded) collapsed = false;
      if (item.Kind == DropDownItemKind::GroupCollapsed) {
        // A collapsed header still shows its own label, so it counts towards the width while the
        // items under it are skipped.
        collapsed = true;
        w = std::max(w, item.TextWidth);
        continue;
      }
      if (collapsed) continue;
      w = std::max(w, item.TextWidth + item.Indent);
    }
    // One row height serves as side padding. With O.L = 100, a widest label of 80, h = 24 and
    // ExtraWidth = 10, the right edge is 214.
    right = O.L + w + h + L.ExtraWidth;
  } else if (L.WidthMode == 2) {
    right = O.L + L.ExtraWidth;
  }
  // The limit is applied before the row buttons are added, so their widths come on top of
  // MaxWidth.
  if (L.MaxWidth > 0.0f && right - O.L > L.MaxWidth) right = O.L + L.MaxWidth;
  if (L.HasRowButtons)
    for (float width : L.RowButtonWidths) right += width;

  mVisibleRows = ComputeRowPositions();
  mContentHeight = mVisibleRows * h;
  const float C = mContentHeight;
  mFooterHeight = L.HasFooter ? L.FooterRows * h : 0.0f;
  const float E = mFooterHeight;
  mScrollbarShown = C > A;
  const float S = mScrollbarShown ? L.ItemTextSize : 0.0f;

  // Zero or negative: how far the list must move left to stay inside the box, scrollbar included.
  // A right edge of 500 in a box ending at 480 gives -20.
  const float shift = std::min(box.R - (right + S), 0.0f);
  const float listRight = right + shift;
  // The left edge stops at the box, so a list too wide to be shifted whole becomes narrower
  // instead.
  const float listLeft = std::max(O.L + shift, box.L);

  if (C + E <= A) {
    float t = 0.0f, b = 0.0f;
    if (L.Placement == 0) {
      // Placement 0 puts the lower edge on the button's lower edge and grows upwards.
      t = O.B - C;
      b = O.B;
      // b has to move before t is overwritten, because the distance is taken from the old t. With
      // O.B = 100, C = 150 and box.T = 10, t starts at -50, so b becomes 160 and t becomes 10.
      if (t < box.T) { b += box.T - t; t = box.T; }
    } else if (L.Placement == 1) {
      // Placement 1 centers the block on the button, then pushes it back in at whichever end
      // leaves the box.
      const float c = (O.T + O.B) / 2.0f;
      t = c - C / 2.0f;
      b = c + C / 2.0f;
      if (t < box.T) { b += box.T - t; t = box.T; }
      if (b > box.T + A) { t -= b - (box.T + A); b = box.T + A; }
    } else {
      // The rows start at the button's top and the footer follows them; the block moves up
      // when it would leave the box.
      t = O.T;
      b = O.T + C + E;
      if (b > box.T + A) { t -= b - (box.T + A); b = box.T + A; }
    }
    mListRect = Rect(listLeft, t, listRight, b - E);
    mFooterRect = E > 0.0f ? Rect(listLeft, b - E, listRight, b) : Rect();
    mTrackRect = Rect();
  } else {
    // Rows and footer do not fit together, so the list takes the full height of the box and
    // ignores the placement. The scrollbar's width is added on the right rather than taken from
    // the rows.
    mListRect = Rect(listLeft, box.T, listRight + S, box.B - E);
    mFooterRect = E > 0.0f ? Rect(listLeft, box.B - E, listRight + S, box.B) : Rect();
    // The track stops half a row short of the list at both ends.
    mTrackRect = Rect(mListRect.R - S, box.T + h / 2.0f, mListRect.R, box.B - E - h / 2.0f);
  }
  UpdateScroll();
}

// Turns the scroll target into pixels. With 600 of content in a view of 200 the ratio is 3, and a
// target of 0.5 gives an offset of 0.5 * (600 - 200) = 200. An empty view uses ratio 1 to avoid
// dividing by zero.
void VantrelDropDownMenuGlobal::UpdateScroll() {
  const float H = mListRect.H();
  mContentRatio = H > 0.0f ? mContentHeight / H : 1.0f;
  mShownScroll = std::clamp(mScrollTarget, 0.0f, 1.0f);
  mScrollOffset = mScrollbarShown ? static_cast<float>(mShownScroll) * (mContentHeight - H) : 0.0f;
  // The thumb depends on the ratio and the shown position, so it is updated last.
  UpdateThumb();
}

// The thumb takes the same share of the track as the view takes of the content. A track of 180
// with ratio 3 gives a thumb of 60, which at scroll 0.5 starts 60 below the track's top.
void VantrelDropDownMenuGlobal::UpdateThumb() {
  if (!mScrollbarShown) {
    mThumbRect = Rect();
    return;
  }
  const float T = mTrackRect.H();
  const float t = mContentRatio > 0.0f ? T / mContentRatio : 0.0f;
  mThumbRect = mTrackRect;
  mThumbRect.T = mTrackRect.T + (T - t) * static_cast<float>(mShownScroll);
  mThumbRect.B = mThumbRect.T + t;
}

// Takes an item index, not a row position, and expects that item to have a row: a position of -1
// would give a rectangle one row above the list.
Rect VantrelDropDownMenuGlobal::UnscrolledRow(int index) const {
  const int p = mRowPositions[static_cast<size_t>(index)];
  const float top = mListRect.T + p * mRowHeight;
  return Rect(mListRect.L, top, mListRect.R, top + mRowHeight);
}

Rect VantrelDropDownMenuGlobal::ScreenRow(int index) const {
  Rect r = UnscrolledRow(index);
  r.T -= mScrollOffset;
  r.B -= mScrollOffset;
  r.R -= ScrollbarWidth();
  return r;
}

// Buttons are packed against the right end, so the position is found by walking back from the last
// one. With row.R = 200, row height 24 and widths 20 and 30, button 1 spans 164 to 194 and button
// 0 spans 144 to 164.
Rect VantrelDropDownMenuGlobal::RowButtonRect(const Rect& row, int button) const {
  const std::vector<float>& widths = mLook->RowButtonWidths;
  float right = row.R - mRowHeight / 4.0f;
  for (int k = static_cast<int>(widths.size()) - 1; k > button; --k) right -= widths[static_cast<size_t>(k)];
  return Rect(right - widths[static_cast<size_t>(button)], row.T, right, row.B);
}

Rect VantrelDropDownMenuGlobal::ItemRowRect(int id) const {
  if (!mItems) return Rect();
  for (size_t i = 0; i < mItems->size(); ++i) {
    if ((*mItems)[i].Id != id) continue;
    // Positions date from the last layout; an item added since then has none yet.
    if (i >= mRowPositions.size() || mRowPositions[i] < 0) return Rect();
    return ScreenRow(static_cast<int>(i));
  }
  return Rect();
}

// Tests x against the list but not y, so callers check that the point is inside mListRect first.
// Otherwise a row scrolled out of view could be hit.
int VantrelDropDownMenuGlobal::HitRow(float x, float y) const {
  if (!mItems || x < mListRect.L || x >= mListRect.R) return -1;
  for (size_t i = 0; i < mItems->size() && i < mRowPositions.size(); ++i) {
    if (mRowPositions[i] < 0) continue;
    const DropDownMenuItem& item = (*mItems)[i];
    // Unselectable items count as hits, so they can be hovered, but OnMouseDown does not choose
    // them.
    const bool counts = item.Kind == DropDownItemKind::Item || item.Kind == DropDownItemKind::Unselectable ||
                        (item.IsGroup() && mGroupsCollapsible);
    if (!counts) continue;
    Rect r = UnscrolledRow(static_cast<int>(i));
    r.T -= mScrollOffset;
    r.B -= mScrollOffset;
    // The lower edge belongs to the next row, so a point on the border hits exactly one of the
    // two.
    if (y >= r.T && y < r.B) return static_cast<int>(i);
  }
  return -1;
}

void VantrelDropDownMenuGlobal::RefreshLayout(int selectedId) {
  // A closed list needs no refresh, because Open does its own layout.
  if (!mOpen) return;
  mRowHeight = 2.0f * mLook->ItemTextSize;
  LayoutList();
  mSelectedRow = -1;
  if (selectedId >= 0)
    for (size_t i = 0; i < mItems->size(); ++i)
      if ((*mItems)[i].Id == selectedId) {
        mSelectedRow = static_cast<int>(i);
        break;
      }
}

// ---- Opening and closing ----

void VantrelDropDownMenuGlobal::Open(VantrelDropDownMenuBase* owner, DropDownLook* look,
                                     std::vector<DropDownMenuItem>* items) {
  // These pointers are borrowed and stay set after closing, since the closing animation still
  // draws from them and IsDirty goes on calling the owner. All three must stay alive until another
  // Open replaces them or the list is no longer used.
  mOwner = owner;
  mLook = look;
  mItems = items;
  if (!mOwner || !mLook || !mItems) return;
  // Twice the text size; DrawRows gets the text size back as half the row height.
  mRowHeight = 2.0f * mLook->ItemTextSize;
  LayoutList();
  StartInIfResting(mOpenAnimation);
  // Set before the owner's hook runs: a RefreshLayout call made from inside the hook would return
  // at once while mOpen is false.
  mOpen = true;
  SetKeyFocus(true);
  mOwner->RequestRebuild();
  // The owner may have refilled its items: lay them out again.
  LayoutList();
  SetHidden(false);
  SetDirty(false);
}

// Ends input right away but leaves the list visible; IsDirty hides it once the animation is done.
// OnListClosed is sent on each call, whereas Close sends it only if the list was still open.
void VantrelDropDownMenuGlobal::CloseAnimated() {
  StartOutIfGoingIn(mOpenAnimation);
  StartOutIfGoingIn(mThumbAnimation);
  mOpen = false;
  SetKeyFocus(false);
  if (mOwner) mOwner->OnListClosed();
}

void VantrelDropDownMenuGlobal::Close() {
  if (mOpenAnimation.GetValue() > kTiny) {
    for (HoverAnimation* a : {&mOpenAnimation, &mThumbAnimation}) {
      a->StartOut();
      // An outward duration of 0 leaves no fade to play, so the Update below brings the value to
      // its end. The normal durations are then restored for the next opening.
      a->SetDurations(0.3f, 0.0f);
      a->StartOut();
      a->Update();
      a->SetDurations(0.3f, 0.45f);
    }
  }
  // Remembered because mOpen is cleared before the owner is told. It also spares the owner a
  // second OnListClosed when Close interrupts a closing animation.
  const bool wasOpen = mOpen;
  mOpen = false;
  SetKeyFocus(false);
  if (wasOpen && mOwner) mOwner->OnListClosed();
  SetHidden(true);
}

void VantrelDropDownMenuGlobal::CheckRect() {
  // The list's rectangles were worked out for the old size, so an open list is closed rather than
  // moved.
  if (!(mDrawRect == mLastControlRect) && mOpen) CloseAnimated();
  mLastControlRect = mDrawRect;
}

bool VantrelDropDownMenuGlobal::SelectItem(int id) {
  mSelectedRow = -1;
  // A negative id clears the selection and leaves the caption as it is.
  if (id < 0 || !mItems) return true;
  for (size_t i = 0; i < mItems->size(); ++i) {
    if ((*mItems)[i].Id == id) {
      mSelectedRow = static_cast<int>(i);
      if (mLook) mLook->Caption = (*mItems)[i].ShortLabel;
      return true;
    }
  }
  if (mLook) mLook->Caption = "Error";
  return true;
}

// Only passes the index on to the owner; ReportHover is the one that also sets mHoveredRow.
void VantrelDropDownMenuGlobal::SetHoveredIndex(int index) {
  if (mOwner) mOwner->SetHoveredIndex(index);
}

void VantrelDropDownMenuGlobal::ReportHover(int index) {
  mHoveredRow = index;
  SetHoveredIndex(index);
}

// Also makes the item the selected row, even when no scrolling is needed. Expects row positions
// that match the current items.
void VantrelDropDownMenuGlobal::ScrollToItem(int id) {
  if (!mItems) return;
  mSelectedRow = -1;
  for (size_t i = 0; i < mItems->size(); ++i)
    if ((*mItems)[i].Id == id) {
      mSelectedRow = static_cast<int>(i);
      break;
    }
  // An item without a row, for instance inside a collapsed group, is treated as sitting at
  // position 0, so the list scrolls to the top.
  const int p = (mSelectedRow >= 0 && mRowPositions[static_cast<size_t>(mSelectedRow)] >= 0)
                    ? mRowPositions[static_cast<size_t>(mSelectedRow)] : 0;
  const float h = mRowHeight;
  const float H = mListRect.H();
  const float C = mContentHeight;
  const float top = p * h, bottom = p * h + h;
  if (mSelectedRow >= 0 && top >= mScrollOffset && bottom <= mScrollOffset + H) return;
  // Puts the row's lower edge on the view's lower edge. With h = 24, position 20, H = 240 and C =
  // 960 the target is (504 - 240) / 720, an offset of 264. Rows near the top give a negative
  // value, which is clamped to 0.
  if (C - H > 0.0f) mScrollTarget = std::clamp((bottom - H) / (C - H), 0.0f, 1.0f);
  if (mSelectedRow < 0) mScrollTarget = 0.0f;
  UpdateScroll();
  SetDirty(false);
}

// ---- Mouse ----

void VantrelDropDownMenuGlobal::OnMouseDown(float x, float y, const MouseMod& mod) {
  if (!mOwner || !mLook || !mItems) {
    CloseAnimated();
    return;
  }
  // The footer lies outside mListRect, so it has to be tested before the check that closes the
  // list on an outside press.
  if (mLook->HasFooter && Inside(mFooterRect, x, y)) {
    mOwner->OnFooterMouseDown(x, y, mod);
    SetDirty(false);
    return;
  }
  if (Inside(mTrackRect, x, y)) {
    mTrackPressed = true;
    mThumbDragging = Inside(mThumbRect, x, y);
  } else {
    mTrackPressed = false;
    mThumbDragging = false;
  }
  Rect whole = mListRect;
  if (!Inside(whole, x, y)) {
    CloseAnimated();
    return;
  }
  // A press on the scrollbar never reaches the rows beneath it. Beside the thumb it does nothing
  // more; on the thumb, OnMouseDrag takes over.
  if (mTrackPressed) return;
  const int i = HitRow(x, y);
  if (i >= 0) {
    // The owner may refill its items from any hook below: keep what the press needs.
    const int id = (*mItems)[static_cast<size_t>(i)].Id;
    const DropDownItemKind kind = (*mItems)[static_cast<size_t>(i)].Kind;
    bool consumed = false;
    // Row buttons get the press before the row does. The first one whose hook returns true
    // consumes it, and then the row is neither chosen nor toggled.
    if (mLook->HasRowButtons && !mLook->RowButtonWidths.empty()) {
      const Rect row = ScreenRow(i);
      for (int k = 0; k < static_cast<int>(mLook->RowButtonWidths.size()) && !consumed; ++k) {
        const Rect b = RowButtonRect(row, k);
        if (Inside(b, x, y) && mOwner->OnRowButtonClick(id, k, b)) consumed = true;
      }
    }
    if (!consumed) {
      if (kind == DropDownItemKind::GroupExpanded || kind == DropDownItemKind::GroupCollapsed) {
        DropDownMenuItem& item = (*mItems)[static_cast<size_t>(i)];
        item.Kind = kind == DropDownItemKind::GroupExpanded ? DropDownItemKind::GroupCollapsed
                                                            : DropDownItemKind::GroupExpanded;
        mRowHeight = 2.0f * mLook->ItemTextSize;
        // Toggling changes the row count and with it the size, placement and scrollbar.
        // mSelectedRow survives because it is an item index.
        LayoutList();
      } else if (kind != DropDownItemKind::Unselectable) {
        // The choice is made first, so the owner has already handled SelectItem when
        // OnListMouseDown arrives.
        ChooseRow(i);
        mOwner->OnListMouseDown(x, y, mod);
        return;
      }
    }
  }
  mOwner->OnListMouseDown(x, y, mod);
  SetDirty(false);
}

void VantrelDropDownMenuGlobal::ChooseRow(int i) {
  // Does not check for unselectable items; both callers filter them out beforehand.
  DropDownMenuItem& item = (*mItems)[static_cast<size_t>(i)];
  if (item.Kind == DropDownItemKind::GroupExpanded || item.Kind == DropDownItemKind::GroupCollapsed) {
    item.Kind = item.Kind == DropDownItemKind::GroupExpanded ? DropDownItemKind::GroupCollapsed
                                                             : DropDownItemKind::GroupExpanded;
    mRowHeight = 2.0f * mLook->ItemTextSize;
    LayoutList();
    return;
  }
  // Copied because the owner may refill the items inside SelectItem, after which the item
  // reference must not be used.
  const int id = item.Id;
  mLook->Caption = item.ShortLabel;
  // If the owner declines, the list stays open and the selected row is unchanged.
  if (mOwner->SelectItem(id)) {
    mSelectedRow = i;
    if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
    CloseAnimated();
  }
}

// ---- Keys ----

bool VantrelDropDownMenuGlobal::IsKeyTarget(int i) const {
  // Accepts out-of-range indices, so callers can pass -1 for no row without testing it themselves.
  if (!mItems || i < 0 || i >= static_cast<int>(mItems->size()) || mRowPositions[static_cast<size_t>(i)] < 0)
    return false;
  const DropDownItemKind kind = (*mItems)[static_cast<size_t>(i)].Kind;
  if (kind == DropDownItemKind::Item) return true;
  return mGroupsCollapsible && (kind == DropDownItemKind::GroupExpanded || kind == DropDownItemKind::GroupCollapsed);
}

// The search includes from itself, so stepping passes current + 1 or current - 1. A start outside
// the items, such as n - 1 in an empty list, gives -1.
int VantrelDropDownMenuGlobal::NextKeyTarget(int from, int step) const {
  const int n = mItems ? static_cast<int>(mItems->size()) : 0;
  for (int i = from; i >= 0 && i < n; i += step)
    if (IsKeyTarget(i)) return i;
  return -1;
}

// The item must have a row. With h = 24, H = 240, C = 960 and offset 0, position 10 ends at 264,
// so the target becomes 24 / 720 and the list moves by exactly one row.
void VantrelDropDownMenuGlobal::ScrollRowIntoView(int i) {
  const int p = mRowPositions[static_cast<size_t>(i)];
  const float h = mRowHeight;
  const float H = mListRect.H();
  const float C = mContentHeight;
  if (!mScrollbarShown || C - H <= 0.0f) return;
  const float top = p * h, bottom = top + h;
  if (top < mScrollOffset)
    mScrollTarget = std::clamp(top / (C - H), 0.0f, 1.0f);
  else if (bottom > mScrollOffset + H)
    mScrollTarget = std::clamp((bottom - H) / (C - H), 0.0f, 1.0f);
  else
    return;
  UpdateScroll();
}

bool VantrelDropDownMenuGlobal::OnKeyDown(float, float, int key) {
  if (!mOpen || !mOwner || !mLook || !mItems) return false;
  const int n = static_cast<int>(mItems->size());
  // Movement starts from the highlighted row, or from the selected one when nothing is highlighted
  // yet.
  const int current = mHoveredRow >= 0 ? mHoveredRow : mSelectedRow;
  int target = -1;
  switch (key) {
    case kKeyEscape:
      CloseAnimated();
      return true;
    case kKeyEnter:
      // With no highlighted row Enter does nothing, but the key still counts as taken.
      if (IsKeyTarget(mHoveredRow)) ChooseRow(mHoveredRow);
      SetDirty(false);
      return true;
    case kKeyDownArrow:
      target = current < 0 ? NextKeyTarget(0, 1) : NextKeyTarget(current + 1, 1);
      if (target < 0) target = current;  // stays on the last row
      break;
    case kKeyUpArrow:
      target = current < 0 ? NextKeyTarget(n - 1, -1) : NextKeyTarget(current - 1, -1);
      if (target < 0) target = current;  // stays on the first row
      break;
    case kKeyHome: target = NextKeyTarget(0, 1); break;
    case kKeyEnd: target = NextKeyTarget(n - 1, -1); break;
    default: return false;
  }
  // Fails when no row can be reached or when the starting row is itself not a target; the
  // highlight then stays where it was.
  if (IsKeyTarget(target)) {
    ScrollRowIntoView(target);
    ReportHover(target);
  }
  SetDirty(false);
  return true;
}

// Adds the pointer's movement to the target instead of using its position, so the thumb does not
// jump when it is grabbed off-center. With a track of 180 and a thumb of 60, dragging 12 down adds
// 12 / 120 = 0.1.
void VantrelDropDownMenuGlobal::OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) {
  if (!mThumbDragging || !mScrollbarShown) return;
  const float T = mTrackRect.H();
  const float t = mContentRatio > 0.0f ? T / mContentRatio : 0.0f;
  if (T - t > 0.0f) mScrollTarget = std::clamp(mScrollTarget + dy / (T - t), 0.0f, 1.0f);
  UpdateScroll();
  SetDirty(false);
}

void VantrelDropDownMenuGlobal::OnMouseWheel(float x, float y, const MouseMod& mod, float delta) {
  if (!mScrollbarShown) return;
  // The rows are about to move under the pointer; the next OnMouseOver finds the new one.
  ReportHover(-1);
  const int n = mVisibleRows;
  // The number of rows outside the view, which makes one unit of delta about one row. With 40 rows
  // of 24 in a view of 240 the ratio is 4 and the result 30; 1 / 30 of the 720 scrollable units is
  // 24.
  const int denominator = mContentRatio > 0.0f ? n - static_cast<int>(n / mContentRatio) : 0;
  if (denominator > 0) mScrollTarget = std::clamp(mScrollTarget - delta / denominator, 0.0f, 1.0f);
  UpdateScroll();
  if (mOpen && mOwner) mOwner->OnListMouseWheel(x, y, mod, delta);
  SetDirty(false);
}

void VantrelDropDownMenuGlobal::OnMouseOver(float x, float y, const MouseMod& mod) {
  IGraphics* gui = mGraphics;
  auto cursor = [gui](int type) { if (gui) gui->SetMouseCursor(type); };
  const bool footer = mLook && mLook->HasFooter;
  // While the closing animation runs the list is still visible but no longer reacts to the
  // pointer.
  if (!mOpen || !mOwner || !mItems) {
    mHoveredRow = -1;
    if (footer && mOwner) mOwner->OnFooterLeave();
    cursor(kCursorArrow);
    return;
  }
  if (footer && Inside(mFooterRect, x, y)) {
    ReportHover(-1);
    mOwner->OnFooterHover(x, y, mod);
    StartOutIfGoingIn(mThumbAnimation);
    return;
  }
  // Comes before the list test because the track lies inside mListRect.
  if (Inside(mTrackRect, x, y)) {
    ReportHover(-1);
    cursor(kCursorArrow);
    if (Inside(mThumbRect, x, y)) StartInIfResting(mThumbAnimation);
    else StartOutIfGoingIn(mThumbAnimation);
    // Reused to send the leave hooks to the rows. It does not touch the thumb animation, which was
    // just started above.
    OnMouseOut();
    if (footer) mOwner->OnFooterLeave();
    return;
  }
  if (Inside(mListRect, x, y)) {
    mHoveredRow = HitRow(x, y);
    SetHoveredIndex(mHoveredRow);
    cursor(mHoveredRow >= 0 ? kCursorHand : kCursorArrow);
  } else {
    mHoveredRow = -1;
    cursor(kCursorArrow);
  }
  StartOutIfGoingIn(mThumbAnimation);
  if (footer) mOwner->OnFooterLeave();

  if (mHoveredRow >= 0) mOwner->OnListRowHover(x, y, mod);
  else mOwner->OnListNoRowHover();
  // Runs over all items on each move, not only when the row changes, so the owner's enter and
  // leave hooks must cope with repeated calls.
  for (size_t i = 0; i < mItems->size(); ++i) {
    const int id = (*mItems)[i].Id;
    const bool takesRow = i < mRowPositions.size() && mRowPositions[i] >= 0;
    const Rect row = takesRow ? ScreenRow(static_cast<int>(i)) : Rect();
    if (takesRow && Inside(row, x, y)) mOwner->OnRowEnter(id);
    else mOwner->OnRowLeave(id);
    if (mLook->HasRowButtons)
      for (int k = 0; k < static_cast<int>(mLook->RowButtonWidths.size()); ++k) {
        const Rect b = takesRow ? RowButtonRect(row, k) : Rect();
        if (takesRow && Inside(b, x, y)) mOwner->OnRowButtonEnter(id, k, b);
        else mOwner->OnRowButtonLeave(id, k, b);
      }
  }
  // Sent again after the hooks, so the owner ends up with this index even if one of them changed
  // it.
  SetHoveredIndex(mHoveredRow);
}

void VantrelDropDownMenuGlobal::OnMouseOut() {
  // Called before the null checks, since clearing the highlight must work on a closed list too.
  ReportHover(-1);
  if (mOpen && mOwner && mItems && mLook) {
    mOwner->OnListNoRowHover();
    for (size_t i = 0; i < mItems->size(); ++i) {
      const int id = (*mItems)[i].Id;
      mOwner->OnRowLeave(id);
      if (mLook->HasRowButtons)
        for (int k = 0; k < static_cast<int>(mLook->RowButtonWidths.size()); ++k)
          mOwner->OnRowButtonLeave(id, k, Rect());
    }
  }
  if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
}

// ---- Tick ----

bool VantrelDropDownMenuGlobal::IsDirty() {
  mOpenAnimation.Update();
  mThumbAnimation.Update();
  // Passed on after the update, so the owner's button and the list show the same stage of the
  // animation.
  if (mOwner) mOwner->SetOpenAmount(mOpenAnimation.GetValue());
  if (mItems)
    for (DropDownMenuItem& item : *mItems) {
      item.HoverAnim.Update();
      item.MarqueeAnim.Update();
    }
  // mOpen is tested as well because the value is still near 0 at the start of an opening, when the
  // list must not be hidden.
  if (mOpenAnimation.GetValue() < kTiny && !mOpen && !IsHidden()) {
    SetHidden(true);
    return true;  // one last paint removes the list
  }
  return !IsHidden();
}

// ---- Drawing ----

void VantrelDropDownMenuGlobal::Draw(IGraphics* graphics) {
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  ctx.Save();
  ApplyTransform(*this);
  const GlobalDrawingState& state = TopState();
  ctx.Clip(state.clipLeft, state.clipTop, state.clipRight - state.clipLeft, state.clipBottom - state.clipTop);
  const float d = mOpenAnimation.GetValue();
  if (d > kTiny && mOwner && mLook && mItems) {
    // Catches an item count that changed since the last layout, before positions are looked up by
    // item index. A refill with the same count is not noticed here.
    if (mRowPositions.size() != mItems->size()) LayoutList();
    const DropDownLook& L = *mLook;
    const Rect O = mOwner->GetDrawRect();
    Rect target = mListRect;
    target.B += mFooterHeight;
    // The panel grows from the button's rectangle at d = 0 to the list plus footer at d = 1.
    const Rect P = LerpRect(O, target, d);
    // Blends from a half-round button to the list's corners. For a button 24 high and a corner
    // radius of 6, d = 0.5 gives 6 + 3 = 9.
    const float radius = O.H() / 2.0f * (1.0f - d) + L.ListCornerRadius * d;

    // Shadow, panel.
    mShadowOpacity = d * L.ShadowOpacity;
    mShadowBlur = L.ShadowBlur;
    mShadowDistance = 0.0;
    mShadowAngle = 90.0;
    // Drawn before the panel clip is set, which would cut off the part of the shadow outside the
    // panel.
    DrawShadow(*this, &ctx, P, radius);
    ctx.Save();
    ClipRounded(ctx, P, radius);
    RoundedPath(ctx, P, radius, radius, radius, radius);
    vtrdraw::SetSource(ctx, ApplyToColor(WithAlphaScaled(L.ListBackground, d)));
    ctx.Fill();

    if (L.HasFooter) {
      Rect footer = mFooterRect;
      // The footer grows upwards from its lower edge: at d = 0.25 a footer of 40 is 10 high.
      footer.T = footer.B - d * mFooterHeight;
      mOwner->DrawFooter(footer, d);
    }

    const float H = mListRect.H();
    // The same formulas as in UpdateScroll; change them together, or the rows drawn no longer
    // match the rows hit.
    mContentRatio = H > 0.0f ? mContentHeight / H : 1.0f;
    mScrollOffset = mScrollbarShown ? static_cast<float>(mShownScroll) * (mContentHeight - H) : 0.0f;

    const Rect rowsClip(P.L, P.T, P.R, P.B - mFooterHeight * d);
    ctx.Save();
    ctx.Clip(rowsClip.L, rowsClip.T, rowsClip.W(), rowsClip.H());
    // Selected band, rounded where it meets the panel's top or bottom.
    if (mSelectedRow >= 0 && static_cast<size_t>(mSelectedRow) < mRowPositions.size() &&
        mRowPositions[static_cast<size_t>(mSelectedRow)] >= 0) {
      Rect band = UnscrolledRow(mSelectedRow);
      band.T -= mScrollOffset;
      band.B -= mScrollOffset;
      const Color c = ApplyToColor(WithAlphaScaled(L.SelectedRowFill, d));
      // A band within the corner radius of the panel's top is stretched up to it. With P.T = 10
      // and radius 6, a band starting at 13 is drawn from 10.
      if (band.T < P.T + radius) {
        band.T = P.T;
        RoundedPath(ctx, band, radius, radius, 0, 0);
      } else if (band.B > rowsClip.B - radius) {
        band.B = rowsClip.B;
        RoundedPath(ctx, band, 0, 0, radius, radius);
      } else {
        RoundedPath(ctx, band, 0, 0, 0, 0);
      }
      vtrdraw::SetSource(ctx, c);
      ctx.Fill();
    }
    if (mHoveredRow >= 0 && static_cast<size_t>(mHoveredRow) < mRowPositions.size() &&
        mRowPositions[static_cast<size_t>(mHoveredRow)] >= 0) {
      const int id = (*mItems)[static_cast<size_t>(mHoveredRow)].Id;
      // Items listed here only lose the hover fill; they can still be highlighted and chosen.
      if (std::find(L.NoHoverIds.begin(), L.NoHoverIds.end(), id) == L.NoHoverIds.end()) {
        Rect band = UnscrolledRow(mHoveredRow);
        band.T -= mScrollOffset;
        band.B -= mScrollOffset;
        Fill(ctx, ApplyToColor(WithAlphaScaled(L.HoverRowFill, d)), band);
      }
    }
    ctx.Restore();

    if (mScrollbarShown) {
      // A zero-width strip at the list's right edge, from which track and thumb slide in as the
      // list opens.
      const Rect edge(mListRect.R, mTrackRect.T, mListRect.R, mTrackRect.B);
      const Rect track = LerpRect(edge, mTrackRect, d);
      const Rect thumb = LerpRect(Rect(mListRect.R, mThumbRect.T, mListRect.R, mThumbRect.B), mThumbRect, d);
      const double tx = (track.L + track.R) / 2.0;
      StrokeLine(ctx, ApplyToColor(WithAlphaScaled(L.DisabledText, d)), 2.0, vtrdraw::kCapRound, tx, track.T, tx, track.B);
      const double hx = (thumb.L + thumb.R) / 2.0;
      // The thumb widens from 4 to 7 while the pointer is on it.
      StrokeLine(ctx, ApplyToColor(WithAlphaScaled(L.ItemText, d)), 4.0 + 3.0 * mThumbAnimation.GetValue(),
                 vtrdraw::kCapRound, hx, thumb.T, hx, thumb.B);
    }

    ctx.Save();
    // Leaves out the scrollbar strip so that labels do not run under it; the selected and hover
    // bands above use the full width.
    ctx.Clip(rowsClip.L, rowsClip.T, rowsClip.W() - ScrollbarWidth(), rowsClip.H());
    DrawRows(ctx, P, d);
    ctx.Restore();
    ctx.Restore();
  }
  ctx.Restore();
  ctx.ResetClip();
}

void VantrelDropDownMenuGlobal::DrawStar(DrawContext& ctx, const Rect& box, const Color& color) {
  static constexpr double kPoints[10][2] = {{24, 34.54}, {36.36, 42}, {33.09, 27.94}, {44, 18.49}, {29.62, 17.25},
                                            {24, 4},     {18.38, 17.25}, {4, 18.49}, {14.91, 27.94}, {11.64, 42}};
  // Only the height of the box sets the size; DrawRows passes one just 4 wide.
  const double size = box.H();
  // The points lie on a grid of 48 centered at 24. For a box 12 high the scale is 0.18125, so the
  // star's 40 units come out 7.25 wide.
  const double s = size / 48.0 * 0.725;
  const double cx = box.L + size / 2.0, cy = box.T + size / 2.0;
  ctx.NewPath();
  for (int i = 0; i < 10; ++i) {
    const double x = cx + (kPoints[i][0] - 24.0) * s, y = cy + (kPoints[i][1] - 24.0) * s;
    if (i == 0) ctx.MoveTo(x, y);
    else ctx.LineTo(x, y);
  }
  ctx.ClosePath();
  vtrdraw::SetSource(ctx, color);
  // Keeps the path for the stroke below, which rounds off the star's points.
  ctx.FillPreserve();
  vtrdraw::SetLine(ctx, 1.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.Stroke();
}

void VantrelDropDownMenuGlobal::DrawRows(DrawContext& ctx, const Rect& panel, float d) {
  const DropDownLook& L = *mLook;
  const float h = mRowHeight;
  const float S = ScrollbarWidth();
  const float textSize = h / 2.0f;
  const float textLeft = mListRect.L + h / 4.0f;
  const float textRight = mListRect.R - h / 4.0f - S;
  const Color itemText = ApplyToColor(WithAlpha(L.ItemText, d));
  const Color headerText = ApplyToColor(WithAlpha(L.HeaderText, d));
  const Color disabledText = ApplyToColor(WithAlpha(L.DisabledText, d));
  const float rowsWidth = mListRect.W() - S;
  const size_t buttons = L.HasRowButtons ? L.RowButtonWidths.size() : 0;

  bool afterHeader = false;
  for (size_t i = 0; i < mItems->size(); ++i) {
    DropDownMenuItem& item = (*mItems)[i];
    const bool takesRow = i < mRowPositions.size() && mRowPositions[i] >= 0;
    const Rect row = takesRow ? ScreenRow(static_cast<int>(i)) : Rect();
    // Called for each item before any is skipped, with an empty rectangle for those without a row,
    // so the owner also hears about hidden items.
    mOwner->PrepareRow(item.Id, row, d, item.Kind);
    if (item.IsGroup()) afterHeader = true;
    if (!takesRow) continue;
    const Rect full(mListRect.L, row.T, mListRect.R, row.B);
    // Rows scrolled fully out of the list are skipped, which also leaves their hover animations
    // unchanged.
    if (!Overlaps(full, mListRect)) continue;
    const std::string label = (!item.IsGroup() && afterHeader ? "    " : "") + item.Label;
    const Rect textRect(textLeft, row.T, textRight, row.B);

    if (item.Kind == DropDownItemKind::Item) {
      const bool hovered = static_cast<int>(i) == mHoveredRow;
      // How much of the label does not fit. An indent of 10 and a text of 130 in rows 120 wide
      // give 20, which at a marquee speed of 25 takes 0.8 seconds to scroll.
      item.Overflow = std::max(0.0f, item.Indent + item.TextWidth - rowsWidth);
      if (hovered) {
        item.HoverAnim.SetRange(0.0f, 1.0f);
        item.HoverAnim.SetDurations(0.3f, 0.3f);
        item.HoverAnim.SetEasing(kEaseQuintOut, kEaseQuintOut);
        item.MarqueeAnim.SetRange(0.0f, 1.0f);
        // The duration follows the overflow, so labels scroll at the same speed whatever their
        // length; the 0 makes the text go back at once when the pointer leaves.
        item.MarqueeAnim.SetDurations(item.Overflow / mMarqueeSpeed, 0.0f);
        item.MarqueeAnim.SetEasing(kEaseLinear, kEaseQuintOut);
        StartInIfResting(item.HoverAnim);
        StartInIfResting(item.MarqueeAnim);
      } else {
        StartOutIfGoingIn(item.HoverAnim);
        StartOutIfGoingIn(item.MarqueeAnim);
      }
      if (item.Marked)
        DrawStar(ctx, Rect(textLeft - 4.0f, row.T + h / 4.0f, textLeft, row.B - h / 4.0f), itemText);
      float clipRight = textRight;
      // Only buttons the owner currently shows take space from the label.
      for (size_t k = 0; k < buttons; ++k)
        if (mOwner->IsRowButtonShown(item.Id, static_cast<int>(k))) clipRight -= L.RowButtonWidths[k];
      float dx = 0.0f;
      if (hovered || item.HoverAnim.GetValue() > kTiny) {
        if (item.Overflow > 0.0f) dx = -item.Overflow * item.MarqueeAnim.GetValue();
        else dx = std::floor(h / 10.0f) * item.HoverAnim.GetValue();
      }
      ctx.Save();
      // The width is held at 0 or more, since wide buttons could push the right end past the
      // panel's left edge.
      ctx.Clip(panel.L, row.T, std::max(0.0f, clipRight - panel.L), row.H());
      vtrmenu::DrawLine(*this, ctx, L.TextFont, textSize, itemText,
                        Rect(textRect.L + dx, row.T, textRect.R + dx + item.Overflow, row.B), 0, label);
      ctx.Restore();
      // Index -1 stands for the row as a whole, 0 and up for its buttons. The last argument is 0
      // for normal items and 1 for unselectable ones.
      mOwner->DrawRowExtras(item.Id, -1, textRect, 0);
      for (size_t k = 0; k < buttons; ++k)
        mOwner->DrawRowExtras(item.Id, static_cast<int>(k), RowButtonRect(row, static_cast<int>(k)), 0);
    } else if (item.Kind == DropDownItemKind::Unselectable) {
      vtrmenu::DrawLine(*this, ctx, L.TextFont, textSize, disabledText, textRect, 0, label);
      mOwner->DrawRowExtras(item.Id, -1, textRect, 1);
      for (size_t k = 0; k < buttons; ++k)
        mOwner->DrawRowExtras(item.Id, static_cast<int>(k), RowButtonRect(row, static_cast<int>(k)), 1);
    } else if (item.IsGroup()) {
      // Separates a group from what is above it, so a header in first place gets no line. The half
      // unit centers the 1-wide stroke between whole coordinates.
      if (i > 0) StrokeLine(ctx, disabledText, 1.0, vtrdraw::kCapButt, textLeft, row.T - 0.5, textRight, row.T - 0.5);
      vtrmenu::DrawLine(*this, ctx, L.HeaderFont, textSize, headerText, textRect, 0, item.Label);
      if (mGroupsCollapsible) {
        const double s = h / 6.0;
        const double right = textRight - s / 4.0;
        const double cx = right - s, cy = (row.T + row.B) / 2.0;
        ctx.Save();
        // The origin moves to the arrow's center so that the half turn below flips it in place:
        // expanded groups point down, collapsed ones up.
        ctx.Translate(cx, cy);
        if (item.Kind == DropDownItemKind::GroupCollapsed) vtrdraw::Rotate(ctx, M_PI);
        ctx.NewPath();
        ctx.MoveTo(-s, -s / 2.0);
        ctx.LineTo(0, s / 2.0);
        ctx.LineTo(s, -s / 2.0);
        vtrdraw::SetSource(ctx, disabledText);
        vtrdraw::SetLine(ctx, 2.0);
        ctx.Stroke();
        ctx.Restore();
      }
    }
  }
}
