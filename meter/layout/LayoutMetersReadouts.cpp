// Loudness meter bars, the focus rectangle, the readouts and the measurement buttons.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildMetersReadouts()
{
}
