// The export panel's frame and its EXPORT, RANGE and CONTENT pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildExportPanel()
{
  IPlugBase* plug = &mMeter.Plug();
  Attach(new ExportFileTypeDropDownMenu(plug, Rect(1090, 165, 1370, 195)), {}, "Select the file format for the exported file.");
  Attach(new TimeCodeFPSDropDownMenu(plug, Rect(1090, 435, 1370, 465)), {}, "Set the FPS for timecode calculation.");
  Attach(new ExportFileResolutionDropDownMenu(plug, Rect(1090, 330, 1370, 360)), {},
         "Choose the resolution for the exported file.");
  Attach(new ExportAdjustWidthDropDownMenu(plug, Rect(1090, 370, 1370, 400)), {},
         "Automatically expand image based on the measurement time.");
  Attach(new ExportContentDensityDropDownMenu(plug, Rect(1090, 410, 1370, 440)), {},
         "Adjust the level of detail in the exported graph.");
  Attach(new ExportContentDownMenu(plug, Rect(1090, 450, 1370, 480)), {},
         "Select the content to be included in the exported file.");
  Attach(new ExcelTimeIntervalDropDownMenu(plug, Rect(1090, 490, 1370, 520)), {},
         "Set the time interval for the exported CSV file.");
}
