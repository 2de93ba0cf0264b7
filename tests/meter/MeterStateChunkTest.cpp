// The meter's saved state: byte layout of a fresh meter, measurement continuity across a save
// and load, every older layout, the host exceptions, and malformed input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

using namespace ParameterIndex;

constexpr double kRate = 48000.0;

// A meter whose host id a test chooses (the command-line format always reports none).
class HostedMeter : public Vantrel_Loudness_Meter {
 public:
  HostId GetHost() override { return host; }
  HostId host = kHostUnknown;
};

std::unique_ptr<HostedMeter> MakeMeter(double rate = kRate) {
  auto m = std::make_unique<HostedMeter>();
  m->SetSampleRate(rate);
  m->ResetDsp();
  m->SetParamAndNotify(HistogramMode, 3, kParamChangeFromGui);  // CONTINUOUS: no transport needed
  m->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m->ResetMeasurements();
  return m;
}

void Feed(Vantrel_Loudness_Meter& m, const vtrtest::Signal& s, size_t from, size_t to) {
  std::vector<double*> ptrs(s.channels.size());
  for (size_t i = from; i < to;) {
    const size_t n = std::min<size_t>(512, to - i);
    for (size_t c = 0; c < ptrs.size(); ++c) ptrs[c] = const_cast<double*>(s.channels[c].data() + i);
    m.FeedMeter(ptrs.data(), static_cast<int>(n), static_cast<int>(ptrs.size()));
    i += n;
  }
}

// A programme with level steps: 12 s at -20 dBFS, 12 s at -30, 12 s at -23 (a sine at 1 kHz),
// so that the loudness range has distinct plateaus.
const vtrtest::Signal& Programme() {
  static const vtrtest::Signal s =
      vtrtest::ToneSequence(kRate, 2, 997.0, {{12.0, -20.0}, {12.0, -30.0}, {12.0, -23.0}});
  return s;
}

std::vector<float> Values(const FloatHistorySeries& s) {
  std::vector<float> v(static_cast<size_t>(s.Length()));
  s.Read(0, s.Length(), v.data());
  return v;
}

// ---- a reader of the current layout, written from the field table -----------------------

struct Cursor {
  const StateChunk& c;
  int p;
  template <typename T>
  T Get() {
    T v{};
    p = c.Get(v, p);
    if (p < 0) throw std::runtime_error("short chunk");
    return v;
  }
  template <typename T>
  std::vector<T> Array() {
    const int32_t start = Get<int32_t>();
    const int32_t count = Get<int32_t>();
    EXPECT_EQ(start, 0);
    std::vector<T> v(static_cast<size_t>(count));
    if (count > 0) p = c.GetBytes(v.data(), count * static_cast<int>(sizeof(T)), p);
    if (p < 0) throw std::runtime_error("short array");
    return v;
  }
  std::string Text() {
    const auto v = Array<char>();
    return std::string(v.begin(), v.end());
  }
  std::string LengthText() {
    const int32_t n = Get<int32_t>();
    std::string s(static_cast<size_t>(n), '\0');
    if (n > 0) p = c.GetBytes(s.data(), n, p);
    return s;
  }
};

TEST(MeterStateChunkTest, FreshMeterStateHasTheDocumentedLayout) {
  auto m = MakeMeter();
  StateChunk chunk(4096);
  ASSERT_TRUE(m->SaveState(chunk));
  const uint8_t* b = chunk.GetData();
  ASSERT_GE(chunk.Size(), 4);
  EXPECT_EQ(b[0], 0x23);
  EXPECT_EQ(b[1], 0x50);
  EXPECT_EQ(b[2], 0x00);
  EXPECT_EQ(b[3], 0x00);

  Cursor r{chunk, 0};
  EXPECT_EQ(r.Get<int32_t>(), 20515);
  EXPECT_EQ(r.Get<double>(), -120.0);  // momentary maximum
  EXPECT_EQ(r.Get<double>(), -120.0);  // short-term maximum
  EXPECT_EQ(r.Get<double>(), -120.0);  // true-peak maximum
  EXPECT_EQ(r.Get<double>(), -120.0);  // integrated
  EXPECT_EQ(r.Get<double>(), 0.0);     // loudness range
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Get<double>(), 0.0);  // accumulators
  EXPECT_EQ(r.Get<int64_t>(), 0);      // samples
  r.Get<int32_t>();                    // start time of day
  EXPECT_EQ(r.Get<int32_t>(), 0);      // scroll position
  EXPECT_EQ(r.Get<double>(), kRate);
  EXPECT_EQ(r.Get<uint8_t>(), 1);
  EXPECT_EQ(r.Get<uint8_t>(), 0);      // plain layout
  EXPECT_EQ(r.Get<uint8_t>(), 0);      // not packed (parameter 46 off)
  EXPECT_EQ(r.Get<uint8_t>(), 0);      // no graphs: GraphSaving AUTO outside TIME CODE
  EXPECT_EQ(r.Text(), "Vantrel Loudness Meter Export");
  EXPECT_EQ(r.Get<double>(), 0.0);     // PLR
  r.Get<int32_t>();                    // live edge
  EXPECT_EQ(r.LengthText(), "");
  EXPECT_EQ(r.LengthText(), "");
  const auto maxima = r.Array<double>();
  ASSERT_EQ(maxima.size(), 24u);
  for (double v : maxima) EXPECT_EQ(v, -120.0);
  r.Array<int16_t>();
  r.Array<int16_t>();
  r.Text();                            // export folder
  EXPECT_EQ(r.Get<double>(), 0.0);     // speech percentage
  EXPECT_EQ(r.Get<double>(), 0.0);
  EXPECT_EQ(r.Get<double>(), 0.0);
  EXPECT_EQ(r.Get<double>(), -120.0);  // DIAL integrated
  EXPECT_EQ(r.Get<double>(), 0.0);     // DIAL range
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Text(), "");
  EXPECT_EQ(r.Get<int32_t>(), 56);
  r.p += 56;
  EXPECT_EQ(r.Get<int32_t>(), 0);      // history starts
  EXPECT_EQ(r.Get<int32_t>(), 0);
  EXPECT_EQ(r.Array<float>().size(), 1000u);
  r.Get<uint8_t>();
  // The A/B tail: A active, slot B empty.
  EXPECT_EQ(r.Get<int32_t>(), 0);
  EXPECT_EQ(r.Get<int32_t>(), 0);
  // The parameter block: 0 + kPlugParamCount values after the resize control's values.
  EXPECT_EQ(r.Get<int32_t>(), 0);
  EXPECT_EQ(r.Get<int32_t>(), kPlugParamCount);
  const int32_t resize = r.Get<int32_t>();
  EXPECT_EQ(resize, 7);  // the resize corner the constructor attaches
  for (int i = 0; i < resize; ++i) r.Get<double>();
  for (int i = 0; i < kPlugParamCount; ++i) EXPECT_EQ(r.Get<double>(), m->GetParam(i)->Value()) << "parameter " << i;
  EXPECT_EQ(r.p, chunk.Size());

  // The state size the constructor measured equals a fresh record.
  StateChunk record(4096);
  m->WriteStateFields(record, false);
  EXPECT_EQ(record.Size(), m->GetSavedStateSize());
}

