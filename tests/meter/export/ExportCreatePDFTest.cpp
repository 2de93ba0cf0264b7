// The exporter's export sequence: kinds and extensions, the " (N)" names that keep every
// existing report, failed exports reported as failures, the analysed file's folder, the
// automatic export after an analysis, and the shared text helpers.
#include "VantrelVersion.h"
#include "meter/export/ExportTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "meter/core/ExportTextHelpers.h"
#include "kit/SpecialFiles.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;
namespace fs = std::filesystem;

TEST(ExportKinds, ExtensionsResolutionsAndDensities)
{
  const std::vector<std::pair<int, std::string>> extensions = {
      {-1, ""},    {0, "pdf"}, {1, "png"}, {2, "svg"},  {3, "csv"},
      {4, "vtrs"}, {5, "csv"}, {6, "txt"}, {7, "txt"}, {1000, "txt"},
  };
  for (const auto& [kind, ext] : extensions)
    EXPECT_EQ(ExportKindExtension(kind), ext) << kind;

  struct Size
  {
    int index;
    int32_t w, h;
  };
  for (const Size& s : {Size{0, 1280, 720}, Size{1, 1920, 1080}, Size{4, 3440, 1440}, Size{10, 6016, 3384},
                        Size{12, 15360, 8640}, Size{13, 1920, 1080}, Size{-1, 1920, 1080}})
  {
    int32_t w = 0, h = 0;
    ExportResolutionSize(s.index, w, h);
    EXPECT_EQ(w, s.w) << s.index;
    EXPECT_EQ(h, s.h) << s.index;
  }
  const int32_t densities[] = {1, 2, 4, 8, 16, 32, 64, 1};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ExportGraphDensityFactor(i), densities[i]) << i;
}

TEST(ExportTextHelpers, DurationsTimeCodesAndTolerances)
{
  const std::vector<std::pair<double, std::string>> durations = {
      {0.0, "0s"},      {59.9, "59s"},  {60.0, "1m"},       {125.0, "2m 5s"}, {120.0, "2m"},
      {3600.0, "1h"},   {3605.0, "1h 0m"}, {3725.0, "1h 2m"}, {-90.0, "-1m 30s"}, {-30.0, "-30s"},
  };
  for (const auto& [seconds, text] : durations)
    EXPECT_EQ(FormatShortDuration(seconds), text) << seconds;

  EXPECT_EQ(SecondsToTimecodeText(83.5), "00:01:23:500");
  EXPECT_EQ(SecondsToTimecodeText(0.0), "00:00:00:000");
  EXPECT_EQ(SecondsToTimecodeText(3600.0 + 5.25), "01:00:05:250");
  EXPECT_EQ(SecondsToTimecodeText(86400.0 + 1.0), "00:00:01:000");  // wraps at 24 hours
  EXPECT_EQ(SecondsToTimecodeText(0.0299999999), "00:00:00:030");   // floor(x * 1000 + 1e-6)

  EXPECT_EQ(SignedClockText(86400 + 61), "24:01:01");  // hours do not wrap
  EXPECT_EQ(SignedClockText(-3661), "-01:01:01");

  EXPECT_EQ(ToleranceValueText(1.0), "1");
  EXPECT_EQ(ToleranceValueText(0.5), "0.5");
  EXPECT_EQ(ToleranceValueText(12.0), "12");
  EXPECT_EQ(OneDecimalText(-0.05), "-0.1");  // halves away from zero
  EXPECT_EQ(OneDecimalText(0.25), "0.3");
}

class ExportSequence : public ExportFixture
{
protected:
  void SetUp() override
  {
    ExportFixture::SetUp();
    Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{2.0, -23.0}}));
  }
};

