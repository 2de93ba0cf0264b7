// The settings panel's ANALYZE, NORMALIZE and ADVANCED pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "WDL/IPlug/util/SettingsStore.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildSettingsAnalyzeNormalizeAdvancedPages()
{
  IPlugBase* plug = &mMeter.Plug();
  UserSettingsStore* settings = mMeter.GetUserSettings();
  mControls.normalizationPathMenu =
      Attach(new NormalizationPathSelection(plug, settings ? &settings->Store() : nullptr, &mGui, Rect(1090, 125, 1370, 155)),
             {}, "Utilize this control to designate the file path for saving normalized audio.");
  Attach(new NormalizeFileFormatDropDownMenu(plug, Rect(1090, 165, 1370, 195)), {},
         "Select normalization export file format.");
  Attach(new GraphSavingDropDownMenu(plug, Rect(1090, 125, 1370, 155)), {},
         "This option changes graph saving methods. Note: If auto mode is selected, graphs will be saved only in Time Code histogram mode.");
}
