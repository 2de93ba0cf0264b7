// Audio blocks through the meter: the readouts against the engine fed directly, copy-through
// and zero-filling of the outputs, a file analysis holding the meter, the automatic channel
// configuration, the distributions and parameter changes that arrive on the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/EngineTestHarness.h"
#include "kit/Signals.h"

namespace {

using namespace ParameterIndex;

constexpr double kRate = 48000.0;

// A meter with a host identity of the test's choosing.
class HostedMeter : public Vantrel_Loudness_Meter
{
public:
  HostId GetHost() override { return host; }
  HostId host = kHostUnknown;
};

std::unique_ptr<HostedMeter> MakeMeter(int channels, int mode = kHistogramContinuous)
{
  auto m = std::make_unique<HostedMeter>();
  m->SetChannelBufferCounts(channels, channels);
  m->SetHostLayout(channels);
  m->SetSampleRate(kRate);
  m->ResetDsp();
  m->SetParamAndNotify(HistogramMode, mode, kParamChangeFromGui);
  return m;
}

// Feeds a signal block by block through ProcessAudioBlock (inputs are copied, since the meter
// may write into them).
void Play(Vantrel_Loudness_Meter& meter, const vtrtest::Signal& s, int block = 512)
{
  const int channels = s.ChannelCount();
  std::vector<std::vector<double>> in(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(block)));
  std::vector<std::vector<double>> out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(block)));
  std::vector<double*> inPtr, outPtr;
  for (int c = 0; c < channels; ++c)
  {
    inPtr.push_back(in[static_cast<size_t>(c)].data());
    outPtr.push_back(out[static_cast<size_t>(c)].data());
  }
  for (size_t pos = 0; pos < s.Frames(); pos += static_cast<size_t>(block))
  {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), s.Frames() - pos));
    for (int c = 0; c < channels; ++c)
      std::copy_n(s.channels[static_cast<size_t>(c)].begin() + static_cast<long>(pos), n, in[static_cast<size_t>(c)].begin());
    meter.ProcessAudioBlock(inPtr.data(), outPtr.data(), n);
  }
}

