// vtr2 analysing, normalising and exporting generated files with the real meter object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "VantrelVersion.h"
#include "ChildProcess.h"
#include "SessionRunner.h"
#include "TestWaveFile.h"
#include "cli/CommandLineMeter.h"
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineSession.h"
#include "cli/MeterCommandLineHost.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/presets/PresetStore.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Forwards to the real meter and, as the session deletes it, keeps the measured results.
class ObservedMeter final : public CommandLineMeter
{
public:
  // Takes ownership of the inner meter but only borrows the result pointer, which must stay valid
  // until this object is destroyed.
  ObservedMeter(std::unique_ptr<CommandLineMeter> inner, double* integrated) : mInner(std::move(inner)), mOut(integrated) {}
  ~ObservedMeter() override
  {
    // The destructor body runs before the members are destroyed, so the inner meter and its engine
    // still exist here. When the host gives no meter, the target keeps its earlier value.
    if (MeterAccess* meter = MeterOfHost(*mInner); meter && mOut)
      *mOut = meter->GetEngine().GetReadout(kReadoutIntegrated);
  }
  std::string GetVersionText() override { return mInner->GetVersionText(); }
  std::vector<MenuEntryView> GetPresetMenuEntries() override { return mInner->GetPresetMenuEntries(); }
  std::vector<MenuEntryView> GetChannelMenuEntries() override { return mInner->GetChannelMenuEntries(); }
  bool SelectPresetEntry(int32_t id) override { return mInner->SelectPresetEntry(id); }
  bool ImportPresetFile(const std::string& path) override { return mInner->ImportPresetFile(path); }
  double GetParamValue(int index) override { return mInner->GetParamValue(index); }
  void SetParamValue(int index, double value) override { mInner->SetParamValue(index, value); }
  void SetParamFromUserInterface(int index, double value) override { mInner->SetParamFromUserInterface(index, value); }
  void SetNormalizationOutputFolder(const std::string& folder) override { mInner->SetNormalizationOutputFolder(folder); }
  bool StartAnalysis(const std::vector<std::string>& paths, int32_t layoutId, bool normalize) override
  {
    return mInner->StartAnalysis(paths, layoutId, normalize);
  }
  AnalysisProgress GetAnalysisProgress() override { return mInner->GetAnalysisProgress(); }
  AnalysisOutcome GetAnalysisOutcome() override { return mInner->GetAnalysisOutcome(); }
  void SetExportFileName(const std::string& name) override { mInner->SetExportFileName(name); }
  void SetExportFolder(const std::string& folder) override { mInner->SetExportFolder(folder); }
  void TickDisplays() override { mInner->TickDisplays(); }
  bool StartExport() override { return mInner->StartExport(); }
  std::string GetLastExportPath() override { return mInner->GetLastExportPath(); }
  int GetLastExportFailure() override { return mInner->GetLastExportFailure(); }
  std::string CreateTextSummary() override { return mInner->CreateTextSummary(); }
  uint64_t NonFiniteSampleCount() override { return mInner->NonFiniteSampleCount(); }
  void SaveStores() override { mInner->SaveStores(); }

private:
  std::unique_ptr<CommandLineMeter> mInner;
  // Not owned; points into the Result of the Vtr2 call that built this meter.
  double* mOut;
};

struct Result
{
  // The starting values -1 and -999 are no plausible outcome, so a run that never filled them in
  // fails the comparisons instead of passing by chance.
  int code = -1;
  std::string text;
  double integrated = -999.0;  // the meter's integrated loudness at the end of the run
};

// Runs one session on the real meter, wrapped so that its loudness outlives it. The factory
// captures result by reference, which works because RunSession uses the factory only during the
// call. If no meter is built, integrated stays at -999.
Result Vtr2(std::vector<std::string> args)
{
  Result result;
  const SessionResult run = RunSession(std::move(args), [&result] {
    return std::unique_ptr<CommandLineMeter>(std::make_unique<ObservedMeter>(MakeMeterCommandLineHost(), &result.integrated));
  });
  result.code = run.code;
  result.text = run.text;
  return result;
}

