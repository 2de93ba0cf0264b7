// The Dolby-style CSV log: a one-second loudness log in the column layout of the logs of
// broadcast loudness meters. A short header (channels, peak threshold, log path, enabled warning
// targets), one row per second with dialogue-gated (DIAL variant, parameter DialReadouts on) or EBU R128
// values, true-peak maximum, peak count and the warnings the second raises, and a summary.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/LevelConverter.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/export/writers/ExportValueHelpers.h"

namespace
{
// Builds a one-second loudness log as an in-memory table and writes it out as CSV text in one go
// at the end. The export first fixes the range in whole seconds, then fills the header, takes the
// results and opens a history read, all under the plug lock. With the lock released it samples the
// histories into per-second columns, turns them into data rows with their warnings, and adds the
// summary. The header's warning lines and the row checks use the same parameters, so a reader can
// verify a warning from the file itself. Setting DialReadouts picks which columns, warnings and
// summary lines carry values.
constexpr int kDolbyColumns = 15;

// Used to recognise a column's fill value, which means no measurement. Around -120 neighbouring
// doubles lie further apart than this tolerance, so the test amounts to exact equality there, and
// a real level of -119.9 still counts as measured.
bool NearlyEqual(double a, double b)
{
  return std::fabs(a - b) <= 1e-14;
}

// The "Dialogue Present" field of a flags byte (bit values 2 left, 4 right, 1 centre), in CSV
// form: "all", "none", or the letters of the set bits as one quoted field.
std::string DialoguePresentText(uint8_t flags)
{
  const bool left = (flags & 2) != 0;
  const bool right = (flags & 4) != 0;
  const bool centre = (flags & 1) != 0;
  if (left && right && centre)
    return "all";
  if (!left && !right && !centre)
    return "none";
  std::string letters;
  for (auto [on, letter] : {std::pair{left, "L"}, std::pair{right, "R"}, std::pair{centre, "C"}})
  {
    if (!on)
      continue;
    if (!letters.empty())
      letters += ", ";
    letters += letter;
  }
  return CsvQuotedField(letters);
}

// Value k of a sampled column, or the column's fill where the column is shorter than the log
// (a 100 ms history with fewer values than the true-peak column has rows).
template <typename T>
double ValueAt(const std::vector<T>& column, size_t k, double fill)
{
  return k < column.size() ? static_cast<double>(column[k]) : fill;
}

// Drops the fraction towards zero, so 3.9 gives 3 and -1.5 gives -1. NaN becomes 0 and larger
// values are clamped first, because converting a double outside the int range is undefined.
int Truncated(double x)
{
  if (!(x == x))
    return 0;
  return static_cast<int>(std::clamp(x, -2147483648.0, 2147483647.0));
}
}  // namespace

void ReportExporter::ToleranceText(TextTable& table, int column, double value)
{
  SetCell(table, column, ToleranceValueText(value));
}

// A disabled target leaves no line at all, so the presence of a line tells the reader that the
// check was active. The target is printed as an integer, which is also how IsOutsideTarget reads
// it.
void ReportExporter::WriteTargetWarningLine(TextTable& table, const char* label, int enableIndex, int targetIndex,
                                             int plusIndex, int minusIndex)
{
  if (!ParamOn(enableIndex))
    return;
  AddRow(table);
  SetCell(table, 0, label);
  SetCell(table, 1, "Target");
  SetCell(table, 2, std::to_string(ParamInt(targetIndex)));
  SetCell(table, 3, "Tolerance Plus");
  ToleranceText(table, 4, Param(plusIndex));
  SetCell(table, 5, "Tolerance Minus");
  ToleranceText(table, 6, Param(minusIndex));
}

// The maximum comes before the minimum in the parameter list, but the minimum is printed first. A
// negative minimumIndex means there is no lower limit: the Min pair is left out and Max moves up
// to column 1.
void ReportExporter::WriteMinMaxWarningLine(TextTable& table, const char* label, int enableIndex, int maximumIndex,
                                             int minimumIndex)
{
  if (!ParamOn(enableIndex))
    return;
  AddRow(table);
  SetCell(table, 0, label);
  int column = 1;
  if (minimumIndex >= 0)
  {
    SetCell(table, column++, "Min");
    SetCell(table, column++, std::to_string(ParamInt(minimumIndex)));
  }
  SetCell(table, column++, "Max");
  SetCell(table, column, std::to_string(ParamInt(maximumIndex)));
}

