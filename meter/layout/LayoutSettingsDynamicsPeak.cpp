// The settings panel's DYNAMICS and PEAK METER pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildSettingsDynamicsAndPeakPages()
{
  IPlugBase* plug = &mMeter.Plug();
  Attach(new GraphColorsDropDownMenu(plug, Rect(1090, 305, 1370, 335), TruePeakGraphColors), {},
         "Change true peak graph color scheme.");
  Attach(new TruePeakScaleTypeDropDownMenu(plug, Rect(1090, 345, 1370, 375)), {}, "Change true peak scale type.");
}
