// The text tables and writers: CSV fields quoted when they hold a separator, a quote or a line
// break; rows ending at their first empty cell; CR LF line ends; failed writes reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "meter/export/writers/TextTable.h"
#include "support/TestEnv.h"

namespace {

TEST(CsvField, QuotesOnlyWhatNeedsQuoting)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", ""},
      {"-23.0 LUFS", "-23.0 LUFS"},
      {"/media/show, part 1/mix.wav", "\"/media/show, part 1/mix.wav\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"\"", "\"\"\"\""},
  };
  for (const auto& [value, field] : cases)
    EXPECT_EQ(CsvField(value), field) << value;
  EXPECT_EQ(CsvQuotedField(""), "\"\"");
  EXPECT_EQ(CsvQuotedField("L, R"), "\"L, R\"");
}

TEST(TextTable, RowsStopAtTheFirstEmptyCellAndEndWithCrLf)
{
  TextTable table = CSVExport::MakeTable(4);
  CSVExport::AddRow(table);
  CSVExport::SetCell(table, 0, "Preset Name");
  CSVExport::SetCell(table, 1, "");                  // empty preset: the row ends after the label
  CSVExport::SetCell(table, 2, "not written");
  CSVExport::AddRow(table);                          // a blank row
  CSVExport::AddRow(table);
  CSVExport::SetCell(table, 0, "a");
  CSVExport::SetCell(table, 1, "b,c");
  CSVExport::SetCell(table, 2, " ");
  CSVExport::SetRawCell(table, 3, CsvQuotedField(""));
  CSVExport::SetCell(table, 7, "outside");           // ignored
  EXPECT_EQ(TextTableToCsv(table), "Preset Name\r\n\r\na,\"b,c\", ,\"\"\r\n");

  TextTable none;
  CSVExport::SetCell(none, 0, "x");  // no columns: nothing happens
  EXPECT_EQ(TextTableToCsv(none), "");
  EXPECT_EQ(WithCrLf("a\nb\n\n"), "a\r\nb\r\n\r\n");
}

TEST(TextTable, WritersReportWhetherTheFileWasWritten)
{
  const std::string dir = vtrtest::MakeTempDir("table");
  TextTable table = CSVExport::MakeTable(2);
  CSVExport::AddRow(table);
  CSVExport::SetCell(table, 0, "x");
  ASSERT_TRUE(WriteTextTable(dir + "/t.csv", table));
  ASSERT_TRUE(WriteTextFile(dir + "/t.txt", "one\ntwo\n"));
  std::ifstream in(dir + "/t.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");

  EXPECT_FALSE(WriteTextTable(dir + "/missing/t.csv", table));
  EXPECT_FALSE(WriteTextFile(dir + "/missing/t.txt", "x"));
  EXPECT_FALSE(WriteTextFile("", "x"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  // Nothing but the two reports is left in the folder (no temporary files).
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
    ++files;
  EXPECT_EQ(files, 2u);
}

}  // namespace
