#pragma once
// What the GUI layout builder hands back to the meter: the control groups the parameter-change
// handler and the window arrangement show, hide and grey, and the controls the meter drives.
// Every pointer is owned by the graphics object and stays null until the builder has run (and
// in builds without a graphics object).
#include <array>
#include <functional>

class ChannelDropDownMenu;
class ControlGroup;
class HistogramModeDropDownMenu;
class IControl;
class NormalizationPathSelection;
class SetGUIScaleDropDownMenu;
class StandardDropDownMenu;

// The groups, by role.
struct MeterGroups
{
  ControlGroup* root = nullptr;
  ControlGroup* tooltipBar = nullptr;
  ControlGroup* peakMeters = nullptr;
  ControlGroup* readouts = nullptr;
  ControlGroup* distribution = nullptr;
  ControlGroup* historyGraph = nullptr;
  ControlGroup* channelMenu = nullptr;
  ControlGroup* windowSizeOptions = nullptr;
  ControlGroup* settingsWindow = nullptr;
  ControlGroup* viewWindow = nullptr;
  ControlGroup* exportWindow = nullptr;
  ControlGroup* settingsButtons = nullptr;   // the settings and export buttons of the top bar
  ControlGroup* viewButton = nullptr;
  std::array<ControlGroup*, 8> settingsPages{};
  std::array<ControlGroup*, 3> viewPages{};
  std::array<ControlGroup*, 4> exportPages{};
  std::array<ControlGroup*, 3> alertTabs{};       // parameter AlertsTab
  std::array<ControlGroup*, 2> dolbyWarningTabs{};  // parameter DolbyCsvWarningTab: DIAL, EBU
  std::array<ControlGroup*, 3> loudnessTabs{};    // parameter LoudnessSettingsTab
  std::array<ControlGroup*, 2> truePeakTabs{};    // parameter TruePeakSettingsTab
  std::array<ControlGroup*, 5> meterBarTypes{};   // parameter MeterBarType
  ControlGroup* normalReadouts = nullptr;
  ControlGroup* dialReadouts = nullptr;
  ControlGroup* dialSettings = nullptr;
  ControlGroup* shortTermReadout = nullptr;
  ControlGroup* integratedReadout = nullptr;
  ControlGroup* graphSavingOptions = nullptr;
  ControlGroup* dynamicsTargetOptions = nullptr;
  ControlGroup* imageExportOptions = nullptr;
  ControlGroup* csvExportOptions = nullptr;
  ControlGroup* normalizationHitRange = nullptr;
  std::array<ControlGroup*, 6> dolbyWarningOptions{};  // parameters DolbyCsvWarning1Enabled .. DolbyCsvWarning6Enabled
  ControlGroup* customRange = nullptr;
  ControlGroup* whatsNewWindow = nullptr;
};

// The views of the history graph area (parameter HistogramView): graph control and distribution
// control of each view.
struct MeterViewControls
{
  std::array<IControl*, 3> graphs{};         // LoggerDisplay, PLRDisplayHorizontal, TruePeakDisplay
  std::array<IControl*, 3> distributions{};  // loudness, dynamics, true-peak distribution displays
};

// The controls the meter keeps (besides the views above).
struct MeterLayoutControls
{
  StandardDropDownMenu* presetMenu = nullptr;
  ChannelDropDownMenu* channelMenu = nullptr;          // parameter ChannelLayout, bottom bar
  ChannelDropDownMenu* analysisChannelMenu = nullptr;  // parameter FileAnalysisChannelLayout, file-analysis panel
  HistogramModeDropDownMenu* histogramMenu = nullptr;
  NormalizationPathSelection* normalizationPathMenu = nullptr;
  SetGUIScaleDropDownMenu* guiScaleMenu = nullptr;
};

// The meter's own operations that buttons of the window call (each may be empty).
struct MeterLayoutActions
{
  std::function<void()> showChangelog;
  std::function<void()> resetAllSettings;
  std::function<void()> closeWhatsNew;
};
