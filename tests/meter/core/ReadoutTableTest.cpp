// The readout table against the engine that answers its ids: every id the engine reads has a
// row and no other id has one, each row's range result is the value LoudnessEngine::GetReadout
// returns while a range is selected, and each held maximum is the live value of its readout.
#include <gtest/gtest.h>

#include <set>

#include "meter/core/ReadoutTable.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/engine/EngineTestHarness.h"

namespace {

using vtrtest::TestOwner;

struct EngineWithRange
{
  EngineWithRange() { engine.AttachRecalculate(&recalc); }
  TestOwner owner;
  LoudnessEngine engine{&owner};
  // Destroyed first: its worker stops before the engine goes away.
  VantrelRecalculate recalc;
};

TEST(ReadoutTable, RowsAreTheIdsTheEngineReadsWithTheirRangeResults)
{
  EngineWithRange e;
  // A finished recalculation's results, each one different.
  e.recalc.readouts[kReadoutMomentary].store(-31.1);
  e.recalc.readouts[kReadoutShortTerm].store(-32.2);
  e.recalc.readouts[kReadoutIntegrated].store(-23.3);
  e.recalc.readouts[kReadoutLoudnessRange].store(4.4);
  e.recalc.readouts[kReadoutRangeHigh].store(-19.5);
  e.recalc.readouts[kReadoutRangeLow].store(-26.6);
  e.recalc.readouts[kReadoutTruePeakMax].store(-1.7);
  e.recalc.readouts[kReadoutPsr].store(8.8);
  e.recalc.readouts[kReadoutPlr].store(9.9);
  e.recalc.readouts[kReadoutMomentaryMax].store(-14.1);
  e.recalc.readouts[kReadoutShortTermMax].store(-15.2);
  e.recalc.dialResults.speechPercentage.store(55.0);
  e.recalc.readouts[kReadoutDialIntegrated].store(-24.3);
  e.recalc.readouts[kReadoutDialLoudnessRange].store(5.4);
  e.recalc.selectionStart.store(10);
  e.recalc.selectionEnd.store(500);

  std::set<double> read;
  int rows = 0;
  for (int32_t id = -2; id <= kReadoutIdLimit + 2; ++id)
  {
    SCOPED_TRACE(id);
    const double value = e.engine.GetReadout(id);
    const ReadoutDefinition* row = GetReadoutDefinition(id);
    if (!row)
    {
      EXPECT_EQ(value, 0.0) << "the engine reads an id the table lacks";
      continue;
    }
    ++rows;
    EXPECT_EQ(row->id, id);
    EXPECT_NE(value, 0.0) << row->identifier << ": a row the engine does not read";
    EXPECT_EQ(value, RangeResultOf(*row, e.recalc).load()) << row->identifier;
    read.insert(value);
  }
  EXPECT_EQ(rows, static_cast<int>(ReadoutTable().size()));
  // No two rows stand for the same result.
  EXPECT_EQ(read.size(), ReadoutTable().size());
}

TEST(ReadoutTable, HeldMaximaAreTheLiveValuesOfTheirReadouts)
{
  EngineWithRange e;
  e.engine.momentaryMax = -11.0;
  e.engine.shortTermMax = -12.0;
  e.engine.truePeakMax = -0.5;
  int held = 0;
  for (const ReadoutDefinition& row : ReadoutTable())
  {
    if (!row.heldMaximum)
      continue;
    ++held;
    EXPECT_EQ(e.engine.GetReadout(row.id), (e.engine.*row.heldMaximum).Get()) << row.identifier;
  }
  EXPECT_GT(held, 0);
}

}  // namespace
