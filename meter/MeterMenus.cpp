// The meter's side of its drop-down menus (the GUI builder creates and places them): the menu
// record the saved state reads.
#include <vector>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

void Vantrel_Loudness_Meter::SyncMenuGroupStates()
{
  if (!IsGuiThread())
    return;
  std::vector<int16_t> preset = mControls.presetMenu ? mControls.presetMenu->GetGroupStates() : std::vector<int16_t>();
  std::vector<int16_t> channel = mControls.channelMenu ? mControls.channelMenu->GetGroupStates() : std::vector<int16_t>();
  // This thread is the record's only writer: comparing needs no lock, replacing does (a state
  // may be saved on the host's thread right now). Nothing is locked while nothing changed.
  const bool presetChanged = mControls.presetMenu && preset != mMenus.presetGroupStates;
  const bool channelChanged = mControls.channelMenu && channel != mMenus.channelGroupStates;
  if (!presetChanged && !channelChanged)
    return;
  PlugMutexLock lock(GetMutex());
  if (presetChanged)
    mMenus.presetGroupStates.swap(preset);
  if (channelChanged)
    mMenus.channelGroupStates.swap(channel);
}
