// Readouts by id (live and over a selected range), the full reset, window restarts and the
// range recalculation, synchronous and on its worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "EngineTestHarness.h"

namespace vtrtest {
namespace {

// Loud and quiet sections, so that every result differs from its floor.
Signal Programme(double seconds, uint32_t seed) { return ProgrammeNoise(48000.0, 2, seconds, seed); }

// Polls every 5 ms for up to 2000 rounds, about 10 s, so a worker that hangs fails the test
// instead of blocking it. The ASSERT needs a void function and returns only from this helper, so
// the calling test runs on after such a failure.
void WaitUntilIdle(VantrelRecalculate& r) {
  for (int i = 0; i < 2000 && r.running.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(r.running.load());
}

// With no range selected, each readout must be the very double held in the engine's own field,
// hence EXPECT_EQ and no tolerance.
TEST(EngineReadouts, LiveValuesOfEveryId) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(Programme(40.0, 3));
  const LoudnessEngine& e = *rig.engine;
  struct Row {
    int32_t id;
    double value;
  };
  // The table is filled after Feed and copies the fields as plain doubles, so a later Feed would
  // make it stale. A new readout needs a row here to be covered.
  const Row rows[] = {{1, e.momentary},     {2, e.shortTerm},     {4, e.momentaryMax},
                      {5, e.shortTermMax},  {6, e.truePeakMax},   {7, e.loudnessRange},
                      {8, e.dialogue.dialRange}, {9, e.integrated}, {10, e.dialogue.dialIntegrated},
                      {11, e.psr},          {12, e.plr},          {13, e.rangeLow},
                      {14, e.rangeHigh}};
  for (const Row& r : rows) EXPECT_EQ(e.GetReadout(r.id), r.value) << r.id;
  // 0 and 3 are gaps in the numbering, the others lie outside the ids listed above. All of them
  // read as 0 and must not index past a table.
  for (int32_t id : {0, 3, 15, -1, 1000}) EXPECT_EQ(e.GetReadout(id), 0.0) << id;
  // The measured values are real ones, not floors.
  EXPECT_GT(e.GetReadout(kReadoutIntegrated), -40.0);
  // Without these lower bounds the table above would also match on an engine that had measured
  // nothing.
  EXPECT_GT(e.GetReadout(kReadoutLoudnessRange), 1.0);
  EXPECT_GT(e.GetReadout(kReadoutPlr), 1.0);
  EXPECT_NEAR(e.GetReadout(kReadoutLoudnessRange), e.rangeHigh - e.rangeLow, 1e-9);
}

// The dialogue fields are set by hand after the feed, and no audio follows that could refresh
// them. This pins the choice between the two values apart from the speech classifier.
TEST(EngineReadouts, DialIntegratedFallsBackToProgrammeUnderDialRelative) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(Programme(10.0, 4));
  LoudnessEngine& e = *rig.engine;
  e.dialogue.programmeIntegrated = -31.5;
  e.dialogue.dialRelative = true;
  e.dialogue.minimumSpeechPercent = 15.0;
  // 10 % is below the minimum of 15 %, so the programme copy of -31.5 is shown.
  e.dialogue.speechPercent = 10.0;
  EXPECT_EQ(e.GetReadout(kReadoutDialIntegrated), -31.5);
  // Exactly at the minimum counts as enough speech: 15 is not below 15, so the DIAL value returns.
  e.dialogue.speechPercent = 15.0;
  EXPECT_EQ(e.GetReadout(kReadoutDialIntegrated), e.dialogue.dialIntegrated.Get());
  // With DIAL-RELATIVE off, the share no longer matters, and even 0 % speech leaves the DIAL value
  // in place.
  e.dialogue.dialRelative = false;
  e.dialogue.speechPercent = 0.0;
  EXPECT_EQ(e.GetReadout(kReadoutDialIntegrated), e.dialogue.dialIntegrated.Get());
}

// A range of a longer measurement gives the results a fresh measurement of that range gives.
TEST(EngineReadouts, RangeEqualsAFreshMeasurementOfIt) {
  // The same 60 s are measured twice: alone in one engine, and as the start of a 90 s measurement
  // in the other. The 30 s behind them are doubled in amplitude, about 6 dB up, so a range that
  // reads beyond its end gives visibly higher results.
  const Signal first = Programme(60.0, 5);
  Signal longer = first;
  Signal after = Programme(30.0, 6);
  for (int c = 0; c < 2; ++c) {
    for (double& v : after.channels[c]) v *= 2.0;  // louder material after it
    longer.channels[c].insert(longer.channels[c].end(), after.channels[c].begin(), after.channels[c].end());
  }

  EngineRig fresh(48000.0, kChannelLayoutStereo, 2);
  fresh.Feed(first);
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(longer);

  // The end block is inclusive and a block is 480 frames, 10 ms at 48 kHz. 60 s make 2,880,000
  // frames or 6000 blocks, so the last one is 5999.
  const int32_t endBlock = static_cast<int32_t>(first.Frames() / 480) - 1;
  rig.engine->RecalculateSelectionNow(0, endBlock);
  const auto& r = rig.recalc.readouts;
  const LoudnessEngine& f = *fresh.engine;
  EXPECT_FALSE(rig.recalc.results.coversAll.load());
  // Range results carry float precision while the live fields are doubles. Rounding the expected
  // value to float and widening it again allows an exact comparison.
  EXPECT_EQ(r[kReadoutMomentaryMax].load(), static_cast<double>(static_cast<float>(f.momentaryMax)));
  EXPECT_EQ(r[kReadoutShortTermMax].load(), static_cast<double>(static_cast<float>(f.shortTermMax)));
  EXPECT_EQ(r[kReadoutTruePeakMax].load(), static_cast<double>(static_cast<float>(f.truePeakMax)));
  // Momentary, short-term and PSR of a range are the values at its last block, which is where the
  // fresh engine stopped.
  EXPECT_EQ(r[kReadoutMomentary].load(), static_cast<double>(static_cast<float>(f.momentary)));
  EXPECT_EQ(r[kReadoutShortTerm].load(), static_cast<double>(static_cast<float>(f.shortTerm)));
  EXPECT_EQ(r[kReadoutPsr].load(), static_cast<double>(static_cast<float>(f.psr)));
  // Results gathered from many blocks are compared within 0.01, not bit for bit.
  EXPECT_NEAR(r[kReadoutIntegrated].load(), f.integrated, 0.01);
  EXPECT_NEAR(r[kReadoutLoudnessRange].load(), f.loudnessRange, 0.01);
  EXPECT_NEAR(r[kReadoutRangeLow].load(), f.rangeLow, 0.01);
  EXPECT_NEAR(r[kReadoutRangeHigh].load(), f.rangeHigh, 0.01);
  EXPECT_NEAR(r[kReadoutPlr].load(), f.plr, 0.01);

  // While selected, the readouts show the range; clearing returns to the live values at once.
  EXPECT_EQ(rig.engine->GetReadout(kReadoutIntegrated), r[kReadoutIntegrated].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutMomentary), r[kReadoutMomentary].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutShortTerm), r[kReadoutShortTerm].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutLoudnessRange), r[kReadoutLoudnessRange].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutRangeLow), r[kReadoutRangeLow].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutRangeHigh), r[kReadoutRangeHigh].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutPsr), r[kReadoutPsr].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutPlr), r[kReadoutPlr].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialLoudnessRange), rig.recalc.readouts[kReadoutDialLoudnessRange].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutMomentaryMax), r[kReadoutMomentaryMax].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutShortTermMax), r[kReadoutShortTermMax].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutTruePeakMax), r[kReadoutTruePeakMax].load());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialIntegrated), rig.recalc.readouts[kReadoutDialIntegrated].load());
  for (int32_t id : {0, 3, 15, -1}) EXPECT_EQ(rig.engine->GetReadout(id), 0.0) << id;
  // The louder material after the range raised the live maxima above the range's.
  EXPECT_NE(rig.engine->GetReadout(kReadoutShortTermMax), rig.engine->shortTermMax.Get());
  // These two inequalities give the comparisons above their worth: if range and live values were
  // equal, a readout that ignored the selection would pass as well.
  EXPECT_NE(rig.engine->GetReadout(kReadoutIntegrated), rig.engine->integrated.Get());
  // DIAL-RELATIVE with less speech than its threshold: the programme copy the meter stores
  // (which holds the selection's integrated loudness while a range is selected).
  rig.engine->dialogue.programmeIntegrated = r[kReadoutIntegrated].load();
  rig.engine->dialogue.dialRelative = true;
  // No percentage reaches 101, so the fallback is taken whatever share of speech the classifier
  // found in the noise.
  rig.engine->dialogue.minimumSpeechPercent = 101.0;
  EXPECT_EQ(rig.engine->GetReadout(kReadoutDialIntegrated), r[kReadoutIntegrated].load());
  rig.engine->dialogue.dialRelative = false;
  rig.recalc.ClearSelection();
  EXPECT_EQ(rig.engine->GetReadout(kReadoutIntegrated), rig.engine->integrated.Get());
  EXPECT_EQ(rig.engine->GetReadout(kReadoutMomentary), rig.engine->momentary.Get());
}

