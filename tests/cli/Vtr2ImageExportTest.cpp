// vtr2 writing the report page as PDF, PNG and SVG, checked with the tools a user would open
// them with: pdfinfo and pdftotext (poppler), cairo's PNG reader, and xmllint.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "cli/CommandLineMeter.h"
#include "cli/MeterCommandLineHost.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/PresetStore.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace ParameterIndex;

// Runs vtr2 exports in child processes and inspects the resulting pages from outside. The suite
// setup switches to a home of its own, writes one noise programme and imports a dark and a light
// preset there; the tests then select a preset by name through Export and check the printed
// messages as well as the files. Because the presets exist only in that home, SetUp must select it
// again before each test, and the teardown puts the earlier environment back.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Vtr2ImageExport : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sDir = vtrtest::MakeTempDir("vtr2-images");
    ASSERT_FALSE(sDir.empty());
    // The presets these runs import live in a home of the suite, which every test of it takes
    // (SetUp) in place of a fresh one.
    for (const char* name : kHomeVariables)
    {
      // Copied into a string at once, since the pointer from getenv may not outlive a change of
      // the variable. An unset variable is kept as nullopt, which differs from one set to an empty
      // value.
      const char* value = std::getenv(name);
      sKeptHome.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Has to come after the old values are saved and before the imports, which would otherwise
    // store the presets in the previous home.
    ASSERT_TRUE(vtrtest::UseHome(sDir + "/home"));
    sInput = sDir + "/programme.wav";
    ASSERT_TRUE(clitest::WriteWave(sInput, vtrtest::ProgrammeNoise(48000.0, 2, 40.0, 7)));
    // Two presets for the child runs: FULL HD pages in the dark and in the light theme.
    for (const bool dark : {true, false})
    {
      const std::string file = sDir + (dark ? "/dark.vtrpreset" : "/light.vtrpreset");
      {
        // A new host for each theme, destroyed at the end of the block, so the settings of the
        // dark preset do not carry over and no host is alive while the child imports the file.
        std::unique_ptr<CommandLineMeter> host = MakeMeterCommandLineHost();
        MeterAccess* meter = MeterOfHost(*host);
        ASSERT_NE(meter, nullptr);
        // The tests below rely on this choice: they expect pages of 1920 x 1080.
        meter->GetParam(ExportResolutionIndex)->Set(1);
        meter->GetParam(ExportDarkTheme)->Set(dark ? 1 : 0);
        meter->GetParam(ExportContent)->Set(6);
        ASSERT_TRUE(PresetStore(meter->Plug()).SaveParamsFile(dark ? "Page Dark" : "Page Light", file));
      }
      // The import is a vtr2 run of its own. Later runs find the preset by its name and no longer
      // need the file.
      const ChildResult imported = RunChild(Vtr2BinaryPath(), {"--input-file-path", sInput, "--preset-import-path", file});
      ASSERT_EQ(imported.exitCode, 0) << imported.out;
    }
  }

  static void TearDownTestSuite()
  {
    // Bounded by what was saved, not by the three names: if the setup failed before saving
    // anything, the loop leaves the environment alone.
    for (size_t i = 0; i < sKeptHome.size(); ++i)
    {
      // A variable that was unset before is removed again, because setting it to an empty string
      // would not be the same state.
      if (sKeptHome[i])
        ::setenv(kHomeVariables[i], sKeptHome[i]->c_str(), 1);
      else
        ::unsetenv(kHomeVariables[i]);
    }
    sKeptHome.clear();
  }

  // Every test runs in the suite's home, where the presets were imported.
  void SetUp() override { ASSERT_TRUE(vtrtest::UseHome(sDir + "/home")); }

  static ChildResult Export(const std::string& preset, const std::string& folder, const std::vector<std::string>& types)
  {
    // The option --export-type comes last because it takes several values: the types are appended
    // directly behind it.
    std::vector<std::string> args = {"--input-file-path", sInput, "--preset-name", preset, "--export",
                                     "--export-folder-path", folder, "--export-type"};
    args.insert(args.end(), types.begin(), types.end());
    return RunChild(Vtr2BinaryPath(), args);
  }

  // Index i here belongs to sKeptHome[i]; the setup fills that vector in this order and the
  // teardown reads it the same way.
  static constexpr const char* kHomeVariables[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  static std::string sDir;
  static std::string sInput;
  static std::vector<std::optional<std::string>> sKeptHome;
};

std::string Vtr2ImageExport::sDir;
std::string Vtr2ImageExport::sInput;
std::vector<std::optional<std::string>> Vtr2ImageExport::sKeptHome;

