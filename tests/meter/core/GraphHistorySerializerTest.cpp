// The graph block of the saved state: run layout, silent ranges, packing, the older layouts
// and malformed input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/engine/EngineTestHarness.h"

namespace {

using vtrtest::EngineRig;

// Copies the whole series out in one Read call so that tests can compare it with a literal vector.
// A series of length 0 gives an empty vector.
template <typename T>
std::vector<T> Values(const HistorySeries<T>& s) {
  std::vector<T> v(static_cast<size_t>(s.Length()));
  s.Read(0, s.Length(), v.data());
  return v;
}

// Lengths are asserted first because the loop indexes both copies by the size of the first. The
// ASSERT leaves only this helper, so the calling test goes on and can report further series. The
// comparison is exact, with no tolerance, and a NaN counts as different even from another NaN.
template <typename T>
void ExpectSameSeries(const HistorySeries<T>& a, const HistorySeries<T>& b, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(a.Length(), b.Length());
  EXPECT_EQ(a.First(), b.First());
  const auto va = Values(a), vb = Values(b);
  for (size_t i = 0; i < va.size(); ++i) {
    if (va[i] != vb[i]) {
      // The unary plus promotes uint8_t flags to int, so they print as numbers and not as
      // characters. The return after the first difference keeps a shifted series from producing
      // thousands of failures.
      ADD_FAILURE() << "element " << i << ": " << +va[i] << " vs " << +vb[i];
      return;
    }
  }
}

// Compares what a written block should restore, each under the label used for its array in the
// layout. There is no S11: the readers consume that array from old blocks but it has no
// counterpart here. S8 and S14 are sets, so they are compared through Values() and not as series.
void ExpectSameHistories(const LoudnessEngine& a, const LoudnessEngine& b) {
  ExpectSameSeries(a.momentaryHistory, b.momentaryHistory, "S1");
  ExpectSameSeries(a.shortTermHistory, b.shortTermHistory, "S2");
  ExpectSameSeries(a.truePeakHistory, b.truePeakHistory, "S3");
  ExpectSameSeries(a.pausedHistory, b.pausedHistory, "S4");
  ExpectSameSeries(a.validity10, b.validity10, "S5");
  ExpectSameSeries(a.momentaryPowerHistory, b.momentaryPowerHistory, "S6");
  ExpectSameSeries(a.shortTermPowerHistory, b.shortTermPowerHistory, "S7");
  EXPECT_EQ(a.rangeSet.Values(), b.rangeSet.Values()) << "S8";
  ExpectSameSeries(a.validity100, b.validity100, "S9");
  ExpectSameSeries(a.psrHistory, b.psrHistory, "S10");
  ExpectSameSeries(a.dialogue.dialMomentaryPowerHistory, b.dialogue.dialMomentaryPowerHistory, "S12");
  ExpectSameSeries(a.dialogue.dialShortTermPowerHistory, b.dialogue.dialShortTermPowerHistory, "S13");
  EXPECT_EQ(a.dialogue.dialRangeSet.Values(), b.dialogue.dialRangeSet.Values()) << "S14";
  ExpectSameSeries(a.dialogue.dialValidity100, b.dialogue.dialValidity100, "S15");
  ExpectSameSeries(a.speechHistory, b.speechHistory, "S16");
  ExpectSameSeries(a.integratedHistory, b.integratedHistory, "S17");
  ExpectSameSeries(a.rangeHistory, b.rangeHistory, "S18");
  ExpectSameSeries(a.dialogue.dialIntegratedHistory, b.dialogue.dialIntegratedHistory, "S19");
  ExpectSameSeries(a.dialogue.dialRangeHistory, b.dialogue.dialRangeHistory, "S20");
}

// A measured engine: 12 s of programme with a silent stretch in the middle.
EngineRig& MeasuredRig() {
  // The rig is built on the first call and shared by all later callers, since measuring the signal
  // again for each test would be wasteful. It is deliberately reached through a static pointer
  // with no delete. Tests must only read it, because a change made in one would show up in the
  // others.
  static EngineRig* rig = [] {
    auto* r = new EngineRig(48000.0, kChannelLayoutStereo, 2);
    vtrtest::Signal s = vtrtest::ProgrammeNoise(48000.0, 2, 6.0, 7);
    vtrtest::AppendSilence(s, 3.0);
    vtrtest::Signal tail = vtrtest::ProgrammeNoise(48000.0, 2, 3.0, 8);
    // Appends the last 3 s channel by channel, giving 6 s of noise, 3 s of silence and 3 s of
    // noise. Both channels must grow equally or the signal would have channels of different
    // lengths.
    for (int c = 0; c < 2; ++c) s.channels[c].insert(s.channels[c].end(), tail.channels[c].begin(), tail.channels[c].end());
    r->Feed(s);
    return r;
  }();
  return *rig;
}

// Makes a distribution that can be recognised after loading. Different seeds differ from bin 1 on
// (1.5 against 2.5), so swapped distributions would be noticed. The fmod keeps values below 97:
// with seed 1.5, bin 100 is 150 - 97 = 53.
std::vector<float> Bins(float seed) {
  std::vector<float> b(kDistributionBinCount);
  for (size_t i = 0; i < b.size(); ++i) b[i] = std::fmod(seed * static_cast<float>(i), 97.0f);
  return b;
}

// Writes the measured rig's graph block (version, packed or not) into chunk.
void WriteBlock(StateChunk& chunk, GraphHistorySerializer& ser, int32_t version, bool packed) {
  const LoudnessEngine& e = *MeasuredRig().engine;
  ser.SetChunk(chunk);
  // Packing brackets the write: BeginPacking has to come before WriteGraphs and PackGraphs after
  // it, and both are left out for a plain block.
  if (packed) ser.BeginPacking();
  ser.WriteGraphs(e, Bins(1.5f), Bins(2.5f), version);
  if (packed) ser.PackGraphs();
}

// Reads a block as the record reader does; returns the position after it or -1.
int ReadBlock(const StateChunk& chunk, GraphHistorySerializer& ser, LoudnessEngine& e, std::vector<float>& b1,
              std::vector<float>& b2, int32_t version, bool packed, int position = 0) {
  // SetChunk takes a non-const reference even for reading, hence the cast. The limits and the
  // byte-series switch are set before anything is read, as they govern how ReadGraphs interprets
  // and bounds the data.
  ser.SetChunk(const_cast<StateChunk&>(chunk));
  ser.SetLimits(GraphHistoryLimits::ForEngine(e));
  // Up to version 20203 the flag series are stored in a different width, so the reader has to be
  // told before it meets the first one.
  ser.SetLegacyByteSeries(version <= 20203);
  int p = position;
  if (packed) {
    // The packed block is found at the caller's position, but its unpacked contents are then read
    // from position 0. A position inside those contents means nothing in the main chunk.
    if (ser.UnpackGraphs(p) < 0) return -1;
    p = 0;
  }
  p = ser.ReadGraphs(p, e, b1, b2, version);
  if (packed) {
    // Switches back to the main chunk even when the read failed. On success the position is
    // replaced by the one behind the packed bytes, so callers get a main-chunk position in both
    // modes.
    ser.UseMainChunk();
    if (p >= 0) p = ser.PositionAfterPacked();
  }
  return p;
}

// A silent range leaves out 5000 blocks at each end of the silence. Of 20000 silent values, 5000
// to 15000 remain, or 500 to 1500 in 100 ms steps. With 10010 values only 10 would be left and no
// range is recorded; with 10011 the remainder is 5000 to 5011, and 5011 / 10 gives 501.
TEST(ContainerSplitterTest, SilentRangesNeedMoreThan10010SilentBlocks) {
  struct Case { int64_t n; bool range; ContainerSplitter::SilentRange r; };
  const Case cases[] = {
      {20000, true, {5000, 15000, 500, 1500}},
      {10010, false, {}},
      {10011, true, {5000, 5011, 500, 501}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<float> tp(static_cast<size_t>(c.n), -120.0f);
    ContainerSplitter sp;
    // Each segment found by the split is handed straight to AddSilentRange on the same splitter,
    // which decides whether it is long enough to keep.
    sp.Split<float>([&](int64_t i) { return tp[i]; }, 0, c.n, 1024, false,
                    [&](const ContainerSplitter::SplitterData& s) { sp.AddSilentRange(s); });
    ASSERT_EQ(sp.SilentRanges().size(), c.range ? 1u : 0u);
    if (c.range) {
      const auto& r = sp.SilentRanges()[0];
      EXPECT_EQ(r.first10, c.r.first10);
      EXPECT_EQ(r.last10, c.r.last10);
      EXPECT_EQ(r.first100, c.r.first100);
      EXPECT_EQ(r.last100, c.r.last100);
    }
  }
}

TEST(ContainerSplitterTest, SeriesInsideSilenceBecomeConstantRunsAndNaNBlocksStayRaw) {
  std::vector<float> tp(20000, -120.0f);
  ContainerSplitter sp;
  // The silent ranges have to be collected from the true peaks first, because the second split
  // relies on them.
  sp.Split<float>([&](int64_t i) { return tp[i]; }, 0, 20000, 1024, false,
                  [&](const ContainerSplitter::SplitterData& s) { sp.AddSilentRange(s); });
  sp.SetMode(1);
  std::vector<float> s1(20000, -30.0f);
  std::vector<ContainerSplitter::SplitterData> segs;
  // With the last argument true, only blocks wholly inside a silent range become constant. The
  // range is 5000 to 15000, so the first full block of 1024 starts at 5 * 1024 = 5120 and the last
  // ends at 14 * 1024 = 14336. The ends stay raw although every value there is -30 too.
  sp.Split<float>([&](int64_t i) { return s1[i]; }, 0, 20000, 1024, true,
                  [&](const ContainerSplitter::SplitterData& s) { segs.push_back(s); });
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].type, ContainerSplitter::kRaw);
  EXPECT_EQ(segs[0].start, 0);
  EXPECT_EQ(segs[0].count, 5120);
  EXPECT_EQ(segs[1].type, ContainerSplitter::kConstant);
  EXPECT_EQ(segs[1].start, 5120);
  EXPECT_EQ(segs[1].count, 9 * 1024);
  EXPECT_EQ(segs[1].value, -30.0f);
  EXPECT_EQ(segs[2].type, ContainerSplitter::kRaw);
  EXPECT_EQ(segs[2].start, 14336);
  EXPECT_EQ(segs[2].count, 20000 - 14336);

