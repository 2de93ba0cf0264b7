#include "meter/core/ReadoutTable.h"

#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

constexpr ReadoutUnit kLufs = ReadoutUnit::kLoudness;
constexpr ReadoutUnit kDb = ReadoutUnit::kDecibel;
constexpr ReadoutUnit kLu = ReadoutUnit::kDifference;
constexpr int32_t kNoFocus = -2;
constexpr int32_t kNoParam = -1;

// In the order the summaries print them; the rows without a summary last.
constexpr ReadoutDefinition kTable[] = {
    {kReadoutIntegrated, "kReadoutIntegrated", "INTEGRATED", "Integrated", "INTEGRATED", kLufs, -70, 2,
     IntegratedAlertMin, IntegratedAlertMax, ReadoutSummary::kUngated, nullptr, false},
    {kReadoutLoudnessRange, "kReadoutLoudnessRange", "LOUDNESS RANGE", "Loudness Range", "LOUDNESS RANGE", kLu, 0, 3,
     LoudnessRangeAlertMin, LoudnessRangeAlertMax, ReadoutSummary::kUngated, nullptr, false},
    // The column's caption of the dialogue-gated integrated loudness carries the speech share.
    {kReadoutDialIntegrated, "kReadoutDialIntegrated", nullptr, "Integrated Dial", "INTEGRATED DIAL", kLufs, -70, 2,
     IntegratedDialAlertMin, IntegratedDialAlertMax, ReadoutSummary::kDialogue, nullptr, false},
    {kReadoutDialLoudnessRange, "kReadoutDialLoudnessRange", "LOUDNESS RANGE DIAL", "Loudness Range Dial",
     "LOUDNESS RANGE DIAL", kLu, 0, 3, LoudnessRangeDialAlertMin, LoudnessRangeDialAlertMax, ReadoutSummary::kDialogue,
     nullptr, false},
    {kReadoutPlr, "kReadoutPlr", "AVG. DYNAMICS (PLR)", "Average Dynamics (PLR)", "AVERAGE DYNAMICS (PLR)", kLu, 0, 5,
     PlrAlertMin, PlrAlertMax, ReadoutSummary::kAlways, nullptr, false},
    {kReadoutMomentaryMax, "kReadoutMomentaryMax", "MOMENTARY MAX", "Momentary Max", "MOMENTARY MAX", kLufs, -70,
     kNoFocus, MomentaryMaxAlertMin, MomentaryMaxAlertMax, ReadoutSummary::kAlways, &LoudnessEngine::momentaryMax, false},
    {kReadoutShortTermMax, "kReadoutShortTermMax", "SHORT TERM MAX", "Short Term Max", "SHORT TERM MAX", kLufs, -70,
     kNoFocus, ShortTermMaxAlertMin, ShortTermMaxAlertMax, ReadoutSummary::kAlways, &LoudnessEngine::shortTermMax, false},
    // The column shows the clipping channels under the true-peak maximum in place of a caption;
    // its upper alert is the true-peak target.
    {kReadoutTruePeakMax, "kReadoutTruePeakMax", nullptr, "True Peak Max", "TRUE PEAK MAX", kDb, -70, kNoFocus,
     TruePeakMaxAlertMin, TruePeakMaxTarget, ReadoutSummary::kAlways, &LoudnessEngine::truePeakMax, true},
    {kReadoutShortTerm, "kReadoutShortTerm", "SHORT TERM", nullptr, nullptr, kLufs, -70, 1, ShortTermAlertMin,
     ShortTermAlertMax, ReadoutSummary::kNone, nullptr, false},
    {kReadoutMomentary, "kReadoutMomentary", nullptr, nullptr, nullptr, kLufs, -70, 1, kNoParam, kNoParam,
     ReadoutSummary::kNone, nullptr, false},
    {kReadoutPsr, "kReadoutPsr", "DYNAMICS (PSR)", nullptr, nullptr, kLu, 0, 4, PsrAlertMin, PsrAlertMax,
     ReadoutSummary::kNone, nullptr, false},
    // The ends of the loudness range are drawn by the range brackets, not by a readout.
    {kReadoutRangeLow, "kReadoutRangeLow", nullptr, nullptr, nullptr, kLufs, -70, kNoFocus, kNoParam, kNoParam,
     ReadoutSummary::kNone, nullptr, false},
    {kReadoutRangeHigh, "kReadoutRangeHigh", nullptr, nullptr, nullptr, kLufs, -70, kNoFocus, kNoParam, kNoParam,
     ReadoutSummary::kNone, nullptr, false},
};

// Every id has at most one row, inside the value array.
constexpr bool IdsUniqueAndInRange()
{
  for (size_t i = 0; i < std::size(kTable); ++i)
  {
    if (kTable[i].id <= 0 || kTable[i].id >= kReadoutIdLimit)
      return false;
    for (size_t j = i + 1; j < std::size(kTable); ++j)
      if (kTable[i].id == kTable[j].id)
        return false;
  }
  return true;
}
static_assert(IdsUniqueAndInRange(), "each readout id has one row below kReadoutIdLimit");

// The rows are the engine's readouts: each of its readouts has a row (the ids are unique above).
constexpr bool RowsAreTheEngineReadouts()
{
  // Ids compared, not FindEngineReadout's pointer: a sanitizer build cannot compare an element's
  // address with null in a constant expression.
  for (const ReadoutDefinition& row : kTable)
  {
    bool found = false;
    for (const EngineReadout& readout : kEngineReadouts)
      found = found || readout.id == row.id;
    if (!found)
      return false;
  }
  return std::size(kTable) == std::size(kEngineReadouts);
}
static_assert(RowsAreTheEngineReadouts(), "each readout of the engine has one row, and no row another id");

}  // namespace

std::span<const ReadoutDefinition> ReadoutTable() { return kTable; }

const ReadoutDefinition* GetReadoutDefinition(int32_t id)
{
  for (const ReadoutDefinition& row : kTable)
    if (row.id == id)
      return &row;
  return nullptr;
}

const std::atomic<double>& RangeResultOf(const ReadoutDefinition& row, const VantrelRecalculate& recalculation)
{
  return recalculation.readouts[row.id];
}

ReadoutValues ReadReadoutValues(const LoudnessEngine& engine)
{
  ReadoutValues values;
  for (const ReadoutDefinition& row : kTable)
    values.value[row.id] = engine.GetReadout(row.id);
  return values;
}

bool ReadoutInSummary(const ReadoutDefinition& row, bool dial, bool all)
{
  switch (row.summary)
  {
    case ReadoutSummary::kUngated: return !dial || all;
    case ReadoutSummary::kDialogue: return dial || all;
    case ReadoutSummary::kAlways: return true;
    case ReadoutSummary::kNone: break;
  }
  return false;
}
