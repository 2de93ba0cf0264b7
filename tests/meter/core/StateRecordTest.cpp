// The measurement record of the saved state on its own, without a meter: the field table
// written and read back, the graph block going to the histories the reader names, and cut
// records refused at the field they cut.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/StateRecord.h"
#include "meter/engine/EngineTestHarness.h"

namespace {

using vtrtest::EngineRig;

// A record with a distinct value in every field.
StateRecord Sample() {
  // Fields not assigned here, such as packed, quantised and graphsPresent, keep the defaults of
  // StateRecord. The fractions are exact in binary, so the comparisons need no tolerance.
  StateRecord r;
  r.version = StateVersion;
  r.momentaryMax = -11.5;
  r.shortTermMax = -12.25;
  r.truePeakMax = -0.75;
  r.integrated = -23.5;
  r.loudnessRange = 6.125;
  r.integratedSum = 0.25;
  r.integratedCount = 123.0;
  r.rangeSum = 0.5;
  r.rangeCount = 45.0;
  // Ten seconds at the 48000 Hz set below. The reader reports this number again as its position.
  r.samples = 480000;
  r.startTimeOfDay = 3600;
  r.scrollPosition = 12;
  r.sampleRate = 48000.0;
  r.exportFileName = "export name";
  r.plr = 7.5;
  r.liveEdge = 999;
  r.infoLine = "file.wav";
  r.secondLine = "48000 Hz";
  r.channelMaxima.resize(LoudnessEngine::kMaxChannels);
  // One maximum for each channel, falling by 0.5: -1.0, -1.5, -2.0 and so on, so two channels that
  // changed places would be noticed.
  for (size_t i = 0; i < r.channelMaxima.size(); ++i) r.channelMaxima[i] = -1.0 - 0.5 * static_cast<double>(i);
  // The two lists differ in length, so mixing them up cannot go unnoticed.
  r.presetGroupStates = {1, 0, 1};
  r.channelGroupStates = {0};
  // Names a folder that does not exist, because the round trip expects exportFolderExists to be
  // false.
  r.exportFolder = "/no/such/folder/anywhere";
  r.speechPercent = 25.0;
  r.dialIntegrated = -24.0;
  r.dialRange = 3.5;
  // The second text holds a line break, which has to survive saving.
  r.channelTexts = {"L R", "Stereo\nsecond", "2.0"};
  // The first three values fit together: 10 of 40 is 25 percent, the same share as speechPercent.
  r.speech = {25.0, 10.0, 40.0, 0, 39, 1, 40};
  r.historyStart10 = 12;
  r.historyStart100 = 1;
  r.truePeakBins.assign(kDistributionBinCount, 2.0f);
  // One bin stands out, so bins that were shifted by a place would not compare equal.
  r.truePeakBins[17] = 5.0f;
  r.historyStartKnown = true;
  return r;
}

// Spare histories and bins for the graph block.
struct Targets {
  // An engine without an owner, used here only as a container for history series.
  LoudnessEngine histories{nullptr};
  // Both bin vectors start at zero, so other values found in them later must come from a read.
  std::vector<float> loudnessBins = std::vector<float>(kDistributionBinCount);
  std::vector<float> plrBins = std::vector<float>(kDistributionBinCount);
  GraphHistorySerializer serializer;

