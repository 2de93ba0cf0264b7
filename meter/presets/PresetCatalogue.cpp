// The preset list, the start-up and default presets, the choice protocol and the command-line
// import. Applying a preset is in PresetApplication.cpp.
#include "meter/presets/PresetCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/StoredFileContainer.h"

using namespace ParameterIndex;

namespace {

constexpr const char* kImportError = "An error occurred while importing the preset.";
constexpr const char* kCopyError = "A new file could not be created. Please try again.";
constexpr const char* kInUseError =
    "The file is in use. Please close all applications that have opened this file!";

// id is the PresetIndex value the row stands for. The two texts may differ: label is the row in
// the open list, shortLabel the closed button's text.
PresetEntry MakeEntry(int id, const std::string& label, const std::string& shortLabel) {
  PresetEntry entry;
  entry.label = label;
  entry.shortLabel = shortLabel;
  entry.id = id;
  return entry;
}

// A heading has id -1 and isGroup set. FindEntry tests isGroup as well as the id, so even a lookup
// of -1 never returns a heading.
PresetEntry MakeGroup(const std::string& title) {
  PresetEntry entry = MakeEntry(-1, title, title);
  entry.isGroup = true;
  return entry;
}

}  // namespace

bool ReadVerifiedPreset(const std::string& path, std::string& bytes, std::string& name) {
  name.clear();
  if (!ReadStoredFileBytes(path, bytes) || !IsReadablePresetBytes(bytes, &name)) {
    // The bytes may have been read in full before the check refused them, so both outputs are
    // emptied; a caller never holds data that did not pass.
    bytes.clear();
    name.clear();
    return false;
  }
  return true;
}

bool WritePresetCopy(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  // A bare file name, or a file directly under "/", has no folder to create.
  if (slash != std::string::npos && slash > 0) {
    std::error_code ec;
    // The error is not looked at here: when the folder could not be made, the write below fails
    // and its result is returned.
    std::filesystem::create_directories(path.substr(0, slash), ec);
  }
  return WriteWholeFile(path, bytes);
}

// With true, the store converts legacy presets in its own constructor. This happens before
// RefreshList, so converted files already appear in the first list.
PresetCatalogue::PresetCatalogue(MeterAccess& meter) : mMeter(meter), mStore(meter.Plug(), true) {
  UserSettingsStore* settings = meter.GetUserSettings();
  // The id is taken as stored. Unlike StartupPresetIndex, nothing checks here that its preset
  // still exists.
  mDefaultPresetId = settings ? settings->GetInt(kDefaultPresetIndexKey, kDefaultPresetId) : kDefaultPresetId;
  RefreshList();
}

PresetCatalogue::~PresetCatalogue() = default;

void PresetCatalogue::AddView(PresetCatalogueView* view) {
  // Null and a view already present are ignored, so that each view is told once per change.
  if (view && std::find(mViews.begin(), mViews.end(), view) == mViews.end()) mViews.push_back(view);
}

void PresetCatalogue::RemoveView(PresetCatalogueView* view) {
  mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
}

// ---- The list ----

void PresetCatalogue::RefreshList() {
  // Clearing the entries ends the life of pointers that FindEntry returned earlier; callers must
  // look them up again after a refresh.
  mEntries.clear();
  const BuiltInPreset* presets = BuiltInPresets();
  auto add = [this](const BuiltInPreset& p) { mEntries.push_back(MakeEntry(p.id, p.label, p.shortLabel)); };
  // The table's order decides the grouping: index 0 stands above the groups, 1 to
  // kFilmTvGamingPresetCount form the first group, and the rest up to kBuiltInPresetCount - 1 the
  // second.
  add(presets[0]);
  mEntries.push_back(MakeGroup("FILM - TV - GAMING"));
  for (int i = 1; i <= kFilmTvGamingPresetCount; ++i) add(presets[i]);
  mEntries.push_back(MakeGroup("ONLINE STREAMING"));
  for (int i = kFilmTvGamingPresetCount + 1; i < kBuiltInPresetCount; ++i) add(presets[i]);
  mEntries.push_back(MakeGroup("CUSTOM PRESETS"));
  ReloadUserPresets();
  for (const UserPresetEntry& entry : mUserPresets)
    mEntries.push_back(MakeEntry(kFirstUserPresetId + entry.number, entry.name, entry.name));
  // Told last, when the entries are complete, because a view reads them back from here. A view
  // must not add or remove views during the call, since that would invalidate this loop.
  for (PresetCatalogueView* view : mViews) view->OnPresetListChanged();
}