  // A scanned block with a NaN is raw; a block of equal values is constant.
  std::vector<float> v(2048, 1.0f);
  // Index 1500 lies in the second block (1024 to 2047), so the first block must still come out
  // constant. Here the splitter has no silent ranges and the flag is false, so the values
  // themselves decide.
  v[1500] = std::nanf("");
  ContainerSplitter plain;
  segs.clear();
  plain.Split<float>([&](int64_t i) { return v[i]; }, 0, 2048, 1024, false,
                     [&](const ContainerSplitter::SplitterData& s) { segs.push_back(s); });
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].type, ContainerSplitter::kConstant);
  EXPECT_EQ(segs[1].type, ContainerSplitter::kRaw);
}

TEST(GraphHistorySerializerTest, RunLayoutRoundTripsPlainAndPacked) {
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    StateChunk chunk(4096);
    // These 4 bytes make the block start at position 4, which shows that reading and the returned
    // position work from an offset and not just from 0.
    chunk.Put(int32_t{12345});  // something before the block
    GraphHistorySerializer writer;
    WriteBlock(chunk, writer, StateVersion, packed);
    const int end = chunk.Size();
    // Trailing data makes sure the reader stops at the end of the block and not at the end of the
    // chunk.
    chunk.Put(int32_t{777});  // and after it

    EngineRig other(48000.0, kChannelLayoutStereo, 2);
    std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
    GraphHistorySerializer reader;
    EXPECT_EQ(ReadBlock(chunk, reader, *other.engine, b1, b2, StateVersion, packed, 4), end);
    EXPECT_EQ(b1, Bins(1.5f));
    EXPECT_EQ(b2, Bins(2.5f));
    // Guards against a hollow pass: two empty engines would also compare equal.
    ASSERT_GT(MeasuredRig().engine->momentaryHistory.Length(), 1000);
    ExpectSameHistories(*MeasuredRig().engine, *other.engine);
  }
}