  // The context holds plain pointers into this object. The Targets must therefore outlive it and
  // stay where it is while the context is in use.
  StateReadContext Context(double rate = 48000.0) {
    StateReadContext c;
    c.serializer = &serializer;
    // The limits come from the same engine that receives the histories.
    c.limits = GraphHistoryLimits::ForEngine(histories);
    c.sampleRate = rate;
    c.histories = &histories;
    c.loudnessBins = &loudnessBins;
    c.plrBins = &plrBins;
    return c;
  }
};

// Compares only what a record saves. Results of reading, such as position, complete, readThrough
// and plrInRange, are left to the tests. EXPECT instead of ASSERT lets one run report every field
// that differs. Equality is exact, so a NaN in a record would fail here even after a perfect round
// trip.
void ExpectSameFields(const StateRecord& a, const StateRecord& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.momentaryMax, b.momentaryMax);
  EXPECT_EQ(a.shortTermMax, b.shortTermMax);
  EXPECT_EQ(a.truePeakMax, b.truePeakMax);
  EXPECT_EQ(a.integrated, b.integrated);
  EXPECT_EQ(a.loudnessRange, b.loudnessRange);
  EXPECT_EQ(a.integratedSum, b.integratedSum);
  EXPECT_EQ(a.integratedCount, b.integratedCount);
  EXPECT_EQ(a.rangeSum, b.rangeSum);
  EXPECT_EQ(a.rangeCount, b.rangeCount);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.startTimeOfDay, b.startTimeOfDay);
  EXPECT_EQ(a.scrollPosition, b.scrollPosition);
  EXPECT_EQ(a.sampleRate, b.sampleRate);
  EXPECT_EQ(a.always1, b.always1);
  EXPECT_EQ(a.quantised, b.quantised);
  EXPECT_EQ(a.packed, b.packed);
  EXPECT_EQ(a.graphsPresent, b.graphsPresent);
  EXPECT_EQ(a.exportFileName, b.exportFileName);
  EXPECT_EQ(a.plr, b.plr);
  EXPECT_EQ(a.liveEdge, b.liveEdge);
  EXPECT_EQ(a.infoLine, b.infoLine);
  EXPECT_EQ(a.secondLine, b.secondLine);
  EXPECT_EQ(a.channelMaxima, b.channelMaxima);
  EXPECT_EQ(a.presetGroupStates, b.presetGroupStates);
  EXPECT_EQ(a.channelGroupStates, b.channelGroupStates);
  EXPECT_EQ(a.exportFolder, b.exportFolder);
  EXPECT_EQ(a.speechPercent, b.speechPercent);
  EXPECT_EQ(a.zero30, b.zero30);
  EXPECT_EQ(a.zero31, b.zero31);
  EXPECT_EQ(a.dialIntegrated, b.dialIntegrated);
  EXPECT_EQ(a.dialRange, b.dialRange);
  EXPECT_EQ(a.channelTexts, b.channelTexts);
  EXPECT_EQ(a.speech.percent, b.speech.percent);
  EXPECT_EQ(a.speech.speechCount, b.speech.speechCount);
  EXPECT_EQ(a.speech.blockCount, b.speech.blockCount);
  EXPECT_EQ(a.speech.previousFirst, b.speech.previousFirst);
  EXPECT_EQ(a.speech.previousLast, b.speech.previousLast);
  EXPECT_EQ(a.speech.first, b.speech.first);
  EXPECT_EQ(a.speech.last, b.speech.last);
  EXPECT_EQ(a.historyStart10, b.historyStart10);
  EXPECT_EQ(a.historyStart100, b.historyStart100);
  EXPECT_EQ(a.truePeakBins, b.truePeakBins);
  EXPECT_EQ(a.historyStartKnown, b.historyStartKnown);
}

TEST(StateRecordTest, WrittenRecordReadsBackFieldForField) {
  const StateRecord written = Sample();
  StateChunk chunk;
  // The empty context names no serializer and no source engine. Only the graph test sets
  // graphsPresent and supplies them.
  WriteStateRecord(chunk, written, StateWriteContext{});
  Targets t;
  StateReadContext context = t.Context();
  StateRecord read;
  // The return value is the offset behind the last byte read. Being equal to the size, it shows
  // that no bytes are left over.
  ASSERT_EQ(ReadStateRecord(chunk, 0, context, read), chunk.Size());
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.readThrough, kStateRecordFields);
  EXPECT_EQ(read.position, written.samples);
  EXPECT_FALSE(read.exportFolderExists);
  EXPECT_TRUE(read.plrInRange);
  ExpectSameFields(written, read);
  // Field numbers start at 1, and Has must know each one up to the last.
  for (int field = 1; field <= kStateRecordFields; ++field) EXPECT_TRUE(read.Has(field)) << field;

  // Head and tail written apart, as the A/B switch does, make the same bytes.
  StateChunk parts;
  // Field 19, the graph block, is left out of both calls. Without graphs it adds no bytes, so the
  // two parts still join into the full record.
  WriteStateRecord(parts, written, StateWriteContext{}, 1, 18);
  WriteStateRecord(parts, written, StateWriteContext{}, 20, kStateRecordFields);
  // Sizes first, so that a difference in length is reported as such before the bytes are compared.
  ASSERT_EQ(parts.Size(), chunk.Size());
  EXPECT_EQ(std::vector<uint8_t>(parts.GetData(), parts.GetData() + parts.Size()),
            std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size()));
}

