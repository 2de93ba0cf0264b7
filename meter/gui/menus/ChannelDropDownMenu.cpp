/*
 * Builds the channel menu once, in the constructor, and afterwards rewrites only the texts of its
 * AUTO item. Each UpdateFrame recolours the menu, then compares the arrangement value with the one
 * seen last, so the name lookups run only after a change.
 */
#include "meter/gui/menus/ChannelDropDownMenu.h"

#include <string>
#include <vector>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/menus/ChannelLayoutMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

ChannelDropDownMenu::ChannelDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx,
                                         int colourMode, bool commandLine)
    : VantrelDropDownMenuControlBase(rect, paramIdx), mColourMode(colourMode), mCommandLine(commandLine) {
  mMenuPlug = plug;
  ApplySettingsMenuLook(mLook);
  mLook.ShowTitle = false;
  mLook.Title.clear();
  mLook.ButtonFill = Color(38, 29, 31, 35);
  mLook.WidthMode = 2;
  mLook.ExtraWidth = 340.0f;
  mLook.MaxWidth = 400.0f;
  mLook.Placement = 0;
  ClearItems();
  if (commandLine) {
    AddItem(kChannelLayoutAutomatic, "    AUTO - (UNAVAILABLE)");
    // Must directly follow the AddItem call, since it changes whichever item was added last.
    mItems.back().Kind = DropDownItemKind::Unselectable;
  } else {
    AddItem(kChannelLayoutAutomatic, "AUTO");
  }
  if (plug) FillChannelLayoutMenu(*plug, *this);
  RefreshOpenList();
}

void ChannelDropDownMenu::UpdateFrame() {
  IPlugBase* plug = MenuPlug();
  ApplySettingsMenuTheme(mLook, IsDarkThemeOn(plug), true);
  // Comes after the theme call, which has just overwritten both button colours.
  if (mColourMode == 0) {
    mLook.ButtonFill = Color(38, 250, 250, 250);
    mLook.ButtonText = Color(255, 250, 250, 250);
  }
  if (mCommandLine || !plug) return;
  const int64_t arrangement = plug->GetHostLayout();
  if (arrangement == mLastArrangement) return;
  // Stored before the branches below, so the stereo fallback also runs once per change.
  mLastArrangement = arrangement;
  // An arrangement without a layout id (-1) is shown as stereo, and the name lookups are skipped.
  if (plug->AutoLayoutId(static_cast<int>(arrangement)) == -1) {
    SetItemTexts(kChannelLayoutAutomatic, "    DEFAULT: STEREO - (L,R)", "STEREO");
    return;
  }
  const std::string name = LayoutDisplayName(*plug, kChannelLayoutAutomatic);
  const std::vector<std::string> channels = ChannelNamesForLayout(*plug, kChannelLayoutAutomatic);
  std::string joined;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (i) joined += ",";
    joined += channels[i];
  }
  SetItemTexts(kChannelLayoutAutomatic, "    AUTO:  " + name + " - (" + joined + ")", "(A) " + name);
}
