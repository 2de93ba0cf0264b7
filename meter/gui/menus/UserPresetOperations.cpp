// The user preset operations of the preset menu: SET DEFAULT, IMPORT and SAVE PRESET in the
// list's footer, and export, rename and delete on every user-preset row. Preset files are
// containers in the presets folder, named by number; import and export copy them byte for byte.
#include <string>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/PresetCatalogue.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/StoredFileContainer.h"

using namespace ParameterIndex;

namespace {

// ReadVerifiedPreset and WritePresetCopy are the catalogue's (PresetCatalogue.h).
constexpr const char* kSaveError = "An error occurred while saving the preset.";
constexpr const char* kImportError = "An error occurred while importing the preset.";
constexpr const char* kCopyError = "A new file could not be created. Please try again.";
constexpr const char* kInUseError =
    "The file is in use. Please close all applications that have opened this file!";
constexpr const char* kReplaceQuestion =
    "A preset with this name already exists. Do you want to replace the existing preset?";

// Empty text also gives true, so a caller that treats empty input differently has to test for it
// first, as OnTextEntryCompleted does. Only the space character counts: a tab is enough to make
// the result false.
bool OnlySpaces(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

// ---- Footer ----

void StandardDropDownMenu::SetDefaultPreset() {
  // Works as a toggle: when the current preset is already the default, kDefaultPresetId takes its
  // place. The id is stored before MarkDefaultPresetItem runs, so the mark can follow the new
  // default.
  int v = CurrentId();
  if (v == mCatalogue.GetDefaultPresetId()) v = kDefaultPresetId;
  mCatalogue.SetDefaultPresetId(v);
  MarkDefaultPresetItem();
}

// The chosen path comes back through the callback, which turns a null path into an empty one;
// ImportPresetFile then returns without a message. The callback holds this, so the menu has to
// outlive the dialog.
void StandardDropDownMenu::OpenImportDialog() {
  IGraphics* gui = mCatalogue.GetPlug().GetGUI();
  if (!gui) return;
  WDL_String folder;
  gui->GetDesktopFolder(folder);
  WDL_String file;
  gui->PromptForFile(file, folder, 0, kPresetFileExtension,
                     [this](const WDL_String& chosen, const WDL_String&) {
                       ImportPresetFile(chosen.Get() ? chosen.Get() : "");
                     });
}

void StandardDropDownMenu::OpenSaveNameEntry() {
  // A rename whose entry was cancelled must not turn this save into a rename.
  mRenamePresetId = -1;
  // The entry spans the footer from the first button to the third, inset by multiples of the text
  // size: with s = 16 it starts 20 to the right of button 0, ends 20 before the right edge of
  // button 2 and loses 4 at the top and bottom.
  const float s = mLook.ItemTextSize;
  const Rect area(mFooterButtons[0].L + 1.25f * s, mFooterButtons[2].T + 0.25f * s,
                  mFooterButtons[2].R - 1.25f * s, mFooterButtons[2].B - 0.25f * s);
  if (IGraphics* gui = mCatalogue.GetPlug().GetGUI())
    gui->CreateTextEntry(this, mNameEntryStyle, area, 32, ItemLabel(CurrentId()).c_str());
  SetDirty(false);
  mNameEntryOpen = true;
}

// ---- Name entries: save and rename ----

void StandardDropDownMenu::OnTextEntryCompleted(const char* text) {
  // The pending rename id is copied and cleared before any return, so an empty or rejected name
  // also ends the rename and the next completed entry counts as a save unless OpenRenameEntry runs
  // again.
  mEnteredName = text ? text : "";
  const int renameId = mRenamePresetId;
  mRenamePresetId = -1;
  mNameEntryOpen = false;
  if (mEnteredName.empty()) return;
  if (OnlySpaces(mEnteredName)) {
    ShowMessage("The preset name cannot be invisible!", "Error", kMBOk);
    return;
  }
  // The reload comes first because both the free number and the name checks below depend on the
  // presets known to the catalogue.
  mCatalogue.ReloadUserPresets();
  mNewPresetNumber = mCatalogue.GetPresetStore().NextFreeNumber();
  mTargetPath = mCatalogue.GetPresetStore().GetPresetsFolder() + "/";
  if (renameId >= 0) {
    // A rename keeps the preset's own number, so the free number picked above is replaced.
    // Parameter ids are file numbers shifted by kFirstUserPresetId: id kFirstUserPresetId + 4
    // belongs to file 4.
    mNewPresetNumber = renameId - kFirstUserPresetId;
    mTargetPath += std::to_string(mNewPresetNumber);
    if (UserPresetNameExists(mEnteredName)) {
      const std::string message =
          "A preset with \"" + mEnteredName + "\" name already exists!\nPlease enter a unique name.";
      ShowMessage(message.c_str(), "Error", kMBOk);
    } else if (mCatalogue.GetPresetStore().RenamePresetFile(mTargetPath, mEnteredName)) {
      BuildPresetList();
    } else {
      ShowMessage(kSaveError, "Error", kMBOk);
    }
    return;
  }
  // A negative result means that the name is free. Otherwise the result is a file number, despite
  // the field's name: OnSavePresetAnswer passes it to PresetFilePath and SavePresetAs without
  // subtracting kFirstUserPresetId.
  mDuplicatePresetId = mCatalogue.FindDuplicate(mEnteredName);
  if (mDuplicatePresetId < 0) {
    SavePresetAs(mEnteredName, mNewPresetNumber);
    return;
  }
  // The callback receives only the button pressed. The entered name, the duplicate's number and
  // the free number therefore wait in members until OnSavePresetAnswer reads them.
  ShowMessage(kReplaceQuestion, "Warning", kMBYesNoCancel,
              [this](int result) { OnSavePresetAnswer(result); });
}

// Common end of a new save and of both answers to the replace question. The number alone decides
// which file is written: a free one creates a preset, a duplicate's number overwrites that preset.
// A failed write returns before the parameter or the list changes.
void StandardDropDownMenu::SavePresetAs(const std::string& name, int number) {
  mTargetPath = PresetFilePath(number);
  if (!mCatalogue.GetPresetStore().SaveParamsFile(name, mTargetPath)) {
    ShowMessage(kSaveError, "Error", kMBOk);
    return;
  }
  // SetParameterValue goes round SelectItem, so OnItemChosen is not called for the preset just
  // saved. It precedes the rebuild so that CurrentId already names the saved preset; scrolling
  // comes last because a new preset needs its row first.
  SetParameterValue(PresetIndex, kFirstUserPresetId + number);
  BuildPresetList();
  if (IsListOpen()) ScrollToItem(kFirstUserPresetId + number);
}

// Yes overwrites the duplicate after checking that its file is not in use. No saves under a name
// from UniquePresetName and the free number chosen earlier. Cancel matches neither branch and
// writes nothing.
void StandardDropDownMenu::OnSavePresetAnswer(int result) {
  if (result == kMBResultYes) {
    const std::string target = PresetFilePath(mDuplicatePresetId);
    if (IsFileInUse(target)) {
      ShowMessage(kInUseError, "Error", kMBOk);
      return;
    }
    SavePresetAs(mEnteredName, mDuplicatePresetId);
  } else if (result == kMBResultNo) {
    SavePresetAs(mCatalogue.UniquePresetName(mEnteredName), mNewPresetNumber);
  }
}

// ---- Import ----

void StandardDropDownMenu::ImportPresetFile(const std::string& path) {
  mImportSourcePath = path;
  if (path.empty()) return;
  // The whole container is verified (check line and parameter block) before anything is
  // copied, so a damaged or foreign file never enters the presets folder.
  if (!ReadVerifiedPreset(path, mImportBytes, mImportedName) || mImportedName.empty()) {
    ShowMessage(kImportError, "Error", kMBOk);
    return;
  }
  // From here on only mImportBytes is used and the source file is not read again, so what gets
  // written is exactly what was verified, even if the question stays open for a while.
  mCatalogue.ReloadUserPresets();
  mNewPresetNumber = mCatalogue.GetPresetStore().NextFreeNumber();
  mDuplicatePresetId = mCatalogue.FindDuplicate(mImportedName);
  mTargetPath = mCatalogue.GetPresetStore().GetPresetsFolder() + "/";
  if (mDuplicatePresetId < 0) {
    if (mCatalogue.GetPresetStore().AddNumberedPresetFile(mImportBytes, mNewPresetNumber, mTargetPath)) BuildPresetList();
    else ShowMessage(kCopyError, "Error", kMBOk);
    return;
  }
  ShowMessage(kReplaceQuestion, "Warning", kMBYesNoCancel,
              [this](int result) { OnReplaceImportedPresetAnswer(result); });
}

// Handles the answer from the members that ImportPresetFile filled: the verified bytes, the
// imported name and the two numbers. Each failure shows its message and returns before the list is
// rebuilt.
void StandardDropDownMenu::OnReplaceImportedPresetAnswer(int result) {
  if (result == kMBResultYes) {
    mTargetPath = PresetFilePath(mDuplicatePresetId);
    if (IsFileInUse(mTargetPath)) {
      ShowMessage(kInUseError, "Error", kMBOk);
      return;
    }
    if (!WritePresetCopy(mTargetPath, mImportBytes)) {
      ShowMessage(kCopyError, "Error", kMBOk);
      return;
    }
  } else if (result == kMBResultNo) {
    // The number picked before the question may have been taken meanwhile.
    if (!mCatalogue.GetPresetStore().AddNumberedPresetFile(mImportBytes, mNewPresetNumber, mTargetPath)) {
      ShowMessage(kCopyError, "Error", kMBOk);
      return;
    }
    // The copy still carries the imported name, which is already in use, so it gets a unique one.
    // This has to follow the copy, because the rename works on the file that was just added.
    if (!mCatalogue.GetPresetStore().RenamePresetFile(mTargetPath, mCatalogue.UniquePresetName(mImportedName))) {
      ShowMessage(kSaveError, "Error", kMBOk);
      return;
    }
  }
  // Reached after a successful Yes or No, and also after Cancel, which changes no file.
  BuildPresetList();
}

// ---- Row buttons: export, rename, delete ----

std::string StandardDropDownMenu::ProposedExportFileName(const std::string& presetName) {
  // Control bytes are dropped first, then illegal characters, then outer spaces. The loop reads
  // unsigned char because bytes from 0x80 up, as in UTF-8 text, would be negative in a signed char
  // and fail the 0x20 test. A tab followed by "My Mix " becomes "My Mix" plus the extension.
  std::string name;
  for (unsigned char c : presetName)
    if (c >= 0x20 && c != 0x7f) name.push_back(static_cast<char>(c));
  StripIllegalFileNameChars(name);
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  // An empty name passes this test as well as one made only of dots, so both "" and ".." turn into
  // "Preset".
  if (name.find_first_not_of('.') == std::string::npos) name = "Preset";
  return name + "." + kPresetFileExtension;
}

// Returns false only when the stored name cannot be read. A missing GUI gives true although no
// dialog opens, so true does not mean that a file was written.
bool StandardDropDownMenu::BeginExportPreset(int id) {
  mExportPresetId = id;
  // Kept in a member because ExportPresetFile receives only the destination. The preset's bytes
  // are read after the user has chosen, not when the dialog opens.
  mExportSourcePath = PresetFilePath(id - kFirstUserPresetId);
  std::string name;
  if (!ReadStoredFileName(mExportSourcePath, name)) return false;
  IGraphics* gui = mCatalogue.GetPlug().GetGUI();
  if (!gui) return true;
  WDL_String folder;
  gui->GetDesktopFolder(folder);
  WDL_String file;
  file.Set(ProposedExportFileName(name).c_str());
  gui->PromptForFile(file, folder, 1, kPresetFileExtension,
                     [this](const WDL_String& chosen, const WDL_String&) {
                       ExportPresetFile(chosen.Get() ? chosen.Get() : "");
                     });
  return true;
}

void StandardDropDownMenu::ExportPresetFile(const std::string& path) {
  if (path.empty()) return;
  // The preset's bytes as they are, written whole or not at all.
  std::string bytes;
  if (!ReadStoredFileBytes(mExportSourcePath, bytes) || !WritePresetCopy(path, bytes))
    ShowMessage(kCopyError, "Error", kMBOk);
}

// Setting mRenamePresetId is what makes OnTextEntryCompleted take its rename branch. The list must
// be open for this menu, since GetItemRowRect otherwise returns an all-zero rectangle and the
// entry has no row to cover.
void StandardDropDownMenu::OpenRenameEntry(int id) {
  mRenamePresetId = id;
  mNameEntryOpen = false;
  const float s = mLook.ItemTextSize;
  const Rect row = GetItemRowRect(id);
  const Rect area(row.L + 20.0f, row.T + 0.25f * s, row.R - 65.0f, row.B - 0.25f * s);
  if (IGraphics* gui = mCatalogue.GetPlug().GetGUI())
    gui->CreateTextEntry(this, mNameEntryStyle, area, 32, ItemLabel(id).c_str());
  SetDirty(false);
}

// The id is kept in mDeletePresetId for the answer callback; nothing is removed until the user
// answers Yes.
void StandardDropDownMenu::AskDeletePreset(int id) {
  mDeletePresetId = id;
  const std::string text = "Do you want to delete \"" + ItemLabel(id) + "\" preset?";
  ShowMessage(text.c_str(), "Delete Preset", kMBYesNo,
              [this](int result) { OnDeletePresetAnswer(result); });
}

void StandardDropDownMenu::OnDeletePresetAnswer(int result) {
  if (result != kMBResultYes) return;
  const int id = mDeletePresetId;
  const std::string path = PresetFilePath(id - kFirstUserPresetId);
  if (IsExistingFile(path)) RemoveFile(path);
  // A deleted default preset no longer names a preset: the start-up preset becomes DEFAULT.
  if (mCatalogue.GetDefaultPresetId() == id) mCatalogue.SetDefaultPresetId(kDefaultPresetId);
  // Moves the selection off the deleted preset before the list is rebuilt, so that CurrentId no
  // longer names it. SelectItem, unlike SetParameterValue, also runs OnItemChosen for the
  // replacement.
  if (CurrentId() == id) SelectItem(kDefaultPresetId);
  mDeletePresetId = -1;
  BuildPresetList();
}
