/*
 * Turns the chosen item into a directory text. OnItemChosen works out the text, stores it and then
 * reports the parameter change, while UpdateFrame keeps the button caption in line with the
 * current item.
 */
#include "meter/gui/menus/NormalizationPathSelection.h"

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "meter/core/ParameterTable.h"

NormalizationPathSelection::NormalizationPathSelection(IPlugBase* plug, SettingsStore* store,
                                                       IGraphics* graphics, const Rect& rect)
    : SettingsDropDownMenu(plug, rect, ParameterIndex::NormalizationExportPathIndex, "EXPORT DIRECTORY",
                           {{0, "INPUT FILE DIR"}, {1, "INPUT FILE SUBDIR"}, {2, "DESKTOP"},
                            {3, "DOCUMENTS"}, {4, "CUSTOM"}},
                           "EXPORT DIR"),
      mStore(store),
      mGraphics(graphics) {
  // Puts back the default caption, which the base constructor replaced with the settings menus'
  // "ERROR".
  mLook.NoMatchCaption = DropDownLook().NoMatchCaption;
  if (mStore) mExportPath = mStore->GetString(kNormalizationExportPathKey, "", "Settings");
}

IGraphics* NormalizationPathSelection::Graphics() const {
  if (mGraphics) return mGraphics;
  IPlugBase* plug = MenuPlug();
  return plug ? plug->GetGUI() : nullptr;
}

bool NormalizationPathSelection::OnItemChosen(int id) {
  // Stays empty when a folder is needed but no GUI is available; the empty text is then stored
  // like any other.
  WDL_String path;
  IGraphics* gui = Graphics();
  bool custom = false;
  switch (id) {
    case 0:
      path.Set("***CURRENT***");
      break;
    case 1:
      path.Set("***SUBDIR***");
      break;
    case 2:
      if (gui) gui->GetDesktopFolder(path);
      break;
    case 3:
      if (gui) gui->GetDocumentsFolder(path);
      break;
    case 4:
      custom = true;
      if (gui) {
        gui->GetDesktopFolder(path);
        // The prompt receives a path that already holds the desktop folder.
        gui->PromptForDirectory(path, nullptr);
      } else {
        path.Set("");
      }
      break;
    default:
      break;
  }
  const std::string text = path.Get() ? path.Get() : "";
  mLook.CaptionOverride = custom ? text : std::string();
  mLook.ShowTitle = !custom;
  if (mStore) mStore->SetString(kNormalizationExportPathKey, text, "Settings");
  mExportPath = text;
  // Sent after the store and mExportPath are written, so a handler that reads either one finds the
  // new folder.
  if (IPlugBase* plug = MenuPlug()) plug->ParamChanged(ParameterIndex::NormalizationExportPathIndex, 2);
  SetDirty(false);
  return true;
}

void NormalizationPathSelection::UpdateFrame() {
  // Worked out from the current item at each tick, so a parameter change that did not pass through
  // OnItemChosen also switches between folder caption and title.
  if (CurrentId() == 4) {
    mLook.CaptionOverride = mExportPath;
    mLook.ShowTitle = false;
  } else {
    mLook.CaptionOverride.clear();
    mLook.ShowTitle = true;
  }
  SettingsDropDownMenu::UpdateFrame();
}
