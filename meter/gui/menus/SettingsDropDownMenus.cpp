/*
 * Defines the settings drop-downs as item tables on a shared base. The base constructor adds the
 * header and items, then applies the common look and the title; a derived constructor that needs
 * another look changes mLook afterwards. Items carry explicit ids, so a list may be shown in a
 * different order from its numbers. A few menus add behaviour: the gate menu writes two further
 * parameters, the readout menu renames its items to suit other settings, and the histogram menu
 * applies a default that depends on the host.
 */
#include "meter/gui/menus/SettingsDropDownMenus.h"

#include <cstdio>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

// ---- Common look and theme ----

void ApplySettingsMenuLook(DropDownLook& look) {
  // A starting point only: it overwrites these fields whatever they held, so it has to run before
  // a menu makes its own changes to them.
  look.TextFont = "OpenSans-SemiBold";
  look.HeaderFont = "OpenSans-ExtraBold";
  look.NoMatchCaption = "ERROR";
  look.CaptionSize = 15.0f;
  look.ItemTextSize = 13.0f;
  look.TitleSize = 12.0f;
  look.ShowTitle = true;
  look.ButtonFill = Color(38, 250, 250, 250);
  look.WidthMode = 0;
  look.ExtraWidth = 0.0f;
}

void ApplySettingsMenuTheme(DropDownLook& look, bool dark, bool buttons) {
  // With buttons false the button keeps its colours and only the list follows the theme. The fills
  // have an alpha of 38, so they tint what lies behind the button, lighter in the dark theme and
  // darker in the light one.
  if (buttons) {
    look.ButtonFill = dark ? Color(38, 250, 250, 250) : Color(38, 29, 31, 35);
    look.ButtonText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  }
  look.ListBackground = dark ? Color(255, 49, 51, 53) : Color(255, 250, 250, 250);
  look.HoverRowFill = dark ? Color(255, 88, 102, 119) : Color(255, 210, 210, 210);
  look.SelectedRowFill = dark ? Color(255, 75, 86, 102) : Color(255, 220, 220, 220);
  look.ItemText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
  look.DisabledText = Color(255, 160, 160, 160);
  look.HeaderText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
}

bool IsDarkThemeOn(const IPlugBase* plug) {
  // Without a plug-in or the parameter the light theme is assumed.
  const IParam* p = plug ? plug->GetParam(DarkTheme) : nullptr;
  return p && p->Value() >= 0.5;
}

double ExportWidthFactor(int itemId) {
  static constexpr double kAuto[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
  // Ids 3 to 11 are fractions and 12 to 20 whole multiples: id 5 reads kAuto[2] = 0.1, the item
  // "AUTO 1/10", and id 14 gives 4, the item "MANUAL 4X". OFF, MAX, AUTO and unknown ids all give
  // 1.0, so a caller must tell those apart by the id itself.
  if (itemId >= 3 && itemId <= 11) return kAuto[itemId - 3];
  if (itemId >= 12 && itemId <= 20) return static_cast<double>(itemId - 10);
  return 1.0;
}

// ---- The common part ----

SettingsDropDownMenu::SettingsDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx,
                                           const char* header,
                                           std::initializer_list<SettingsMenuItem> items,
                                           const char* title)
    : VantrelDropDownMenuControlBase(rect, paramIdx) {
  mMenuPlug = plug;
  // The header goes in first, so that the items stand below it.
  AddGroup(header);
  for (const SettingsMenuItem& item : items) {
    if (item.shortLabel) AddItemWithShortLabel(item.id, item.label, item.shortLabel);
    else AddItem(item.id, item.label);
  }
  ApplySettingsMenuLook(mLook);
  mLook.Title = title ? title : "";
  // Both a null and an empty title hide the title; the histogram menu passes "" for this.
  mLook.ShowTitle = !mLook.Title.empty();
}

