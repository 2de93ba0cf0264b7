// The scale layouts as lists of lines and labels: the segment tables with their gaps around the
// target and the thresholds, the forced threshold lines and their colours, the true-peak passes
// with the target at its exact place, and the dynamics scale.
#include <gtest/gtest.h>

#include <vector>

#include "meter/gui/displays/ScaleLayout.h"

namespace {

// Fully opaque and different from the highlight colour, so a target line can be told from a plain
// one.
constexpr Color kLine{255, 250, 250, 250};

// Drops places and colours, so that a whole scale can be compared as a plain list of numbers in
// drawing order.
std::vector<int> Values(const std::vector<ScaleLine>& lines)
{
  std::vector<int> v;
  for (const ScaleLine& l : lines)
    v.push_back(l.value);
  return v;
}

std::vector<std::string> Texts(const std::vector<ScaleLabel>& labels)
{
  std::vector<std::string> t;
  for (const ScaleLabel& l : labels)
    t.push_back(l.text);
  return t;
}

// Cuts a long list to the part a case describes. A list shorter than n stays as it is and then
// fails the comparison by its length, so missing lines are not hidden.
std::vector<int> Prefix(std::vector<int> v, size_t n)
{
  if (v.size() > n)
    v.resize(n);
  return v;
}

bool Same(const Color& a, const Color& b) { return a.A == b.A && a.R == b.R && a.G == b.G && a.B == b.B; }

// Sets only the fields the cases vary; the zones and thresholdsOnScale keep the defaults of the
// struct. The usual target of -23 is in view for ranges above 23 and out of view for 19.
LoudnessScaleSettings Loudness(int type, bool relative, int range, int offset = 0, int target = -23)
{
  LoudnessScaleSettings s;
  s.scaleType = type;
  s.relative = relative;
  s.range = range;
  s.offset = offset;
  s.target = target;
  return s;
}

// Only the start of each list is compared, as that is where the segments and the gap around the
// target show.
TEST(ScaleLayout, LoudnessLinesFollowTheSegmentTablesAndKeepTheGaps)
{
  // The height of 601 gives (601 - 1) / 60 = 10 pixels per dB at range 60, which keeps the
  // expected places whole.
  const Rect rect(0, 0, 30, 601);
  struct Case
  {
    const char* what;
    LoudnessScaleSettings s;
    std::vector<int> first;
  };
  // In the compact layout the 3 dB grid would give -21 and -24, but both lie within 2 dB of the
  // target -23 and give way to it, so -18 is followed by -23 and -27. Relative scales count from
  // the target, so they start at 18 and have their target at 0.
  const Case cases[] = {
    {"compact 60", Loudness(0, false, 60), {0, -3, -6, -9, -12, -15, -18, -23, -27, -30, -33}},
    {"compact below 20: every dB", Loudness(0, false, 19), {0, -1, -2, -3, -4, -5, -6, -7, -8, -9}},
    {"relaxed 45..59 relative", Loudness(1, true, 50), {18, 9, 6, 3, 0, -3, -6, -9, -18, -24}},
    {"relaxed 60", Loudness(1, false, 60), {0, -3, -6, -9, -18, -23, -27, -36, -45, -54}},
    {"relaxed 20..44", Loudness(1, false, 30), {0, -3, -6, -9, -12, -15, -18, -23, -27, -30}},
    {"streaming 60", Loudness(2, false, 60), {0, -3, -6, -9, -14, -18, -23, -27, -36, -45}},
    {"streaming 45..59", Loudness(2, false, 50), {0, -3, -6, -9, -14, -18, -23, -30, -36, -42}},
    {"streaming 20..44", Loudness(2, false, 40), {0, -3, -6, -9, -14, -18, -23, -27, -30, -33}},
    {"any other non-zero type in relative mode is relaxed", Loudness(5, true, 60, 0), {18, 9, 6, 3, 0, -3, -6, -9, -18, -27}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Prefix(Values(LoudnessScaleLines(c.s, rect, 1.0, kLine, false, false, false)), c.first.size()), c.first);
  }
  // Type 3 is unknown and absolute, so the list is empty; in relative mode an unknown type falls
  // back to relaxed, as the last case above shows.
  EXPECT_TRUE(LoudnessScaleLines(Loudness(3, false, 60), rect, 1.0, kLine, false, false, false).empty())
    << "an unknown layout draws nothing";
}

// The three flags at the end are, in order, no highlight, accent on the target, and forced
// threshold lines.
TEST(ScaleLayout, TargetLineColourAndPlacement)
{
  // The top edge is at 10 instead of 0, so a formula that forgets the offset of the rectangle
  // fails. The target -23 is expected at 10 + 23 * 10 = 240.
  const Rect rect(0, 10, 30, 611);
  const LoudnessScaleSettings s = Loudness(0, false, 60);
  const auto lines = LoudnessScaleLines(s, rect, 1.0, kLine, false, false, false);
  for (const ScaleLine& l : lines)
  {
    EXPECT_DOUBLE_EQ(l.y, 10 + (0 - l.value) * 10.0) << l.value;
    EXPECT_TRUE(Same(l.colour, l.value == -23 ? kScaleTargetHighlight : kLine)) << l.value;
  }
  // No highlight asked for, accent asked for, relative mode: the target keeps the line colour.
  const Color faint{20, 255, 255, 255};
  for (const ScaleLine& l : LoudnessScaleLines(s, rect, 1.0, faint, true, false, false))
    EXPECT_TRUE(Same(l.colour, faint));
  // The accent keeps the faint line colour for the grid at alpha 20 and makes only the target line
  // opaque.
  for (const ScaleLine& l : LoudnessScaleLines(s, rect, 1.0, faint, true, true, false))
    EXPECT_EQ(l.colour.A, l.value == -23 ? 255 : 20);
  for (const ScaleLine& l : LoudnessScaleLines(Loudness(1, true, 50), rect, 1.0, kLine, false, false, false))
    EXPECT_TRUE(Same(l.colour, kLine)) << l.value;

  // Below -99 no segment applies: lines end there.
  const auto deep = LoudnessScaleLines(Loudness(0, false, 19, -90), rect, 1.0, kLine, false, false, false);
  // Offset -90 with a range of 19 would reach down to -109, but the list has to stop at -99. The
  // check for an empty list must come first, as back() on an empty vector is undefined.
  ASSERT_FALSE(deep.empty());
  EXPECT_EQ(deep.back().value, -99);
}

// Only four of the zones are enabled, with disabled ones between them, so the search for the next
// zone has to skip gaps.
TEST(ScaleLayout, ThresholdsOnTheScaleAndForcedThresholdLines)
{
  const Rect rect(0, 0, 30, 601);
  LoudnessScaleSettings s = Loudness(0, false, 60);
  s.zones[0] = {true, -36};  // GRAY
  s.zones[2] = {true, -20};  // BLUE
  s.zones[3] = {true, -10};  // GREEN
  s.zones[5] = {true, -5};   // ORANGE
  s.thresholdsOnScale = true;
  // Thresholds on the scale push grid lines away just as the target does: -5 removes -3 and -6,
  // -10 removes -9 and -12, and -20 removes -18. The line at -15 is 5 dB from both neighbours and
  // stays, and -36 falls on the grid itself.
  EXPECT_EQ(Prefix(Values(LoudnessScaleLines(s, rect, 1.0, kLine, false, false, false)), 12),
            (std::vector<int>{0, -5, -10, -15, -20, -23, -27, -30, -33, -36, -39, -42}));
  // Forced lines: a threshold line takes the colour of the next enabled zone; the last one the
  // closing colour.
  EXPECT_TRUE(Same(ThresholdLineColour(s, -36), Color(191, 120, 152, 203))) << "GRAY -> BLUE";
  EXPECT_TRUE(Same(ThresholdLineColour(s, -20), Color(191, 128, 220, 126))) << "BLUE -> GREEN";
  EXPECT_TRUE(Same(ThresholdLineColour(s, -10), Color(191, 227, 117, 55))) << "GREEN -> ORANGE";
  EXPECT_TRUE(Same(ThresholdLineColour(s, -5), Color(191, 191, 86, 73))) << "ORANGE is last";

  // With the thresholds taken off the scale, only the forced flag can bring their lines back. The
  // threshold -36 is not counted, because it is a grid line as well and would be there without the
  // flag.
  s.thresholdsOnScale = false;
  const auto forced = LoudnessScaleLines(s, rect, 1.0, kLine, false, false, true);
  int found = 0;
  for (const ScaleLine& l : forced)
    if (l.value == -20 || l.value == -10 || l.value == -5)
    {
      ++found;
      EXPECT_TRUE(Same(l.colour, ThresholdLineColour(s, l.value))) << l.value;
    }
  EXPECT_EQ(found, 3) << "forced lines appear even between grid lines";
}

// Labels and lines are built by separate functions, so this repeats the compact case to show that
// both give the same values.
TEST(ScaleLayout, LoudnessLabelsUseTheLineRulesAndHighlightTheTarget)
{
  const Rect rect(0, 0, 30, 601);
  const auto labels = LoudnessScaleLabels(Loudness(0, false, 60), rect, kLine);
  const std::vector<std::string> texts = Texts(labels);
  // The list must hold nine entries before the iterator range below is formed and before labels[7]
  // is read.
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 9),
            (std::vector<std::string>{"0", "-3", "-6", "-9", "-12", "-15", "-18", "-23", "-27"}));
  EXPECT_TRUE(Same(labels[7].colour, kScaleTargetHighlight));
  EXPECT_TRUE(Same(labels[6].colour, kLine));
  // One dB is 600 / 60 = 10 pixels, so the label -3 lies 30 below the top.
  EXPECT_DOUBLE_EQ(labels[1].y, 30.0) << "p = (height - 1) / range";
  const auto relative = LoudnessScaleLabels(Loudness(1, true, 50), rect, kLine);
  EXPECT_EQ(Texts(relative)[0], "18");
  // Entry 4 is the label "0", which is the target in relative mode.
  EXPECT_TRUE(Same(relative[4].colour, kLine)) << "no highlight in relative mode";
}

