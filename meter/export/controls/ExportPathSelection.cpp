/*
 * Keeps the menu, the exporter and the meter's export model on one folder. A choice goes through
 * HandToExporter, which remembers the folder in mHandedFolder; each frame TakeRestoredFolder
 * compares the model with it, and a difference means that something else, such as a loaded state,
 * wrote the model. An empty mCurrentFolder marks a choice that gave no folder, which UpdateFrame
 * turns back into DESKTOP. The model is read and written only under the meter's mutex.
 */
#include "meter/export/controls/ExportPathSelection.h"

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/export/ExportCreatePDF.h"

ExportPathSelection::ExportPathSelection(MeterAccess& meter, UserSettingsStore* store, IGraphics* graphics,
                                         const Rect& rect, int paramIdx, ExportCreatePDF* exporter)
    : SettingsDropDownMenu(&meter.Plug(), rect, paramIdx, "EXPORT FILE PATH",
                           {{0, "DESKTOP"}, {1, "DOCUMENTS"}, {2, "CUSTOM"}}, "FILE PATH"),
      mMeter(meter),
      mStore(store),
      mGraphics(graphics),
      mExporter(exporter)
{
  mDesktopFolder = DesktopFolder();
  mCurrentFolder = mDesktopFolder;
  // The desktop is the meter's export folder while its state holds none: nothing is written
  // into the state for it.
  mHandedFolder = mCurrentFolder;
  if (mExporter)
    mExporter->Exporter().SetExportFolder(mCurrentFolder);
  // Without a store, or with no saved path in it, CUSTOM begins at the desktop folder.
  mCustomFolder = mStore ? mStore->Store().GetString(kStoreKey, mDesktopFolder, kUserSettingsSection) : mDesktopFolder;
  mLook.ShowTitle = true;
}

ExportPathSelection::~ExportPathSelection() = default;

IGraphics* ExportPathSelection::Graphics() const
{
  return mGraphics ? mGraphics : mMeter.GetGUI();
}

std::string ExportPathSelection::DesktopFolder() const
{
  if (IGraphics* gui = Graphics())
  {
    WDL_String folder;
    gui->GetDesktopFolder(folder);
    if (folder.Get() && folder.Get()[0])
      return folder.Get();
  }
  return GetDesktopFolder();
}

void ExportPathSelection::HandToExporter(const std::string& folder)
{
  // The exporter gets the folder on every call, but the model is written only on a change, since
  // UpdateFrame calls this each frame while CUSTOM is selected.
  if (mExporter)
    mExporter->Exporter().SetExportFolder(folder);
  // The folder is also the meter's export folder, which its saved state keeps.
  if (folder != mHandedFolder)
  {
    mHandedFolder = folder;
    PlugMutexLock lock(mMeter.GetMutex());
    mMeter.GetExportModel().folderPath = folder;
  }
}

void ExportPathSelection::TakeRestoredFolder()
{
  std::string restored;
  {
    // The lock covers only the copy; the directory test and HandToExporter, which locks for
    // itself, run after its release.
    PlugMutexLock lock(mMeter.GetMutex());
    restored = mMeter.GetExportModel().folderPath;
  }
  if (restored == mHandedFolder || restored.empty())
    return;
  // A loaded state brought a folder: taken only when it is an existing folder; otherwise the
  // meter keeps the folder in use.
  if (!IsDirectory(restored))
  {
    // Writing the folder in use back makes the next frame's comparison equal, so the rejected
    // folder is not tested again on every frame.
    PlugMutexLock lock(mMeter.GetMutex());
    mMeter.GetExportModel().folderPath = mHandedFolder;
    return;
  }
  mCurrentFolder = restored;
  // With CUSTOM selected, UpdateFrame hands out mCustomFolder later in the same frame and would
  // otherwise replace the restored folder at once.
  if (mMeter.ParamValue(ParameterIndex::SpareParam28) >= 1.5)
    mCustomFolder = restored;
  HandToExporter(restored);
  SetDirty(false);
}

bool ExportPathSelection::OnItemChosen(int id)
{
  IGraphics* gui = Graphics();
  WDL_String folder;
  switch (id)
  {
  case 1:
    if (gui)
      gui->GetDocumentsFolder(folder);
    mCurrentFolder = folder.Get() ? folder.Get() : "";
    mLook.CaptionOverride.clear();
    mLook.ShowTitle = true;
    break;
  case 2:
    folder.Set(mDesktopFolder.c_str());
    if (gui)
      gui->PromptForDirectory(folder, nullptr);
    else
      folder.Set("");
    mCurrentFolder = folder.Get() ? folder.Get() : "";
    mCustomFolder = mCurrentFolder;
    mLook.CaptionOverride = mCustomFolder;
    mLook.ShowTitle = false;
    if (mStore)
      mStore->Store().SetString(kStoreKey, mCustomFolder, kUserSettingsSection);
    break;
  default:
    mCurrentFolder = DesktopFolder();
    mLook.CaptionOverride.clear();
    mLook.ShowTitle = true;
    break;
  }
  HandToExporter(mCurrentFolder);
  SetDirty(false);
  return true;
}

void ExportPathSelection::UpdateFrame()
{
  using namespace ParameterIndex;
  // Runs before the empty test, so a restored folder can fill an empty mCurrentFolder and prevent
  // the return to DESKTOP.
  TakeRestoredFolder();
  // A cancelled CUSTOM dialogue left no folder: back to DESKTOP.
  if (mCurrentFolder.empty())
  {
    mMeter.SetParamAndNotify(SpareParam28, 0.0, kParamChangeFromGui);
    mCurrentFolder = mDesktopFolder;
    HandToExporter(mCurrentFolder);
    mLook.CaptionOverride.clear();
    mLook.ShowTitle = true;
  }
  // The value is a double, so item 2 is matched as the range from 1.5 up to 2.5. Handing the
  // folder over here also covers a selection made without OnItemChosen.
  if (mMeter.ParamValue(SpareParam28) >= 1.5 && mMeter.ParamValue(SpareParam28) < 2.5)
  {
    if (mCustomFolder.empty())
      mCustomFolder = mDesktopFolder;
    HandToExporter(mCustomFolder);
    mLook.CaptionOverride = mCustomFolder;
    mLook.ShowTitle = false;
  }
  else
  {
    mLook.CaptionOverride.clear();
    mLook.ShowTitle = true;
  }
  SettingsDropDownMenu::UpdateFrame();
}