void SettingsDropDownMenu::RedrawAllControls() {
  IGraphics* gui = GetGUI();
  // A menu without a GUI of its own uses the plug-in's. With neither, only this control is marked
  // for redrawing.
  if (!gui && MenuPlug()) gui = MenuPlug()->GetGUI();
  if (!gui) {
    SetDirty(false);
    return;
  }
  for (int i = 0; i < gui->GetControlCount(); ++i) gui->GetControl(i)->SetDirty(false);
}

// ---- Histogram mode ----

HistogramModeDropDownMenu::HistogramModeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, HistogramMode, "HISTOGRAM CONFIGURATION",
                           {{0, "ELAPSED"}, {1, "TIME CODE"}, {2, "SYSTEM TIME"}, {3, "CONTINUOUS"}},
                           ""),
      mMeter(plug) {
  // These settings replace values of the shared look, so they belong here, after the base
  // constructor has run.
  mLook.ButtonFill = Color(38, 29, 31, 35);
  mLook.WidthMode = 1;
  mLook.ExtraWidth = 20.0f;
  mLook.Placement = 0;
}

bool HistogramModeDropDownMenu::OnItemChosen(int) {
  // Records that a mode was picked by hand. RunHostDefault reads this parameter on entry, and a
  // value of 1 stops it from replacing the mode under an unknown host. The id is not needed for
  // that.
  IParam* p = mMeter->GetParam(MiscParam75);
  p->Set(1.0);
  mMeter->HostParamChanged(MiscParam75, p->GetNormalized());
  mMeter->ParamChanged(MiscParam75, kParamChangeFromGui);
  return true;
}

void HistogramModeDropDownMenu::UpdateFrame() {
  // Tried at each tick; once the default has been applied for a known host, the call returns at
  // once.
  ApplyHostDefaultInGui();
  ApplySettingsMenuTheme(mLook, IsDarkThemeOn(mMeter), true);
}

// The two entry points keep separate flags, so each applies the default for itself even if the
// other has already done so. Only this one asks for the parameter's default value to be changed as
// well.
void HistogramModeDropDownMenu::ApplyHostDefault() { RunHostDefault(mAppliedInAudio, true); }

void HistogramModeDropDownMenu::ApplyHostDefaultInGui() { RunHostDefault(mAppliedInGui, false); }

void HistogramModeDropDownMenu::RunHostDefault(bool& applied, bool writeDefault) {
  if (applied || !mMeter) return;
  IParam* chosenParam = mMeter->GetParam(MiscParam75);
  // Read before the next block can set the parameter to 1, so it holds the value found on entry.
  const bool chosen = chosenParam->Value() >= 0.5;
  // States older than 20100 are marked as chosen, and the version test further down keeps them out
  // of the unknown-host case.
  if (mStateVersion < 20100) {
    chosenParam->Set(1.0);
    mMeter->HostParamChanged(MiscParam75, chosenParam->GetNormalized());
    mMeter->ParamChanged(MiscParam75, 3);
  }
  const HostId host = mMeter->GetHost();
  IParam* mode = mMeter->GetParam(HistogramMode);
  const bool listedHost = host == kHostWaveLab || host == kHostVMix || host == kHostFinalCut ||
                          host == kHostSoundForge || host == kHostMediaComposer ||
                          host == kHostEdius || host == kHostMultitrack;
  // The standalone program and the listed hosts get mode 3, CONTINUOUS, even if another mode was
  // picked earlier.
  if (mMeter->GetAPI() == kAPIStandalone || listedHost) {
    if (writeDefault) mode->SetDefault(3.0);
    mode->Set(3.0);
    mMeter->HostParamChanged(HistogramMode, mode->GetNormalized());
    mMeter->ParamChanged(HistogramMode, 3);
  } else if (mStateVersion >= 20100 && host == kHostUnknown && !chosen) {
    // An unknown host gets CONTINUOUS only with a state of at least 20100 and no earlier choice.
    // Here the default value changes too, whatever writeDefault says.
    mode->SetDefault(3.0);
    mode->Set(3.0);
    mMeter->HostParamChanged(HistogramMode, mode->GetNormalized());
    mMeter->ParamChanged(HistogramMode, 3);
  }
  // While the host is not yet determined the flag stays clear, so a later call decides again with
  // the real host.
  if (host != kHostUninit) applied = true;
}

