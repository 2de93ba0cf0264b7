// The host transport tracker: starts, jumps and loops of a scripted host, the tolerance, the
// per-mode reactions, and what the meter's FeedMeter does with them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cli/IPlugCMD.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"

namespace {

// Literal positions in the tests are worked out for this rate: 24000 samples make a quarter at 120
// BPM, 240000 make five seconds. Changing it means recalculating them all.
constexpr double kRate = 48000.0;
constexpr int64_t kBlock = 512;

// A host whose transport the test writes before each block.
class ScriptedHost : public IPlugCMD
{
public:
  ScriptedHost() { SetSampleRate(kRate); }
  // The tracker gets only a frame count in Update and holds a pointer to this host, so a test must
  // fill `info` before the call for the block to see it.
  void GetTimeInfo(HostTimeInfo& out) override { out = info; }
  HostId GetHost() override { return host; }
  HostTimeInfo info;
  HostId host = kHostUnknown;
};

// Puts ppqPos on a grid of 24000 samples per quarter, which is 120 BPM at kRate, so sample 96000
// becomes quarter 4. Cycle points, loop flag and tempo keep the HostTimeInfo defaults unless the
// test sets them afterwards.
HostTimeInfo Playing(double samplePos, bool running = true)
{
  HostTimeInfo t;
  t.samplePos = samplePos;
  t.ppqPos = samplePos / 24000.0;
  t.transportIsRunning = running ? 1 : 0;
  return t;
}

// A fixed wall clock.
int32_t gClock = 36000;
// Installed as the tracker's timeOfDay pointer, so a test moves the time of day by writing gClock
// instead of waiting. The variable is shared by the whole file, so set it before anything that
// reads the clock.
int32_t FixedClock() { return gClock; }

struct TrackerRig
{
  explicit TrackerRig(int mode, bool autoReset = true) : tracker(&host)
  {
    // Mode and autoReset are written straight into the tracker, with no parameter notification, so
    // these tests see the tracker's own decisions without the meter's reactions to a mode change.
    tracker.mode = mode;
    tracker.autoReset = autoReset ? 1 : 0;
    tracker.timeOfDay = &FixedClock;
  }
  void Block(const HostTimeInfo& t, int64_t frames = kBlock)
  {
    host.info = t;
    tracker.Update(frames);
  }
  // Must stay declared above `tracker`: the tracker is built with the address of this member, and
  // this order constructs the host first and destroys it last.
  ScriptedHost host;
  HostTransportTracker tracker;
};

TEST(HostTransportTracker, StartsInContinuousModeWithNothingSupplied)
{
  ScriptedHost host;
  HostTransportTracker t(&host);
  EXPECT_EQ(t.mode, kHistogramContinuous);
  EXPECT_EQ(t.position, 0);
  EXPECT_DOUBLE_EQ(t.hostTime.tempo, 120.0);
  EXPECT_DOUBLE_EQ(t.hostTime.samplePos, -1.0);
  EXPECT_EQ(t.hostTime.transportIsRunning, 1);
  EXPECT_EQ(t.playing, 0);
  EXPECT_EQ(t.resetPending, 0);
}

TEST(HostTransportTracker, HostThatSuppliesNothingAlwaysPlaysAndNeverJumps)
{
  TrackerRig rig(kHistogramElapsed);
  for (int i = 0; i < 5; ++i)
  {
    // A default HostTimeInfo stands for a host that fills in nothing. The block must count as
    // playing even though no transport state arrives.
    rig.Block(HostTimeInfo());
    EXPECT_EQ(rig.tracker.playing, 1);
    EXPECT_EQ(rig.tracker.jumped, 0);
    EXPECT_TRUE(rig.tracker.HostSuppliedNothing());
  }
}

TEST(HostTransportTracker, ElapsedWithAutoResetResetsWhenTheHostStarts)
{
  TrackerRig rig(kHistogramElapsed);
  rig.Block(Playing(0, false));
  EXPECT_EQ(rig.tracker.resetPending, 0);
  // The position is 0 in both blocks, so only the change of the running flag can raise the reset.
  // The stopped block before it is what makes this one a start.
  rig.Block(Playing(0, true));
  EXPECT_EQ(rig.tracker.resetPending, 1);
  EXPECT_TRUE(rig.tracker.JustStarted());
  // RestartClock takes the pending reset back. The running block after it shows that a start is
  // reported once and not on each block that plays.
  rig.tracker.RestartClock();
  EXPECT_EQ(rig.tracker.resetPending, 0);
  rig.Block(Playing(kBlock, true));
  EXPECT_EQ(rig.tracker.resetPending, 0);
}

TEST(HostTransportTracker, ElapsedLoopsResetOnlyWithResetOnLoop)
{
  // Cycle from quarter 4 (96000 samples at 120 BPM) to quarter 8 (192000).
  auto loopRig = [](bool resetOnLoop) {
    // Kept on the heap because the tracker points at the host inside the same rig; copying or
    // moving the rig out of the lambda would leave that pointer on the old object.
    auto rig = std::make_unique<TrackerRig>(kHistogramElapsed);
    rig->host.GetParam(ParameterIndex::ResetOnTransportLoop)->Set(resetOnLoop ? 1 : 0);
    HostTimeInfo before = Playing(192000 - kBlock);
    before.cycleStart = 4;
    before.cycleEnd = 8;
    before.transportLoopEnabled = 1;
    rig->Block(before);
    rig->Block(before);  // playing for a while
    // Clears what the start of playback may have raised, so a flag seen later can only come from
    // the loop. The 5000 is a marker: it survives when loops do not reset and becomes 0 when they
    // do.
    rig->tracker.resetPending = 0;
    rig->tracker.position = 5000;
    HostTimeInfo after = before;
    after.samplePos = 96000;
    rig->Block(after);
    return rig;
  };
  auto off = loopRig(false);
  EXPECT_EQ(off->tracker.loop, 1);
  EXPECT_EQ(off->tracker.resetPending, 0);
  EXPECT_EQ(off->tracker.newSegment, 0);
  EXPECT_EQ(off->tracker.position, 5000);

  auto on = loopRig(true);
  EXPECT_EQ(on->tracker.loop, 1);
  EXPECT_EQ(on->tracker.resetPending, 1);
  EXPECT_EQ(on->tracker.newSegment, 1);
  EXPECT_EQ(on->tracker.position, 0);
}

TEST(HostTransportTracker, ElapsedWithoutAutoResetNeverResets)
{
  TrackerRig rig(kHistogramElapsed, false);
  rig.Block(Playing(0, false));
  rig.Block(Playing(0, true));
  // Without auto reset even a leap of this size leaves `jumped` at 0 in ELAPSED mode, so neither a
  // reset nor a new segment follows.
  rig.Block(Playing(500000, true));  // a jump
  EXPECT_EQ(rig.tracker.jumped, 0);
  EXPECT_EQ(rig.tracker.resetPending, 0);
  EXPECT_EQ(rig.tracker.newSegment, 0);
}

TEST(HostTransportTracker, TimeCodeJumpToleranceAndSadieExtraSecond)
{
  struct Case
  {
    HostId host;
    int64_t jump;
    bool jumped;
  } cases[] = {
      {kHostUnknown, 10000, true},
      {kHostUnknown, 8000, false},
      {kHostUnknown, -10000, true},
      {kHostUnknown, 8192, false},   // the tolerance itself is no jump
      {kHostUnknown, 8193, true},
      {kHostSADiE, 10000, false},    // one more second of samples
      {kHostSADiE, 8192 + 48000 + 1, true},
  };
  for (const Case& c : cases)
  {
    TrackerRig rig(kHistogramTimeCode);
    rig.host.host = c.host;
    rig.Block(Playing(100000));
    rig.Block(Playing(100000 + kBlock));
    rig.tracker.resetPending = 0;
    // The jump is counted from the previous block's start at 100512, not from its end. A step of
    // 8192 to 108704 is still accepted, while 8193 to 108705 is a jump. For SADiE the limit is
    // 8192 + 48000 = 56192.
    rig.Block(Playing(100000 + kBlock + c.jump));
    EXPECT_EQ(rig.tracker.jumped != 0, c.jumped) << "host " << c.host << " jump " << c.jump;
    EXPECT_EQ(rig.tracker.newSegment != 0, c.jumped);
    EXPECT_EQ(rig.tracker.resetPending != 0, c.jumped);
    if (c.jumped)
    {
      EXPECT_EQ(rig.tracker.position, 100000 + kBlock + c.jump);
    }
  }
}

TEST(HostTransportTracker, TempoChangeSuppressesAJump)
{
  TrackerRig rig(kHistogramTimeCode);
  rig.Block(Playing(0));
  rig.Block(Playing(kBlock));
  HostTimeInfo t = Playing(200000);
  // The step to 200000 is far beyond the 8192 tolerance, so the changed tempo is the only thing
  // that keeps it from counting as a jump.
  t.tempo = 100.0;
  rig.tracker.resetPending = 0;
  rig.Block(t);
  EXPECT_EQ(rig.tracker.jumped, 0);
  EXPECT_EQ(rig.tracker.resetPending, 0);
}

TEST(HostTransportTracker, TimeCodeSyncWhilePausedFollowsTheHostPosition)
{
  TrackerRig rig(kHistogramTimeCode, false);
  rig.Block(Playing(1000, false));
  EXPECT_EQ(rig.tracker.position, 0);  // stopped, no sync: the position stays
  rig.host.GetParam(ParameterIndex::SyncPlayheadWhenPaused)->Set(1);
  // The last value lies before the one preceding it, which shows that the position follows the
  // host backwards too and does not only advance.
  for (double pos : {2000.0, 50000.0, 40000.0})
  {
    rig.Block(Playing(pos, false));
    EXPECT_EQ(rig.tracker.position, static_cast<int64_t>(pos));
  }
  // A negative host position gives 0.
  rig.Block(Playing(-300.0, false));
  EXPECT_EQ(rig.tracker.position, 0);
}

TEST(HostTransportTracker, SystemTimeStartsAtTheSecondsSinceTheClockRestart)
{
  TrackerRig rig(kHistogramSystemTime);
  gClock = 10 * 3600;  // 10:00:00
  // The reference time is taken here, so gClock has to be set first. At the start of playback
  // 36005 - 36000 gives 5 seconds, and the position becomes 240000 samples.
  rig.tracker.RestartClock();
  EXPECT_EQ(rig.tracker.startTimeOfDay, 36000);
  rig.Block(Playing(0, false));
  gClock = 10 * 3600 + 5;  // 10:00:05
  rig.Block(Playing(0, true));
  EXPECT_EQ(rig.tracker.secondsSinceStart, 5);
  EXPECT_EQ(rig.tracker.position, 5 * 48000);
  EXPECT_EQ(rig.tracker.resetPending, 1);
}

TEST(HostTransportTracker, ContinuousClearsEveryFlag)
{
  TrackerRig rig(kHistogramContinuous);
  rig.Block(Playing(0));
  rig.Block(Playing(900000));
  EXPECT_EQ(rig.tracker.jumped, 0);
  EXPECT_EQ(rig.tracker.loop, 0);
  EXPECT_EQ(rig.tracker.newSegment, 0);
  EXPECT_EQ(rig.tracker.resetPending, 0);
}

TEST(HostTransportTracker, LocalTimeOfDayIsWithinADay)
{
  const int32_t t = LocalTimeOfDaySeconds();
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 86400);
}

