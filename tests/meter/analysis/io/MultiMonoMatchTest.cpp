// Matching the files of a multi-mono set to the channels of a layout.
#include <gtest/gtest.h>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/MultiMonoMatch.h"

namespace {

using Names = std::vector<std::string>;

TEST(MatchMultiMonoName, SeparatorsTagsAndCase)
{
  struct Case
  {
    const char* name;
    const char* channel;
    bool match;
  };
  const Case cases[] = {
      {"Mix.L.wav", "L", true},
      {"Mix-L.wav", "L", true},
      {"Mix_L.wav", "L", false},
      {"Mix.L.WAV", "L", false},
      {"Mix.L.001.wav", "L", true},   // tag .001
      {"Mix.L-001.wav", "L", false},  // a tag starts with "." only
      {"Mix.Ls.wav", "L", false},
      {"Mix.Ls.wav", "Ls", true},
      {"Mix.12.wav", "2", false},
      {"Mix.12.wav", "12", true},
      {"/music/x.L.wav/Mix.R.wav", "R", true},
      // The candidate occurs first in a folder name, so the end does not count.
      {"/music/a.L.wav/Mix.L.wav", "L", false},
      {".L.wav", "L", true},
      {"L.wav", "L", false},
      {"", "L", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchMultiMonoName(c.name, c.channel), c.match) << c.name << " / " << c.channel;
}

TEST(MatchMultiMonoFiles, ChannelMajorPutsFilesIntoLayoutOrder)
{
  const Names files = {"Mix.Rs.wav", "Mix.L.wav", "Mix.LFE.wav", "Mix.C.wav", "Mix.R.wav", "Mix.Ls.wav"};
  for (const char* sep : {".", "-"})
  {
    Names input;
    for (std::string f : files)
    {
      f[3] = sep[0];
      input.push_back(f);
    }
    MultiMonoMatch m = MatchMultiMonoFilesResolved(input, 3, true);
    Names expected = {"Mix.L.wav", "Mix.R.wav", "Mix.C.wav", "Mix.LFE.wav", "Mix.Ls.wav", "Mix.Rs.wav"};
    for (std::string& f : expected) f[3] = sep[0];
    EXPECT_EQ(m.files, expected);
    EXPECT_EQ(m.channelNames, (Names{"L", "R", "C", "LFE", "Ls", "Rs"}));
    EXPECT_FALSE(m.mismatch);
    EXPECT_TRUE(m.IsValid());
  }
}

TEST(MatchMultiMonoFiles, NumbersCountAndLayoutsFollowTheFileCount)
{
  // By number when no name matches.
  MultiMonoMatch m = MatchMultiMonoFilesResolved({"Mix.3.wav", "Mix.1.wav", "Mix.6.wav", "Mix.2.wav", "Mix.5.wav", "Mix.4.wav"}, 3, true);
  EXPECT_EQ(m.files, (Names{"Mix.1.wav", "Mix.2.wav", "Mix.3.wav", "Mix.4.wav", "Mix.5.wav", "Mix.6.wav"}));
  EXPECT_EQ(m.channelNames, (Names{"1", "2", "3", "4", "5", "6"}));
  EXPECT_FALSE(m.mismatch);

  // Six files with STEREO: the layout becomes 5.1 ITU first.
  m = MatchMultiMonoFilesResolved({"a.L.wav", "a.R.wav", "a.C.wav", "a.LFE.wav", "a.Ls.wav", "a.Rs.wav"}, 1, true);
  EXPECT_EQ(m.channelNames, (Names{"L", "R", "C", "LFE", "Ls", "Rs"}));
  EXPECT_FALSE(m.mismatch);

  // Seventeen files have no layout of their own: matched against STEREO, most match nothing.
  Names seventeen;
  for (int i = 1; i <= 17; ++i) seventeen.push_back("t." + std::to_string(i) + ".wav");
  m = MatchMultiMonoFilesResolved(seventeen, 1, true);
  EXPECT_TRUE(m.mismatch);
  EXPECT_EQ(m.files, (Names{"t.1.wav", "t.2.wav"}));

  // One name and one number for the same channel: both taken for L, counts agree.
  m = MatchMultiMonoFilesResolved({"a.L.wav", "a.1.wav"}, 1, true);
  EXPECT_EQ(m.files, (Names{"a.L.wav", "a.1.wav"}));
  EXPECT_EQ(m.channelNames, (Names{"L", "1"}));
  EXPECT_FALSE(m.mismatch);

  // A file that matches no channel leaves the counts apart.
  m = MatchMultiMonoFilesResolved({"a.L.wav", "a_R.wav"}, 1, true);
  EXPECT_TRUE(m.mismatch);
  EXPECT_FALSE(m.IsValid());
}

TEST(MatchMultiMonoFiles, FileMajorKeepsTheInputOrder)
{
  MultiMonoMatch m = MatchMultiMonoFilesResolved({"Mix.R.wav", "Mix.L.wav"}, 1, false);
  EXPECT_EQ(m.files, (Names{"Mix.R.wav", "Mix.L.wav"}));
  EXPECT_EQ(m.channelNames, (Names{"R", "L"}));
  EXPECT_FALSE(m.mismatch);

  m = MatchMultiMonoFilesResolved({"Mix.R.wav", "Mix.wav"}, 1, false);
  EXPECT_EQ(m.files, (Names{"Mix.R.wav"}));
  EXPECT_TRUE(m.mismatch);
}

TEST(MatchMultiMonoFiles, AutomaticLayoutResolvesThroughThePlugIn)
{
  antest::ParamPlug plug;  // no host arrangement: automatic means STEREO
  MultiMonoMatch m = MatchMultiMonoFilesByChannel(plug, {"x.R.wav", "x.L.wav"}, kChannelLayoutAutomatic);
  EXPECT_EQ(m.files, (Names{"x.L.wav", "x.R.wav"}));
  m = MatchMultiMonoFiles(plug, {"x.R.wav", "x.L.wav"}, kChannelLayoutAutomatic, false);
  EXPECT_EQ(m.files, (Names{"x.R.wav", "x.L.wav"}));
}

}  // namespace
