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
  RangeResults::Values main;
  main.momentaryAtEnd = -31.1;
  main.shortTermAtEnd = -32.2;
  main.integrated = -23.3;
  main.loudnessRange = 4.4;
  main.rangeHigh = -19.5;
  main.rangeLow = -26.6;
  main.truePeakMax = -1.7;
  main.psrAtEnd = 8.8;
  main.plr = 9.9;
  main.momentaryMax = -14.1;
  main.shortTermMax = -15.2;
  e.recalc.results.Store(main);
  DialRangeResults::Values dial;
  dial.speechPercentage = 55.0;
  dial.dialIntegrated = -24.3;
  dial.dialRange = 5.4;
  e.recalc.dialResults.Store(dial);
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
