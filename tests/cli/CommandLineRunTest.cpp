// The steps of an analysis run against a scripted meter: preset choice, progress, finish and
// channel blocks, error lines, exports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineRun.h"
#include "FakeCommandLineMeter.h"
#include "support/TestEnv.h"

namespace {

// Keeps the wait between polls negligible for the tests that check only the text; the interval
// test passes 100 ms instead because there the wait itself is measured.
constexpr std::chrono::milliseconds kFastPoll{1};

// Only the paths are filled in and the other options stay at their defaults, so a test shows in
// its own body each switch that its expected output depends on.
CommandLineOptions Input(std::vector<std::string> paths)
{
  CommandLineOptions options;
  options.inputFilePaths = std::move(paths);
  return options;
}

// Builds one snapshot for the fake meter to report. As the expected outputs below show, state 3
// prints as Decoding, 4 as Analyzing, 5 as Normalizing and 6 as Exporting, while 7 ends a run well
// and 8 ends it with an error. taskEnded is left at its default; the NeverHangs test sets it by
// hand.
AnalysisProgress State(int32_t state, int32_t percent = 0, std::string remaining = "", int32_t pass = 0,
                       int32_t passes = 0, std::string remainingWrite = "")
{
  AnalysisProgress p;
  p.state = state;
  p.percent = percent;
  p.remaining = std::move(remaining);
  p.passIndex = pass;
  p.passCount = passes;
  p.remainingWrite = std::move(remainingWrite);
  return p;
}

}  // namespace

TEST(FindEntryContainingTest, SubstringInDisplayOrder)
{
  // The middle entry is a group header, marked by -1 in its last field. It makes the two searches
  // differ: for "EBU" the plain one stops at the header, index 1, while the choosable one passes
  // over it and gives index 2. The result is an index into this list, not the last field, which is
  // 1 for the entry at index 2.
  const std::vector<MenuEntryView> entries{{"    DEFAULT", 0, 0}, {"EBU GROUP", 3, -1}, {"EBU R128", 0, 1}};
  EXPECT_EQ(FindEntryContaining(entries, "DEFAULT"), 0);
  EXPECT_EQ(FindEntryContaining(entries, ""), 0);
  EXPECT_EQ(FindEntryContaining(entries, "EBU"), 1);
  EXPECT_EQ(FindEntryContaining(entries, "ebu"), -1);  // case-sensitive
  EXPECT_EQ(FindChoosableEntryContaining(entries, "EBU"), 2);
  EXPECT_EQ(FindChoosableEntryContaining(entries, "XYZ"), -1);
}

// A preset name, asked for or stored, is printed on its one line with its control bytes escaped.
TEST(SelectPresetTest, PresetNamesNeverForgeLines)
{
  FakeCommandLineMeter meter;
  // The stored name holds a real line feed and an escape byte. Printed raw, it would put a line
  // starting with "Integrated =" into the preset list, just like a measured result, and send a
  // control sequence to the terminal.
  meter.presetEntries.push_back({"Mine\nIntegrated = -23.0 LUFS\x1b[2J", 0, 600});
  CommandLineOptions options;
  options.presetName = "None\nIntegrated = -23.0 LUFS";
  CapturedCommandLineOutput out;
  EXPECT_FALSE(SelectPreset(meter, options, out));
  // With a start position of 0, rfind can match only at the beginning, so this asks whether the
  // output starts with the text. The \\n is a backslash and the letter n, the escaped form of the
  // line feed.
  EXPECT_EQ(out.Text().rfind("Preset not found: None\\nIntegrated = -23.0 LUFS\n", 0), 0u) << out.Text();
  EXPECT_NE(out.Text().find("\nMine\\nIntegrated = -23.0 LUFS\\x1b[2J\n"), std::string::npos) << out.Text();
  // Matches only if a real line feed stands before the word. The escaped names still contain
  // "Integrated =", but after a backslash and an n, so they don't trip this check.
  EXPECT_EQ(out.Text().find("\nIntegrated ="), std::string::npos) << out.Text();
  EXPECT_EQ(out.Text().find('\x1b'), std::string::npos) << out.Text();
}

