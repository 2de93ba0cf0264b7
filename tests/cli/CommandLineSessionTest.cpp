// One whole vtr2 run against a scripted meter: modes, output order and exit codes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VantrelVersion.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineSession.h"
#include "FakeCommandLineMeter.h"

namespace {

// The code starts at -1, which no test expects, so a value that was never set can't pass for an
// exit code of 0 or 1.
struct SessionRun
{
  int code = -1;
  std::string text;
};

// Runs "vtr2 args..." with a scripted meter prepared by setup; the meter's record is copied
// out before the session deletes it.
SessionRun Session(std::vector<std::string> args, const std::function<void(FakeCommandLineMeter&)>& setup = {},
            FakeCommandLineMeter* record = nullptr)
{
  // The program name takes the first place, as in a real argument list. It must go in before the
  // pointers are collected, because inserting can move the strings and leave earlier pointers
  // dangling.
  args.insert(args.begin(), "/usr/bin/vtr2");
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  // The session owns and deletes its meter; this wrapper copies the record when it goes.
  struct Recording : FakeCommandLineMeter
  {
    FakeCommandLineMeter* target = nullptr;
    // Runs when the session deletes the meter, so the record holds the final state, including what
    // was done last. The base part is still whole at this point, and the cast copies just that
    // part, not the target pointer. If no meter is ever created, the caller's record keeps its
    // initial values.
    ~Recording() override
    {
      if (target)
        *target = static_cast<FakeCommandLineMeter&>(*this);
    }
  };
  CapturedCommandLineOutput out;
  SessionRun run;
  run.code = CommandLineSession(static_cast<int>(argv.size()), argv.data(), out, [&] {
    auto meter = std::make_unique<Recording>();
    meter->target = record;
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    if (setup)
      setup(*meter);
    return std::unique_ptr<CommandLineMeter>(std::move(meter));
  });
  run.text = out.Text();
  return run;
}

// Heads the output of runs that get as far as a working meter. Help, parse errors and a meter that
// can't be created are expected without it.
const std::string kBanner = std::string("Vantrel Loudness Meter 2 - Command Line Tool - V") + std::string(kPlugVersionText) + "\n\n";

}  // namespace

TEST(CommandLineSessionTest, HelpWinsOverEverything)
{
  // The help text is built with a meter, so the expected text comes from a second fake with the
  // same default entries rather than from a fixed string.
  FakeCommandLineMeter probe;
  const std::string help = BuildHelpText(&probe) + "\n";
  FakeCommandLineMeter record;
  // --help stands between other valid options to show that its position doesn't matter: nothing is
  // analyzed, and the exit code is 0.
  const SessionRun run = Session({"--input-file-path", "/in/a.wav", "--normalize", "--help", "--export"}, {}, &record);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.text, help);  // no banner
  EXPECT_TRUE(record.startedPaths.empty());
  EXPECT_EQ(Session({"--h"}).text, help);
}

TEST(CommandLineSessionTest, ParseFailuresPrintTheErrorAndAHint)
{
  const std::string hint = std::string(kCommandLineHelpHint) + "\n";
  struct Case
  {
    std::vector<std::string> args;
    std::string text;
  };
  // The overlong argument has 5000 bytes against a limit of 4096, and only its first 40 are echoed
  // before the dots. Option names must match in full: "--normalize-folder" is refused and not
  // taken for "--normalize" or for a longer name.
  const Case cases[] = {
      {{}, "Input file argument is mandatory!\n" + hint},
      {{"/in/a.wav"}, "Error parsing argument: /in/a.wav\n" + hint},
      {{"--input-file-path", std::string(5000, 'a')},
       "Argument too long: 5000 bytes (at most 4096): " + std::string(40, 'a') + "...\n" + hint},
      {{"--input-file-path", "/in/a.wav", "--normalise"}, "Unknown option: --normalise\n" + hint},
      {{"--input-file-path", "/in/a.wav", "--normalize-folder", "/out"}, "Unknown option: --normalize-folder\n" + hint},
  };
  for (const Case& c : cases)
  {
    FakeCommandLineMeter record;
    const SessionRun run = Session(c.args, {}, &record);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.text, c.text);
    // Several cases name a valid input file before the faulty option, so this shows that parsing
    // is finished before any work starts.
    EXPECT_TRUE(record.startedPaths.empty());
  }
}

TEST(CommandLineSessionTest, UnknownPresetStopsBeforeTheAnalysis)
{
  FakeCommandLineMeter record;
  // The name differs from "EBU R128" only in case, and the search is case-sensitive, so it counts
  // as unknown.
  const SessionRun run = Session({"--input-file-path", "/in/a.wav", "--preset-name", "ebu r128", "--export"}, {}, &record);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.text, kBanner + "Preset not found: ebu r128\nAvailable presets:\nDEFAULT\nEBU R128\nEBU R128 S1\n"
                                "SPOTIFY\nMy Preset\n");
  EXPECT_TRUE(record.startedPaths.empty());
  EXPECT_TRUE(record.exportedKinds.empty());
  // A run that stops at the preset must not save the store; the complete run further down saves it
  // exactly once.
  EXPECT_EQ(record.storeSaves, 0);
}

