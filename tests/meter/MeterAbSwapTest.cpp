// The A/B measurements: measure A, switch to B (a fresh meter), measure B, switch back: A's
// readouts, histories and distribution come back exactly, and B's are kept in its slot. A
// restore that re-notifies AbState does not swap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

}  // namespace
