// The meter's start-up steps that reach into the stores and the presets: the histogram-mode
// menu's host default, the legacy settings migration, the global settings, preset application
// and names, the normalisation path text and the standalone program's App-Session.
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"

#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/presets/AppSession.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/LegacySettingsMigration.h"
#include "meter/presets/PresetCatalogue.h"

// ---- Menus, presets, settings ----------------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyHistogramHostDefault()
{
  // Once per meter when the host is known; the rule itself is the histogram-mode menu's (it
  // writes parameters and calls ParamChanged, which queues its window reactions off the GUI
  // thread: nothing here allocates).
  if (mMenus.histogramHostDefaultApplied)
    return;
  if (mControls.histogramMenu)
  {
    mControls.histogramMenu->ApplyHostDefault();
    mMenus.histogramHostDefaultApplied = mControls.histogramMenu->IsHostDefaultApplied();
  }
  else if (GetHost() != kHostUninit)
    mMenus.histogramHostDefaultApplied = true;
}

void Vantrel_Loudness_Meter::RunLegacySettingsMigration(int32_t storedVersion)
{
  if (mUserSettings)
    ::RunLegacySettingsMigration(*this, *mUserSettings, storedVersion);
}

void Vantrel_Loudness_Meter::LoadGlobalSettings()
{
  GlobalSettings settings(*this);
  const StoredSettingsStatus status = settings.Load();
  if (status == StoredSettingsStatus::kUnreadable)
  {
    // Nothing says the content is bad (a permission, say): the file stays as it is, and no
    // edit is written over it until it can be read again.
    const std::string text = "The global settings file \"" + settings.GetPath() +
                             "\" could not be read (" + settings.GetLastReadError() +
                             "). The default settings are used; the file was left as it is.";
    if (IGraphics* gui = GetGUI())
      gui->ShowMessageBox(text.c_str(), "Error", kMBOk, MessageBoxCallback());
    else
      ShowHeadlessMessageBox(text.c_str(), "Error", kMBOk);
    return;
  }
  if (status != StoredSettingsStatus::kDamaged)
    return;
  // A damaged "Settings-Global" is kept aside rather than replaced by the next edit, and the
  // user learns why the kept options are gone.
  const bool kept = settings.SetAsideDamagedFile();
  std::string text = "The global settings file could not be read. The default settings are used.";
  if (kept)
    text += "\nThe damaged file was kept as \"" + settings.GetBackupPath() + "\".";
  if (IGraphics* gui = GetGUI())
    gui->ShowMessageBox(text.c_str(), "Error", kMBOk, MessageBoxCallback());
}

void Vantrel_Loudness_Meter::ApplyPreset(int index)
{
  mPresets->ApplyPreset(index);
}

std::string Vantrel_Loudness_Meter::GetSelectedPresetName()
{
  return mPresets ? mPresets->GetSelectedPresetName() : std::string();
}

bool Vantrel_Loudness_Meter::UserPresetExists(int index)
{
  // 500 + N names the preset file number N (not a position in the list).
  return index >= kFirstUserPreset && PresetCatalogue::PresetIdExists(*this, index);
}

std::string Vantrel_Loudness_Meter::NormalizationPathText()
{
  switch (static_cast<int>(GetParam(ParameterIndex::NormalizationExportPathIndex)->Value()))
  {
  case 0:
    return "***CURRENT***";
  case 1:
    return "***SUBDIR***";
  default:
    // The folder the normalisation path menu holds (desktop, documents or the chosen one).
    return mControls.normalizationPathMenu ? mControls.normalizationPathMenu->GetExportPath() : std::string();
  }
}

void Vantrel_Loudness_Meter::WriteAppSession()
{
  // The window is gone by now: a failed write can only go to the message sink.
  if (!GetAppSessionPath(*this).Save())
    ShowHeadlessMessageBox("The app session could not be saved. The previous session file is kept.", "Error", kMBOk);
}

void Vantrel_Loudness_Meter::RestoreAppSession()
{
  if (GetAppSessionPath(*this).Load(kParamChangeRefresh))
  {
    // A restored graph selection would freeze the graphs on a measurement that is gone: the
    // graphs' selection is cleared and they follow the input again, as a click on the
    // selection indicator does.
    const IParam* start = GetParam(ParameterIndex::SelectionStart);
    const IParam* end = GetParam(ParameterIndex::SelectionEnd);
    if ((start && start->Value() >= 0.0) || (end && end->Value() >= 0.0))
    {
      if (mViewControls.selection)
        mViewControls.selection->Clear();
      else
      {
        SetParameterValue(ParameterIndex::SelectionStart, -1.0);
        SetParameterValue(ParameterIndex::SelectionEnd, -1.0);
        mRecalculate.WaitForWorker();
        mRecalculate.ClearSelection();
      }
      SetParamAndNotify(ParameterIndex::GraphFollowsInput, 1.0, kParamChangeFromGui);
    }
  }
  // Every parameter applied twice (the second pass sees the groups the first one arranged),
  // then every control drawn anew.
  NotifyAllParamsChanged();
  NotifyAllParamsChanged();
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(false);
}
