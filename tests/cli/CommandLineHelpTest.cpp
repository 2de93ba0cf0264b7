// vtr2's help text, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "VantrelVersion.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineOptionTable.h"
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "meter/analysis/io/MultiMonoMatch.h"
#include "FakeCommandLineMeter.h"

namespace {

std::string ReadGolden(const std::string& name)
{
  std::ifstream in(std::string(VTR_SOURCE_DIR) + "/tests/cli/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(CommandLineHelpTest, FixedTextMatchesGolden)
{
  const std::string golden = ReadGolden("help_fixed.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(FixedHelpText(), golden);
}

// The help states how multi-mono files must be named: the names it gives are the ones the
// matcher takes, and names without the separator or the channel (mix_L.wav, left.wav) are not.
TEST(CommandLineHelpTest, MultiMonoRuleOfTheHelpIsTheMatchersRule)
{
  const std::string help = FixedHelpText();
  for (const char* text : {"one mono WAV file per channel", "\".\" or \"-\"", "name or number", "mix.L.wav", "mix-2.wav"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  const MultiMonoMatch match = MatchMultiMonoFilesResolved({"/a/mix-2.wav", "/a/mix.L.wav"}, kChannelLayoutStereo, true);
  ASSERT_TRUE(match.IsValid());
  EXPECT_EQ(match.files, (std::vector<std::string>{"/a/mix.L.wav", "/a/mix-2.wav"}));
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"/a/mix_L.wav", "/a/mix_R.wav"}, std::vector<std::string>{"/a/left.wav", "/a/right.wav"}})
    EXPECT_FALSE(MatchMultiMonoFilesResolved(names, kChannelLayoutStereo, true).IsValid()) << names[0];
}

TEST(CommandLineHelpTest, GoldenShapeAndOptionRows)
{
  const std::string golden = ReadGolden("help_fixed.txt");
  ASSERT_EQ(golden.front(), '\n');
  ASSERT_EQ(golden.back(), '\n');
  std::vector<std::string> lines = SplitString(golden, '\n');
  lines.pop_back();  // after the final line end
  // Blank lines are empty or exactly as wide as the option column; the only trailing blank
  // outside the option column is the one the preset sentence has always had.
  for (const std::string& line : lines)
  {
    if (line.find_first_not_of(' ') == std::string::npos)
    {
      EXPECT_TRUE(line.empty() || line == std::string(45, ' ')) << '"' << line << '"';
    }
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "All settings are taken from the selected preset. "), lines.end());
  // Every option of the parser has one help row, its text starting at column 45, in the
  // table's order.
  std::size_t previous = 0;
  for (const CommandLineOptionRow& row : CommandLineOptionRows())
  {
    const std::string column = OptionHelpColumn(row);
    ASSERT_LT(column.size(), 45u) << row.key;
    const std::string expected = column + std::string(45 - column.size(), ' ') + row.helpText;
    const auto found = std::find(lines.begin(), lines.end(), expected);
    ASSERT_NE(found, lines.end()) << expected;
    EXPECT_GT(static_cast<std::size_t>(found - lines.begin()), previous) << row.key;
    previous = static_cast<std::size_t>(found - lines.begin());
    EXPECT_TRUE(IsKnownOption(row.key)) << row.key;
    if (row.alias)
    {
      EXPECT_TRUE(IsKnownOption(row.alias)) << row.alias;
    }
  }
}

TEST(CommandLineHelpTest, WithoutMeterOnlyTheFixedText)
{
  CapturedCommandLineOutput out;
  PrintHelp(nullptr, out);
  EXPECT_EQ(out.Text(), ReadGolden("help_fixed.txt") + "\n");
}

TEST(CommandLineHelpTest, WithMeterVersionAndLists)
{
  FakeCommandLineMeter meter;
  meter.presetEntries = {{"    DEFAULT", 0, 0}, {"BROADCAST", 3, -1}, {"EBU R128", 0, 1},
                         {"HIDDEN", 1, 7},     {"GREY", 2, 8},       {"My Preset", 0, 500}};
  meter.channelEntries = {{"    AUTO - (UNAVAILABLE)", 2, 1000}, {"MONO-STEREO", 3, -1},
                          {"MONO - (M)", 0, 0},                 {"STEREO - (L,R)", 0, 1},
                          {"7.1.4 DOLBY ATMOS", 4, -1},         {"7.1.4 ITU 1 - (L,R,C,LFE,Ls,Rs,Lrs,Rrs,Ltf,Rtf,Ltr,Rtr)", 0, 63}};
  CapturedCommandLineOutput out;
  PrintHelp(&meter, out);
  const std::string expected = std::string("Vantrel Loudness Meter 2 - V") + std::string(kPlugVersionText) + "\n" + ReadGolden("help_fixed.txt") +
                               "\nAdditional info:\n\n"
                               "--preset-name \"name\" available options:\n\n"
                               "DEFAULT\nEBU R128\nHIDDEN\nMy Preset\n"
                               "\n--channel-config \"config\" available options:\n\n"
                               "MONO\nSTEREO\n7.1.4 ITU 1\n"
                               "\n--export-type \"type\" available options:\n\n"
                               "PDF\nPNG\nSVG\nCSV\nDOLBY_CSV\nGRAPH_MEMORY\nTEXT_SUMMARY\n"
                               "\n";
  EXPECT_EQ(out.Text(), expected);
}