// The settings object is changed step by step, so each part builds on the values left by the one
// before it.
TEST(ScaleLayout, TruePeakLinesAndLabels)
{
  TruePeakScaleSettings s;
  s.scaleType = 2;  // 6 dB layout
  s.range = 70;
  s.top = 6;
  s.target = -1.0;
  // Here the full height counts: 700 / 70 = 10 pixels per dB. From the top value 6 the target -1.0
  // lies at 7 * 10 = 70, as entry 7.
  const Rect rect(0, 0, 10, 700);
  const auto lines = TruePeakScaleLines(s, rect, kLine, 1.0, false, false);
  std::vector<int> values = Values(lines);
  // Near the top the 6 dB layout still draws each dB down to -6 and only then goes on in steps of
  // 6. The view ends at 6 - 70 = -64, so -60 is the last line.
  EXPECT_EQ(Prefix(values, 16), (std::vector<int>{6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -12, -18, -24}));
  EXPECT_EQ(values.back(), -60);
  EXPECT_TRUE(Same(lines[7].colour, kScaleTargetHighlight));
  EXPECT_DOUBLE_EQ(lines[7].y, 70.0);
  EXPECT_DOUBLE_EQ(lines[0].y, 0.0) << "the top value at the top edge";

  // The opacity replaces the alphas.
  for (const ScaleLine& l : TruePeakScaleLines(s, rect, kLine, 0.078, false, false))
    EXPECT_EQ(l.colour.A, 19);

  // A target off the grid: its own line at its exact place.
  s.target = -1.54;
  const auto exact = TruePeakScaleLines(s, rect, kLine, 1.0, false, false);
  // (6 + 1.54) * 10 = 75.4: the place uses the exact target, while the value of the line is the
  // rounded -2. Reading the place back from the value would shift the line.
  EXPECT_DOUBLE_EQ(exact[8].y, 75.4);
  EXPECT_EQ(exact[8].value, -2);

  // Labels: target -1.5, range below 21, step 1: the -2 label becomes -1.5 at -1.5.
  s.range = 20;
  s.target = -1.5;
  const Rect small(0, 0, 10, 200);
  const auto labels = TruePeakScaleLabels(s, small, kLine);
  std::vector<std::string> t = Texts(labels);
  ASSERT_GE(t.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 10),
            (std::vector<std::string>{"6", "5", "4", "3", "2", "1", "0", "-1", "-1.5", "-3"}));
  EXPECT_TRUE(Same(labels[8].colour, kScaleTargetHighlight));
  EXPECT_DOUBLE_EQ(labels[8].y, 75.0);

  // Label steps by layout and range.
  struct StepCase { int type, range; std::vector<std::string> first; };
  // Labels are multiples of the step, starting with the first one at or below the top value 6:
  // step 4 begins at 4, step 5 at 5, step 7 at 0. The same layout takes a smaller step when the
  // range is smaller, as with 4 and 2 for type 0.
  const StepCase steps[] = {
    {0, 40, {"4", "0", "-4", "-8"}}, {0, 30, {"6", "4", "2", "0"}}, {1, 40, {"5", "0", "-5", "-10"}},
    {2, 40, {"6", "3", "0", "-3"}},  {2, 60, {"6", "0", "-6", "-12"}}, {3, 40, {"0", "-7", "-14", "-21"}},
  };
  // A target in view would replace one of the labels and hide the plain steps.
  s.target = -100.0;  // not in view
  for (const StepCase& c : steps)
  {
    s.scaleType = c.type;
    s.range = c.range;
    std::vector<std::string> got = Texts(TruePeakScaleLabels(s, Rect(0, 0, 10, 400), kLine));
    // resize cuts a long list and fills a short one with empty strings, so a missing label gives a
    // readable failure.
    got.resize(4);
    EXPECT_EQ(got, c.first) << c.type << " " << c.range;
  }
  s.scaleType = 4;
  EXPECT_TRUE(TruePeakScaleLabels(s, rect, kLine).empty());
}

