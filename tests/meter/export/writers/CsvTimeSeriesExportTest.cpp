// The CSV time-series export: the header block line by line (date and time masked), the data
// rows at two intervals (each row the maximum of its span of stored points), short histories
// whose rows repeat points, an empty history, the system-time column across midnight, a custom
// range, and cells with commas.
#include "VantrelVersion.h"
#include "meter/export/ExportTestSupport.h"

#include <cmath>

#include "meter/engine/LoudnessEngine.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;

// 10.5 s of a stereo 1 kHz sine at -23 dBFS: -23.0 LUFS once the windows are full.
const vtrtest::Signal& Programme()
{
  static const vtrtest::Signal s = vtrtest::ToneSequence(kRate, 2, 1000.0, {{10.5, -23.0}});
  return s;
}

class CsvExport : public ExportFixture
{
protected:
  // Exports at the interval index and returns the lines with date and time masked.
  std::vector<std::string> ExportAt(int intervalIndex)
  {
    SetParam(CsvTimeIntervalIndex, intervalIndex);
    const std::string path = Export(kExportCsv);
    EXPECT_FALSE(path.empty());
    std::vector<std::string> lines = ReadCrLfLines(path);
    if (lines.size() > 3)
    {
      MaskCsvField(lines[2], 1, DateRegex(), "<date>");
      MaskCsvField(lines[3], 1, TimeRegex(), "<time>");
    }
    return lines;
  }

  // The data rows: the lines after the column header.
  static std::vector<std::string> DataRows(const std::vector<std::string>& lines)
  {
    auto header = std::find(lines.begin(), lines.end(),
                            "Transport Time,System Time,Momentary Loudness,Short Term Loudness,Dynamic Range,True Peak");
    EXPECT_NE(header, lines.end());
    return header == lines.end() ? std::vector<std::string>() : std::vector<std::string>(header + 1, lines.end());
  }

  // The maximum of the stored points [from, to) of a series, as the report prints it.
  static std::string SpanMaximum(const FloatHistorySeries& series, int64_t from, int64_t to)
  {
    float m = -3.4e38f;
    for (int64_t i = from; i < to; ++i)
      m = std::max(m, series.At(i));
    return OneDecimal(m);
  }
  static std::string OneDecimal(double x)
  {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", std::round(x * 10.0) / 10.0);
    return text;
  }

  // Every data row's four values are the maxima of its span of the stored points.
  void ExpectSpanMaxima(const std::vector<std::string>& rows, double intervalSeconds)
  {
    LoudnessEngine& e = meter->GetEngine();
    const int64_t points = e.HistoryLength10ms();
    const int64_t count = static_cast<int64_t>(rows.size());
    const double step = static_cast<double>(points) / static_cast<double>(count);
    ASSERT_GT(step, 1.0);
    for (int64_t i = 0; i < count; ++i)
    {
      const int64_t from = static_cast<int64_t>(std::floor(i * step));
      const int64_t to = std::min(points, static_cast<int64_t>(std::floor(i * step + step)));
      const std::vector<std::string> f = CsvFields(rows[static_cast<size_t>(i)]);
      ASSERT_EQ(f.size(), 6u) << rows[static_cast<size_t>(i)];
      char transport[32];
      const double at = i * intervalSeconds;
      const int ms = static_cast<int>(std::floor(at * 1000.0 + 1e-6));
      std::snprintf(transport, sizeof(transport), "00:00:%02i:%03i", ms / 1000, ms % 1000);
      EXPECT_EQ(f[0], transport) << i;
      EXPECT_EQ(f[2], SpanMaximum(e.momentaryHistory, from, to)) << i;
      EXPECT_EQ(f[3], SpanMaximum(e.shortTermHistory, from, to)) << i;
      EXPECT_EQ(f[4], SpanMaximum(e.psrHistory, from, to)) << i;
      EXPECT_EQ(f[5], SpanMaximum(e.truePeakHistory, from, to)) << i;
    }
  }
};

TEST_F(CsvExport, OneSecondIntervalReadsLineByLine)
{
  Feed(*meter, Programme());
  meter->GetTransport().startTimeOfDay = 12 * 3600;
  meter->GetExportModel().presetName = "EBU R128";
  const std::vector<std::string> lines = ExportAt(2);
  const std::vector<std::string> header(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), 25));
  ExpectLines(header, {
                          std::string("Vantrel Loudness Meter 2,V") + std::string(kPlugVersionText),
                          "",
                          "Date,<date>",
                          "Time,<time>",
                          "",
                          "Timecode Start,00:00:00:000",
                          "Timecode End,00:00:10:500",
                          "",
                          "Preset Name,EBU R128",
                          "",
                          "Integrated,-23.0 LUFS",
                          "Loudness Range,0.0 LU",
                          "Average Dynamics (PLR),0.0 LU",
                          "Momentary Max,-23.0 LUFS",
                          "Short Term Max,-23.0 LUFS",
                          "True Peak Max,-23.0 dBTP",
                          "",
                          "Channel Size,2",
                          "Channel Layout",
                          "L",
                          "R",
                          "",
                          "Transport Time,System Time,Momentary Loudness,Short Term Loudness,Dynamic Range,True Peak",
                          "00:00:00:000,12:00:00,-23.0,-28.0,1.0,-23.0",
                          "00:00:01:000,12:00:01,-23.0,-25.0,3.0,-23.0",
                      });
  // 10.5 s of history from 0 at 1 s: truncation of 10.5 plus one = 11 rows; once the windows
  // are full every row reads the tone.
  const std::vector<std::string> rows = DataRows(lines);
  ASSERT_EQ(rows.size(), 11u);
  for (size_t i = 4; i < rows.size(); ++i)
  {
    char expected[96];
    std::snprintf(expected, sizeof(expected), "00:00:%02zu:000,12:00:%02zu,-23.0,-23.0,0.0,-23.0", i, i);
    EXPECT_EQ(rows[i], expected);
  }
  ExpectSpanMaxima(rows, 1.0);
}

