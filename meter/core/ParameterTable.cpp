/*
 * Gives the plug-in's parameters their kinds, ranges, steps and defaults from one constant table
 * in which the row number is the parameter index. Two compile-time checks hold the table to one
 * row per index, in order, so a lookup is a bounds check and a subscript. Setting up a plug-in
 * object takes two calls: InitParameterTable goes through the rows except the preset index, and
 * InitPresetIndexParameter sets up that one with a default the caller chooses. Both hand a row to
 * InitOne, which picks the Init call for its kind. Nothing here changes the table, so lookups need
 * no lock.
 */
#include "meter/core/ParameterTable.h"

#include <iterator>

#include "WDL/IPlug/plugin/IPlugBase.h"

using namespace ParameterIndex;

namespace {

// A row reads index, name, kind, minimum, maximum, step, default, then the mark that
// IsPresetControlledParameter reports, where there is one. DynamicsGraphRange, for example, runs
// from 10 to 70 in steps of 0.1 and starts at 24. The position of a row matters: one inserted in
// the middle shifts all that follow, so a new parameter needs its row at its own index and kCount
// raised with it. The alert limits start at the ends of their ranges (IntegratedAlertMax at 30,
// IntegratedAlertMin at -70), so by default no value inside the range lies beyond them.
constexpr ParameterDefinition kTable[] = {
    {LoudnessGraphOffset, "LoudnessGraphOffset", ParameterKind::kInt, -60, 30, 1, 0},
    {LoudnessGraphRange, "LoudnessGraphRange", ParameterKind::kInt, 10, 70, 1, 60},
    {DynamicsGraphRange, "DynamicsGraphRange", ParameterKind::kDouble, 10, 70, 0.1, 24},
    {GraphTimeRangeIndex, "GraphTimeRangeIndex", ParameterKind::kInt, -1, 72, 1, 1},
    {ShowShortTermGraph, "ShowShortTermGraph", ParameterKind::kBool, 0, 1, 1, 1},
    {ShowMomentaryGraph, "ShowMomentaryGraph", ParameterKind::kBool, 0, 1, 1, 0},
    {ShowTruePeakClipping, "ShowTruePeakClipping", ParameterKind::kBool, 0, 1, 1, 1},
    {SpareParam7, "SpareParam7", ParameterKind::kBool, 0, 1, 1, 1},
    {GraphFollowsInput, "GraphFollowsInput", ParameterKind::kBool, 0, 1, 1, 1},
    {HistogramMode, "HistogramMode", ParameterKind::kInt, -1, 1000, 1, 0},
    {LoudnessColorThresholdBlue, "LoudnessColorThresholdBlue", ParameterKind::kInt, -70, 30, 1, -23, kPresetControlled},
    {LoudnessColorThresholdGray, "LoudnessColorThresholdGray", ParameterKind::kInt, -70, 30, 1, -70, kPresetControlled},
    {LoudnessColorTransition, "LoudnessColorTransition", ParameterKind::kInt, 0, 10, 1, 0},
    {TruePeakMaxTarget, "TruePeakMaxTarget", ParameterKind::kDouble, -30, 10, 0.1, -1, kPresetControlled},
    {RelativeGateLu, "RelativeGateLu", ParameterKind::kInt, -10, -8, 1, -10},
    {LkfsUnit, "LkfsUnit", ParameterKind::kBool, 0, 1, 1, 0},
    {RelativeScale, "RelativeScale", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessTarget, "LoudnessTarget", ParameterKind::kInt, -60, 30, 1, -23, kPresetControlled},
    {AutoReset, "AutoReset", ParameterKind::kBool, 0, 1, 1, 1},
    {PauseIntegratedAndLra, "PauseIntegratedAndLra", ParameterKind::kBool, 0, 1, 1, 0},
    {ChannelLayout, "ChannelLayout", ParameterKind::kInt, -1, 1000, 1, 1000},
    {PresetIndex, "PresetIndex", ParameterKind::kInt, -1, 1000, 1, 29},
    {PresetModified, "PresetModified", ParameterKind::kBool, 0, 1, 1, 0},
    {SettingsPanelOpen, "SettingsPanelOpen", ParameterKind::kBool, 0, 1, 1, 0},
    {ViewPanelOpen, "ViewPanelOpen", ParameterKind::kBool, 0, 1, 1, 0},
    {ExportPanelOpen, "ExportPanelOpen", ParameterKind::kBool, 0, 1, 1, 0},
    {ShowDistributionGraph, "ShowDistributionGraph", ParameterKind::kBool, 0, 1, 1, 1},
    {ShowHistogramGraph, "ShowHistogramGraph", ParameterKind::kBool, 0, 1, 1, 1},
    {SpareParam28, "SpareParam28", ParameterKind::kInt, -1, 1000, 1, 0},
    {HistogramView, "HistogramView", ParameterKind::kEnum, 0, 2, 1, 0},
    {SettingsPage, "SettingsPage", ParameterKind::kInt, 0, 1000, 1, 0},
    {AlertsTab, "AlertsTab", ParameterKind::kInt, 0, 2, 1, 0},
    {MomentaryMaxAlertMax, "MomentaryMaxAlertMax", ParameterKind::kDouble, -70, 30, 0.1, 30, kPresetControlled},
    {ShortTermMaxAlertMax, "ShortTermMaxAlertMax", ParameterKind::kDouble, -70, 30, 0.1, 30, kPresetControlled},
    {ShortTermAlertMax, "ShortTermAlertMax", ParameterKind::kDouble, -70, 30, 0.1, 30, kPresetControlled},
    {ShortTermAlertMin, "ShortTermAlertMin", ParameterKind::kDouble, -70, 30, 0.1, -70, kPresetControlled},
    {IntegratedAlertMax, "IntegratedAlertMax", ParameterKind::kDouble, -70, 30, 0.1, 30, kPresetControlled},
    {IntegratedAlertMin, "IntegratedAlertMin", ParameterKind::kDouble, -70, 30, 0.1, -70, kPresetControlled},
    {LoudnessRangeAlertMax, "LoudnessRangeAlertMax", ParameterKind::kDouble, 0, 100, 0.1, 100, kPresetControlled},
    {LoudnessRangeAlertMin, "LoudnessRangeAlertMin", ParameterKind::kDouble, 0, 100, 0.1, 0, kPresetControlled},
    {PsrAlertMax, "PsrAlertMax", ParameterKind::kDouble, 0, 100, 0.1, 100, kPresetControlled},
    {PsrAlertMin, "PsrAlertMin", ParameterKind::kDouble, 0, 100, 0.1, 0, kPresetControlled},
    {PlrAlertMax, "PlrAlertMax", ParameterKind::kDouble, 0, 100, 0.1, 100, kPresetControlled},
    {PlrAlertMin, "PlrAlertMin", ParameterKind::kDouble, 0, 100, 0.1, 0, kPresetControlled},
    {SpareParam44, "SpareParam44", ParameterKind::kBool, 0, 1, 1, 1},
    {MiscParam45, "MiscParam45", ParameterKind::kBool, 0, 1, 1, 0},
    {CompressGraphs, "CompressGraphs", ParameterKind::kBool, 0, 1, 1, 0},
    {EcoTruePeakMode, "EcoTruePeakMode", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam48, "SpareParam48", ParameterKind::kNone, 0, 1, 1, 0},
    {GraphSaving, "GraphSaving", ParameterKind::kInt, -1, 1000, 1, 2},
    {PlrColorThresholdGray, "PlrColorThresholdGray", ParameterKind::kDouble, 0, 100, 0.1, 6},
    {PlrColorThresholdRed, "PlrColorThresholdRed", ParameterKind::kDouble, 0, 100, 0.1, 8},
    {PlrColorThresholdOrange, "PlrColorThresholdOrange", ParameterKind::kDouble, 0, 100, 0.1, 10},
    {PlrColorThresholdYellow, "PlrColorThresholdYellow", ParameterKind::kDouble, 0, 100, 0.1, 12},
    {PlrColorThresholdGreen, "PlrColorThresholdGreen", ParameterKind::kDouble, 0, 100, 0.1, 14},
    {PlrColorThresholdBlue, "PlrColorThresholdBlue", ParameterKind::kDouble, 0, 100, 0.1, 16},
    {MeasurementRunning, "MeasurementRunning", ParameterKind::kBool, 0, 1, 1, 1},
    {ReadoutFocus, "ReadoutFocus", ParameterKind::kInt, -1, 1000, 1, 2},
    {ReservedParam58, "ReservedParam58", ParameterKind::kNone, 0, 1, 1, 0},
    {ReservedParam59, "ReservedParam59", ParameterKind::kBool, 0, 1, 1, 0},
    {EnableNews, "EnableNews", ParameterKind::kBool, 0, 1, 1, 0},
    {GuiScaleIndex, "GuiScaleIndex", ParameterKind::kInt, -1, 1000, 1, 2},
    {PlrColorBaseZoneEnabled, "PlrColorBaseZoneEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {PlrColorRedEnabled, "PlrColorRedEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {PlrColorOrangeEnabled, "PlrColorOrangeEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {PlrColorYellowEnabled, "PlrColorYellowEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {PlrColorGreenEnabled, "PlrColorGreenEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {PlrColorBlueEnabled, "PlrColorBlueEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {DarkTheme, "DarkTheme", ParameterKind::kBool, 0, 1, 1, 0},
    {ExportDarkTheme, "ExportDarkTheme", ParameterKind::kBool, 0, 1, 1, 1},
    {TextScalingIndex, "TextScalingIndex", ParameterKind::kInt, -1, 1000, 1, 0},
    {ExportFileType, "ExportFileType", ParameterKind::kInt, -1, 1000, 1, 1},
    {ExportResolutionIndex, "ExportResolutionIndex", ParameterKind::kInt, -1, 1000, 1, 7},
    {GraphRefreshRateIndex, "GraphRefreshRateIndex", ParameterKind::kInt, -1, 1000, 1, 6},
    {SpareParam74, "SpareParam74", ParameterKind::kInt, -1, 1000, 1, 0},
    {MiscParam75, "MiscParam75", ParameterKind::kBool, 0, 1, 1, 0},
    {CsvTimeIntervalIndex, "CsvTimeIntervalIndex", ParameterKind::kInt, -1, 1000, 1, 2},
    {DynamicRangeTarget, "DynamicRangeTarget", ParameterKind::kInt, 0, 70, 1, 8},
    {PlrColorsFollowDrTarget, "PlrColorsFollowDrTarget", ParameterKind::kBool, 0, 1, 1, 1},
    {ShowDynamicRangeTargets, "ShowDynamicRangeTargets", ParameterKind::kBool, 0, 1, 1, 1},
    {AbState, "AbState", ParameterKind::kInt, 0, 1, 1, 0},
    {SaveAppSession, "SaveAppSession", ParameterKind::kBool, 0, 1, 1, 0},
    {InputGainCorrection, "InputGainCorrection", ParameterKind::kDouble, -60, 60, 0.1, 0},
    {EnableBetaNews, "EnableBetaNews", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam84, "SpareParam84", ParameterKind::kNone, 0, 1, 1, 0},
    {InvertTimeCount, "InvertTimeCount", ParameterKind::kBool, 0, 1, 1, 1},
    {EnableTooltips, "EnableTooltips", ParameterKind::kBool, 0, 1, 1, 1},
    {FileDialogBusy, "FileDialogBusy", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam88, "SpareParam88", ParameterKind::kNone, 0, 1, 1, 0},
    {MeterBarType, "MeterBarType", ParameterKind::kInt, -1, 1000, 1, 0},
    {DialReadouts, "DialReadouts", ParameterKind::kBool, 0, 1, 1, 0, kPresetControlled},
    {ShowDialogDetection, "ShowDialogDetection", ParameterKind::kBool, 0, 1, 1, 0},
    {IntegratedDialAlertMax, "IntegratedDialAlertMax", ParameterKind::kDouble, -70, 30, 0.1, 30, kPresetControlled},
    {IntegratedDialAlertMin, "IntegratedDialAlertMin", ParameterKind::kDouble, -70, 30, 0.1, -70, kPresetControlled},
    {LoudnessRangeDialAlertMax, "LoudnessRangeDialAlertMax", ParameterKind::kDouble, 0, 100, 0.1, 100, kPresetControlled},
    {LoudnessRangeDialAlertMin, "LoudnessRangeDialAlertMin", ParameterKind::kDouble, 0, 100, 0.1, 0, kPresetControlled},
    {IntegratedGate, "IntegratedGate", ParameterKind::kInt, -1, 1000, 1, 2, kPresetControlled},
    {DialRelativeThreshold, "DialRelativeThreshold", ParameterKind::kInt, 0, 100, 1, 15, kPresetControlled},
    {DialGate, "DialGate", ParameterKind::kInt, -1, 1000, 1, 0, kPresetControlled},
    {ExportAutoName, "ExportAutoName", ParameterKind::kBool, 0, 1, 1, 0},
    {GateDisabled, "GateDisabled", ParameterKind::kBool, 0, 1, 1, 0},
    {MomentaryWindowMs, "MomentaryWindowMs", ParameterKind::kInt, 10, 1500, 1, 400},
    {ShowGateBar, "ShowGateBar", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam103, "SpareParam103", ParameterKind::kBool, 0, 1, 1, 1},
    {ResetGraphCommand, "ResetGraphCommand", ParameterKind::kNone, 0, 1, 1, 0},
    {ExportContent, "ExportContent", ParameterKind::kInt, -1, 1000, 1, 6},
    {ExportGraphDensity, "ExportGraphDensity", ParameterKind::kInt, -1, 1000, 1, 0},
    {ViewPage, "ViewPage", ParameterKind::kInt, -1, 1000, 1, 0},
    {GpuRendering, "GpuRendering", ParameterKind::kBool, 0, 1, 1, 1},
    {ResetMeasurementsCommand, "ResetMeasurementsCommand", ParameterKind::kNone, 0, 1, 1, 0},
    {PersistentIntegratedReadout, "PersistentIntegratedReadout", ParameterKind::kBool, 0, 1, 1, 0},
    {MomentaryMaxAlertMin, "MomentaryMaxAlertMin", ParameterKind::kDouble, -70, 30, 0.1, -70, kPresetControlled},
    {ShortTermMaxAlertMin, "ShortTermMaxAlertMin", ParameterKind::kDouble, -70, 30, 0.1, -70, kPresetControlled},
    {TruePeakMaxAlertMin, "TruePeakMaxAlertMin", ParameterKind::kDouble, -99, 30, 0.1, -99, kPresetControlled},
    {AudioPassThrough, "AudioPassThrough", ParameterKind::kBool, 0, 1, 1, 0},
    {NormalizationRequireHittingTarget, "NormalizationRequireHittingTarget", ParameterKind::kBool, 0, 1, 1, 1},
    {NormalizationTargetHitRange, "NormalizationTargetHitRange", ParameterKind::kDouble, 0, 30, 0.1, 0},
    {NormalizationExportPathIndex, "NormalizationExportPathIndex", ParameterKind::kInt, -1, 1000, 1, 0},
    {ExportPage, "ExportPage", ParameterKind::kInt, 0, 1000, 1, 0},
    {DolbyCsvWarningTab, "DolbyCsvWarningTab", ParameterKind::kInt, 0, 1000, 1, 0},
    {DolbyCsvWarning1Enabled, "DolbyCsvWarning1Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning1Value1, "DolbyCsvWarning1Value1", ParameterKind::kInt, -60, 0, 1, -24},
    {DolbyCsvWarning1Value2, "DolbyCsvWarning1Value2", ParameterKind::kInt, 0, 60, 1, 1},
    {DolbyCsvWarning1Value3, "DolbyCsvWarning1Value3", ParameterKind::kInt, 0, 60, 1, 1},
    {DolbyCsvWarning2Enabled, "DolbyCsvWarning2Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning2Value2, "DolbyCsvWarning2Value2", ParameterKind::kInt, -60, 0, 1, -21},
    {DolbyCsvWarning2Value1, "DolbyCsvWarning2Value1", ParameterKind::kInt, -60, 0, 1, -27},
    {DolbyCsvWarning3Enabled, "DolbyCsvWarning3Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning3Value1, "DolbyCsvWarning3Value1", ParameterKind::kInt, -60, 0, 1, -24},
    {DolbyCsvWarning3Value2, "DolbyCsvWarning3Value2", ParameterKind::kInt, 0, 60, 1, 1},
    {DolbyCsvWarning3Value3, "DolbyCsvWarning3Value3", ParameterKind::kInt, 0, 60, 1, 1},
    {DolbyCsvWarning4Enabled, "DolbyCsvWarning4Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning4Value1, "DolbyCsvWarning4Value1", ParameterKind::kInt, -60, 0, 1, -24},
    {DolbyCsvWarning4Value2, "DolbyCsvWarning4Value2", ParameterKind::kDouble, 0, 60, 0.5, 0.5},
    {DolbyCsvWarning4Value3, "DolbyCsvWarning4Value3", ParameterKind::kDouble, 0, 60, 0.5, 0.5},
    {DolbyCsvWarning5Enabled, "DolbyCsvWarning5Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning5Value1, "DolbyCsvWarning5Value1", ParameterKind::kInt, 0, 60, 1, 8},
    {DolbyCsvWarning6Enabled, "DolbyCsvWarning6Enabled", ParameterKind::kBool, 0, 1, 1, 0},
    {DolbyCsvWarning6Value1, "DolbyCsvWarning6Value1", ParameterKind::kInt, -60, 0, 1, -3},
    {ExportCustomRange, "ExportCustomRange", ParameterKind::kBool, 0, 1, 1, 0},
    {BwfTimeReferenceFromFile, "BwfTimeReferenceFromFile", ParameterKind::kBool, 0, 1, 1, 0},
    {AutoSyncTimeCode, "AutoSyncTimeCode", ParameterKind::kBool, 0, 1, 1, 1},
    {TimeCodeFps, "TimeCodeFps", ParameterKind::kInt, -1, 1000, 1, 2},
    {ExportStartTimeCode, "ExportStartTimeCode", ParameterKind::kDouble, 0, 100000000, 1e-9, 0},
    {ExportEndTimeCode, "ExportEndTimeCode", ParameterKind::kDouble, 0, 100000000, 1e-9, 0},
    {SampleRate, "SampleRate", ParameterKind::kInt, 11025, 384000, 1, 44100},
    {TimeCodeOffset, "TimeCodeOffset", ParameterKind::kDouble, 0, 100000000, 1e-9, 0},
    {ElapsedSeconds, "ElapsedSeconds", ParameterKind::kDouble, 0, 100000000, 1e-9, 0},
    {DragAndDropFinishAnimation, "DragAndDropFinishAnimation", ParameterKind::kBool, 0, 1, 1, 1},
    {SelectionStart, "SelectionStart", ParameterKind::kInt, -1, 999999999, 1, -1},
    {SelectionEnd, "SelectionEnd", ParameterKind::kInt, -1, 999999999, 1, -1},
    {ExportAutoPath, "ExportAutoPath", ParameterKind::kBool, 0, 1, 1, 1},
    {AnalyzeAutoExport, "AnalyzeAutoExport", ParameterKind::kBool, 0, 1, 1, 0},
    {FileAnalysisPanelOpen, "FileAnalysisPanelOpen", ParameterKind::kBool, 0, 1, 1, 0},
    {FileAnalysisTab, "FileAnalysisTab", ParameterKind::kInt, 0, 1, 1, 0},
    {ShowReadouts, "ShowReadouts", ParameterKind::kBool, 0, 1, 1, 1},
    {ShowPeakMeters, "ShowPeakMeters", ParameterKind::kBool, 0, 1, 1, 0},
    {FileAnalysisChannelLayout, "FileAnalysisChannelLayout", ParameterKind::kInt, -1, 1000, 1, 1},
    {MiscParam158, "MiscParam158", ParameterKind::kInt, -1, 1000, 1, -1},
    {AnalyzeAutoRestoreChannelPreset, "AnalyzeAutoRestoreChannelPreset", ParameterKind::kBool, 0, 1, 1, 1},
    {PeakMeterTop, "PeakMeterTop", ParameterKind::kInt, -70, 30, 1, 6},
    {PeakMeterRange, "PeakMeterRange", ParameterKind::kInt, 10, 80, 1, 70},
    {LoudnessColorThresholdPurple, "LoudnessColorThresholdPurple", ParameterKind::kInt, -70, 30, 1, -50, kPresetControlled},
    {LoudnessColorThresholdGreen, "LoudnessColorThresholdGreen", ParameterKind::kInt, -70, 30, 1, -20, kPresetControlled},
    {LoudnessColorThresholdYellow, "LoudnessColorThresholdYellow", ParameterKind::kInt, -70, 30, 1, -17, kPresetControlled},
    {LoudnessColorThresholdOrange, "LoudnessColorThresholdOrange", ParameterKind::kInt, -70, 30, 1, -14, kPresetControlled},
    {LoudnessColorBaseZoneEnabled, "LoudnessColorBaseZoneEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {LoudnessColorPurpleEnabled, "LoudnessColorPurpleEnabled", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessColorBlueEnabled, "LoudnessColorBlueEnabled", ParameterKind::kBool, 0, 1, 1, 1},
    {LoudnessColorGreenEnabled, "LoudnessColorGreenEnabled", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessColorYellowEnabled, "LoudnessColorYellowEnabled", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessColorOrangeEnabled, "LoudnessColorOrangeEnabled", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessSettingsTab, "LoudnessSettingsTab", ParameterKind::kInt, 0, 1000, 1, 0},
    {LoudnessGraphColors, "LoudnessGraphColors", ParameterKind::kInt, -1, 1000, 1, 1},
    {LoudnessColoredBackground, "LoudnessColoredBackground", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessFillGraph, "LoudnessFillGraph", ParameterKind::kBool, 0, 1, 1, 1},
    {TruePeakGraphColors, "TruePeakGraphColors", ParameterKind::kInt, -1, 1000, 1, 1},
    {TruePeakColoredBackground, "TruePeakColoredBackground", ParameterKind::kBool, 0, 1, 1, 0},
    {TruePeakFillGraph, "TruePeakFillGraph", ParameterKind::kBool, 0, 1, 1, 1},
    {ExportExpandWidth, "ExportExpandWidth", ParameterKind::kInt, -1, 1000, 1, 0},
    {ExportGraphStroke, "ExportGraphStroke", ParameterKind::kBool, 0, 1, 1, 1},
    {ExportAllMeasurements, "ExportAllMeasurements", ParameterKind::kNone, 0, 1, 1, 0},
    {NormalizationFileFormat, "NormalizationFileFormat", ParameterKind::kInt, -1, 1000, 1, 0},
    {HideTopBottomBars, "HideTopBottomBars", ParameterKind::kNone, 0, 1, 1, 0},
    {DragAndDropNormalize, "DragAndDropNormalize", ParameterKind::kBool, 0, 1, 1, 1},
    {RamUsageHours, "RamUsageHours", ParameterKind::kInt, 1, 24, 1, 18},
    {TruePeakAlerts, "TruePeakAlerts", ParameterKind::kBool, 0, 1, 1, 1},
    {GraphSamplingType, "GraphSamplingType", ParameterKind::kInt, -1, 1000, 1, 1},
    {LoudnessTargetAccent, "LoudnessTargetAccent", ParameterKind::kBool, 0, 1, 1, 0},
    {TruePeakTargetAccent, "TruePeakTargetAccent", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessScaleType, "LoudnessScaleType", ParameterKind::kInt, -1, 1000, 1, 1},
    {LoudnessColorThreshOnScale, "LoudnessColorThreshOnScale", ParameterKind::kBool, 0, 1, 1, 0},
    {TruePeakSettingsTab, "TruePeakSettingsTab", ParameterKind::kInt, 0, 1000, 1, 0},
    {GraphFillOpacity, "GraphFillOpacity", ParameterKind::kInt, 0, 100, 1, 60},
    {GraphFillContrast, "GraphFillContrast", ParameterKind::kInt, -30, 30, 1, 0},
    {GraphFillSaturation, "GraphFillSaturation", ParameterKind::kInt, 0, 200, 1, 100},
    {LoudnessGraphMomentaryPriority, "LoudnessGraphMomentaryPriority", ParameterKind::kBool, 0, 1, 1, 0},
    {LoudnessColoredLines, "LoudnessColoredLines", ParameterKind::kBool, 0, 1, 1, 0},
    {ExportFileNameOnly, "ExportFileNameOnly", ParameterKind::kBool, 0, 1, 1, 0},
    {PeakMeterChannels, "PeakMeterChannels", ParameterKind::kInt, -1, 1000, 1, 0},
    {WriteBextMetadata, "WriteBextMetadata", ParameterKind::kBool, 0, 1, 1, 0},
    {ShowChangelog, "ShowChangelog", ParameterKind::kBool, 0, 1, 1, 0},
    {AlwaysExportMultiMono, "AlwaysExportMultiMono", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam203, "SpareParam203", ParameterKind::kBool, 0, 1, 1, 1},
    {SpareParam204, "SpareParam204", ParameterKind::kInt, -180, 180, 1, 0},
    {SpareParam205, "SpareParam205", ParameterKind::kInt, -90, 90, 1, 0},
    {SpareParam206, "SpareParam206", ParameterKind::kInt, -1, 1000, 1, 1},
    {SpareParam207, "SpareParam207", ParameterKind::kInt, -1, 1000, 1, 1},
    {SpareParam208, "SpareParam208", ParameterKind::kBool, 0, 1, 1, 0},
    {CustomGraphWindowSeconds, "CustomGraphWindowSeconds", ParameterKind::kInt, 0, 86400, 1, 0},
    {AutoGraphWindowSize, "AutoGraphWindowSize", ParameterKind::kBool, 0, 1, 1, 0},
    {ReverseMouseWheel, "ReverseMouseWheel", ParameterKind::kBool, 0, 1, 1, 0},
    {TruePeakScaleType, "TruePeakScaleType", ParameterKind::kInt, -1, 1000, 1, 2},
    {ResetAllSettings, "ResetAllSettings", ParameterKind::kBool, 0, 1, 1, 0},
    {SpareParam214, "SpareParam214", ParameterKind::kBool, 0, 1, 1, 0},
    {DefaultSettingsStored, "DefaultSettingsStored", ParameterKind::kBool, 0, 1, 1, 0},
    {ShortTermWindowMs, "ShortTermWindowMs", ParameterKind::kInt, 10, 6000, 1, 3000},
    {NormalizedFileNameWithMeasurements, "NormalizedFileNameWithMeasurements", ParameterKind::kBool, 0, 1, 1, 1},
    {SyncPlayheadWhenPaused, "SyncPlayheadWhenPaused", ParameterKind::kBool, 0, 1, 1, 0},
    {MiscParam219, "MiscParam219", ParameterKind::kBool, 0, 1, 1, 0},
    {ResetOnTransportLoop, "ResetOnTransportLoop", ParameterKind::kBool, 0, 1, 1, 1},
};

// The lookups test an index against kCount, not against the size of the array, so the two must
// agree. With a row too few, the highest index would read past the end of the table; with a row
// too many, the last row could not be reached through them.
static_assert(std::size(kTable) == kCount, "one row per parameter of the plug-in base");

// Each row sits at its own index.
constexpr bool RowsInIndexOrder()
{
  // Compares the index written in each row with the row's position and gives up at the first
  // difference. If the rows 12 and 13 were swapped, i = 12 would meet a row that says 13 and the
  // build would stop. The reads stay inside the table because the size check above makes kCount
  // the number of rows.
  for (int i = 0; i < kCount; ++i)
    if (kTable[i].index != i)
      return false;
  // Reached only when every position matched. As positions are distinct, this also shows that no
  // index is listed twice and none is left out.
  return true;
}
// GetParameterDefinition and InitPresetIndexParameter subscript the table with a parameter index
// and rely on this order. Without the check, two swapped rows would still compile, and each of the
// two parameters would silently get the other's kind, range and default. It is evaluated while
// compiling and costs nothing when the plug-in starts.
static_assert(RowsInIndexOrder(), "parameter rows must be in index order");

// Sets up one parameter from its row. The default is an argument of its own, not read from def,
// because the preset index gets one chosen by the caller; the other rows pass their own
// defaultValue. It is handed on without being limited to the row's range, so a caller must give a
// value between def.min and def.max.
void InitOne(IParam& param, const ParameterDefinition& def, double defaultValue)
{
  // The table stores all numbers as doubles, and each kind needs a different part of the row in a
  // different type. There is no default branch: a new kind needs its own case here, or its
  // parameters keep the state they had before the call.
  switch (def.kind)
  {
    case ParameterKind::kBool:
      // Turns the stored number into a bool: 1 gives true and 0 gives false, with the limit
      // halfway between. Minimum, maximum and step are not used, since a bool has just its two
      // values.
      param.InitBool("", defaultValue >= 0.5);
      break;
    case ParameterKind::kInt:
      // The casts cut off a fraction, which loses nothing as long as kInt rows hold whole numbers.
      // The bounds must also fit an int; the largest, 999999999 for SelectionStart and
      // SelectionEnd, does. The step is not passed on, so a kInt row with a step other than 1
      // would have no effect. A minimum of -1, as in GuiScaleIndex, makes -1 an ordinary value
      // that readers of the parameter have to expect.
      param.InitInt("", static_cast<int>(defaultValue), static_cast<int>(def.min),
                    static_cast<int>(def.max));
      break;
    case ParameterKind::kEnum:
      // An enum is described by its number of entries, not by a largest value, hence the + 1:
      // HistogramView runs from 0 to 2 and so has 2 - 0 + 1 = 3 entries. The minimum itself is not
      // passed on and the default is not shifted by it, so an enum row has to start at 0.
      param.InitEnum("", static_cast<int>(defaultValue), static_cast<int>(def.max - def.min) + 1);
      break;
    case ParameterKind::kDouble:
      // The one kind for which the step of the row takes effect. It ranges from 0.5 for
      // DolbyCsvWarning4Value2 through the common 0.1 down to 1e-9 for the time code rows, which
      // need fine steps over a range up to 100000000.
      param.InitDouble("", defaultValue, def.min, def.max, def.step);
      break;
    case ParameterKind::kNone:
      // No Init call is made, so the parameter stays as the plug-in object created it, and the
      // numbers in such a row never reach it. The row must still be there to keep the later ones
      // at their indices; SpareParam48 and ResetGraphCommand are examples.
      break;
  }
}

}  // namespace

// Returns the row of a parameter, or null for an index outside 0 to kCount - 1, so callers must
// test the result. The pointer leads into the constant table: it stays valid for as long as the
// program's code is loaded, and nobody has to free it.
const ParameterDefinition* GetParameterDefinition(int index)
{
  // The index is signed, so both ends need a test: -1 would address memory in front of the table
  // and kCount the place just behind its last row.
  if (index < 0 || index >= kCount)
    return nullptr;
  // The row describes the parameter and does not follow it. For PresetIndex it still shows the
  // default 29 after InitPresetIndexParameter has set up the parameter with another one.
  return &kTable[index];
}

// Tells whether the row of a parameter carries the preset mark. LoudnessTarget does and gives
// true; RelativeGateLu does not and gives false. To change the answer for a parameter, add or
// remove the mark in its row.
bool IsPresetControlledParameter(int index)
{
  const ParameterDefinition* def = GetParameterDefinition(index);
  // The pointer is tested first because an index without a row gives null; such an index then
  // counts as not preset-controlled, so any int may be asked about.
  return def && def->presetControlled;
}

// Applies the table to a plug-in object, leaving out the preset index, so a complete set-up also
// needs InitPresetIndexParameter. The two touch different parameters, and neither uses a result of
// the other.
void InitParameterTable(IPlugBase& plug)
{
  // Goes over the rows themselves, not over the object's parameters: a parameter beyond the table
  // would not be touched.
  for (const ParameterDefinition& def : kTable)
  {
    // The default of this parameter comes from the caller of InitPresetIndexParameter.
    // Initialising it here would give it the 29 of its row instead, and until that other call it
    // stays as the object created it.
    if (def.index == PresetIndex)
      continue;
    // The object may have no parameter at an index, in which case GetParam gives null. That row is
    // then skipped and the rest are still set up. Rows of kind kNone pass this test too, but
    // InitOne leaves their parameter alone.
    if (IParam* param = plug.GetParam(def.index))
      InitOne(*param, def, def.defaultValue);
  }
}

// Sets up the preset index with kind and range from its row (kInt, -1 to 1000) and the default
// from the argument: with 5 it starts at 5, not at the 29 of the row. The argument should lie
// within that range, as it is not limited on the way. It travels through InitOne as a double and
// is cast back, which is exact for any int.
void InitPresetIndexParameter(IPlugBase& plug, int defaultPresetIndex)
{
  // Null means that the object has no such parameter, and the call then does nothing. The row is
  // taken by direct subscript, without the range test of GetParameterDefinition, because
  // PresetIndex is a constant whose row the checks above have confirmed.
  if (IParam* param = plug.GetParam(PresetIndex))
    InitOne(*param, kTable[PresetIndex], defaultPresetIndex);
}