// ---- continuity ------------------------------------------------------------------------------

TEST(MeterStateChunkTest, MeasurementContinuesAcrossSaveAndLoad) {
  const vtrtest::Signal& s = Programme();
  // The split lies inside a steady stretch: the running windows (400 ms, 3 s) are not part of
  // the saved state and refill after the load.
  const size_t half = static_cast<size_t>(30.0 * kRate);

  auto whole = MakeMeter();
  Feed(*whole, s, 0, s.Frames());
  const LoudnessEngine& w = whole->GetEngine();

  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    auto first = MakeMeter();
    first->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
    first->SetParamAndNotify(CompressGraphs, packed ? 1 : 0, kParamChangeFromGui);
    Feed(*first, s, 0, half);
    StateChunk chunk(4096);
    ASSERT_TRUE(first->SaveState(chunk));

    auto second = MakeMeter();
    ASSERT_EQ(second->LoadState(chunk, 0), chunk.Size());
    const LoudnessEngine& a = first->GetEngine();
    const LoudnessEngine& b = second->GetEngine();
    // The graph block survived exactly.
    EXPECT_EQ(Values(a.momentaryHistory), Values(b.momentaryHistory));
    EXPECT_EQ(Values(a.truePeakHistory), Values(b.truePeakHistory));
    EXPECT_EQ(Values(a.momentaryPowerHistory), Values(b.momentaryPowerHistory));
    EXPECT_EQ(a.rangeSet.Values(), b.rangeSet.Values());
    EXPECT_EQ(first->GetLoudnessDistribution().counts, second->GetLoudnessDistribution().counts);
    EXPECT_EQ(b.integrated.Get(), a.integrated.Get());
    EXPECT_EQ(second->GetTransport().position, a.position);

    Feed(*second, s, half, s.Frames());
    EXPECT_NEAR(b.integrated.Get(), w.integrated.Get(), 0.01);
    EXPECT_NEAR(b.loudnessRange.Get(), w.loudnessRange.Get(), 0.01);
    EXPECT_NEAR(b.momentaryMax.Get(), w.momentaryMax.Get(), 0.01);
    EXPECT_NEAR(b.shortTermMax.Get(), w.shortTermMax.Get(), 0.01);
    EXPECT_NEAR(b.truePeakMax.Get(), w.truePeakMax.Get(), 0.01);
    EXPECT_GT(w.loudnessRange.Get(), 5.0);  // the programme has a real range
  }
}

// ---- older layouts ---------------------------------------------------------------------------

// A record of an older version written from the field table.
struct OldRecord {
  int32_t version = 20515;
  double readouts[5] = {-12.5, -14.25, -1.5, -23.0, 6.5};
  double sums[4] = {0.25, 10.0, 0.5, 3.0};
  int64_t samples = 480000;
  int32_t startTime = 3600;
  int32_t scroll = 12;
  double rate = kRate;
  uint8_t quantised = 0;
  std::string fileName = "old export";
  double plr = 7.5;
  int32_t liveEdge = 99;
  std::string line1 = "info line", line2 = "second line";
  std::vector<double> maxima = {-3.0, -4.0};
  std::string folder;
  double dialIntegrated = -24.0, dialRange = 3.0;
  std::string channelTexts[3] = {"L", "R\nC\nx", ""};
  int32_t speechLength = 56;
  int32_t start10 = 0, start100 = 0;
  uint8_t historyKnown = 1;
  int32_t abState = 0;
  std::vector<uint8_t> otherSlot = {1, 2, 3};
  // The graph block (field 19), written when set; packed selects field 17.
  std::function<void(StateChunk&)> graphBlock;
  uint8_t packed = 0;
};