// An end of -1 stands for the end of the history, so start 0 with end -1 covers everything and
// sets coversAll.
TEST(EngineReadouts, WholeHistoryMatchesTheLiveValues) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{12.0, -20.0}}));
  rig.engine->RecalculateSelectionNow(0, -1);
  const auto& r = rig.recalc.readouts;
  EXPECT_TRUE(rig.recalc.results.coversAll.load());
  EXPECT_NEAR(r[kReadoutIntegrated].load(), rig.engine->integrated, 1e-4);
  EXPECT_EQ(r[kReadoutTruePeakMax].load(), static_cast<double>(static_cast<float>(rig.engine->truePeakMax)));
}

// Before any range is computed each readout's range result is its floor; ids without a
// readout hold 0.
TEST(EngineReadouts, RangeResultsStartAtTheirFloors) {
  // A bare object without engine or request, so the values read below are those it was constructed
  // with.
  VantrelRecalculate r;
  // Levels start at -120 and differences at 0. The range's low and high ends, 13 and 14, are
  // levels too but start at 0.
  const std::pair<int32_t, double> floors[] = {{1, -120.0}, {2, -120.0}, {4, -120.0}, {5, -120.0}, {6, -120.0},
                                               {7, 0.0},    {8, 0.0},    {9, -120.0}, {10, -120.0}, {11, 0.0},
                                               {12, 0.0},   {13, 0.0},   {14, 0.0}};
  // Adding an engine readout without extending this list fails here, before the loop could
  // silently leave it out.
  ASSERT_EQ(std::size(kEngineReadouts), std::size(floors));
  for (const auto& [id, floor] : floors) {
    EXPECT_EQ(r.readouts[id].load(), floor) << id;
    ASSERT_NE(FindEngineReadout(id), nullptr) << id;
    EXPECT_EQ(FindEngineReadout(id)->rangeFloor, floor) << id;
  }
  for (int32_t id : {0, 3}) EXPECT_EQ(r.readouts[id].load(), 0.0) << id;
  // The limit is exclusive: it is one of the ids without a readout.
  EXPECT_EQ(FindEngineReadout(kReadoutIdLimit), nullptr);
}