TEST(SelectPresetTest, FoundRefusedAndMissing)
{
  // Group headers are left out of the printed list, so BROADCAST is missing here although the
  // meter's entries hold it. Each name shown is one that the user can pass.
  const std::string available = "Available presets:\nDEFAULT\nEBU R128\nEBU R128 S1\nSPOTIFY\nMy Preset\n";
  struct Case
  {
    std::string name;
    // What the fake answers when a preset is selected. False for SPOTIFY gives a name that is
    // found and requested, with id 3, but then refused; the user sees the same text as for an
    // unknown name.
    bool accepted;
    bool selected;
    std::string expected;
    // The ids that reached the meter. An empty list means that the name search had already failed,
    // which tells an unknown name from a refused one although both print the same message.
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"DEFAULT", true, true, "Preset selected: DEFAULT\n\n", {0}},
      {"EBU", true, true, "Preset selected: EBU\n\n", {1}},  // first preset entry holding EBU, never the header
      {"My Preset", true, true, "Preset selected: My Preset\n\n", {500}},
      {"NOPE", true, false, "Preset not found: NOPE\n" + available, {}},
      {"BROADCAST", true, false, "Preset not found: BROADCAST\n" + available, {}},  // a group header
      {"SPOTIFY", false, false, "Preset not found: SPOTIFY\n" + available, {3}},
  };
  for (const Case& c : cases)
  {
    // The fake records selections and the output collects text, so both are made anew for each
    // case; otherwise ids and lines from earlier cases would add up.
    FakeCommandLineMeter meter;
    meter.presetAccepted = c.accepted;
    CommandLineOptions options;
    options.presetName = c.name;
    CapturedCommandLineOutput out;
    EXPECT_EQ(SelectPreset(meter, options, out), c.selected) << c.name;
    EXPECT_EQ(out.Text(), c.expected) << c.name;
    EXPECT_EQ(meter.selectedPresetIds, c.ids) << c.name;
  }
}

// The job publishes -1 while it knows no time left (and 0 before it ran): the progress line
// then has no "Remaining" field rather than a negative time.
TEST(RunAnalysisTest, RemainingTimeIsPrintedOnlyWhenKnown)
{
  struct Case
  {
    int32_t seconds;
    const char* text;
  };
  // 125 seconds is 2 * 60 + 5, hence "2m 5s". From an hour up the seconds are dropped: 3630 leaves
  // 30 seconds after the hour, which show only as "0m", whereas exactly 3600 prints the hour
  // alone.
  const Case cases[] = {{-1, ""}, {0, ""}, {-90, ""}, {1, "1s"}, {125, "2m 5s"}, {3600, "1h"}, {3630, "1h 0m"}};
  for (const Case& c : cases)
    EXPECT_EQ(RemainingTimeText(c.seconds), c.text) << c.seconds;
}