TEST_F(ExportSequence, ExistingReportsAreKeptAndNumberedNamesWritten)
{
  const std::string first = Export(kExportTextSummary);
  EXPECT_EQ(first, folder + "/report.txt");
  std::ofstream(first, std::ios::binary | std::ios::trunc) << "kept";

  EXPECT_EQ(Export(kExportTextSummary), folder + "/report (1).txt");
  EXPECT_EQ(Export(kExportTextSummary), folder + "/report (2).txt");
  // An automatic export takes the next free name as well and never asks.
  SetParam(ExportAutoPath, 0);
  button->SetAutoExportPending();
  button->OnTimerTick();
  EXPECT_FALSE(button->IsAutoExportPending());
  EXPECT_EQ(exporter->GetExportPath(), folder + "/report (3).txt");

  EXPECT_EQ(ReadFile(first), "kept");
  for (const char* name : {"report (1).txt", "report (2).txt", "report (3).txt"})
    EXPECT_NE(ReadFile(folder + "/" + name).find(std::string("Vantrel Loudness Meter 2 - V") + std::string(kPlugVersionText) + "\r\n"), std::string::npos);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ExportSequence, AClickOverAnExistingFileAsksAndTheAnswerDecides)
{
  SetParam(ExportFileType, kExportTextSummary);
  const std::string path = folder + "/report.txt";
  std::ofstream(path, std::ios::binary) << "kept";

  // The click only asks; the box's neutral answer (CANCEL) writes nothing.
  EXPECT_FALSE(button->StartExport(true, false));
  EXPECT_EQ(boxes.Boxes(),
            std::vector<std::string>{"Warning: This file already exists. Do you want to replace the existing file?"});
  EXPECT_EQ(ReadFile(path), "kept");
  EXPECT_FALSE(exporter->AnswerReplaceQuestion(path, kMBResultCancel));
  EXPECT_FALSE(fs::exists(folder + "/report (1).txt"));
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), -1);

  // NO writes the next free numbered name, YES replaces the file; both complete the export.
  EXPECT_TRUE(exporter->AnswerReplaceQuestion(path, kMBResultNo));
  EXPECT_EQ(exporter->GetExportPath(), folder + "/report (1).txt");
  EXPECT_EQ(ReadFile(path), "kept");
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), 0);
  EXPECT_TRUE(exporter->AnswerReplaceQuestion(path, kMBResultYes));
  EXPECT_EQ(exporter->GetExportPath(), path);
  EXPECT_NE(ReadFile(path).find("Vantrel Loudness Meter 2 - V"), std::string::npos);

  // YES on a file another program holds: the in-use box, and the file stays as it is.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "held";
  {
    const int held = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RecordedBoxes().clear();
    EXPECT_FALSE(exporter->AnswerReplaceQuestion(path, kMBResultYes));
    ::close(held);
  }
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{
                               "Error: The file is in use. Please close all applications that have opened this file!"});
  EXPECT_EQ(ReadFile(path), "held");

  // A click with no file of the name writes at once and asks nothing.
  fs::remove(path);
  RecordedBoxes().clear();
  EXPECT_TRUE(button->StartExport(true, false));
  EXPECT_TRUE(boxes.Boxes().empty());
}

// YES to replacing a name where a FIFO or a device node stands (or a link to one): it stays what
// it is, nothing is written in its place, and the box says why.
TEST_F(ExportSequence, ReplacingAFifoOrADeviceIsRefusedAndSaysWhy)
{
  struct Kind
  {
    int kind;
    const char* box;
  };
  const Kind kinds[] = {
      {kExportTextSummary, "Error: The file cannot be saved.\n\nINFO: not a regular file"},
      {kExportPng, "Error: An error occurred while creating the image file.\n\nINFO: not a regular file"},
  };
  SetParam(ExportResolutionIndex, 0);
  for (const Kind& k : kinds)
    for (const auto& c : vtrtest::SpecialFileCases())
    {
      SCOPED_TRACE(std::string(ExportKindExtension(k.kind)) + ", " + c.name);
      SetParam(ExportFileType, k.kind);
      const std::string path = folder + "/special." + ExportKindExtension(k.kind);
      fs::remove(path);
      fs::remove(path + ".target");
      const std::string why = vtrtest::MakeSpecialFile(c.kind, path);
      if (!why.empty())
        GTEST_SKIP() << why;
      RecordedBoxes().clear();
      EXPECT_FALSE(exporter->AnswerReplaceQuestion(path, kMBResultYes));
      EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, path));
      EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{k.box});
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string().rfind(".vtr2-partial-", 0), 0u) << e.path();
    }
}

TEST_F(ExportSequence, AFailedTextSummaryWriteSaysSo)
{
  exporter->SetExportFolder(folder + "/missing");
  EXPECT_EQ(Export(kExportTextSummary), "");
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"Error: The file cannot be saved."});
}

TEST_F(ExportSequence, EveryKindWritesItsExtension)
{
  EXPECT_EQ(Export(kExportCsv), folder + "/report.csv");
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), 0);  // runs after a success
  EXPECT_EQ(Export(kExportDolbyCsv), folder + "/report (1).csv");
  EXPECT_EQ(Export(kExportGraphMemory), folder + "/report.vtrs");
  EXPECT_EQ(Export(kExportTextSummary), folder + "/report.txt");
  SetParam(ExportResolutionIndex, 0);
  for (int kind : {kExportPdf, kExportPng, kExportSvg})
  {
    EXPECT_EQ(Export(kind), folder + "/report." + ExportKindExtension(kind)) << kind;
    EXPECT_GT(fs::file_size(folder + "/report." + ExportKindExtension(kind)), 0u) << kind;
  }
  // Nothing chosen, or a kind outside the table: nothing written, a failure.
  EXPECT_EQ(Export(kExportNone), "");
  EXPECT_EQ(Export(9), "");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
    ++files;
  EXPECT_EQ(files, 7u);
}

