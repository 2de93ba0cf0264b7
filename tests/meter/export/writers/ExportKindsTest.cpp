// The export kinds' table: one row per kind with its menu text, vtr2 word, extension, page
// renderer and failure notice; the EXPORT FILE FORMAT menu lists the rows; every row's writer
// writes a file of its extension.
#include "meter/export/ExportTestSupport.h"

#include <filesystem>

#include "meter/export/controls/ExportFileTypeMenu.h"
#include "meter/export/writers/ExportKinds.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;

TEST(ExportKindsTable, OneRowPerKindInMenuOrder)
{
  struct Expected
  {
    int id;
    std::string menuText, typeWord, extension;
    bool pageRenderer;
    ExportFailureNotice notice;
  };
  using N = ExportFailureNotice;
  const std::vector<Expected> expected = {
      {kExportPdf, "PDF", "PDF", "pdf", true, N::kImageError},
      {kExportPng, "PNG", "PNG", "png", true, N::kImageError},
      {kExportSvg, "SVG", "SVG", "svg", true, N::kImageError},
      {kExportCsv, "CSV", "CSV", "csv", false, N::kNone},
      {kExportDolbyCsv, "DOLBY CSV", "DOLBY_CSV", "csv", false, N::kNone},
      {kExportGraphMemory, "GRAPH MEMORY", "GRAPH_MEMORY", "vtrs", false, N::kCannotSave},
      {kExportTextSummary, "TEXT SUMMARY", "TEXT_SUMMARY", "txt", false, N::kCannotSave},
  };
  const auto rows = ExportKindTable();
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i)
  {
    const ExportKindRow& row = rows[i];
    EXPECT_EQ(row.id, expected[i].id) << i;
    EXPECT_EQ(row.menuText, expected[i].menuText) << i;
    EXPECT_EQ(row.typeWord, expected[i].typeWord) << i;
    EXPECT_EQ(row.extension, expected[i].extension) << i;
    EXPECT_EQ(row.pageRenderer, expected[i].pageRenderer) << i;
    EXPECT_EQ(row.failureNotice, expected[i].notice) << i;
    EXPECT_NE(row.write, nullptr) << i;
    EXPECT_EQ(row.rewrittenWhenRenamed, row.id == kExportDolbyCsv) << i;
    EXPECT_EQ(FindExportKind(row.id), &row) << i;
    EXPECT_EQ(FindExportKindByTypeWord(row.typeWord), &row) << i;
  }
  // Every ExportKind has its row; -1 and values past the kinds have none.
  for (int id = 0; id < kExportKindCount; ++id)
    EXPECT_NE(FindExportKind(id), nullptr) << id;
  for (int id : {int{kExportNone}, int{kExportKindCount}, 1000})
    EXPECT_EQ(FindExportKind(id), nullptr) << id;
  EXPECT_EQ(FindExportKindByTypeWord("png"), nullptr);
  EXPECT_EQ(FindExportKindByTypeWord(""), nullptr);
}

TEST(ExportKindsTable, TheMenuListsTheRows)
{
  ExportFileTypeDropDownMenu menu(nullptr, Rect(0, 0, 280, 30));
  EXPECT_EQ(menu.ParamIdx(), ExportFileType);
  EXPECT_EQ(menu.GetLook().Title, "FILE FORMAT");
  const std::vector<DropDownMenuItem>& items = menu.GetItems();
  ASSERT_FALSE(items.empty());
  EXPECT_TRUE(items[0].IsGroup());
  EXPECT_EQ(items[0].Label, "EXPORT FILE FORMAT");
  std::vector<std::pair<int, std::string>> listed;
  for (const DropDownMenuItem& item : items)
    if (!item.IsGroup())
      listed.emplace_back(item.Id, item.Label);
  EXPECT_EQ(listed, (std::vector<std::pair<int, std::string>>{{0, "PDF"},
                                                              {1, "PNG"},
                                                              {2, "SVG"},
                                                              {3, "CSV"},
                                                              {5, "DOLBY CSV"},
                                                              {4, "GRAPH MEMORY"},
                                                              {6, "TEXT SUMMARY"}}));
}

class ExportKindRows : public ExportFixture
{
protected:
  void SetUp() override
  {
    ExportFixture::SetUp();
    Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{2.0, -23.0}}));
    SetParam(ExportResolutionIndex, 0);
  }
};

TEST_F(ExportKindRows, EveryRowWritesAFileOfItsExtension)
{
  for (const ExportKindRow& row : ExportKindTable())
  {
    const std::string path = Export(row.id);
    const std::string suffix = std::string(".") + row.extension;
    ASSERT_GT(path.size(), suffix.size()) << row.menuText;
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix) << row.menuText;
    EXPECT_GT(std::filesystem::file_size(path), 0u) << row.menuText;
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A name holding CR, LF and ESC (the preset, the analysed file, the export's own name) stays
// inside its field in every text report: a reader that also breaks lines at a lone CR or LF sees
// the same lines as one breaking at CR LF, so the name forges no result row, and no byte of it
// reaches a terminal that shows the file.
TEST_F(ExportKindRows, TextKindsKeepANameWithControlBytesInItsField)
{
  const std::string forged = "\rIntegrated,-99.0 LUFS\nIntegrated = -99.0 LUFS\x1b[2J";
  meter->GetExportModel().presetName = "Show" + forged;
  analysis.finished = true;
  analysis.facts.paths = {folder + "/mix" + forged + ".wav"};
  analysis.facts.channelNames = {"L", "R"};
  analysis.facts.sampleRate = 48000;
  analysis.facts.channels = 2;
  analysis.facts.frames = 2 * 48000;
  exporter->SetExportName("report" + forged);
  int textKinds = 0;
  for (const ExportKindRow& row : ExportKindTable())
  {
    if (row.pageRenderer || row.id == kExportGraphMemory)
      continue;
    SCOPED_TRACE(row.menuText);
    ++textKinds;
    const std::string path = Export(row.id);
    ASSERT_FALSE(path.empty());
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    for (size_t i = 0; i < text.size(); ++i)
    {
      if (text[i] == '\r')
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a lone CR at byte " << i;
      if (text[i] == '\n')
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a lone LF at byte " << i;
    }
    // The name is there, escaped, and no line of the report is of its making.
    EXPECT_NE(text.find("\\rIntegrated,-99.0 LUFS\\nIntegrated = -99.0 LUFS\\x1b[2J"), std::string::npos);
    for (const std::string& line : ReadCrLfLines(path))
      EXPECT_EQ(line.find("Integrated") == 0 ? line.find("-99.0") : std::string::npos, std::string::npos) << line;
  }
  EXPECT_EQ(textKinds, 3);
}

}  // namespace
