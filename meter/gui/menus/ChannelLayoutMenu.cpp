/*
 * Turns channel layout rows into menu entries: either the whole list in its own order, with group
 * rows as headers, or a single row looked up by its id.
 */
#include "meter/gui/menus/ChannelLayoutMenu.h"

#include "meter/core/ChannelLayoutList.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"

void AddLayoutItem(IPlugBase& plug, VantrelDropDownMenuControlBase& menu, int id) {
  const ChannelLayoutRow row = ChannelLayoutRowOf(plug, id);
  menu.AddItemWithShortLabel(row.id, row.label, row.shortLabel);
}

void FillChannelLayoutMenu(IPlugBase& plug, VantrelDropDownMenuControlBase& menu) {
  for (const ChannelLayoutRow& row : ChannelLayoutRows(plug)) {
    if (row.isGroup) menu.AddGroup(row.label);
    else menu.AddItemWithShortLabel(row.id, row.label, row.shortLabel);
  }
}
