// The audio path of the meter allocates nothing: blocks fed through ProcessAudioBlock (and the
// parameter changes they trigger) run without a single heap allocation once the meter is built.
//
// The program links the counting allocator (kit/CountingAllocator.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "kit/CountingAllocator.h"
#include "kit/Signals.h"


namespace {

using namespace ParameterIndex;

TEST(MeterAudioThreadAllocation, TheCounterSeesAllocations)
{
  vtrtest::BeginCountingAllocations();
  std::vector<double>* v = new std::vector<double>(64);
  const int64_t counted = vtrtest::EndCountingAllocations();
  EXPECT_GE(counted, 2);
  delete v;
}

TEST(MeterAudioThreadAllocation, BlocksAndTheirParameterChangesAllocateNothing)
{
  constexpr double kRate = 48000.0;
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(6, 6);
  meter.SetHostLayout(2);
  meter.SetSampleRate(kRate);
  meter.ResetDsp();
  meter.SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);
  meter.SetParamAndNotify(ChannelLayout, kChannelLayoutAutomatic, kParamChangeFromGui);

  const vtrtest::Signal s = vtrtest::ProgrammeNoise(kRate, 6, 40.0, 3);
  constexpr int kBlock = 256;
  std::vector<std::vector<double>> in(6, std::vector<double>(kBlock)), out(6, std::vector<double>(kBlock));
  double* inP[6];
  double* outP[6];
  for (int c = 0; c < 6; ++c)
  {
    inP[c] = in[static_cast<size_t>(c)].data();
    outP[c] = out[static_cast<size_t>(c)].data();
  }
  long allocations = 0;
  for (size_t pos = 0; pos + kBlock <= s.Frames(); pos += kBlock)
  {
    for (int c = 0; c < 6; ++c)
      std::copy_n(s.channels[static_cast<size_t>(c)].begin() + static_cast<long>(pos), kBlock,
                  in[static_cast<size_t>(c)].begin());
    // Half way the host's arrangement changes: the audio path re-applies the automatic layout.
    if (pos == 20 * 48000)
      meter.SetHostLayout(6);
    vtrtest::BeginCountingAllocations();
    meter.ProcessAudioBlock(inP, outP, kBlock);
    allocations += vtrtest::EndCountingAllocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(meter.GetLastLayoutId(), 3);
  EXPECT_GT(meter.GetEngine().shortTermHistory.Length(), 3900);
  EXPECT_GT(meter.GetEngine().GetReadout(kReadoutIntegrated), -70.0);
}

// The first block on a real audio thread runs the histogram-mode host default: the mode
// switches to CONTINUOUS (a measurement reset) and its window reactions are queued for the GUI
// thread, all without an allocation.
TEST(MeterAudioThreadAllocation, TheHostDefaultOnTheAudioThreadAllocatesNothing)
{
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(2, 2);
  meter.SetSampleRate(48000.0);
  meter.ResetDsp();
  meter.SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);
  std::vector<double> left(256, 0.1), right(256, 0.1), outL(256), outR(256);
  double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  long allocations = -1;
  std::thread audio([&] {
    vtrtest::BeginCountingAllocations();
    meter.ProcessAudioBlock(in, out, 256);
    meter.ProcessAudioBlock(in, out, 256);
    allocations = vtrtest::EndCountingAllocations();
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(meter.GetParam(HistogramMode)->Int(), kHistogramContinuous);
  EXPECT_GT(meter.DrainGuiQueue(), 0);
}

// A host whose transport the test scripts.
class ScriptedHostMeter : public Vantrel_Loudness_Meter
{
public:
  void GetTimeInfo(HostTimeInfo& out) override { out = info; }
  // A plug-in in a host the meter recognises and does not list: the histogram-mode host
  // default leaves the mode the test chose alone.
  int GetAPI() override { return kAPIVST3; }
  HostId GetHost() override { return kHostReaper; }
  HostTimeInfo info;
};

TEST(MeterAudioThreadAllocation, ResetsAndSegmentsOfTheTransportAllocateNothing)
{
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 512;
  ScriptedHostMeter meter;
  meter.SetChannelBufferCounts(2, 2);
  meter.SetHostLayout(2);
  meter.SetSampleRate(kRate);
  meter.ResetDsp();
  meter.SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);  // auto reset on

  const vtrtest::Signal s = vtrtest::ProgrammeNoise(kRate, 2, 12.0, 5);
  std::vector<double> left(kBlock), right(kBlock);
  double* in[2] = {left.data(), right.data()};
  long allocations = 0;
  int64_t resets = 0;
  double hostPos = 0.0;
  for (size_t pos = 0, b = 0; pos + kBlock <= s.Frames(); pos += kBlock, ++b)
  {
    std::copy_n(s.channels[0].begin() + static_cast<long>(pos), kBlock, left.begin());
    std::copy_n(s.channels[1].begin() + static_cast<long>(pos), kBlock, right.begin());
    // Every 200 blocks the host jumps (a reset and a new segment), every 300 it stops once.
    if (b > 0 && b % 200 == 0)
    {
      hostPos += 1000000.0;
      ++resets;
    }
    meter.info.samplePos = hostPos;
    meter.info.ppqPos = hostPos / 24000.0;
    meter.info.transportIsRunning = b % 300 == 150 ? 0 : 1;
    hostPos += kBlock;
    vtrtest::BeginCountingAllocations();
    meter.ProcessAudioBlock(in, nullptr, kBlock);
    allocations += vtrtest::EndCountingAllocations();
  }
  ASSERT_GT(resets, 4);
  EXPECT_EQ(allocations, 0);
  // The last restart of the transport reset the measurement inside its block.
  EXPECT_LT(meter.GetEngine().shortTermHistory.Length(), 200);
  EXPECT_GT(meter.GetEngine().shortTermHistory.Length(), 50);
  EXPECT_EQ(meter.GetEngine().segment.start, 0);
  EXPECT_GT(meter.GetEngine().segment.blocks, 0u);
}

}  // namespace