// The signal is 10 s of tone and 5 s of silence, so the history holds blocks 0 to 1499 and the
// tone ends with block 999. The cases share one rig and build on each other, so their order
// matters.
TEST(EngineReadouts, RangeEdgeCases) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  Signal s = ToneSequence(48000.0, 2, 1000.0, {{10.0, -20.0}});
  AppendSilence(s, 5.0);
  rig.Feed(s);
  VantrelRecalculate& rc = rig.recalc;
  // Shorter than 3 s after the history start: no loudness-range blocks.
  rig.engine->RecalculateSelectionNow(0, 250);
  EXPECT_EQ(rc.readouts[kReadoutLoudnessRange].load(), 0.0);
  EXPECT_EQ(rc.readouts[kReadoutRangeLow].load(), 0.0);
  EXPECT_GT(rc.readouts[kReadoutIntegrated].load(), -21.0);
  // Pure silence: integrated -120 and PLR = true-peak maximum + 120 (here: no peak at all).
  rig.engine->RecalculateSelectionNow(1100, 1499);
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), -120.0);
  EXPECT_EQ(rc.readouts[kReadoutTruePeakMax].load(), -120.0);
  EXPECT_EQ(rc.readouts[kReadoutPlr].load(), 0.0);
  // The same selection again computes nothing new; start == end is stored, not computed.
  rc.readouts[kReadoutIntegrated].store(5.0);
  rig.engine->RecalculateSelectionNow(1100, 1499);
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), 5.0);
  rig.engine->RecalculateSelectionNow(300, 300);
  EXPECT_EQ(rc.selectionStart.load(), 300);
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), 5.0);
  // A range outside the history stores nothing.
  rig.engine->RecalculateSelectionNow(90000, 95000);
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), 5.0);
}