TEST_F(Vtr2ImageExport, PdfIsOnePageOfTheStatedSizeWithTheSummarysReadouts)
{
  const std::string out = sDir + "/pdf";
  fs::create_directories(out);
  const ChildResult run = Export("Page Dark", out, {"PDF", "TEXT_SUMMARY"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Finished exporting: PDF\n\nExport file path: " + out + "/programme.pdf\n")) << run.out;
  EXPECT_FALSE(Contains(run.out, "Error exporting file")) << run.out;

  const ChildResult info = RunChild("/usr/bin/pdfinfo", {out + "/programme.pdf"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages:\\s+1\n"))) << info.out;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Page size:\\s+1920 x 1080 pts"))) << info.out;

  const ChildResult text = RunChild("/usr/bin/pdftotext", {out + "/programme.pdf", "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Every readout of the text summary is on the page, under its label.
  const std::string summary = ReadText(out + "/programme.txt");
  // The first text is the label in the summary file, the second the label on the page.
  const std::pair<const char*, const char*> readouts[] = {
      {"Integrated", "INTEGRATED"},         {"Loudness Range", "LOUDNESS RANGE"},
      {"Average Dynamics (PLR)", "AVERAGE DYNAMICS (PLR)"}, {"Momentary Max", "MOMENTARY MAX"},
      {"Short Term Max", "SHORT TERM MAX"}, {"True Peak Max", "TRUE PEAK MAX"},
  };
  for (const auto& [line, label] : readouts)
  {
    std::smatch m;
    // The parentheses of a label are escaped before it goes into the pattern: "Average Dynamics
    // (PLR)" becomes "Average Dynamics \(PLR\)". Unescaped they would form a group, the label
    // would not match and m[1] would no longer be the number. The captured value has one decimal
    // and must appear on the page in the same digits.
    ASSERT_TRUE(std::regex_search(summary, m, std::regex(std::string("\n") + std::regex_replace(line, std::regex("[()]"), "\\$&") +
                                                         " = (-?[0-9]+\\.[0-9]) ")))
        << line << "\n" << summary;
    EXPECT_TRUE(Contains(text.out, label)) << label;
    EXPECT_TRUE(Contains(text.out, m[1].str())) << label << " " << m[1].str() << "\n" << text.out;
  }
  EXPECT_TRUE(Contains(text.out, "programme"));
  EXPECT_TRUE(Contains(text.out, "Made by Vantrel Loudness Meter v"));
}

// The colour of the pixel at (x, y) of a PNG, as 0xRRGGBB.
uint32_t PixelAt(cairo_surface_t* s, int x, int y)
{
  // The stride is in bytes, so the row is found on the byte pointer before it is read as 32-bit
  // pixels. The mask drops the top byte, which holds alpha or is unused.
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
}

TEST_F(Vtr2ImageExport, PngHasTheStatedSizeAndTheThemesColoursAndSvgParses)
{
  struct Case
  {
    const char* preset;
    uint32_t page;  // page background
  };
  for (const Case& c : {Case{"Page Dark", 0x1A1C20u}, Case{"Page Light", 0xFFFFFFu}})
  {
    const std::string out = sDir + "/" + c.preset;
    fs::create_directories(out);
    const ChildResult run = Export(c.preset, out, {"PNG", "SVG"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, "Finished exporting: PNG\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Finished exporting: SVG\n")) << run.out;

    cairo_surface_t* png = cairo_image_surface_create_from_png((out + "/programme.png").c_str());
    // Cairo returns a surface object even when reading fails, so the status has to be checked and
    // not the pointer; the pixel reads below need a valid image.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 1920);
    EXPECT_EQ(cairo_image_surface_get_height(png), 1080);
    // The points must lie on bare background, clear of text and graphs. 1917 and 1077 are three
    // pixels in from the right and bottom limits of a 1920 x 1080 page.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{1917, 2}, std::pair{2, 1077}, std::pair{30, 130}})
      EXPECT_EQ(PixelAt(png, x, y), c.page) << c.preset << " at " << x << "," << y;
    cairo_surface_destroy(png);

    // With --noout xmllint prints nothing but errors, and exit code 0 means that the SVG is
    // well-formed XML.
    const ChildResult lint = RunChild("/usr/bin/xmllint", {"--noout", out + "/programme.svg"});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_TRUE(Contains(ReadText(out + "/programme.svg"), "width=\"1920"));

    // A second run keeps the first files and writes the next free names.
    const ChildResult again = Export(c.preset, out, {"PNG"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    EXPECT_TRUE(Contains(again.out, "Export file path: " + out + "/programme (1).png\n")) << again.out;
    EXPECT_TRUE(fs::exists(out + "/programme.png"));
  }
}

TEST_F(Vtr2ImageExport, AFolderThatCannotHoldTheFileIsAnErrorAndNoSuccess)
{
  // Several levels are missing, so the last check of this test can tell whether vtr2 created even
  // the topmost one.
  const std::string missing = sDir + "/no/such/folder";
  for (const char* type : {"PDF", "PNG", "SVG"})
  {
    const ChildResult run = Export("Page Dark", missing, {type});
    EXPECT_EQ(run.exitCode, 1) << type;
    EXPECT_FALSE(Contains(run.out, "Finished exporting")) << run.out;
    EXPECT_TRUE(Contains(run.out, std::string("Error exporting file: ") + type + " (folder not found: " + missing + ")"))
        << run.out;
    EXPECT_TRUE(Contains(run.err, "An error occurred while creating the image file.\n\nINFO: ")) << run.err;
  }
  EXPECT_FALSE(fs::exists(sDir + "/no"));
}

}  // namespace
