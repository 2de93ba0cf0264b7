/*
 * Checks the per-channel weights and the choice of dialogue channels for every layout id.
 * BuildChannelWeights fills a table with one row per layout, and the tests compare its rows with
 * hand-written values or translate them back into channel names. A weight is 0 for LFE channels
 * and unused slots, and otherwise 1.0 or the surround weight. The dialogue tests compare index
 * triples for left, right and centre, in which -1 marks a slot without a channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "meter/engine/ChannelWeights.h"

namespace
{
// Tests compare table entries with this value by ==, so it must be the same double as
// kSurroundChannelWeight, not just a close one.
constexpr double kS = 1.1885022274370185;

struct FakeResolver
{
  int autoLayoutResult = -1;
  ChannelLayoutId ResolveChannelLayout(ChannelLayoutId id)
  {
    return id == kChannelLayoutAutomatic ? LayoutFromAutoLayoutResult(autoLayoutResult) : id;
  }
};

// Slots after the given head stay 0.0 through the value initialisation, so a short list describes
// a full row. The head must not be longer than a row.
ChannelWeightRow RowOf(std::vector<double> head)
{
  ChannelWeightRow row{};
  for (std::size_t i = 0; i < head.size(); ++i)
    row[i] = head[i];
  return row;
}

// Names weighted +1.5 dB in a layout, read back from the built table.
std::set<std::string> WeightedNames(const ChannelWeightTable& t, ChannelLayoutId id)
{
  std::set<std::string> out;
  const std::vector<std::string> names = ChannelNamesForResolvedLayout(id);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (t.Row(id)[i] == kS)
      out.insert(names[i]);
  return out;
}

TEST(ChannelWeights, SurroundWeightIsPlusOneAndAHalfDecibel)
{
  EXPECT_EQ(kSurroundChannelWeight, kS);
  // The tolerance is about one step between neighbouring doubles in this range, which leaves room
  // for rounding in std::pow.
  EXPECT_NEAR(kS, std::pow(10.0, 1.5 / 20.0), 2.3e-16);
  // The square is the same gain as a power ratio, 10^(1.5/10).
  EXPECT_NEAR(kS * kS, 1.4125375446227544, 1e-15);
}

TEST(ChannelWeights, TableShapeAndValues)
{
  ChannelWeightTable t;
  // With three rows already present, a builder that only appended would end at 100 rows and fail
  // the size check.
  t.rows.resize(3); // rebuilt from scratch
  BuildChannelWeights(t);
  ASSERT_EQ(t.rows.size(), 97u);
  for (ChannelLayoutId id = 0; id < kChannelLayoutCount; ++id)
  {
    SCOPED_TRACE(id);
    const ChannelLayoutInfo& info = ChannelLayoutInfoFor(id);
    for (int i = 0; i < kMaxLayoutChannels; ++i)
    {
      const double w = t.Row(id)[i];
      // Zeros past the last channel mean that a sum over the whole row gains nothing from slots
      // the layout does not have.
      if (i >= info.channelCount)
      {
        EXPECT_EQ(w, 0.0);
        continue;
      }
      const std::string name = info.channelNames[i];
      if (name == "LFE" || name == "LFE1" || name == "LFE2")
      {
        EXPECT_EQ(w, 0.0) << name;
      }
      else
      {
        EXPECT_TRUE(w == 1.0 || w == kS) << name << " " << w;
      }
    }
    // Unlike a table row, which has a slot for each of kMaxLayoutChannels, this list ends at the
    // layout's own channel count.
    EXPECT_EQ(ChannelWeightsForLayout(id).size(), static_cast<std::size_t>(info.channelCount));
  }
}

TEST(ChannelWeights, RowsFollowTheLayoutNotTheName)
{
  ChannelWeightTable t;
  BuildChannelWeights(t);
  EXPECT_EQ(t.Row(3), RowOf({1, 1, 1, 0, kS, kS}));  // 5.1 ITU
  EXPECT_EQ(t.Row(2), RowOf({1, 1, kS, kS, 1, 0}));  // 5.1 DTS
  EXPECT_EQ(t.Row(0), RowOf({1}));                   // MONO: only channel 0 counts
  EXPECT_EQ(t.Row(24), RowOf({1, 1, 1, 1}));         // QUAD
  EXPECT_EQ(t.Row(25), RowOf({1, 1, 0, kS, kS}));    // 4.1 ST MUSIC

  using S = std::set<std::string>;
  // Lists the channels that carry the surround weight; an empty set means none. Ids 54 and 55
  // share their channel names yet differ here, as do 87 and 89, so names alone cannot decide a
  // weight.
  const std::map<ChannelLayoutId, S> expected = {
    {1, {}}, {26, {}}, {55, {}}, {54, {"Ls", "Rs"}}, {53, {"Sl", "Sr"}}, {5, {"Lss", "Rss"}},
    {52, {"Lm", "Rm"}}, {83, {"Lw", "Rw", "Lss", "Rss"}}, {87, {"Sl", "Sr"}}, {89, {"Ls", "Rs", "Sl", "Sr"}},
    {96, {"Ls", "Rs", "Sl", "Sr"}}, {90, {"Ls", "Rs", "Lw", "Rw"}}, {93, {"LS", "RS"}},
    {95, {"FL", "FR", "SiL", "SiR"}}, {94, {"Ls", "Rs"}}, {80, {"Ls", "Rs"}}, {74, {"Lss", "Rss"}}};
  for (const auto& [id, names] : expected)
    EXPECT_EQ(WeightedNames(t, id), names) << id;

  // 22.2 ITU: both LFEs silent, the back pair at 1.0.
  EXPECT_EQ(t.Row(95)[3], 0.0);
  EXPECT_EQ(t.Row(95)[9], 0.0);
  EXPECT_EQ(t.Row(95)[4], 1.0);
  EXPECT_EQ(t.Row(95)[5], 1.0);
  EXPECT_EQ(t.Row(93)[10], 0.0);
  EXPECT_EQ(t.Row(93)[11], 0.0);
}

TEST(ChannelWeights, RowOfAnIdThatNamesNoLayoutStaysInsideTheTable)
{
  ChannelWeightTable t;
  // The fallback row weighs channel 0 with 1.0 and silences the rest, the same values as MONO.
  EXPECT_EQ(t.Row(3), RowOf({1})) << "an unbuilt table is never indexed";
  BuildChannelWeights(t);
  // The automatic id 1000 also gets the fallback row, so it has to be resolved before a row is
  // looked up.
  for (ChannelLayoutId id : {-1, 97, 999, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(t.Row(id), RowOf({1})) << id;
  EXPECT_EQ(ChannelWeightsForLayout(-1), std::vector<double>{1.0});
}

TEST(ChannelWeights, DialogueChannelsOfEveryLayout)
{
  using D = DialogueChannelIndices;
  // Holds only the exceptions to {0, 1, 2}. Layout 80 starts with Lc and Rc, so L and R are at 2
  // and 3, and it has no C, which gives {2, 3, -1}.
  std::map<ChannelLayoutId, D> special = {{0, {0, -1, -1}}, {17, {0, -1, 1}}, {23, {0, 1, 3}}, {75, {0, 1, 6}}, {80, {2, 3, -1}}};
  for (int id : {1, 19, 24, 25, 41, 44})
    special[id] = {0, 1, -1};
  for (int id : {2, 29})
    special[id] = {0, 1, 4};
  for (int id : {4, 5, 7, 12, 16, 21, 27, 30, 31, 33, 35, 39, 42, 48, 57, 61, 62, 65, 69, 71, 83, 84, 86, 88})
    special[id] = {0, 2, 1};
  for (int id : {9, 47})
    special[id] = {0, 4, 2};
  for (int id : {18, 93})
    special[id] = {1, 2, 0};
  for (ChannelLayoutId id = 0; id < kChannelLayoutCount; ++id)
  {
    // Uses find because operator[] would insert a new entry for an id that is not listed, and the
    // default triple would never be chosen.
    const auto it = special.find(id);
    const D want = it == special.end() ? D{0, 1, 2} : it->second;
    const D got = DialogueChannelsForResolvedLayout(id);
    EXPECT_EQ(got, want) << id << ": " << got.left << " " << got.right << " " << got.centre;
  }
}

TEST(ChannelWeights, DialogueChannelsThroughThePlugIn)
{
  using D = DialogueChannelIndices;
  FakeResolver plug;
  EXPECT_EQ(DialogueChannelsForLayout(plug, kChannelLayoutAutomatic), (D{0, 1, -1}));
  plug.autoLayoutResult = 3;
  EXPECT_EQ(DialogueChannelsForLayout(plug, kChannelLayoutAutomatic), (D{0, 1, 2}));
  EXPECT_EQ(DialogueChannelsForLayout(plug, 18), (D{1, 2, 0}));
  EXPECT_EQ(DialogueChannelsForLayout(plug, 80), (D{2, 3, -1}));
  EXPECT_EQ(DialogueChannelsForLayout(plug, 95), (D{0, 1, 2}));
  // An unknown id yields no dialogue channel at all, whereas its weight row still counts channel
  // 0.
  for (ChannelLayoutId id : {-1, 97, 999})
    EXPECT_EQ(DialogueChannelsForLayout(plug, id), (D{-1, -1, -1})) << id;
}
} // namespace