TEST_F(ExportSequence, AFailedWriteIsAFailureAndLeavesNothing)
{
  exporter->SetExportFolder(folder + "/missing");
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), -1);
  for (int kind : {kExportCsv, kExportDolbyCsv, kExportTextSummary, kExportGraphMemory})
  {
    EXPECT_EQ(Export(kind), "") << kind;
    EXPECT_FALSE(fs::exists(folder + "/missing"));
  }
  // No completion animation after a failure; the graph memory and the text summary tell the
  // user themselves, the CSV writers leave that to their caller.
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), -1);
  EXPECT_EQ(boxes.Boxes(), (std::vector<std::string>{"Error: The file cannot be saved.", "Error: The file cannot be saved."}));
}

TEST_F(ExportSequence, AnalysedFilesFolderIsUsedOnlyWhenAskedAndExisting)
{
  const std::string source = vtrtest::MakeTempDir("source");
  analysis.finished = true;
  analysis.facts.paths = {source + "/mix.L.wav", source + "/mix.R.wav"};
  analysis.facts.channelNames = {"L", "R"};

  struct Case
  {
    bool autoPath, fromAnalysis;
    std::vector<std::string> paths;
    std::string expectedFolder;
  };
  const std::vector<Case> cases = {
      {false, false, analysis.facts.paths, folder},
      {true, false, analysis.facts.paths, source},
      {false, true, analysis.facts.paths, source},
      {true, false, {source + "/gone/mix.wav"}, folder},  // a missing folder keeps the chosen one
      {true, false, {"mix.wav"}, folder},                  // no separator: no folder
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SetParam(ExportAutoPath, c.autoPath);
    SetParam(ExportFileType, kExportTextSummary);
    analysis.facts.paths = c.paths;
    exporter->SetExportName("case" + std::to_string(n++));
    ASSERT_TRUE(exporter->StartExport(false, c.fromAnalysis));
    EXPECT_EQ(fs::path(exporter->GetExportPath()).parent_path().string(), c.expectedFolder) << n;
    EXPECT_EQ(exporter->GetExportFolder(), folder) << "the chosen folder is restored";
  }
  // Without a finished analysis the chosen folder is used.
  analysis.finished = false;
  analysis.facts.paths = {source + "/mix.wav"};
  SetParam(ExportAutoPath, 1);
  ASSERT_TRUE(exporter->StartExport(false, true));
  EXPECT_EQ(fs::path(exporter->GetExportPath()).parent_path().string(), folder);
}

TEST_F(ExportSequence, DisplayPathShowsFileNamesOnlyWhenAsked)
{
  EXPECT_EQ(exporter->DisplayPath("/a/b/mix.wav"), "/a/b/mix.wav");
  SetParam(ExportFileNameOnly, 1);
  EXPECT_EQ(exporter->DisplayPath("/a/b/mix.wav"), "mix.wav");
  EXPECT_EQ(exporter->DisplayPath("/a/y\\mix.wav"), "y\\mix.wav");  // a backslash is part of a name
  EXPECT_EQ(exporter->DisplayPath("/a/b/"), "b/");
  EXPECT_EQ(exporter->DisplayPath("mix.wav"), "mix.wav");
  EXPECT_EQ(exporter->DisplayPath(""), "");
  std::vector<std::string> list = {"/x/one.wav", "two.wav", "/y/z/"};
  exporter->DisplayPaths(list);
  EXPECT_EQ(list, (std::vector<std::string>{"one.wav", "two.wav", "z/"}));
}

// The window's EXPORT button and the window share the meter's one list of system fallback
// fonts: a title in a script the carried fonts lack is drawn with the list the meter owns.
TEST_F(ExportSequence, TheWindowsExporterDrawsMissingScriptsWithTheMetersFallbackList)
{
  ExportCreatePDF* windowExporter = meter->GetLayoutControls().exporter;
  ASSERT_NE(windowExporter, nullptr);
  FontFallbackList* fallbacks = meter->GetFontFallbacks();
  ASSERT_NE(fallbacks, nullptr);
  EXPECT_EQ(windowExporter->Exporter().GetFontFallbacks(), fallbacks);
  ASSERT_FALSE(fallbacks->IsResolved()) << "no window has drawn yet";
  windowExporter->Exporter().SetExportFolder(folder);
  windowExporter->SetExportName("\xe6\x97\xa5\xe6\x9c\xac mix");
  SetParam(ExportFileType, kExportPdf);
  ASSERT_TRUE(windowExporter->StartExport(false, false));
  EXPECT_TRUE(fallbacks->IsResolved()) << "the page used a list of its own";
}

}  // namespace
