// MIDI input: the channel filter, short messages only, and the format class's MIDI answers.
#include <gtest/gtest.h>

#include <vector>

#include "app/IPlugStandalone.h"
#include "app/MidiPorts.h"

namespace {

class RecordingMidiPlug : public IPlugStandalone
{
public:
  void ProcessMidiMessage(const MidiMessage& m) override { received.push_back(m); }
  std::vector<MidiMessage> received;
};

// Keeps a copy of each message sent, so the test can count them and check their length.
struct RecordingOutput : StandaloneMidiOutput
{
  void SendMessage(const std::vector<uint8_t>& bytes) override { sent.push_back(bytes); }
  std::vector<std::vector<uint8_t>> sent;
};

}  // namespace

TEST(MidiPorts, TheInputChannelFiltersEveryStatusAndLongMessagesAreIgnored)
{
  struct Case { uint16_t channel; std::vector<unsigned char> bytes; bool passes; };
  // Channel 0 lets every short message through. Any other channel must equal the status byte's low
  // nibble plus 1: 0x92 gives 3 and passes, 0xF8 gives 9 and is dropped.
  const Case cases[] = {
    {0, {0x90, 60, 100}, true},
    {0, {0xF8}, true},
    {3, {0x92, 60, 100}, true},   // channel 3
    {3, {0x93, 60, 100}, false},  // channel 4
    {3, {0xF2, 1, 2}, true},      // a system message with the low nibble 2 passes too
    {3, {0xF8}, false},
    {0, {}, false},
    {0, {0xF0, 1, 2, 0xF7}, false},  // more than three bytes
  };
  for (const Case& c : cases)
  {
    RecordingMidiPlug plug;
    AppState state;
    state.midiInputChannel = c.channel;
    MidiPorts::Deliver(&plug, state, c.bytes);
    // Must stop the test on a mismatch, since the checks below index received[0].
    ASSERT_EQ(plug.received.size(), c.passes ? 1u : 0u) << "channel " << c.channel;
    if (c.passes)
    {
      EXPECT_EQ(plug.received[0].offset, 0);
      EXPECT_EQ(plug.received[0].status, c.bytes[0]);
      // Data bytes the message lacks arrive as 0, as for the lone 0xF8.
      EXPECT_EQ(plug.received[0].data1, c.bytes.size() > 1 ? c.bytes[1] : 0);
      EXPECT_EQ(plug.received[0].data2, c.bytes.size() > 2 ? c.bytes[2] : 0);
    }
  }
}

TEST(IPlugStandalone, AnswersAsAProgramWithoutAHost)
{
  RecordingOutput out;
  IPlugStandaloneInstanceInfo info;
  info.midiOutput = &out;
  IPlugStandalone plug(info);
  EXPECT_EQ(plug.GetHost(), 24);
  EXPECT_EQ(plug.GetAPI(), 5);
  EXPECT_EQ(plug.GetHostVersion(), 0x0002050F);
  EXPECT_EQ(plug.GetTempo(), 120.0);
  EXPECT_FALSE(plug.IsRenderingOffline());
  HostTimeInfo t;
  // A value unlike the expected 120, to show that GetTimeInfo overwrites what the caller had.
  t.tempo = 90;
  plug.GetTimeInfo(t);
  EXPECT_EQ(t.tempo, 120.0);
  EXPECT_EQ(t.samplePos, -1.0);
  EXPECT_EQ(t.numerator, 4);
  plug.GetTimeInfo(static_cast<HostTimeInfo*>(nullptr));  // a null record changes nothing
  // The answer follows the flag set by SetWindowResizing, which starts off.
  EXPECT_FALSE(plug.ResizeHostWindow(800, 600));
  plug.SetWindowResizing(true);
  EXPECT_TRUE(plug.ResizeHostWindow(800, 600));
  // Short messages are refused even with an output attached; only SysEx reaches it.
  EXPECT_FALSE(plug.SendMidiMessage(MidiMessage{0, 0x90, 60, 100}));
  const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
  EXPECT_TRUE(plug.SendSysEx(SysExBlock{0, sysex, 3}));
  // An empty block counts as success but sends nothing, so the output holds just the one message
  // before it.
  EXPECT_TRUE(plug.SendSysEx(SysExBlock{0, sysex, 0}));
  ASSERT_EQ(out.sent.size(), 1u);
  EXPECT_EQ(out.sent[0].size(), 3u);
  // Without an output the same block that succeeded above is reported as not sent.
  IPlugStandalone withoutOutput;
  EXPECT_FALSE(withoutOutput.SendSysEx(SysExBlock{0, sysex, 3}));
}
