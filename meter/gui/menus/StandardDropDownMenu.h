#pragma once
// The preset menu: the drop-down bound to PresetIndex (parameter PresetIndex), a view over the meter's
// PresetCatalogue. It lists the catalogue's entries (DEFAULT, the built-in presets under
// "FILM - TV - GAMING" and "ONLINE STREAMING", the user presets under "CUSTOM PRESETS"); shows
// the chosen preset's short label with a leading "*" once a preset-controlled parameter was
// changed; stars the user's default preset; and offers the user preset operations (save,
// rename, import, export, delete, SET DEFAULT). Choosing an item applies the preset through the
// catalogue.
//
// Where the bodies live:
//   StandardDropDownMenu.cpp          construction, list, caption, modified mark, default mark
//   UserPresetOperations.cpp          save, rename, import, export, delete, SET DEFAULT
//   meter/presets/PresetCatalogue.*   the list, the rules, applying a preset
//
// Messages go through MeterAccess::ShowMessage (the in-window message box once registered;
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
#include "meter/presets/PresetCatalogue.h"
#include "meter/presets/PresetStore.h"

class DrawContext;
class IPlugBase;

// The hover animations of the three action buttons of one user-preset row.
struct RowButtonAnimations {
  int32_t id = -1;  // 500 + file number
  HoverAnimation buttons[3];
};

class StandardDropDownMenu : public VantrelDropDownMenuControlBase, public PresetCatalogueView {
public:
  // A view over catalogue (which outlives the menu); fills the list. GUI thread / constructor.
  StandardDropDownMenu(PresetCatalogue& catalogue, const Rect& rect);
  ~StandardDropDownMenu() override;

  // The catalogue this menu shows (the start-up preset, the id checks and the rules are its).
  PresetCatalogue& GetCatalogue() { return mCatalogue; }


  // ---- Hooks ----
  bool OnItemChosen(int id) override { return mCatalogue.ApplyPreset(id); }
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
  // The footer band and its three buttons, laid out in the footer rect (PresetMenuDrawing.cpp).
  void DrawFooter(const Rect& footer, float openAmount) override;
  void OnFooterMouseDown(float x, float y, const MouseMod& mod) override;
  void OnFooterHover(float x, float y, const MouseMod& mod) override;
  void OnFooterLeave() override;
  void OnListNoRowHover() override;
  // The export, rename and delete buttons of user-preset rows.
  void DrawRowExtras(int id, int button, const Rect& rect, int flag) override;

