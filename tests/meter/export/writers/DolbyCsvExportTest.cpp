// The Dolby-style CSV log: the EBU log with warnings line by line (date and time masked), the
// warning header lines, the per-second warnings and peak counts across a level step, the DIAL
// variant's dialogue texts, the time-code offset, and a history shorter than one 100 ms block.
#include "meter/export/ExportTestSupport.h"

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;

const char* const kColumnHeader =
    "Timecode,Date,Time of Day,Dialogue Present,Infinite Dialogue (LKFS),Short Term Dialogue (LKFS),Infinite All,"
    "Short Term All,Integrated EBU R128 (LUFS),Short Term EBU R128 (LUFS),Loudness Range EBU R128 (LU),"
    "True Peak (dBTP),Peak Count,LeqM,Warnings";

class DolbyCsvExport : public ExportFixture
{
protected:
  // Exports the log and returns its lines with the export's date and time masked (the second
  // line and columns 1 and 2 of every data row).
  std::vector<std::string> ExportLog()
  {
    const std::string path = Export(kExportDolbyCsv);
    EXPECT_FALSE(path.empty());
    std::vector<std::string> lines = ReadCrLfLines(path);
    if (lines.size() < 2)
      return lines;
    MaskCsvField(lines[1], 0, DateRegex(), "<date>");
    MaskCsvField(lines[1], 1, TimeRegex(), "<time>");
    bool data = false;
    for (std::string& line : lines)
    {
      if (line.empty())
        data = false;
      else if (data)
      {
        MaskCsvField(line, 1, DateRegex(), "<date>");
        MaskCsvField(line, 2, TimeRegex(), "<time>");
      }
      else if (line == kColumnHeader)
        data = true;
    }
    return lines;
  }

  static std::vector<std::string> DataRows(const std::vector<std::string>& lines)
  {
    std::vector<std::string> rows;
    auto it = std::find(lines.begin(), lines.end(), kColumnHeader);
    EXPECT_NE(it, lines.end());
    for (++it; it < lines.end() && !it->empty(); ++it)
      rows.push_back(*it);
    return rows;
  }
};

TEST_F(DolbyCsvExport, EbuLogWithWarningsReadsLineByLine)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{10.0, -23.0}}));
  SetParam(DolbyCsvWarning4Enabled, 1);  // integrated target -24 +- 0.5: -23.0 is outside
  SetParam(DolbyCsvWarning5Enabled, 1);  // loudness range above 0: a range of exactly 0 never warns
  SetParam(DolbyCsvWarning5Value1, 0);
  SetParam(DolbyCsvWarning6Enabled, 1);  // true peak above -25 dBTP
  SetParam(DolbyCsvWarning6Value1, -25);
  SetParam(DolbyCsvWarning1Enabled, 1);  // a DIAL group: not part of the EBU log
  const std::vector<std::string> lines = ExportLog();
  const std::string logPath = folder + "/report.csv";

  std::vector<std::string> expected = {
      "Vantrel Loudness Meter 2",
      "<date>,<time>",
      "     L,Channel 1",
      "     R,Channel 2",
      "Peak Count Threshold,-25",
      "Log File Path," + logPath,
      "Integrated EBU R128 Measurement Target Warning,Target,-24,Tolerance Plus,0.5,Tolerance Minus,0.5",
      "Loudness Range EBU R128 Warning,Max,0",
      "True Peak Value Warning,Max,-25",
      "",
      kColumnHeader,
  };
  // The integrated and short-term columns take the value one and one and a half seconds before
  // the row's time; from row 5 on both windows are full.
  for (int k = 5; k < 10; ++k)
  {
    char row[160];
    std::snprintf(row, sizeof(row),
                  "00:00:%02i:00,<date>,<time>,NA,NA,NA,-23.0,-23.0,-23.0,-23.0,0.0,-23.0,100, ,"
                  "\"Integrated EBU R128, Peak\"",
                  k);
    expected.push_back(row);
  }
  // The row of the tenth second has no true-peak point left: silence, which never peaks.
  expected.push_back("00:00:10:00,<date>,<time>,NA,NA,NA,-23.0,-23.0,-23.0,-23.0,0.0,-120.0,0, ,"
                     "\"Integrated EBU R128\"");
  for (const char* tail : {"", "", "Measured Overall Loudness (No Dialogue),-23.0 LKFS",
                           "Measured EBU R128 Loudness,-23.0 LUFS", "Measured Loudness Range EBU R128,0.0 LU",
                           "Max. Short Term Loudness,-23.0 LUFS", "Max. Momentary Loudness,-23.0 LUFS",
                           "True peak,-23.0 dBTP"})
    expected.push_back(tail);

  // Rows 0-4 depend on how the windows fill; they are checked below for their shape.
  ASSERT_EQ(lines.size(), expected.size() + 5);
  std::vector<std::string> settled(lines.begin(), lines.begin() + 11);
  settled.insert(settled.end(), lines.begin() + 16, lines.end());
  ExpectLines(settled, expected);
  for (size_t i = 11; i < 16; ++i)
  {
    const std::vector<std::string> f = CsvFields(lines[i]);
    ASSERT_EQ(f.size(), 15u) << lines[i];
    EXPECT_EQ(f[0], "00:00:0" + std::to_string(i - 11) + ":00");
    EXPECT_EQ(f[11], "-23.0");
    EXPECT_EQ(f[13], " ");
    EXPECT_TRUE(f[14] == "\"Integrated EBU R128, Peak\"" || f[14] == "\"Peak\"") << f[14];
  }
  EXPECT_EQ(CsvFields(lines[11])[8], "-120.0");  // nothing integrated one second before 0 s
}