void PutOldArray(StateChunk& c, int32_t version, const void* data, int32_t count, int elementSize) {
  if (version > 20502) c.Put(int32_t{0});
  c.Put(count);
  c.PutBytes(data, count * elementSize);
}

void WriteOld(StateChunk& c, const OldRecord& r, Vantrel_Loudness_Meter& paramsFrom) {
  const int32_t v = r.version;
  c.Put(v);
  for (double x : r.readouts) c.Put(x);
  for (double x : r.sums) c.Put(x);
  if (v < 20204) c.Put(static_cast<int32_t>(r.samples));
  else c.Put(r.samples);
  c.Put(r.startTime);
  c.Put(r.scroll);
  c.Put(r.rate);
  c.Put(uint8_t{1});
  c.Put(r.quantised);
  c.Put(r.packed);
  c.Put(static_cast<uint8_t>(r.graphBlock ? 1 : 0));
  if (r.graphBlock) r.graphBlock(c);
  PutOldArray(c, v, r.fileName.data(), static_cast<int32_t>(r.fileName.size()), 1);
  c.Put(r.plr);
  if (v >= 20200) c.Put(r.liveEdge);
  if (v >= 20201) {
    c.PutString(r.line1);
    c.PutString(r.line2);
  }
  if (v >= 20300) PutOldArray(c, v, r.maxima.data(), static_cast<int32_t>(r.maxima.size()), 8);
  if (v >= 20301) {
    const int16_t groups[2] = {1, 0};
    PutOldArray(c, v, groups, 2, 2);
    PutOldArray(c, v, groups, 1, 2);
  }
  if (v >= 20400) {
    PutOldArray(c, v, r.folder.data(), static_cast<int32_t>(r.folder.size()), 1);
    c.Put(40.0);
    c.Put(0.0);
    c.Put(0.0);
    c.Put(r.dialIntegrated);
    c.Put(r.dialRange);
  }
  if (v >= 20503) {
    for (const std::string& t : r.channelTexts) PutOldArray(c, v, t.data(), static_cast<int32_t>(t.size()), 1);
    c.Put(r.speechLength);
    std::vector<uint8_t> stats(static_cast<size_t>(std::max(r.speechLength, 0)), 0);
    const double d[3] = {25.0, 10.0, 40.0};
    const int64_t i[4] = {0, 39, 0, 39};
    std::memcpy(stats.data(), d, std::min<size_t>(stats.size(), 24));
    if (stats.size() >= 56) std::memcpy(stats.data() + 24, i, 32);
    c.PutBytes(stats.data(), static_cast<int>(stats.size()));
    c.Put(r.start10);
    c.Put(r.start100);
    const std::vector<float> bins(1000, 2.0f);
    PutOldArray(c, v, bins.data(), 1000, 4);
  }
  if (v >= 20506) c.Put(r.historyKnown);
  if (v >= 20200) {
    c.Put(r.abState);
    c.Put(static_cast<int32_t>(r.otherSlot.size()));
    c.PutBytes(r.otherSlot.data(), static_cast<int>(r.otherSlot.size()));
  }
  paramsFrom.SerializeParams(c);
}

TEST(MeterStateChunkTest, EveryOlderLayoutLoads) {
  const int32_t versions[] = {20000, 20199, 20200, 20201, 20203, 20204, 20300, 20301,
                              20400, 20502, 20503, 20505, 20506, 20507, 20515};
  for (int32_t version : versions) {
    SCOPED_TRACE(version);
    auto m = MakeMeter();
    OldRecord r;
    r.version = version;
    StateChunk chunk(4096);
    WriteOld(chunk, r, *m);
    ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
    const LoudnessEngine& e = m->GetEngine();
    EXPECT_EQ(e.momentaryMax.Get(), -12.5);
    EXPECT_EQ(e.integrated.Get(), -23.0);
    EXPECT_EQ(e.loudnessRange.Get(), 6.5);
    EXPECT_EQ(e.integratedCount, 10.0);
    EXPECT_EQ(m->GetTransport().position, 480000);
    EXPECT_EQ(m->GetExportModel().fileName, "old export");
    EXPECT_EQ(e.plr.Get(), 7.5);
    EXPECT_EQ(m->GetStateVersion(), version);
    ASSERT_NE(m->GetHistogramMenu(), nullptr);
    EXPECT_EQ(m->GetHistogramMenu()->GetStateVersion(), version);
    EXPECT_EQ(m->GetGraphView().liveEdge, version >= 20200 ? 99 : 0);
    EXPECT_EQ(m->GetDropPanel().infoLine, version >= 20201 ? "info line" : "");
    EXPECT_EQ(e.channelTruePeakMaxDb[0].Get(), version >= 20300 ? -3.0 : -120.0);
    EXPECT_EQ(e.channelTruePeakMaxDb[2].Get(), -120.0);
    EXPECT_EQ(e.dialogue.dialIntegrated.Get(), version >= 20400 ? -24.0 : -120.0);
    if (version >= 20503) {
      EXPECT_EQ(m->GetDropPanel().channelTexts[1], "R\nC\nx");
      EXPECT_EQ(m->GetDropPanel().secondChannelTextLines, 3);
      EXPECT_TRUE(m->GetDropPanel().relayout);
      EXPECT_EQ(e.dialogue.speechFraction.percent, 25.0);
      EXPECT_EQ(e.dialogue.speechFraction.last, 39);
      EXPECT_EQ(m->GetTruePeakDistribution().counts[999], 2.0f);
    }
    // The A/B tail (from 20200) fills slot B when A was active.
    if (version >= 20200) {
      ASSERT_EQ(m->GetSlotState(1).Size(), 3);
      EXPECT_EQ(m->GetSlotState(1).GetData()[2], 3);
    } else {
      EXPECT_EQ(m->GetSlotState(1).Size(), 0);
    }
  }
}

