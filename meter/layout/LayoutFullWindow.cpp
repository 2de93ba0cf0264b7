// The layers over the whole window and the builder's final steps.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildFullWindowLayers()
{
  // The one list every menu opens, above the menus so that it is drawn over them and takes the
  // presses first while open.
  Attach(new VantrelDropDownMenuGlobal(Rect(0, 0, 1390, 605)));
  mGroups.root->End();
}
