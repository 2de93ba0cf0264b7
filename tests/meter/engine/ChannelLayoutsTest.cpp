/*
 * Checks the channel layout table and the functions that read it: display names, channel names,
 * channel counts, the default layout for a number of channels, and ids outside the table. The
 * lookups come in two families: the "Resolved" ones take only an id, while the others also take a
 * resolver object that turns the automatic id into a concrete one. A small fake plays that
 * resolver and counts its calls, so the tests see both what was resolved and how often. Expected
 * values are written out by hand, so a change to the table has to be repeated here.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "meter/engine/ChannelLayouts.h"

namespace
{
using Names = std::vector<std::string>;

// Stands in for the plug-in: resolves 1000 through a fixed AutoLayoutId result, as the plug-in
// base does with its host layout value.
struct FakeResolver
{
  // The value -1 is turned into STEREO by LayoutFromAutoLayoutResult; a test stores a concrete id
  // here to choose what automatic means.
  int autoLayoutResult = -1;
  // Counts calls for any id, automatic or not, so a zero proves that a lookup never reached the
  // resolver.
  int calls = 0;
  ChannelLayoutId ResolveChannelLayout(ChannelLayoutId id)
  {
    ++calls;
    // Ids other than the automatic one come back untouched, including those that name no layout.
    return id == kChannelLayoutAutomatic ? LayoutFromAutoLayoutResult(autoLayoutResult) : id;
  }
};

struct LayoutCase
{
  ChannelLayoutId id;
  const char* displayName;
  Names names;
};

TEST(ChannelLayouts, SpotChecksOfTheTable)
{
  // Order and spelling both count. Ids 2 and 3 hold the same six names in a different order, and
  // ids 43 and 45 differ in their channel names only by the trailing blank of "Cs ".
  const std::vector<LayoutCase> cases = {
    {0, "MONO", {"C"}},
    {1, "STEREO", {"L", "R"}},
    {2, "5.1 DTS", {"L", "R", "Ls", "Rs", "C", "LFE"}},
    {3, "5.1 ITU", {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {16, "LCR", {"L", "C", "R"}},
    {17, "LRS", {"L", "C", "S"}},
    {32, "5.1.2 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltm", "Rtm "}},
    {43, "6.1 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs "}},
    {45, "6.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
    {64, "7.1.4 ITU 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Tfl", "Tfr", "Tbl", "Tbr"}},
    {75, "7.1.6 LPX", {"L", "R", "Ls", "Rs", "Lm", "Rm", "C", "LFE", "Lt", "Rt", "Ltm", "Rtm", "Lts", "Rts"}},
    {80, "8.1 LPX", {"Lc", "Rc", "L", "R", "Ls", "Rs", "Rls", "Rrs", "LFE"}},
    {87, "9.0.6 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"}},
    {90, "9.1.6 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs", "Lw", "Rw", "Vhl", "Vhr", "Ltm", "Rtm", "Ltr", "Rtr"}},
    {93, "10.2 ITU", {"C", "L", "R", "LH", "RH", "LS", "RS", "LB", "RB", "CH", "LFE1", "LFE2"}},
    {95, "22.2 ITU", {"FL", "FR", "FC", "LFE1", "BL", "BR", "FLc", "FRc", "BC", "LFE2", "SiL", "SiR", "TpFL", "TpFR",
                      "TpFC", "TpC", "TpBL", "TpBR", "TpSiL", "TpSiR", "TpBC", "BtFC", "BtFL", "BtFR"}},
    {96, "22.2 ST", {"L", "R", "C", "LFE1", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr", "Tc", "Tfl", "Tfc", "Tfr",
                     "Trl", "Trc", "Trr", "LFE2", "Tsl", "Tsr", "Bfl", "Bfc", "Bfr"}},
  };
  // The default resolver is enough because no case uses the automatic id, so both families of
  // lookups must give the same answers.
  FakeResolver plug;
  for (const LayoutCase& c : cases)
  {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ResolvedLayoutDisplayName(c.id), c.displayName);
    EXPECT_EQ(ChannelNamesForResolvedLayout(c.id), c.names);
    EXPECT_EQ(ChannelCountForResolvedLayout(c.id), static_cast<int>(c.names.size()));
    EXPECT_EQ(LayoutDisplayName(plug, c.id), c.displayName);
    EXPECT_EQ(ChannelNamesForLayout(plug, c.id), c.names);
    EXPECT_EQ(ChannelCountForLayout(plug, c.id), static_cast<int>(c.names.size()));
  }
}

// Names are checked in both directions: inside the loop each one must be in the vocabulary, and
// after it the set of names seen must equal the vocabulary. A misspelt name fails the first check,
// a name that no layout uses any more fails the second.
TEST(ChannelLayouts, EveryLayoutIsWellFormed)
{
  // The vocabulary of channel names (the two names with a trailing blank are trimmed; the
  // eleventh channel of "7.1.4 ITU 2" is our own "Tbl").
  const std::set<std::string> vocabulary = {
    "BC", "Bfc", "Bfl", "Bfr", "BL", "BR", "BtFC", "BtFL", "BtFR", "C", "Cbf", "CH", "Cs", "FC", "FL",
    "FLc", "FR", "FRc", "L", "LB", "Lb", "Lc", "LFE", "LFE1", "LFE2", "LH", "Lm", "Lr", "Lrs", "LS",
    "Ls", "Lsc", "Lsr", "Lss", "Lt", "Ltb", "Ltf", "Ltm", "Ltr", "Lts", "Lw", "R", "RB", "Rb", "Rc",
    "RH", "Rls", "Rm", "Rr", "Rrs", "RS", "Rs", "Rsc", "Rsr", "Rss", "Rt", "Rtb", "Rtf", "Rtm", "Rtr",
    "Rts", "Rw", "S", "SiL", "SiR", "Sl", "Sr", "Tbr", "Tc", "Tfc", "Tfl", "Tfr", "TpBC", "TpBL", "TpBR",
    "TpC", "TpFC", "TpFL", "TpFR", "TpSiL", "TpSiR", "Trc", "Trl", "Trr", "Tsl", "Tsr", "Vhl", "Vhr", "Tbl"};
  // A set drops duplicates silently, so the size shows when an edit lists a name twice or loses
  // one.
  ASSERT_EQ(vocabulary.size(), 89u);
  std::set<std::string> displayNames;
  std::set<std::string> used;
  for (ChannelLayoutId id = 0; id < kChannelLayoutCount; ++id)
  {
    SCOPED_TRACE(id);
    EXPECT_TRUE(IsNamedChannelLayout(id));
    const ChannelLayoutInfo& info = ChannelLayoutInfoFor(id);
    const Names names = ChannelNamesForResolvedLayout(id);
    ASSERT_EQ(info.channelCount, static_cast<int>(names.size()));
    EXPECT_GE(info.channelCount, 1);
    EXPECT_LE(info.channelCount, kMaxLayoutChannels);
    // A repeated name makes the set smaller than the list: L, R, L would give 2 against 3.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "names repeat";
    for (const std::string& n : names)
    {
      std::string trimmed = n;
      if (!trimmed.empty() && trimmed.back() == ' ')
      {
        // The blank is allowed for an exact pair of id and name, so one that appears in another
        // layout fails even when its trimmed name is known.
        EXPECT_TRUE((id == 32 && n == "Rtm ") || (id == 43 && n == "Cs ")) << "unexpected blank: " << n;
        trimmed.pop_back();
      }
      EXPECT_TRUE(vocabulary.count(trimmed)) << "unknown name " << n;
      used.insert(trimmed);
    }
    const std::string display = info.displayName;
    EXPECT_FALSE(display.empty());
    EXPECT_LE(display.size(), 12u);
    // The cast matters because std::islower is undefined for negative values, which a plain char
    // can hold.
    for (char ch : display)
      EXPECT_FALSE(std::islower(static_cast<unsigned char>(ch))) << display;
    displayNames.insert(display);
  }
  // Ids 0 to 96 add one display name each, so 97 different entries mean that no two layouts share
  // one.
  EXPECT_EQ(displayNames.size(), 97u);
  EXPECT_EQ(used, vocabulary) << "every name of the vocabulary is used by some layout";
}

// Equal channel lists do not make two ids interchangeable: 54 and 55 still carry different display
// names, so a layout cannot be identified by its channels.
TEST(ChannelLayouts, LayoutsSharingTheirChannelLists)
{
  EXPECT_EQ(ChannelNamesForResolvedLayout(54), ChannelNamesForResolvedLayout(55));
  EXPECT_EQ(ChannelNamesForResolvedLayout(87), ChannelNamesForResolvedLayout(89));
  EXPECT_NE(ResolvedLayoutDisplayName(54), ResolvedLayoutDisplayName(55));
  EXPECT_EQ(ChannelCountForResolvedLayout(87), 16);
  // Upper-case "LS"/"RS" of 10.2 ITU are other names than "Ls"/"Rs".
  const Names itu102 = ChannelNamesForResolvedLayout(93);
  EXPECT_EQ(std::count(itu102.begin(), itu102.end(), "Ls"), 0);
  EXPECT_EQ(std::count(itu102.begin(), itu102.end(), "LS"), 1);
}

TEST(ChannelLayouts, LayoutForChannelCount)
{
  // Pairs of channel count and default layout id. Counts without an entry, such as 0 or 17 to 23,
  // are expected to give STEREO.
  const std::vector<std::pair<int, ChannelLayoutId>> expected = {
    {1, 0}, {2, 1}, {3, 16}, {4, 24}, {5, 27}, {6, 3}, {7, 42}, {8, 6}, {9, 57}, {10, 13},
    {11, 46}, {12, 63}, {13, 83}, {14, 74}, {15, 86}, {16, 88}, {24, 95}};
  // The range runs past both ends of the list and through the gap between 16 and 24.
  for (int count = -3; count <= 40; ++count)
  {
    ChannelLayoutId want = kChannelLayoutStereo;
    for (const auto& e : expected)
      if (e.first == count)
        want = e.second;
    EXPECT_EQ(LayoutForChannelCount(count), want) << count;
    // The fallback is left out because its size does not match the request: 6 gives id 3 with six
    // channels, but 20 gives STEREO with two. For a count of 2, STEREO is the real match and is
    // checked.
    if (want != kChannelLayoutStereo || count == 2)
    {
      EXPECT_EQ(ChannelCountForResolvedLayout(want), count) << "the default layout has that many channels";
    }
  }
  EXPECT_EQ(LayoutForChannelCount(INT_MIN), kChannelLayoutStereo);
  EXPECT_EQ(LayoutForChannelCount(INT_MAX), kChannelLayoutStereo);
}

TEST(ChannelLayouts, IdsThatNameNoLayout)
{
  FakeResolver plug;
  // A valid answer makes an unwanted resolution visible: it would bring back the six channels of
  // 5.1 ITU instead of the empty entry.
  plug.autoLayoutResult = 3;
  // Includes the ids just outside the table, -1 and 97, and the neighbours of the automatic id,
  // 999 and 1001.
  for (ChannelLayoutId id : {-1, 97, 98, 999, 1001, -1000, INT_MIN, INT_MAX})
  {
    SCOPED_TRACE(id);
    EXPECT_FALSE(IsNamedChannelLayout(id));
    EXPECT_EQ(LayoutDisplayName(plug, id), "");
    // An unknown id gives one channel with an empty name, not an empty list, so the names and the
    // count of 1 still agree.
    EXPECT_EQ(ChannelNamesForLayout(plug, id), Names{""});
    EXPECT_EQ(ChannelCountForLayout(plug, id), 1);
    const ChannelLayoutInfo& info = ChannelLayoutInfoFor(id);
    EXPECT_STREQ(info.displayName, "");
    // This stops the test on failure because the next line reads the first channel name, which
    // must exist.
    ASSERT_EQ(info.channelCount, 1);
    EXPECT_STREQ(info.channelNames[0], "");
  }
  EXPECT_EQ(plug.calls, 0) << "only 1000 is resolved through the plug-in";
}

TEST(ChannelLayouts, AutomaticResolvesThroughThePlugIn)
{
  FakeResolver plug; // AutoLayoutId -1: STEREO
  EXPECT_EQ(ChannelNamesForLayout(plug, kChannelLayoutAutomatic), (Names{"L", "R"}));
  EXPECT_EQ(LayoutDisplayName(plug, kChannelLayoutAutomatic), "STEREO");
  // Two lookups make two calls, so the answer is fetched afresh each time and can be changed on
  // the same object below.
  EXPECT_EQ(plug.calls, 2);

  // The standalone program's AutoLayoutId is LayoutForChannelCount of the inputs in use.
  const std::vector<std::pair<int, const char*>> inputs = {{6, "5.1 ITU"}, {17, "STEREO"}, {24, "22.2 ITU"}, {0, "STEREO"}};
  // 6 leads to id 3 and 24 to id 95, while 17 and 0 have no default of their own and end at
  // STEREO.
  for (const auto& [count, name] : inputs)
  {
    plug.autoLayoutResult = LayoutForChannelCount(count);
    EXPECT_EQ(LayoutDisplayName(plug, kChannelLayoutAutomatic), name) << count;
  }
  plug.autoLayoutResult = 95;
  EXPECT_EQ(ChannelCountForLayout(plug, kChannelLayoutAutomatic), 24);
  // An override that answers an id naming no layout is passed through, not mapped.
  plug.autoLayoutResult = 500;
  // 500 ends at the same empty one-channel entry as any other unknown id, not at STEREO.
  EXPECT_EQ(ChannelCountForLayout(plug, kChannelLayoutAutomatic), 1);
  EXPECT_EQ(LayoutDisplayName(plug, kChannelLayoutAutomatic), "");

  // Without a plug-in, automatic is what the plug-in base gives: STEREO.
  EXPECT_EQ(ResolvedLayoutDisplayName(kChannelLayoutAutomatic), "STEREO");
  EXPECT_EQ(LayoutFromAutoLayoutResult(-1), kChannelLayoutStereo);
  EXPECT_EQ(LayoutFromAutoLayoutResult(7), 7);
}
} // namespace
