#pragma once
// The meter's table of parameters: the index and meaning of each, and its type, range, step
// and default. Controls, presets, the global settings, the saved state, the App-Session file,
// the command-line tool and the parameter-change handler all address parameters by these
// indices; an index never changes meaning.
//
// Every parameter's name, label and group are empty; a parameter counts as on at 0.5 or more;
// integer parameters are read by truncating the value.
#include <cstdint>

#include "WDL/IPlug/plugin/PlugParamCount.h"

class IPlugBase;

namespace ParameterIndex {

enum Index : int32_t
{
  LoudnessGraphOffset = 0,  // vertical offset of the loudness graph scale (LU)
  LoudnessGraphRange = 1,  // span of loudness values shown by the loudness graph (LU)
  DynamicsGraphRange = 2,  // span of dynamics values shown by the dynamics graph (LU)
  // graph window length as an index into the time-range table; together with 209 it gives the window
  // in seconds; the mouse wheel steps it by one
  GraphTimeRangeIndex = 3,
  ShowShortTermGraph = 4,  // draw the short-term loudness graph
  ShowMomentaryGraph = 5,  // draw the momentary loudness graph
  ShowTruePeakClipping = 6,  // mark true-peak clipping on the graph
  SpareParam7 = 7,  // spare: initialised, read nowhere
  // the graph view follows the newest data (tracking); a manual scroll clears it, a measurement
  // reset sets it
  GraphFollowsInput = 8,
  // time base of the graph and measurement: 0 ELAPSED, 1 TIME CODE, 2 SYSTEM TIME, 3 CONTINUOUS
  HistogramMode = 9,
  // loudness colour zone threshold BLUE; presets write their loudness target here
  LoudnessColorThresholdBlue = 10,
  LoudnessColorThresholdGray = 11,  // loudness colour zone threshold GRAY (lowest zone)
  // smoothness of the transition between neighbouring colours of the loudness graph (0 = none)
  LoudnessColorTransition = 12,
  // true-peak maximum target (dBTP); colours the peak bars and the true-peak graph
  TruePeakMaxTarget = 13,
  RelativeGateLu = 14,  // relative gate of the integrated loudness in LU
  LkfsUnit = 15,  // show the loudness unit as LKFS instead of LUFS
  RelativeScale = 16,  // relative scale: the loudness target is shown as 0 LU
  LoudnessTarget = 17,  // loudness target (LUFS) of the relative scale and the target information
  AutoReset = 18,  // clear all measurements automatically when the host transport starts or jumps
  PauseIntegratedAndLra = 19,  // hold the integrated loudness and loudness range
  // channel-configuration id (ChannelLayoutId) of the meter; 1000 = automatic, resolved from the
  // channel count
  ChannelLayout = 20,
  PresetIndex = 21,  // selected preset: built-in presets 0..38, user presets from 500
  // the selected preset has been changed; set when a preset-controlled parameter changes (the preset
  // caption then carries a "*" mark), cleared when a preset is applied
  PresetModified = 22,
  SettingsPanelOpen = 23,  // settings overlay shown; 23, 24 and 25 exclude each other
  ViewPanelOpen = 24,  // view overlay shown
  ExportPanelOpen = 25,  // export overlay shown
  ShowDistributionGraph = 26,  // show the distribution display
  ShowHistogramGraph = 27,  // show the history graph
  // choice of the export-path menu: 0 DESKTOP, 1 DOCUMENTS, 2 CUSTOM (the folder stored under
  // "Custom Export Path"); the menu sets it back to 0 whenever no custom folder is stored
  SpareParam28 = 28,
  HistogramView = 29,  // graph shown: 0 loudness, 1 dynamics, 2 true peak
  SettingsPage = 30,  // page of the settings overlay (eight pages)
  AlertsTab = 31,  // tab of the alerts page: 0 MAIN, 1 DIAL, 2 DYNAMIC
  MomentaryMaxAlertMax = 32,  // upper alert threshold of MOMENTARY MAX (30 = off)
  ShortTermMaxAlertMax = 33,  // upper alert threshold of SHORT TERM MAX (30 = off)
  ShortTermAlertMax = 34,  // upper alert threshold of SHORT TERM (30 = off)
  ShortTermAlertMin = 35,  // lower alert threshold of SHORT TERM (-70 = off)
  IntegratedAlertMax = 36,  // upper alert threshold of INTEGRATED (30 = off)
  IntegratedAlertMin = 37,  // lower alert threshold of INTEGRATED (-70 = off)
  LoudnessRangeAlertMax = 38,  // upper alert threshold of LOUDNESS RANGE (100 = off)
  LoudnessRangeAlertMin = 39,  // lower alert threshold of LOUDNESS RANGE (0 = off)
  PsrAlertMax = 40,  // upper alert threshold of DYNAMICS (PSR) (100 = off)
  PsrAlertMin = 41,  // lower alert threshold of DYNAMICS (PSR) (0 = off)
  PlrAlertMax = 42,  // upper alert threshold of AVERAGE DYNAMICS (PLR) (100 = off)
  PlrAlertMin = 43,  // lower alert threshold of AVERAGE DYNAMICS (PLR) (0 = off)
  SpareParam44 = 44,  // spare: initialised, read nowhere
  MiscParam45 = 45,  // read by the drawing of the colour-threshold bar; no control sets it
  CompressGraphs = 46,  // pack the graph block of the saved state with zlib
  // cheaper true-peak detection: the engine uses its 48-tap oversampling filter (12 taps per phase)
  // instead of the 124-tap one (31 per phase)
  EcoTruePeakMode = 47,
  SpareParam48 = 48,  // never initialised, read nowhere
  // graph history in the saved state: 0 DISABLE, 1 ENABLE, 2 AUTO (saved only in TIME CODE mode)
  GraphSaving = 49,
  PlrColorThresholdGray = 50,  // dynamics colour zone threshold GRAY
  PlrColorThresholdRed = 51,  // dynamics colour zone threshold RED
  PlrColorThresholdOrange = 52,  // dynamics colour zone threshold ORANGE
  PlrColorThresholdYellow = 53,  // dynamics colour zone threshold YELLOW
  PlrColorThresholdGreen = 54,  // dynamics colour zone threshold GREEN
  PlrColorThresholdBlue = 55,  // dynamics colour zone threshold BLUE
  MeasurementRunning = 56,  // measurement running; 0 = paused (no sample reaches the engine)
  // readout framed by the focus rectangle: 0 DISABLED, 1 SHORT TERM, 2 INTEGRATED, 3 LOUDNESS RANGE,
  // 4 REALTIME DYNAMICS, 5 AVERAGE DYNAMICS (PLR)
  ReadoutFocus = 57,
  ReservedParam58 = 58,  // reserved
  ReservedParam59 = 59,  // reserved
  EnableNews = 60,  // news and update notices enabled
  // GUI scale: 0 50%, 11 65%, 1 75%, 12 85%, 2 100%, 3 125%, 4 150%, 5 175%, 6 200%, 7 250%, 8 300%,
  // 9 350%, 10 400%
  GuiScaleIndex = 61,
  // first of the six dynamics colour-zone switches 62..67 (no control of its own)
  PlrColorBaseZoneEnabled = 62,
  PlrColorRedEnabled = 63,  // dynamics colour zone RED on
  PlrColorOrangeEnabled = 64,  // dynamics colour zone ORANGE on
  PlrColorYellowEnabled = 65,  // dynamics colour zone YELLOW on
  PlrColorGreenEnabled = 66,  // dynamics colour zone GREEN on
  PlrColorBlueEnabled = 67,  // dynamics colour zone BLUE on
  DarkTheme = 68,  // dark interface theme
  ExportDarkTheme = 69,  // dark theme for exported images and documents
  TextScalingIndex = 70,  // text scaling: 0 100%, 1 105%, 2 110%, 3 115%, 4 120%, 5 125%
  // export format: an ExportKind, one row of the export kinds (meter/export/writers/ExportKinds.h)
  ExportFileType = 71,
  ExportResolutionIndex = 72,  // exported image resolution, 0..12 (720p up to 8640p)
  GraphRefreshRateIndex = 73,  // graph refresh rate: 0 EXTREMELY LOW up to 3 NORMAL up to 6 MAX
  SpareParam74 = 74,  // spare: initialised, read nowhere
  // histogram mode chosen by the user: set to 1 when a mode is picked in its menu, and when a state
  // older than version 20100 is applied; while 1 the host default of parameter 9 leaves the mode
  // alone
  MiscParam75 = 75,
  // CSV row interval: 0 100 MS, 1 400 MS, 2 1 SEC, 3 3 SEC, 4 5 SEC, 5 10 SEC, 6 30 SEC, 7 1 MIN
  CsvTimeIntervalIndex = 76,
  // dynamic range (PLR) target, also the guide threshold of the dynamics colours (LU)
  DynamicRangeTarget = 77,
  // derive the dynamics colour thresholds from the dynamic range target
  PlrColorsFollowDrTarget = 78,
  ShowDynamicRangeTargets = 79,  // show the dynamic range targets
  AbState = 80,  // selected A/B state: 0 A, 1 B
  // standalone program: write the App-Session on exit and restore it when the window first opens
  SaveAppSession = 81,
  // standalone program: input gain in dB applied to the audio before metering
  InputGainCorrection = 82,
  EnableBetaNews = 83,  // include news about beta versions
  SpareParam84 = 84,  // never initialised, read nowhere
  InvertTimeCount = 85,  // the time count runs backwards in the ELAPSED and CONTINUOUS modes
  EnableTooltips = 86,  // tooltips enabled
  FileDialogBusy = 87,  // raised while a file-choosing or state-import dialog of the window is open
  // never initialised; the custom-logo chooser of the export panel carries it as its bound index
  SpareParam88 = 88,
  MeterBarType = 89,  // meter bars: 0 M,S (TRIANGLE), 1 M,D,S, 2 M,S, 3 MOMENTARY, 4 SHORT TERM
  DialReadouts = 90,  // show the dialogue-gated (DIAL) readouts instead of the ungated ones
  ShowDialogDetection = 91,  // show dialogue detection as a bar on the graph
  IntegratedDialAlertMax = 92,  // upper alert threshold of INTEGRATED DIAL (30 = off)
  IntegratedDialAlertMin = 93,  // lower alert threshold of INTEGRATED DIAL (-70 = off)
  LoudnessRangeDialAlertMax = 94,  // upper alert threshold of LOUDNESS RANGE DIAL (100 = off)
  LoudnessRangeDialAlertMin = 95,  // lower alert threshold of LOUDNESS RANGE DIAL (0 = off)
  IntegratedGate = 96,  // relative gate of the integrated loudness: 0 DISABLED, 1 8 LU, 2 10 LU
  // speech percentage below which DIAL-RELATIVE gating falls back to relative gating
  DialRelativeThreshold = 97,
  DialGate = 98,  // gate of the integrated DIAL value: 0 DIAL ONLY, 1 DIAL-RELATIVE
  ExportAutoName = 99,  // take the export name from the analysed file
  GateDisabled = 100,  // relative gate switched off (set together with IntegratedGate 0)
  MomentaryWindowMs = 101,  // momentary window length in milliseconds
  ShowGateBar = 102,  // show the relative-gate level of the integrated loudness on the graph
  SpareParam103 = 103,  // spare: initialised, read nowhere
  ResetGraphCommand = 104,  // command: any change rebuilds the graph images
  // export content: 0 LU & DR, 1 LU ONLY, 2 DR ONLY, 3 TP ONLY, 4 LU & TP, 5 DR & TP, 6 LU & DR & TP
  ExportContent = 105,
  ExportGraphDensity = 106,  // exported graph density: 0 NORMAL, 1 2X, 2 4X, 3 8X, 4 16X POINTS
  ViewPage = 107,  // page of the view overlay (three pages)
  GpuRendering = 108,  // draw the window with the hardware (OpenGL) back end
  ResetMeasurementsCommand = 109,  // command: any change resets all measurements
  PersistentIntegratedReadout = 110,  // keep the integrated readout visible at all times
  MomentaryMaxAlertMin = 111,  // lower alert threshold of MOMENTARY MAX (-70 = off)
  ShortTermMaxAlertMin = 112,  // lower alert threshold of SHORT TERM MAX (-70 = off)
  TruePeakMaxAlertMin = 113,  // lower alert threshold of TRUE PEAK MAX (-99 = off)
  AudioPassThrough = 114,  // standalone program: copy the input audio to the output
  // a normalised file counts as done only when it reaches the target
  NormalizationRequireHittingTarget = 115,
  NormalizationTargetHitRange = 116,  // accepted deviation from the normalisation target (LU)
  // folder of normalised files: 0 INPUT FILE DIR, 1 INPUT FILE SUBDIR, 2 DESKTOP, 3 DOCUMENTS, 4
  // CUSTOM
  NormalizationExportPathIndex = 117,
  ExportPage = 118,  // page of the export overlay (four pages)
  DolbyCsvWarningTab = 119,  // tab of the Dolby CSV warnings: 0 DIAL, 1 EBU
  DolbyCsvWarning1Enabled = 120,  // Dolby CSV warning group 1 on
  DolbyCsvWarning1Value1 = 121,  // Dolby CSV warning group 1, first value
  DolbyCsvWarning1Value2 = 122,  // Dolby CSV warning group 1, second value
  DolbyCsvWarning1Value3 = 123,  // Dolby CSV warning group 1, third value
  DolbyCsvWarning2Enabled = 124,  // Dolby CSV warning group 2 on
  DolbyCsvWarning2Value2 = 125,  // Dolby CSV warning group 2, second value
  DolbyCsvWarning2Value1 = 126,  // Dolby CSV warning group 2, first value
  DolbyCsvWarning3Enabled = 127,  // Dolby CSV warning group 3 on
  DolbyCsvWarning3Value1 = 128,  // Dolby CSV warning group 3, first value
  DolbyCsvWarning3Value2 = 129,  // Dolby CSV warning group 3, second value
  DolbyCsvWarning3Value3 = 130,  // Dolby CSV warning group 3, third value
  DolbyCsvWarning4Enabled = 131,  // Dolby CSV warning group 4 on (EBU tab)
  DolbyCsvWarning4Value1 = 132,  // Dolby CSV warning group 4, first value
  DolbyCsvWarning4Value2 = 133,  // Dolby CSV warning group 4, second value
  DolbyCsvWarning4Value3 = 134,  // Dolby CSV warning group 4, third value
  DolbyCsvWarning5Enabled = 135,  // Dolby CSV warning group 5 on (EBU tab)
  DolbyCsvWarning5Value1 = 136,  // Dolby CSV warning group 5 value
  DolbyCsvWarning6Enabled = 137,  // Dolby CSV warning group 6 on (EBU tab)
  DolbyCsvWarning6Value1 = 138,  // Dolby CSV warning group 6 value
  ExportCustomRange = 139,  // export a custom time range (143..144)
  BwfTimeReferenceFromFile = 140,  // take the time reference from the analysed file's BWF metadata
  AutoSyncTimeCode = 141,  // set the time code from the file after a file analysis
  // time-code rate: 0 23.976, 1 24, 2 25, 3 29.97 NDF, 4 29.97 DF, 5 30, 6 47.95, 7 48, 8 50, 9
  // 59.94 NDF, 10 59.94 DF, 11 60, 12 72, 13 96, 14 100, 15 120, 16 REALTIME, 17 SECONDS, 18 SAMPLE
  TimeCodeFps = 142,
  ExportStartTimeCode = 143,  // start of the custom export range (seconds)
  ExportEndTimeCode = 144,  // end of the custom export range (seconds)
  // run-time value: sample rate of the running engine in Hz, written on every sample-rate reset
  SampleRate = 145,
  // run-time value: time code of the measurement start in seconds; cleared on every sample-rate
  // reset
  TimeCodeOffset = 146,
  // run-time value: measured time in seconds (counted samples / sample rate), written by the audio
  // path after each block
  ElapsedSeconds = 147,
  DragAndDropFinishAnimation = 148,  // play the finish animation after a drag-and-drop analysis
  SelectionStart = 149,  // run-time value: first history index of the graph selection; -1 = none
  SelectionEnd = 150,  // run-time value: last history index of the graph selection; -1 = none
  ExportAutoPath = 151,  // export into the analysed file's folder
  AnalyzeAutoExport = 152,  // export automatically after a drag-and-drop analysis
  FileAnalysisPanelOpen = 153,  // file analysis panel shown
  FileAnalysisTab = 154,  // tab of the file panel: 0 analysis, 1 normalisation
  ShowReadouts = 155,  // show the readouts
  ShowPeakMeters = 156,  // show the peak meters
  FileAnalysisChannelLayout = 157,  // channel-configuration id used for file analysis
  // channel-configuration id saved before a file analysis, to be restored afterwards; -1 = nothing
  // saved
  MiscParam158 = 158,
  // save the channel configuration before a file analysis and restore it afterwards
  AnalyzeAutoRestoreChannelPreset = 159,
  PeakMeterTop = 160,  // highest value shown by the peak meters (dB)
  PeakMeterRange = 161,  // span shown by the peak meters (dB)
  LoudnessColorThresholdPurple = 162,  // loudness colour zone threshold PURPLE
  LoudnessColorThresholdGreen = 163,  // loudness colour zone threshold GREEN
  LoudnessColorThresholdYellow = 164,  // loudness colour zone threshold YELLOW
  LoudnessColorThresholdOrange = 165,  // loudness colour zone threshold ORANGE
  // first of the six loudness colour-zone switches 166..171 (no control of its own)
  LoudnessColorBaseZoneEnabled = 166,
  LoudnessColorPurpleEnabled = 167,  // loudness colour zone PURPLE on
  LoudnessColorBlueEnabled = 168,  // loudness colour zone BLUE on
  LoudnessColorGreenEnabled = 169,  // loudness colour zone GREEN on
  LoudnessColorYellowEnabled = 170,  // loudness colour zone YELLOW on
  LoudnessColorOrangeEnabled = 171,  // loudness colour zone ORANGE on
  LoudnessSettingsTab = 172,  // tab of the loudness settings page
  LoudnessGraphColors = 173,  // loudness graph colours: 0 MONOCHROME, 1 HORIZONTAL, 2 VERTICAL
  LoudnessColoredBackground = 174,  // coloured background behind the loudness graph
  LoudnessFillGraph = 175,  // fill the loudness graph
  TruePeakGraphColors = 176,  // true-peak graph colours: 0 MONOCHROME, 1 HORIZONTAL, 2 VERTICAL
  TruePeakColoredBackground = 177,  // coloured background behind the true-peak graph
  TruePeakFillGraph = 178,  // fill the true-peak graph
  // widen exported images: 0 OFF, 1 MAX, 2 AUTO, 3 AUTO 1/2, 4..11 fixed fractions 1/5 up to 1/1000,
  // 12..20 MANUAL 2X up to 10X
  ExportExpandWidth = 179,
  ExportGraphStroke = 180,  // draw the graph outline in exports
  // never initialised; read by the export code as the switch that prints every kind of measurement
  ExportAllMeasurements = 181,
  // format of normalised files: 0 WAV AUTO, 1 8-BIT PCM, 2 16-BIT, 3 24-BIT, 4 32-BIT PCM, 5 32-BIT
  // FLOAT
  NormalizationFileFormat = 182,
  // never initialised; read by the window layout as the switch that hides the top and bottom bars
  HideTopBottomBars = 183,
  DragAndDropNormalize = 184,  // normalise dropped files
  RamUsageHours = 185,  // hours of measurement history reserved in memory
  TruePeakAlerts = 186,  // true-peak alerts on
  GraphSamplingType = 187,  // graph down-sampling: 0 MAX & SILENCE, 1 MAX, 3 NEAREST
  LoudnessTargetAccent = 188,  // draw the loudness target more prominently
  TruePeakTargetAccent = 189,  // draw the true-peak maximum target more prominently
  LoudnessScaleType = 190,  // loudness scale: 0 COMPACT, 1 RELAXED, 2 RELAXED STREAMING
  LoudnessColorThreshOnScale = 191,  // always print the colour thresholds on the loudness scale
  TruePeakSettingsTab = 192,  // tab of the true-peak settings page
  GraphFillOpacity = 193,  // opacity of the graph fill (percent)
  GraphFillContrast = 194,  // contrast of the graph fill
  GraphFillSaturation = 195,  // saturation of the graph fill (percent)
  // colour the momentary graph and draw short-term as a line, instead of the reverse
  LoudnessGraphMomentaryPriority = 196,
  LoudnessColoredLines = 197,  // colour the threshold lines of the loudness graph
  ExportFileNameOnly = 198,  // print only the file name, not the full path, in exports
  PeakMeterChannels = 199,  // peak meter channels: 0 AUTO RESIZE, n > 0 = n channels
  // write the loudness values into the broadcast-wave metadata of normalised files
  WriteBextMetadata = 200,
  ShowChangelog = 201,  // changelog window shown
  AlwaysExportMultiMono = 202,  // write multichannel files as multi-mono files after normalisation
  SpareParam203 = 203,  // spare: initialised, read nowhere
  SpareParam204 = 204,  // spare: initialised, read nowhere
  SpareParam205 = 205,  // spare: initialised, read nowhere
  SpareParam206 = 206,  // spare: initialised, read nowhere
  SpareParam207 = 207,  // spare: initialised, read nowhere
  SpareParam208 = 208,  // incoming-audio warning dismissed: set by the paused overlay's DISMISS and SWITCH, read by its audio test
  CustomGraphWindowSeconds = 209,  // custom graph window length in seconds; used together with 3
  AutoGraphWindowSize = 210,  // set the graph window length from the length of the analysed audio
  ReverseMouseWheel = 211,  // reverse the mouse-wheel zoom direction
  TruePeakScaleType = 212,  // peak meter scale spacing: 0 4 dB, 1 5 dB, 2 6 dB, 3 7 dB
  ResetAllSettings = 213,  // request to reset all settings (asks for confirmation)
  SpareParam214 = 214,  // spare: initialised, read nowhere
  DefaultSettingsStored = 215,  // set to 1 once the global settings have been written
  ShortTermWindowMs = 216,  // short-term window length in milliseconds
  // put the measured values into the names of normalised files
  NormalizedFileNameWithMeasurements = 217,
  // TIME CODE mode: move the play-head position while the host is stopped
  SyncPlayheadWhenPaused = 218,
  // export automatically after an AudioSuite (offline host) analysis; check box "EXPORT AFTER
  // AUDIOSUITE ANALYSIS"
  MiscParam219 = 219,
  ResetOnTransportLoop = 220,  // ELAPSED mode: also reset when the host transport loops back
};

// Number of parameters: the plug-in base's.
inline constexpr int kCount = kPlugParamCount;

}  // namespace ParameterIndex

