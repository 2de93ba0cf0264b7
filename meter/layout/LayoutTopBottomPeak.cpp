// Top bar, bottom bar, peak-meter column and the hide-bars button.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildTopBar()
{
}

void GuiLayoutBuilder::BuildBottomBar()
{
  // The command-line tool builds the channel menu but never shows it: its AUTO row cannot be
  // chosen there.
  mControls.channelMenu = Attach(new ChannelDropDownMenu(&mMeter.Plug(), Rect(20, 565, 140, 595), ChannelLayout, -1, mCommandLine),
                                 {}, "Use this dropdown menu to change the channel configuration.");
  mControls.presetMenu = Attach(new StandardDropDownMenu(mMeter.GetPresetCatalogue(), Rect(160, 565, 300, 595)), {},
                                "Use this dropdown menu to change the meter preset.");
}

void GuiLayoutBuilder::BuildPeakMeterColumn()
{
}

void GuiLayoutBuilder::BuildHideBarsButton()
{
}