// ---- Through the meter ----

class ScriptedMeter : public Vantrel_Loudness_Meter
{
public:
  void GetTimeInfo(HostTimeInfo& out) override { out = info; }
  // A plug-in in a host the meter recognises and does not list: the histogram-mode host
  // default leaves the mode the test chose alone.
  int GetAPI() override { return kAPIVST3; }
  HostId GetHost() override { return kHostReaper; }
  HostTimeInfo info;
};

struct MeterRig
{
  explicit MeterRig(int mode)
  {
    meter.SetChannelBufferCounts(2, 2);
    meter.SetHostLayout(2);
    meter.SetSampleRate(kRate);
    meter.ResetDsp();
    // Goes through the notification, unlike TrackerRig, so the meter carries out its own reactions
    // to the mode change. Channel counts, layout and rate are in place by then.
    meter.SetParamAndNotify(ParameterIndex::HistogramMode, mode, kParamChangeFromGui);
    left.assign(kBlock, 0.1);
    right.assign(kBlock, 0.1);
  }
  void Block(const HostTimeInfo& t)
  {
    meter.info = t;
    double* in[2] = {left.data(), right.data()};
    meter.ProcessAudioBlock(in, nullptr, static_cast<int>(kBlock));
  }
  ScriptedMeter meter;
  std::vector<double> left, right;
};