// The output without its progress lines (their number depends on the machine's speed).
std::string WithoutProgress(const std::string& text)
{
  // getline removes the line end and the loop puts one back, so the kept text always ends in "\n"
  // unless it is empty, whether or not the input did.
  std::istringstream in(text);
  std::string line;
  std::string kept;
  while (std::getline(in, line))
  {
    // rfind with position 0 matches only at the start of the line. "Started analyzing: " is
    // therefore kept, while "Analyzing: 40%" goes.
    if (line.rfind("Analyzing: ", 0) == 0 || line.rfind("Normalizing (", 0) == 0 || line.rfind("Exporting: ", 0) == 0 ||
        line.rfind("Decoding: ", 0) == 0)
      continue;
    kept += line + "\n";
  }
  return kept;
}

// The line that follows "label\n\n" in the text (the path after "Normalized file path: ").
std::string LineAfter(const std::string& text, const std::string& label)
{
  const std::size_t at = text.find(label + "\n\n");
  if (at == std::string::npos)
    return std::string();
  // Skips the label and its two line ends: for the 22 characters of "Normalized file path: " the
  // path begins 24 after the match. If no line end follows, the count becomes huge and substr
  // stops at the end of the text.
  const std::size_t start = at + label.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// Programme-like material whose peaks a target with a true-peak limit leaves room for: the
// noise programme with wandering levels, hard-limited at crestDb above its RMS.
vtrtest::Signal LimitedProgramme(int channels, double seconds, uint32_t seed, double crestDb)
{
  // The same seed and arguments are meant to give the same material, so each caller picks its own
  // seed to get distinct files.
  vtrtest::Signal s = vtrtest::ProgrammeNoise(48000.0, channels, seconds, seed);
  double sum = 0.0;
  std::size_t count = 0;
  for (const auto& channel : s.channels)
    for (double x : channel)
    {
      sum += x * x;
      ++count;
    }
  // One limit is shared by all channels, from the RMS over every sample of the signal. A crest of
  // 12 dB allows peaks of about 3.98 times the RMS, 6 dB about 2 times. The signal must not be
  // empty, or the mean would divide by zero.
  const double limit = std::sqrt(sum / static_cast<double>(count)) * std::pow(10.0, crestDb / 20.0);
  for (auto& channel : s.channels)
    for (double& x : channel)
      x = std::clamp(x, -limit, limit);
  return s;
}

// Built from the same version constant as the program, so a version change does not break the
// comparisons that start with the banner.
const std::string kBanner = std::string("Vantrel Loudness Meter 2 - Command Line Tool - V") + std::string(kPlugVersionText) + "\n\n";

class Vtr2AnalysisTest : public ::testing::Test
{
protected:
  // GoogleTest calls this before each test of the fixture, and a failed ASSERT here skips the test
  // body, so the tests can rely on both dir and sine.
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("vtr2");
    ASSERT_FALSE(dir.empty());
    // Stereo 1 kHz sine at -23 dBFS: -23.0 LUFS (EBU Tech 3341, case 1), 6 s.
    sine = dir + "/sine.wav";
    // A sine with its peak at -23 dB has a mean square 3 dB lower, about -26 dB. Two equal
    // channels add 3 dB, which brings the loudness back to -23.
    ASSERT_TRUE(clitest::WriteWave(sine, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{6.0, -23.0}})));
  }

  std::string dir;
  std::string sine;
};

}  // namespace