TEST(GraphHistorySerializerTest, LongSilenceIsWrittenAsRunsAndReadBack) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  LoudnessEngine& e = *rig.engine;
  // 200 s of silence between two measured seconds.
  const int64_t n = 20200;
  // At one value per 10 ms, 20200 values are 202 s. The loop below overwrites the first and last
  // 100 with levels, leaving 20000 silent values in between, enough for a silent range.
  e.truePeakHistory.Resize(n, -120.0f);
  e.momentaryHistory.Resize(n, -120.0f);
  e.validity10.Resize(n, 1);
  for (int64_t i = 0; i < 100; ++i) {
    e.truePeakHistory.Set(i, -3.0f - i * 0.01f);
    e.truePeakHistory.Set(n - 1 - i, -4.0f);
    e.momentaryHistory.Set(i, -20.0f + i * 0.01f);
    e.momentaryHistory.Set(n - 1 - i, -21.0f);
  }
  // This series has one value per 100 ms, so its length is n / 10 = 2020. It checks that the
  // silent range is also applied in the coarser step.
  e.momentaryPowerHistory.Resize(n / 10, kHistoryPowerFill);
  StateChunk chunk(4096);
  GraphHistorySerializer ser;
  ser.SetChunk(chunk);
  ser.WriteGraphs(e, Bins(1.0f), Bins(2.0f), StateVersion);
  ASSERT_EQ(ser.Splitter().SilentRanges().size(), 1u);
  // Most of the silence became constant runs: far fewer bytes than the raw values.
  EXPECT_LT(chunk.Size(), 2 * 1000 * 4 + 4 * 10000 * 4);

  EngineRig other(48000.0, kChannelLayoutStereo, 2);
  std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
  GraphHistorySerializer reader;
  ASSERT_EQ(ReadBlock(chunk, reader, *other.engine, b1, b2, StateVersion, false), chunk.Size());
  ExpectSameSeries(e.truePeakHistory, other.engine->truePeakHistory, "S3");
  ExpectSameSeries(e.momentaryHistory, other.engine->momentaryHistory, "S1");
  ExpectSameSeries(e.validity10, other.engine->validity10, "S5");
  ExpectSameSeries(e.momentaryPowerHistory, other.engine->momentaryPowerHistory, "S6");
}

