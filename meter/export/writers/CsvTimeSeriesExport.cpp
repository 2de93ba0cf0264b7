// The CSV time-series export: a header block (product, date and time, time-code range, preset,
// summary results, analysed file or channel configuration) followed by momentary loudness,
// short-term loudness, dynamics and true peak at the chosen interval.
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
#include "meter/engine/LoudnessEngine.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/core/ExportTextHelpers.h"

namespace
{
// Only columns 0-5 of the CSV table ever hold text; a row ends at its first empty cell, so
// further empty columns would not change a byte of the file.
constexpr int kCsvColumns = 6;

double CsvIntervalSeconds(int index)
{
  static constexpr double kIntervals[8] = {0.1, 0.4, 1.0, 3.0, 5.0, 10.0, 30.0, 60.0};
  return index >= 0 && index < 8 ? kIntervals[index] : 1.0;
}

// Value i of R values taken from the P stored points from s on: the point at s + floor(i x step)
// while step <= 1, else the maximum of the points of the span [i x step, i x step + step), visited
// at s + floor(a + k x step / m) for the m integer positions of the span. Never reads outside
// s .. s + P - 1.
void SampleSpans(const FloatHistorySeries& series, int64_t s, int64_t P, int64_t R, std::vector<float>& out)
{
  const double step = static_cast<double>(P) / static_cast<double>(R);
  const int64_t lastUsable = s + P - 1;
  for (int64_t i = 0; i < R; ++i)
  {
    const double a = static_cast<double>(i) * step;
    if (step <= 1.0)
    {
      const int64_t index = std::min(lastUsable, s + static_cast<int64_t>(std::floor(a)));
      out[static_cast<size_t>(i)] = series.At(index);
      continue;
    }
    const int64_t spanEnd = std::min(lastUsable + 1, s + static_cast<int64_t>(std::floor(a + step)));
    const int64_t m = static_cast<int64_t>(std::floor(a + step)) - static_cast<int64_t>(std::floor(a));
    float maximum = -3.4028235e38f;
    for (int64_t k = 0;; ++k)
    {
      const int64_t index = s + static_cast<int64_t>(std::floor(a + static_cast<double>(k) * step / m));
      if (index >= spanEnd)
        break;
      maximum = std::max(maximum, series.At(index));
    }
    out[static_cast<size_t>(i)] = maximum;
  }
}
}  // namespace