TEST_F(DolbyCsvExport, PeakWarningsAndCountsFollowTheLevelStep)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{6.0, -23.0}, {4.5, -13.0}}));
  SetParam(DolbyCsvWarning6Enabled, 1);
  SetParam(DolbyCsvWarning6Value1, -20);
  const std::vector<std::string> lines = ExportLog();
  // No target group enabled but the peak: its header line only.
  EXPECT_EQ(lines[5], "Log File Path," + folder + "/report.csv");
  EXPECT_EQ(lines[6], "True Peak Value Warning,Max,-20");
  EXPECT_EQ(lines[7], "");
  const std::vector<std::string> rows = DataRows(lines);
  ASSERT_EQ(rows.size(), 11u);
  for (size_t k = 0; k < rows.size(); ++k)
  {
    const std::vector<std::string> f = CsvFields(rows[k]);
    ASSERT_EQ(f.size(), 15u) << rows[k];
    const bool loud = k >= 6;
    EXPECT_EQ(f[11], loud ? "-13.0" : "-23.0") << k;
    // Points above -20 dBTP per second; the last second holds half a second of history.
    EXPECT_EQ(f[12], !loud ? "0" : k == 10 ? "50" : "100") << k;
    EXPECT_EQ(f[14], loud ? "\"Peak\"" : "\"\"") << k;
  }
}

TEST_F(DolbyCsvExport, QuietLogHasNoWarningLinesAndSilenceNeverPeaks)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{3.0, -300.0}}));  // silence
  SetParam(DolbyCsvWarning6Enabled, 1);
  SetParam(DolbyCsvWarning6Value1, -60);
  SetParam(DolbyCsvWarning6Enabled, 0);
  std::vector<std::string> lines = ExportLog();
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], kColumnHeader);
  SetParam(DolbyCsvWarning6Enabled, 1);
  for (const std::string& row : DataRows(ExportLog()))
  {
    EXPECT_EQ(CsvFields(row)[11], "-120.0") << row;
    EXPECT_EQ(CsvFields(row)[14], "\"\"") << row;
  }
}

