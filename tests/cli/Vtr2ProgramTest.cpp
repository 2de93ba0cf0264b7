// vtr2 with the real meter object: in-process sessions and the built program as a child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VantrelVersion.h"
#include "ChildProcess.h"
#include "SessionRunner.h"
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

  const ChildResult none = RunChild(Vtr2BinaryPath(), {});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "Input file argument is mandatory!\n" + inProcessHelp.text);

  const ChildResult stray = RunChild(Vtr2BinaryPath(), {"/a.wav"});
  EXPECT_EQ(stray.exitCode, 1);
  EXPECT_EQ(stray.out.rfind(std::string("Error parsing argument: /a.wav\nVantrel Loudness Meter 2 - V") + std::string(kPlugVersionText) + "\n", 0), 0u);
}

TEST(Vtr2ProgramTest, UnknownPresetKeepsTheDefault)
{
  const InProcess run = RunInProcess({"--input-file-path", "/nonexistent/a.wav", "--preset-name", "NO SUCH PRESET"});
  EXPECT_EQ(run.text.rfind(std::string("Vantrel Loudness Meter 2 - Command Line Tool - V") + std::string(kPlugVersionText) + "\n\n"
                           "Preset not found: NO SUCH PRESET\nPreset selected: DEFAULT\n\n",
                           0),
            0u)
      << run.text;
  EXPECT_EQ(run.code, 1);  // the file does not exist
}