void PresetCatalogue::ReloadUserPresets() { mStore.ListUserPresets(mUserPresets); }

const PresetEntry* PresetCatalogue::FindEntry(int id) const {
  for (const PresetEntry& entry : mEntries)
    if (!entry.isGroup && entry.id == id) return &entry;
  return nullptr;
}

std::string PresetCatalogue::EntryLabel(int id) const {
  const PresetEntry* entry = FindEntry(id);
  return entry ? entry->label : std::string();
}

std::string PresetCatalogue::GetSelectedPresetName() const {
  const IParam* index = mMeter.Plug().GetParam(PresetIndex);
  // The parameter holds a double; the cast turns it into the id that the entries carry.
  const PresetEntry* entry = index ? FindEntry(static_cast<int>(index->Value())) : nullptr;
  if (!entry) return std::string();
  // The list shows this row with leading blanks; callers that want the name get it without them.
  if (entry->label == "    DEFAULT") return "DEFAULT";
  return entry->label;
}

// The comparison is exact, including case. 0 is a valid file number, so callers must test for a
// negative result, not for zero.
int PresetCatalogue::FindDuplicate(const std::string& name) const {
  for (const UserPresetEntry& entry : mUserPresets)
    if (entry.name == name) return entry.number;
  return -1;
}

std::string PresetCatalogue::UniquePresetName(const std::string& name) const {
  std::string n = name;
  // Each try starts again from name, so suffixes do not pile up. With "Mix" and "Mix (1)" taken, k
  // = 1 gives "Mix (1)", k = 2 gives "Mix (2)", and the loop ends there. The test uses the list as
  // last read from the folder.
  for (int k = 1; UserPresetNameExists(n) && k <= 998; ++k) n = name + " (" + std::to_string(k) + ")";
  return n;
}

std::string PresetCatalogue::PresetFilePath(int number) const {
  return mStore.GetPresetsFolder() + "/" + std::to_string(number);
}

// ---- Start-up and ids ----

int PresetCatalogue::StartupPresetIndex() const {
  return StartupPresetIndex(mMeter.Plug(), mMeter.GetUserSettings());
}

// Static, so that the id can be found from the plug-in and its settings alone, before a catalogue
// exists. A stored user preset whose file was deleted falls back to kDefaultPresetId.
int PresetCatalogue::StartupPresetIndex(IPlugBase& plug, UserSettingsStore* settings) {
  const int stored = settings ? settings->GetInt(kDefaultPresetIndexKey, kDefaultPresetId) : kDefaultPresetId;
  return PresetIdExists(plug, stored) ? stored : kDefaultPresetId;
}

