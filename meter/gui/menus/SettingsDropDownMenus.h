#pragma once
// The settings drop-down menus: one class per setting chosen from a list on the settings pages
// (meter, graph, export, normalisation, app) and, for the histogram mode, on the main window.
// Each is bound to one integer parameter whose value is the id of the chosen item, shares the
// common construction and look below, follows the theme at every GUI tick, and keeps its choice
// in the global settings (GlobalSettings refuses the indices of its exclusion list).
//
// Also here: ExportWidthFactor, the width factor of an image-width item for the image exporter.
//
// Threads: GUI thread, except HistogramModeDropDownMenu::ApplyHostDefault, which the meter's
// block processing calls on the audio thread under the plug lock.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "meter/gui/menus/VantrelDropDownMenu.h"

class IPlugBase;

// The common look of the settings menus: "OpenSans-SemiBold" / "OpenSans-ExtraBold", "ERROR",
// caption 15, rows 13, title 12 and shown, button fill (38, 250, 250, 250), list as wide as the
// button. GUI thread.
void ApplySettingsMenuLook(DropDownLook& look);
// The theme colours of the list (and, with buttons, of the closed button) from the theme.
void ApplySettingsMenuTheme(DropDownLook& look, bool dark, bool buttons);
// True while DarkTheme (68) is 0.5 or more.
bool IsDarkThemeOn(const IPlugBase* plug);

// The image-width factor of an ExportExpandWidth item: 3..11 the AUTO fractions 0.5 .. 0.001,
// 12..20 the MANUAL factors 2..10, every other id 1. Any thread.
double ExportWidthFactor(int itemId);

// One item of a settings menu: id, label, short label (empty: the label).
struct SettingsMenuItem {
  int id;
  const char* label;
  const char* shortLabel = nullptr;
};

// The common part of the family: header, items, look, title; list theme every tick; the
// choice kept in the global settings.
class SettingsDropDownMenu : public VantrelDropDownMenuControlBase {
public:
  // The common construction: the button, the header row, the items, the look, the title
  // (none when title is empty: ShowTitle off).
  SettingsDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx, const char* header,
                       std::initializer_list<SettingsMenuItem> items, const char* title);
  void UpdateFrame() override { ApplySettingsMenuTheme(mLook, IsDarkThemeOn(MenuPlug()), false); }
  void SaveToGlobalSettings() override { SaveParamToGlobalSettings(); }

protected:
  // Marks every control of the GUI dirty without pushing (the "redraw all" choice).
  void RedrawAllControls();
};

// A settings menu whose choice only needs the menu itself redrawn.
class SettingsRedrawMenu : public SettingsDropDownMenu {
public:
  using SettingsDropDownMenu::SettingsDropDownMenu;
  bool OnItemChosen(int) override {
    SetDirty(false);
    return true;
  }
};

// A settings menu whose choice redraws every control.
class SettingsRedrawAllMenu : public SettingsDropDownMenu {
public:
  using SettingsDropDownMenu::SettingsDropDownMenu;
  bool OnItemChosen(int) override {
    RedrawAllControls();
    return true;
  }
};

// HistogramMode (9): ELAPSED, TIME CODE, SYSTEM TIME, CONTINUOUS; on the main window. A choice
// records in MiscParam75 that the user picked a mode; the host default switches the standalone
// program, the command-line tool and the listed hosts to CONTINUOUS once.
class HistogramModeDropDownMenu : public SettingsDropDownMenu {
public:
  HistogramModeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  bool OnItemChosen(int id) override;
  void UpdateFrame() override;
  // Audio path: once the host is identified, at most once per menu. Audio thread, plug lock
  // held by the caller; allocates nothing.
  void ApplyHostDefault();
  // GUI path (from UpdateFrame); writes only the value, not the default.
  void ApplyHostDefaultInGui();
  void SetStateVersion(int32_t version) { mStateVersion = version; }
  int32_t GetStateVersion() const { return mStateVersion; }
  bool IsHostDefaultApplied() const { return mAppliedInAudio; }
  bool IsHostDefaultAppliedInGui() const { return mAppliedInGui; }

private:
  void RunHostDefault(bool& applied, bool writeDefault);
  IPlugBase* mMeter = nullptr;
  bool mAppliedInAudio = false;
  bool mAppliedInGui = false;
  int32_t mStateVersion = 0;
};

// ReadoutFocus (57); the texts of items 1, 2 and 4 follow the DIAL readouts every tick.
class ReadoutFocusDropDownMenu : public SettingsRedrawMenu {
public:
  ReadoutFocusDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  void UpdateFrame() override;
};

class ExportFileResolutionDropDownMenu : public SettingsDropDownMenu {
public:
  ExportFileResolutionDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class ExcelTimeIntervalDropDownMenu : public SettingsDropDownMenu {
public:
  ExcelTimeIntervalDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class TextSizeDropDownMenu : public SettingsRedrawAllMenu {
public:
  TextSizeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

// IntegratedGate (96): a choice sets GateDisabled (100) and RelativeGateLu (14) before the
// parameter is pushed, so the meter's handler recomputes the gate from the new values.
class LoudnessGateDownMenu : public SettingsDropDownMenu {
public:
  LoudnessGateDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  bool OnItemChosen(int id) override;
};

class DialGateDownMenu : public SettingsDropDownMenu {
public:
  DialGateDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class GraphSavingDropDownMenu : public SettingsRedrawAllMenu {
public:
  GraphSavingDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

// LoudnessGraphColors (173) or TruePeakGraphColors (176): the index is given.
class GraphColorsDropDownMenu : public SettingsRedrawAllMenu {
public:
  GraphColorsDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx);
};

class LoudnessScaleTypeDropDownMenu : public SettingsRedrawAllMenu {
public:
  LoudnessScaleTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class TruePeakScaleTypeDropDownMenu : public SettingsRedrawAllMenu {
public:
  TruePeakScaleTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class LoudnessMeterBarTypeDropDownMenu : public SettingsRedrawAllMenu {
public:
  LoudnessMeterBarTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

// PeakMeterChannels (199): AUTO RESIZE, then 1 CHANNEL, 2 CHANNELS .. 16 CHANNELS, 24 CHANNELS.
class AutoResizePeakMeterDropDown : public SettingsRedrawAllMenu {
public:
  AutoResizePeakMeterDropDown(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class GUIRefreshRateDownMenu : public SettingsRedrawAllMenu {
public:
  GUIRefreshRateDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class GraphSamplingTypeDropDownMenu : public SettingsRedrawAllMenu {
public:
  GraphSamplingTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class ExportContentDownMenu : public SettingsRedrawMenu {
public:
  ExportContentDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class ExportContentDensityDropDownMenu : public SettingsRedrawMenu {
public:
  ExportContentDensityDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class ExportAdjustWidthDropDownMenu : public SettingsDropDownMenu {
public:
  ExportAdjustWidthDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class NormalizeFileFormatDropDownMenu : public SettingsDropDownMenu {
public:
  NormalizeFileFormatDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};

class TimeCodeFPSDropDownMenu : public SettingsRedrawAllMenu {
public:
  TimeCodeFPSDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
};
