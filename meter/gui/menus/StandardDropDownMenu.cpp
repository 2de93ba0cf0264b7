/*
 * Shows the preset catalogue as a drop-down list and turns clicks on its footer and row buttons
 * into preset operations. The menu registers itself with the catalogue, whose view calls then
 * refill the list, clear the caption mark or bring the other controls back in line with their
 * parameters. The modified state lives in a parameter rather than in the menu, and each frame
 * derives the caption from it again. The operations behind the buttons have their bodies
 * elsewhere; here a click is only matched to one of them.
 */
#include "meter/gui/menus/StandardDropDownMenu.h"

#include <utility>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/BuiltInPresets.h"

using namespace ParameterIndex;

StandardDropDownMenu::StandardDropDownMenu(PresetCatalogue& catalogue, const Rect& rect)
    : VantrelDropDownMenuControlBase(rect, PresetIndex),
      mCatalogue(catalogue),
      mNameEntryStyle("Roboto-Regular", 14.0f) {
  // The base constructor receives just the rect and the parameter index, so the plug has to be
  // handed over here.
  mMenuPlug = &catalogue.GetPlug();
  for (HoverAnimation& a : mFooterHover) {
    a.SetOwner(this);
    a.SetRange(0.0f, 1.0f);
    a.SetDurations(0.3f, 0.6f);
    a.SetEasing(kEaseQuintOut, kEaseQuintOut);
  }
  SetTextEntryLength(32);
  mLook.TextFont = "OpenSans-SemiBold";
  mLook.HeaderFont = "OpenSans-ExtraBold";
  mLook.NoMatchCaption = "ERROR";
  mLook.CaptionSize = 15.0f;
  mLook.ItemTextSize = 13.0f;
  mLook.WidthMode = 1;
  mLook.ExtraWidth = 40.0f;
  mLook.Placement = 0;
  mLook.HasFooter = true;
  mLook.FooterRows = 1.5f;
  // One width for each of the three row buttons; their positions are the indices 0 to 2 that
  // OnRowButtonClick switches on.
  mLook.RowButtonWidths = {28.0f, 28.0f, 28.0f};
  mCatalogue.AddView(this);
  // The first fill uses the entries the catalogue already holds; unlike BuildPresetList it does
  // not ask for a refresh.
  OnPresetListChanged();
}

// The catalogue outlives the menu, so without this removal it would keep a pointer to a destroyed
// view.
StandardDropDownMenu::~StandardDropDownMenu() { mCatalogue.RemoveView(this); }

// ---- List ----

void StandardDropDownMenu::OnPresetListChanged() {
  ClearItems();
  for (const PresetEntry& entry : mCatalogue.GetEntries()) {
    if (entry.isGroup) AddGroup(entry.label);
    else AddItemWithShortLabel(entry.id, entry.label, entry.shortLabel);
  }
  // The hover records are rebuilt along with the items, so a hover in progress starts over. Their
  // ids must match the item ids: the preset with file number 3 gets kFirstUserPresetId + 3, that
  // is 503.
  mRowButtons.clear();
  for (const UserPresetEntry& entry : mCatalogue.GetUserPresets()) {
    RowButtonAnimations record;
    record.id = kFirstUserPresetId + entry.number;
    for (HoverAnimation& a : record.buttons) {
      a.SetOwner(this);
      a.SetRange(0.0f, 1.0f);
      a.SetDurations(0.15f, 0.3f);
      a.SetEasing(kEaseQuintOut, kEaseQuintOut);
    }
    mRowButtons.push_back(record);
  }
  RefreshOpenList();
  // The refill replaced the items and their marks with them, so the star has to be set again after
  // it.
  MarkDefaultPresetItem();
}

void StandardDropDownMenu::OnCaptionMarkCleared(bool redraw) {
  mLook.CaptionOverride.clear();
  if (redraw) SetDirty(false);
}

void StandardDropDownMenu::OnParametersRestored() {
  // Every control but the resize corner's three shows its parameter's value (0 without one).
  IPlugBase& plug = mCatalogue.GetPlug();
  IGraphics* gui = plug.GetGUI();
  if (!gui) return;
  int count = gui->GetControlCount();
  // Leaving out the last three indices relies on the resize controls being at the end of the
  // control list: with 40 controls, 0 to 36 are visited.
  if (plug.GetResizeControl()) count -= 3;
  for (int i = 0; i < count; ++i) {
    IControl* control = gui->GetControl(i);
    const IParam* p = plug.GetParam(control->ParamIdx());
    control->SetValue(p ? p->GetNormalized() : 0.0);
  }
}

void StandardDropDownMenu::UpdateCaption(bool modified, int id) {
  // For these ids, and for an id without an item, an earlier override stays as it is;
  // OnCaptionMarkCleared is what empties it.
  if (id == 499 || id == kDefaultPresetId) return;
  const DropDownMenuItem* item = FindItem(id);
  if (!item) return;
  mLook.CaptionOverride = modified ? "*" + item->ShortLabel : item->ShortLabel;
}