bool PresetCatalogue::PresetIdExists(IPlugBase& plug, int id) {
  if (FindBuiltInPreset(id)) return true;
  PresetStore store(plug);
  if (IsLegacyPresetId(id)) {
    // Legacy files are counted from 1, so kFirstLegacyPresetId itself belongs to the file ending
    // in 1.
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

void PresetCatalogue::ApplyStartupPreset(int id) {
  // A default preset whose file cannot be read is reported by ApplyPreset; the meter then
  // starts with DEFAULT rather than with a selection whose values were never applied.
  if (!ApplyPreset(id) && IsUserPresetId(id)) {
    ApplyPreset(kDefaultPresetId);
    WritePresetIndex(kDefaultPresetId);
  }
  // Runs on both paths and last, so the meter starts with an unmodified preset.
  ClearPresetModified();
}

// ---- The user's default preset ----

void PresetCatalogue::SetDefaultPresetId(int id) {
  // Without a settings store the new default lasts only as long as this catalogue.
  if (UserSettingsStore* settings = mMeter.GetUserSettings()) settings->SetInt(kDefaultPresetIndexKey, id);
  mDefaultPresetId = id;
}

// ---- Selection ----

void PresetCatalogue::WritePresetIndex(int id) {
  IPlugBase& plug = mMeter.Plug();
  IParam* p = plug.GetParam(PresetIndex);
  if (!p) return;
  const double n = p->ToNormalized(id);
  mChosenValue = std::clamp(n, 0.0, 1.0);
  for (PresetCatalogueView* view : mViews) view->OnPresetValueWritten(mChosenValue);
  plug.SetParamFromGui(PresetIndex, n);
}

bool PresetCatalogue::SelectPreset(int id) {
  if (!mViews.empty()) return mViews.front()->ChoosePreset(id);
  return SelectPresetWithoutView(id);
}

bool PresetCatalogue::SelectPresetWithoutView(int id) {
  // The chosen value is held while the preset is applied and then written from the GUI side,
  // as the list writes its value; a refused choice writes the old value back.
  IPlugBase& plug = mMeter.Plug();
  IParam* p = plug.GetParam(PresetIndex);
  if (!p) return false;
  auto push = [this, &plug]() {
    mChosenValue = std::clamp(mChosenValue, 0.0, 1.0);
    plug.SetParamFromGui(PresetIndex, mChosenValue);
  };
  // Taken before ApplyPreset runs, because applying a preset may change parameters and the old
  // index is needed for a refusal.
  const double old = p->ToNormalized(p->Value());
  mChosenValue = p->ToNormalized(static_cast<double>(id));
  const bool ok = ApplyPreset(id);
  // Written whether or not the preset was accepted. A refusal therefore makes two writes, first
  // the new index and then the old one.
  push();
  if (ok) return true;
  mChosenValue = old;
  push();
  return false;
}

bool PresetCatalogue::HasMeasurementHistory() const { return mMeter.GetEngine().HistoryLength10ms() > 0; }

void PresetCatalogue::ClearPresetModified() {
  if (IParam* p = mMeter.Plug().GetParam(PresetModified)) p->Set(0.0);
  for (PresetCatalogueView* view : mViews) view->OnCaptionMarkCleared(true);
}

// ---- Import ----

bool PresetCatalogue::ImportPresetFileWithoutAsking(const std::string& path) {
  if (path.empty()) return false;
  std::string bytes;
  std::string name;
  // An empty name is refused too. ListUserPresets gives files with an unreadable name an empty
  // one, so FindDuplicate would match such a file and the import would replace it.
  if (!ReadVerifiedPreset(path, bytes, name) || name.empty()) {
    mMeter.ShowMessage(kImportError, "Error", kMBOk);
    return false;
  }
  // Read again, so that files added or deleted since the last refresh count in the search for the
  // same name.
  ReloadUserPresets();
  const int duplicate = FindDuplicate(name);
  if (duplicate < 0) {
    // Other deliverables may import at the same moment: the number is picked and its file
    // created in one locked, exclusive step.
    std::string created;
    int number = mStore.NextFreeNumber();
    if (!mStore.AddNumberedPresetFile(bytes, number, created)) {
      mMeter.ShowMessage(kCopyError, "Error", kMBOk);
      return false;
    }
    RefreshList();
    return true;
  }
  // Replacing keeps the file number and with it the id, so a stored default or a current selection
  // of this preset still points to it.
  const std::string target = PresetFilePath(duplicate);
  if (IsFileInUse(target)) {
    mMeter.ShowMessage(kInUseError, "Error", kMBOk);
    return false;
  }
  if (!WritePresetCopy(target, bytes)) {
    mMeter.ShowMessage(kCopyError, "Error", kMBOk);
    return false;
  }
  RefreshList();
  return true;
}