// The value is rounded before it is compared, so the verdict matches a rounded reading, and a
// value exactly on a limit passes. With target -24 and tolerances of 2, a value of -21.6 becomes
// -22 and passes when roundToInteger is set, but is outside when it is not. The two roundings run
// in sequence: -22.46 becomes -22.5 and then -23.
bool ReportExporter::IsOutsideTarget(double value, double fill, int enableIndex, int targetIndex, int plusIndex,
                                      int minusIndex, bool roundToInteger) const
{
  if (!ParamOn(enableIndex) || NearlyEqual(value, fill))
    return false;
  double h = RoundToOneDecimal(value);
  if (roundToInteger)
    h = std::round(h);
  const double target = ParamInt(targetIndex);
  return h > target + Param(plusIndex) || h < target - Param(minusIndex);
}

bool ReportExporter::ExportDolbyCSV()
{
  using namespace ParameterIndex;
  // Covers the range, the parameters of the header, the results and the opening of the history
  // read; it is released before the long sampling and formatting work.
  PlugMutexLock lock(mMeter.GetMutex());
  const bool dialVariant = ParamOn(DialReadouts);

  // Extent in whole seconds.
  const double seconds10 = static_cast<double>(mEngine.HistoryLength10ms()) / 100.0;
  const double seconds100 = static_cast<double>(mEngine.HistoryLength100ms()) / 10.0;
  // The shorter of the two history rates decides, rounded down, so the last row is a full second
  // in both. With 1234 points of 10 ms and 122 points of 100 ms the lengths are 12.34 s and 12.2
  // s, giving u = 12.
  int64_t u = static_cast<int64_t>(std::floor(MinOfValues({seconds10, seconds100})));
  const double T0 = static_cast<double>(mEngine.historyStart10) / 100.0;
  // The start is split into a whole second o, which labels the rows, and a fraction x, which goes
  // to the samplers. A history starting at point 250 begins at 2.5 s, so o = 2 and x = 0.5.
  int64_t o = static_cast<int64_t>(std::trunc(T0));
  double x = T0 - std::floor(T0);
  const bool customRange = ParamOn(ExportCustomRange);
  if (customRange)
  {
    const double p143 = Param(ExportStartTimeCode);
    const double p144 = Param(ExportEndTimeCode);
    x = p143 - std::floor(p143);
    // The start is limited by the history length still held in u, so this must come before u is
    // replaced by the end. In a 12 s history, a start of 3.25 and an end of 20 give o = 3, x =
    // 0.25 and u = 12. An end before the start collapses to u = o.
    o = std::min<int64_t>(u, Truncated(p143));
    u = std::clamp<int64_t>(Truncated(p144), o, std::max(o, u));
    // Must run before ReadResults, so that the summary describes the selected range.
    RecalculateCustomRange();
  }

  // Header.
  TextTable table = MakeTable(kDolbyColumns);
  // Date and time are taken once and repeated in the data rows, so those columns give the moment
  // of the export and do not advance with the timecode.
  const std::string date = CurrentDateText();
  const std::string time = CurrentTimeText();
  AddRow(table);
  SetCell(table, 0, "Vantrel Loudness Meter 2");
  AddRow(table);
  SetCell(table, 0, date);
  SetCell(table, 1, time);

  AnalysedFileFacts facts;
  if (FinishedAnalysis(facts))
  {
    std::vector<std::string> paths = facts.paths;
    DisplayPaths(paths);
    if (!paths.empty())
    {
      // With fewer paths than channels the last path is repeated, so both channels of one stereo
      // file name that file. The check for an empty list above keeps size() - 1 from wrapping
      // around.
      for (size_t k = 0; k < facts.channelNames.size(); ++k)
      {
        AddRow(table);
        SetCell(table, 0, "     " + facts.channelNames[k]);
        // Names are written with their control bytes escaped, as in every text report.
        SetCell(table, 1, EscapeControlBytes(paths[std::min(k, paths.size() - 1)]));
      }
    }
  }
  else
  {
    const std::vector<std::string> names =
        ChannelNamesForLayout(mMeter.Plug(), static_cast<ChannelLayoutId>(ParamInt(ChannelLayout)));
    for (size_t k = 0; k < names.size(); ++k)
    {
      AddRow(table);
      SetCell(table, 0, "     " + names[k]);
      SetCell(table, 1, "Channel " + std::to_string(k + 1));
    }
  }
  // One integer serves the header line, the peak count and the Peak warning, so all three refer to
  // the same threshold.
  const int peakThreshold = ParamInt(DolbyCsvWarning6Value1);
  AddRow(table);
  SetCell(table, 0, "Peak Count Threshold");
  SetCell(table, 1, std::to_string(peakThreshold));
  AddRow(table);
  SetCell(table, 0, "Log File Path");
  SetCell(table, 1, EscapeControlBytes(DisplayPath(mExportPath)));

  static constexpr const char* kGroup1 = "Infinite Dialogue Measurement Target Warning";
  static constexpr const char* kGroup2 = "Min and Max Short Term Dialogue Warning";
  static constexpr const char* kGroup3 = "Infinite Non-dialogue Measurement Target Warning";
  static constexpr const char* kGroup4 = "Integrated EBU R128 Measurement Target Warning";
  static constexpr const char* kGroup5 = "Loudness Range EBU R128 Warning";
  static constexpr const char* kGroup6 = "True Peak Value Warning";
  // Groups 1 and 2 belong to the dialogue variant and groups 4 and 5 to the EBU R128 variant,
  // while groups 3 and 6 apply to both. The row checks further down follow the same split.
  if (dialVariant)
  {
    WriteTargetWarningLine(table, kGroup1, DolbyCsvWarning1Enabled, DolbyCsvWarning1Value1, DolbyCsvWarning1Value2,
                           DolbyCsvWarning1Value3);
    WriteMinMaxWarningLine(table, kGroup2, DolbyCsvWarning2Enabled, DolbyCsvWarning2Value2, DolbyCsvWarning2Value1);
  }
  WriteTargetWarningLine(table, kGroup3, DolbyCsvWarning3Enabled, DolbyCsvWarning3Value1, DolbyCsvWarning3Value2,
                         DolbyCsvWarning3Value3);
  if (!dialVariant)
  {
    WriteTargetWarningLine(table, kGroup4, DolbyCsvWarning4Enabled, DolbyCsvWarning4Value1, DolbyCsvWarning4Value2,
                           DolbyCsvWarning4Value3);
    WriteMinMaxWarningLine(table, kGroup5, DolbyCsvWarning5Enabled, DolbyCsvWarning5Value1, -1);
  }
  WriteMinMaxWarningLine(table, kGroup6, DolbyCsvWarning6Enabled, DolbyCsvWarning6Value1, -1);

  // The first row stays blank as a separator and the second receives the column titles.
  AddRow(table);
  AddRow(table);
  static constexpr const char* kHeader[kDolbyColumns] = {
      "Timecode",
      "Date",
      "Time of Day",
      "Dialogue Present",
      "Infinite Dialogue (LKFS)",
      "Short Term Dialogue (LKFS)",
      "Infinite All",
      "Short Term All",
      "Integrated EBU R128 (LUFS)",
      "Short Term EBU R128 (LUFS)",
      "Loudness Range EBU R128 (LU)",
      "True Peak (dBTP)",
      "Peak Count",
      "LeqM",
      "Warnings",
  };
  for (int c = 0; c < kDolbyColumns; ++c)
    SetCell(table, c, kHeader[c]);

  // What the summary prints, and the extent of the block powers, read under the lock. The
  // custom range does not stay selected. The series are sampled and the rows formatted without
  // the lock: the histories never move and a reset waits for this read.
  const Results r = ReadResults();
  const int64_t blocks = mEngine.momentaryPowerHistory.Length();
  if (customRange)
    ClearCustomRangeSelection();
  // Opened while the lock is still held, so that no measurement reset can slip in between the
  // release and the start of the read.
  HistoryReadScope reading(mMeter);
  lock.Release();

  // Per-second series.
  const DialogueFrontEnd& dialogue = mEngine.dialogue;
  std::vector<uint8_t> flags;
  std::vector<float> infiniteDialogue, shortTermDialogue, infiniteAll, shortTerm, integrated, loudnessRange,
      truePeak;
  std::vector<int32_t> peakCount;
  // The second number of a sampler matches the history's values per second: 100 for 10 ms points,
  // 10 for 100 ms points. The third is the column's value for no measurement, which the row loop
  // and the warning checks must agree with.
  LogIntervalSampler{0.0, 100, 0.0}.SampleFlags(mEngine.speechHistory, flags, x, o, u);
  LogIntervalSampler{0.0, 10, -120.0}.SampleMaxOrFirst(dialogue.dialIntegratedHistory, infiniteDialogue, x, o, u,
                                                       false);
  // This column is sampled as power, so its empty value is 1e-12, the power that corresponds to
  // -120 dB. It becomes a level in the conversion loop below.
  LogIntervalSampler{1.0, 10, 1e-12}.SampleMaxOrFirst(dialogue.dialShortTermPowerHistory, shortTermDialogue, x, o,
                                                      u, false);
  LogIntervalSampler{1.5, 100, -120.0}.SampleMaxOrFirst(mEngine.shortTermHistory, shortTerm, x, o, u, false);
  LogIntervalSampler{1.0, 10, -120.0}.SampleMaxOrFirst(mEngine.integratedHistory, integrated, x, o, u, false);
  LogIntervalSampler{0.0, 10, 0.0}.SampleMaxOrFirst(mEngine.rangeHistory, loudnessRange, x, o, u, false);
  LogIntervalSampler{0.0, 100, 0.0}.CountAboveThreshold(mEngine.truePeakHistory, peakCount, x, o, u,
                                                        static_cast<double>(peakThreshold));
  // True peak passes true where the other columns pass false, because the log reports the maximum
  // of the second; a single value could miss a short peak.
  LogIntervalSampler{0.0, 100, -120.0}.SampleMaxOrFirst(mEngine.truePeakHistory, truePeak, x, o, u, true);

  // Short-term dialogue power to LKFS.
  LevelConverter converter;
  converter.SetLoudnessFloor(-120.0);
  converter.SetAmplitudeFloor(-120.0);
  for (float& v : shortTermDialogue)
    v = static_cast<float>(converter.PowerToDb(v));

  // The running mean of the gating-block powers above the absolute gate, from the first block.
  const FloatHistorySeries& blockPower = mEngine.momentaryPowerHistory;
  // Entries keep -120 until a block has passed the gate, so a silent opening reads as no
  // measurement. The max keeps a negative length from turning into a huge size.
  std::vector<float> runningMean(static_cast<size_t>(std::max<int64_t>(0, blocks)), -120.0f);
  {
    // The gate is converted to power once, so blocks are compared and summed as powers. Averaging
    // decibel values would give a different, wrong mean.
    const double gate = converter.DbToPower(-70.0);
    double sum = 0.0;
    int64_t counted = 0;
    for (int64_t l = 0; l < blocks; ++l)
    {
      const double power = blockPower.At(l);
      if (power > gate)
      {
        sum += power;
        ++counted;
      }
      // The first three entries stay at -120, since a 400 ms block advancing in 100 ms steps is
      // complete from the fourth on, though their powers still enter the sum. Two counted powers
      // of 0.001 and 0.003 average 0.002, about -27.0. A block below the gate repeats the mean so
      // far, and no relative gate is applied.
      if (counted > 0 && l >= 3)
        runningMean[static_cast<size_t>(l)] = static_cast<float>(10.0 * std::log10(sum / static_cast<double>(counted)));
    }
  }
  LogIntervalSampler{1.0, 10, -120.0}.SampleFirst(runningMean, infiniteAll, x, o, u);

  // Data rows: one per true-peak value.
  const int64_t timeOffset = ParamOn(BwfTimeReferenceFromFile) ? Truncated(Param(TimeCodeOffset)) : 0;
  // In group 2 Value2 is the maximum and Value1 the minimum, whereas in group 5 Value1 is the
  // maximum; the header calls pass them the same way.
  const int shortTermDlgMax = ParamInt(DolbyCsvWarning2Value2);
  const int shortTermDlgMin = ParamInt(DolbyCsvWarning2Value1);
  const int rangeMax = ParamInt(DolbyCsvWarning5Value1);
  for (size_t k = 0; k < truePeak.size(); ++k)
  {
    // The fills repeat the samplers' empty values, so a second missing from a shorter column is
    // treated as unmeasured and raises no level or range warning.
    const double vFlags = ValueAt(flags, k, 0.0);
    const double vInfDlg = ValueAt(infiniteDialogue, k, -120.0);
    const double vStDlg = ValueAt(shortTermDialogue, k, -120.0);
    const double vInfAll = ValueAt(infiniteAll, k, -120.0);
    const double vSt = ValueAt(shortTerm, k, -120.0);
    const double vInt = ValueAt(integrated, k, -120.0);
    const double vRange = ValueAt(loudnessRange, k, 0.0);
    const double vPeak = ValueAt(truePeak, k, -120.0);
    const double vCount = ValueAt(peakCount, k, 0.0);

    AddRow(table);
    SetCell(table, 0, SignedClockText(static_cast<int64_t>(k) + o + timeOffset) + ":00");
    SetCell(table, 1, date);
    SetCell(table, 2, time);
    if (dialVariant)
    {
      // The engine's 10 ms speech history holds one speech flag (1) per block, not which
      // dialogue channel carried the speech; a set flag reads as dialogue on every dialogue
      // channel, as a mono or stereo log reports it. Bytes with channel bits pass unchanged.
      uint8_t flagByte = static_cast<uint8_t>(vFlags);
      // The value 1 is also the centre bit, so without this step a plain speech flag would be
      // printed as C instead of all.
      if (flagByte == 1)
        flagByte = 7;
      SetRawCell(table, 3, DialoguePresentText(flagByte));
      SetCell(table, 4, OneDecimalText(vInfDlg));
      SetCell(table, 5, OneDecimalText(vStDlg));
      SetCell(table, 6, OneDecimalText(vInfAll));
      SetCell(table, 7, OneDecimalText(vSt));
      // Columns of the other variant get a text instead of staying empty, because a CSV row ends
      // at its first empty cell.
      for (int c = 8; c <= 10; ++c)
        SetCell(table, c, "NA");
    }
    else
    {
      for (int c = 3; c <= 5; ++c)
        SetCell(table, c, "NA");
      SetCell(table, 6, OneDecimalText(vInt));
      SetCell(table, 7, OneDecimalText(vSt));
      SetCell(table, 8, OneDecimalText(vInt));
      SetCell(table, 9, OneDecimalText(vSt));
      SetCell(table, 10, OneDecimalText(vRange));
    }
    SetCell(table, 11, OneDecimalText(vPeak));
    SetCell(table, 12, std::to_string(static_cast<int>(vCount)));
    // No LeqM value is produced; the single space keeps the cell from being empty, which would end
    // the row before the Warnings column.
    SetCell(table, 13, " ");

    std::vector<const char*> warnings;
    // The one-decimal value must exceed the threshold: at -2, a peak of -1.96 rounds to -2.0 and
    // does not warn, while -1.9 does. The result is appended after the variant's own warnings, so
    // Peak closes the list.
    const bool peak = ParamOn(DolbyCsvWarning6Enabled) && !NearlyEqual(vPeak, -120.0) &&
                      RoundToOneDecimal(vPeak) > static_cast<double>(peakThreshold);
    if (dialVariant)
    {
      if (IsOutsideTarget(vInfDlg, -120.0, DolbyCsvWarning1Enabled, DolbyCsvWarning1Value1, DolbyCsvWarning1Value2,
                          DolbyCsvWarning1Value3, true))
        warnings.push_back("Infinite Dlg");
      if (ParamOn(DolbyCsvWarning2Enabled) && !NearlyEqual(vStDlg, -120.0))
      {
        // Compared in whole LKFS with both limits allowed: with a maximum of -20, -19.6 rounds to
        // -20 and passes, while -19.4 rounds to -19 and warns.
        const double h = std::round(RoundToOneDecimal(vStDlg));
        if (h > shortTermDlgMax || h < shortTermDlgMin)
          warnings.push_back("Short Term Dlg");
      }
      if (IsOutsideTarget(vInfAll, -120.0, DolbyCsvWarning3Enabled, DolbyCsvWarning3Value1, DolbyCsvWarning3Value2,
                          DolbyCsvWarning3Value3, true))
        warnings.push_back("Infinite All");
    }
    else
    {
      if (IsOutsideTarget(vInfAll, -120.0, DolbyCsvWarning3Enabled, DolbyCsvWarning3Value1, DolbyCsvWarning3Value2,
                          DolbyCsvWarning3Value3, true))
        warnings.push_back("Infinite All");
      // Unlike the other target checks this one keeps one decimal, so a deviation of a few tenths
      // beyond the tolerance is enough to warn.
      if (IsOutsideTarget(vInt, -120.0, DolbyCsvWarning4Enabled, DolbyCsvWarning4Value1, DolbyCsvWarning4Value2,
                          DolbyCsvWarning4Value3, false))
        warnings.push_back("Integrated EBU R128");
      if (ParamOn(DolbyCsvWarning5Enabled) && !NearlyEqual(vRange, 0.0) &&
          RoundToOneDecimal(vRange) > static_cast<double>(rangeMax))
        warnings.push_back("Loudness Range");
    }
    if (peak)
      warnings.push_back("Peak");
    std::string list;
    for (const char* w : warnings)
    {
      if (!list.empty())
        list += ", ";
      list += w;
    }
    // The names are joined with commas, so the list is quoted to stay in one column and stored raw
    // because it is then already in CSV form.
    SetRawCell(table, 14, CsvQuotedField(list));
  }

  // Summary.
  AddRow(table);
  AddRow(table);
  auto summary = [&](const char* label, const std::string& value) {
    AddRow(table);
    SetCell(table, 0, label);
    SetCell(table, 1, value);
  };
  if (dialVariant)
  {
    // The last running mean stands for the overall level; without any blocks the list is empty and
    // back() would be undefined, hence the -120.
    const double overall = runningMean.empty() ? -120.0 : runningMean.back();
    summary("Measured Dialogue Loudness (Dialogue)", OneDecimalText(r[kReadoutDialIntegrated]) + " LKFS");
    summary("Measured Overall Loudness (No Dialogue)", OneDecimalText(overall) + " LKFS");
    summary("True peak", OneDecimalText(r[kReadoutTruePeakMax]) + " dBTP");
    // The share is cut, not rounded: 99.9 is reported as 99 percent.
    summary("Speech content", std::to_string(static_cast<int>(r.speechPercent)) + " percent");
  }
  else
  {
    summary("Measured Overall Loudness (No Dialogue)", OneDecimalText(r[kReadoutIntegrated]) + " LKFS");
    summary("Measured EBU R128 Loudness", OneDecimalText(r[kReadoutIntegrated]) + " LUFS");
    summary("Measured Loudness Range EBU R128", OneDecimalText(r[kReadoutLoudnessRange]) + " LU");
    summary("Max. Short Term Loudness", OneDecimalText(r[kReadoutShortTermMax]) + " LUFS");
    summary("Max. Momentary Loudness", OneDecimalText(r[kReadoutMomentaryMax]) + " LUFS");
    summary("True peak", OneDecimalText(r[kReadoutTruePeakMax]) + " dBTP");
  }

  // The file is written after the plug lock has been released, so a slow disk does not hold up
  // threads waiting for that lock. A failed write is the one case in which the export returns
  // false.
  if (!WriteOutput(TextTableToCsv(table)))
    return false;
  return true;
}
