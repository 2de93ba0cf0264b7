#pragma once
// The "EXPORT FILE PATH" menu of the export page (parameter SpareParam28): DESKTOP, DOCUMENTS or
// CUSTOM, a folder the user picks, which survives restarts in the "Custom Export Path" key of
// the "Settings" store. It keeps the exporter's export folder: DESKTOP and DOCUMENTS take effect
// when chosen; while CUSTOM is selected every frame hands the exporter the custom folder and the
// closed menu shows its path. A cancelled folder dialogue empties the custom folder and the
// next frame returns the menu to DESKTOP. The folder handed to the exporter is the meter's
// export folder (ExportModel::folderPath, state field 28); a folder a loaded state puts there is
// taken by the next frame when it is an existing folder.
//
// Threads: GUI thread.
#include <string>

#include "meter/gui/menus/SettingsDropDownMenus.h"

class ExportCreatePDF;
class IGraphics;
class MeterAccess;
class UserSettingsStore;

class ExportPathSelection : public SettingsDropDownMenu
{
public:
  static constexpr const char* kStoreKey = "Custom Export Path";

  // graphics: the GUI whose folder services are used (null: the meter's GUI). paramIdx: the
  // menu's parameter (SpareParam28).
  ExportPathSelection(MeterAccess& meter, UserSettingsStore* store, IGraphics* graphics, const Rect& rect,
                      int paramIdx, ExportCreatePDF* exporter);
  ~ExportPathSelection() override;

  bool OnItemChosen(int id) override;
  void UpdateFrame() override;

  const std::string& GetCurrentFolder() const { return mCurrentFolder; }
  const std::string& GetCustomFolder() const { return mCustomFolder; }

private:
  IGraphics* Graphics() const;
  std::string DesktopFolder() const;
  void HandToExporter(const std::string& folder);
  void TakeRestoredFolder();

  MeterAccess& mMeter;
  UserSettingsStore* mStore;
  IGraphics* mGraphics;
  ExportCreatePDF* mExporter;
  std::string mCurrentFolder;
  std::string mCustomFolder;
  std::string mDesktopFolder;
  std::string mHandedFolder;  // the last folder handed to the exporter and the meter
};