// A chunk built with true as its second argument only counts bytes. The same serializer does the
// sizing pass and then the real one, so state left over from the first must not change the second.
TEST(GraphHistorySerializerTest, SizeOnlyWriteMeasuresTheRealSize) {
  for (bool packed : {false, true}) {
    StateChunk real(4096), sizing(4096, true);
    GraphHistorySerializer ser;
    WriteBlock(sizing, ser, StateVersion, packed);
    WriteBlock(real, ser, StateVersion, packed);
    EXPECT_EQ(sizing.Size(), real.Size());
  }
}

TEST(GraphHistorySerializerTest, OlderLayoutsLoadAndPadWhatTheyLack) {
  const LoudnessEngine& src = *MeasuredRig().engine;
  // The versions sit on both sides of the layout changes: 20203 and 20204 for the flag width,
  // 20300 and 20450 around the dialogue series added at 20400, and 20502 and 20503 for the
  // integrated and range histories.
  const int32_t versions[] = {20100, 20203, 20204, 20300, 20450, 20502, 20503, 20506, 20507};
  for (int32_t version : versions) {
    SCOPED_TRACE(version);
    StateChunk chunk(4096);
    // The chunk's legacy mode has to match the version before the block is written into it.
    chunk.SetLegacy(version <= 20502);
    GraphHistorySerializer writer;
    WriteBlock(chunk, writer, version, false);
    EngineRig other(48000.0, kChannelLayoutStereo, 2);
    std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
    GraphHistorySerializer reader;
    ASSERT_EQ(ReadBlock(chunk, reader, *other.engine, b1, b2, version, false), chunk.Size());
    const LoudnessEngine& e = *other.engine;
    EXPECT_EQ(b1, Bins(1.5f));
    ExpectSameSeries(src.momentaryHistory, e.momentaryHistory, "S1");
    ExpectSameSeries(src.validity10, e.validity10, "S5 flags");
    ExpectSameSeries(src.pausedHistory, e.pausedHistory, "S4 flags");
    EXPECT_EQ(src.rangeSet.Values(), e.rangeSet.Values());
    const int64_t n6 = e.momentaryPowerHistory.Length();
    ASSERT_GT(n6, 0);
    // Before 20400 the dialogue and speech series are not in the block. The reader pads the
    // dialogue series to the length of S6 with neutral values and the speech series to the length
    // of S2 with 0, so that series indexed together keep equal lengths.
    if (version < 20400) {
      EXPECT_EQ(e.dialogue.dialMomentaryPowerHistory.Length(), n6);
      EXPECT_EQ(e.dialogue.dialMomentaryPowerHistory.At(n6 - 1), kHistoryPowerFill);
      EXPECT_EQ(e.dialogue.dialValidity100.At(n6 - 1), 2);
      EXPECT_TRUE(e.dialogue.dialRangeSet.Empty());
      EXPECT_EQ(e.speechHistory.Length(), e.shortTermHistory.Length());
      EXPECT_EQ(e.speechHistory.At(0), 0);
    } else {
      ExpectSameSeries(src.speechHistory, e.speechHistory, "S16");
    }
    // The integrated and range histories arrived with 20503. Older blocks get them at the length
    // of S6, filled with -120 for the levels and 0 for the ranges.
    if (version < 20503) {
      ASSERT_EQ(e.integratedHistory.Length(), n6);
      EXPECT_EQ(e.integratedHistory.At(n6 - 1), -120.0f);
      EXPECT_EQ(e.rangeHistory.At(n6 - 1), 0.0f);
      EXPECT_EQ(e.dialogue.dialIntegratedHistory.At(n6 - 1), -120.0f);
      EXPECT_EQ(e.dialogue.dialRangeHistory.At(n6 - 1), 0.0f);
    } else {
      ExpectSameSeries(src.integratedHistory, e.integratedHistory, "S17");
    }
  }
}