TEST(HostTransportTrackerInMeter, ElapsedAutoResetStartsTheMeasurementAtTheFirstPlayedSample)
{
  MeterRig rig(kHistogramElapsed);
  rig.Block(Playing(0, false));
  EXPECT_EQ(rig.meter.GetTransport().position, 0);  // stopped: nothing measured
  // Switched off beforehand so that the 1 found after the block proves that the start turned it on
  // again.
  rig.meter.GetParam(ParameterIndex::GraphFollowsInput)->Set(0);
  rig.Block(Playing(0, true));
  EXPECT_EQ(rig.meter.GetTransport().resetPending, 0);
  // The reset is carried out within the block that starts playback and before its samples are
  // counted, so the whole block remains: 512, with nothing left pending.
  EXPECT_EQ(rig.meter.GetTransport().position, kBlock);
  EXPECT_EQ(rig.meter.GetParam(ParameterIndex::GraphFollowsInput)->Int(), 1);
  rig.Block(Playing(kBlock, true));
  EXPECT_EQ(rig.meter.GetTransport().position, 2 * kBlock);
}

TEST(HostTransportTrackerInMeter, ElapsedWithoutAutoResetKeepsCountingPlayedSamples)
{
  MeterRig rig(kHistogramElapsed);
  rig.meter.SetParamAndNotify(ParameterIndex::AutoReset, 0, kParamChangeFromGui);
  rig.Block(Playing(0, true));
  rig.Block(Playing(kBlock, true));
  rig.Block(Playing(900000, true));  // jump
  rig.Block(Playing(900000, false)); // stop
  rig.Block(Playing(0, true));       // start again
  // Four of the five blocks ran. The jump, the stop and the return to 0 neither add nor remove
  // samples, which leaves 2048.
  EXPECT_EQ(rig.meter.GetTransport().position, 4 * kBlock);
}

