// The A/B measurements: measure A, switch to B (a fresh meter), measure B, switch back: A's
// readouts, histories and distribution come back exactly, and B's are kept in its slot. A
// restore that re-notifies AbState does not swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "WDL/IPlug/plugin/PlugMutex.h"

#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "kit/Signals.h"

namespace {

using namespace ParameterIndex;

constexpr double kRate = 48000.0;

std::unique_ptr<Vantrel_Loudness_Meter> MakeMeter() {
  auto m = std::make_unique<Vantrel_Loudness_Meter>();
  m->SetSampleRate(kRate);
  m->ResetDsp();
  m->SetParamAndNotify(HistogramMode, 3, kParamChangeFromGui);  // CONTINUOUS: no transport needed
  m->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m->ResetMeasurements();
  return m;
}

void Feed(Vantrel_Loudness_Meter& m, const vtrtest::Signal& s) {
  std::vector<double*> ptrs(s.channels.size());
  for (size_t i = 0; i < s.Frames();) {
    const size_t n = std::min<size_t>(512, s.Frames() - i);
    for (size_t c = 0; c < ptrs.size(); ++c) ptrs[c] = const_cast<double*>(s.channels[c].data() + i);
    m.FeedMeter(ptrs.data(), static_cast<int>(n), static_cast<int>(ptrs.size()));
    i += n;
  }
}

std::vector<float> Values(const FloatHistorySeries& s) {
  std::vector<float> v(static_cast<size_t>(s.Length()));
  s.Read(0, s.Length(), v.data());
  return v;
}

struct Snapshot {
  double integrated, range, momentaryMax, shortTermMax, truePeakMax;
  std::vector<float> shortTerm, momentary, truePeak;
  std::vector<float> distribution;
  static Snapshot Of(Vantrel_Loudness_Meter& m) {
    const LoudnessEngine& e = m.GetEngine();
    return {e.integrated.Get(), e.loudnessRange.Get(), e.momentaryMax.Get(), e.shortTermMax.Get(), e.truePeakMax.Get(),
            Values(e.shortTermHistory), Values(e.momentaryHistory), Values(e.truePeakHistory),
            m.GetLoudnessDistribution().counts};
  }
};

void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.integrated, b.integrated);
  EXPECT_EQ(a.range, b.range);
  EXPECT_EQ(a.momentaryMax, b.momentaryMax);
  EXPECT_EQ(a.shortTermMax, b.shortTermMax);
  EXPECT_EQ(a.truePeakMax, b.truePeakMax);
  EXPECT_EQ(a.shortTerm, b.shortTerm);
  EXPECT_EQ(a.momentary, b.momentary);
  EXPECT_EQ(a.truePeak, b.truePeak);
  EXPECT_EQ(a.distribution, b.distribution);
}

