#pragma once
// The EXPORT FILE FORMAT menu of the export page: one item per export kind (ExportKinds.h), in
// the table's order, bound to parameter ExportFileType (71). Showing or hiding it changes only
// its hidden flag (no redraw request).
//
// Threads: GUI thread.
#include "meter/gui/menus/SettingsDropDownMenus.h"

class ExportFileTypeDropDownMenu : public SettingsDropDownMenu {
public:
  ExportFileTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  void SetHidden(bool hidden) override { mHidden = hidden; }
};
