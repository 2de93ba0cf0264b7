/*
 * Fills the menu from the export kind table, taking each item's id from its row, so a new row
 * needs no change here.
 */
#include "meter/export/controls/ExportFileTypeMenu.h"

#include "meter/core/ParameterTable.h"
#include "meter/export/writers/ExportKinds.h"

ExportFileTypeDropDownMenu::ExportFileTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, ParameterIndex::ExportFileType, "EXPORT FILE FORMAT", {}, "FILE FORMAT") {
  for (const ExportKindRow& kind : ExportKindTable()) AddItem(kind.id, kind.menuText);
}
