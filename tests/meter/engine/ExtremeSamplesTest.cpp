// One enormous but finite sample (a float file may hold up to 3.4e38) must not leave a readout
// that is not a number, and once it has left the windows the measurement of what follows is as
// precise as before it.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestHarness.h"
#include "kit/Signals.h"

namespace vtrtest {
namespace {

TEST(ExtremeSamples, AHugeSampleLeavesEveryReadoutFiniteAndTheWindowsPrecise)
{
  constexpr double kRate = 48000.0;
  Signal s = ToneSequence(kRate, 2, 1000.0, {{10.0, -23.0}});
  const size_t at = static_cast<size_t>(4.0 * kRate);
  for (auto& channel : s.channels)
    channel[at] = 3e38;
  EngineRig rig(kRate, kChannelLayoutStereo, 2);
  rig.Feed(s);
  LoudnessEngine& e = *rig.engine;
  for (int32_t id : {kReadoutMomentary, kReadoutShortTerm, kReadoutIntegrated, kReadoutMomentaryMax,
                     kReadoutShortTermMax, kReadoutLoudnessRange, kReadoutTruePeakMax, kReadoutPlr})
    EXPECT_TRUE(std::isfinite(e.GetReadout(id))) << "readout " << id << " = " << e.GetReadout(id);
  // More than 3 s after the sample both windows hold the tone alone again.
  EXPECT_NEAR(e.GetReadout(kReadoutMomentary), -23.0, 0.05);
  EXPECT_NEAR(e.GetReadout(kReadoutShortTerm), -23.0, 0.05);
}

}  // namespace
}  // namespace vtrtest