TEST_F(Vtr2AnalysisTest, AnalysisOfASinePrintsEveryBlock)
{
  // No preset or channel option is given, so the expected DEFAULT and STEREO are the tool's own
  // choices for a two-channel file.
  const Result run = Vtr2({"--input-file-path", sine});
  ASSERT_EQ(run.code, 0) << run.text;
  const std::string head = kBanner +
                           "Preset selected: DEFAULT\n\n"
                           "Started analyzing: " + sine + "\n\n"
                           "\nFinished analyzing\n\n"
                           "Channel preset: STEREO\n\n"
                           "L : " + sine + "\n"
                           "R : " + sine + "\n"
                           "\nSummary: \n\n";
  const std::string text = WithoutProgress(run.text);
  // Compares from position 0, so the order of the blocks and the blank lines between them are
  // checked too, not just their presence.
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_TRUE(Contains(text, "\nIntegrated = -23.0 LUFS\n")) << text;
  EXPECT_TRUE(Contains(text, "\nPreset Name: DEFAULT\n")) << text;
  // Reads the engine's number directly, apart from the rounded figure in the printed summary.
  EXPECT_NEAR(run.integrated, -23.0, 0.1);
  EXPECT_EQ(run.text.back(), '\n');
  EXPECT_EQ(run.text.find('\r'), std::string::npos);  // the console gets "\n" line ends only
}

TEST_F(Vtr2AnalysisTest, ProgressLinesOfALongerFile)
{
  // Long enough that the 100 ms poll sees the measuring pass.
  const std::string path = dir + "/long.wav";
  // 240 s at 48 kHz are 11,520,000 frames, or about 69 MB at 6 bytes per stereo frame.
  ASSERT_TRUE(clitest::WriteWave(path, vtrtest::ProgrammeNoise(48000.0, 2, 240.0, 7)));
  const Result run = Vtr2({"--input-file-path", path, "--export", "--export-type", "CSV"});
  ASSERT_EQ(run.code, 0) << run.text;
  std::istringstream in(run.text);
  std::string line;
  int progress = 0;
  while (std::getline(in, line))
    if (line.rfind("Analyzing: ", 0) == 0)
    {
      // The pattern takes "Analyzing: 5%" and "Analyzing: 40%, Remaining: 1m 20s". A remaining
      // time of "-3s" fails, as the digits admit no sign.
      ++progress;
      // The time left once it is known; never a negative one.
      EXPECT_TRUE(std::regex_match(line, std::regex(R"(Analyzing: \d+%(, Remaining: \d+[smh]( \d+[ms])?)?)"))) << line;
    }
  // Without at least one progress line the loop above would have checked nothing.
  EXPECT_GE(progress, 1) << run.text;
  EXPECT_FALSE(Contains(run.text, "Summary"));  // an export alone prints no summary
}