TEST(GraphHistorySerializerTest, OldFlagSeriesKeepOnlyTheLowestByte) {
  // Version 20100: flags as 32-bit values, every array without a start field.
  StateChunk chunk(4096);
  chunk.SetLegacy(true);
  auto putCount = [&](int32_t n) { chunk.Put(n); };
  putCount(0);  // B1
  putCount(0);  // B2
  for (int s = 1; s <= 11; ++s) {
    const bool flag = s == 4 || s == 5 || s == 9;
    putCount(3);
    for (int i = 0; i < 3; ++i) {
      // The upper bytes are filled with 0x77 so that a reader keeping more than the lowest byte
      // would be caught: 0x7700, 0x7701 and 0x7702 must load as 0, 1 and 2.
      if (flag) chunk.Put(int32_t{0x7700 + i});
      else chunk.Put(float(-10.0f - i));
    }
  }
  EngineRig other(48000.0, kChannelLayoutStereo, 2);
  std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
  GraphHistorySerializer reader;
  ASSERT_EQ(ReadBlock(chunk, reader, *other.engine, b1, b2, 20100, false), chunk.Size());
  EXPECT_EQ(Values(other.engine->validity10), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(Values(other.engine->momentaryHistory), (std::vector<float>{-10, -11, -12}));
}

TEST(GraphHistorySerializerTest, QuantisedLayoutDecodes) {
  StateChunk chunk(4096);
  chunk.SetLegacy(true);
  // B1: scale 51, two bytes; B2: empty.
  chunk.Put(51.0f); chunk.Put(int32_t{2}); chunk.Put(uint8_t{255}); chunk.Put(uint8_t{5});
  chunk.Put(1.0f); chunk.Put(int32_t{0});
  // Levels are a count followed by 16-bit values in hundredths of a decibel, offset by 10000:
  // 10000 is 0 dB and 9000 is -10 dB.
  auto levels = [&](std::vector<uint16_t> q) {
    chunk.Put(static_cast<int32_t>(q.size()));
    for (uint16_t v : q) chunk.PutBytes(&v, 2);
  };
  // Flags are packed as decimal digits, three to a byte with the units first. The number of flags
  // is stored apart from the number of bytes, because the last byte may hold fewer than three.
  auto flags = [&](int32_t count, std::vector<uint8_t> bytes) {
    chunk.Put(count); chunk.Put(static_cast<int32_t>(bytes.size()));
    for (uint8_t b : bytes) chunk.Put(b);
  };
  levels({10000, 9000});       // S1
  levels({10000});             // S2
  levels({8000});              // S3
  // 210 gives the digits 0, 1 and 2 and the next byte gives the fourth flag, 1. In the series
  // below, 21 gives 1 and 2.
  flags(4, {210, 1});          // S4: 0 1 2 1
  flags(2, {21});              // S5: 1 2
  // Power series use the same level code but are turned into linear power on loading: 7000 is -30
  // dB, so 10^-3, and 9000 is -10 dB, so 0.1.
  levels({7000, 9000});        // S6 (power)
  levels({9000});              // S7
  levels({7000, 8000});        // S8 sorted
  flags(0, {});                // S9 untouched
  levels({});                  // S10 untouched
  levels({10100});             // S11 dropped
  EngineRig other(48000.0, kChannelLayoutStereo, 2);
  std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
  GraphHistorySerializer ser;
  ser.SetChunk(chunk);
  ser.SetLimits(GraphHistoryLimits::ForEngine(*other.engine));
  // The quantised reader is called directly, without ReadBlock, so the chunk and limits are set by
  // hand above. Returning the chunk size proves that the dropped and empty arrays were consumed
  // too.
  ASSERT_EQ(ser.ReadQuantisedGraphs(0, *other.engine, b1, b2, 20300), chunk.Size());
  const LoudnessEngine& e = *other.engine;
  EXPECT_FLOAT_EQ(b1[0], 51.0f);
  EXPECT_FLOAT_EQ(b1[1], 1.0f);
  EXPECT_EQ(Values(e.momentaryHistory), (std::vector<float>{0.0f, -10.0f}));
  EXPECT_EQ(Values(e.pausedHistory), (std::vector<uint8_t>{0, 1, 2, 1}));
  EXPECT_EQ(Values(e.validity10), (std::vector<uint8_t>{1, 2}));
  EXPECT_NEAR(e.momentaryPowerHistory.At(0), 1e-3, 1e-9);
  EXPECT_NEAR(e.momentaryPowerHistory.At(1), 0.1, 1e-7);
  ASSERT_EQ(e.rangeSet.Size(), 2);
  EXPECT_NEAR(e.rangeSet[0], 1e-3, 1e-9);
  // Version 20300 lacks S12-S20: padded to the length of S6.
  EXPECT_EQ(e.dialogue.dialMomentaryPowerHistory.Length(), 2);
  EXPECT_EQ(e.integratedHistory.Length(), 2);
}

// Hand-made run-layout series for the segment rules.
void PutHeader(StateChunk& c, uint8_t type, int64_t start, int64_t count, float value) {
  uint8_t h[32] = {};
  h[0] = type;
  std::memcpy(h + 8, &start, 8);
  std::memcpy(h + 16, &count, 8);
  std::memcpy(h + 24, &value, 4);
  c.PutBytes(h, 32);
}

TEST(GraphHistorySerializerTest, SegmentRulesAndCaps) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  FloatHistorySeries& s = rig.engine->momentaryHistory;
  GraphHistorySerializer ser;
  ser.SetVersion(StateVersion);
  GraphHistoryLimits limits;
  // Both caps stand for the same 1000 s. They are kept small so that a length just over the cap
  // can be tested cheaply.
  limits.max10ms = 100000;
  limits.max100ms = 10000;
  limits.maxPackedRaw = 1 << 20;
  ser.SetLimits(limits);

  {  // A type-3 segment is skipped; constant and raw segments fill the series.
    StateChunk c(4096);
    // The series starts with its first index, 2, and its length, 6. The skipped segment claims 99
    // values, more than the length, and is still no error. The constant run fills 2 and 3, the raw
    // one fills 4 and 5.
    c.Put(int64_t{2}); c.Put(int64_t{6});
    PutHeader(c, 3, 0, 99, 0.0f);
    PutHeader(c, 1, 2, 2, -7.0f);
    PutHeader(c, 2, 4, 2, 0.0f);
    c.Put(int32_t{4}); c.Put(int32_t{2}); c.Put(1.0f); c.Put(2.0f);
    ser.SetChunk(c);
    ASSERT_EQ(ser.ReadSeries(s, 0, -120.0f, limits.max10ms), c.Size());
    EXPECT_EQ(s.First(), 2);
    ASSERT_EQ(s.Length(), 6);
    EXPECT_EQ(s.At(2), -7.0f);
    EXPECT_EQ(s.At(3), -7.0f);
    EXPECT_EQ(s.At(5), 2.0f);
  }
  {  // A series whose first index equals its length has no segment.
    StateChunk c(4096);
    c.Put(int64_t{5}); c.Put(int64_t{5});
    ser.SetChunk(c);
    // Only the two int64 fields are consumed, hence position 16.
    ASSERT_EQ(ser.ReadSeries(s, 0, -120.0f, limits.max10ms), 16);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.First(), 5);
  }
  struct Bad { const char* what; std::function<void(StateChunk&)> make; };
  const Bad bad[] = {
      {"type 0", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{4}); PutHeader(c, 0, 0, 4, 0); }},
      {"length above the cap", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{100001}); PutHeader(c, 1, 0, 100001, 0); }},
      {"negative length", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{-1}); }},
      {"first index above the cap", [](StateChunk& c) { c.Put(int64_t{1} << 40); c.Put(int64_t{4}); }},
      {"run past the length", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{4}); PutHeader(c, 1, 0, 5, 0); }},
      {"negative run", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{4}); PutHeader(c, 1, 0, -5, 0); }},
      {"raw start past the length", [](StateChunk& c) {
         // The header is in range, but the raw segment carries its own start, which must be
         // checked as well.
         c.Put(int64_t{0}); c.Put(int64_t{4}); PutHeader(c, 2, 0, 1, 0); c.Put(int32_t{2000000000}); c.Put(int32_t{1}); c.Put(1.0f); }},
      {"raw values beyond the chunk", [](StateChunk& c) {
         // Four floats are claimed and only one is there, so the count has to be checked against
         // the bytes left.
         c.Put(int64_t{0}); c.Put(int64_t{4}); PutHeader(c, 2, 0, 4, 0); c.Put(int32_t{0}); c.Put(int32_t{4}); c.Put(1.0f); }},
      {"missing segments", [](StateChunk& c) { c.Put(int64_t{0}); c.Put(int64_t{4}); }},
      {"truncated header", [](StateChunk& c) { c.Put(int64_t{0}); }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    StateChunk c(4096);
    b.make(c);
    ser.SetChunk(c);
    EXPECT_EQ(ser.ReadSeries(s, 0, -120.0f, limits.max10ms), -1);
    // A refused series must not have grown memory on the strength of a claimed length. The series
    // is reused across the cases, so the limit covers what earlier ones left as well.
    EXPECT_LE(s.Capacity(), 2 * HistorySeries<float>::kChunkSize);
  }
}

