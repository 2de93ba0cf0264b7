// The export panel's DOLBY CSV warnings page and the end of the export panel.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildDolbyWarningsPageAndEnd()
{
}