TEST_F(Vtr2AnalysisTest, EveryOptionOfTheOptionTable)
{
  // The export and normalise folders are created beforehand, so these rows cover only folders that
  // exist.
  const std::string out = dir + "/out";
  fs::create_directories(out);
  const std::string norm = dir + "/norm";
  fs::create_directories(norm);
  const std::string mono = dir + "/mono.wav";
  ASSERT_TRUE(clitest::WriteWave(mono, vtrtest::ToneSequence(48000.0, 1, 1000.0, {{4.0, -20.0}})));

  struct Case
  {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each must appear in the output
    std::vector<std::string> files;  // each must exist afterwards
    // Compared for equality below, so a summary that appears unasked fails just as a missing one
    // does.
    bool summary;
  };
  // The rows also fix some finer behaviour: "my:report" loses its colon and becomes "myreport",
  // exports alone print no summary while --print-result brings it back, and --help wins over an
  // input given with it. The DOLBY_CSV row checks only that a path line follows, not which path.
  const Case cases[] = {
      {"preset", {"--input-file-path", sine, "--preset-name", "EBU"}, {"Preset selected: EBU\n"}, {}, true},
      {"channel configuration",
       {"--input-file-path", mono, "--channel-config", "MONO"},
       {"Channel preset: MONO\n\nC : " + mono + "\n"},
       {},
       true},
      {"export types, folder and name",
       {"--input-file-path", sine, "--export-folder-path", out, "--export-type", "CSV", "TEXT_SUMMARY", "DOLBY_CSV",
        "GRAPH_MEMORY", "--export-file-name", "my:report"},
       {"\nFinished exporting: CSV\n\nExport file path: " + out + "/myreport.csv\n",
        "\nFinished exporting: TEXT_SUMMARY\n\nExport file path: " + out + "/myreport.txt\n",
        "\nFinished exporting: DOLBY_CSV\n\nExport file path: ",
        "\nFinished exporting: GRAPH_MEMORY\n\nExport file path: " + out + "/myreport.vtrs\n"},
       {out + "/myreport.csv", out + "/myreport.txt", out + "/myreport.vtrs"},
       false},
      {"export into the input's folder",
       {"--input-file-path", sine, "--export-type", "TEXT_SUMMARY", "--print-result"},
       {"Export file path: " + dir + "/sine.txt\n", "\nSummary: \n"},
       {dir + "/sine.txt"},
       true},
      {"normalise without renaming",
       {"--input-file-path", sine, "--normalize", "--normalize-folder-path", norm, "--rename-normalized-file=disabled",
        "--preset-name", "EBU R128"},
       {"Started normalizing: " + sine + "\n", "\nFinished normalizing\n\nNormalized file path: \n\n" + norm + "/sine.wav\n"},
       {norm + "/sine.wav"},
       false},
      {"help", {"--help", "--input-file-path", sine}, {"--export-type \"type\" available options:\n"}, {}, false},
  };
  for (const Case& c : cases)
  {
    // Each row is a new session with its own meter, but the folder is shared, so files written by
    // earlier rows are still there.
    const Result run = Vtr2(c.args);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the row's name in the
    // message tells which one failed.
    EXPECT_EQ(run.code, 0) << c.what << "\n" << run.text;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(Contains(run.text, line)) << c.what << ": " << line << "\n" << run.text;
    for (const std::string& file : c.files)
      EXPECT_TRUE(fs::exists(file)) << c.what << ": " << file;
    EXPECT_EQ(Contains(run.text, "\nSummary: \n"), c.summary) << c.what;
  }
}