TEST_F(CsvExport, FourHundredMillisecondIntervalTakesSpanMaxima)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{4.0, -23.0}, {6.5, -13.0}}));
  const std::vector<std::string> rows = DataRows(ExportAt(1));
  // truncation(11 / 0.4) = 27 rows, 0.4 s apart.
  ASSERT_EQ(rows.size(), 27u);
  EXPECT_EQ(CsvFields(rows.back())[0], "00:00:10:400");
  ExpectSpanMaxima(rows, 0.4);
  // The row whose span crosses the level step carries the louder level.
  EXPECT_EQ(CsvFields(rows[9])[5], "-23.0");   // points 350 .. 388
  EXPECT_EQ(CsvFields(rows[10])[5], "-13.0");  // points 388 .. 427 cross the step at 400
}

TEST_F(CsvExport, ShortAndEmptyHistoriesGiveRowsWithoutReadingPastTheEnd)
{
  // No measured point: truncation(1 / t) rows of zeros (10 at 100 ms, none at 3 s).
  std::vector<std::string> rows = DataRows(ExportAt(0));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[9].substr(0, 13), "00:00:00:900,");
  EXPECT_EQ(rows[9].substr(22), "0.0,0.0,0.0,0.0");
  EXPECT_TRUE(DataRows(ExportAt(3)).empty());

  // 50 ms of history (5 points) in 10 rows: neighbouring rows repeat the same stored point.
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{0.05, -23.0}}));
  const FloatHistorySeries& tp = meter->GetEngine().truePeakHistory;
  ASSERT_EQ(meter->GetEngine().HistoryLength10ms(), 5);
  rows = DataRows(ExportAt(0));
  ASSERT_EQ(rows.size(), 10u);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(CsvFields(rows[i])[5], OneDecimal(tp.At(static_cast<int64_t>(i / 2)))) << i;
}

TEST_F(CsvExport, SystemTimeRunsPastMidnightAndCustomRangeSelectsRows)
{
  Feed(*meter, Programme());
  meter->GetTransport().startTimeOfDay = 86397;
  std::vector<std::string> rows = DataRows(ExportAt(2));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(CsvFields(rows[2])[1], "23:59:59");
  EXPECT_EQ(CsvFields(rows[3])[1], "24:00:00");
  EXPECT_EQ(CsvFields(rows[10])[1], "24:00:07");

  SetParam(ExportCustomRange, 1);
  SetParam(ExportStartTimeCode, 4.0);
  SetParam(ExportEndTimeCode, 8.0);
  SetParam(TimeCodeOffset, 60.0);
  const std::vector<std::string> lines = ExportAt(2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Timecode Start,00:01:04:000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Timecode End,00:01:08:000"), lines.end());
  rows = DataRows(lines);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front(), "00:00:04:000,23:59:57,-23.0,-23.0,0.0,-23.0");
  EXPECT_EQ(rows.back(), "00:00:08:000,24:00:01,-23.0,-23.0,0.0,-23.0");
  EXPECT_FALSE(meter->GetRecalculate().HasSelection());
}

TEST_F(CsvExport, CellsWithCommasAndQuotesStayOneField)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{1.0, -23.0}}));
  meter->GetExportModel().presetName = "Broadcast, \"loud\"";
  analysis.finished = true;
  analysis.facts.paths = {"/media/show, part 1/mix.wav"};
  analysis.facts.channelNames = {"L", "R"};
  analysis.facts.sampleRate = 44100;
  analysis.facts.channels = 2;
  analysis.facts.frames = 44100 * 61;
  analysis.facts.bitsPerSample = 16;
  const std::vector<std::string> lines = ExportAt(2);
  for (const char* line : {"Preset Name,\"Broadcast, \"\"loud\"\"\"", "File Duration,1m 1s",
                           "File Samplerate,44100Hz", "File Bitrate,16", "Channel Size,2", "Channel Layout",
                           "L,\"/media/show, part 1/mix.wav\"", "R,\"/media/show, part 1/mix.wav\""})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  for (const std::string& line : lines)
    EXPECT_LE(CsvFields(line).size(), 6u) << line;
}

}  // namespace