// ---- Readout focus ----

ReadoutFocusDropDownMenu::ReadoutFocusDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawMenu(plug, rect, ReadoutFocus, "READOUT FOCUS",
                         {{0, "DISABLED"}, {1, "SHORT TERM"}, {2, "INTEGRATED"}, {3, "LOUDNESS RANGE"},
                          {4, "REALTIME DYNAMICS"}, {5, "AVERAGE DYNAMICS (PLR)"}},
                         "FOCUS") {}

void ReadoutFocusDropDownMenu::UpdateFrame() {
  const IPlugBase* plug = MenuPlug();
  // Without a plug-in both switches count as off, and the plain names are shown.
  const bool dial = plug && plug->GetParam(DialReadouts)->Value() >= 0.5;
  const bool persistent = plug && plug->GetParam(PersistentIntegratedReadout)->Value() >= 0.5;
  if (!dial) {
    SetItemText(1, "SHORT TERM");
    SetItemText(2, "INTEGRATED");
    // The constructor's text for id 4, "REALTIME DYNAMICS", lasts only until the first tick, as
    // both branches replace it.
    SetItemText(4, "DYNAMICS (PSR)");
  } else {
    // Only the texts change, not the ids. With both switches on, id 1 reads "INTEGRATED" and id 2
    // "INTEGRATED DIAL"; items 0, 3 and 5 keep their names.
    SetItemText(1, persistent ? "INTEGRATED" : "SHORT TERM");
    SetItemText(2, "INTEGRATED DIAL");
    SetItemText(4, "LOUDNESS RANGE DIAL");
  }
  SettingsRedrawMenu::UpdateFrame();
}

// ---- The plain family ----

ExportFileResolutionDropDownMenu::ExportFileResolutionDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, ExportResolutionIndex, "EXPORT FILE RESOLUTION",
                           {{0, "720p - HD"}, {1, "1080p - FULL HD"}, {2, "1080p - FHD WIDE"},
                            {3, "1440p - QHD"}, {4, "1440p - QHD WIDE"}, {5, "1600p - RETINA 13"},
                            {6, "1800p - RETINA 15"}, {7, "2160p - 4K"}, {8, "2160p - 5K WIDE"},
                            {9, "2880p - 5K"}, {10, "3384p - PRO XDR"}, {11, "4320p - 8K"},
                            {12, "8640p - 16K"}},
                           "RESOLUTION") {}

ExcelTimeIntervalDropDownMenu::ExcelTimeIntervalDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, CsvTimeIntervalIndex, "CSV TIME INTERVAL",
                           {{0, "100 MS"}, {1, "400 MS"}, {2, "1 SEC"}, {3, "3 SEC"}, {4, "5 SEC"},
                            {5, "10 SEC"}, {6, "30 SEC"}, {7, "1 MIN"}},
                           "CSV TIME INTERVAL") {}

// Each id adds 5 percent to 100, so id 3 is 115%.
TextSizeDropDownMenu::TextSizeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, TextScalingIndex, "TEXT SCALING",
                            {{0, "100%"}, {1, "105%"}, {2, "110%"}, {3, "115%"}, {4, "120%"}, {5, "125%"}},
                            "TEXT SCALING") {}

LoudnessGateDownMenu::LoudnessGateDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, IntegratedGate, "INTEGRATED GATE",
                           {{0, "DISABLED"}, {1, "8 LU"}, {2, "10 LU"}}, "INTEGRATED GATE") {}

bool LoudnessGateDownMenu::OnItemChosen(int id) {
  IPlugBase* plug = MenuPlug();
  // An id outside 0 to 2 leaves both gate parameters alone, but the controls are still redrawn.
  if (plug && id >= 0 && id <= 2) {
    // One choice sets two parameters: id 1 gives GateDisabled 0 and RelativeGateLu -8, id 2 gives
    // 0 and -10. DISABLED gives 1 and also writes -10, so the gate value is defined in every case.
    plug->GetParam(GateDisabled)->Set(id == 0 ? 1.0 : 0.0);
    plug->GetParam(RelativeGateLu)->Set(id == 1 ? -8.0 : -10.0);
  }
  RedrawAllControls();
  return true;
}