TEST(EngineReadouts, WorkerComputesTheSameAsTheCallerAndCancelsOldRequests) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(Programme(30.0, 7));
  VantrelRecalculate& rc = rig.recalc;
  // Runs on the worker, so the results may be read only once it is idle.
  rc.Request(500, 2500, rig.engine->gateFactor, true);
  WaitUntilIdle(rc);
  const double queued = rc.readouts[kReadoutIntegrated].load(), lra = rc.readouts[kReadoutLoudnessRange].load();
  // Repeating an unchanged selection computes nothing, as RangeEdgeCases shows. Without clearing
  // it first, the call below could leave the worker's results standing and the comparison would
  // prove nothing.
  rc.ClearSelection();
  rig.engine->RecalculateSelectionNow(500, 2500);
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), queued);
  EXPECT_EQ(rc.readouts[kReadoutLoudnessRange].load(), lra);
  // Many requests in a row: the last one's results remain.
  for (int i = 0; i < 20; ++i) rc.Request(100 + i * 10, 2900, rig.engine->gateFactor, true);
  rc.Request(500, 2500, rig.engine->gateFactor, true);
  WaitUntilIdle(rc);
  // The worker has to be finished before the markers and the hook are set, because Compute is then
  // called directly on this thread.
  rc.WaitForWorker();
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), queued);
  // A computation cancelled while it runs stores nothing, of either result set.
  rc.readouts[kReadoutIntegrated].store(7.0);
  rc.readouts[kReadoutDialIntegrated].store(7.0);
  // The hook runs inside Compute, just before its results are stored, so the cancel always lands
  // at the same point instead of depending on timing. A cancel that waited for the computation
  // would here wait for itself.
  rc.beforeStore = [&rc] { rc.CancelWithoutWaiting(); };
  rc.Compute(0, -1, rig.engine->gateFactor);
  rc.beforeStore = nullptr;
  EXPECT_EQ(rc.readouts[kReadoutIntegrated].load(), 7.0);
  EXPECT_EQ(rc.readouts[kReadoutDialIntegrated].load(), 7.0);
  // A cancelled computation must still lower its flags, or WaitUntilIdle would run into its time
  // limit.
  EXPECT_FALSE(rc.waiting.load());
  EXPECT_FALSE(rc.running.load());
}