TEST(StateRecordTest, GraphBlockGoesToTheNamedHistories) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(vtrtest::ProgrammeNoise(48000.0, 2, 3.0, 5));
  const LoudnessEngine& source = *rig.engine;
  // Three seconds in blocks of 10 ms give about 300 entries. Without this check, empty histories
  // would compare equal and prove nothing.
  ASSERT_GT(source.momentaryHistory.Length(), 250);
  // Different fill values, so loudness and PLR bins delivered to each other's target would fail.
  std::vector<float> loudness(kDistributionBinCount, 1.0f), plr(kDistributionBinCount, 3.0f);
  // Both storage forms must give back the same data.
  for (uint8_t packed : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    StateRecord written = Sample();
    written.graphsPresent = 1;
    written.packed = packed;
    // Separate from the serializer in Targets, so the reader cannot lean on anything the writer
    // left behind.
    GraphHistorySerializer writer;
    StateChunk chunk;
    WriteStateRecord(chunk, written, StateWriteContext{&writer, &source, &loudness, &plr});

    Targets t;
    StateReadContext context = t.Context();
    StateRecord read;
    ASSERT_EQ(ReadStateRecord(chunk, 0, context, read), chunk.Size());
    ExpectSameFields(written, read);
    // Has to hold before the reads below, because both buffers get the length of the source
    // history.
    ASSERT_EQ(t.histories.momentaryHistory.Length(), source.momentaryHistory.Length());
    std::vector<float> a(static_cast<size_t>(source.momentaryHistory.Length())), b(a.size());
    source.momentaryHistory.Read(0, source.momentaryHistory.Length(), a.data());
    t.histories.momentaryHistory.Read(0, t.histories.momentaryHistory.Length(), b.data());
    // Exact equality is required of the packed form as well.
    EXPECT_EQ(a, b);
    EXPECT_EQ(t.loudnessBins, loudness);
    EXPECT_EQ(t.plrBins, plr);

    // A block read ahead elsewhere is skipped, not read again.
    Targets skipped;
    StateReadContext ahead = skipped.Context();
    StateRecord head;
    // Reads through field 18 only, so the returned offset is where the graph block begins. The
    // record filled here is then handed on to the block reader.
    const int at = ReadStateRecord(chunk, 0, ahead, head, 18);
    ASSERT_GT(at, 0);
    const int after = ReadStateGraphBlock(chunk, at, ahead, head);
    ASSERT_GT(after, at);
    // The two offsets mark the block as already read: a later read that reaches the first
    // continues at the second. They can only be set once the block has been read, since that read
    // supplies the end.
    ahead.stagedAt = at;
    ahead.stagedAfter = after;
    // Empties the histories the early read has just filled. A length of 0 at the end then shows
    // that the full read wrote nothing into them.
    skipped.histories.Reset();
    StateRecord again;
    ASSERT_EQ(ReadStateRecord(chunk, 0, ahead, again), chunk.Size());
    EXPECT_TRUE(again.graphsStaged);
    EXPECT_EQ(skipped.histories.momentaryHistory.Length(), 0);
  }
}