TEST(MeterStateChunkTest, OlderGraphBlocksLoadThroughTheRecord) {
  auto source = MakeMeter();
  Feed(*source, Programme(), 0, static_cast<size_t>(5.0 * kRate));
  const LoudnessEngine& src = source->GetEngine();
  ASSERT_GT(src.momentaryHistory.Length(), 400);

  for (int32_t version : {20100, 20450, 20505, 20515}) {
    for (bool packed : {false, true}) {
      SCOPED_TRACE(testing::Message() << version << (packed ? " packed" : " plain"));
      OldRecord r;
      r.version = version;
      r.packed = packed ? 1 : 0;
      GraphHistorySerializer writer;
      r.graphBlock = [&](StateChunk& c) {
        writer.SetChunk(c);
        c.SetLegacy(version <= 20502);
        if (packed) writer.BeginPacking();
        writer.WriteGraphs(src, source->GetLoudnessDistribution().counts, source->GetDynamicsDistribution().counts,
                           version);
        if (packed) writer.PackGraphs();
      };
      StateChunk chunk(4096);
      WriteOld(chunk, r, *source);
      auto m = MakeMeter();
      ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
      EXPECT_EQ(Values(m->GetEngine().momentaryHistory), Values(src.momentaryHistory));
      EXPECT_EQ(Values(m->GetEngine().shortTermPowerHistory), Values(src.shortTermPowerHistory));
      EXPECT_EQ(m->GetLoudnessDistribution().counts, source->GetLoudnessDistribution().counts);
    }
  }

  // The quantised layout (field 16 = 1), as an old version wrote it: levels as 16-bit values.
  OldRecord q;
  q.version = 20300;
  q.quantised = 1;
  q.graphBlock = [](StateChunk& c) {
    c.Put(1.0f); c.Put(int32_t{0});  // B1, B2 empty
    c.Put(1.0f); c.Put(int32_t{0});
    for (int s = 1; s <= 11; ++s) {
      const bool flag = s == 4 || s == 5 || s == 9;
      if (flag) { c.Put(int32_t{0}); c.Put(int32_t{0}); continue; }
      c.Put(int32_t{2});
      const uint16_t v[2] = {10000, 7700};  // 0 and -23
      c.PutBytes(v, 4);
    }
  };
  StateChunk chunk(4096);
  WriteOld(chunk, q, *source);
  auto m = MakeMeter();
  ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(Values(m->GetEngine().shortTermHistory), (std::vector<float>{0.0f, -23.0f}));
}

