// The settings panel's HELP page and the end of the panel.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildSettingsHelpPageAndEnd()
{
}
