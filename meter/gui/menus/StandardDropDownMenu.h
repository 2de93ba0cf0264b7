#pragma once
// The preset menu: the drop-down bound to PresetIndex (parameter 21). It lists DEFAULT, the
// built-in presets under "FILM - TV - GAMING" and "ONLINE STREAMING", and the user presets of
// the presets folder under "CUSTOM PRESETS"; shows the chosen preset's short label with a
// leading "*" once a preset-controlled parameter was changed; stars the user's default preset;
// and offers the user preset operations (save, rename, import, export, delete, SET DEFAULT).
// Choosing an item applies the preset (ApplyPreset, in meter/presets/PresetApplication.cpp).
//
// Where the bodies live:
//   StandardDropDownMenu.cpp          construction, list, caption, modified mark, default mark
//   UserPresetOperations.cpp          save, rename, import, export, delete, SET DEFAULT
//   meter/presets/PresetApplication.cpp  ApplyPreset, the writers, the reset confirmation
//
// Messages go through IGraphics::ShowMessageBox (the in-window message box once registered;
// headless: "caption: text" on standard error, answered with the button that changes nothing).
//
// Threads: GUI thread, or the meter's constructor. MarkPresetModified runs inside the meter's
// ParamChanged, under the plug lock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"
#include "meter/presets/PresetStore.h"

class IPlugBase;
class LoudnessEngine;
class UserSettingsStore;

// Settings key of the start-up preset (section "Settings" of the "Settings" store).
inline constexpr const char* kDefaultPresetIndexKey = "Default Preset Index";
inline constexpr const char* kPresetFileExtension = "vtrpreset";

// True when the file is a preset this program can apply: a container whose check matches and
// whose payload is a complete parameter block. Damaged, truncated and foreign files give false.
// GUI thread (reads the file). (PresetApplication.cpp)
bool IsReadablePresetFile(const std::string& path);
// The same test on the bytes of a file; on success *name (when given) takes its name line.
bool IsReadablePresetBytes(const std::string& bytes, std::string* name);

// The hover animations of the three action buttons of one user-preset row.
struct RowButtonAnimations {
  int32_t id = -1;  // 500 + file number
  HoverAnimation buttons[3];
};

class StandardDropDownMenu : public VantrelDropDownMenuControlBase {
public:
  // plug: the meter (parameters, presets folder). settings: the "Settings" store (may be null:
  // DEFAULT is the default preset and SET DEFAULT stores nothing). engine: the measurement whose
  // history the reset check reads (may be null: no history). Builds the preset store (legacy
  // conversion on), reads the default preset and fills the list. GUI thread / constructor.
  StandardDropDownMenu(IPlugBase* plug, UserSettingsStore* settings, LoudnessEngine* engine,
                       const Rect& rect);
  ~StandardDropDownMenu() override;

  // ---- Start-up ----

  // The stored "Default Preset Index" (29 when missing), checked: an id that names no preset
  // (no built-in id, a legacy id without its file, a user id without its file, anything else)
  // gives 29. GUI thread / constructor.
  static int StartupPresetIndex(IPlugBase& plug, UserSettingsStore* settings);
  // True when id names a preset that can be applied: a built-in id, a legacy id whose file
  // exists, or 500 + N whose file N exists in the presets folder (N is the file number, not a
  // position in the list). GUI thread / constructor (reads the folder).
  static bool PresetIdExists(IPlugBase& plug, int id);
  // What the meter's constructor does once the GUI is built: ApplyPreset(id), then
  // ClearPresetModified. A user preset that cannot be read is reported and DEFAULT is applied
  // and selected instead. PresetIndex must already have id as its default.
  void ApplyStartupPreset(int id);