// The kind of initialisation a parameter receives (kNone: never initialised, it keeps the
// plug-in base's values: 0..1, step 1, no step rounding).
enum class ParameterKind : int32_t
{
  kNone = 0,
  kBool = 1,
  kInt = 2,
  kEnum = 3,
  kDouble = 4,
};

// One row of the table.
struct ParameterDefinition
{
  int32_t index;
  const char* identifier;  // the enumerator's name, for diagnostics
  ParameterKind kind;
  double min;
  double max;
  double step;
  double defaultValue;  // for PresetIndex the fallback 29; the meter passes the stored one
  // A change with any source but kParamChangeRefresh marks the selected preset as modified
  // (PresetModified := 1, the "*" on the preset caption). Parameters a preset writes without
  // being part of what the user tunes (LkfsUnit, LoudnessColorTransition, RelativeGateLu,
  // DynamicRangeTarget) do not.
  bool presetControlled = false;
};

// The value of the presetControlled column for the rows that have it.
inline constexpr bool kPresetControlled = true;

// Default of PresetIndex when the "Settings" store holds no "Default Preset Index".
inline constexpr int kDefaultPresetIndexFallback = 29;

// Returns the row of index, or null outside 0..220. Any thread.
const ParameterDefinition* GetParameterDefinition(int index);

// True for the preset-controlled parameters (the presetControlled column); false outside the
// table. Any thread.
bool IsPresetControlledParameter(int index);

// Initialises every parameter of plug that the table initialises, except PresetIndex, with the
// Init operation of its kind and its range, step and default (212 parameters; the eight of kind
// kNone are left alone). Construction thread, before audio or the GUI run.
void InitParameterTable(IPlugBase& plug);

// Initialises PresetIndex (-1..1000, step 1) with defaultPresetIndex, the integer stored under
// "Default Preset Index" (kDefaultPresetIndexFallback when absent). The meter calls it last, at
// the end of its construction. Construction thread.
void InitPresetIndexParameter(IPlugBase& plug, int defaultPresetIndex);
