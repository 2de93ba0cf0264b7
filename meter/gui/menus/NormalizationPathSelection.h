#pragma once
// The normalisation export-directory menu (NormalizationExportPathIndex, 117): beside the input
// file ("***CURRENT***"), in a "Normalized" sub-folder beside it ("***SUBDIR***"), on the
// desktop, in the documents folder, or in a folder the user picks. The chosen folder text is
// kept in the "Settings" store under "Normalization Export Path" and handed to the
// file-analysis panel through the meter's ParamChanged(117).
//
// Threads: GUI thread.
#include <string>

#include "meter/gui/menus/SettingsDropDownMenus.h"

class IGraphics;
class SettingsStore;

inline constexpr const char* kNormalizationExportPathKey = "Normalization Export Path";

class NormalizationPathSelection : public SettingsDropDownMenu {
public:
  // store: the meter's "Settings" store (may be null: nothing is stored). graphics: the GUI
  // whose folder services are used (may be null: the plug-in's GUI).
  NormalizationPathSelection(IPlugBase* plug, SettingsStore* store, IGraphics* graphics,
                             const Rect& rect);

  bool OnItemChosen(int id) override;
  void UpdateFrame() override;

  const std::string& GetExportPath() const { return mExportPath; }

private:
  IGraphics* Graphics() const;
  SettingsStore* mStore = nullptr;
  IGraphics* mGraphics = nullptr;
  std::string mExportPath;
};