DialGateDownMenu::DialGateDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, DialGate, "INTEGRATED DIAL GATE",
                           {{0, "DIAL ONLY"}, {1, "DIAL-RELATIVE", "DIAL-REL"}}, "INTEGRATED DIAL GATE") {}

// Listed from id 2 down to 0, so a row's position must not be taken for its id.
GraphSavingDropDownMenu::GraphSavingDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, GraphSaving, "GRAPH SAVING",
                            {{2, "AUTO"}, {1, "ENABLE"}, {0, "DISABLE"}}, "GRAPH SAVING") {}

// Binds to the parameter the caller passes, while the other menus here ignore that argument and
// use a fixed one. One class can therefore serve several colour settings.
GraphColorsDropDownMenu::GraphColorsDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx)
    : SettingsRedrawAllMenu(plug, rect, paramIdx, "GRAPH COLORS",
                            {{0, "MONOCHROME"}, {1, "HORIZONTAL"}, {2, "VERTICAL"}}, "GRAPH COLORS") {}

LoudnessScaleTypeDropDownMenu::LoudnessScaleTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, LoudnessScaleType, "LOUDNESS SCALE TYPE",
                            {{1, "RELAXED"}, {2, "RELAXED STREAMING"}, {0, "COMPACT"}}, "SCALE TYPE") {}

// Ids are steps, not decibels: id n stands for n + 4 dB, so id 2 is 6 dB.
TruePeakScaleTypeDropDownMenu::TruePeakScaleTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, TruePeakScaleType, "PEAK METER SCALE TYPE",
                            {{0, "4 dB"}, {1, "5 dB"}, {2, "6 dB"}, {3, "7 dB"}}, "SCALE TYPE") {}

LoudnessMeterBarTypeDropDownMenu::LoudnessMeterBarTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, MeterBarType, "METER BAR TYPE",
                            {{3, "MOMENTARY"},
                             {4, "SHORT TERM"},
                             {0, "MOMENTARY, SHORT TERM (TRIANGLE)", "M, S (TRIANGLE)"},
                             {2, "MOMENTARY, SHORT TERM", "M, S"},
                             {1, "MOMENTARY, DYNAMICS, SHORT TERM", "M, D, S"}},
                            "METER BAR TYPE") {
  // Makes room for the long item names; the shared look has just set this to 0.
  mLook.ExtraWidth = 50.0f;
}

AutoResizePeakMeterDropDown::AutoResizePeakMeterDropDown(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, PeakMeterChannels, "PEAK METER CHANNELS", {{0, "AUTO RESIZE"}},
                            "PEAK METER") {
  // Here the id is the channel count itself, and 0 is left for AUTO RESIZE. The counts jump from
  // 16 to 24.
  static constexpr int kCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24};
  for (int count : kCounts) {
    char text[32];
    // The longest text, such as "16 CHANNELS", has 11 characters, so it fits the buffer with its
    // closing zero.
    std::snprintf(text, sizeof text, count == 1 ? "%i CHANNEL" : "%i CHANNELS", count);
    AddItem(count, text);
  }
}

GUIRefreshRateDownMenu::GUIRefreshRateDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, GraphRefreshRateIndex, "GRAPHS REFRESH RATE",
                            {{0, "EXTREMELY LOW"}, {1, "VERY LOW"}, {2, "LOW"}, {3, "NORMAL"},
                             {4, "HIGH"}, {5, "VERY HIGH"}, {6, "MAX"}},
                            "REFRESH RATE") {}

// No item has id 2, so code that walks the ids must not expect an unbroken run.
GraphSamplingTypeDropDownMenu::GraphSamplingTypeDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, GraphSamplingType, "GRAPH SAMPLING",
                            {{0, "MAX & SILENCE"}, {1, "MAX"}, {3, "NEAREST"}}, "GRAPH SAMPLING") {}