TEST_F(Vtr2AnalysisTest, EveryErrorLineAndExitCode)
{
  const std::string twenty = dir + "/twenty.wav";
  // 20 lies in the gap between 16 and 24 in the supported list, so the file is a valid WAV that is
  // refused for its channel count alone.
  ASSERT_TRUE(clitest::WriteWave(twenty, vtrtest::ToneSequence(48000.0, 20, 1000.0, {{1.0, -20.0}}), 16));
  const std::string text = dir + "/notes.wav";
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // session opens it.
  std::ofstream(text) << "these are notes, not audio\n";
  const std::string memory = dir + "/saved.vtrs";
  // Makes the graph-memory file with the tool itself. It is an ASSERT because the row that feeds
  // this file back in would otherwise test a missing file.
  ASSERT_EQ(Vtr2({"--input-file-path", sine, "--export-type", "GRAPH_MEMORY", "--export-folder-path", dir,
                  "--export-file-name", "saved"})
                .code,
            0);
  ASSERT_TRUE(fs::exists(memory));

  struct Case
  {
    const char* what;
    std::vector<std::string> args;
    // Checked together with the text, because some complaints do not fail the run: an unknown
    // channel configuration is reported and the analysis goes on with code 0, while an unknown
    // preset ends with 1.
    int code;
    std::string expected;  // must appear in the output
  };
  // Rows whose expected text stops after "Analyze error: " leave the reason open. The normalising
  // row repeats an analysis failure to show that only the first word of the message changes with
  // the job.
  const Case cases[] = {
      {"missing input", {}, 1, "Input file argument is mandatory!\n" + std::string(kCommandLineHelpHint) + "\n"},
      {"unparsable", {sine}, 1, "Error parsing argument: " + sine + "\n" + std::string(kCommandLineHelpHint) + "\n"},
      {"file does not exist", {"--input-file-path", dir + "/none.wav"}, 1,
       "\n\nAnalyze error: An error occurred while decoding the file!\n"},
      {"20 channels", {"--input-file-path", twenty}, 1,
       "\n\nAnalyze error: Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel configurations are "
       "supported!\n"},
      {"text named .wav", {"--input-file-path", text}, 1,
       "\n\nAnalyze error: An error occurred while decoding the file!\n"},
      {"text named .wav, normalising", {"--input-file-path", text, "--normalize"}, 1,
       "\n\nNormalize error: An error occurred while decoding the file!\n"},
      {"a folder", {"--input-file-path", dir}, 1, "\n\nAnalyze error: "},
      {"a graph-memory file starts no job", {"--input-file-path", memory}, 1, "\n\nAnalyze error: "},
      {"unknown preset", {"--input-file-path", sine, "--preset-name", "NOT A PRESET"}, 1,
       "Preset not found: NOT A PRESET\nAvailable presets:\nDEFAULT\n"},
      {"unknown channel configuration", {"--input-file-path", sine, "--channel-config", "9.9.9 XYZ"}, 0,
       "Channel config not found: 9.9.9 XYZ\nStarted analyzing: "},
      {"invalid export type", {"--input-file-path", sine, "--export-type", "TEXT_SUMMARY", "WAV", "CSV"}, 1,
       "\nInvalid export file type: WAV\n"},
      {"a page and a table", {"--input-file-path", sine, "--export-type", "PNG", "CSV", "--export-folder-path", dir}, 0,
       "\nFinished exporting: PNG\n\nExport file path: " + dir + "/"},
      {"export folder missing", {"--input-file-path", sine, "--export-type", "CSV", "--export-folder-path", dir + "/gone"},
       1, "Error exporting file: CSV (folder not found: " + dir + "/gone)\n"},
      {"preset file that cannot be read", {"--input-file-path", sine, "--preset-import-path", dir + "/none.vtrpreset"}, 1,
       kBanner + "Error importing preset: " + dir + "/none.vtrpreset\n"},
  };
  for (const Case& c : cases)
  {
    const Result run = Vtr2(c.args);
    EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.text;
    EXPECT_TRUE(Contains(run.text, c.expected)) << c.what << "\n" << run.text;
  }
  // An invalid type stops the exports after it.
  const Result stopped = Vtr2({"--input-file-path", sine, "--export-folder-path", dir, "--export-file-name", "stop",
                               "--export-type", "TEXT_SUMMARY", "WAV", "CSV"});
  // The types are handled one after another, not checked up front: TEXT_SUMMARY stands before the
  // invalid WAV and is written, CSV stands after it and is not.
  EXPECT_TRUE(fs::exists(dir + "/stop.txt"));
  EXPECT_FALSE(fs::exists(dir + "/stop.csv"));
}