bool ReportExporter::ExportCSV()
{
  using namespace ParameterIndex;
  PlugMutexLock lock(mMeter.GetMutex());

  // Extent of the export, in seconds and in 10 ms points.
  const int64_t N = mEngine.HistoryLength10ms();
  const int64_t historyStart = mEngine.historyStart10;
  double u = static_cast<double>(N) / 100.0;
  double o = static_cast<double>(historyStart) / 100.0;
  int64_t s = historyStart;
  int64_t P = N - historyStart;
  const bool customRange = ParamOn(ExportCustomRange);
  if (customRange)
  {
    o = std::min(u, Param(ExportStartTimeCode));
    u = std::min(std::max(Param(ExportEndTimeCode), o), u);
    const int64_t X = SecondsToIndex10(Param(ExportStartTimeCode));
    const int64_t Y = SecondsToIndex10(Param(ExportEndTimeCode));
    s = std::max<int64_t>(0, std::min(std::max(X, historyStart), N - 1));
    const int64_t e = Y >= 0 ? std::min(Y, N - 1) : N - 1;
    P = std::max<int64_t>(0, e - s + 1);
    RecalculateCustomRange();
  }

  // Interval and row count.
  const double t = CsvIntervalSeconds(ParamInt(CsvTimeIntervalIndex));
  const double rows = std::trunc((std::trunc(u - o) + 1.0) / t);
  const int64_t R = rows > 0.0 ? static_cast<int64_t>(rows) : 0;

  // Header block.
  TextTable table = MakeTable(kCsvColumns);
  auto row = [&](const std::string& label, const std::string& value) {
    AddRow(table);
    SetCell(table, 0, label);
    SetCell(table, 1, value);
  };
  auto blank = [&]() { AddRow(table); };
  row("Vantrel Loudness Meter 2", mMeter.GetVersionText());
  blank();
  row("Date", CurrentDateText());
  row("Time", CurrentTimeText());
  blank();
  const double offset = Param(TimeCodeOffset);
  row("Timecode Start", SecondsToTimecodeText(offset + o));
  row("Timecode End", SecondsToTimecodeText(offset + u));
  blank();
  // Names are written with their control bytes escaped: a line break or a lone CR in a name
  // would give a line-by-line reader a row of the name's making.
  row("Preset Name", EscapeControlBytes(mMeter.GetExportModel().presetName));
  blank();

  // Results block.
  for (const SummaryLine& line : SummaryLines(ReadResults()))
    row(line.label, line.value);
  blank();

  // Source block.
  AnalysedFileFacts facts;
  if (FinishedAnalysis(facts))
  {
    const double seconds = facts.sampleRate > 0 ? static_cast<double>(facts.frames) / facts.sampleRate : 0.0;
    row("File Duration", FormatShortDuration(seconds));
    row("File Samplerate", std::to_string(facts.sampleRate) + "Hz");
    if (facts.bitsPerSample > 0)
      row("File Bitrate", std::to_string(facts.bitsPerSample));
    blank();
    row("Channel Size", std::to_string(facts.channels));
    row("Channel Layout", std::string());
    std::vector<std::string> paths = facts.paths;
    DisplayPaths(paths);
    if (!paths.empty())
    {
      for (size_t i = 0; i < facts.channelNames.size(); ++i)
        row(facts.channelNames[i], EscapeControlBytes(paths[std::min(i, paths.size() - 1)]));
    }
  }
  else
  {
    const std::vector<std::string> names =
        ChannelNamesForLayout(mMeter.Plug(), static_cast<ChannelLayoutId>(ParamInt(ChannelLayout)));
    row("Channel Size", std::to_string(names.size()));
    row("Channel Layout", std::string());
    for (const std::string& name : names)
      row(name, std::string());
  }

  // Time series.
  blank();
  AddRow(table);
  static constexpr const char* kHeader[6] = {"Transport Time",      "System Time",   "Momentary Loudness",
                                             "Short Term Loudness", "Dynamic Range", "True Peak"};
  for (int c = 0; c < 6; ++c)
    SetCell(table, c, kHeader[c]);

  const FloatHistorySeries* sources[4] = {&mEngine.momentaryHistory, &mEngine.shortTermHistory,
                                          &mEngine.psrHistory, &mEngine.truePeakHistory};
  bool sampled[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k)
    sampled[k] = P > 0 && R > 0 && sources[k]->Length() >= s + P;
  const double timeOfDayStart = mMeter.GetTransport().startTimeOfDay;

  // The custom range does not stay selected. The series are sampled and the rows formatted
  // without the lock: the histories never move and a reset waits for this read.
  if (customRange)
    ClearCustomRangeSelection();
  HistoryReadScope reading(mMeter);
  lock.Release();

  std::vector<std::vector<float>> values(4, std::vector<float>(static_cast<size_t>(R), 0.0f));
  for (int k = 0; k < 4; ++k)
  {
    if (sampled[k])
      SampleSpans(*sources[k], s, P, R, values[static_cast<size_t>(k)]);
  }
  for (int64_t i = 0; i < R; ++i)
  {
    const double at = static_cast<double>(i) * t;
    AddRow(table);
    SetCell(table, 0, SecondsToTimecodeText(o + at));
    SetCell(table, 1, SignedClockText(static_cast<int64_t>(std::trunc(timeOfDayStart + at))));
    for (int k = 0; k < 4; ++k)
      SetCell(table, 2 + k, OneDecimalText(values[static_cast<size_t>(k)][static_cast<size_t>(i)]));
  }

  if (!WriteOutput(TextTableToCsv(table)))
    return false;
  return true;
}
