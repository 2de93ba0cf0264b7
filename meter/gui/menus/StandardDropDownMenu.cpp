#include "meter/gui/menus/StandardDropDownMenu.h"

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/presets/BuiltInPresets.h"

using namespace ParameterIndex;

StandardDropDownMenu::StandardDropDownMenu(IPlugBase* plug, UserSettingsStore* settings,
                                           LoudnessEngine* engine, const Rect& rect)
    : VantrelDropDownMenuControlBase(rect, PresetIndex),
      mPresetPlug(plug),
      mNameEntryStyle("Roboto-Regular", 14.0f),
      mStore(*plug, true),
      mEngine(engine),
      mSettings(settings) {
  mMenuPlug = plug;
  mDefaultPresetId = settings ? settings->GetInt(kDefaultPresetIndexKey, kDefaultPresetId)
                              : kDefaultPresetId;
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
  mLook.RowButtonWidths = {28.0f, 28.0f, 28.0f};
  BuildPresetList();
}

StandardDropDownMenu::~StandardDropDownMenu() = default;

// ---- Start-up ----

int StandardDropDownMenu::StartupPresetIndex(IPlugBase& plug, UserSettingsStore* settings) {
  const int stored = settings ? settings->GetInt(kDefaultPresetIndexKey, kDefaultPresetId)
                              : kDefaultPresetId;
  return PresetIdExists(plug, stored) ? stored : kDefaultPresetId;
}

bool StandardDropDownMenu::PresetIdExists(IPlugBase& plug, int id) {
  if (FindBuiltInPreset(id)) return true;
  PresetStore store(plug);
  if (IsLegacyPresetId(id)) {
    const std::string path =
        store.LegacyFilePath(kLegacyCustomPresetBase + std::to_string(id - kFirstLegacyPresetId + 1));
    return !path.empty() && IsExistingFile(path);
  }
  if (IsUserPresetId(id)) {
    const std::string folder = store.GetPresetsFolder();
    return !folder.empty() && IsExistingFile(folder + "/" + std::to_string(id - kFirstUserPresetId));
  }
  return false;
}

void StandardDropDownMenu::ApplyStartupPreset(int id) {
  // A default preset whose file cannot be read is reported by ApplyPreset; the meter then
  // starts with DEFAULT rather than with a selection whose values were never applied.
  if (!ApplyPreset(id) && IsUserPresetId(id)) {
    ApplyPreset(kDefaultPresetId);
    SetParameterValue(PresetIndex, kDefaultPresetId);
  }
  ClearPresetModified();
}

// ---- List ----

void StandardDropDownMenu::BuildPresetList() {
  ClearItems();
  const BuiltInPreset* presets = BuiltInPresets();
  auto add = [this](const BuiltInPreset& p) {
    if (std::string(p.label) == p.shortLabel) AddItem(p.id, p.label);
    else AddItemWithShortLabel(p.id, p.label, p.shortLabel);
  };
  add(presets[0]);
  AddGroup("FILM - TV - GAMING");
  for (int i = 1; i <= kFilmTvGamingPresetCount; ++i) add(presets[i]);
  AddGroup("ONLINE STREAMING");
  for (int i = kFilmTvGamingPresetCount + 1; i < kBuiltInPresetCount; ++i) add(presets[i]);
  AddGroup("CUSTOM PRESETS");

  mStore.ListUserPresets(mUserPresets);
  mRowButtons.clear();
  for (const UserPresetEntry& entry : mUserPresets) {
    const int id = kFirstUserPresetId + entry.number;
    AddItem(id, entry.name);
    RowButtonAnimations record;
    record.id = id;
    for (HoverAnimation& a : record.buttons) {
      a.SetOwner(this);
      a.SetRange(0.0f, 1.0f);
      a.SetDurations(0.15f, 0.3f);
      a.SetEasing(kEaseQuintOut, kEaseQuintOut);
    }
    mRowButtons.push_back(record);
  }
  RefreshOpenList();
  MarkDefaultPresetItem();
}

void StandardDropDownMenu::UpdateCaption(bool modified, int id) {
  if (id == 499 || id == kDefaultPresetId) return;
  const DropDownMenuItem* item = FindItem(id);
  if (!item) return;
  mLook.CaptionOverride = modified ? "*" + item->ShortLabel : item->ShortLabel;
}

void StandardDropDownMenu::MarkPresetModified() {
  if (IParam* p = mPresetPlug->GetParam(PresetModified)) p->Set(1.0);
  UpdateCaption(true, CurrentId());
  SetDirty(false);
}

void StandardDropDownMenu::ClearPresetModified() {
  if (IParam* p = mPresetPlug->GetParam(PresetModified)) p->Set(0.0);
  mLook.CaptionOverride.clear();
  SetDirty(false);
}

std::string StandardDropDownMenu::GetSelectedPresetName() {
  const DropDownMenuItem* item = FindItem(CurrentId());
  if (!item) return std::string();
  if (item->Label == "    DEFAULT") return "DEFAULT";
  return item->Label;
}