// A state saved while a range is selected keeps the whole measurement: reloaded, the range
// comes back with its selection, and clearing it shows the whole measurement's values again, as
// in the session that saved it.
TEST(MeterStateChunkTest, ARangeSavedAndReloadedGivesTheWholeMeasurementBackWhenCleared) {
  const auto readouts = [](Vantrel_Loudness_Meter& m) {
    const LoudnessEngine& e = m.GetEngine();
    std::vector<double> v;
    for (int32_t id : {kReadoutMomentaryMax, kReadoutShortTermMax, kReadoutTruePeakMax, kReadoutLoudnessRange,
                       kReadoutIntegrated, kReadoutDialIntegrated, kReadoutDialLoudnessRange, kReadoutPlr})
      v.push_back(e.GetReadout(id));
    for (int c = 0; c < 2; ++c) v.push_back(e.ShownChannelTruePeakMaxDb(c));
    v.push_back(e.dialogue.GetSpeechPercentage());
    return v;
  };
  const auto select = [](Vantrel_Loudness_Meter& m, int32_t start, int32_t end) {
    m.SetParameterValue(SelectionStart, start);
    m.SetParameterValue(SelectionEnd, end);
    m.GetEngine().RecalculateSelectionNow(start, end);
  };
  const auto clear = [](Vantrel_Loudness_Meter& m) {
    m.SetParameterValue(SelectionStart, -1);
    m.SetParameterValue(SelectionEnd, -1);
    m.GetRecalculate().ClearSelection();
  };
  constexpr size_t kIntegrated = 4, kRange = 3;
  auto m = MakeMeter();
  m->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
  Feed(*m, Programme(), 0, Programme().Frames());
  const std::vector<double> whole = readouts(*m);
  ASSERT_GT(whole[kRange], 5.0);
  // 4 s inside the -30 dBFS plateau.
  select(*m, 1500, 1900);
  const std::vector<double> range = readouts(*m);
  ASSERT_NEAR(range[kIntegrated], -30.0, 0.3);
  ASSERT_LT(range[kRange], 1.0);
  StateChunk chunk(4096);
  ASSERT_TRUE(m->SaveState(chunk));
  clear(*m);
  ASSERT_EQ(readouts(*m), whole);

  auto other = MakeMeter();
  ASSERT_EQ(other->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(other->GetParam(SelectionStart)->Int(), 1500);
  EXPECT_EQ(other->GetParam(SelectionEnd)->Int(), 1900);
  select(*other, 1500, 1900);  // as the selection indicator's next tick does
  EXPECT_EQ(readouts(*other), range);
  clear(*other);
  EXPECT_EQ(readouts(*other), whole);
}

TEST(MeterStateChunkTest, LoadedValuesAreClampedAsDocumented) {
  auto m = MakeMeter(96000.0);
  OldRecord r;
  r.samples = -5;
  r.plr = 2e6;
  r.start10 = -3;
  StateChunk chunk(4096);
  WriteOld(chunk, r, *m);
  ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(m->GetTransport().position, 0);
  EXPECT_EQ(m->GetEngine().plr.Get(), 0.0);  // out of range: not applied
  EXPECT_EQ(m->GetEngine().historyStart10, 0);

  // Saved at 48 kHz, loaded at 96 kHz: the same elapsed time, twice the samples.
  OldRecord rate;
  StateChunk second(4096);
  WriteOld(second, rate, *m);
  ASSERT_EQ(m->LoadState(second, 0), second.Size());
  EXPECT_EQ(m->GetTransport().position, 960000);

  // A rate outside (0, 768000] counts as 44100; a rate that is not a number gives position 0.
  OldRecord bad;
  bad.rate = 0.0;
  StateChunk third(4096);
  WriteOld(third, bad, *m);
  ASSERT_EQ(m->LoadState(third, 0), third.Size());
  EXPECT_EQ(m->GetTransport().position, static_cast<int64_t>(480000.0 * 96000.0 / 44100.0));
  bad.rate = std::nan("");
  StateChunk fourth(4096);
  WriteOld(fourth, bad, *m);
  ASSERT_EQ(m->LoadState(fourth, 0), fourth.Size());
  EXPECT_EQ(m->GetTransport().position, 0);
}

TEST(MeterStateChunkTest, OversizedSpeechStatisticsCopy56BytesAndContinueAfterThem) {
  auto m = MakeMeter();
  // Built by hand: length 100 followed by 56 record bytes and then the next fields at +60.
  StateChunk exact(4096);
  OldRecord plain;
  WriteOld(exact, plain, *m);
  // Find the length field (56) and change it to 100: the position still advances by 4 + 56.
  const uint8_t* d = exact.GetData();
  int at = -1;
  for (int i = 0; i + 4 <= exact.Size(); ++i) {
    int32_t v;
    std::memcpy(&v, d + i, 4);
    double pct;
    if (v == 56 && i + 12 <= exact.Size()) {
      std::memcpy(&pct, d + i + 4, 8);
      if (pct == 25.0) { at = i; break; }
    }
  }
  ASSERT_GE(at, 0);
  const int32_t hundred = 100;
  std::memcpy(exact.GetData() + at, &hundred, 4);
  auto other = MakeMeter();
  EXPECT_EQ(other->LoadState(exact, 0), exact.Size());
  EXPECT_EQ(other->GetEngine().dialogue.speechFraction.percent, 25.0);
}

TEST(MeterStateChunkTest, ExportFolderIsRestoredOnlyWhenItExists) {
  auto m = MakeMeter();
  const std::string folder = vtrtest::MakeTempDir("export-folder");
  ASSERT_FALSE(folder.empty());
  OldRecord r;
  r.folder = folder;
  StateChunk chunk(4096);
  WriteOld(chunk, r, *m);
  ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(m->GetExportModel().folderPath, folder);

  OldRecord gone;
  gone.folder = folder + "/no such folder";
  StateChunk second(4096);
  WriteOld(second, gone, *m);
  ASSERT_EQ(m->LoadState(second, 0), second.Size());
  EXPECT_EQ(m->GetExportModel().folderPath, folder);  // kept the earlier, existing folder
}

TEST(MeterStateChunkTest, AbTailCarriesTheInactiveSlot) {
  auto m = MakeMeter();
  const uint8_t bytes[] = {9, 8, 7, 6};
  m->GetSlotState(1).Assign(bytes, 4);
  StateChunk chunk(4096);
  ASSERT_TRUE(m->SaveState(chunk));
  auto other = MakeMeter();
  ASSERT_EQ(other->LoadState(chunk, 0), chunk.Size());
  ASSERT_EQ(other->GetSlotState(1).Size(), 4);
  EXPECT_EQ(other->GetSlotState(1).GetData()[3], 6);
  EXPECT_EQ(other->GetSlotState(0).Size(), 0);

  // With B active the tail carries slot A, and loading fills slot A.
  m->GetSlotState(0).Assign(bytes, 2);
  m->GetParam(AbState)->Set(1);
  StateChunk withB(4096);
  ASSERT_TRUE(m->SaveState(withB));
  auto third = MakeMeter();
  ASSERT_EQ(third->LoadState(withB, 0), withB.Size());
  EXPECT_EQ(third->GetSlotState(0).Size(), 2);
}

TEST(MeterStateChunkTest, HostsThatSkipStateSavesStillExportGraphMemory) {
  for (HostId host : {kHostFinalCut, kHostAudacity}) {
    auto m = MakeMeter();
    m->host = host;
    StateChunk chunk(4096);
    EXPECT_TRUE(m->SaveState(chunk));
    EXPECT_EQ(chunk.Size(), 0);
    m->GetExportModel().graphMemoryExport.store(true);
    EXPECT_TRUE(m->SaveState(chunk));
    EXPECT_GT(chunk.Size(), 0);
    m->GetExportModel().graphMemoryExport.store(false);
    // A host load proceeds; a dropped graph-memory file is refused and changes nothing.
    auto other = MakeMeter();
    other->host = host;
    EXPECT_EQ(other->LoadState(chunk, 0), chunk.Size());
    other->GetDropPanel().loadingGraphMemory.store(true);
    other->GetExportModel().fileName = "kept";
    EXPECT_EQ(other->LoadState(chunk, 0), -1);
    EXPECT_EQ(other->GetExportModel().fileName, "kept");
    other->GetExportModel().importing.store(true);  // the IMPORT button is allowed
    EXPECT_EQ(other->LoadState(chunk, 0), chunk.Size());
  }
}

// ---- malformed input -------------------------------------------------------------------------

// A measured meter to check that a refused chunk resets the measurement.
std::unique_ptr<HostedMeter> MeasuredMeter() {
  auto m = MakeMeter();
  Feed(*m, Programme(), 0, static_cast<size_t>(4.0 * kRate));
  EXPECT_GT(m->GetEngine().integrated.Get(), -40.0);
  return m;
}

TEST(MeterStateChunkTest, EmptyAndForeignChunksResetTheMeasurement) {
  auto m = MeasuredMeter();
  StateChunk empty(4096);
  EXPECT_EQ(m->LoadState(empty, 0), -1);
  EXPECT_EQ(m->GetEngine().integrated.Get(), -120.0);
  for (int32_t version : {20516, 19999, -1}) {
    auto n = MeasuredMeter();
    OldRecord r;
    StateChunk chunk(4096);
    WriteOld(chunk, r, *n);
    std::memcpy(chunk.GetData(), &version, 4);
    EXPECT_EQ(n->LoadState(chunk, 0), -1) << version;
    EXPECT_EQ(n->GetEngine().integrated.Get(), -120.0);
  }
}

// Outside bytes (a host chunk, a project file) that the meter refuses leave the measurement on
// screen as it was, history and parameters included, whatever GraphSaving says and whatever
// the host; a good state still loads through the same door.
TEST(MeterStateChunkTest, RefusedOutsideStatesKeepTheMeasurement) {
  auto source = MakeMeter();
  Feed(*source, Programme(), 0, static_cast<size_t>(2.0 * kRate));
  StateChunk good(4096);
  ASSERT_TRUE(source->SaveState(good));
  const std::string text = "[gui]\nversion=20515\n";
  std::vector<uint8_t> junk(4096);
  std::mt19937 rng(41);
  for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
  struct Case { const char* what; const uint8_t* bytes; int size; };
  const Case cases[] = {
      {"empty", nullptr, 0},
      {"cut in half", good.GetData(), good.Size() / 2},
      {"cut after the version", good.GetData(), 6},
      {"text", reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())},
      {"junk", junk.data(), static_cast<int>(junk.size())},
  };
  const vtrtest::Signal tone = vtrtest::ToneSequence(kRate, 2, 997.0, {{5.0, -23.0}});
  for (HostId host : {kHostUnknown, kHostAudacity}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (host == kHostAudacity ? ", a host that skips state saves" : ""));
      auto m = MakeMeter();
      m->host = host;
      m->SetParamAndNotify(GraphSaving, 0, kParamChangeFromGui);
      m->SetParamAndNotify(LoudnessTarget, -16, kParamChangeFromGui);
      Feed(*m, tone, 0, tone.channels[0].size());
      const double before = m->GetEngine().integrated.Get();
      ASSERT_NEAR(before, -23.0, 0.1);
      const std::vector<float> history = Values(m->GetEngine().momentaryHistory);
      ASSERT_GT(history.size(), 400u);
      StateChunk chunk(4096);
      if (c.size > 0) chunk.PutBytes(c.bytes, c.size);
      EXPECT_EQ(m->LoadOutsideState(chunk, 0), -1);
      EXPECT_EQ(m->GetEngine().integrated.Get(), before);
      EXPECT_EQ(Values(m->GetEngine().momentaryHistory), history);
      EXPECT_EQ(m->GetParam(GraphSaving)->Int(), 0);
      EXPECT_EQ(m->GetParam(LoudnessTarget)->Value(), -16.0);
    }
  }
  auto m = MakeMeter();
  EXPECT_EQ(m->LoadOutsideState(good, 0), good.Size());
  EXPECT_EQ(m->GetEngine().integrated.Get(), source->GetEngine().integrated.Get());
}