// Every cut of a record is refused, and the reader got exactly through the fields that lie
// wholly before the cut: the reader's rows end where the writer's do.
TEST(StateRecordTest, CutRecordsAreRefusedAtTheFieldTheyCut) {
  const StateRecord written = Sample();
  // The entry for a field is the size of a record that ends with it. Entry 0 stays 0, for a record
  // with no field at all.
  std::vector<int> ends(kStateRecordFields + 1, 0);
  for (int field = 1; field <= kStateRecordFields; ++field) {
    StateChunk upTo;
    WriteStateRecord(upTo, written, StateWriteContext{}, 1, field);
    ends[static_cast<size_t>(field)] = upTo.Size();
  }
  StateChunk whole;
  WriteStateRecord(whole, written, StateWriteContext{});
  // If writing up to the last field gave another size than writing the whole record, the expected
  // field ends would be wrong for every cut.
  ASSERT_EQ(ends.back(), whole.Size());
  int checked = 0;
  Targets t;
  StateReadContext context = t.Context();
  // Starts with an empty chunk and stops one byte short of the full size, since the full record is
  // accepted.
  for (int cut = 0; cut < whole.Size(); ++cut) {
    StateChunk part;
    part.Assign(whole.GetData(), cut);
    StateRecord read;
    ASSERT_EQ(ReadStateRecord(part, 0, context, read), -1) << "cut at " << cut;
    // Counts the fields that end at or before the cut. If two fields ended at 4 and 12, a cut at
    // 11 would give 1 and a cut at 12 would give 2. A field without bytes, as the graph block is
    // here, has the same end as the one before it and is counted along with it.
    int expected = 0;
    while (expected < kStateRecordFields && ends[static_cast<size_t>(expected + 1)] <= cut) ++expected;
    ASSERT_EQ(read.readThrough, expected) << "cut at " << cut;
    EXPECT_FALSE(read.complete);
    ++checked;
  }
  // Makes sure the loop ran over a record of real size and not over a nearly empty one.
  EXPECT_GT(checked, 4000);
}

