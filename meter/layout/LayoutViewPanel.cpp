// The view panel.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildViewPanel()
{
  IPlugBase* plug = &mMeter.Plug();
  Attach(new ReadoutFocusDropDownMenu(plug, Rect(20, 285, 300, 315)), {},
         "Change the position of the focus rectangle (blue square behind the numerical readouts).");
  Attach(new LoudnessMeterBarTypeDropDownMenu(plug, Rect(20, 325, 300, 355)), {}, "Change meter bars type.");
  Attach(new AutoResizePeakMeterDropDown(plug, Rect(20, 365, 300, 395)), {},
         "Resize peak meters based on the number of channels.");
  Attach(new TextSizeDropDownMenu(plug, Rect(20, 125, 300, 155)), {}, "Adjust the text scaling.");
  Attach(new GUIRefreshRateDownMenu(plug, Rect(20, 165, 300, 195)), {},
         "Adjust the refresh rate of the graphs. Pro Tip: Lowering the refresh rate can help conserve resources on slower computers.");
  Attach(new GraphSamplingTypeDropDownMenu(plug, Rect(20, 205, 300, 235)), {},
         "This will affect how graphs are downsampled when using higher window sizes like 30m or 1h, etc. It could have a dramatic effect on the graph appearance.");
  mControls.guiScaleMenu = Attach(new SetGUIScaleDropDownMenu(plug, Rect(20, 370, 300, 400)), {},
                                  "Adjust the scaling of the GUI. Hold CTRL/COMMAND key and click and drag the resizing corner to smoothly scale the GUI.");
}