TEST(MeterAudioProcessing, ReadoutsMatchTheEngineFedDirectly)
{
  // EBU Tech 3341 case 1 (stereo 1 kHz at -23 dBFS) followed by programme material.
  vtrtest::Signal s = vtrtest::ToneSequence(kRate, 2, 1000.0, {{20.0, -23.0}});
  const vtrtest::Signal noise = vtrtest::ProgrammeNoise(kRate, 2, 15.0, 7);
  for (int c = 0; c < 2; ++c)
    s.channels[static_cast<size_t>(c)].insert(s.channels[static_cast<size_t>(c)].end(),
                                              noise.channels[static_cast<size_t>(c)].begin(),
                                              noise.channels[static_cast<size_t>(c)].end());
  auto meter = MakeMeter(2);
  Play(*meter, s, 480);

  vtrtest::EngineRig rig(kRate, kChannelLayoutStereo, 2);
  rig.engine->elapsedMode = false;
  rig.engine->continuousMode = true;
  rig.Feed(s);

  const LoudnessEngine& e = meter->GetEngine();
  for (int32_t id : {1, 2, 4, 5, 6, 7, 9, 11, 12, 13, 14})
    EXPECT_DOUBLE_EQ(e.GetReadout(id), rig.engine->GetReadout(id)) << "readout " << id;
  EXPECT_EQ(e.shortTermHistory.Length(), rig.engine->shortTermHistory.Length());
  EXPECT_EQ(meter->GetTransport().position, static_cast<int64_t>(s.Frames()));
  EXPECT_NEAR(meter->GetParam(ElapsedSeconds)->Value(), s.Seconds(), 1e-6);

  // The tone alone is measured at its published level.
  auto tone = MakeMeter(2);
  Play(*tone, vtrtest::ToneSequence(kRate, 2, 1000.0, {{20.0, -23.0}}));
  EXPECT_NEAR(tone->GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
}

TEST(MeterAudioProcessing, CommandLineBuildCopiesOnlyWithPassThrough)
{
  auto meter = MakeMeter(2);
  std::vector<double> in0(64, 0.5), in1(64, -0.25), out0(64, 9.0), out1(64, 9.0);
  double* in[2] = {in0.data(), in1.data()};
  double* out[2] = {out0.data(), out1.data()};

  meter->ProcessAudioBlock(in, out, 64);
  EXPECT_DOUBLE_EQ(out0[10], 9.0);  // API 5 without pass-through: outputs untouched
  EXPECT_DOUBLE_EQ(in0[10], 0.5);   // and no input gain in this build

  meter->GetParam(AudioPassThrough)->Set(1);
  meter->ProcessAudioBlock(in, out, 64);
  EXPECT_DOUBLE_EQ(out0[10], 0.5);
  EXPECT_DOUBLE_EQ(out1[63], -0.25);

  // A null output array is no error.
  meter->ProcessAudioBlock(in, nullptr, 64);
}

// Outputs may be the inputs' own buffers (a host processing in place; the plug-in formats hand
// each input's buffer as the same channel's output): the silenced outputs are silenced after
// the inputs were measured.
TEST(MeterAudioProcessing, FlStudioPassesOnlyTheFirstTwoInputsAndEveryInputIsMeasured)
{
  for (const bool inPlace : {false, true})
  {
    SCOPED_TRACE(inPlace ? "outputs in the inputs' buffers" : "outputs of their own");
    auto meter = MakeMeter(4);
    meter->host = kHostFL;
    meter->GetParam(AudioPassThrough)->Set(1);
    constexpr int kFrames = 1920;  // four 10 ms steps
    std::vector<std::vector<double>> in(4, std::vector<double>(kFrames, 0.75)), out(4, std::vector<double>(kFrames, 9.0));
    double* inP[4];
    double* outP[4];
    for (int c = 0; c < 4; ++c)
    {
      inP[c] = in[static_cast<size_t>(c)].data();
      outP[c] = inPlace ? inP[c] : out[static_cast<size_t>(c)].data();
    }
    meter->ProcessAudioBlock(inP, outP, kFrames);
    EXPECT_DOUBLE_EQ(outP[0][5], 0.75);
    EXPECT_DOUBLE_EQ(outP[1][5], 0.75);
    EXPECT_DOUBLE_EQ(outP[2][5], 0.0);
    EXPECT_DOUBLE_EQ(outP[3][5], 0.0);
    for (int c = 0; c < 4; ++c)
      EXPECT_GT(meter->GetEngine().channelTruePeakMaxDb[c].Get(), -3.0) << "channel " << c;
  }
}

TEST(MeterAudioProcessing, AnAnalysisHoldingTheMeterSilencesTheLayoutsOutputsOnly)
{
  auto meter = MakeMeter(4);
  meter->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  ASSERT_EQ(meter->GetLayoutChannelCount(), 2);
  std::vector<std::vector<double>> in(4, std::vector<double>(32, 0.5)), out(4, std::vector<double>(32, 9.0));
  double* inP[4];
  double* outP[4];
  for (int c = 0; c < 4; ++c)
  {
    inP[c] = in[static_cast<size_t>(c)].data();
    outP[c] = out[static_cast<size_t>(c)].data();
  }
  const int64_t before = meter->GetTransport().position;
  meter->AnalysisHoldsMeterFlag().store(1);
  meter->ProcessAudioBlock(inP, outP, 32);
  EXPECT_DOUBLE_EQ(out[0][3], 0.0);
  EXPECT_DOUBLE_EQ(out[1][3], 0.0);
  EXPECT_DOUBLE_EQ(out[2][3], 9.0);  // beyond the configuration's channels: untouched
  EXPECT_DOUBLE_EQ(out[3][3], 9.0);
  EXPECT_EQ(meter->GetTransport().position, before);  // nothing metered
  EXPECT_EQ(meter->AudioProcessingFlag().load(), 0);
}

TEST(MeterAudioProcessing, LiveMeteringRestoresTheConfigurationSavedByAnAnalysis)
{
  auto meter = MakeMeter(2);
  meter->SetParamAndNotify(ChannelLayout, kChannelLayoutMono, kParamChangeFromGui);
  meter->GetParam(MiscParam158)->Set(kChannelLayoutStereo);
  std::vector<double> a(16, 0.1), b(16, 0.1);
  double* in[2] = {a.data(), b.data()};
  meter->ProcessAudioBlock(in, nullptr, 16);
  EXPECT_EQ(meter->GetParam(MiscParam158)->Int(), -1);
  EXPECT_EQ(meter->GetParam(ChannelLayout)->Int(), kChannelLayoutStereo);
  EXPECT_EQ(meter->GetLastLayoutId(), kChannelLayoutStereo);
}

TEST(MeterAudioProcessing, ZeroFrameBlockUpdatesTheTrackerAndElapsedTimeOnly)
{
  auto meter = MakeMeter(2);
  meter->GetTransport().lastBlockFrames = 99;
  meter->GetParam(ElapsedSeconds)->Set(77);
  double dummy = 0.0;
  double* in[2] = {&dummy, &dummy};
  meter->ProcessAudioBlock(in, nullptr, 0);
  EXPECT_EQ(meter->GetTransport().lastBlockFrames, 0);
  EXPECT_DOUBLE_EQ(meter->GetParam(ElapsedSeconds)->Value(), 0.0);
  EXPECT_EQ(meter->GetEngine().shortTermHistory.Length(), 0);
}

TEST(MeterAudioProcessing, AutomaticConfigurationFollowsTheChannelCount)
{
  struct Case
  {
    int channels;
    int32_t layout;
  } cases[] = {{1, 0}, {2, 1}, {6, 3}, {8, 6}, {16, 88}, {24, 95}, {17, 1}, {0, 1}};
  auto meter = MakeMeter(2);
  for (const Case& c : cases)
    EXPECT_EQ(meter->AutoLayoutId(c.channels), c.layout) << c.channels << " channels";

  // With parameter 20 at AUTO the first block applies the layout of the host's channel count.
  auto six = MakeMeter(6);
  ASSERT_EQ(six->GetParam(ChannelLayout)->Int(), kChannelLayoutAutomatic);
  std::vector<std::vector<double>> in(6, std::vector<double>(8, 0.0));
  double* p[6];
  for (int c = 0; c < 6; ++c)
    p[c] = in[static_cast<size_t>(c)].data();
  six->ProcessAudioBlock(p, nullptr, 8);
  EXPECT_EQ(six->GetLastLayoutId(), 3);
  EXPECT_EQ(six->GetEngine().layoutId, 3);
  EXPECT_EQ(six->GetEngine().layoutChannels, 6);
}

TEST(MeterAudioProcessing, ABlockWithNoConnectedInputRecordCountsEveryRecord)
{
  auto meter = MakeMeter(4);
  for (int c = 0; c < 4; ++c)
    meter->GetInChannel(c)->connected = false;
  meter->GetInChannel(1)->connected = true;  // not a leading record
  std::vector<std::vector<double>> in(4, std::vector<double>(8, 0.0));
  double* p[4];
  for (int c = 0; c < 4; ++c)
    p[c] = in[static_cast<size_t>(c)].data();
  meter->ProcessAudioBlock(p, nullptr, 8);
  EXPECT_EQ(meter->GetBlockInputs(), 4);
}

TEST(MeterAudioProcessing, DistributionsCountNewPointsAndTakeBackRewrittenOnes)
{
  auto meter = MakeMeter(2);
  LoudnessEngine& e = meter->GetEngine();
  PlugMutexLock lock(meter->GetMutex());
  auto write = [&](int32_t index, float shortTerm, float truePeak, float psr) {
    e.shortTermHistory.SetAt(0, index, shortTerm, -120.0f);
    e.truePeakHistory.SetAt(0, index, truePeak, -120.0f);
    e.psrHistory.SetAt(0, index, psr, 0.0f);
    e.index10 = index;
  };
  write(0, -23.0f, -120.0f, 0.0f);
  meter->UpdateDistributions();
  DistributionModel& loud = meter->GetLoudnessDistribution();
  DistributionModel& peak = meter->GetTruePeakDistribution();
  DistributionModel& dyn = meter->GetDynamicsDistribution();
  EXPECT_FLOAT_EQ(loud.counts[470], 1.0f);  // int((-23 + 70) x 10)
  float peakTotal = 0.0f, dynTotal = 0.0f;
  for (float v : peak.counts) peakTotal += v;
  for (float v : dyn.counts) dynTotal += v;
  EXPECT_FLOAT_EQ(peakTotal, 0.0f);  // -120 is never counted
  EXPECT_FLOAT_EQ(dynTotal, 0.0f);   // PSR exactly 0 is never counted

  // The same index again counts nothing.
  meter->UpdateDistributions();
  EXPECT_FLOAT_EQ(loud.counts[470], 1.0f);

  write(1, -70.05f, -10.0f, 8.0f);
  meter->UpdateDistributions();
  EXPECT_FLOAT_EQ(loud.counts[0], 1.0f);    // -70.05 still lands in bin 0
  EXPECT_FLOAT_EQ(peak.counts[700], 1.0f);  // int((150 - 10) x 5)
  EXPECT_FLOAT_EQ(dyn.counts[80], 1.0f);
  EXPECT_TRUE(loud.redraw.load());

  // Index 1 is written a second time (ELAPSED / TIME CODE): its old value is taken back.
  e.previousShortTermValid = true;
  e.previousShortTerm = -70.05f;
  e.previousTruePeakValid = true;
  e.previousTruePeak = -10.0f;
  e.previousPsrValid = false;
  write(2, 29.95f, 50.0f, 100.0f);
  meter->UpdateDistributions();
  EXPECT_FLOAT_EQ(loud.counts[0], 0.0f);
  EXPECT_FLOAT_EQ(peak.counts[700], 0.0f);
  EXPECT_FLOAT_EQ(loud.counts[999], 1.0f);  // +29.95 is the last bin
  EXPECT_FLOAT_EQ(dyn.counts[80], 1.0f);
  // +50 dBTP and 100 LU lie outside the bins.
  for (float v : peak.counts) EXPECT_GE(v, 0.0f);
  EXPECT_EQ(peak.BinOf(50.0), -1);
  EXPECT_EQ(dyn.BinOf(100.0), -1);
  EXPECT_EQ(loud.BinOf(-70.1), -1);
  EXPECT_EQ(loud.BinOf(30.0), -1);
}

// A parameter change on the audio thread changes the engine at once; what it changes in the
// window waits for the GUI thread.
TEST(MeterAudioProcessing, ParameterChangesOnTheAudioThreadReachTheWindowOnTheGuiThread)
{
  auto meter = MakeMeter(2);
  IGraphics* gui = meter->GetGUI();
  ASSERT_NE(gui, nullptr);
  ControlGroup* group = gui->CreateControlGroup();
  group->Begin();
  IControl* member = gui->AttachControl(new IControl(Rect(0, 0, 10, 10)));
  group->End();
  meter->GetGroups().dynamicsTargetOptions = group;
  meter->SetParamAndNotify(PlrColorsFollowDrTarget, 0, kParamChangeFromGui);
  ASSERT_TRUE(member->IsHidden());
  meter->DrainGuiQueue();

  std::thread audio([&] {
    meter->SetParamAndNotify(PlrColorsFollowDrTarget, 1, kParamChangeFromHost);
    meter->SetParamAndNotify(EcoTruePeakMode, 1, kParamChangeFromHost);
  });
  audio.join();
  EXPECT_TRUE(member->IsHidden());  // not touched off the GUI thread
  EXPECT_GT(meter->DrainGuiQueue(), 0);
  EXPECT_FALSE(member->IsHidden());
  EXPECT_EQ(meter->DrainGuiQueue(), 0);

  // The automatic layout re-applied by an audio block on another thread.
  std::vector<std::vector<double>> in(6, std::vector<double>(8, 0.0));
  double* p[6];
  for (int c = 0; c < 6; ++c)
    p[c] = in[static_cast<size_t>(c)].data();
  meter->SetChannelBufferCounts(6, 6);
  meter->SetHostLayout(6);
  std::thread block([&] { meter->ProcessAudioBlock(p, nullptr, 8); });
  block.join();
  EXPECT_EQ(meter->GetEngine().layoutId, 3);  // the engine changed at once
  EXPECT_GT(meter->DrainGuiQueue(), 0);       // the window's part was queued
}

}  // namespace