// The ids are plain numbers, not combinable flags: 3 is true peaks alone, not 1 and 2 together,
// and the loudness and dynamics pair is 0.
ExportContentDownMenu::ExportContentDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawMenu(plug, rect, ExportContent, "CONTENT",
                         {{1, "LOUDNESS ONLY", "LU ONLY"},
                          {2, "DYNAMICS ONLY", "DR ONLY"},
                          {3, "TRUE PEAKS ONLY", "TP ONLY"},
                          {0, "LOUDNESS & DYNAMICS", "LU & DR"},
                          {4, "LOUDNESS & TRUE PEAKS", "LU & TP"},
                          {5, "DYNAMICS & TRUE PEAKS", "DR & TP"},
                          {6, "LOUDNESS & DYNAMICS & TRUE PEAKS", "LU & DR & TP"}},
                         "CONTENT") {}

// The number of points doubles with each id, so id 3 stands for 8X.
ExportContentDensityDropDownMenu::ExportContentDensityDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawMenu(plug, rect, ExportGraphDensity, "GRAPH DENSITY",
                         {{0, "NORMAL"}, {1, "2X POINTS"}, {2, "4X POINTS"}, {3, "8X POINTS"}, {4, "16X POINTS"}},
                         "GRAPH DENSITY") {}

// The ids have to match ExportWidthFactor, which expects the fractions from id 3 and the multiples
// from id 12. An id inserted between them would shift every factor after it.
ExportAdjustWidthDropDownMenu::ExportAdjustWidthDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, ExportExpandWidth, "EXPAND IMAGE WIDTH",
                           {{0, "OFF"}, {1, "MAX"}, {2, "AUTO"}, {3, "AUTO 1/2"}, {4, "AUTO 1/5"},
                            {5, "AUTO 1/10"}, {6, "AUTO 1/20"}, {7, "AUTO 1/50"}, {8, "AUTO 1/100"},
                            {9, "AUTO 1/200"}, {10, "AUTO 1/500"}, {11, "AUTO 1/1000"},
                            {12, "MANUAL 2X"}, {13, "MANUAL 3X"}, {14, "MANUAL 4X"}, {15, "MANUAL 5X"},
                            {16, "MANUAL 6X"}, {17, "MANUAL 7X"}, {18, "MANUAL 8X"}, {19, "MANUAL 9X"},
                            {20, "MANUAL 10X"}},
                           "EXPAND WIDTH") {}

// Ids 1 to 4 are PCM with 8 bits per step, so id 3 is 24-bit; id 5 is the floating-point format.
NormalizeFileFormatDropDownMenu::NormalizeFileFormatDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, NormalizationFileFormat, "EXPORT FILE FORMAT",
                           {{0, "WAV AUTO"}, {1, "WAV 8-BIT PCM"}, {2, "WAV 16-BIT PCM"},
                            {3, "WAV 24-BIT PCM"}, {4, "WAV 32-BIT PCM"}, {5, "WAV 32-BIT FLOAT"}},
                           "FILE FORMAT") {}

// Ids 0 to 15 are frame rates, while 16 to 18 are other kinds of display. Some rates appear twice,
// as NDF and DF (ids 3 and 4, 9 and 10), so the rate alone does not identify an item.
TimeCodeFPSDropDownMenu::TimeCodeFPSDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsRedrawAllMenu(plug, rect, TimeCodeFps, "TIME CODE FPS",
                            {{0, "23.976"}, {1, "24"}, {2, "25"}, {3, "29.97 NDF"}, {4, "29.97 DF"},
                             {5, "30"}, {6, "47.95"}, {7, "48"}, {8, "50"}, {9, "59.94 NDF"},
                             {10, "59.94 DF"}, {11, "60"}, {12, "72"}, {13, "96"}, {14, "100"},
                             {15, "120"}, {16, "REALTIME"}, {17, "SECONDS"}, {18, "SAMPLE"}},
                            "TIME CODE FPS") {}