TEST(GraphHistorySerializerTest, PackedBlockClaimsAreChecked) {
  // SetLimits is not called here, so the serializer's initial limits apply.
  GraphHistorySerializer ser;
  struct Case { const char* what; int32_t raw; int32_t packed; int32_t present; };
  const Case cases[] = {
      {"raw length 0", 0, 4, 4},
      {"raw length beyond the limit", 0x7FFFFFF0, 16, 16},
      {"raw length beyond what the packed bytes can hold", 50000000, 8, 8},
      {"packed bytes beyond the chunk", 100, 64, 10},
      {"negative packed length", 100, -8, 0},
      {"garbage bytes", 100, 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateChunk chunk(4096);
    // A packed block opens with the unpacked and the packed length. The bytes actually present may
    // be fewer than claimed, as in the case with 64 claimed and 10 there.
    chunk.Put(c.raw);
    chunk.Put(c.packed);
    for (int i = 0; i < c.present; ++i) chunk.Put(static_cast<uint8_t>(i * 37));
    ser.SetChunk(chunk);
    EXPECT_EQ(ser.UnpackGraphs(0), -1);
  }
  // A size-only chunk has no contents to unpack, so the call must fail and not read.
  StateChunk sizeOnly(4096, true);
  ser.SetChunk(sizeOnly);
  EXPECT_EQ(ser.UnpackGraphs(0), -1);
}

TEST(GraphHistorySerializerTest, MutatedBlocksNeverCrash) {
  for (bool packed : {false, true}) {
    StateChunk good(4096);
    GraphHistorySerializer writer;
    WriteBlock(good, writer, StateVersion, packed);
    // Fixed seeds make a failing round repeatable.
    std::mt19937 rng(packed ? 11 : 5);
    // Engine and reader are shared by all 300 rounds, so each read also has to cope with whatever
    // a failed one left behind.
    EngineRig other(48000.0, kChannelLayoutStereo, 2);
    std::vector<float> b1(kDistributionBinCount), b2(kDistributionBinCount);
    GraphHistorySerializer reader;
    for (int round = 0; round < 300; ++round) {
      StateChunk bad(4096);
      bad.Assign(good.GetData(), good.Size());
      const int kind = round % 3;
      if (kind == 0) {  // flip bytes
        // The XOR operand runs from 1 to 255 and is never 0, so each step changes its byte.
        for (int k = 0; k < 8; ++k) bad.GetData()[rng() % bad.Size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      } else if (kind == 1) {  // truncate
        bad.Resize(static_cast<int>(rng() % bad.Size()));
      } else {  // overwrite an int32 with an extreme value
        // The position is at most size - 5, so the four bytes written below stay inside the chunk.
        const int at = static_cast<int>(rng() % (bad.Size() - 4));
        // Either the largest int32 or, with the sign bit forced on, some negative value: the two
        // kinds of length most likely to upset size arithmetic.
        const int32_t v = (rng() & 1) ? 0x7FFFFFFF : static_cast<int32_t>(0x80000000u | rng());
        std::memcpy(bad.GetData() + at, &v, 4);
      }
      const int p = ReadBlock(bad, reader, *other.engine, b1, b2, StateVersion, packed);
      // A damaged block may still load, for instance when only a level changed, so success is
      // allowed. What must hold is that the position stays within the chunk and the history within
      // its cap.
      EXPECT_LE(p, bad.Size());
      EXPECT_LE(other.engine->momentaryHistory.Length(), reader.Limits().max10ms);
    }
  }
}

}  // namespace