  // The menu's own icons: a floppy disk, a pencil and a trash can.
  static void DrawSaveIcon(DrawContext& ctx, const Rect& rect, double hover, float openAmount);
  static void DrawRenameIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover);
  static void DrawDeleteIcon(DrawContext& ctx, const Rect& rect, const Color& color, const Color& inner,
                             double hover);

  // ---- List, caption, marks ----

  // Reads the presets folder again and refills the items from the catalogue's entries, then
  // the default star.
  void BuildPresetList() { mCatalogue.RefreshList(); }
  // CaptionOverride := ("*" when modified) + the item's ShortLabel; nothing for 499, 29 and ids
  // without an item.
  void UpdateCaption(bool modified, int id);
  // PresetModified := 1 (no notification), the caption gets its "*", the menu is redrawn.
  void MarkPresetModified();
  // PresetModified := 0, no caption override, the menu is redrawn.
  void ClearPresetModified();
  // The selected preset's name (PresetCatalogue::GetSelectedPresetName).
  std::string GetSelectedPresetName() { return mCatalogue.GetSelectedPresetName(); }
  // Stars the first item of DefaultPresetId (never DEFAULT itself).
  void MarkDefaultPresetItem();

  // ---- Preset application (PresetCatalogue) ----

  bool ApplyPreset(int id) { return mCatalogue.ApplyPreset(id); }
  void OnResetConfirmationAnswer(int result) { mCatalogue.OnResetConfirmationAnswer(result); }
  void ResetAlertThresholds() { mCatalogue.ResetAlertThresholds(); }
  void ResetAllToDefaults() { mCatalogue.ResetAllToDefaults(); }

  // ---- PresetCatalogueView ----
  void OnPresetListChanged() override;
  void OnPresetValueWritten(double normalized) override { SetValue(normalized); }
  void OnCaptionMarkCleared(bool redraw) override;
  void OnParametersRestored() override;
  bool ChoosePreset(int id) override { return SelectItem(id); }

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
  bool ImportPresetFileWithoutAsking(const std::string& path) {
    return mCatalogue.ImportPresetFileWithoutAsking(path);
  }
  void OnReplaceImportedPresetAnswer(int result);
  void OnSavePresetAnswer(int result);
  // Export of the preset of ExportPresetId to the chosen path (empty: nothing).
  void ExportPresetFile(const std::string& path);
  void OnDeletePresetAnswer(int result);
  // True when a user preset has exactly this name.
  bool UserPresetNameExists(const std::string& name) const { return mCatalogue.UserPresetNameExists(name); }
  // The file name proposed for exporting a preset of this name: no folder separators, no
  // characters file systems refuse; "Preset" when nothing usable is left.
  static std::string ProposedExportFileName(const std::string& presetName);

  // ---- State, for the meter and tests ----
  int GetDefaultPresetId() const { return mCatalogue.GetDefaultPresetId(); }
  bool IsConfirmationPending() const { return mCatalogue.IsConfirmationPending(); }
  int GetPendingPresetId() const { return mCatalogue.GetPendingPresetId(); }
  bool IsNameEntryOpen() const { return mNameEntryOpen; }
  int GetRenamePresetId() const { return mRenamePresetId; }
  int GetNewPresetNumber() const { return mNewPresetNumber; }
  int GetDuplicatePresetId() const { return mDuplicatePresetId; }
  const std::vector<UserPresetEntry>& GetUserPresets() const { return mCatalogue.GetUserPresets(); }
  const std::vector<RowButtonAnimations>& GetRowButtonAnimations() const { return mRowButtons; }
  PresetStore& GetPresetStore() { return mCatalogue.GetPresetStore(); }
  const Rect& GetFooterButtonRect(int i) const { return mFooterButtons[i]; }
  // Writes the rename name entry (as the rename row button does).
  void OpenRenameEntry(int id);
  // Asks to delete the preset of id (as the delete row button does).
  void AskDeletePreset(int id);
  // Prepares the export of the preset of id and opens the save dialog; false when the file's
  // name cannot be read (as the export row button does).
  bool BeginExportPreset(int id);

private:
  // Shows a message through the meter (MeterAccess::ShowMessage).
  void ShowMessage(const char* text, const char* caption, int type,
                   std::function<void(int)> callback = nullptr);
  // The presets folder + "/" + decimal number.
  std::string PresetFilePath(int number) const { return mCatalogue.PresetFilePath(number); }
  // Saves under target number; selects and lists it on success.
  void SavePresetAs(const std::string& name, int number);
  // The label of the item of id, "" when none.
  std::string ItemLabel(int id) const;

  PresetCatalogue& mCatalogue;
  std::string mExportSourcePath;
  int32_t mExportPresetId = -1;
  int32_t mRenamePresetId = -1;
  int32_t mDeletePresetId = -1;
  int32_t mNewPresetNumber = 0;
  int32_t mDuplicatePresetId = -1;
  TextStyle mNameEntryStyle;
  bool mNameEntryOpen = false;
  Rect mFooterButtons[3];
  // Hover of SET DEFAULT, IMPORT and SAVE PRESET (0.3 s in, 0.6 s out).
  HoverAnimation mFooterHover[3];
  std::string mImportSourcePath;
  std::string mImportBytes;  // the verified bytes of the file being imported
  std::string mTargetPath;
  std::string mImportedName;
  std::string mEnteredName;
  std::vector<RowButtonAnimations> mRowButtons;
};