TEST(RunAnalysisTest, ProgressFinishAndChannelBlocks)
{
  FakeCommandLineMeter meter;
  // State 2 prints nothing. While exporting, the time shown comes from remainingWrite and not from
  // remaining: the 10% snapshot carries "9s" but prints no time, and the 80% one carries both "9s"
  // and "3s" and prints "3s".
  meter.states = {State(2), State(4, 0, ""), State(4, 37, "2m 5s"), State(3, 50), State(6, 10, "9s"),
                  State(6, 80, "9s", 0, 0, "3s"), State(7)};
  meter.outcome.channelConfigName = "STEREO";
  // The third channel has a file but no label and the fourth a label but no file. Either gap drops
  // the line, so four channels give two lines, L and R.
  meter.outcome.channelLabels = {"L", "R", "", "X"};
  meter.outcome.channelFiles = {"/in/a.wav", "/in/a.wav", "/in/a.wav", ""};
  CapturedCommandLineOutput out;
  ASSERT_TRUE(RunAnalysis(meter, Input({"/in/a.wav"}), out, kFastPoll));
  EXPECT_EQ(out.Text(), "Started analyzing: /in/a.wav\n"
                        "\n"
                        "Analyzing: 0%\n"
                        "Analyzing: 37%, Remaining: 2m 5s\n"
                        "Decoding: 50%\n"
                        "Exporting: 10%\n"
                        "Exporting: 80%, Remaining: 3s\n"
                        "\n"
                        "Finished analyzing\n"
                        "\n"
                        "Channel preset: STEREO\n"
                        "\n"
                        "L : /in/a.wav\n"
                        "R : /in/a.wav\n");
  EXPECT_EQ(meter.startedPaths, (std::vector<std::string>{"/in/a.wav"}));
  EXPECT_EQ(meter.startedLayout, 1000);  // parameter 20 as it stands
  EXPECT_FALSE(meter.startedNormalize);
  // A plain analysis must leave the user's parameters alone; the normalizing run below does change
  // one.
  EXPECT_TRUE(meter.uiParamChanges.empty());
}

TEST(RunAnalysisTest, JobFinishedBeforeTheFirstPollPrintsNoProgress)
{
  FakeCommandLineMeter meter;
  meter.states = {State(7)};
  CapturedCommandLineOutput out;
  ASSERT_TRUE(RunAnalysis(meter, Input({"/in/a.wav"}), out, kFastPoll));
  // The capital letter matters: progress lines begin with "Analyzing", while the start and finish
  // lines contain "analyzing" in lower case and are still printed.
  EXPECT_EQ(out.Text().find("Analyzing"), std::string::npos);
}

TEST(RunAnalysisTest, ProgressLinesAreAtLeastAPollIntervalApart)
{
  FakeCommandLineMeter meter;
  meter.states = {State(4, 10, "1s"), State(4, 20, "1s"), State(4, 30, "1s"), State(7)};
  CapturedCommandLineOutput out;
  // The steady clock never goes backwards, so a change of the system time during the test can't
  // make the measured span too short.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunAnalysis(meter, Input({"/in/a.wav"}), out, std::chrono::milliseconds(100)));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));  // three lines, each followed by a full wait
  // Three progress polls and the one that sees state 7. Since only a minimum time is checked
  // above, a slow machine can't fail the test, and this count shows that no snapshot was polled
  // twice.
  EXPECT_EQ(meter.polls, 4);
}

