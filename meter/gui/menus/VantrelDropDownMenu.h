#pragma once
// The drop-down button and its item model: every setting that the user picks from a list (the
// preset, the channel configuration, the display, export and normalisation settings) is a
// VantrelDropDownMenu bound to one parameter whose value is the id of the chosen item.
//
// The button owns its items (DropDownMenuItem) and its look (DropDownLook). The shared pop-up
// list of the GUI shows and edits them while it is open for a button and calls the button's
// hooks (the virtual operations below); concrete menus only fill items, set look fields and
// override hooks. This file holds the model: items, kinds, groups, caption resolution, the
// choice with its refusal path, the group states the saved state keeps, and the hook table
// with its defaults. The button's drawing and mouse live in VantrelDropDownMenuDraw.cpp, the
// list in VantrelDropDownMenuGlobal.*.
//
// Threads: GUI thread only (mouse events, the GUI tick), or the meter's constructor. The
// parameter value itself is exchanged atomically by the plug-in base.
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class IParam;
class IPlugBase;
class VantrelDropDownMenuGlobal;

// What a row of the list is.
enum class DropDownItemKind : int32_t {
  Item = 0,             // a row that can be chosen
  Hidden = 1,           // takes no row and cannot be chosen
  Unselectable = 2,     // drawn grey; hit by the pointer, but a click does nothing
  GroupExpanded = 3,    // group header; the rows up to the next header are shown
  GroupCollapsed = 4,   // group header; the rows up to the next expanded header take no space
};

// One entry of a drop-down menu (a value type).
struct DropDownMenuItem {
  std::string Label;       // text of the row in the open list
  std::string ShortLabel;  // text on the closed button while this item is the value
  DropDownItemKind Kind = DropDownItemKind::Item;
  int32_t Id = -1;         // the parameter value the item stands for; -1 for group headers
  HoverAnimation HoverAnim;
  HoverAnimation MarqueeAnim;
  bool Marked = false;     // a star is drawn in front of the row (the default preset)
  float TextWidth = 0.0f;
  float Indent = 0.0f;
  float Overflow = 0.0f;

  bool IsGroup() const {
    return Kind == DropDownItemKind::GroupExpanded || Kind == DropDownItemKind::GroupCollapsed;
  }
};

// The look record of every drop-down button; the open list reads the owner's record live.
struct DropDownLook {
  std::string TextFont = "OpenSans-Regular";
  std::string HeaderFont = "OpenSans-Bold";
  std::string NoMatchCaption = "Choose your option";
  std::string Caption = "Choose your option";
  std::string Title;
  std::string CaptionOverride;
  float CaptionSize = 0.0f;
  float ItemTextSize = 0.0f;
  bool ShowTitle = false;
  float TitleSize = 0.0f;
  Color ButtonFill{255, 255, 255, 255};
  Color ButtonText{255, 255, 255, 255};
  Color ListBackground{255, 255, 255, 255};
  Color HoverRowFill{255, 220, 220, 220};
  Color SelectedRowFill{255, 237, 237, 237};
  Color ItemText{255, 30, 30, 30};
  Color DisabledText{255, 160, 160, 160};
  Color HeaderText{255, 30, 30, 30};
  int32_t WidthMode = 1;
  float ExtraWidth = 0.0f;
  int32_t Placement = 2;
  bool ShowArrow = true;
  float TextRightMargin = 0.0f;
  float ShadowBlur = 20.0f;
  float ShadowOpacity = 0.15f;
  float ListCornerRadius = 2.0f;
  float ArrowOffset = 0.0f;
  float FooterRows = 1.5f;
  bool HasFooter = false;
  float MaxWidth = 0.0f;
  bool HasRowButtons = true;
  std::vector<float> RowButtonWidths;
  std::vector<int32_t> NoHoverIds;
};

// The common base of the button and the shared list: the hooks the list calls on the button
// that opened it (every default does nothing unless its comment says otherwise).
class VantrelDropDownMenuBase : public IControl, public VantrelIGraphicsGlobal {
public:
  VantrelDropDownMenuBase(const Rect& rect, int paramIdx) : IControl(rect, paramIdx) {}
  ~VantrelDropDownMenuBase() override = default;