// Readouts, gating sums and speech counts that no measurement gives: a state holding one is
// refused at that field (so the meter keeps what it shows); the bounds of each range are taken.
TEST(StateRecordTest, ValuesNoMeasurementGivesAreRefused) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  using Set = std::function<void(StateRecord&, double)>;
  // One value under test: the number of the field that stores it, a setter that puts it into a
  // record, and the values the reader must refuse or take.
  struct Field {
    const char* name;
    int field;
    Set set;
    std::vector<double> refused;
    std::vector<double> taken;
  };
  // Also holds plus and minus 1e308, which are finite but far outside every bounded range.
  const std::vector<double> kNotFinite = {nan, inf, -inf, 1e308, -1e308};
  // Takes its lists by value, so the shared list stays unchanged for the next use.
  const auto plus = [](std::vector<double> a, std::vector<double> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Levels are taken from -120 to 200, both included. The values half a unit outside, -120.5 and
  // 200.5, pin down the two edges.
  const std::vector<double> level = plus(kNotFinite, {500.0, 200.5, -120.5, -1000.0});
  const std::vector<double> levelTaken = {-120.0, -23.0, 0.0, 200.0};
  // Differences run from 0 to 320, which is the width of the level range: 200 minus -120.
  const std::vector<double> difference = plus(kNotFinite, {500.0, 320.5, -0.5});
  const std::vector<double> differenceTaken = {0.0, 6.0, 320.0};
  // Sums and counts have no upper bound of their own (a plug-in may run for weeks).
  const std::vector<double> accumulator = {nan, inf, -inf, -1e308, -1.0};
  // 1e308 is accepted here although the bounded ranges refuse it.
  const std::vector<double> accumulatorTaken = {0.0, 1e12, 1e308};
  // The number is the field's place in the record, not a running count. Field 35 appears twice
  // because it stores several speech values, and a bad one among them refuses the whole field.
  const Field fields[] = {
      {"momentary max", 2, [](StateRecord& r, double v) { r.momentaryMax = v; }, level, levelTaken},
      {"short-term max", 3, [](StateRecord& r, double v) { r.shortTermMax = v; }, level, levelTaken},
      {"true-peak max", 4, [](StateRecord& r, double v) { r.truePeakMax = v; }, level, levelTaken},
      {"integrated", 5, [](StateRecord& r, double v) { r.integrated = v; }, level, levelTaken},
      {"loudness range", 6, [](StateRecord& r, double v) { r.loudnessRange = v; }, difference, differenceTaken},
      {"integrated sum", 7, [](StateRecord& r, double v) { r.integratedSum = v; }, accumulator, accumulatorTaken},
      {"integrated count", 8, [](StateRecord& r, double v) { r.integratedCount = v; }, accumulator, accumulatorTaken},
      {"range sum", 9, [](StateRecord& r, double v) { r.rangeSum = v; }, accumulator, accumulatorTaken},
      {"range count", 10, [](StateRecord& r, double v) { r.rangeCount = v; }, accumulator, accumulatorTaken},
      // Outside +-1000000 a PLR is not applied (below); inside, it must be one a measurement gives.
      {"PLR", 21, [](StateRecord& r, double v) { r.plr = v; }, {500.0, -0.5, 999999.0}, differenceTaken},
      {"a channel's true-peak max", 25, [](StateRecord& r, double v) { r.channelMaxima[7] = v; }, level,
       levelTaken},
      {"DIAL integrated", 32, [](StateRecord& r, double v) { r.dialIntegrated = v; }, level, levelTaken},
      {"DIAL loudness range", 33, [](StateRecord& r, double v) { r.dialRange = v; }, difference, differenceTaken},
      {"speech share", 35, [](StateRecord& r, double v) { r.speech.percent = v; }, plus(kNotFinite, {100.5, -0.5}),
       {0.0, 100.0}},
      {"speech blocks counted", 35, [](StateRecord& r, double v) { r.speech.blockCount = v; }, accumulator,
       accumulatorTaken},
  };
  Targets t;
  for (const Field& f : fields) {
    for (const bool refuse : {true, false}) {
      for (double value : refuse ? f.refused : f.taken) {
        SCOPED_TRACE(testing::Message() << f.name << " = " << value);
        // A new sample for every value, so the one under test is the only thing that can cause a
        // refusal.
        StateRecord written = Sample();
        f.set(written, value);
        StateChunk chunk;
        // Writing does not stop at an impossible value; the check belongs to the reader.
        WriteStateRecord(chunk, written, StateWriteContext{});
        StateReadContext context = t.Context();
        StateRecord read;
        const int p = ReadStateRecord(chunk, 0, context, read);
        if (refuse) {
          EXPECT_EQ(p, -1);
          // The refused field does not count as read. A bad momentary maximum in field 2 therefore
          // leaves readThrough at 1.
          EXPECT_EQ(read.readThrough, f.field - 1) << "refused at the field that holds the value";
          EXPECT_FALSE(read.complete);
        } else {
          EXPECT_EQ(p, chunk.Size());
          EXPECT_TRUE(read.complete);
        }
      }
    }
  }
  // A PLR that is no number or lies outside +-1000000 is read and left unapplied, as before.
  for (double value : kNotFinite) {
    SCOPED_TRACE(value);
    StateRecord written = Sample();
    // These values lie outside the limit of one million, or are no number. They take another path
    // than 999999, which lies inside it and refuses the whole record.
    written.plr = value;
    StateChunk chunk;
    WriteStateRecord(chunk, written, StateWriteContext{});
    StateReadContext context = t.Context();
    StateRecord read;
    // Reading goes on to the end of the record, so the fields after the PLR are not lost. Only
    // plrInRange tells the caller that the value is not to be used.
    EXPECT_EQ(ReadStateRecord(chunk, 0, context, read), chunk.Size());
    EXPECT_FALSE(read.plrInRange);
  }
}

}  // namespace
