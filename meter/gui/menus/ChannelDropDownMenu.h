#pragma once
// The channel-configuration menu: ChannelLayout (20) on the main window, and
// FileAnalysisChannelLayout (157) on the file-analysis panel. Its first item, AUTO (1000),
// follows the channel arrangement the host or the audio device delivers; its texts are rebuilt
// whenever that arrangement changes, so the closed button tells which layout AUTO stands for.
// Then the 97 layouts in six groups (FillChannelLayoutMenu).
//
// Threads: GUI thread. The arrangement value is read once per tick without a lock.
#include <cstdint>

#include "meter/gui/menus/VantrelDropDownMenu.h"

class IPlugBase;

class ChannelDropDownMenu : public VantrelDropDownMenuControlBase {
public:
  // colourMode: 0 light-on-dark button whatever the theme (analysis panel), -1 button colours
  // follow the theme (main window). commandLine: the tool that builds the menu but never shows
  // it; AUTO is then the unselectable row "    AUTO - (UNAVAILABLE)" and is never rewritten.
  ChannelDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx, int colourMode,
                      bool commandLine = false);

  // Theme colours; then, when the arrangement value changed, the AUTO texts.
  void UpdateFrame() override;
  void SaveToGlobalSettings() override { SaveParamToGlobalSettings(); }

  int GetColourMode() const { return mColourMode; }
  int64_t GetLastArrangement() const { return mLastArrangement; }

private:
  int32_t mColourMode = -1;
  int64_t mLastArrangement = -1000000000;
  bool mCommandLine = false;
};