TEST(HostTransportTrackerInMeter, TimeCodeHistoryIndexFollowsTheStoppedHost)
{
  MeterRig rig(kHistogramTimeCode);
  rig.meter.SetParamAndNotify(ParameterIndex::SyncPlayheadWhenPaused, 1, kParamChangeFromGui);
  rig.Block(Playing(48000.0 * 7, false));
  EXPECT_EQ(rig.meter.GetTransport().position, 48000 * 7);
  // The index counts hundredths of a second: 336000 samples are 7 s, hence 700.
  EXPECT_EQ(rig.meter.GetEngine().index10, 700);
  EXPECT_EQ(rig.meter.GetEngine().position, 48000 * 7);
  EXPECT_NEAR(rig.meter.GetParam(ParameterIndex::ElapsedSeconds)->Value(), 7.0, 1e-9);
}

// ---- Integration segments and the time-code sample count ----

// A 997 Hz sine of 0.1 peak on both channels: -20.0 LUFS.
struct ToneRig : MeterRig
{
  using MeterRig::MeterRig;
  // Plays `seconds` from host sample position `from` (transport running).
  void Play(double from, double seconds)
  {
    // Only whole blocks are played: 10 s is 480000 samples, or 937.5 blocks, so 937 are fed.
    const int64_t blocks = static_cast<int64_t>(seconds * kRate) / kBlock;
    for (int64_t b = 0; b < blocks; ++b)
    {
      for (int64_t i = 0; i < kBlock; ++i, ++phase)
        left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
            0.1 * std::sin(2.0 * 3.14159265358979323846 * 997.0 * static_cast<double>(phase) / kRate);
      Block(Playing(from + static_cast<double>(b * kBlock), true));
    }
  }
  // Runs on across calls to Play, so the tone stays continuous when the transport jumps and the
  // signal itself gives no click to measure.
  int64_t phase = 0;
};

