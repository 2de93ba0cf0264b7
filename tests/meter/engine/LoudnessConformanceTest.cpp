// The minimum requirements of EBU Tech 3341 (loudness, cases 1-6 and 9-23) and EBU Tech 3342
// (loudness range, cases 1-4), built from their published signal definitions, in one table of
// (signal, quantity, expected, tolerance).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineTestHarness.h"

namespace vtrtest {
namespace {

enum class Quantity {
  Integrated,
  LoudnessRange,
  MomentaryAtEnd,
  ShortTermAtEnd,
  MomentaryMax,
  ShortTermMax,
  TruePeakMax,
  // Every 10 ms short-term value from 3 s on lies within the tolerance of the expected value.
  ShortTermSteadyAfter3s,
  // Every 10 ms momentary value from 1 s on lies within the tolerance of the expected value.
  MomentarySteadyAfter1s,
};

struct ConformanceCase {
  std::string name;
  std::function<Signal()> signal;
  ChannelLayoutId layout;
  Quantity quantity;
  double expected;
  double tolerancePlus;
  double toleranceMinus;
};

// gtest prints a parameter of a failing or listed case with this (not as a byte dump).
const char* QuantityName(Quantity q) {
  switch (q) {
    case Quantity::Integrated: return "integrated";
    case Quantity::LoudnessRange: return "loudness range";
    case Quantity::MomentaryAtEnd: return "momentary at the end";
    case Quantity::ShortTermAtEnd: return "short-term at the end";
    case Quantity::MomentaryMax: return "momentary maximum";
    case Quantity::ShortTermMax: return "short-term maximum";
    case Quantity::TruePeakMax: return "true-peak maximum";
    case Quantity::ShortTermSteadyAfter3s: return "short-term from 3 s on";
    case Quantity::MomentarySteadyAfter1s: return "momentary from 1 s on";
  }
  return "?";
}

void PrintTo(const ConformanceCase& c, std::ostream* os) {
  *os << c.name << ": " << QuantityName(c.quantity) << " " << c.expected << " +" << c.tolerancePlus << "/-"
      << c.toleranceMinus;
}

constexpr double kRate = 48000.0;
constexpr double kSilence = -1000.0;

Signal Stereo(const std::vector<ToneStep>& steps) { return ToneSequence(kRate, 2, 1000.0, steps); }

// A burst of `seconds` at `dbfs` preceded by `lead` seconds and followed by 1 s of silence.
Signal Burst(double lead, double seconds, double dbfs) {
  Signal s(kRate, 2);
  AppendSilence(s, lead);
  AppendBurst(s, 1000.0, dbfs, static_cast<size_t>(std::llround(seconds * kRate)));
  AppendSilence(s, 1.0);
  return s;
}

std::vector<ConformanceCase> Cases() {
  const double lu = 0.1;
  std::vector<ConformanceCase> c;
  auto add = [&](std::string name, std::function<Signal()> sig, Quantity q, double expected, double plus,
                 double minus, ChannelLayoutId layout = kChannelLayoutStereo) {
    c.push_back({std::move(name), std::move(sig), layout, q, expected, plus, minus});
  };

  // Tech 3341 case 1 and 2: steady tones.
  for (Quantity q : {Quantity::MomentaryAtEnd, Quantity::ShortTermAtEnd, Quantity::Integrated})
    add("3341-1", [] { return Stereo({{20.0, -23.0}}); }, q, -23.0, lu, lu);
  for (Quantity q : {Quantity::MomentaryAtEnd, Quantity::ShortTermAtEnd, Quantity::Integrated})
    add("3341-2", [] { return Stereo({{20.0, -33.0}}); }, q, -33.0, lu, lu);
  // Cases 3-5: the relative and absolute gates.
  add("3341-3", [] { return Stereo({{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}); }, Quantity::Integrated, -23.0,
      lu, lu);
  add("3341-4",
      [] { return Stereo({{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}}); },
      Quantity::Integrated, -23.0, lu, lu);
  add("3341-5", [] { return Stereo({{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}); }, Quantity::Integrated, -23.0,
      lu, lu);
  // Case 6: five channels L, R, C, Ls, Rs at -28, -28, -24, -30, -30 dBFS (surrounds +1.5 dB).
  add("3341-6",
      [] { return ToneSequence(kRate, 5, 1000.0, {{20.0, 0.0, {-28.0, -28.0, -24.0, -30.0, -30.0}}}); },
      Quantity::Integrated, -23.0, lu, lu, 28 /* 5.0 ST: L R C Ls Rs */);
  // Case 9: 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, five times: short-term -23 from 3 s on.
  add("3341-9",
      [] {
        std::vector<ToneStep> steps;
        for (int i = 0; i < 5; ++i) {
          steps.push_back({1.34, -20.0});
          steps.push_back({1.66, -30.0});
        }
        return Stereo(steps);
      },
      Quantity::ShortTermSteadyAfter3s, -23.0, lu, lu);
  // Case 10: 3 s bursts at -23 dBFS, twenty variants, the maximum short-term loudness -23.
  // The published set is twenty files whose bursts sit at different positions; the exact
  // lead-in of each file is not reproduced here (not known for certain). The leads below put
  // the burst at twenty positions spread over and beyond one 10 ms update period, which is
  // what the variants test.
  for (int k = 0; k < 20; ++k)
    add("3341-10-" + std::to_string(k + 1), [k] { return Burst(0.5 + 0.00137 * k + 0.01 * k, 3.0, -23.0); },
        Quantity::ShortTermMax, -23.0, lu, lu);
  // Case 11: 3 s bursts from -38 to -19 dBFS in 1 dB steps, each burst's maximum short-term
  // loudness its own level. Published as one file holding the twenty bursts; the silence
  // before each burst is not known for certain and is this test's own, and each burst is
  // measured on its own signal (which reads the same as long as a burst's window never
  // reaches the previous burst: more than 3 s of silence).
  for (int k = 0; k < 20; ++k)
    add("3341-11-" + std::to_string(k + 1), [k] { return Burst(0.2 + 0.137 * k, 3.0, -38.0 + k); },
        Quantity::ShortTermMax, -38.0 + k, lu, lu);
  // Case 12: 0.18 s at -20 dBFS and 0.22 s at -30 dBFS, 25 times: momentary -23 from 1 s on.
  add("3341-12",
      [] {
        std::vector<ToneStep> steps;
        for (int i = 0; i < 25; ++i) {
          steps.push_back({0.18, -20.0});
          steps.push_back({0.22, -30.0});
        }
        return Stereo(steps);
      },
      Quantity::MomentarySteadyAfter1s, -23.0, lu, lu);
  // Case 13: 0.4 s bursts at -23 dBFS, twenty variants, the maximum momentary loudness -23.
  // As for case 10, the published lead-ins are not reproduced (not known for certain); the
  // leads spread the burst over more than one 10 ms update period.
  for (int k = 0; k < 20; ++k)
    add("3341-13-" + std::to_string(k + 1), [k] { return Burst(0.5 + 0.00053 * k + 0.01 * k, 0.4, -23.0); },
        Quantity::MomentaryMax, -23.0, lu, lu);
  // Case 14: 0.4 s bursts from -38 to -19 dBFS, each burst's maximum momentary loudness its
  // own level. As for case 11, one published file; the silences are this test's own.
  for (int k = 0; k < 20; ++k)
    add("3341-14-" + std::to_string(k + 1), [k] { return Burst(0.2 + 0.0731 * k, 0.4, -38.0 + k); },
        Quantity::MomentaryMax, -38.0 + k, lu, lu);
  // Cases 15-19: true peak of sines at 1/4, 1/6 and 1/8 of the sample rate with phase offsets
  // that put the samples away from the peaks (15-18 at -6 dBTP, 19 at +3 dBTP, whose samples
  // reach exactly 0 dBFS); +0.2 / -0.4 dB. Frequencies, phases, levels and expected values are
  // the published ones; the signals' length and their 20 ms fades are this test's own.
  // Cases 20-23 expect 0.0 dBTP; their published signals are not known for certain. They are
  // approximated here by an impulse of full scale (20) and by the sines of 16-18 with a true
  // peak of 0 dBTP (21-23).
  struct Tp {
    const char* name;
    double frequency, phase, peak;
  };
  const Tp tp[] = {{"3341-15", kRate / 4, 0.0, -6.0},  {"3341-16", kRate / 4, 45.0, -6.0},
                   {"3341-17", kRate / 6, 60.0, -6.0}, {"3341-18", kRate / 8, 67.5, -6.0},
                   {"3341-19", kRate / 4, 45.0, 3.0},  {"3341-21", kRate / 4, 45.0, 0.0},
                   {"3341-22", kRate / 6, 60.0, 0.0},  {"3341-23", kRate / 8, 67.5, 0.0}};
  for (const Tp& t : tp)
    add(t.name, [t] { return PeakTone(kRate, 2, t.frequency, t.phase, t.peak, 1.0); }, Quantity::TruePeakMax, t.peak,
        0.2, 0.4);
  add("3341-20",
      [] {
        Signal s(kRate, 2);
        AppendSilence(s, 0.5);
        for (auto& ch : s.channels) ch[12000] = 1.0;
        return s;
      },
      Quantity::TruePeakMax, 0.0, 0.2, 0.4);

  // Tech 3342 cases 1-4: stereo 1 kHz level steps of 20 s each.
  add("3342-1", [] { return Stereo({{20.0, -20.0}, {20.0, -30.0}}); }, Quantity::LoudnessRange, 10.0, 1.0, 1.0);
  add("3342-2", [] { return Stereo({{20.0, -20.0}, {20.0, -15.0}}); }, Quantity::LoudnessRange, 5.0, 1.0, 1.0);
  add("3342-3", [] { return Stereo({{20.0, -40.0}, {20.0, -20.0}}); }, Quantity::LoudnessRange, 20.0, 1.0, 1.0);
  add("3342-4",
      [] { return Stereo({{20.0, -50.0}, {20.0, -35.0}, {20.0, -20.0}, {20.0, -35.0}, {20.0, -50.0}}); },
      Quantity::LoudnessRange, 15.0, 1.0, 1.0);
  (void)kSilence;
  return c;
}

// The quantity read after the whole signal was measured; steady quantities return the value
// farthest from the expected one.
double Measure(const LoudnessEngine& e, Quantity q, double expected) {
  auto farthest = [&](const FloatHistorySeries& h, int64_t from) {
    double worst = expected;
    for (int64_t i = from; i < h.Length(); ++i)
      if (std::fabs(h.At(i) - expected) > std::fabs(worst - expected)) worst = h.At(i);
    return worst;
  };
  switch (q) {
    case Quantity::Integrated: return e.integrated;
    case Quantity::LoudnessRange: return e.loudnessRange;
    case Quantity::MomentaryAtEnd: return e.momentary;
    case Quantity::ShortTermAtEnd: return e.shortTerm;
    case Quantity::MomentaryMax: return e.momentaryMax;
    case Quantity::ShortTermMax: return e.shortTermMax;
    case Quantity::TruePeakMax: return e.truePeakMax;
    case Quantity::ShortTermSteadyAfter3s: return farthest(e.shortTermHistory, 300);
    case Quantity::MomentarySteadyAfter1s: return farthest(e.momentaryHistory, 100);
  }
  return 0.0;
}

class Conformance : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, MeetsPublishedTolerance) {
  const ConformanceCase& c = GetParam();
  for (bool eco : {false, true}) {
    if (eco && c.quantity != Quantity::TruePeakMax) continue;
    Signal s = c.signal();
    EngineRig rig(s.rate, c.layout, s.ChannelCount(), eco);
    rig.Feed(s);
    const double v = Measure(*rig.engine, c.quantity, c.expected);
    EXPECT_LE(v, c.expected + c.tolerancePlus) << c.name << (eco ? " (eco)" : "");
    EXPECT_GE(v, c.expected - c.toleranceMinus) << c.name << (eco ? " (eco)" : "");
  }
}

std::string CaseName(const ::testing::TestParamInfo<ConformanceCase>& info) {
  std::string n = info.param.name + "_" + std::to_string(info.index);
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(EbuTech3341And3342, Conformance, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace vtrtest
