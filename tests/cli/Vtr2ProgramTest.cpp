// vtr2 with the real meter object: in-process sessions and the built program as a child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "VantrelVersion.h"
#include "ChildProcess.h"
#include "SessionRunner.h"
#include "TestWaveFile.h"
#include "kit/TemporaryHome.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineSession.h"
#include "cli/MeterCommandLineHost.h"

namespace {

using InProcess = SessionResult;

InProcess RunInProcess(std::vector<std::string> args)
{
  return RunSession(std::move(args));
}

}  // namespace

TEST(Vtr2ProgramTest, HelpListsTheMetersPresetsAndExportTypes)
{
  const InProcess help = RunInProcess({"--help"});
  ASSERT_EQ(help.code, 0);
  ASSERT_EQ(help.text.rfind(std::string("Vantrel Loudness Meter 2 - V") + std::string(kPlugVersionText) + "\n" + FixedHelpText(), 0), 0u);
  // The default preset is listed first, without its indentation.
  EXPECT_NE(help.text.find("--preset-name \"name\" available options:\n\nDEFAULT\n"), std::string::npos);
  EXPECT_EQ(help.text.find("    DEFAULT"), std::string::npos);
  EXPECT_NE(help.text.find("\nEBU R128\n"), std::string::npos);
  const std::string tail = "\n--export-type \"type\" available options:\n\n"
                           "PDF\nPNG\nSVG\nCSV\nDOLBY_CSV\nGRAPH_MEMORY\nTEXT_SUMMARY\n\n";
  ASSERT_GE(help.text.size(), tail.size());
  EXPECT_EQ(help.text.substr(help.text.size() - tail.size()), tail);
}

TEST(Vtr2ProgramTest, ChildProcessExitCodesAndOutput)
{
  const InProcess inProcessHelp = RunInProcess({"--help"});
  const ChildResult help = RunChild(Vtr2BinaryPath(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, inProcessHelp.text);

  // A command line that cannot be read: its one error line and the hint, never the help.
  const std::string hint = std::string(kCommandLineHelpHint) + "\n";
  const std::string longArgument(5000, 'x');
  const std::pair<std::vector<std::string>, std::string> failures[] = {
      {{}, "Input file argument is mandatory!\n" + hint},
      {{"/a.wav"}, "Error parsing argument: /a.wav\n" + hint},
      {{"--input-file-path", "/a.wav", "--normalise"}, "Unknown option: --normalise\n" + hint},
      {{"--input-file-path", "/a.wav", "--normalize", "--normalize-folder", "/tmp"},
       "Unknown option: --normalize-folder\n" + hint},
      {{"--input-file-path", longArgument}, "Argument too long: 5000 bytes (at most 4096): " + std::string(40, 'x') + "...\n" + hint},
  };
  for (const auto& [args, text] : failures)
  {
    const ChildResult run = RunChild(Vtr2BinaryPath(), args);
    EXPECT_EQ(run.exitCode, 1) << text;
    EXPECT_EQ(run.out, text);
  }
}

TEST(Vtr2ProgramTest, UnknownPresetIsAnErrorListingTheNames)
{
  // Lower case is not the name: the help's spelling is.
  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", "/nonexistent/a.wav", "--preset-name", "ebu r128"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.rfind(std::string("Vantrel Loudness Meter 2 - Command Line Tool - V") + std::string(kPlugVersionText) + "\n\n"
                          "Preset not found: ebu r128\nAvailable presets:\nDEFAULT\n",
                          0),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("\nEBU R128\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Started analyzing"), std::string::npos) << run.out;
}

// Results that never reach standard output (a full disk, a pipe its reader closed while SIGPIPE
// is ignored) end the run with code 1 and one line on standard error naming the cause, for the
// help as for a whole analysis.
TEST(Vtr2ProgramTest, AFailedWriteOfStandardOutputEndsWithTheCause)
{
  const std::string dir = vtrtest::MakeTempDir("vtr2");
  ASSERT_FALSE(dir.empty());
  const std::string tone = dir + "/tone.wav";
  ASSERT_TRUE(clitest::WriteWave(tone, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{3.0, -20.0}})));
  const std::string full = "Error: the results cannot be written to standard output: No space left on device\n";
  const std::string closed = "Error: the results cannot be written to standard output: Broken pipe\n";
  const std::vector<std::string> runs[] = {{"--help"}, {"--input-file-path", tone}};
  for (const std::vector<std::string>& args : runs)
  {
    SCOPED_TRACE(args.back());
    // /dev/full takes the open and refuses every write with ENOSPC, as a full disk does.
    const int device = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(device, 0);
    const ChildResult onFull = RunChildWritingTo(device, Vtr2BinaryPath(), args);
    ::close(device);
    EXPECT_EQ(onFull.exitCode, 1);
    EXPECT_EQ(onFull.err, full);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    struct sigaction ignore{}, kept{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    const ChildResult onClosed = RunChildWritingTo(ends[1], Vtr2BinaryPath(), args);
    ::sigaction(SIGPIPE, &kept, nullptr);
    ::close(ends[1]);
    EXPECT_EQ(onClosed.exitCode, 1);
    EXPECT_EQ(onClosed.err, closed);
  }
}