  // The list opened: the default rebuilds the items (RebuildItems on the button).
  virtual void RequestRebuild() {}
  // The list closed.
  virtual void OnListClosed() {}
  virtual void PrepareRow(int id, const Rect& row, float openAmount, DropDownItemKind kind) {}
  // Whether row button `button` of the row `id` is shown; true by default.
  virtual bool IsRowButtonShown(int id, int button) { return true; }
  // button -1: the row itself; flag 1 for Unselectable rows.
  virtual void DrawRowExtras(int id, int button, const Rect& rect, int flag) {}
  virtual void OnRowButtonEnter(int id, int button, const Rect& rect) {}
  virtual void OnRowButtonLeave(int id, int button, const Rect& rect) {}
  // Returns true when the press was consumed (otherwise it chooses the row).
  virtual bool OnRowButtonClick(int id, int button, const Rect& rect) { return false; }
  virtual void Close() {}
  virtual void OnRowEnter(int id) {}
  virtual void OnRowLeave(int id) {}
  virtual void OnListMouseDown(float x, float y, const MouseMod& mod) {}
  virtual void OnListMouseWheel(float x, float y, const MouseMod& mod, float delta) {}
  virtual void OnListRowHover(float x, float y, const MouseMod& mod) {}
  virtual void OnListNoRowHover() {}
  virtual void DrawFooter(const Rect& footer, float openAmount) {}
  virtual void OnFooterMouseDown(float x, float y, const MouseMod& mod) {}
  virtual void OnFooterHover(float x, float y, const MouseMod& mod) {}
  virtual void OnFooterLeave() {}
  virtual void BeforeListLayout() {}
  virtual void Open(VantrelDropDownMenuBase* owner, DropDownLook* look,
                    std::vector<DropDownMenuItem>* items) {}
  // The user chose the row `id`; returns whether the choice was accepted.
  virtual bool SelectItem(int id) { return false; }
  virtual void SetHoveredIndex(int index) {}
  virtual void SetOpenAmount(float amount) {}
  virtual void ScrollToItem(int id) {}
};

// The drop-down button.
class VantrelDropDownMenu : public VantrelDropDownMenuBase {
public:
  // A button over rect bound to paramIdx, with no items. A double click acts as a press.
  // CaptionSize and ItemTextSize are half the height, TitleSize a quarter. GUI thread.
  VantrelDropDownMenu(const Rect& rect, int paramIdx);
  ~VantrelDropDownMenu() override;

  // ---- Hooks of the button (defaults) ----

  // Called by SelectItem before the parameter is written: the control already holds the new
  // value, the parameter still the old one. Returns whether the choice stays (true).
  virtual bool OnItemChosen(int id) { return true; }
  // Called after an accepted choice; nothing by default (menus whose value is kept globally
  // call SaveParamToGlobalSettings).
  virtual void SaveToGlobalSettings() {}
  // Called when the list opens (RequestRebuild).
  virtual void RebuildItems() {}
  // Called when the list closes (OnListClosed).
  virtual void AfterListClosed() {}
  // Called at every GUI tick, first thing in IsDirty.
  virtual void UpdateFrame() {}

  // ---- Overridden hooks and control operations ----
  void RequestRebuild() override { RebuildItems(); }
  void OnListClosed() override;
  void SetHoveredIndex(int index) override { mHoveredRow = index; }
  void SetOpenAmount(float amount) override { mOpenAmount = amount; }

  // The choice of item `id` (the list calls it when a row is clicked; the meter's start-up and
  // the preset menu call it too):
  //   1. old = the parameter's normalised value; 2. the control takes the normalised id;
  //   3. ok = OnItemChosen(id); 4. the value is pushed to the plug-in (SetParamFromGui: host
  //   told, ParamChanged(index, 2)); 5. ok: SaveToGlobalSettings, true; 6. refused: the old
  //   value is taken and pushed again, false. GUI thread.
  bool SelectItem(int id) override;

