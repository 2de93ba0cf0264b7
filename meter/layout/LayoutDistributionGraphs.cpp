// The distribution column with the A/B tabs, and the history-graph area.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildDistributionColumn()
{
}

void GuiLayoutBuilder::BuildGraphArea()
{
  mControls.histogramMenu = Attach(new HistogramModeDropDownMenu(&mMeter.Plug(), Rect(920, 565, 1080, 595)), {},
                                   "Change the histogram mode. Pro tip: Use the Continuous mode if you are having difficulty obtaining measurements.");
}