// The audio thread measures while the GUI thread selects ranges and reads results: the
// recalculation reads the histories as they grow.
TEST(EngineReadouts, RecalculatesWhileMeasuring) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  const Signal s = Programme(20.0, 9);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    // Feeds 100 ms at a time, 200 steps for the 20 s, so the histories grow in small pieces while
    // the other thread reads them.
    for (size_t i = 0; i < s.Frames(); i += 4800) rig.Feed(s, i, 4800);
    done = true;
  });
  double sink = 0.0;
  for (int k = 0; !done; ++k) {
    // The start moves through 0 to 49, so successive requests differ and are not passed over as
    // repeats. The end of -1 takes in whatever has been measured so far.
    rig.recalc.Request(k % 50, -1, 0.1, true);
    // The sum keeps any NaN or infinity from any pass, so the single isfinite check at the end
    // covers all the reads.
    for (int32_t id = 0; id < 16; ++id) sink += rig.engine->GetReadout(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The live value is final only after the join. Waiting for the worker and clearing the selection
  // then keep an older request from standing in for the whole-history result.
  audio.join();
  rig.recalc.WaitForWorker();
  rig.recalc.ClearSelection();
  rig.engine->RecalculateSelectionNow(0, -1);
  EXPECT_TRUE(rig.recalc.results.coversAll.load());
  EXPECT_NEAR(rig.recalc.readouts[kReadoutIntegrated].load(), rig.engine->integrated, 0.05);
  EXPECT_TRUE(std::isfinite(sink));
}

// The arguments are the first entry to use, the series, the threshold, the range in 10 ms blocks
// and an optional cancel flag. Each entry stands for 100 ms, that is ten blocks.
TEST(EngineReadouts, MeanAboveThreshold) {
  FloatHistorySeries s;
  for (float v : {1e-8f, 0.5f, 0.25f, 1.0f, 2e-8f, 0.75f}) s.Append(v);
  // 0.5, 1.0 and 0.75 exceed 0.3, giving 0.75; 0.25 stays out.
  EXPECT_FLOAT_EQ(MeanAboveThreshold(0, s, 0.3f, 0, -1, nullptr), (0.5f + 1.0f + 0.75f) / 3.0f);
  // Blocks 20 to 39 are entries 2 and 3, both ends included: (0.25 + 1.0) / 2 = 0.625.
  EXPECT_FLOAT_EQ(MeanAboveThreshold(0, s, 0.0f, 20, 39, nullptr), (0.25f + 1.0f) / 2.0f);
  // Starting at entry 3 leaves 1.0, 2e-8 and 0.75. The tiny value is left out even at threshold 0,
  // so a fixed lower gate applies besides the threshold.
  EXPECT_FLOAT_EQ(MeanAboveThreshold(3, s, 0.0f, 0, -1, nullptr), (1.0f + 0.75f) / 2.0f);
  // With nothing above the threshold, or an empty range as in the next check, the mean is 0 and
  // not a division by zero.
  EXPECT_EQ(MeanAboveThreshold(0, s, 5.0f, 0, -1, nullptr), 0.0f);
  EXPECT_EQ(MeanAboveThreshold(0, s, 0.0f, 50, 20, nullptr), 0.0f);
  std::atomic<bool> cancel{true};
  // A cancelled call returns 0, not the mean of the part it got through.
  EXPECT_EQ(MeanAboveThreshold(0, s, 0.0f, 0, -1, &cancel), 0.0f);
}

TEST(EngineReset, ClearsEverythingAndMeasuresLikeNew) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  const Signal s = Programme(20.0, 8);
  rig.Feed(s);
  rig.engine->RecalculateSelectionNow(100, 900);
  ASSERT_TRUE(rig.recalc.HasSelection());
  // Emptying the owner's parameters first means that the values checked after the reset were
  // written since, not left from before.
  rig.owner.params.clear();
  // Window and gate factor get values a new engine does not have, to show that Reset keeps
  // settings while it drops measurements.
  rig.engine->SetShortTermWindow(2000);
  rig.engine->gateFactor = 0.15848931924611134;
  rig.engine->Reset();

  LoudnessEngine& e = *rig.engine;
  EXPECT_FALSE(rig.recalc.HasSelection());
  EXPECT_EQ(e.HistoryLength10ms(), 0);
  EXPECT_EQ(e.HistoryLength100ms(), 0);
  EXPECT_EQ(e.rangeSet.Size(), 0);
  for (double v : {e.momentary.Get(), e.shortTerm.Get(), e.integrated.Get(), e.momentaryMax.Get(),
                   e.shortTermMax.Get(), e.truePeakMax.Get(), e.truePeak.Get()})
    EXPECT_EQ(v, -120.0);
  for (double v : {e.loudnessRange.Get(), e.rangeLow.Get(), e.rangeHigh.Get(), e.psr.Get(), e.plr.Get(),
                   e.integratedSum, e.integratedCount, e.rangeSum, e.rangeCount})
    EXPECT_EQ(v, 0.0);
  // Checks every channel slot, not just the two that carried audio.
  for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i) {
    EXPECT_EQ(e.channelTruePeakDb[i], -120.0);
    EXPECT_EQ(e.channelTruePeakMaxDb[i], -120.0);
  }
  EXPECT_EQ(e.ticks10, 0u);
  EXPECT_TRUE(e.jumpPending);
  EXPECT_FALSE(e.historyStartKnown);
  EXPECT_EQ(e.shortTermWindow.length, 96000);  // the window length is kept
  EXPECT_EQ(e.gateFactor, 0.15848931924611134);
  EXPECT_EQ(rig.owner.params[kEngineParamTimeCodeOffset], 0.0);
  EXPECT_EQ(rig.owner.params[kEngineParamSampleRate], 48000.0);
  EXPECT_EQ(rig.owner.params[kEngineParamSelectionStart], -1.0);
  EXPECT_EQ(rig.owner.params[kEngineParamSelectionEnd], -1.0);
  EXPECT_EQ(rig.owner.mutex.GetOwner(), 0);  // the plug lock is released again

  // Measuring after the reset gives exactly what a new engine gives.
  e.SetShortTermWindow(3000);
  e.gateFactor = 0.1;
  rig.position = 0;
  rig.Feed(s);
  EngineRig fresh(48000.0, kChannelLayoutStereo, 2);
  fresh.Feed(s);
  EXPECT_EQ(e.integrated.Get(), fresh.engine->integrated.Get());
  EXPECT_EQ(e.loudnessRange.Get(), fresh.engine->loudnessRange.Get());
  EXPECT_EQ(e.truePeakMax.Get(), fresh.engine->truePeakMax.Get());
  EXPECT_EQ(e.momentaryMax.Get(), fresh.engine->momentaryMax.Get());
}

