#pragma once
// The one pop-up list of the GUI. Every drop-down button opens it for itself: the list lays the
// owner's items out as rows next to the button, grows out of the button, scrolls when the rows
// do not fit, expands and collapses groups, and reports the choice back to the owner. While
// open it covers the whole GUI, so a press outside the rows only closes it and only one list
// is ever open. The owner's hooks add a footer, buttons inside rows and extra drawing.
//
// The list owns nothing of its owner: it reads the owner's look live and edits the owner's
// items in place (group states, measures, row animations).
//
// Threads: GUI thread only.
#include <cstdint>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"

class VantrelDropDownMenuGlobal : public VantrelDropDownMenuBase {
public:
  // Over rect (the whole GUI), no parameter, hidden.
  explicit VantrelDropDownMenuGlobal(const Rect& rect);
  ~VantrelDropDownMenuGlobal() override;

  // ---- IControl ----
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // Keys while the list is open (it holds the keyboard then): Escape closes it; Up and Down
  // move the highlighted row to the previous / next row that can be chosen (or, with
  // collapsible groups, a header), Home and End to the first / last, scrolling it into view;
  // Enter chooses the highlighted row as a click on it does (a header expands or collapses).
  // Other keys are not taken.
  bool OnKeyDown(float x, float y, int key) override;
  // Advances the animations, hands the open amount to the owner and hides the list once it has
  // closed; reports dirty while the list is visible.
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  // A changed rectangle (GUI resize) closes the list.
  void OnAttached() override { CheckRect(); }
  void OnRectChanged() override { CheckRect(); }

  // ---- The list's side of the hooks ----
  // Closes at once, without the closing animation.
  void Close() override;
  void Open(VantrelDropDownMenuBase* owner, DropDownLook* look,
            std::vector<DropDownMenuItem>* items) override;
  // Marks the row of id as the selected one (id < 0: none; an unknown id shows "Error").
  bool SelectItem(int id) override;
  void SetHoveredIndex(int index) override;
  // Scrolls so that the row of id ends at the bottom of the view when it is outside it.
  void ScrollToItem(int id) override;

  // ---- For the owner button ----
  // Row height, list rectangle and selected row again (after the owner refilled its items).
  void RefreshLayout(int selectedId);
  // The row of the first item with id on screen (scrolled, narrowed by the scrollbar); all
  // zero when no item has the id or the item takes no row.
  Rect ItemRowRect(int id) const;
  VantrelDropDownMenuBase* GetOwner() const { return mOwner; }

  // ---- State, for tests ----
  bool IsOpen() const { return mOpen; }
  const Rect& GetListRect() const { return mListRect; }
  const Rect& GetFooterRect() const { return mFooterRect; }
  const Rect& GetTrackRect() const { return mTrackRect; }
  const Rect& GetThumbRect() const { return mThumbRect; }
  bool IsScrollbarShown() const { return mScrollbarShown; }
  double GetScrollPosition() const { return mShownScroll; }
  float GetScrollOffset() const { return mScrollOffset; }
  float GetRowHeight() const { return mRowHeight; }
  int GetSelectedRow() const { return mSelectedRow; }
  int GetHoveredRow() const { return mHoveredRow; }
  float GetOpenAmount() const { return mOpenAnimation.GetValue(); }
  // The item index under (x, y), -1 for none.
  int HitRow(float x, float y) const;

private:
  // Row position of every item (-1 when it takes no row); the number of row-taking items.
  int ComputeRowPositions();
  void LayoutList();
  void MeasureItems();
  Rect UnscrolledRow(int index) const;
  Rect ScreenRow(int index) const;
  Rect RowButtonRect(const Rect& row, int button) const;
  float ScrollbarWidth() const { return mScrollbarShown ? mLook->ItemTextSize : 0.0f; }
  void UpdateScroll();
  void UpdateThumb();
  void CloseAnimated();
  void CheckRect();
  void ReportHover(int index);
  // Whether the keys can highlight item i; the next such item from i in direction step (+1/-1).
  bool IsKeyTarget(int i) const;
  int NextKeyTarget(int from, int step) const;
  // Scrolls the least so that item i's row is wholly in view.
  void ScrollRowIntoView(int i);
  // A choice of item i by press or Enter: a header expands or collapses; an item becomes the
  // caption and, when the owner accepts it, the selected row, and the list closes.
  void ChooseRow(int i);
  void SetKeyFocus(bool on);
  void DrawRows(DrawContext& ctx, const Rect& panel, float d);
  void DrawStar(DrawContext& ctx, const Rect& box, const Color& color);

  Rect mTrackRect;
  Rect mThumbRect;
  Rect mFooterRect;
  bool mScrollbarShown = false;
  float mScrollTarget = 0.0f;
  float mContentRatio = 1.0f;
  float mScrollOffset = 0.0f;
  bool mTrackPressed = false;
  bool mThumbDragging = false;
  float mRowHeight = 10.0f;
  float mFooterHeight = 0.0f;
  float mContentHeight = 0.0f;
  bool mOpen = false;
  bool mGroupsCollapsible = false;
  int32_t mSelectedRow = -1;
  int32_t mHoveredRow = -1;
  float mMarqueeSpeed = 25.0f;
  Rect mListRect;
  Rect mLastControlRect;
  HoverAnimation mOpenAnimation;
  HoverAnimation mThumbAnimation;
  double mShownScroll = 0.0;
  VantrelDropDownMenuBase* mOwner = nullptr;
  DropDownLook* mLook = nullptr;
  std::vector<DropDownMenuItem>* mItems = nullptr;
  std::vector<int> mRowPositions;
  int mVisibleRows = 0;
};
