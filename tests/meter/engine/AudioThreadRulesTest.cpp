// The audio thread's rules for the engine: once the histories are reserved and the engine has
// run for a moment, measuring (dialogue path included), switching the true-peak filter,
// changing the window lengths and restarting the windows allocate nothing and map no new
// history memory. And the reserved histories cost memory only as far as they are written.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "EngineTestHarness.h"
#include "kit/CountingAllocator.h"

// The program links the counting allocator (kit/CountingAllocator.h).

namespace vtrtest {
namespace {


// The capacities of every history series: a change means memory was mapped.
std::vector<int64_t> Capacities(const LoudnessEngine& e) {
  return {e.momentaryHistory.Capacity(),      e.shortTermHistory.Capacity(),   e.truePeakHistory.Capacity(),
          e.psrHistory.Capacity(),            e.pausedHistory.Capacity(),      e.speechHistory.Capacity(),
          e.validity10.Capacity(),            e.momentaryPowerHistory.Capacity(),
          e.shortTermPowerHistory.Capacity(), e.integratedHistory.Capacity(),  e.rangeHistory.Capacity(),
          e.validity100.Capacity(),           e.rangeSet.Capacity(),           e.gatedMomentary.Capacity(),
          e.dialogue.dialMomentaryPowerHistory.Capacity(), e.dialogue.dialShortTermPowerHistory.Capacity(),
          e.dialogue.dialRangeSet.Capacity(),              e.dialogue.dialGatedMomentary.Capacity()};
}

struct RealtimeCase {
  const char* name;
  ChannelLayoutId layout;
  int channels;
  bool eco;
};

void PrintTo(const RealtimeCase& c, std::ostream* os) { *os << c.name; }

class AudioThreadRules : public ::testing::TestWithParam<RealtimeCase> {};

TEST_P(AudioThreadRules, MeasuringAndSteeringAllocateNothingAfterWarmUp) {
  const RealtimeCase& c = GetParam();
  EngineRig rig(48000.0, c.layout, c.channels, c.eco);
  LoudnessEngine& e = *rig.engine;
  e.ReserveHistories(36000, 360000);  // the meter's default reservation: one hour
  // Speech-like level changes and loud passages: every gate, the range set and the classifier
  // get work to do.
  const Signal s = ProgrammeNoise(48000.0, c.channels, 40.0, 5);
  const auto p = s.Pointers();
  const size_t warmUp = 48000 * 5;
  rig.Feed(s, 0, warmUp);
  const std::vector<int64_t> capacities = Capacities(e);

  PlugMutexLock lock(rig.owner.mutex);
  const int64_t n = CountAllocations([&] {
    for (size_t i = warmUp; i < s.Frames(); ++i) {
      e.position = rig.position++;
      e.ProcessFrame(p.data(), static_cast<int>(i));
      if (i == 48000 * 12) e.SetEcoTruePeak(!c.eco);
      if (i == 48000 * 14) e.SetEcoTruePeak(c.eco);
      if (i == 48000 * 16) e.SetMomentaryWindow(1500);
      if (i == 48000 * 18) e.SetShortTermWindow(6000);
      if (i == 48000 * 20) {
        e.SetMomentaryWindow(400);
        e.SetShortTermWindow(3000);
      }
      if (i == 48000 * 25) e.RestartWindows();  // playback restarts in the position-indexed modes
      if (i == 48000 * 30) e.paused = 1;
      if (i == 48000 * 32) e.paused = 0;
    }
  });
  EXPECT_EQ(n, 0) << "allocations on the per-frame path";
  EXPECT_EQ(Capacities(e), capacities) << "history memory mapped on the per-frame path";
  EXPECT_GT(e.integrated, -40.0);  // it really measured
  EXPECT_EQ(e.HistoryLength10ms(), 4000);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioThreadRules,
                         ::testing::Values(RealtimeCase{"Stereo", kChannelLayoutStereo, 2, false},
                                           RealtimeCase{"Stereo_eco", kChannelLayoutStereo, 2, true},
                                           RealtimeCase{"Surround51", 3 /* 5.1 ITU: L R C LFE Ls Rs */, 6, false},
                                           RealtimeCase{"Surround51_eco", 3, 6, true}),
                         [](const ::testing::TestParamInfo<RealtimeCase>& info) { return std::string(info.param.name); });

// Resident bytes of the pages of [p, p + bytes) (mincore; p page-aligned or not).
int64_t ResidentBytes(const void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  std::vector<unsigned char> v((end - begin) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, v.data()) != 0) return -1;
  int64_t n = 0;
  for (unsigned char b : v) n += (b & 1) ? static_cast<int64_t>(page) : 0;
  return n;
}

// Resident bytes of a whole series' reserved capacity, chunk by chunk.
template <typename T>
int64_t SeriesResidentBytes(const HistorySeries<T>& h) {
  int64_t n = 0;
  for (int64_t i = 0; i < h.Capacity(); i += HistorySeries<T>::kChunkSize) {
    const int64_t r = ResidentBytes(h.AddressOfElement(i), HistorySeries<T>::kChunkSize * sizeof(T));
    if (r < 0) return -1;
    n += r;
  }
  return n;
}

TEST(HistoryMemory, ReservedHistoriesCostNothingUntilWritten) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  LoudnessEngine& e = *rig.engine;
  e.ReserveHistories(36000, 360000);
  // Untouched: the reservation is address space only.
  EXPECT_EQ(SeriesResidentBytes(e.momentaryHistory), 0);
  EXPECT_EQ(SeriesResidentBytes(e.validity10), 0);
  EXPECT_EQ(SeriesResidentBytes(e.momentaryPowerHistory), 0);
  EXPECT_EQ(SeriesResidentBytes(e.dialogue.dialMomentaryPowerHistory), 0);
  // 20 s of audio: 2000 blocks of 10 ms, a few pages of the first chunk; the chunks past it
  // stay untouched.
  rig.Feed(ProgrammeNoise(48000.0, 2, 20.0, 2));
  const int64_t resident = SeriesResidentBytes(e.momentaryHistory);
  EXPECT_GE(resident, 2000 * 4);
  const int64_t chunkBytes = FloatHistorySeries::kChunkSize * 4;
  EXPECT_EQ(ResidentBytes(e.momentaryHistory.AddressOfElement(2 * FloatHistorySeries::kChunkSize), chunkBytes), 0);
  EXPECT_EQ(ResidentBytes(e.momentaryHistory.AddressOfElement(4 * FloatHistorySeries::kChunkSize), chunkBytes), 0);
  EXPECT_GT(ResidentBytes(e.momentaryHistory.AddressOfElement(0), chunkBytes), 0);
}

}  // namespace
}  // namespace vtrtest
