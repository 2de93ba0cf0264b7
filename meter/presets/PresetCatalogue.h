#pragma once
// The meter's presets without a window: the list (DEFAULT, the built-in presets under
// "FILM - TV - GAMING" and "ONLINE STREAMING", the user presets of the presets folder under
// "CUSTOM PRESETS" with ids 500 + file number), the start-up preset and the id checks, the
// user's default preset, applying a preset (the built-in presets' writers, user and legacy
// files, and the confirmation that protects a running measurement when a preset would change
// how it is computed), the command-line import and the selected preset's name.
//
// The meter owns one catalogue; the preset menu is a view over it (PresetCatalogueView) and
// keeps the window's parts: caption, modified mark, footer and row buttons, name entry, dialogs.
// The catalogue reaches the meter only through MeterAccess; messages go through
// MeterAccess::ShowMessage.
//
// Threads: GUI thread, or the meter's constructor.
#include <cstdint>
#include <string>
#include <vector>

#include "meter/presets/PresetStore.h"

class MeterAccess;
class IPlugBase;
class StateChunk;
class UserSettingsStore;
struct BuiltInPreset;

// Settings key of the start-up preset (section "Settings" of the "Settings" store).
inline constexpr const char* kDefaultPresetIndexKey = "Default Preset Index";
inline constexpr const char* kPresetFileExtension = "vtrpreset";

// True when the file is a preset this program can apply: a container whose check matches and
// whose payload is a complete parameter block. Damaged, truncated and foreign files give false.
// GUI thread (reads the file).
bool IsReadablePresetFile(const std::string& path);
// The same test on the bytes of a file; on success *name (when given) takes its name line.
bool IsReadablePresetBytes(const std::string& bytes, std::string* name);
// Reads a preset file whole and verifies it in memory, so that the bytes copied are the bytes
// verified. True with bytes and name filled; false with both empty.
bool ReadVerifiedPreset(const std::string& path, std::string& bytes, std::string& name);
// Writes a copy of a preset through a temporary file renamed over the target, creating missing
// folders: a failed copy leaves the file it would have replaced whole.
bool WritePresetCopy(const std::string& path, const std::string& bytes);

// One row of the preset list, in display order.
struct PresetEntry {
  std::string label;       // the row's text
  std::string shortLabel;  // the text on the closed button while this preset is selected
  int32_t id = -1;         // the PresetIndex value; -1 for a group header
  bool isGroup = false;
};

// What shows the catalogue (the preset menu). Every call on the GUI thread.
class PresetCatalogueView {
public:
  virtual ~PresetCatalogueView() = default;
  // The list was rebuilt: the view takes the catalogue's entries again.
  virtual void OnPresetListChanged() = 0;
  // The catalogue wrote PresetIndex; the view's own value takes this normalised value.
  virtual void OnPresetValueWritten(double normalized) = 0;
  // A preset is being applied or the modified mark was cleared: the caption loses its "*"
  // (redraw: the view is also marked for redrawing).
  virtual void OnCaptionMarkCleared(bool redraw) = 0;
  // The parameters were put back after a refused preset: every control of the window takes
  // its parameter's value.
  virtual void OnParametersRestored() = 0;
  // A choice of id made as the view's own list makes it (the view holds the chosen value while
  // the preset is applied). Returns whether the choice stays.
  virtual bool ChoosePreset(int id) = 0;
};

class PresetCatalogue {
public:
  // Builds the preset store (legacy conversion on), reads the default preset from the meter's
  // "Settings" store (DEFAULT without one) and fills the list.
  explicit PresetCatalogue(MeterAccess& meter);
  ~PresetCatalogue();
  PresetCatalogue(const PresetCatalogue&) = delete;
  PresetCatalogue& operator=(const PresetCatalogue&) = delete;

  // Views are told about changes in the order they were added; the first one also takes the
  // choices made through SelectPreset. A view removes itself before it goes.
  void AddView(PresetCatalogueView* view);
  void RemoveView(PresetCatalogueView* view);

  // ---- The list ----