void StandardDropDownMenu::MarkDefaultPresetItem() {
  for (DropDownMenuItem& item : mItems) item.Marked = false;
  if (mDefaultPresetId == kDefaultPresetId) return;
  if (DropDownMenuItem* item = FindItem(mDefaultPresetId)) item->Marked = true;
}

void StandardDropDownMenu::UpdateFrame() {
  for (RowButtonAnimations& record : mRowButtons)
    for (HoverAnimation& a : record.buttons) a.Update();
  mNameEntryStyle.SetFont(mLook.TextFont.c_str());
  mNameEntryStyle.size = mLook.ItemTextSize;
  mNameEntryStyle.align = kHAlignLeft;
  mNameEntryStyle.valign = kVAlignMiddle;
  const IParam* modified = mPresetPlug->GetParam(PresetModified);
  UpdateCaption(modified && modified->Value() >= 0.5, CurrentId());
  const IParam* theme = mPresetPlug->GetParam(DarkTheme);
  const bool dark = theme && theme->Value() >= 0.5;
  mLook.ButtonFill = dark ? Color(38, 250, 250, 250) : Color(38, 29, 31, 35);
  mLook.ButtonText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  mLook.ListBackground = dark ? Color(255, 49, 51, 53) : Color(255, 250, 250, 250);
  mLook.HoverRowFill = dark ? Color(255, 88, 102, 119) : Color(255, 210, 210, 210);
  mLook.SelectedRowFill = dark ? Color(255, 75, 86, 102) : Color(255, 220, 220, 220);
  mLook.ItemText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  mLook.DisabledText = Color(255, 160, 160, 160);
  mLook.HeaderText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  mNameEntryStyle.textEntryBackground = dark ? Color(255, 250, 250, 250) : Color(255, 49, 51, 53);
  mNameEntryStyle.textEntryTextColor = dark ? Color(255, 29, 31, 35) : Color(255, 250, 250, 250);
}

// ---- Footer and row buttons ----

void StandardDropDownMenu::DrawFooter(const Rect& f, float) {
  if (mNameEntryOpen) return;
  const float w = (f.R - f.L) / 3.0f;
  const float m = (f.T + 2.0f + f.B) / 2.0f;
  mFooterButtons[0] = Rect(f.L + w / 2 - 50, m - 12.5f, f.L + w / 2 + 50 + 10, m + 12.5f);
  mFooterButtons[1] = Rect(f.L + 1.5f * w - 42, m - 12.5f, f.L + 1.5f * w + 42, m + 12.5f);
  mFooterButtons[2] = Rect(f.L + 2.5f * w - 50 - 10, m - 12.5f, f.L + 2.5f * w + 50, m + 12.5f);
}

void StandardDropDownMenu::OnFooterMouseDown(float x, float y, const MouseMod&) {
  auto hit = [x, y](const Rect& r) {
    const bool zero = r.L == 0 && r.T == 0 && r.R == 0 && r.B == 0;
    return !zero && r.L <= x && x < r.R && r.T <= y && y < r.B;
  };
  if (hit(mFooterButtons[0])) SetDefaultPreset();
  else if (hit(mFooterButtons[1])) OpenImportDialog();
  else if (hit(mFooterButtons[2])) OpenSaveNameEntry();
}

void StandardDropDownMenu::OnRowButtonEnter(int id, int button, const Rect&) {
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
  if (!IsUserPresetId(id)) return false;
  switch (button) {
    case 0:
      return BeginExportPreset(id);
    case 1:
      OpenRenameEntry(id);
      return true;
    case 2:
      AskDeletePreset(id);
      return true;
    default:
      return false;
  }
}

// ---- Helpers ----

void StandardDropDownMenu::ShowMessage(const char* text, const char* caption, int type,
                                       std::function<void(int)> callback) {
  if (IGraphics* gui = mPresetPlug->GetGUI()) {
    gui->ShowMessageBox(text, caption, type, callback ? MessageBoxCallback(callback) : MessageBoxCallback());
    return;
  }
  const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
  if (callback) callback(result);
}

std::string StandardDropDownMenu::PresetFilePath(int number) const {
  return mStore.GetPresetsFolder() + "/" + std::to_string(number);
}

int StandardDropDownMenu::FindDuplicate(const std::string& name) const {
  for (const UserPresetEntry& entry : mUserPresets)
    if (entry.name == name) return entry.number;
  return -1;
}

bool StandardDropDownMenu::UserPresetNameExists(const std::string& name) const {
  return FindDuplicate(name) >= 0;
}

std::string StandardDropDownMenu::ItemLabel(int id) const {
  const DropDownMenuItem* item = FindItem(id);
  return item ? item->Label : std::string();
}

bool StandardDropDownMenu::HasMeasurementHistory() const {
  return mEngine && mEngine->HistoryLength10ms() > 0;
}
