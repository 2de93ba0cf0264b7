/*
 * Keeps a drop-down button's chosen item in step with the plug-in parameter behind it. The choice
 * exists twice, as the control's normalised value and as the parameter's plain value; CurrentId,
 * and through it the caption, reads the parameter. SelectItem changes both and can take the change
 * back, while SetParameterValue writes them directly without asking the hooks. Plug-in access goes
 * through MenuPlug, so the same code works before the control is attached. mOpenList is borrowed
 * from the GUI and must be compared with its owner before use, because one list serves many
 * buttons.
 */
#include "meter/gui/menus/VantrelDropDownMenu.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"
#include "meter/presets/GlobalSettings.h"

namespace {

// Sets the end values, the two durations and the same easing for both directions; the owner is the
// control that the animation belongs to.
void SetUpHover(HoverAnimation& a, IControl* owner, float from, float to, float in, float out) {
  a.SetOwner(owner);
  a.SetRange(from, to);
  a.SetDurations(in, out);
  a.SetEasing(kEaseQuintOut, kEaseQuintOut);
}

}  // namespace

VantrelDropDownMenu::VantrelDropDownMenu(const Rect& rect, int paramIdx)
    : VantrelDropDownMenuBase(rect, paramIdx) {
  SetDblAsSingleClick(true);
  const float h = rect.B - rect.T;
  mLook.CaptionSize = h / 2.0f;
  mLook.ItemTextSize = h / 2.0f;
  mLook.TitleSize = h / 4.0f;
  // At rest the chevron is turned by a quarter turn, -90 degrees; hovering brings it to 0, where
  // the path in Draw points down. It moves in twice as fast as it moves out, 0.3 against 0.6.
  SetUpHover(mArrowAnimation, this, static_cast<float>(-M_PI / 2.0), 0.0f, 0.3f, 0.6f);
  SetUpHover(mSlideAnimation, this, 0.0f, 1.0f, 0.6f, 0.6f);
  SetUpHover(mGreyAnimation, this, 0.0f, 1.0f, 0.3f, 0.6f);
}

VantrelDropDownMenu::~VantrelDropDownMenu() = default;

IPlugBase* VantrelDropDownMenu::MenuPlug() const { return mPlug ? mPlug : mMenuPlug; }

// The index is tested before GetParam, so a menu without a parameter gets null instead of a lookup
// with a negative index.
IParam* VantrelDropDownMenu::BoundParam() const {
  IPlugBase* plug = MenuPlug();
  return (plug && mParamIdx >= 0) ? plug->GetParam(mParamIdx) : nullptr;
}

int VantrelDropDownMenu::CurrentId() const {
  const IParam* p = BoundParam();
  return p ? static_cast<int>(p->Value()) : -1;
}

// The hook runs while mOpenList is still set, so AfterListClosed can still see IsListOpen() as
// true. Clearing the pointer first would change what overrides observe.
void VantrelDropDownMenu::OnListClosed() {
  AfterListClosed();
  mOpenList = nullptr;
}

// An attached control passes its value on through SetDirty(true). Before attachment mPlug is null
// and that route has no plug-in, so the value goes to mMenuPlug explicitly.
void VantrelDropDownMenu::PushValue() {
  if (mPlug) {
    SetDirty(true);
    return;
  }
  SetDirty(false);
  if (mMenuPlug && mParamIdx >= 0) mMenuPlug->SetParamFromGui(mParamIdx, mValue);
}

bool VantrelDropDownMenu::SelectItem(int id) {
  IParam* p = BoundParam();
  // The old value must be read before the first push overwrites the parameter. On a linear 0 to 10
  // parameter at 2, choosing 5 gives old = 0.2 and a control value of 0.5; a refusal pushes 0.5
  // and then 0.2 again, so the plug-in sees both. Without a parameter the control keeps its value.
  const double old = p ? p->ToNormalized(p->Value()) : mValue;
  SetValue(p ? p->ToNormalized(static_cast<double>(id)) : mValue);
  const bool ok = OnItemChosen(id);
  PushValue();
  if (ok) {
    SaveToGlobalSettings();
    return true;
  }
  SetValue(old);
  PushValue();
  return false;
}

bool VantrelDropDownMenu::IsDirty() {
  UpdateFrame();
  mArrowAnimation.Update();
  mSlideAnimation.Update();
  mGreyAnimation.Update();
  // Read last, so a flag raised by UpdateFrame or by one of the animations counts in the same
  // tick.
  return mDirty;
}

void VantrelDropDownMenu::ClearItems() { mItems.clear(); }

