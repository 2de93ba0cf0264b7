/*
 * Fills a plug-in's parameters from the shared parameter table and compares what the parameter
 * objects report with expectations typed in by hand. Tests that need parameters construct their
 * own TablePlug, so a value set or a default replaced in one test cannot reach another. The checks
 * begin with sample rows, go on to the whole index range and then to behaviour after a change. The
 * preset-controlled column is asked for directly by index and needs no plug-in.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "kit/QuietPlug.h"
#include "meter/core/ParameterTable.h"

namespace {

using namespace ParameterIndex;

// The smallest complete plug-in object.
class TablePlug : public vtrtest::QuietPlug
{
public:
  TablePlug()
  {
    InitParameterTable(*this);
    // The default of PresetIndex is an argument of this second call; the fallback passed here is
    // the 29 that the sample row and the preset test expect.
    InitPresetIndexParameter(*this, kDefaultPresetIndexFallback);
  }
};

// What one parameter must report. The four numbers are doubles for every type, so a switch is
// written as 0, 1, 1 and its default 0 or 1.
struct Row
{
  int index;
  IParamType type;
  double min, max, step, def;
};

// A sample across the table, written out independently of the table's source.
const Row kSample[] = {
    {LoudnessGraphOffset, kTypeInt, -60, 30, 1, 0},
    {DynamicsGraphRange, kTypeDouble, 10, 70, 0.1, 24},
    {GraphTimeRangeIndex, kTypeInt, -1, 72, 1, 1},
    {ShowMomentaryGraph, kTypeBool, 0, 1, 1, 0},
    {HistogramMode, kTypeInt, -1, 1000, 1, 0},
    {LoudnessColorThresholdBlue, kTypeInt, -70, 30, 1, -23},
    {TruePeakMaxTarget, kTypeDouble, -30, 10, 0.1, -1},
    {RelativeGateLu, kTypeInt, -10, -8, 1, -10},
    {ChannelLayout, kTypeInt, -1, 1000, 1, 1000},
    {PresetIndex, kTypeInt, -1, 1000, 1, 29},
    {HistogramView, kTypeEnum, 0, 2, 1, 0},
    {MomentaryMaxAlertMax, kTypeDouble, -70, 30, 0.1, 30},
    {LoudnessRangeAlertMax, kTypeDouble, 0, 100, 0.1, 100},
    {GraphSaving, kTypeInt, -1, 1000, 1, 2},
    {PlrColorThresholdBlue, kTypeDouble, 0, 100, 0.1, 16},
    {ReservedParam59, kTypeBool, 0, 1, 1, 0},
    {GuiScaleIndex, kTypeInt, -1, 1000, 1, 2},
    {ExportResolutionIndex, kTypeInt, -1, 1000, 1, 7},
    {AbState, kTypeInt, 0, 1, 1, 0},
    {InputGainCorrection, kTypeDouble, -60, 60, 0.1, 0},
    {IntegratedGate, kTypeInt, -1, 1000, 1, 2},
    {DialRelativeThreshold, kTypeInt, 0, 100, 1, 15},
    {MomentaryWindowMs, kTypeInt, 10, 1500, 1, 400},
    {GpuRendering, kTypeBool, 0, 1, 1, 1},
    {TruePeakMaxAlertMin, kTypeDouble, -99, 30, 0.1, -99},
    {DolbyCsvWarning2Value2, kTypeInt, -60, 0, 1, -21},
    {DolbyCsvWarning2Value1, kTypeInt, -60, 0, 1, -27},
    {DolbyCsvWarning4Value2, kTypeDouble, 0, 60, 0.5, 0.5},
    {ExportStartTimeCode, kTypeDouble, 0, 100000000, 0.000000001, 0},
    {SampleRate, kTypeInt, 11025, 384000, 1, 44100},
    {ElapsedSeconds, kTypeDouble, 0, 100000000, 0.000000001, 0},
    {SelectionStart, kTypeInt, -1, 999999999, 1, -1},
    {SelectionEnd, kTypeInt, -1, 999999999, 1, -1},
    {MiscParam158, kTypeInt, -1, 1000, 1, -1},
    {PeakMeterRange, kTypeInt, 10, 80, 1, 70},
    {LoudnessColorPurpleEnabled, kTypeBool, 0, 1, 1, 0},
    {RamUsageHours, kTypeInt, 1, 24, 1, 18},
    {GraphFillSaturation, kTypeInt, 0, 200, 1, 100},
    {SpareParam204, kTypeInt, -180, 180, 1, 0},
    {SpareParam205, kTypeInt, -90, 90, 1, 0},
    {CustomGraphWindowSeconds, kTypeInt, 0, 86400, 1, 0},
    {TruePeakScaleType, kTypeInt, -1, 1000, 1, 2},
    {ShortTermWindowMs, kTypeInt, 10, 6000, 1, 3000},
    {ResetOnTransportLoop, kTypeBool, 0, 1, 1, 1},
};

TEST(ParameterTable, SampleRowsHaveTheirTypeRangeStepAndDefault)
{
  TablePlug plug;
  for (const Row& r : kSample)
  {
    const IParam* p = plug.GetParam(r.index);
    // Stops the test before the pointer is used below.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), r.type) << r.index;
    EXPECT_DOUBLE_EQ(p->GetMin(), r.min) << r.index;
    EXPECT_DOUBLE_EQ(p->GetMax(), r.max) << r.index;
    EXPECT_DOUBLE_EQ(p->GetStep(), r.step) << r.index;
    EXPECT_DOUBLE_EQ(p->GetDefault(), r.def) << r.index;
    // Nothing has been set yet, so the current value must equal the default.
    EXPECT_DOUBLE_EQ(p->Value(), r.def) << r.index;
    // Tests one bit only, so a parameter may carry other flags. Rows of type double must be
    // stepped too.
    EXPECT_TRUE(p->GetFlags() & ParamStepped) << r.index;
  }
}

TEST(ParameterTable, CountsAndUninitialisedParameters)
{
  // Literals on purpose: indices run from 0 to 220, so adding or removing a parameter fails here
  // until the numbers are changed knowingly.
  EXPECT_EQ(kCount, 221);
  EXPECT_EQ(ResetOnTransportLoop, 220);
  // The first index past either end has no definition.
  EXPECT_EQ(GetParameterDefinition(kCount), nullptr);
  EXPECT_EQ(GetParameterDefinition(-1), nullptr);

  TablePlug plug;
  // Must hold before the loop, which uses kCount as the bound for GetParam.
  ASSERT_EQ(plug.NParams(), kCount);
  // Parameters that stay without a type. Together with the count of eight after the loop, this
  // list is exact: all eight entries are untyped and no ninth exists.
  const int never[] = {48, 58, 84, 88, 104, 109, 181, 183};
  int none = 0;
  int bools = 0;
  for (int i = 0; i < kCount; ++i)
  {
    const IParam* p = plug.GetParam(i);
    // A definition found by index must carry that same index, so a row out of place in the table
    // shows up here.
    ASSERT_EQ(GetParameterDefinition(i)->index, i);
    if (p->Type() == kTypeNone)
    {
      ++none;
      // An untyped parameter reports value 0, the range 0 to 1 and no flags.
      EXPECT_EQ(p->Value(), 0.0) << i;
      EXPECT_EQ(p->GetMin(), 0.0) << i;
      EXPECT_EQ(p->GetMax(), 1.0) << i;
      EXPECT_EQ(p->GetFlags(), 0) << i;
    }
    // Empty texts everywhere; only bools carry value texts.
    EXPECT_STREQ(p->GetName(), "") << i;
    EXPECT_STREQ(p->GetLabel(), "") << i;
    EXPECT_STREQ(p->GetGroup(), "") << i;
    if (p->Type() == kTypeBool)
    {
      ++bools;
      ASSERT_EQ(p->NDisplayTexts(), 2) << i;
      EXPECT_STREQ(p->GetDisplayText(0), "off");
      EXPECT_STREQ(p->GetDisplayText(1), "on");
    }
    else
    {
      // This branch includes the enum HistogramView, which has choices but no texts for them.
      EXPECT_EQ(p->NDisplayTexts(), 0) << i;
    }
  }
  EXPECT_EQ(none, 8);
  EXPECT_EQ(bools, 97);
  for (int i : never)
    EXPECT_EQ(plug.GetParam(i)->Type(), kTypeNone) << i;
}

TEST(ParameterTable, SetValuesAreRoundedToTheStepAndClamped)
{
  TablePlug plug;
  // Rounding goes to the nearest step: 0.7 with step 0.5 is 1.4 steps, so one step, 0.5. Values
  // outside the range end at its edge: 5 becomes the minimum 10, and 1e9 becomes 384000. A switch
  // given 0.6 turns on. Each case uses another parameter, so no case depends on the one before.
  const struct { int index; double in, out; } cases[] = {
      {RelativeGateLu, -9.4, -9},   {MomentaryWindowMs, 5, 10},
      {TruePeakMaxTarget, -1.04, -1.0}, {DolbyCsvWarning4Value2, 0.7, 0.5},
      {ShowShortTermGraph, 0.6, 1},  {SampleRate, 1e9, 384000},
  };
  for (const auto& c : cases)
  {
    plug.GetParam(c.index)->Set(c.in);
    EXPECT_DOUBLE_EQ(plug.GetParam(c.index)->Value(), c.out) << c.index;
  }
}

TEST(ParameterTable, DisplayPrecisionFollowsTheStep)
{
  TablePlug plug;
  EXPECT_EQ(plug.GetParam(LoudnessTarget)->GetDisplayPrecision(), 0);
  // A step of 0.1 needs one decimal. The sample table has steps of 1, 0.1, 0.5 and far finer ones,
  // and the precision has to suit each of them.
  EXPECT_EQ(plug.GetParam(TruePeakMaxTarget)->GetDisplayPrecision(), 1);
  EXPECT_EQ(plug.GetParam(DolbyCsvWarning4Value3)->GetDisplayPrecision(), 1);
  EXPECT_EQ(plug.GetParam(TimeCodeOffset)->GetDisplayPrecision(), 6);
}

TEST(ParameterTable, PresetIndexTakesTheStoredDefault)
{
  TablePlug plug;
  EXPECT_EQ(plug.GetParam(PresetIndex)->Value(), 29.0);
  // A second call on an initialised parameter replaces both its current value and its default.
  InitPresetIndexParameter(plug, 3);
  EXPECT_EQ(plug.GetParam(PresetIndex)->Value(), 3.0);
  EXPECT_EQ(plug.GetParam(PresetIndex)->GetDefault(), 3.0);
}

// The preset-controlled set, written out by name: the colour and loudness targets, every alert
// threshold (MAX and MIN, DIAL included), the DIAL switches and the integrated gate. The values a
// preset writes as side settings (unit, colour transition, relative gate, dynamic-range target)
// and everything else are not in it.
TEST(ParameterTable, PresetControlledColumnHoldsExactlyThePresetSet)
{
  const int controlled[] = {
      LoudnessColorThresholdBlue, LoudnessColorThresholdGray, TruePeakMaxTarget, LoudnessTarget,
      MomentaryMaxAlertMax, ShortTermMaxAlertMax, ShortTermAlertMax, ShortTermAlertMin,
      IntegratedAlertMax, IntegratedAlertMin, LoudnessRangeAlertMax, LoudnessRangeAlertMin,
      PsrAlertMax, PsrAlertMin, PlrAlertMax, PlrAlertMin, DialReadouts, IntegratedDialAlertMax,
      IntegratedDialAlertMin, LoudnessRangeDialAlertMax, LoudnessRangeDialAlertMin, IntegratedGate,
      DialRelativeThreshold, DialGate, MomentaryMaxAlertMin, ShortTermMaxAlertMin, TruePeakMaxAlertMin,
      LoudnessColorThresholdPurple, LoudnessColorThresholdGreen, LoudnessColorThresholdYellow,
      LoudnessColorThresholdOrange};
  std::set<int> expected(std::begin(controlled), std::end(controlled));
  // A set drops duplicates, so the size shows that no name is listed twice.
  ASSERT_EQ(expected.size(), 31u);
  // Runs one index past both ends, where the answer must be false. Comparing in both directions
  // catches a missing parameter as well as an extra one.
  for (int i = -1; i <= kCount; ++i)
    EXPECT_EQ(IsPresetControlledParameter(i), expected.count(i) == 1) << i;
  // Guards the list above: if one of these were added both to it and to the table's column, the
  // loop before would still pass, but this one fails.
  for (int written : {LkfsUnit, LoudnessColorTransition, RelativeGateLu, DynamicRangeTarget, PresetIndex,
                      PresetModified, MomentaryWindowMs, GateDisabled})
    EXPECT_FALSE(IsPresetControlledParameter(written)) << written;
}

}  // namespace