void StandardDropDownMenu::MarkPresetModified() {
  // The parameter must be set as well as the caption, because UpdateFrame rebuilds the caption
  // from it and would drop the "*" at the next tick.
  if (IParam* p = mCatalogue.GetPlug().GetParam(PresetModified)) p->Set(1.0);
  UpdateCaption(true, CurrentId());
  SetDirty(false);
}

void StandardDropDownMenu::ClearPresetModified() { mCatalogue.ClearPresetModified(); }

void StandardDropDownMenu::MarkDefaultPresetItem() {
  // Clearing all marks first leaves at most one star, and none when DEFAULT is the stored default.
  for (DropDownMenuItem& item : mItems) item.Marked = false;
  const int id = mCatalogue.GetDefaultPresetId();
  if (id == kDefaultPresetId) return;
  if (DropDownMenuItem* item = FindItem(id)) item->Marked = true;
}

void StandardDropDownMenu::UpdateFrame() {
  for (RowButtonAnimations& record : mRowButtons)
    for (HoverAnimation& a : record.buttons) a.Update();
  for (HoverAnimation& a : mFooterHover) a.Update();
  mNameEntryStyle.SetFont(mLook.TextFont.c_str());
  mNameEntryStyle.size = mLook.ItemTextSize;
  mNameEntryStyle.align = kHAlignLeft;
  mNameEntryStyle.valign = kVAlignMiddle;
  const IParam* modified = mCatalogue.GetPlug().GetParam(PresetModified);
  // A missing parameter counts as unmodified.
  UpdateCaption(modified && modified->Value() >= 0.5, CurrentId());
  const IParam* theme = mCatalogue.GetPlug().GetParam(DarkTheme);
  const bool dark = theme && theme->Value() >= 0.5;
  mLook.ButtonFill = dark ? Color(38, 250, 250, 250) : Color(38, 29, 31, 35);
  mLook.ButtonText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  mLook.ListBackground = dark ? Color(255, 49, 51, 53) : Color(255, 250, 250, 250);
  mLook.HoverRowFill = dark ? Color(255, 88, 102, 119) : Color(255, 210, 210, 210);
  mLook.SelectedRowFill = dark ? Color(255, 75, 86, 102) : Color(255, 220, 220, 220);
  mLook.ItemText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  mLook.DisabledText = Color(255, 160, 160, 160);
  mLook.HeaderText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  // The name entry uses the opposite of the theme, a light field with dark text on the dark theme,
  // so it stands out from the list.
  mNameEntryStyle.textEntryBackground = dark ? Color(255, 250, 250, 250) : Color(255, 49, 51, 53);
  mNameEntryStyle.textEntryTextColor = dark ? Color(255, 29, 31, 35) : Color(255, 250, 250, 250);
}

// ---- Footer and row buttons ----

void StandardDropDownMenu::OnFooterMouseDown(float x, float y, const MouseMod&) {
  auto hit = [x, y](const Rect& r) {
    const bool zero = r.L == 0 && r.T == 0 && r.R == 0 && r.B == 0;
    // The right and bottom edges are excluded, so a point on an edge shared by two buttons hits
    // just one: a button from 10 to 50 takes x = 10 but not x = 50.
    return !zero && r.L <= x && x < r.R && r.T <= y && y < r.B;
  };
  if (hit(mFooterButtons[0])) SetDefaultPreset();
  else if (hit(mFooterButtons[1])) OpenImportDialog();
  else if (hit(mFooterButtons[2])) OpenSaveNameEntry();
}

void StandardDropDownMenu::OnRowButtonEnter(int id, int button, const Rect&) {
  // The index goes straight into a three-element array, so anything outside 0 to 2 must stop here.
  if (button < 0 || button > 2) return;
  for (RowButtonAnimations& record : mRowButtons)
    if (record.id == id) record.buttons[button].StartIn();
}

void StandardDropDownMenu::OnRowButtonLeave(int id, int button, const Rect&) {
  if (button < 0 || button > 2) return;
  for (RowButtonAnimations& record : mRowButtons)
    if (record.id == id) record.buttons[button].StartOut();
}

bool StandardDropDownMenu::OnRowButtonClick(int id, int button, const Rect&) {
  // Built-in presets and DEFAULT have no file to export, rename or delete.
  if (!IsUserPresetId(id)) return false;
  switch (button) {
    case 0:
      return BeginExportPreset(id);
    case 1:
      OpenRenameEntry(id);
      return true;
    case 2:
      // True here means the question was put, not that the preset is gone; the answer arrives in
      // OnDeletePresetAnswer.
      AskDeletePreset(id);
      return true;
    default:
      return false;
  }
}

// ---- Helpers ----

void StandardDropDownMenu::ShowMessage(const char* text, const char* caption, int type,
                                       std::function<void(int)> callback) {
  MessageBoxCallback answer;
  // Wrapped only when there is a callback: a lambda around an empty function would look like a
  // valid answer handler and throw when called.
  if (callback) answer = [callback = std::move(callback)](MessageBoxResult result) { callback(result); };
  mCatalogue.Meter().ShowMessage(text, caption, static_cast<MessageBoxType>(type), std::move(answer));
}

std::string StandardDropDownMenu::ItemLabel(int id) const {
  const DropDownMenuItem* item = FindItem(id);
  return item ? item->Label : std::string();
}
