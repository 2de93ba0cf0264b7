// The meter's operations that buttons of the window call: handed to the GUI builder, which gives
// each to its button.
#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"

MeterLayoutActions Vantrel_Loudness_Meter::MakeLayoutActions()
{
  MeterLayoutActions actions;

  // CHANGELOG: the changelog window opens through its parameter; every control bound to it
  // (the button and the window's opener) shows the new value without sending it back.
  actions.showChangelog = [this] {
    const int index = ParameterIndex::ShowChangelog;
    IParam* param = GetParam(index);
    if (!param)
      return;
    param->SetNormalized(1.0);
    ParamChanged(index, kParamChangeFromGui);
    if (IGraphics* gui = GetGUI())
    {
      const double normalized = param->ToNormalized(param->Value());
      gui->ForEachControl([&](IControl* control) {
        if (control->ParamIdx() == index && control->GetValue() != normalized)
        {
          control->SetValue(normalized);
          control->SetDirty(false);
        }
      });
    }
  };

  // RESET ALL SETTINGS: only a YES restores the defaults.
  actions.resetAllSettings = [this] {
    ShowMessage("Would you like to restore all settings to their default values?", "Warning", kMBYesNo,
                [this](MessageBoxResult result) {
                  if (result == kMBResultYes && mUserSettings)
                    RestoreDefaultSettings(*this, *mUserSettings);
                });
  };

  // Closing the what's-new window acknowledges this version's changes.
  actions.closeWhatsNew = [this] {
    StoreWhatsNewMarker();
    if (mGroups.whatsNewWindow)
      mGroups.whatsNewWindow->Hide();
  };
  actions.isWhatsNewDue = [this] { return !IsWhatsNewSeen(); };
  actions.changelogText = [this] { return mWhatsNewText.GetFullText(); };
  actions.newChangesText = [this] { return mWhatsNewText.GetNewChangesText(); };
  return actions;
}
