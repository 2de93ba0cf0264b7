#pragma once
// The standalone program's format class: the plug-in base as a program without a host hosts it.
// A fixed transport, no parameter automation, no offline rendering; MIDI goes to the program's
// MIDI output client, and the main window tells the graphics object through the window-resizing
// flag whether a size came from the window itself.
//
// The operations are defined in this header so that the meter built on this class links without
// the program's own library.
//
// Threads: construction and destruction on the GUI thread; SendMidiMessage on the MIDI input
// thread; the host queries on any thread (they read constants).
#include <cstdint>
#include <vector>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/Timer.h"

// Sends one MIDI message (bytes) through the program's MIDI output client. Implemented by the
// program's MIDI ports; an interface so that the format class needs no MIDI library.
class StandaloneMidiOutput
{
public:
  virtual ~StandaloneMidiOutput() = default;
  virtual void SendMessage(const std::vector<uint8_t>& bytes) = 0;
};

// What the entry point hands to the meter: the MIDI output client (may be null) and the address
// of the settings record's MIDI output channel (0 = all, 1 to 16; may be null).
struct IPlugStandaloneInstanceInfo
{
  StandaloneMidiOutput* midiOutput = nullptr;
  const void* midiOutputChannel = nullptr;
};

class IPlugStandalone : public IPlugBase
{
public:
  using InstanceInfo = IPlugStandaloneInstanceInfo;

  static constexpr int kBlockSize = 1024;
  static constexpr const char* kHostName = "standalone";
  static constexpr int32_t kHostVersion = kPlugPackedVersion;
  // The standalone-only behaviour of the meter (input gain, App-Session) is on in this build.
  static constexpr bool kIsStandaloneProgram = true;
  static constexpr bool kIsCommandLine = false;
  static constexpr int32_t kTimerPeriodMs = 20;

  explicit IPlugStandalone(const InstanceInfo& info = InstanceInfo()) : IPlugBase(kAPIStandalone)
  {
    for (int i = 0; i < NInChannels(); ++i)
      GetInChannel(i)->connected = true;
    for (int i = 0; i < NOutChannels(); ++i)
      GetOutChannel(i)->connected = true;
    if (GetBlockSize() != kBlockSize)
      SetMaxBlockSize(kBlockSize);
    SetHost(HostLookup(kHostName));
    SetHostVersion(kHostVersion);
    mMidiOutput = info.midiOutput;
    mMidiOutputChannel = info.midiOutputChannel;
    SetTimer(Timer::Create([this](Timer&) { TimerHook(); }, kTimerPeriodMs));
  }

  ~IPlugStandalone() override = default;

  // ---- Host notifications: there is no host to tell. ----
  void HostBeginParamEdit(int) override {}
  void HostParamChanged(int, double) override {}
  void HostEndParamEdit(int) override {}
  void HostUpdateDisplay() override {}
  bool IsRenderingOffline() override { return false; }

  // ---- Host transport: none. ----
  int64_t GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  // The outputs are left as they are.
  void GetTimeSig(int&, int&) override {}
  // Tempo 120, every position -1, 4/4, playing, no loop.
  void GetTimeInfo(HostTimeInfo& info) override { info = HostTimeInfo(); }
  // A null record changes nothing.
  void GetTimeInfo(HostTimeInfo* info)
  {
    if (info)
      GetTimeInfo(*info);
  }

  // Calls the resize hook when a graphics object exists; true only while the main window
  // applies a size of its own.
  bool ResizeHostWindow(int width, int height) override
  {
    if (GetGUI())
      ResizeHook(width, height);
    return mWindowResizing;
  }

  // The meter declares no MIDI output: nothing is sent, the echo of incoming MIDI included.
  bool SendMidiMessage(const MidiMessage&) override
  {
    if (!DoesMIDI())
      return false;
    return false;
  }

  // The block's bytes as one message through the MIDI output client; false without a client.
  bool SendSysEx(const SysExBlock& block) override
  {
    if (!mMidiOutput)
      return false;
    if (block.size > 0 && block.data)
      mMidiOutput->SendMessage(std::vector<uint8_t>(block.data, block.data + block.size));
    return true;
  }

  void SetWindowResizing(bool resizing) { mWindowResizing = resizing; }
  bool IsWindowResizing() const { return mWindowResizing; }

private:
  StandaloneMidiOutput* mMidiOutput = nullptr;
  const void* mMidiOutputChannel = nullptr;
  bool mWindowResizing = false;
};
