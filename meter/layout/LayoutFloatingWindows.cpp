// The preset-targets information, the file-analysis panel, the changelog and what's-new windows.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildFloatingWindows()
{
  mControls.analysisChannelMenu =
      Attach(new ChannelDropDownMenu(&mMeter.Plug(), Rect(870, 60, 1010, 90), FileAnalysisChannelLayout, 0, mCommandLine), {},
             "Use this dropdown menu to change the channel configuration.");
}
