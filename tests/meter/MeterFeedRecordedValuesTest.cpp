// A scripted programme through ProcessAudioBlock gives, to the last bit, the values recorded
// from the meter when this test was written: every readout after every block, the outputs, the
// histories, the distributions and the saved state. The programme has stereo and 5.1 material,
// digital silence, intersample peaks, a NaN and an infinity, a paused measurement, a transport
// jump, a stopped transport and a measurement reset, fed in blocks of uneven sizes in each
// histogram mode the transport matters to.
//
// The recorded values are digests (64-bit FNV-1a over the bytes of the values, in a fixed
// order); a failure prints the digests this build gives. A change that is meant to alter a
// measured value must say so and record the new digests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"

namespace {

using namespace ParameterIndex;

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
// Seconds of programme per case.
constexpr double kSeconds = 6.0;
// Block sizes, taken in turn: a host that changes its block size, single frames and long blocks.
constexpr int kBlocks[] = {512, 333, 1024, 17, 4096, 1, 480, 2000, 64, 3001};

class ScriptedMeter : public Vantrel_Loudness_Meter
{
public:
  void GetTimeInfo(HostTimeInfo& out) override { out = info; }
  // A plug-in in a host whose histogram-mode default leaves the test's mode alone.
  int GetAPI() override { return kAPIVST3; }
  HostId GetHost() override { return kHostReaper; }
  HostTimeInfo info;
};

int32_t FixedClock() { return 12 * 3600 + 34 * 60 + 56; }

struct Digest
{
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n)
  {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
    {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void Add(T v)
  {
    Bytes(&v, sizeof v);
  }
};

template <typename Series>
void AddSeries(Digest& d, const Series& s)
{
  d.Add(s.Length());
  d.Add(s.First());
  for (int64_t i = 0; i < s.Length(); ++i)
    d.Add(s.At(i));
}

// One sample of channel c at frame n: a different mix per channel of a sine, noise and a
// quarter-rate sine whose peaks fall between samples, with stretches of digital silence.
double Sample(int c, int64_t n, uint32_t& noise)
{
  noise = noise * 1664525u + 1013904223u;
  const double white = (static_cast<double>(noise >> 8) / 8388608.0) - 1.0;
  const double t = static_cast<double>(n) / kRate;
  if ((t >= 1.0 && t < 1.3) || (t >= 4.2 && t < 4.4 && c != 2))
    return 0.0;
  const double sine = std::sin(2.0 * kPi * (997.0 + 111.0 * c) * t);
  const double swell = 0.5 + 0.5 * std::sin(2.0 * kPi * 0.37 * t + c);
  double x = (0.05 + 0.04 * c) * sine + 0.2 * swell * white;
  if (t >= 2.6 && t < 2.7)
    x = 0.95 * std::sin(2.0 * kPi * 0.25 * static_cast<double>(n) + kPi / 4.0);
  return x;
}

struct Case
{
  const char* name;
  int channels;
  int mode;
  bool transport;  // the host reports a transport (else it supplies nothing)
  bool shared;     // channels 2 and up read one silent buffer, as unconnected inputs may
  uint64_t readouts, histories, distributions, state;
};

struct Result
{
  uint64_t readouts = 0, histories = 0, distributions = 0, state = 0;
};

Result Play(const Case& k)
{
  ScriptedMeter m;
  m.GetTransport().timeOfDay = &FixedClock;
  m.SetChannelBufferCounts(k.channels, k.channels);
  m.SetHostLayout(k.channels);
  if (k.channels > 6)
    m.SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m.SetSampleRate(kRate);
  m.ResetDsp();
  m.SetParamAndNotify(HistogramMode, k.mode, kParamChangeFromGui);
  m.ResetMeasurements();

  const int maxBlock = 4096;
  std::vector<std::vector<double>> in(static_cast<size_t>(k.channels), std::vector<double>(maxBlock));
  std::vector<std::vector<double>> out(static_cast<size_t>(k.channels), std::vector<double>(maxBlock));
  std::vector<double> silence(maxBlock);
  std::vector<double*> inPtr, outPtr;
  for (int c = 0; c < k.channels; ++c)
  {
    inPtr.push_back(k.shared && c >= 2 ? silence.data() : in[static_cast<size_t>(c)].data());
    outPtr.push_back(out[static_cast<size_t>(c)].data());
  }

  LoudnessEngine& e = m.GetEngine();
  Digest readouts;
  uint32_t noise = 12345u;
  const int64_t total = static_cast<int64_t>(kSeconds * kRate);
  double hostPos = 0.0;
  bool paused = false, jumped = false, reset = false;
  size_t turn = 0;
  for (int64_t pos = 0; pos < total; ++turn)
  {
    const int n = static_cast<int>(std::min<int64_t>(kBlocks[turn % std::size(kBlocks)], total - pos));
    const double t = static_cast<double>(pos) / kRate;
    // The script: measurement paused from 1.5 s to 2.2 s, a jump of the host 5 s ahead at 3 s,
    // the transport stopped from 3.5 s to 4 s, a measurement reset at 4.6 s.
    const bool pause = t >= 1.5 && t < 2.2;
    if (pause != paused)
    {
      m.SetParamAndNotify(MeasurementRunning, pause ? 0.0 : 1.0, kParamChangeFromGui);
      paused = pause;
    }
    if (t >= 3.0 && !jumped)
    {
      hostPos += 5.0 * kRate;
      jumped = true;
    }
    if (t >= 4.6 && !reset)
    {
      m.ResetMeasurements();
      reset = true;
    }
    const bool running = !(t >= 3.5 && t < 4.0);
    if (k.transport)
    {
      m.info.samplePos = hostPos;
      m.info.ppqPos = hostPos / 24000.0;
      m.info.transportIsRunning = running ? 1 : 0;
    }
    for (int c = 0; c < k.channels; ++c)
      for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] = Sample(c, pos + i, noise);
    // Non-finite samples while paused, while measuring and after the reset.
    const struct
    {
      int64_t frame;
      int channel;
      double value;
    } poison[] = {{100000, 1, std::nan("")}, {100001, 0, INFINITY}, {150000, 0, INFINITY},
                  {250000, 1, std::nan("")}, {250000, 0, -INFINITY}, {260000, k.channels - 1, std::nan("")}};
    for (const auto& p : poison)
      if (p.frame >= pos && p.frame < pos + n)
        inPtr[static_cast<size_t>(p.channel)][p.frame - pos] = p.value;
    m.ProcessAudioBlock(inPtr.data(), outPtr.data(), n);
    std::fill(silence.begin(), silence.end(), 0.0);

    for (int id = 1; id <= 14; ++id)
      readouts.Add(e.GetReadout(id));
    readouts.Add(e.truePeak.Get());
    readouts.Add(e.momentary.Get());
    readouts.Add(e.dialogue.speechPercent.Get());
    readouts.Add(e.dialogue.dialIntegrated.Get());
    readouts.Add(e.dialogue.programmeIntegrated.Get());
    for (int c = 0; c < k.channels; ++c)
    {
      readouts.Add(e.channelTruePeakDb[c].Get());
      readouts.Add(e.channelTruePeakMaxDb[c].Get());
      readouts.Bytes(out[static_cast<size_t>(c)].data(), sizeof(double) * static_cast<size_t>(n));
    }
    readouts.Add(e.position);
    readouts.Add(e.index10);
    readouts.Add(e.index100);
    readouts.Add(e.ticks10);
    readouts.Add(e.ticks100);
    readouts.Add(m.GetTransport().position);
    readouts.Add(m.GetParam(ElapsedSeconds)->Value());
    readouts.Add(m.NonFiniteSampleCount());

    pos += n;
    if (k.transport && running)
      hostPos += n;
  }

  // The programme is measured at all: three non-finite samples replaced, a loudness well above
  // the gate since the reset (which clears the count; a sample of a shared buffer counts for
  // every channel that reads it).
  EXPECT_EQ(m.NonFiniteSampleCount(), k.shared ? 2u + static_cast<uint64_t>(k.channels - 2) : 3u) << k.name;
  EXPECT_GT(e.GetReadout(kReadoutIntegrated), -40.0) << k.name;
  EXPECT_GT(e.GetReadout(kReadoutTruePeakMax), -20.0) << k.name;

  Result r;
  r.readouts = readouts.h;
  Digest histories;
  AddSeries(histories, e.momentaryHistory);
  AddSeries(histories, e.shortTermHistory);
  AddSeries(histories, e.truePeakHistory);
  AddSeries(histories, e.psrHistory);
  AddSeries(histories, e.pausedHistory);
  AddSeries(histories, e.speechHistory);
  AddSeries(histories, e.validity10);
  AddSeries(histories, e.momentaryPowerHistory);
  AddSeries(histories, e.shortTermPowerHistory);
  AddSeries(histories, e.integratedHistory);
  AddSeries(histories, e.rangeHistory);
  AddSeries(histories, e.validity100);
  AddSeries(histories, e.dialogue.dialMomentaryPowerHistory);
  AddSeries(histories, e.dialogue.dialShortTermPowerHistory);
  AddSeries(histories, e.dialogue.dialIntegratedHistory);
  AddSeries(histories, e.dialogue.dialRangeHistory);
  AddSeries(histories, e.dialogue.dialValidity100);
  r.histories = histories.h;
  Digest distributions;
  for (DistributionModel* d : {&m.GetLoudnessDistribution(), &m.GetDynamicsDistribution(), &m.GetTruePeakDistribution()})
    for (size_t b = 0; b < d->counts.size(); ++b)
      distributions.Add(d->Count(b));
  r.distributions = distributions.h;
  StateChunk chunk;
  if (m.SaveState(chunk))
  {
    Digest state;
    state.Bytes(chunk.GetData(), static_cast<size_t>(chunk.Size()));
    r.state = state.h;
  }
  return r;
}

std::string Hex(uint64_t v)
{
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
  return text;
}

TEST(MeterFeedRecordedValues, EveryModeAndLayoutGivesTheRecordedValues)
{
  const Case cases[] = {
      {"stereo continuous, no host transport", 2, kHistogramContinuous, false, false, 0xc51227776449ce1cull, 0x3a7ae657b585eec7ull, 0x875a0a9db28f169aull, 0x77ff2e512053e05bull},
      {"stereo continuous, host transport", 2, kHistogramContinuous, true, false, 0xc51227776449ce1cull, 0x3a7ae657b585eec7ull, 0x875a0a9db28f169aull, 0x77ff2e512053e05bull},
      {"stereo elapsed", 2, kHistogramElapsed, true, false, 0x32a5be70aaabe1d0ull, 0xef18a30affbc9b92ull, 0x875a0a9db28f169aull, 0xa76a7277e95398a3ull},
      {"5.1 elapsed", 6, kHistogramElapsed, true, false, 0x7a30a3071b90d803ull, 0xa80ac7b49b7e13e7ull, 0x0ed6f16f1f65e6d3ull, 0x376c629112e78355ull},
      {"5.1 time code", 6, kHistogramTimeCode, true, false, 0xa067dbd09d3ecfdbull, 0x315223dbe86dee31ull, 0x0ed6f16f1f65e6d3ull, 0x3b0df203f82db663ull},
      {"stereo time code", 2, kHistogramTimeCode, true, false, 0x1993183730272183ull, 0x136fdf825fbd46b4ull, 0x875a0a9db28f169aull, 0x9847ac480e66a5b6ull},
      // The standalone program's default: every one of the 24 inputs mapped, a stereo
      // configuration measuring the first two.
      {"24 channels stereo continuous", 24, kHistogramContinuous, false, false, 0xed4d39fc5b81fe6aull, 0xddb4e195c4854f13ull, 0xc0c1b087c81b40faull, 0x1c2663dc3fc4c203ull},
      {"24 channels stereo continuous, one silent buffer", 24, kHistogramContinuous, false, true, 0x0eb8e0828b056b38ull, 0xddb4e195c4854f13ull, 0xc0c1b087c81b40faull, 0x1c2663dc3fc4c203ull},
  };
  for (const Case& k : cases)
  {
    const Result r = Play(k);
    const std::string got = "{" + Hex(r.readouts) + ", " + Hex(r.histories) + ", " + Hex(r.distributions) + ", " +
                            Hex(r.state) + "}";
    EXPECT_EQ(r.readouts, k.readouts) << k.name << ": " << got;
    EXPECT_EQ(r.histories, k.histories) << k.name << ": " << got;
    EXPECT_EQ(r.distributions, k.distributions) << k.name << ": " << got;
    EXPECT_EQ(r.state, k.state) << k.name << ": " << got;
  }
}

}  // namespace