TEST(MeterStateChunkTest, ImpossibleHistoryClaimsAreRefused) {
  struct Case { const char* what; int32_t start10; int64_t samples; };
  const Case cases[] = {
      {"history start far beyond a day of history", 2000000000, 0},
      {"sample position far beyond a day of history", 0, int64_t{1} << 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = MeasuredMeter();
    OldRecord r;
    r.start10 = c.start10;
    r.samples = c.samples;
    StateChunk chunk(4096);
    WriteOld(chunk, r, *m);
    EXPECT_EQ(m->LoadState(chunk, 0), -1);
    EXPECT_EQ(m->GetEngine().integrated.Get(), -120.0);
    EXPECT_EQ(m->GetTransport().position, 0);
  }
}

TEST(MeterStateChunkTest, TruncatedAndMutatedChunksNeverCrash) {
  auto source = MakeMeter();
  source->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
  Feed(*source, Programme(), 0, static_cast<size_t>(3.0 * kRate));
  for (bool packed : {false, true}) {
    source->SetParamAndNotify(CompressGraphs, packed ? 1 : 0, kParamChangeFromGui);
    StateChunk good(4096);
    ASSERT_TRUE(source->SaveState(good));
    auto m = MakeMeter();
    ASSERT_EQ(m->LoadState(good, 0), good.Size());

    std::mt19937 rng(packed ? 3 : 4);
    for (int round = 0; round < 200; ++round) {
      StateChunk bad(4096);
      bad.Assign(good.GetData(), good.Size());
      if (round % 2 == 0) {
        bad.Resize(static_cast<int>(rng() % good.Size()));
      } else {
        for (int k = 0; k < 4; ++k) {
          const int at = static_cast<int>(rng() % (bad.Size() - 4));
          const int32_t v = (rng() & 1) ? static_cast<int32_t>(rng()) : (rng() & 1 ? 0x7FFFFFFF : -2);
          std::memcpy(bad.GetData() + at, &v, 4);
        }
      }
      const int p = m->LoadState(bad, 0);
      EXPECT_LE(p, bad.Size());
      if (p < 0) {
        EXPECT_EQ(m->GetEngine().integrated.Get(), -120.0);
      }
      EXPECT_LE(m->GetEngine().momentaryHistory.Length(), 2 * 24 * 360000);
    }
  }
}

// ---- golden bytes ----------------------------------------------------------------------------

// The whole saved state of meters in fixed situations, byte for byte as this program wrote it
// when the fixtures were recorded (tests/meter/data/state/). Older layouts are checked through
// their effect: loaded into a fresh meter and saved again. VTR_RECORD_STATE_FIXTURES=1 writes
// the fixtures instead of comparing (only when a change is meant to alter the bytes on disk).
int32_t FixedClock() { return 12 * 3600 + 34 * 60 + 56; }

std::unique_ptr<HostedMeter> FixedMeter() {
  auto m = MakeMeter();
  m->GetTransport().timeOfDay = &FixedClock;
  m->ResetMeasurements();
  // The default export folder lies under the test's temporary home.
  m->GetExportModel().folderPath = "/srv/exports/loudness";
  return m;
}

void NameTheAnalysedFile(Vantrel_Loudness_Meter& m) {
  DropPanelModel& d = m.GetDropPanel();
  d.infoLine = "programme.wav";
  d.secondLine = "48000 Hz, 24 bit, 00:00:03";
  d.channelTexts[0] = "L R";
  d.channelTexts[1] = "Stereo\nsecond line";
  d.channelTexts[2] = "2.0";
  m.GetExportModel().fileName = "programme analysis";
}

std::vector<uint8_t> Bytes(const StateChunk& c) {
  return std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size());
}

void CheckFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(VTR_SOURCE_DIR) + "/tests/meter/data/state/" + name + ".bin";
  const char* record = std::getenv("VTR_RECORD_STATE_FIXTURES");
  if (record && std::string(record) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing fixture " << path;
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), want.size()) << name;
  const auto diff = std::mismatch(bytes.begin(), bytes.end(), want.begin());
  EXPECT_TRUE(diff.first == bytes.end()) << name << ": first difference at byte " << (diff.first - bytes.begin());
}

TEST(MeterStateChunkTest, SavedStatesKeepTheirRecordedBytes) {
  struct Case {
    const char* name;
    std::function<void(HostedMeter&)> set;
    bool recordOnly = false;  // the record alone, graph block forced (as the A/B switch writes it)
  };
  const auto fed = [](HostedMeter& m, double seconds) { Feed(m, Programme(), 0, static_cast<size_t>(seconds * kRate)); };
  const Case cases[] = {
      {"fresh", [](HostedMeter&) {}},
      {"fed-no-graphs", [&](HostedMeter& m) { fed(m, 14.0); NameTheAnalysedFile(m); }},
      {"fed-graphs-plain",
       [&](HostedMeter& m) {
         m.SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
         fed(m, 14.0);
         NameTheAnalysedFile(m);
       }},
      {"fed-graphs-packed",
       [&](HostedMeter& m) {
         m.SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
         m.SetParamAndNotify(CompressGraphs, 1, kParamChangeFromGui);
         m.SetParamAndNotify(LoudnessTarget, -16, kParamChangeFromGui);
         fed(m, 14.0);
       }},
      // A selected range's results are not what the state carries: it holds the whole
      // measurement (and the selection in its parameters).
      {"selection",
       [&](HostedMeter& m) {
         m.SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
         fed(m, 14.0);
         VantrelRecalculate& r = m.GetRecalculate();
         r.readouts[kReadoutIntegrated].store(-31.5);
         r.readouts[kReadoutLoudnessRange].store(4.25);
         r.readouts[kReadoutPlr].store(9.0);
         r.selectionStart.store(10);
         r.selectionEnd.store(100);
       }},
      {"slot-b-held",
       [&](HostedMeter& m) {
         fed(m, 2.0);
         StateChunk other(4096);
         m.WriteStateFields(other, true);
         m.GetSlotState(1).Assign(other.GetData(), other.Size());
         fed(m, 1.0);
       }},
      {"record-forced-graphs", [&](HostedMeter& m) { fed(m, 3.0); NameTheAnalysedFile(m); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = FixedMeter();
    c.set(*m);
    StateChunk chunk(4096);
    if (c.recordOnly) m->WriteStateFields(chunk, true);
    else ASSERT_TRUE(m->SaveState(chunk));
    CheckFixture(c.name, Bytes(chunk));
    m->GetRecalculate().ClearSelection();
    // Read back into a fresh meter and saved again, the state is the same bytes.
    if (c.recordOnly) continue;
    auto again = FixedMeter();
    ASSERT_EQ(again->LoadState(chunk, 0), chunk.Size());
    StateChunk resaved(4096);
    ASSERT_TRUE(again->SaveState(resaved));
    EXPECT_EQ(Bytes(resaved), Bytes(chunk));
  }
}

TEST(MeterStateChunkTest, OlderLayoutsLoadToTheirRecordedState) {
  auto source = MakeMeter();
  // The parameter block of the old records comes from here: the states saved again hold their
  // graph block.
  source->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
  Feed(*source, Programme(), 0, static_cast<size_t>(3.0 * kRate));
  const int32_t versions[] = {20000, 20199, 20200, 20201, 20203, 20204, 20300, 20301,
                              20400, 20502, 20503, 20505, 20506, 20507, 20515};
  for (int32_t version : versions) {
    for (bool graphs : {false, true}) {
      SCOPED_TRACE(testing::Message() << version << (graphs ? " with graphs" : ""));
      OldRecord r;
      r.version = version;
      r.start10 = 7;
      r.start100 = 1;
      GraphHistorySerializer writer;
      if (graphs) {
        r.packed = version >= 20400 ? 1 : 0;
        r.graphBlock = [&](StateChunk& c) {
          writer.SetChunk(c);
          c.SetLegacy(version <= 20502);
          if (r.packed) writer.BeginPacking();
          writer.WriteGraphs(source->GetEngine(), source->GetLoudnessDistribution().counts,
                             source->GetDynamicsDistribution().counts, version);
          if (r.packed) writer.PackGraphs();
        };
      }
      StateChunk chunk(4096);
      WriteOld(chunk, r, *source);
      auto m = FixedMeter();
      ASSERT_EQ(m->LoadState(chunk, 0), chunk.Size());
      StateChunk saved(4096);
      ASSERT_TRUE(m->SaveState(saved));
      CheckFixture("loaded-" + std::to_string(version) + (graphs ? "-graphs" : ""), Bytes(saved));
    }
  }
}

}  // namespace

namespace {

// DIAL results and speech counts as a measurement with speech leaves them.
void PutDialogueResults(DialogueFrontEnd& d) {
  d.dialIntegrated = -21.5;
  d.dialRange = 4.25;
  SpeechFractionCounts counts;
  counts.percent = 40.0;
  counts.speechCount = 40.0;
  counts.blockCount = 100.0;
  counts.previousFirst = 0;
  counts.previousLast = 99;
  counts.first = 0;
  counts.last = 99;
  static_cast<SpeechFractionCounts&>(d.speechFraction) = counts;
  d.speechPercent = 40.0;
}

std::vector<double> DialogueResults(const DialogueFrontEnd& d) {
  const SpeechFraction& s = d.speechFraction;
  return {d.dialIntegrated.Get(), d.dialRange.Get(), d.speechPercent.Get(), s.percent, s.speechCount, s.blockCount,
          static_cast<double>(s.previousFirst), static_cast<double>(s.previousLast), static_cast<double>(s.first),
          static_cast<double>(s.last)};
}

}  // namespace

// The dialogue results of a state saved without its graph block (its histories come back
// empty) survive the resets of the host's set-up after the load, also at a new rate; a real
// reset starts a new dialogue measurement, and so does the set-up of a measurement that has
// too few histories and was not loaded.
TEST(MeterStateChunkTest, LoadedDialogueResultsOutliveTheSetUpAfterTheLoadButNotARealReset) {
  const std::vector<double> fresh = {-120.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0, -1.0, 0.0, 0.0};
  auto m = MakeMeter();
  PutDialogueResults(m->GetEngine().dialogue);
  const std::vector<double> measured = DialogueResults(m->GetEngine().dialogue);
  m->ResetDsp();
  EXPECT_EQ(DialogueResults(m->GetEngine().dialogue), fresh) << "not loaded, no history: a new measurement";

  PutDialogueResults(m->GetEngine().dialogue);
  m->SetParamAndNotify(GraphSaving, 0, kParamChangeFromGui);
  StateChunk chunk(4096);
  ASSERT_TRUE(m->SaveState(chunk));
  auto other = MakeMeter();
  ASSERT_EQ(other->LoadState(chunk, 0), chunk.Size());
  DialogueFrontEnd& d = other->GetEngine().dialogue;
  ASSERT_LT(d.dialMomentaryPowerHistory.Length(), 2);
  EXPECT_EQ(DialogueResults(d), measured) << "loaded";
  other->ResetDsp();
  EXPECT_EQ(DialogueResults(d), measured) << "the set-up after the load";
  other->SetSampleRate(44100.0);
  other->ResetDsp();
  EXPECT_EQ(DialogueResults(d), measured) << "a new rate after the load";
  other->ResetMeasurements();
  EXPECT_EQ(DialogueResults(d), fresh) << "a real reset";
  PutDialogueResults(d);
  other->ResetDsp();
  EXPECT_EQ(DialogueResults(d), fresh) << "after a real reset the histories tell again";
}