TEST_F(Vtr2AnalysisTest, NormalizedOutputLandsOnThePresetTarget)
{
  struct Case
  {
    const char* preset;
    double target;
    // Applied after limiting, so it moves RMS and peaks together and keeps the crest. The rows
    // place the material at different levels relative to the target.
    double programmeGainDb;  // level of the generated programme
    // Also part of the file name, so it must differ between rows to keep each programme in its own
    // file.
    uint32_t seed;
    int channels;
    double crestDb;
  };
  // The louder the target, the smaller the crest has to be: at -14 the peaks may stand only 6 dB
  // above the RMS, where -23 has room for 12. Channel counts of 1, 2 and 6 are covered.
  const Case cases[] = {
      {"EBU R128", -23.0, -6.0, 1, 2, 12.0},
      {"EBU R128", -23.0, -20.0, 2, 1, 12.0},
      {"SPOTIFY", -14.0, -10.0, 3, 2, 6.0},
      {"ATSC A/85", -24.0, 0.0, 4, 2, 12.0},
      {"ATSC A/85", -24.0, -14.0, 5, 6, 9.0},
  };
  for (const Case& c : cases)
  {
    vtrtest::Signal programme = LimitedProgramme(c.channels, 20.0, c.seed, c.crestDb);
    // Decibels to an amplitude factor: -6 dB gives about 0.5, -20 dB gives 0.1 and 0 dB leaves the
    // samples as they are.
    const double gain = std::pow(10.0, c.programmeGainDb / 20.0);
    for (auto& channel : programme.channels)
      for (double& x : channel)
        x *= gain;
    const std::string in = dir + "/programme" + std::to_string(c.seed) + ".wav";
    ASSERT_TRUE(clitest::WriteWave(in, programme));

    const Result run = Vtr2({"--input-file-path", in, "--normalize", "--preset-name", c.preset});
    ASSERT_EQ(run.code, 0) << c.preset << "\n" << run.text;
    EXPECT_TRUE(Contains(run.text, "Preset selected: " + std::string(c.preset) + "\n")) << run.text;
    const std::string normalized = LineAfter(run.text, "Normalized file path: ");
    // LineAfter returns an empty string both for a missing label and for an empty path, so this
    // one check covers the two.
    ASSERT_FALSE(normalized.empty()) << run.text;
    ASSERT_TRUE(fs::exists(normalized)) << normalized;
    EXPECT_EQ(fs::path(normalized).parent_path().string(), dir);  // the input's folder by default

    // Measure the written file the way the tool measures any input.
    const Result check = Vtr2({"--input-file-path", normalized});
    ASSERT_EQ(check.code, 0) << check.text;
    // The figure comes from the second run, which decodes the written file afresh, so the first
    // run's own numbers cannot hide a wrong gain.
    EXPECT_NEAR(check.integrated, c.target, 0.1) << c.preset << " seed " << c.seed;
  }
}

TEST_F(Vtr2AnalysisTest, ImportedPresetIsListedAndSelectable)
{
  const std::string file = dir + "/mine.vtrpreset";
  {
    // The block destroys this host before the sessions below build their own. It serves only to
    // write a preset file from a meter that has just been created.
    std::unique_ptr<CommandLineMeter> host = MakeMeterCommandLineHost();
    MeterAccess* meter = MeterOfHost(*host);
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(PresetStore(meter->Plug()).SaveParamsFile("My CLI Preset", file));
  }
  // Importing wins over the analysis of the input given with it.
  const Result import = Vtr2({"--input-file-path", sine, "--preset-import-path", file});
  EXPECT_EQ(import.code, 0) << import.text;
  // Compares the whole output, so a single line about an analysis would fail here.
  EXPECT_EQ(import.text, kBanner + "Preset imported: " + file + "\n");

  // Each call builds a new meter, so the name can appear only if the import was stored beyond the
  // session that made it.
  EXPECT_TRUE(Contains(Vtr2({"--help"}).text, "\nMy CLI Preset\n"));
  const Result use = Vtr2({"--input-file-path", sine, "--preset-name", "My CLI"});
  EXPECT_EQ(use.code, 0);
  // The tool echoes the name as typed, while the summary two lines on shows the full stored name.
  // A part of the name is thus enough to select the preset.
  EXPECT_TRUE(Contains(use.text, "Preset selected: My CLI\n")) << use.text;
  EXPECT_TRUE(Contains(use.text, "\nPreset Name: My CLI Preset\n")) << use.text;

  // A second import of the same name replaces the user preset without asking.
  EXPECT_EQ(Vtr2({"--input-file-path", sine, "--preset-import-path", file}).code, 0);
  const std::string help = Vtr2({"--help"}).text;
  // The first and the last occurrence are the same position when the name is listed once; a
  // duplicate would set them apart.
  EXPECT_EQ(help.find("\nMy CLI Preset\n"), help.rfind("\nMy CLI Preset\n"));
}