TEST(MeterAbSwap, EachSideKeepsItsMeasurement) {
  auto m = MakeMeter();
  // EBU Tech 3341 case 1: a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS (+/- 0.1).
  Feed(*m, vtrtest::ToneSequence(kRate, 2, 997.0, {{20.0, -23.0}}));
  const Snapshot a = Snapshot::Of(*m);
  EXPECT_NEAR(a.integrated, -23.0, 0.1);
  EXPECT_FALSE(m->RunPendingAbSwap()) << "nothing asked for";

  m->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  EXPECT_GT(m->GetSlotState(0).Size(), 0) << "A's measurement is kept in slot A";
  EXPECT_LT(m->GetEngine().integrated.Get(), -100.0) << "B starts fresh";
  EXPECT_EQ(Values(m->GetEngine().shortTermHistory), Snapshot::Of(*MakeMeter()).shortTerm);

  // Tech 3341 case 2: -33 dBFS reads -33.0 LUFS.
  Feed(*m, vtrtest::ToneSequence(kRate, 2, 997.0, {{12.0, -33.0}}));
  const Snapshot b = Snapshot::Of(*m);
  EXPECT_NEAR(b.integrated, -33.0, 0.1);

  m->SetParamAndNotify(AbState, 0, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  ExpectSame(Snapshot::Of(*m), a);
  EXPECT_GT(m->GetSlotState(1).Size(), m->GetSlotState(0).Size() / 4) << "B is kept in slot B";

  m->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  ExpectSame(Snapshot::Of(*m), b);
}

TEST(MeterAbSwap, ARestoreDoesNotSwap) {
  auto m = MakeMeter();
  Feed(*m, vtrtest::ToneSequence(kRate, 2, 997.0, {{5.0, -23.0}}));
  const Snapshot a = Snapshot::Of(*m);
  m->GetParam(AbState)->Set(1);
  m->ParamChanged(AbState, kParamChangeRefresh);
  EXPECT_FALSE(m->RunPendingAbSwap());
  ExpectSame(Snapshot::Of(*m), a);
  // Choosing the side that is already applied asks for nothing either.
  m->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
  EXPECT_FALSE(m->RunPendingAbSwap());
}

// AbState going to the other side and back before the swap runs (two changes within one GUI
// tick, as host automation can make them) leaves the running measurement where it is: it is
// not stored as the other side's.
TEST(MeterAbSwap, ThereAndBackBeforeTheSwapKeepsTheMeasurement) {
  auto m = MakeMeter();
  Feed(*m, vtrtest::ToneSequence(kRate, 2, 997.0, {{6.0, -23.0}}));
  const Snapshot a = Snapshot::Of(*m);
  m->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
  m->SetParamAndNotify(AbState, 0, kParamChangeFromGui);
  EXPECT_FALSE(m->RunPendingAbSwap());
  ExpectSame(Snapshot::Of(*m), a);
  EXPECT_EQ(m->GetSlotState(1).Size(), 0);
  // The next real change swaps as usual.
  m->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  EXPECT_GT(m->GetSlotState(0).Size(), 0);
  m->SetParamAndNotify(AbState, 0, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  ExpectSame(Snapshot::Of(*m), a);
}

// Every history and sorted set of the graph block, the readouts and gating sums, the position
// and the distributions: what a swap must hand back exactly.
struct Everything {
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<double> numbers;
  bool operator==(const Everything&) const = default;
  template <typename T>
  static std::vector<T> Of(const HistorySeries<T>& s) {
    std::vector<T> v(static_cast<size_t>(s.Length()));
    s.Read(0, s.Length(), v.data());
    v.push_back(static_cast<T>(s.First()));
    return v;
  }
  static Everything Of(Vantrel_Loudness_Meter& m) {
    const LoudnessEngine& e = m.GetEngine();
    const DialogueFrontEnd& d = e.dialogue;
    Everything x;
    for (const FloatHistorySeries* f : {&e.momentaryHistory, &e.shortTermHistory, &e.truePeakHistory, &e.psrHistory,
                                        &e.momentaryPowerHistory, &e.shortTermPowerHistory, &e.integratedHistory,
                                        &e.rangeHistory, &d.dialMomentaryPowerHistory, &d.dialShortTermPowerHistory,
                                        &d.dialIntegratedHistory, &d.dialRangeHistory})
      x.floats.push_back(Of(*f));
    x.floats.push_back(e.rangeSet.Values());
    x.floats.push_back(d.dialRangeSet.Values());
    x.floats.push_back(m.GetLoudnessDistribution().counts);
    for (const ByteHistorySeries* b : {&e.pausedHistory, &e.speechHistory, &e.validity10, &e.validity100, &d.dialValidity100})
      x.bytes.push_back(Of(*b));
    x.numbers = {e.integrated.Get(), e.loudnessRange.Get(), e.momentaryMax.Get(), e.shortTermMax.Get(),
                 e.truePeakMax.Get(), e.integratedSum, e.integratedCount, e.rangeSum, e.rangeCount,
                 static_cast<double>(e.position), e.dialogue.GetIntegratedDial(), e.dialogue.GetLoudnessRangeDial()};
    return x;
  }
};

std::vector<uint8_t> Bytes(const StateChunk& c) {
  return c.Size() > 0 ? std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size()) : std::vector<uint8_t>{};
}

// A record's bytes without field 12, the wall-clock time of day at which its measurement
// started (two meters reset a moment apart may see different seconds): it follows the
// version, nine doubles and the int64 position.
std::vector<uint8_t> RecordBytes(const StateChunk& c) {
  std::vector<uint8_t> bytes = Bytes(c);
  constexpr size_t kTimeOfDay = 4 + 9 * 8 + 8;
  if (bytes.size() >= kTimeOfDay + 4) std::memset(bytes.data() + kTimeOfDay, 0, 4);
  return bytes;
}

// The swap against what writing, resetting and reading under the lock gave: a reference meter
// does exactly that by hand on the same programme. Both slots must come out byte for byte the
// same, and so must every history, set and readout after each swap, also once measuring
// continues on the restored side (which needs the gated index to be right).
TEST(MeterAbSwap, MatchesWritingAndReadingUnderTheLock) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed graphs" : "plain graphs");
    auto swapped = MakeMeter();
    auto reference = MakeMeter();
    for (auto* m : {swapped.get(), reference.get()}) m->SetParamAndNotify(CompressGraphs, packed ? 1 : 0, kParamChangeFromGui);
    const vtrtest::Signal a1 = vtrtest::ProgrammeNoise(kRate, 2, 14.0, 7);
    const vtrtest::Signal b = vtrtest::ProgrammeNoise(kRate, 2, 9.0, 8);
    const vtrtest::Signal a2 = vtrtest::ProgrammeNoise(kRate, 2, 6.0, 9);
    StateChunk refA, refB;
    auto referenceSwap = [&](StateChunk& leaving, StateChunk& entering) {
      leaving.Clear();
      reference->WriteStateFields(leaving, true);
      reference->ResetMeasurements();
      if (entering.Size() > 0) reference->ReadStateFields(entering, 0);
    };

    Feed(*swapped, a1);
    Feed(*reference, a1);
    swapped->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
    ASSERT_TRUE(swapped->RunPendingAbSwap());
    referenceSwap(refA, refB);
    EXPECT_EQ(RecordBytes(swapped->GetSlotState(0)), RecordBytes(refA));
    EXPECT_TRUE(Everything::Of(*swapped) == Everything::Of(*reference));

    Feed(*swapped, b);
    Feed(*reference, b);
    swapped->SetParamAndNotify(AbState, 0, kParamChangeFromGui);
    ASSERT_TRUE(swapped->RunPendingAbSwap());
    referenceSwap(refB, refA);
    EXPECT_EQ(RecordBytes(swapped->GetSlotState(1)), RecordBytes(refB));
    EXPECT_EQ(RecordBytes(swapped->GetSlotState(0)), RecordBytes(refA)) << "the entering slot keeps its record";
    EXPECT_TRUE(Everything::Of(*swapped) == Everything::Of(*reference));

    Feed(*swapped, a2);
    Feed(*reference, a2);
    EXPECT_TRUE(Everything::Of(*swapped) == Everything::Of(*reference));
    EXPECT_EQ(swapped->GetEngine().integrated.Get(), reference->GetEngine().integrated.Get());

    swapped->SetParamAndNotify(AbState, 1, kParamChangeFromGui);
    ASSERT_TRUE(swapped->RunPendingAbSwap());
    referenceSwap(refA, refB);
    EXPECT_EQ(RecordBytes(swapped->GetSlotState(0)), RecordBytes(refA));
    EXPECT_TRUE(Everything::Of(*swapped) == Everything::Of(*reference));
  }
}