TEST_F(DolbyCsvExport, DialLogShowsDialogueChannelsAndItsSummary)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{5.0, -23.0}}));
  {
    // Dialogue-channel flags of seconds 1..4 (bit 2 left, 4 right, 1 centre).
    PlugMutexLock lock(meter->GetMutex());
    ByteHistorySeries& flags = meter->GetEngine().speechHistory;
    flags.Set(100, 7);
    flags.Set(200, 1);  // the engine's own speech flag: dialogue on every channel
    flags.Set(300, 3);
    flags.Set(400, 6);
  }
  SetParam(DialReadouts, 1);
  SetParam(DolbyCsvWarning1Enabled, 1);
  SetParam(DolbyCsvWarning2Enabled, 1);
  SetParam(DolbyCsvWarning3Enabled, 1);
  SetParam(DolbyCsvWarning3Value2, 0);   // no tolerance above the -24 target
  SetParam(DolbyCsvWarning4Enabled, 1);  // an EBU group: not part of the DIAL log
  SetParam(BwfTimeReferenceFromFile, 1);
  SetParam(TimeCodeOffset, 3600.75);
  const std::vector<std::string> lines = ExportLog();
  ExpectLines(std::vector<std::string>(lines.begin() + 6, lines.begin() + 11),
              {
                  "Infinite Dialogue Measurement Target Warning,Target,-24,Tolerance Plus,1,Tolerance Minus,1",
                  "Min and Max Short Term Dialogue Warning,Min,-27,Max,-21",
                  "Infinite Non-dialogue Measurement Target Warning,Target,-24,Tolerance Plus,0,Tolerance Minus,1",
                  "",
                  kColumnHeader,
              });
  const std::vector<std::string> rows = DataRows(lines);
  ASSERT_EQ(rows.size(), 6u);
  const char* presence[] = {"none", "all", "all", "\"L, C\"", "\"L, R\"", "none"};
  for (size_t k = 0; k < rows.size(); ++k)
  {
    const std::vector<std::string> f = CsvFields(rows[k]);
    ASSERT_EQ(f.size(), 15u) << rows[k];
    EXPECT_EQ(f[0], "01:00:0" + std::to_string(k) + ":00") << "whole seconds of the offset are added";
    EXPECT_EQ(f[3], presence[k]) << k;
    EXPECT_EQ(f[4], "-120.0");  // a tone is not dialogue
    EXPECT_EQ(f[8] + f[9] + f[10], "NANANA");
  }
  // Infinite All reads -23.0 once measured (one second back): above -24 + 0.
  EXPECT_EQ(CsvFields(rows[3])[6], "-23.0");
  EXPECT_EQ(CsvFields(rows[3])[14], "\"Infinite All\"");
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  ExpectLines(tail, {"Measured Dialogue Loudness (Dialogue),-120.0 LKFS",
                     "Measured Overall Loudness (No Dialogue),-23.0 LKFS", "True peak,-23.0 dBTP",
                     "Speech content,0 percent"});
}

TEST_F(DolbyCsvExport, HistoryShorterThanOneBlockIsWrittenSafely)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{0.05, -23.0}}));
  ASSERT_EQ(meter->GetEngine().HistoryLength100ms(), 0);
  for (int dial : {0, 1})
  {
    SetParam(DialReadouts, dial);
    const std::vector<std::string> rows = DataRows(ExportLog());
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string> f = CsvFields(rows[0]);
    ASSERT_EQ(f.size(), 15u) << rows[0];
    EXPECT_EQ(f[6], "-120.0");
    EXPECT_EQ(f[11], "-23.0");
  }
}

TEST_F(DolbyCsvExport, CustomRangeLogsItsSecondsOnly)
{
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{8.0, -23.0}}));
  SetParam(ExportCustomRange, 1);
  SetParam(ExportStartTimeCode, 2.0);
  SetParam(ExportEndTimeCode, 5.0);
  const std::vector<std::string> rows = DataRows(ExportLog());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(CsvFields(rows.front())[0], "00:00:02:00");
  EXPECT_EQ(CsvFields(rows.back())[0], "00:00:05:00");
  EXPECT_FALSE(meter->GetRecalculate().HasSelection());
}

}  // namespace
