// The settings panel's frame and its LOUDNESS page.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildSettingsPanelFrameAndLoudnessPage()
{
  IPlugBase* plug = &mMeter.Plug();
  Attach(new LoudnessGateDownMenu(plug, Rect(1090, 355, 1370, 385)), {},
         "Use this drop down menu to select the integrated loudness relative gate correction.");
  Attach(new DialGateDownMenu(plug, Rect(1090, 395, 1370, 425)), {},
         "Use this drop down menu to select DIAL-RELATIVE, which automatically switches between dialog and relative gating based on the minimum dialog threshold.");
  Attach(new GraphColorsDropDownMenu(plug, Rect(1090, 410, 1370, 440), LoudnessGraphColors), {},
         "Change loudness graph color scheme.");
  Attach(new LoudnessScaleTypeDropDownMenu(plug, Rect(1090, 450, 1370, 480)), {}, "Change loudness scale type.");
}
