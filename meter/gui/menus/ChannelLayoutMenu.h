#pragma once
// Fills a channel-configuration drop-down with the rows of ChannelLayoutList.h: six group
// headers ("MONO-STEREO" ... "OTHER CHANNEL CONFIGURATIONS") and under them one item per layout, whose
// label reads "<display name> - (<channel names joined by ",">)" and whose short label is the
// display name. The caller adds its own AUTO item (id 1000) first.
//
// GUI thread (allocates).
class IPlugBase;
class VantrelDropDownMenuControlBase;

// Appends the six groups and 97 items after whatever the menu holds; removes nothing.
void FillChannelLayoutMenu(IPlugBase& plug, VantrelDropDownMenuControlBase& menu);
// Appends the item of one layout id.
void AddLayoutItem(IPlugBase& plug, VantrelDropDownMenuControlBase& menu, int id);