TEST(CommandLineSessionTest, NoMeter)
{
  // A factory that throws must end in a message and exit code 1, not in an exception that leaves
  // the session.
  std::vector<const char*> argv{"vtr2", "--input-file-path", "/in/a.wav"};
  CapturedCommandLineOutput out;
  EXPECT_EQ(CommandLineSession(3, argv.data(), out, []() -> std::unique_ptr<CommandLineMeter> {
              throw std::runtime_error("no meter");
            }),
            1);
  EXPECT_EQ(out.Text(), "Error creating the meter!\n");

  // Here the factory returns null instead of throwing. Help still succeeds with exit code 0, but
  // prints the fixed text that needs no meter.
  std::vector<const char*> help{"vtr2", "--help"};
  CapturedCommandLineOutput helpOut;
  EXPECT_EQ(CommandLineSession(2, help.data(), helpOut, [] { return std::unique_ptr<CommandLineMeter>(); }), 0);
  EXPECT_EQ(helpOut.Text(), FixedHelpText() + "\n");
}

TEST(CommandLineSessionTest, PresetImportInsteadOfAnalysis)
{
  FakeCommandLineMeter record;
  // An input file is given too, yet the import takes the place of the analysis: startedPaths stays
  // empty.
  const SessionRun ok = Session({"--input-file-path", "/in/a.wav", "--preset-import-path", "/p/mine.preset"}, {}, &record);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.text, kBanner + "Preset imported: /p/mine.preset\n");
  EXPECT_EQ(record.importedPaths, (std::vector<std::string>{"/p/mine.preset"}));
  EXPECT_TRUE(record.startedPaths.empty());

  // The same two options in reverse order, this time with an import that fails, which turns into
  // exit code 1.
  const SessionRun failed = Session({"--preset-import-path", "/p/bad.preset", "--input-file-path", "/in/a.wav"},
                             [](FakeCommandLineMeter& m) { m.importSucceeds = false; });
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.text, kBanner + "Error importing preset: /p/bad.preset\n");
}

TEST(CommandLineSessionTest, AnalysisRunInOrderWithSummary)
{
  FakeCommandLineMeter record;
  const SessionRun run = Session({"--input-file-path", "/in/a.wav", "--preset-name", "EBU"},
                          [](FakeCommandLineMeter& m) {
                            m.states = {Progress(4, 50, "1s"), Progress(7)};
                            m.outcome.channelConfigName = "MONO";
                            m.outcome.channelLabels = {"M"};
                            m.outcome.channelFiles = {"/in/a.wav"};
                          },
                          &record);
  EXPECT_EQ(run.code, 0);
  // Fixes the order of the whole output: banner, preset, start, progress, finish, channels and at
  // last the summary.
  EXPECT_EQ(run.text, kBanner +
                          "Preset selected: EBU\n\n"
                          "Started analyzing: /in/a.wav\n\n"
                          "Analyzing: 50%, Remaining: 1s\n"
                          "\nFinished analyzing\n\nChannel preset: MONO\n\nM : /in/a.wav\n"
                          "\nSummary: \n\n"
                          "Integrated: -23.0 LUFS\nTrue Peak: -3.0 dBTP\n\n");
  EXPECT_EQ(record.storeSaves, 1);
}

TEST(CommandLineSessionTest, WhenTheSummaryIsPrinted)
{
  struct Case
  {
    std::vector<std::string> extra;
    bool summary;
  };
  // The summary appears by default and is dropped once an export or a normalization is asked for;
  // --print-result brings it back. --export-type counts as an export even without --export.
  const Case cases[] = {
      {{}, true},
      {{"--export"}, false},
      {{"--export", "--print-result"}, true},
      {{"--normalize"}, false},
      {{"--normalize", "--print-result"}, true},
      {{"--export-type", "CSV"}, false},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> args{"--input-file-path", "/in/a.wav"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const SessionRun run = Session(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.text.find("\nSummary: \n") != std::string::npos, c.summary) << run.text;
  }
}

TEST(CommandLineSessionTest, ExportFailureExitsWithOne)
{
  // PDF is kind 0, so the setup makes it fail. The error for BOGUS must still follow, since a
  // failed export doesn't end the list.
  const SessionRun run = Session({"--input-file-path", "/in/a.wav", "--export-type", "PDF", "BOGUS"},
                          [](FakeCommandLineMeter& m) { m.exportSucceeds[0] = false; });
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.text.find("Error exporting file: PDF (folder not found: /in)\n\nInvalid export file type: BOGUS\n"),
            std::string::npos)
      << run.text;
  // A CSV that was exported doesn't make up for the invalid word after it: the exit code is still
  // 1.
  EXPECT_EQ(Session({"--input-file-path", "/in/a.wav", "--export-type", "CSV", "BOGUS"}).code, 1);
  EXPECT_EQ(Session({"--input-file-path", "/in/a.wav", "--export-type", "CSV", "TEXT_SUMMARY"}).code, 0);
}

TEST(CommandLineSessionTest, FailedAnalysisExitsWithOne)
{
  FakeCommandLineMeter record;
  // Both --export and --print-result are set, so the checks below prove that a failed analysis
  // skips the export and the summary even when they are asked for.
  const SessionRun run = Session({"--input-file-path", "/in/a.wav", "--export", "--print-result"},
                          [](FakeCommandLineMeter& m) {
                            m.states = {Progress(8)};
                            m.outcome.errorCode = 7;
                          },
                          &record);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.text.find("\nAnalyze error: Only 1, 2,"), std::string::npos);
  EXPECT_EQ(run.text.find("Summary"), std::string::npos);
  EXPECT_TRUE(record.exportedKinds.empty());
}