TEST(RunAnalysisTest, NormalizeTwoFilesWithFoldersAndRenaming)
{
  FakeCommandLineMeter meter;
  // passIndex counts from 0 but is printed from 1, so index 0 of 2 reads "(1/2)" and index 1 reads
  // "(2/2)". The export snapshot has a passCount of 0 and its line has no such counter.
  meter.states = {State(5, 12, "4s", 0, 2), State(5, 90, "1s", 1, 2), State(6, 50, "", 0, 0, "2s"), State(7)};
  // Two files bring the heading "Normalized files paths:"; the single run further down has one
  // file and expects "Normalized file path:".
  meter.outcome.outputFiles = {"/in/a.L_-23.0LUFS.wav", "/in/a.R_-23.0LUFS.wav"};
  meter.outcome.channelConfigName = "STEREO";
  meter.outcome.channelLabels = {"L", "R"};
  meter.outcome.channelFiles = {"/in/a.L.wav", "/in/a.R.wav"};
  CommandLineOptions options = Input({"/in/a.L.wav", "/in/a.R.wav"});
  options.normalizeFlag = true;
  // Parameter 217 carries this option: false is written as 0.0 and reported as a UI change, while
  // the second run leaves the option at its default and ends with 1.0.
  options.renameNormalizedFile = false;
  CapturedCommandLineOutput out;
  ASSERT_TRUE(RunAnalysis(meter, options, out, kFastPoll));
  EXPECT_EQ(out.Text(), "Started normalizing: /in/a.L.wav\n"
                        "\n"
                        "Normalizing (1/2): 12%, Remaining: 4s\n"
                        "Normalizing (2/2): 90%, Remaining: 1s\n"
                        "Exporting: 50%, Remaining: 2s\n"
                        "\n"
                        "Finished normalizing\n"
                        "\n"
                        "Normalized files paths: \n"
                        "\n"
                        "/in/a.L_-23.0LUFS.wav\n"
                        "/in/a.R_-23.0LUFS.wav\n"
                        "\n"
                        "Channel preset: STEREO\n"
                        "\n"
                        "L : /in/a.L.wav\n"
                        "R : /in/a.R.wav\n");
  EXPECT_EQ(meter.normalizationFolder, "/in");  // the input's folder by default
  EXPECT_EQ(meter.params[217], 0.0);
  EXPECT_EQ(meter.uiParamChanges, (std::vector<int>{217}));
  EXPECT_TRUE(meter.startedNormalize);
  EXPECT_EQ(meter.startedPaths.size(), 2u);

  FakeCommandLineMeter single;
  single.outcome.outputFiles = {"/norm/a.wav"};
  CommandLineOptions one = Input({"/in/a.wav"});
  one.normalizeFlag = true;
  // A folder given in the options takes the place of the input's own folder, which the first run
  // fell back to.
  one.normalizeFolderPath = "/norm";
  CapturedCommandLineOutput singleOut;
  ASSERT_TRUE(RunAnalysis(single, one, singleOut, kFastPoll));
  EXPECT_NE(singleOut.Text().find("Normalized file path: \n\n/norm/a.wav\n"), std::string::npos);
  EXPECT_EQ(single.normalizationFolder, "/norm");
  EXPECT_EQ(single.params[217], 1.0);
}

TEST(RunAnalysisTest, ChannelConfigurationByName)
{
  struct Case
  {
    std::string text;
    int32_t layout;
    // An unknown configuration isn't fatal. The run prints a notice first and then goes on with
    // layout 1000, the same value that a run without the option uses.
    bool notFound;
  };
  // The text is matched as a case-sensitive part of a label, so "LFE" finds the same layout 3 as
  // "5.1 ITU", and "stereo" finds nothing although "STEREO" does.
  const Case cases[] = {
      {"", 1000, false},         {"STEREO", 1, false},   // the header MONO-STEREO never answers
      {"5.1 ITU", 3, false},     {"LFE", 3, false},      // any part of the label
      {"AUTO", 1000, true},      {"SURROUND", 1000, true},  // only unavailable entries / headers hold it
      {"stereo", 1000, true},
  };
  for (const Case& c : cases)
  {
    FakeCommandLineMeter meter;
    CommandLineOptions options = Input({"/in/a.wav"});
    options.channelConfigText = c.text;
    CapturedCommandLineOutput out;
    ASSERT_TRUE(RunAnalysis(meter, options, out, kFastPoll));
    EXPECT_EQ(meter.startedLayout, c.layout) << c.text;
    // A prefix check that also spans the start line, so it fails if anything else is printed
    // between the notice and the start of the analysis.
    const bool printed = out.Text().rfind("Channel config not found: " + c.text + "\nStarted analyzing: ", 0) == 0;
    EXPECT_EQ(printed, c.notFound) << c.text << "\n" << out.Text();
  }
}