TEST(EngineReset, RestartWindowsKeepsResults) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{6.0, -20.0}}));
  // Copies taken as plain doubles before the restart; the fields themselves are compared with them
  // afterwards.
  const double integrated = rig.engine->integrated, max = rig.engine->momentaryMax;
  const int64_t length = rig.engine->HistoryLength10ms();
  rig.engine->RestartWindows();
  EXPECT_EQ(rig.engine->integrated, integrated);
  EXPECT_EQ(rig.engine->momentaryMax, max);
  EXPECT_EQ(rig.engine->HistoryLength10ms(), length);
  EXPECT_EQ(rig.engine->momentaryWindow.fill, 0);
  EXPECT_EQ(rig.engine->counter10, 0u);
  EXPECT_TRUE(rig.engine->jumpPending);
  // The filters start from rest and the dialogue front end starts over.
  for (const ChannelFilterState& f : rig.engine->channelFilters)
    for (const BiquadState* s : {&f.stage1, &f.stage2})
      EXPECT_TRUE(s->x1 == 0.0 && s->x2 == 0.0 && s->y1 == 0.0 && s->y2 == 0.0 && s->out == 0.0);
  // -1 is the restarted state of a decision slot, and no earlier decision may remain in any of
  // them.
  for (int32_t d : rig.engine->dialogue.decisions) EXPECT_EQ(d, -1);
  EXPECT_EQ(rig.engine->shortTermWindow.fill, 0);
  EXPECT_EQ(rig.engine->shortTermWindow.sum, 0.0);
}

// A window setter restarts its own window and nothing else.
TEST(EngineReset, WindowSetterRestartsOnlyItsWindow) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  rig.Feed(ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}}));
  LoudnessEngine& e = *rig.engine;
  // State of the other window and the results, saved before the setter runs.
  const int32_t shortFill = e.shortTermWindow.fill;
  const double shortSum = e.shortTermWindow.sum, integrated = e.integrated;
  const uint64_t ticks = e.ticks10;
  // With an empty short-term window, a setter that wrongly restarted it would go unnoticed.
  ASSERT_GT(shortFill, 0);
  e.SetMomentaryWindow(1000);
  EXPECT_EQ(e.momentaryWindow.fill, 0);
  EXPECT_EQ(e.momentaryWindow.sum, 0.0);
  EXPECT_EQ(e.momentaryWindow.position, 0);
  EXPECT_EQ(e.shortTermWindow.fill, shortFill);
  EXPECT_EQ(e.shortTermWindow.sum, shortSum);
  EXPECT_EQ(e.ticks10, ticks);
  EXPECT_EQ(e.integrated, integrated);
  e.SetShortTermWindow(10);  // the parameter's minimum: 480 samples
  EXPECT_EQ(e.shortTermWindow.length, 480);
  // The window has one slot more than its length: 480 + 1.
  EXPECT_EQ(e.shortTermWindow.slots, 481);
  EXPECT_EQ(e.shortTermWindow.fill, 0);
  // 1000 ms at 48 kHz are 48000 samples; setting the short-term window has left this length alone.
  EXPECT_EQ(e.momentaryWindow.length, 48000);
}

}  // namespace
}  // namespace vtrtest