TEST_F(Vtr2AnalysisTest, MultiMonoNormalizationWritesEveryFile)
{
  const std::string left = dir + "/mix.L.wav";
  const std::string right = dir + "/mix.R.wav";
  // The two seeds differ, so left and right carry different material of equal length.
  ASSERT_TRUE(clitest::WriteWave(left, LimitedProgramme(1, 8.0, 11, 12.0)));
  ASSERT_TRUE(clitest::WriteWave(right, LimitedProgramme(1, 8.0, 12, 12.0)));
  // Given in the other order: the files are matched to the channels by their names.
  const Result run = Vtr2({"--input-file-path", right, left, "--normalize", "--preset-name", "EBU R128 S1"});
  ASSERT_EQ(run.code, 0) << run.text;
  EXPECT_TRUE(Contains(run.text, "Preset selected: EBU R128 S1\n")) << run.text;
  // The left file is reported on L although the right one came first on the command line.
  EXPECT_TRUE(Contains(run.text, "\nChannel preset: STEREO\n\nL : " + left + "\nR : " + right + "\n")) << run.text;
  const std::size_t at = run.text.find("Normalized files paths: \n\n");
  // Must hold before the next step: adding 26 to npos would wrap round to 25 and read paths from
  // the middle of the banner.
  ASSERT_NE(at, std::string::npos) << run.text;
  // 26 is the length of the search text: 24 characters up to the space after the colon, plus two
  // line ends. The two paths follow, one per line.
  std::istringstream lines(run.text.substr(at + 26));
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_TRUE(fs::exists(first)) << first;
  EXPECT_TRUE(fs::exists(second)) << second;
  // Two names that both exist could still be one file, so they must differ as well.
  EXPECT_NE(first, second);
}

TEST_F(Vtr2AnalysisTest, ChildProcessRuns)
{
  // The real program: analysis with summary, message boxes on standard error only.
  const ChildResult ok = RunChild(Vtr2BinaryPath(), {"--input-file-path", sine});
  // Here the arguments, the exit code and both output streams pass through the operating system,
  // which the in-process sessions with their captured output do not cover.
  EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
  EXPECT_EQ(ok.out.rfind(kBanner + "Preset selected: DEFAULT\n\nStarted analyzing: " + sine + "\n\n", 0), 0u) << ok.out;
  EXPECT_TRUE(Contains(ok.out, "\nIntegrated = -23.0 LUFS\n")) << ok.out;

  // A failed job must reach the shell as exit code 1, with its message on standard output.
  const ChildResult bad = RunChild(Vtr2BinaryPath(), {"--input-file-path", dir + "/none.wav", "--normalize"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(Contains(bad.out, "\n\nNormalize error: An error occurred while decoding the file!\n")) << bad.out;

  const std::string badPreset = dir + "/broken.vtrpreset";
  // This file exists but has no valid content, unlike the preset import in the error table, where
  // the path itself is missing.
  std::ofstream(badPreset) << "not a preset";
  const ChildResult import = RunChild(Vtr2BinaryPath(), {"--input-file-path", sine, "--preset-import-path", badPreset});
  EXPECT_EQ(import.exitCode, 1);
  // An exact match on standard output shows that the message box text did not leak into it; the
  // next check finds that text on standard error.
  EXPECT_EQ(import.out, kBanner + "Error importing preset: " + badPreset + "\n");
  EXPECT_TRUE(Contains(import.err, "Error")) << import.err;  // the import's own message box

  const ChildResult twoTypes =
      RunChild(Vtr2BinaryPath(), {"--input-file-path", sine, "--export-type", "CSV", "TEXT_SUMMARY", "--export-folder-path", dir});
  EXPECT_EQ(twoTypes.exitCode, 0);
  // No export name is given, so the file takes the input's name: sine.wav gives sine.csv.
  EXPECT_TRUE(Contains(twoTypes.out, "\nFinished exporting: CSV\n\nExport file path: " + dir + "/sine.csv\n")) << twoTypes.out;
  EXPECT_TRUE(fs::exists(dir + "/sine.csv"));
}