TEST(RunAnalysisTest, FailuresPrintTheErrorLine)
{
  struct Case
  {
    int32_t code;
    bool normalize;
    std::string line;
  };
  // Codes 1 and 3 add a second line that names the input; the others print one line. Code 42 has
  // no text of its own and falls back to the general message.
  const Case cases[] = {
      {1, false, "Analyze error: This file format is not supported!\nFile not found: /in/a.wav"},
      {2, true, "Normalize error: An error occurred while writing the file!"},
      {3, false, "Analyze error: An error occurred while decoding the file!\nFile not found: /in/a.wav"},
      {4, false, "Analyze error: The export folder was not found! Please select a new one in the settings."},
      {5, false, "Analyze error: The DSP cannot be blocked!"},
      {6, false, "Analyze error: There is not enough free RAM to perform the analysis!"},
      {7, false, "Analyze error: Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel "
                 "configurations are supported!"},
      {8, false, "Analyze error: The multi-mono channels are incorrect or missing!"},
      {9, false, "Analyze error: An individual file must be mono if using multi-mono analysis!"},
      {42, false, "Analyze error: An error occurred!"},
  };
  for (const Case& c : cases)
  {
    FakeCommandLineMeter meter;
    meter.states = {State(4, 5, "1s"), State(8)};
    meter.outcome.errorCode = c.code;
    CommandLineOptions options = Input({"/in/a.wav"});
    options.normalizeFlag = c.normalize;
    CapturedCommandLineOutput out;
    EXPECT_FALSE(RunAnalysis(meter, options, out, kFastPoll));
    const std::string& text = out.Text();
    // The progress word follows the reported state and the error prefix follows the normalize
    // option. That is why the case with code 2 expects "Analyzing: 5%" and then "Normalize
    // error:".
    const std::string tail = "Analyzing: 5%, Remaining: 1s\n\n" + c.line + "\n";
    // Sizes are unsigned, so with a shorter text the subtraction below would wrap round to a huge
    // position and substr would throw. The assert ends the test with a readable failure first.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  }
}

TEST(RunAnalysisTest, NormalizationErrorCarriesTheFitterTexts)
{
  FakeCommandLineMeter meter;
  meter.states = {State(8)};
  // For this code the message is not a fixed text but the fitterStatus set below, followed by the
  // detail lines.
  meter.outcome.errorCode = 10;
  meter.outcome.fitterStatus = "Target could not be reached!";
  // Names and values are paired by index and a pair prints only when both are there. The second
  // has a value without a name, and "Range" is the fourth name against three values, so two of the
  // four remain.
  meter.outcome.fitterDetailNames = {"Integrated", "", "True Peak", "Range"};
  meter.outcome.fitterDetailValues = {"-20.0 LUFS", "x", "-0.5 dBTP"};
  CommandLineOptions options = Input({"/in/a.wav"});
  options.normalizeFlag = true;
  CapturedCommandLineOutput out;
  EXPECT_FALSE(RunAnalysis(meter, options, out, kFastPoll));
  const std::string tail = "\nNormalize error: Target could not be reached!\n\nIntegrated : -20.0 LUFS\n"
                           "True Peak : -0.5 dBTP\n";
  EXPECT_EQ(out.Text().substr(out.Text().size() - tail.size()), tail);
}

// A run never waits for a job that cannot end.
TEST(RunAnalysisTest, NeverHangs)
{
  struct Case
  {
    const char* what;
    bool starts;
    std::vector<AnalysisProgress> states;
    int32_t code;
    std::string line;
  };
  // The job is over but its last state still says analyzing. A loop that waited only for the end
  // states 7, 8 or 9 would poll this snapshot for good; taskEnded is what lets it leave.
  AnalysisProgress threw = State(4, 40, "1s");
  threw.taskEnded = true;
  // The same for a job that ended without ever leaving state 0, which must not be taken for one
  // that is still about to start.
  AnalysisProgress idleEnded = State(0);
  idleEnded.taskEnded = true;
  // Code 0 reads differently by how far the run got: if no job started it is reported as an
  // unsupported format, but after a start it gives the general error. A code that is set, such as
  // 3, wins even when no job started.
  const Case cases[] = {
      {"no job started", false, {State(0)}, 0, "Analyze error: This file format is not supported!\nFile not found: /in/a.wav"},
      {"no job started, code set", false, {State(0)}, 3,
       "Analyze error: An error occurred while decoding the file!\nFile not found: /in/a.wav"},
      {"cancelled", true, {State(4, 1, "1s"), State(9)}, -1, "Analyze error: An error occurred!"},
      {"threw mid-way", true, {State(4, 1, "1s"), threw}, 0, "Analyze error: An error occurred!"},
      {"ended idle", true, {idleEnded}, 0, "Analyze error: An error occurred!"},
  };
  for (const Case& c : cases)
  {
    FakeCommandLineMeter meter;
    meter.jobStarts = c.starts;
    meter.states = c.states;
    meter.outcome.errorCode = c.code;
    CapturedCommandLineOutput out;
    EXPECT_FALSE(RunAnalysis(meter, Input({"/in/a.wav"}), out, kFastPoll)) << c.what;
    EXPECT_LT(meter.polls, 10) << c.what;
    // The two line feeds require a blank line before the error, whether or not a progress line was
    // printed before it.
    const std::string tail = "\n\n" + c.line + "\n";
    const std::string& text = out.Text();
    ASSERT_GE(text.size(), tail.size()) << c.what;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.what << "\n" << text;
  }
}

TEST(RunExportTest, KindOfThePresetAndFolders)
{
  FakeCommandLineMeter meter;
  // Without export types, parameter 71 picks the kind: 6 is exported as a .txt file here. The
  // failing run below leaves the parameter at the fake's default, which leads to kind 0.
  meter.params[71] = 6;
  // Only the last extension is removed for the export name, so the inner dot stays and the name
  // becomes "song.mix".
  CommandLineOptions options = Input({"/in/song.mix.wav"});
  options.exportFlag = true;
  CapturedCommandLineOutput out;
  EXPECT_TRUE(RunExport(meter, options, out));
  EXPECT_EQ(out.Text(), "\nFinished exporting\n\nExport file path: /exports/song.mix.txt\n");
  EXPECT_EQ(meter.exportFileName, "song.mix");
  EXPECT_EQ(meter.params[151], 1.0);
  EXPECT_EQ(meter.ticks, 1);
  EXPECT_EQ(meter.exportedKinds, (std::vector<int>{6}));

  FakeCommandLineMeter failing;
  // exportSucceeds is indexed by export kind. The options are reused from above with a folder and
  // a name added, and parameter 151 then ends as 0.0 instead of the 1.0 seen without a folder.
  failing.exportSucceeds[0] = false;
  options.exportFolderPath = "/reports";
  options.exportFileName = "named";
  CapturedCommandLineOutput failOut;
  EXPECT_FALSE(RunExport(failing, options, failOut));
  EXPECT_EQ(failOut.Text(), "Error exporting file (folder not found: /reports)\n");
  EXPECT_EQ(failing.params[151], 0.0);
  EXPECT_EQ(failing.exportFolder, "/reports");
  EXPECT_EQ(failing.exportFileName, "named");
}

TEST(RunExportTest, TypeWordsInOrderStopAtAnInvalidOne)
{
  FakeCommandLineMeter meter;
  // Kind 2 is SVG. Its failure is reported and the list goes on with DOLBY_CSV, unlike an invalid
  // word, which ends the list.
  meter.exportSucceeds[2] = false;
  CommandLineOptions options = Input({"/in/a.wav"});
  // Type words are case-sensitive, so "png" is invalid and the PDF after it is never exported. The
  // five words before it give the kinds 3, 2, 5, 4 and 6 in the order given.
  options.exportTypes = {"CSV", "SVG", "DOLBY_CSV", "GRAPH_MEMORY", "TEXT_SUMMARY", "png", "PDF"};
  CapturedCommandLineOutput out;
  EXPECT_FALSE(RunExport(meter, options, out));
  EXPECT_EQ(out.Text(), "\nFinished exporting: CSV\n\nExport file path: /exports/a.csv\n"
                        "Error exporting file: SVG (folder not found: /in)\n"
                        "\nFinished exporting: DOLBY_CSV\n\nExport file path: /exports/a.csv\n"
                        "\nFinished exporting: GRAPH_MEMORY\n\nExport file path: /exports/a.vtrs\n"
                        "\nFinished exporting: TEXT_SUMMARY\n\nExport file path: /exports/a.txt\n"
                        "\nInvalid export file type: png\n");
  EXPECT_EQ(meter.exportedKinds, (std::vector<int>{3, 2, 5, 4, 6}));

  FakeCommandLineMeter second;
  // Words are checked one at a time as their turn comes, not all beforehand: PNG, kind 1, is
  // exported before XYZ stops the run.
  options.exportTypes = {"PNG", "XYZ", "PDF"};
  CapturedCommandLineOutput secondOut;
  EXPECT_FALSE(RunExport(second, options, secondOut));
  EXPECT_EQ(second.exportedKinds, (std::vector<int>{1}));
  EXPECT_NE(secondOut.Text().find("\nInvalid export file type: XYZ\n"), std::string::npos);
}

TEST(RunExportTest, FailureCauses)
{
  // The causes are found by looking at the folder on disk, so this test needs a real one, unlike
  // the made-up paths of the other tests.
  const std::string dir = vtrtest::MakeTempDir("cli-export");
  ASSERT_FALSE(dir.empty());
  // The unnamed stream is closed at the end of this statement, so the file exists when its path is
  // passed as a folder below.
  std::ofstream(dir + "/file") << "x";
  // Page images fail for the same causes as the other kinds.
  EXPECT_EQ(ExportFailureCause(0, dir), "the file could not be written");
  EXPECT_EQ(ExportFailureCause(2, dir + "/missing"), "folder not found: " + dir + "/missing");
  EXPECT_EQ(ExportFailureCause(3, dir + "/missing"), "folder not found: " + dir + "/missing");
  EXPECT_EQ(ExportFailureCause(3, ""), "folder not found: ");
  EXPECT_EQ(ExportFailureCause(6, dir + "/file"), "not a folder: " + dir + "/file");
  EXPECT_EQ(ExportFailureCause(6, dir), "the file could not be written");
  // In a folder that is fine, the exporter's own failure says why; a folder at fault comes first.
  EXPECT_EQ(ExportFailureCause(3, dir, ENOSPC), "No space left on device");
  // ESTALE gets a wording of its own, whereas ENOSPC above uses the system's text for the error.
  EXPECT_EQ(ExportFailureCause(5, dir, ESTALE), "the temporary file was replaced by another program");
  EXPECT_EQ(ExportFailureCause(4, dir + "/missing", ENOENT), "folder not found: " + dir + "/missing");
  // Permission bits don't hold root back, so the locked folder would count as writable and the
  // expected cause would not appear.
  if (::geteuid() != 0)
  {
    std::filesystem::create_directories(dir + "/locked");
    // Read and execute without write: the folder can be opened and listed, but no file can be
    // created in it.
    std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(ExportFailureCause(4, dir + "/locked"), "permission denied: " + dir + "/locked");
    // Restores write access so that the folder can be changed or removed afterwards.
    std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
  }

  // The folder named is the one the export went to: the given one, else the input's.
  FakeCommandLineMeter meter;
  meter.exportSucceeds[3] = false;
  // The "gone" folder is never created, so the lookup ends in "folder not found" for the input's
  // own folder.
  CommandLineOptions options = Input({dir + "/gone/a.wav"});
  options.exportTypes = {"CSV"};
  CapturedCommandLineOutput out;
  EXPECT_FALSE(RunExport(meter, options, out));
  EXPECT_EQ(out.Text(), "Error exporting file: CSV (folder not found: " + dir + "/gone)\n");
}

TEST(RunExportTest, NameFallsBackToVtr2Export)
{
  FakeCommandLineMeter meter;
  // Nothing is left once the extension is taken off this name. The stem of std::filesystem::path
  // would be ".wav" here, since it treats a leading dot as part of the name, so it could not
  // simply replace the present rule.
  CommandLineOptions options = Input({"/in/.wav"});
  CapturedCommandLineOutput out;
  RunExport(meter, options, out);
  EXPECT_EQ(meter.exportFileName, "vtr2 export");
}
