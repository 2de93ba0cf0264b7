#pragma once
// What the GUI layout builder hands back to the meter: the control groups the parameter-change
// handler and the window arrangement show, hide and grey, and the controls the meter drives.
// Every pointer is owned by the graphics object and stays null until the builder has run (and
// in builds without a graphics object).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <memory>

class ABTabs;
class ChannelDropDownMenu;
class DragAndDropFileBrowse;
class DragAndDropFileBrowseContinueButton;
class ExportCopyToClipboardIcon;
class ColorKnobBase;
class ControlGroup;
class EndTabsAnimation;
class EndWindowAnimation;
class ExportCreatePDF;
class ExportFileNameSelector;
class ExportPathSelection;
class MultiTabs;
class StartTabsAnimation;
class StartWindowAnimation;
class TruePeakScaleTypeDropDownMenu;
class ClippingChannelIndicator;
class ControlGroup;
class DisplayProperties;
class DragAndDrop;
class DragAndDropFileText;
class EndTabsAnimation;
class EndWindowAnimation;
class GraphSelection;
class GUIHardwareAccerelation;
class ParameterCheckboxGlobal;
class PausedMeasurementsDraw;
class PlayPauseSwitch;
class ReadoutText;
class ResetSwitch;
class TextDrawPercentageDI;
class ToogleButton;
class TrackingSwitch;
class TrackingSyncPausedSwitch;
class VantrelMessageBox;
class VantrelPeakMeterBars;
class VersionInfoText;
class WindowSizeKnob;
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

  // ---- Settings, export and floating windows ----
  ControlGroup* appOnlySettings = nullptr;     // greyed in the plug-in and command-line builds
  ControlGroup* presetTargetsInfo = nullptr;
  ControlGroup* fileAnalysisWindow = nullptr;  // parameter FileAnalysisPanelOpen
  ControlGroup* changelogWindow = nullptr;     // parameter ShowChangelog
  // ---- Main view: the groups of each view of parameter HistogramView ----
  std::array<ControlGroup*, 3> graphViews{};         // loudness, dynamics, true-peak graph groups
  std::array<ControlGroup*, 3> distributionViews{};  // the matching distribution groups
};

// The views of the history graph area (parameter HistogramView): graph control and distribution
// control of each view.
struct MeterViewControls
{
  std::array<IControl*, 3> graphs{};         // LoggerDisplay, PLRDisplayHorizontal, TruePeakDisplay
  std::array<IControl*, 3> distributions{};  // loudness, dynamics, true-peak distribution displays

  // ---- Main view (frame, columns, graphs) ----
  // The time range selected on the graphs, shared by the three graphs, the overview strip and
  // the selection indicator. Owned here so that it lives as long as the meter.
  std::shared_ptr<GraphSelection> selection;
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