  // Per tick: UpdateFrame, the three animations; returns the dirty flag.
  bool IsDirty() override;
  // The pill with the caption, the chevron and the title, through the shared drawing state.
  void Draw(IGraphics* graphics) override;
  // Any button opens the GUI's shared list for this button (nothing when the GUI has none).
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  // Hand cursor; the chevron turns down and the caption slides right.
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

  // ---- Items ----

  // Removes every item.
  void ClearItems();
  // One int16 per group header in item order: 1 expanded, 0 collapsed.
  std::vector<int16_t> GetGroupStates() const;
  // When the list is open for this button, re-lays it out; nothing while closed.
  void RefreshOpenList();
  // The on-screen rect of the row of `id` in the open list; all zero while closed or when no
  // item has the id.
  Rect GetItemRowRect(int id) const;
  // The control takes ToNormalized(value) (clamped), then SetParamFromGui(index, normalised).
  void SetParameterValue(int paramIdx, double value);

  // The first item with this id (headers have -1), or null.
  const DropDownMenuItem* FindItem(int id) const;
  DropDownMenuItem* FindItem(int id);
  const std::vector<DropDownMenuItem>& GetItems() const { return mItems; }
  std::vector<DropDownMenuItem>& GetItems() { return mItems; }
  DropDownLook& GetLook() { return mLook; }
  const DropDownLook& GetLook() const { return mLook; }

  // Caption resolution, as at every draw: v = the parameter's value truncated; an item with id
  // v (v >= 0) makes Caption its ShortLabel and the shown text CaptionOverride when not empty,
  // else Caption; otherwise NoMatchCaption. GUI thread.
  std::string ResolveCaption();
  // The bound parameter's value truncated to an integer (-1 without a plug-in).
  int CurrentId() const;

  int GetHoveredRow() const { return mHoveredRow; }
  float GetOpenAmount() const { return mOpenAmount; }
  bool IsListOpen() const { return mOpenList != nullptr; }

  // The plug-in of the menu: the one it is attached to, else the one its constructor was given.
  IPlugBase* MenuPlug() const;

protected:
  // The common body of SaveToGlobalSettings: GlobalSettings::SaveParam for the bound index.
  void SaveParamToGlobalSettings();
  // The bound parameter (null without a plug-in or index).
  IParam* BoundParam() const;
  // Marks the control dirty and hands its value to SetParamFromGui.
  void PushValue();

  int32_t mHoveredRow = -1;
  float mOpenAmount = 0.0f;
  std::vector<DropDownMenuItem> mItems;
  HoverAnimation mArrowAnimation;
  HoverAnimation mSlideAnimation;
  HoverAnimation mGreyAnimation;
  VantrelDropDownMenuGlobal* mOpenList = nullptr;
  // The last fitted caption and what it was fitted for.
  struct CaptionCache {
    std::string source;
    std::string fitted;
    float size = -1.0f;
    float width = -1.0f;
  } mCaptionCache;
  DropDownLook mLook;
  // Set by concrete menus that are given the plug-in before they are attached.
  IPlugBase* mMenuPlug = nullptr;
};

// Item and group operations: the base of every concrete menu.
class VantrelDropDownMenuControlBase : public VantrelDropDownMenu {
public:
  VantrelDropDownMenuControlBase(const Rect& rect, int paramIdx) : VantrelDropDownMenu(rect, paramIdx) {}

  // Appends an expanded header (id -1, both texts = text); returns its index in the list.
  int AddGroup(const std::string& text);
  // Appends an Item with Label = ShortLabel = text.
  void AddItem(int id, const std::string& text);
  // Appends an Item with both texts.
  void AddItemWithShortLabel(int id, const std::string& label, const std::string& shortLabel);
  // Sets both texts of the item with that id to text; nothing when no item has it.
  void SetItemText(int id, const std::string& text);
  // Sets the two texts of the item with that id; nothing when no item has it.
  void SetItemTexts(int id, const std::string& label, const std::string& shortLabel);
};
