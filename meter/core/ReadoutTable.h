#pragma once
// The meter's table of readouts: one row per ReadoutId with what every place that shows or
// writes a result needs of it: the caption under it in the readout column, the label of the
// text summary and the CSV log, the label of the report page's box, the unit, the floor at or
// below which "-" is shown, the focus choice that frames it, its two alert-threshold
// parameters, the held maximum a click clears and (by its unit) the values a measurement can
// give it. Its ids are the engine's readouts (kEngineReadouts), one row each; their live values
// and range results are the engine's.
//
// The readout configuration, the text summary, the CSV log and the report page loop over the
// rows; within each summary group (ReadoutSummary) they print in table order.
#include <atomic>
#include <cstdint>
#include <span>

#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/RelaxedValue.h"
#include "meter/engine/VantrelRecalculate.h"

// What a readout's number is: a loudness (LUFS or LKFS, or LU on the relative scale), a level
// in dB, or a difference of loudnesses in LU.
enum class ReadoutUnit : int32_t
{
  kLoudness = 0,
  kDecibel = 1,
  kDifference = 2,
};

// Where the summaries list a readout: the ungated results unless only the dialogue-gated ones
// are chosen (parameter DialReadouts on, ExportAllMeasurements off), the dialogue-gated ones
// while either of the two is on, the rest in every summary.
enum class ReadoutSummary : int32_t
{
  kNone = 0,  // not in the summaries
  kUngated = 1,
  kDialogue = 2,
  kAlways = 3,
};

// The values a measurement can give a readout, bounds included. Levels start at the engine's
// floor (-120, unmeasured) and end far above what samples 120 dB over full scale (the largest a
// file may hold) give with every channel weighted up; differences of levels (ranges, ratios)
// are never negative and never wider than that span. A saved state that holds another value
// for a readout did not come from a measurement and is refused.
struct ReadoutRange
{
  double lowest;
  double highest;
  // False for values outside the bounds and for values that are not finite.
  constexpr bool Holds(double value) const { return value >= lowest && value <= highest; }
};
inline constexpr ReadoutRange kLevelReadoutRange{-120.0, 200.0};
inline constexpr ReadoutRange kDifferenceReadoutRange{0.0, 320.0};

// One row of the table.
struct ReadoutDefinition
{
  ReadoutId id;
  const char* identifier;  // the enumerator's name, for diagnostics
  const char* caption;  // caption in the readout column; null: the readout has none of its own
  const char* summaryLabel;  // label in the text summary and the CSV log; null: not listed
  const char* reportLabel;  // label of the report page's box; null: no box
  ReadoutUnit unit;
  int32_t floor;  // "-" at or below this value after rounding to one decimal
  int32_t focusRow;  // the ReadoutFocus choice that frames it; -2 matches none
  int32_t alertLowParam;  // parameter index of the lower alert threshold; -1 none
  int32_t alertHighParam;  // parameter index of the upper alert threshold; -1 none
  ReadoutSummary summary;
  // The engine's held maximum that a click on the readout clears; null: not a button.
  RelaxedValue<double> LoudnessEngine::*heldMaximum;
  // A click also clears the per-channel true-peak maxima.
  bool clearsChannelPeaks;

  // What a measurement can give this readout, by its unit.
  constexpr ReadoutRange Range() const
  {
    return unit == ReadoutUnit::kDifference ? kDifferenceReadoutRange : kLevelReadoutRange;
  }
};

// Every row, in table order. Any thread.
std::span<const ReadoutDefinition> ReadoutTable();

// Returns the row of id, or null for an id without one (0, 3, out of range). Any thread.
const ReadoutDefinition* GetReadoutDefinition(int32_t id);

// The range result of row in recalculation (VantrelRecalculate::readouts of its id). Any thread.
const std::atomic<double>& RangeResultOf(const ReadoutDefinition& row, const VantrelRecalculate& recalculation);

// The readouts' values read at one moment, by ReadoutId: the selected range's while a range
// is selected, else the live ones (LoudnessEngine::GetReadout).
struct ReadoutValues
{
  double value[kReadoutIdLimit] = {};
  double operator[](ReadoutId id) const { return value[id]; }
};

// Reads every row of the table with LoudnessEngine::GetReadout. Any thread; each value is read
// whole, without a lock (a caller that needs them from one state holds the plug lock).
ReadoutValues ReadReadoutValues(const LoudnessEngine& engine);

// True when the readout is listed in a summary under the two switches: dial is parameter
// DialReadouts, all is ExportAllMeasurements.
bool ReadoutInSummary(const ReadoutDefinition& row, bool dial, bool all);