  // Reads the presets folder again and rebuilds the entries: DEFAULT, the two built-in groups,
  // "CUSTOM PRESETS" and one entry 500 + N per user preset (sorted by name); views are told.
  void RefreshList();
  // Reads the presets folder into the user preset list only (the entries stay as they are).
  void ReloadUserPresets();
  const std::vector<PresetEntry>& GetEntries() const { return mEntries; }
  const std::vector<UserPresetEntry>& GetUserPresets() const { return mUserPresets; }
  // The entry of id (never a group header); null when none.
  const PresetEntry* FindEntry(int id) const;
  // The label of the entry of id, "" when none.
  std::string EntryLabel(int id) const;
  // The label of the entry of the current PresetIndex ("DEFAULT" for "    DEFAULT"; empty when
  // no entry has the id).
  std::string GetSelectedPresetName() const;
  // The file number of the first user preset (list order) named exactly name; -1 when none.
  int FindDuplicate(const std::string& name) const;
  // True when a user preset has exactly this name.
  bool UserPresetNameExists(const std::string& name) const { return FindDuplicate(name) >= 0; }
  // name, else "name (k)" for the first k in 1..998 that no user preset has.
  std::string UniquePresetName(const std::string& name) const;
  // The presets folder + "/" + decimal number.
  std::string PresetFilePath(int number) const;
  PresetStore& GetPresetStore() { return mStore; }
  // The meter, and the meter as a plug-in object.
  MeterAccess& Meter() const { return mMeter; }
  IPlugBase& GetPlug() const { return mStore.GetPlug(); }

  // ---- Start-up and ids ----

  // The stored "Default Preset Index" (29 when missing), checked: an id that names no preset
  // gives 29.
  int StartupPresetIndex() const;
  static int StartupPresetIndex(IPlugBase& plug, UserSettingsStore* settings);
  // True when id names a preset that can be applied: a built-in id, a legacy id whose file
  // exists, or 500 + N whose file N exists in the presets folder (N is the file number, not a
  // position in the list). Reads the folder.
  static bool PresetIdExists(IPlugBase& plug, int id);
  // What the meter's constructor does once its window is built: ApplyPreset(id), then
  // ClearPresetModified. A user preset that cannot be read is reported and DEFAULT is applied
  // and selected instead. PresetIndex must already have id as its default.
  void ApplyStartupPreset(int id);

  // ---- The user's default preset ----

  int GetDefaultPresetId() const { return mDefaultPresetId; }
  // Stores id as "Default Preset Index" (nothing stored without a "Settings" store).
  void SetDefaultPresetId(int id);

  // ---- Selection and application ----

  // A choice of id as the preset list makes it: PresetIndex takes id, the preset is applied,
  // and a refused choice (the reset confirmation was asked) puts the old index back. Goes
  // through the first view when there is one. Returns whether the choice stays.
  bool SelectPreset(int id);
  // Applies the preset of id (built-in, legacy, user file; any other id re-applies the global
  // settings and resets the alert thresholds). Returns false when it asked the reset
  // confirmation (then the parameters are back as before the call) or could not read a user
  // preset file.
  bool ApplyPreset(int id);
  // The answer to the reset confirmation: YES applies the pending preset and clears all
  // measurements; any other answer drops it.
  void OnResetConfirmationAnswer(int result);
  // PresetModified := 0 (no notification); the views drop the caption mark.
  void ClearPresetModified();
  bool IsConfirmationPending() const { return mConfirmationPending; }
  int GetPendingPresetId() const { return mPendingPresetId; }

  // Every alert MIN/MAX threshold, TruePeakMaxTarget and the loudness colour-zone switches
  // 167..171 back to their defaults (source 2).
  void ResetAlertThresholds();
  // Every parameter but PresetIndex and ResetMeasurementsCommand back to its default (source 2).
  void ResetAllToDefaults();

  // ---- Import ----

  // The command-line import: never asks; a preset of the same name is replaced. True when the
  // file was copied and the list rebuilt; failures are reported through ShowMessage.
  bool ImportPresetFileWithoutAsking(const std::string& path);

private:
  // PresetIndex := id as a choice writes it: the views' value, then the parameter from the GUI.
  void WritePresetIndex(int id);
  // Whether measurement history exists.
  bool HasMeasurementHistory() const;
  // The parameters and their defaults back to the snapshot taken before a refused preset.
  void RestoreParameters(const StateChunk& snapshot, const std::vector<double>& defaults);
  void ApplyBuiltInPreset(const BuiltInPreset& preset);
  // Writes default and value of index, then ParamChanged(index, 0).
  void WritePresetValue(int index, double x);
  void SetRelativeGate(double g);
  void SetShortTermAlertMax(double x);
  void SetDynamicRangeTarget(double x);
  void SetDialMode(bool readouts, bool relative);
  void FinishBuiltInPreset();
  void FinishPresetLoad();
  // The choice protocol when no view shows the catalogue.
  bool SelectPresetWithoutView(int id);

  MeterAccess& mMeter;
  PresetStore mStore;
  std::vector<UserPresetEntry> mUserPresets;
  std::vector<PresetEntry> mEntries;
  std::vector<PresetCatalogueView*> mViews;
  int32_t mDefaultPresetId = 29;
  bool mConfirmationPending = false;
  int32_t mPendingPresetId = -1;
  double mChosenValue = 0.0;  // the chosen PresetIndex value while no view holds it
};
