// vtr2's help text, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "VantrelVersion.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineOutput.h"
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

TEST(CommandLineHelpTest, FixedTextShape)
{
  const std::string text = FixedHelpText();
  ASSERT_EQ(text.front(), '\n');
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> lines = SplitString(text, '\n');
  lines.pop_back();  // after the final line end
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[2], "All settings are taken from the selected preset. ");  // trailing blank kept
  for (int row : {10, 12, 14, 17, 22, 28, 30})
    EXPECT_EQ(lines[row - 1], std::string(45, ' ')) << "row " << row;
  EXPECT_EQ(lines[12], "Options:" + std::string(37, ' '));
  // Every right-hand text starts at column 45.
  for (int row : {9, 11, 15, 16, 18, 19, 20, 21, 23, 24, 25, 27, 29, 31})
  {
    const std::string& line = lines[row - 1];
    ASSERT_GT(line.size(), 45u) << row;
    EXPECT_EQ(line[44], ' ') << row;
    EXPECT_NE(line[45], ' ') << row;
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