// Rows that are not headers add nothing, so position is the only link to a group: an expanded
// header, two items and a collapsed header give {1, 0}. Reordering groups changes what each entry
// refers to.
std::vector<int16_t> VantrelDropDownMenu::GetGroupStates() const {
  std::vector<int16_t> states;
  for (const DropDownMenuItem& item : mItems) {
    if (item.Kind == DropDownItemKind::GroupExpanded) states.push_back(1);
    else if (item.Kind == DropDownItemKind::GroupCollapsed) states.push_back(0);
  }
  return states;
}

void VantrelDropDownMenu::RefreshOpenList() {
  // The shared list may meanwhile have been opened for another button, and laying it out with this
  // button's id would disturb that one.
  if (!mOpenList || mOpenList->GetOwner() != this) return;
  mOpenList->RefreshLayout(CurrentId());
}

Rect VantrelDropDownMenu::GetItemRowRect(int id) const {
  if (!mOpenList || mOpenList->GetOwner() != this || !FindItem(id)) return Rect();
  return mOpenList->ItemRowRect(id);
}

void VantrelDropDownMenu::SetParameterValue(int paramIdx, double value) {
  IPlugBase* plug = MenuPlug();
  if (!plug) return;
  IParam* p = plug->GetParam(paramIdx);
  if (!p) return;
  const double n = p->ToNormalized(value);
  SetValue(std::clamp(n, 0.0, 1.0));
  plug->SetParamFromGui(paramIdx, n);
}

// The pointer leads into mItems, so adding or clearing items can invalidate it. With duplicate ids
// the later items cannot be reached.
const DropDownMenuItem* VantrelDropDownMenu::FindItem(int id) const {
  for (const DropDownMenuItem& item : mItems)
    if (item.Id == id) return &item;
  return nullptr;
}

DropDownMenuItem* VantrelDropDownMenu::FindItem(int id) {
  for (DropDownMenuItem& item : mItems)
    if (item.Id == id) return &item;
  return nullptr;
}

// Also stores the matched ShortLabel in mLook.Caption, which is why it is not const. Without a
// match Caption keeps its previous text, and CaptionOverride has no effect.
std::string VantrelDropDownMenu::ResolveCaption() {
  const int v = CurrentId();
  if (v >= 0) {
    if (const DropDownMenuItem* item = FindItem(v)) {
      mLook.Caption = item->ShortLabel;
      return mLook.CaptionOverride.empty() ? mLook.Caption : mLook.CaptionOverride;
    }
  }
  return mLook.NoMatchCaption;
}

void VantrelDropDownMenu::SaveParamToGlobalSettings() {
  IPlugBase* plug = MenuPlug();
  if (!plug || mParamIdx < 0) return;
  // An excluded parameter returns before any settings are opened, so the user gets no failure
  // message for it.
  if (IsExcludedFromGlobalSettings(mParamIdx)) return;
  GlobalSettings settings(*plug);
  if (settings.SaveParam(mParamIdx)) return;
  // The choice itself stands; the user learns that it will not come back at the next start.
  static constexpr const char* kText =
      "The setting could not be saved in the global settings file. It will not be kept for the next start.";
  if (IGraphics* gui = plug->GetGUI())
    gui->ShowMessageBox(kText, "Error", kMBOk, MessageBoxCallback());
  else
    ShowHeadlessMessageBox(kText, "Error", kMBOk);
}

// ---- VantrelDropDownMenuControlBase ----

int VantrelDropDownMenuControlBase::AddGroup(const std::string& text) {
  DropDownMenuItem item;
  item.Label = text;
  item.ShortLabel = text;
  item.Kind = DropDownItemKind::GroupExpanded;
  item.Id = -1;
  mItems.push_back(std::move(item));
  // The index is the caller's handle to the header, because headers share the id -1 and cannot be
  // told apart by FindItem.
  return static_cast<int>(mItems.size()) - 1;
}

void VantrelDropDownMenuControlBase::AddItem(int id, const std::string& text) {
  AddItemWithShortLabel(id, text, text);
}

void VantrelDropDownMenuControlBase::AddItemWithShortLabel(int id, const std::string& label,
                                                           const std::string& shortLabel) {
  DropDownMenuItem item;
  item.Label = label;
  item.ShortLabel = shortLabel;
  item.Kind = DropDownItemKind::Item;
  item.Id = id;
  item.HoverAnim.SetOwner(this);
  item.MarqueeAnim.SetOwner(this);
  mItems.push_back(std::move(item));
}

void VantrelDropDownMenuControlBase::SetItemText(int id, const std::string& text) {
  SetItemTexts(id, text, text);
}

void VantrelDropDownMenuControlBase::SetItemTexts(int id, const std::string& label,
                                                  const std::string& shortLabel) {
  // Without this test an id of -1 would match the first group header and change its text.
  if (id < 0) return;
  DropDownMenuItem* item = FindItem(id);
  if (!item) return;
  item->Label = label;
  item->ShortLabel = shortLabel;
}
