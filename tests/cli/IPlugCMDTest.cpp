// The command-line format class: its host identity, transport answers and channel set-up.
#include <gtest/gtest.h>

#include "WDL/IPlug/util/Timer.h"
#include "cli/IPlugCMD.h"

namespace {

TEST(IPlugCMD, AnswersAsAHostThatSuppliesNothing)
{
  IPlugCMD plug;
  EXPECT_EQ(plug.GetAPI(), kAPIStandalone);
  EXPECT_EQ(plug.GetHost(), kHostUnknown);
  EXPECT_EQ(plug.GetHostVersion(), 0x0002050F);
  EXPECT_EQ(plug.GetSamplePos(), 0);
  EXPECT_DOUBLE_EQ(plug.GetTempo(), 120.0);
  // Both start at 0, so the 4/4 below can only come from GetTimeSig writing them.
  int num = 0, den = 0;
  plug.GetTimeSig(num, den);
  EXPECT_EQ(num, 4);
  EXPECT_EQ(den, 4);

  // The four fields set here hold values that differ from the expected ones, which proves that
  // GetTimeInfo overwrites the caller's struct. A tempo left at 90 or a loop flag left at 1 would
  // fail below.
  HostTimeInfo info;
  info.tempo = 90.0;
  info.samplePos = 5.0;
  info.transportIsRunning = 0;
  info.transportLoopEnabled = 1;
  plug.GetTimeInfo(info);
  EXPECT_DOUBLE_EQ(info.tempo, 120.0);
  EXPECT_DOUBLE_EQ(info.samplePos, -1.0);
  EXPECT_DOUBLE_EQ(info.ppqPos, -1.0);
  EXPECT_DOUBLE_EQ(info.lastBar, -1.0);
  EXPECT_DOUBLE_EQ(info.cycleStart, -1.0);
  EXPECT_DOUBLE_EQ(info.cycleEnd, -1.0);
  EXPECT_EQ(info.transportIsRunning, 1);
  EXPECT_EQ(info.transportLoopEnabled, 0);

  EXPECT_FALSE(plug.ResizeHostWindow(800, 600));
  EXPECT_FALSE(plug.SendMidiMessage(MidiMessage()));
  EXPECT_FALSE(plug.SendSysEx(SysExBlock()));
}

TEST(IPlugCMD, ConnectsEveryChannelForBlocksOf1024)
{
  IPlugCMD plug;
  EXPECT_EQ(plug.GetBlockSize(), 1024);
  // Stops the test when there are no inputs, because the loop over them would then pass without
  // checking a channel.
  ASSERT_GT(plug.NInChannels(), 0);
  for (int i = 0; i < plug.NInChannels(); ++i)
  {
    EXPECT_TRUE(plug.IsInChannelConnected(i));
    // Each input's scratch buffer must hold one whole block, hence the same 1024 as the block size
    // above.
    EXPECT_EQ(plug.GetInChannel(i)->scratch.size(), 1024u);
  }
  for (int i = 0; i < plug.NOutChannels(); ++i)
    EXPECT_TRUE(plug.IsOutChannelConnected(i));
  // Its framework timer exists but only fires in a framework loop, which the tool never runs.
  ASSERT_NE(plug.GetTimer(), nullptr);
}

}  // namespace