  // ---- Hooks ----
  bool OnItemChosen(int id) override { return ApplyPreset(id); }
  void RebuildItems() override { BuildPresetList(); }
  void UpdateFrame() override;
  void AfterListClosed() override { mNameEntryOpen = false; }
  void OnTextEntryCompleted(const char* text) override;
  void OnListMouseWheel(float x, float y, const MouseMod& mod, float delta) override {
    mNameEntryOpen = false;
  }
  void OnRowButtonEnter(int id, int button, const Rect& rect) override;
  void OnRowButtonLeave(int id, int button, const Rect& rect) override;
  bool OnRowButtonClick(int id, int button, const Rect& rect) override;
  // Lays out the three footer buttons in the footer rect (the drawing itself belongs to the
  // list's drawing).
  void DrawFooter(const Rect& footer, float openAmount) override;
  void OnFooterMouseDown(float x, float y, const MouseMod& mod) override;

  // ---- List, caption, marks ----

  // Refills the items: DEFAULT, the two built-in groups, "CUSTOM PRESETS" and one item
  // 500 + N per user preset (sorted by name), then the default star.
  void BuildPresetList();
  // CaptionOverride := ("*" when modified) + the item's ShortLabel; nothing for 499, 29 and ids
  // without an item.
  void UpdateCaption(bool modified, int id);
  // PresetModified := 1 (no notification), the caption gets its "*", the menu is redrawn.
  void MarkPresetModified();
  // PresetModified := 0, no caption override, the menu is redrawn.
  void ClearPresetModified();
  // The Label of the item of the current PresetIndex ("DEFAULT" for "    DEFAULT"; empty when
  // no item has the id).
  std::string GetSelectedPresetName();
  // Stars the first item of DefaultPresetId (never DEFAULT itself).
  void MarkDefaultPresetItem();

  // ---- Preset application (PresetApplication.cpp) ----

  // Applies the preset of id (built-in, legacy, user file; any other id re-applies the global
  // settings and resets the alert thresholds). Returns false only when it asked the reset
  // confirmation (then the parameters are back as before the call). GUI thread.
  bool ApplyPreset(int id);
  // The answer to the reset confirmation: YES applies the pending preset and clears all
  // measurements; any other answer drops it.
  void OnResetConfirmationAnswer(int result);
  // Every alert MIN/MAX threshold, TruePeakMaxTarget and the loudness colour-zone switches
  // 167..171 back to their defaults (source 2).
  void ResetAlertThresholds();
  // Every parameter but PresetIndex and ResetMeasurementsCommand back to its default (source 2).
  void ResetAllToDefaults();
  // The writers of the built-in presets: default and value, then ParamChanged(index, 0) unless
  // the comment of the writer table says otherwise.
  void SetLoudnessTarget(double x);
  void SetColorThresholdBlue(double x);
  void SetColorThresholdGray(double x);
  void SetTruePeakMax(double x);
  void SetRelativeGate(double g);
  void SetLkfsUnit(double x);
  void SetColorTransition(double x);
  void SetShortTermAlertMax(double x);
  void SetDynamicRangeTarget(double x);
  void SetIntegratedAlertMax(double x);
  void SetIntegratedAlertMin(double x);
  void SetIntegratedDialAlertMax(double x);
  void SetPlrAlertMax(double x);
  void SetDialMode(bool readouts, bool relative);
  void FinishBuiltInPreset();
  void FinishPresetLoad();

  // ---- User preset operations (UserPresetOperations.cpp) ----