// The scale has two forms: centred, with equal values on both sides of the middle, and one-sided,
// rising from the bottom edge.
TEST(ScaleLayout, DynamicsScaleStepsAndMirroring)
{
  const Rect rect(0, 0, 20, 241);
  // Range 24, centred: 0 once in the middle, 3, 6 ... both sides.
  const auto centred = PlrScaleLabels(24, rect, kLine, true);
  std::vector<std::string> t = Texts(centred);
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 5), (std::vector<std::string>{"0", "3", "3", "6", "6"}));
  EXPECT_DOUBLE_EQ(centred[0].y, 120.5);
  const auto lines = PlrScaleLines(24, rect, 1.0, kLine, true);
  // The 0 appears once and the other values in pairs, so the number of lines has to be odd; an
  // even number would mean a doubled 0 or a missing partner.
  EXPECT_EQ(lines.size() % 2, 1u);
  // The first of a pair lies below the middle: 120.5 + 3 * 119.5 / 24 = 135.4375.
  EXPECT_DOUBLE_EQ(lines[1].y, 120.5 + 3 * (120.5 - 1.0) / 24);
  // Not centred: 0 at the bottom, steps by range.
  EXPECT_EQ(Prefix(Values(PlrScaleLines(40, rect, 1.0, kLine, false)), 3), (std::vector<int>{0, 6, 12}));
  EXPECT_EQ(Prefix(Values(PlrScaleLines(20, rect, 1.0, kLine, false)), 3), (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(Prefix(Values(PlrScaleLines(10, rect, 1.0, kLine, false)), 3), (std::vector<int>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(PlrScaleLines(10, rect, 1.0, kLine, false)[0].y, 241.0);
  // Values above 70 LU are left out.
  for (const ScaleLine& l : PlrScaleLines(100, Rect(0, 0, 20, 2000), 1.0, kLine, false))
    EXPECT_LE(l.value, 70);
}

}  // namespace