TEST(IntegrationSegmentInMeter, TimeCodeJumpBeginsASegmentAndKeepsTheMeasurement)
{
  ToneRig rig(kHistogramTimeCode);  // TIME CODE: auto reset off, so a jump does not reset
  const LoudnessEngine& e = rig.meter.GetEngine();
  rig.Play(0.0, 10.0);
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -20.0, 0.05);
  const double countBefore = e.integratedCount;
  ASSERT_GT(countBefore, 90.0);
  EXPECT_EQ(e.segment.start, 0);  // the reset of the mode change began the first segment
  EXPECT_GT(e.segment.integratedCount, 90.0);

  // A jump to one minute: the segment begins there with its restart flag up.
  const double jump = 60.0 * kRate;
  // A single block, about 10.7 ms, shows the segment just after the jump, before any loudness
  // block has been added to it.
  rig.Play(jump, static_cast<double>(kBlock) / kRate);
  EXPECT_EQ(e.segment.start, static_cast<int64_t>(jump));
  EXPECT_TRUE(e.segment.restart);
  EXPECT_EQ(e.segment.blocks, 0u);
  EXPECT_DOUBLE_EQ(e.segment.integratedSum, 0.0);
  EXPECT_DOUBLE_EQ(e.segment.rangeCount, 0.0);

  // Ten more seconds: the segment counts only its own blocks, the measurement all of them.
  rig.Play(jump + kBlock, 10.0);
  EXPECT_FALSE(e.segment.restart);
  EXPECT_GT(e.segment.blocks, 95u);
  EXPECT_LE(e.segment.blocks, 101u);
  ASSERT_GT(e.segment.integratedCount, 85.0);
  EXPECT_LT(e.segment.integratedCount, 101.0);
  // The sum divided by the count is a mean power that already carries the loudness offset, so 10
  // log10 gives LUFS directly.
  EXPECT_NEAR(10.0 * std::log10(e.segment.integratedSum / e.segment.integratedCount), -20.0, 0.05);
  EXPECT_GT(e.segment.rangeCount, 60.0);
  EXPECT_GT(e.integratedCount, countBefore + 85.0);
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -20.0, 0.05);
}

TEST(IntegrationSegmentInMeter, ElapsedLoopWithResetOnLoopBeginsASegmentAtZero)
{
  ToneRig rig(kHistogramElapsed);
  rig.meter.SetParamAndNotify(ParameterIndex::ResetOnTransportLoop, 1, kParamChangeFromGui);
  // Cycle from quarter 4 (96000 samples at 120 BPM) to quarter 8 (192000).
  auto looping = [](double pos) {
    HostTimeInfo t = Playing(pos, true);
    t.cycleStart = 4.0;
    t.cycleEnd = 8.0;
    t.transportLoopEnabled = 1;
    return t;
  };
  // Only blocks that fit the cycle are played: 187 of them, 95744 samples, the last starting at
  // 191232.
  for (double pos = 96000.0; pos + kBlock <= 192000.0; pos += kBlock)
    rig.Block(looping(pos));
  const int64_t before = rig.meter.GetTransport().position;
  ASSERT_GT(before, 90000);
  rig.Block(looping(96000.0));  // back to the cycle start
  EXPECT_EQ(rig.meter.GetTransport().position, kBlock);
  EXPECT_EQ(rig.meter.GetEngine().segment.start, 0);
  EXPECT_TRUE(rig.meter.GetEngine().segment.restart);
}

TEST(IntegrationSegmentInMeter, SystemTimeFramesCarryTheTimeCodeSampleCount)
{
  ToneRig rig(kHistogramSystemTime);
  HostTransportTracker& t = rig.meter.GetTransport();
  // The fixed clock must be in place before ResetMeasurements, which takes the reference time;
  // otherwise the five seconds would be counted from the real time of day.
  t.timeOfDay = &FixedClock;
  gClock = 10 * 3600;  // 10:00:00
  rig.meter.ResetMeasurements();
  rig.Block(Playing(0, false));
  EXPECT_EQ(rig.meter.GetEngine().timeCodeSamples, 0);
  gClock = 10 * 3600 + 5;  // the transport starts at 10:00:05
  rig.Play(0.0, 0.1);
  EXPECT_EQ(t.secondsSinceStart, 5);
  // Nine blocks have been played, yet the value is exactly 240000: it holds the offset at which
  // playback started and does not grow with the samples.
  EXPECT_EQ(rig.meter.GetEngine().timeCodeSamples, 5 * 48000);
  // A measurement reset clears it until the next measured frame.
  rig.meter.ResetMeasurements();
  EXPECT_EQ(rig.meter.GetEngine().timeCodeSamples, 0);
  gClock = 36000;
}

}  // namespace