  // SET DEFAULT: the current PresetIndex becomes the stored default (pressing it on the
  // default gives DEFAULT back).
  void SetDefaultPreset();
  // IMPORT: the file dialog (open, "vtrpreset", desktop folder) -> ImportPresetFile.
  void OpenImportDialog();
  // SAVE PRESET: the name entry holding the current preset's label.
  void OpenSaveNameEntry();
  // Import of a chosen file (empty: nothing). Verifies the whole container before copying.
  void ImportPresetFile(const std::string& path);
  // The command-line import: never asks; a preset of the same name is replaced. True when the
  // file was copied and the list rebuilt.
  bool ImportPresetFileWithoutAsking(const std::string& path);
  void OnReplaceImportedPresetAnswer(int result);
  void OnSavePresetAnswer(int result);
  // Export of the preset of ExportPresetId to the chosen path (empty: nothing).
  void ExportPresetFile(const std::string& path);
  void OnDeletePresetAnswer(int result);
  // True when a user preset has exactly this name.
  bool UserPresetNameExists(const std::string& name) const;
  // The file name proposed for exporting a preset of this name: no folder separators, no
  // characters file systems refuse; "Preset" when nothing usable is left.
  static std::string ProposedExportFileName(const std::string& presetName);

  // ---- State, for the meter and tests ----
  int GetDefaultPresetId() const { return mDefaultPresetId; }
  bool IsConfirmationPending() const { return mConfirmationPending; }
  int GetPendingPresetId() const { return mPendingPresetId; }
  bool IsNameEntryOpen() const { return mNameEntryOpen; }
  int GetRenamePresetId() const { return mRenamePresetId; }
  int GetNewPresetNumber() const { return mNewPresetNumber; }
  int GetDuplicatePresetId() const { return mDuplicatePresetId; }
  const std::vector<UserPresetEntry>& GetUserPresets() const { return mUserPresets; }
  const std::vector<RowButtonAnimations>& GetRowButtonAnimations() const { return mRowButtons; }
  PresetStore& GetPresetStore() { return mStore; }
  const Rect& GetFooterButtonRect(int i) const { return mFooterButtons[i]; }
  void SetEngine(LoudnessEngine* engine) { mEngine = engine; }
  // Writes the rename name entry (as the rename row button does).
  void OpenRenameEntry(int id);
  // Asks to delete the preset of id (as the delete row button does).
  void AskDeletePreset(int id);
  // Prepares the export of the preset of id and opens the save dialog; false when the file's
  // name cannot be read (as the export row button does).
  bool BeginExportPreset(int id);

private:
  // Shows a message through the GUI's message-box routing (the headless sink without a GUI).
  void ShowMessage(const char* text, const char* caption, int type,
                   std::function<void(int)> callback = nullptr);
  // The presets folder + "/" + decimal number.
  std::string PresetFilePath(int number) const;
  // The file number of the first user preset (list order) named exactly name; -1 when none.
  int FindDuplicate(const std::string& name) const;
  // name, else "name (k)" for the first k in 1..998 that no user preset has.
  std::string UniquePresetName(const std::string& name) const;
  // Saves under target number; selects and lists it on success.
  void SavePresetAs(const std::string& name, int number);
  // Whether measurement history exists (every history series holds a value).
  bool HasMeasurementHistory() const;
  // The label of the item of id, "" when none.
  std::string ItemLabel(int id) const;
  // Writes default and value of index, then ParamChanged(index, 0).
  void WritePresetValue(int index, double x);

  IPlugBase* mPresetPlug = nullptr;
  std::string mExportSourcePath;
  int32_t mExportPresetId = -1;
  int32_t mRenamePresetId = -1;
  int32_t mDeletePresetId = -1;
  int32_t mNewPresetNumber = 0;
  int32_t mDuplicatePresetId = -1;
  int32_t mDefaultPresetId = 29;
  bool mConfirmationPending = false;
  int32_t mPendingPresetId = -1;
  TextStyle mNameEntryStyle;
  bool mNameEntryOpen = false;
  Rect mFooterButtons[3];
  std::string mImportSourcePath;
  std::string mImportBytes;  // the verified bytes of the file being imported
  std::string mTargetPath;
  std::string mImportedName;
  std::string mEnteredName;
  PresetStore mStore;
  std::vector<UserPresetEntry> mUserPresets;
  LoudnessEngine* mEngine = nullptr;
  UserSettingsStore* mSettings = nullptr;
  std::vector<RowButtonAnimations> mRowButtons;
};
