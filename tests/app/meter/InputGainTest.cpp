// The standalone program's input gain on the meter built for the program: inputs that the
// program maps to one device channel read one buffer, and the gain scales it once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/Signals.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

using namespace ParameterIndex;

namespace
{

// Integrated loudness of 6 s of a -20 dBFS 1 kHz tone fed to both meter inputs, from one
// shared buffer (as a mono device channel mapped to left and right) or from two copies.
double IntegratedOfTone(bool shared, double gainDb, std::vector<double>* fedBack = nullptr)
{
  Vantrel_Loudness_Meter m;
  m.SetChannelBufferCounts(2, 2);
  m.SetSampleRate(48000.0);
  m.ResetDsp();
  m.SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m.SetParamAndNotify(InputGainCorrection, gainDb, kParamChangeFromGui);
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 1, 1000.0, {{6.0, -20.0}});
  const int block = 512;
  std::vector<double> a(block), b(block), o0(block), o1(block);
  double* out[2] = {o0.data(), o1.data()};
  for (size_t pos = 0; pos + block <= tone.Frames(); pos += block)
  {
    std::copy_n(tone.channels[0].begin() + static_cast<long>(pos), block, a.begin());
    std::copy_n(tone.channels[0].begin() + static_cast<long>(pos), block, b.begin());
    double* in[2] = {a.data(), shared ? a.data() : b.data()};
    m.ProcessAudioBlock(in, out, block);
    if (fedBack && pos == 0)
      *fedBack = a;
  }
  return m.GetEngine().GetReadout(kReadoutIntegrated);
}

}  // namespace

TEST(StandaloneInputGain, InputsSharingADeviceChannelAreScaledOnce)
{
  const double separate = IntegratedOfTone(false, -6.0);
  EXPECT_NEAR(separate, IntegratedOfTone(false, 0.0) - 6.0, 0.02) << "the gain itself";
  std::vector<double> fed;
  EXPECT_NEAR(IntegratedOfTone(true, -6.0, &fed), separate, 0.01) << "one shared buffer";
  // The shared buffer holds the tone at the gain, once.
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 1, 1000.0, {{6.0, -20.0}});
  const double g = std::pow(10.0, -6.0 / 20.0);
  for (size_t i = 0; i < fed.size(); ++i)
    ASSERT_NEAR(fed[i], tone.channels[0][i] * g, 1e-12) << "sample " << i;
}