  // ---- Settings, export and floating windows ----
  // Each overlay's open/close animation and its page animation (the pages' slide and fade).
  StartWindowAnimation* settingsWindowStart = nullptr;
  EndWindowAnimation* settingsWindowEnd = nullptr;
  StartTabsAnimation* settingsPagesStart = nullptr;
  EndTabsAnimation* settingsPagesEnd = nullptr;
  StartWindowAnimation* exportWindowStart = nullptr;
  EndWindowAnimation* exportWindowEnd = nullptr;
  StartTabsAnimation* exportPagesStart = nullptr;
  EndTabsAnimation* exportPagesEnd = nullptr;
  // The tab strips of the tabbed pages with their tab animations.
  MultiTabs* loudnessTabs = nullptr;
  StartTabsAnimation* loudnessTabsStart = nullptr;
  EndTabsAnimation* loudnessTabsEnd = nullptr;
  MultiTabs* truePeakTabs = nullptr;
  StartTabsAnimation* truePeakTabsStart = nullptr;
  EndTabsAnimation* truePeakTabsEnd = nullptr;
  MultiTabs* alertTabs = nullptr;
  StartTabsAnimation* alertTabsStart = nullptr;
  EndTabsAnimation* alertTabsEnd = nullptr;
  MultiTabs* dolbyWarningTabs = nullptr;
  StartTabsAnimation* dolbyWarningTabsStart = nullptr;
  EndTabsAnimation* dolbyWarningTabsEnd = nullptr;
  IControl* dialReadoutsSwitch = nullptr;  // parameter DialReadouts
  ColorKnobBase* loudnessColorBar = nullptr;
  ColorKnobBase* plrColorBar = nullptr;
  TruePeakScaleTypeDropDownMenu* truePeakScaleMenu = nullptr;
  IControl* hitRangeLabel = nullptr;  // TARGET TOLERANCE, greyed with its knob
  IControl* hitRangeKnob = nullptr;
  IControl* saveAppSessionBox = nullptr;
  IControl* enableNewsBox = nullptr;
  ExportCreatePDF* exporter = nullptr;
  IControl* importStateButton = nullptr;  // graph-memory import of the export panel
  ExportPathSelection* exportPathMenu = nullptr;
  ExportFileNameSelector* exportFileName = nullptr;
  IControl* presetTargetsInfo = nullptr;
  ExportCopyToClipboardIcon* copySummary = nullptr;  // COPY SUMMARY, linked to the exporter
  // The file-analysis window's browse panel lives inside its scroll page, which is attached in
  // its place; the meter owns it past the window (the window's animation list refers to it).
  std::shared_ptr<DragAndDropFileBrowse> fileBrowsePanel;
  DragAndDropFileBrowseContinueButton* fileBrowseContinue = nullptr;  // linked to the drop panel at the end
  // The texts the HELP page shows for the life of the window.
  std::string versionLine;
  std::string buildLine;
  // ---- Main view (frame, columns, graphs), view panel, full-window layers ----
  DisplayProperties* viewState = nullptr;
  IControl* browseFile = nullptr;  // FILES button of the top bar
  VantrelPeakMeterBars* peakBars = nullptr;
  float peakBarsBuiltWidth = 320.0f;  // the bars' rect as built; the column narrows from it
  ReadoutText* topShortTerm = nullptr;
  ReadoutText* topIntegrated = nullptr;
  ReadoutText* loudnessRange = nullptr;
  ReadoutText* integrated = nullptr;
  ReadoutText* psr = nullptr;
  ReadoutText* dialIntegrated = nullptr;
  ReadoutText* dialLoudnessRange = nullptr;
  ReadoutText* plr = nullptr;
  ReadoutText* momentaryMax = nullptr;
  ReadoutText* shortTermMax = nullptr;
  ReadoutText* truePeakMax = nullptr;
  TextDrawPercentageDI* dialCaption = nullptr;
  ClippingChannelIndicator* clipIndicator = nullptr;
  ToogleButton* autoReset = nullptr;
  PlayPauseSwitch* playPause = nullptr;
  ResetSwitch* reset = nullptr;
  ABTabs* abTabs = nullptr;
  WindowSizeKnob* windowSizeKnob = nullptr;
  TrackingSwitch* tracking = nullptr;
  TrackingSyncPausedSwitch* trackingSyncPaused = nullptr;
  IControl* overviewStrip = nullptr;
  IControl* timeAxis = nullptr;
  IControl* recalculationSpinner = nullptr;
  IControl* newsPanel = nullptr;
  IControl* game = nullptr;
  VersionInfoText* versionText = nullptr;  // reveals the game
  PausedMeasurementsDraw* pausedOverlay = nullptr;
  DragAndDropFileText* dropText = nullptr;
  EndTabsAnimation* viewPanelTabsEnd = nullptr;
  EndWindowAnimation* viewPanelWindowEnd = nullptr;
  ParameterCheckboxGlobal* darkThemeBox = nullptr;
  GUIHardwareAccerelation* gpuSwitch = nullptr;
  DragAndDrop* dropPanel = nullptr;
  VantrelMessageBox* messageBox = nullptr;
};

// The meter's own operations that buttons of the window call (each may be empty).
struct MeterLayoutActions
{
  std::function<void()> showChangelog;
  std::function<void()> resetAllSettings;
  std::function<void()> closeWhatsNew;
  // Asks (once, while the window is built) whether the what's-new window is due; stores the
  // current marker on a first start.
  std::function<bool()> isWhatsNewDue;
  // The changelog window's text (every entry) and the what's-new window's (the changes since the
  // version last seen); asked once while the window is built.
  std::function<std::string()> changelogText;
  std::function<std::string()> newChangesText;
};
