// The plain-text report of the current measurement: product and version, when it was made, the
// analysed file (or the meter's channel configuration), the time range as time code, the preset
// and the loudness results. Written as a text file, copied to the clipboard and printed by the
// command-line tool.
#include <algorithm>
#include <string>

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

std::string ReportExporter::CreateTextSummary()
{
  using namespace ParameterIndex;
  // Read once, so that the recalculation below and the clearing at the end agree on whether a
  // range is in force.
  const bool customRange = ParamOn(ExportCustomRange);

  // History indices count 10 ms steps, so index 12345 becomes 123.45 seconds.
  double start = static_cast<double>(mEngine.historyStart10) / 100.0;
  double end = static_cast<double>(mEngine.HistoryLength10ms()) / 100.0;
  if (customRange)
  {
    // Has to run before ReadResults, which takes the selection's values while a selection is set.
    RecalculateCustomRange();
    // Here end is still the history's length. With 60 s of history, a range of 50 to 40 gives 50
    // to 50, and 70 to 90 gives 60 to 60, so the end never precedes the start or passes the
    // history.
    start = std::min(end, Param(ExportStartTimeCode));
    end = std::min(std::max(start, Param(ExportEndTimeCode)), end);
  }

  std::string text;
  text += "Vantrel Loudness Meter 2 - " + mMeter.GetVersionText() + "\n\n";
  text += CurrentTimeText() + " " + CurrentDateText() + "\n";
  text += "\n";

  AnalysedFileFacts facts;
  if (FinishedAnalysis(facts))
  {
    // A sample rate of zero gives a duration of 0 instead of a division by zero. The cast keeps
    // fractions: 72000 frames at 48000 Hz are 1.5 seconds.
    const double seconds = facts.sampleRate > 0 ? static_cast<double>(facts.frames) / facts.sampleRate : 0.0;
    text += "File Duration: " + FormatShortDuration(seconds) + "\n";
    text += "File Samplerate: " + std::to_string(facts.sampleRate) + "Hz\n";
    if (facts.bitsPerSample > 0)
      text += "File Bitrate: " + std::to_string(facts.bitsPerSample) + "\n\n";
    text += "Channel Size: " + std::to_string(facts.channels) + "\n";
    text += "\nChannel Layout:\n";
    std::vector<std::string> paths = facts.paths;
    DisplayPaths(paths);
    // Without this check, size() - 1 below would wrap around on an empty list and index outside
    // it.
    if (!paths.empty())
    {
      // There may be fewer paths than channels, and the last path then serves the rest: one
      // six-channel file is named six times, while with two paths a third channel repeats the
      // second.
      for (size_t i = 0; i < facts.channelNames.size(); ++i)
        text += "\n" + std::to_string(i + 1) + ". " + facts.channelNames[i] + ": " +
                EscapeControlBytes(paths[std::min(i, paths.size() - 1)]);
    }
  }
  else
  {
    const auto layout = static_cast<ChannelLayoutId>(ParamInt(ChannelLayout));
    text += "Channel Size: " + std::to_string(ChannelCountForLayout(mMeter.Plug(), layout)) + "\n";
    text += "\nChannel Layout:\n";
    const std::vector<std::string> names = ChannelNamesForLayout(mMeter.Plug(), layout);
    for (size_t i = 0; i < names.size(); ++i)
      text += "\n" + std::to_string(i + 1) + ". " + names[i];
  }
  text += "\n\n";

  // The offset shifts only the two printed times; the range that was measured stays the same.
  const double offset = Param(TimeCodeOffset);
  text += "Timecode Start: " + SecondsToTimecodeText(offset + start) + "\n";
  text += "Timecode End: " + SecondsToTimecodeText(offset + end) + "\n\n";
  text += "Preset Name: " + EscapeControlBytes(mMeter.GetExportModel().presetName) + "\n\n";

  for (const SummaryLine& line : SummaryLines(ReadResults()))
    text += line.label + " = " + line.value + "\n";

  // Comes after the result lines are built, because clearing sooner would make ReadResults fall
  // back to the live values.
  if (customRange)
    ClearCustomRangeSelection();
  return text;
}