// An audio thread keeps feeding while the swap runs (it waits only for the short locked step),
// and every frame it fed is measured on one side or the other. A host thread saving the state
// meanwhile always gets a whole state, with both sides in it, that loads again.
TEST(MeterAbSwap, AFeederKeepsFeedingDuringTheSwapAndNoFrameIsLost) {
  auto m = MakeMeter();
  // Twenty minutes of history make the swap long enough to overlap many audio blocks.
  {
    PlugMutexLock lock(m->GetMutex());
    m->GetEngine().PadHistories(12000, 120000);
  }
  const int64_t start = m->GetEngine().position;
  std::atomic<bool> stop{false};
  std::atomic<bool> swapping{false};
  std::atomic<int64_t> frames{0};
  std::atomic<int> blocksDuringSwap{0};
  std::thread feeder([&] {
    const vtrtest::Signal block = vtrtest::ProgrammeNoise(kRate, 2, 512 / kRate, 3);
    std::vector<double*> ptrs = {const_cast<double*>(block.channels[0].data()), const_cast<double*>(block.channels[1].data())};
    while (!stop.load()) {
      const bool during = swapping.load();
      {
        PlugMutexLock lock(m->GetMutex());
        m->FeedMeter(ptrs.data(), 512, 2);
      }
      frames.fetch_add(512);
      if (during && swapping.load()) blocksDuringSwap.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::vector<std::vector<uint8_t>> saved;
  std::thread saver([&] {
    while (!stop.load()) {
      StateChunk chunk;
      if (m->SaveState(chunk)) saved.push_back(Bytes(chunk));
    }
  });
  for (int side : {1, 0, 1}) {
    m->SetParamAndNotify(AbState, side, kParamChangeFromGui);
    swapping.store(true);
    ASSERT_TRUE(m->RunPendingAbSwap());
    swapping.store(false);
  }
  stop.store(true);
  feeder.join();
  saver.join();
  EXPECT_GT(blocksDuringSwap.load(), 0);
  ASSERT_FALSE(saved.empty());
  for (size_t i = 0; i < saved.size(); i += std::max<size_t>(1, saved.size() / 4)) {
    const std::vector<uint8_t>& bytes = saved[i];
    StateChunk chunk;
    ASSERT_TRUE(chunk.Assign(bytes.data(), static_cast<int>(bytes.size())));
    auto loaded = MakeMeter();
    EXPECT_GE(loaded->LoadState(chunk, 0), 0);
  }
  // B is live; A went into its slot. Back on A, the positions of both sides add up to every
  // frame fed. The stored position is the index of the last frame measured, and a restored
  // side measures its next frame at that index again: one frame less for each of the three
  // restores, as the locked swap always counted; a lost audio block would be 512.
  const int64_t b = m->GetEngine().position;
  m->SetParamAndNotify(AbState, 0, kParamChangeFromGui);
  ASSERT_TRUE(m->RunPendingAbSwap());
  const int64_t a = m->GetEngine().position;
  EXPECT_LE(frames.load() - ((a - start) + b), 4);
  EXPECT_GE(frames.load() - ((a - start) + b), 0);
}

}  // namespace
