#pragma once
// The command-line format class: the plug-in base as the vtr2 tool hosts it. It is the twin of
// the standalone program's format class without audio devices and MIDI: no host, no window,
// no transport. The tool runs no message loop, so its framework timer never fires.
//
// The operations are defined here, in the header, so that every library that builds the meter
// on this format class (the meter core and its tests as well as the tool) links without the
// command-line library.
//
// Threads: construction and destruction on the constructing thread; the host queries may be
// called from any thread and never allocate.
#include <cstdint>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/Timer.h"

// The instance information a deliverable hands to its meter; the command line has none.
struct IPlugInstanceInfo
{
};

class IPlugCMD : public IPlugBase
{
public:
  using InstanceInfo = IPlugInstanceInfo;

  // The block size every channel buffer is prepared for.
  static constexpr int kBlockSize = 1024;
  // The host name the tool identifies itself with (no known host: id 0).
  static constexpr const char* kHostName = "cmd";
  // The program's own packed version, stored as the host version (2.5.15).
  static constexpr int32_t kHostVersion = kPlugPackedVersion;
  // The standalone-only behaviour of the meter (input gain, App-Session) is off in this build.
  static constexpr bool kIsStandaloneProgram = false;
  // This is the command-line tool's format class.
  static constexpr bool kIsCommandLine = true;
  // Period of the framework timer in milliseconds.
  static constexpr int32_t kTimerPeriodMs = 20;

  // Builds the plug-in base (kPlugParamCount parameters, API id 5), marks every channel record
  // connected, prepares the channel buffers for 1024 frames, identifies the host ("cmd": 0, host
  // version 0x0002050F) and creates a 20 ms framework timer that calls OnIdle. Constructing
  // thread.
  explicit IPlugCMD(const InstanceInfo& = InstanceInfo()) : IPlugBase(kAPIStandalone)
  {
    for (int i = 0; i < NInChannels(); ++i)
      GetInChannel(i)->connected = true;
    for (int i = 0; i < NOutChannels(); ++i)
      GetOutChannel(i)->connected = true;
    if (GetBlockSize() != kBlockSize)
      SetMaxBlockSize(kBlockSize);
    SetHost(HostLookup(kHostName));
    SetHostVersion(kHostVersion);
    SetTimer(Timer::Create([this](Timer&) { OnIdle(); }, kTimerPeriodMs));
  }

  ~IPlugCMD() override = default;

  // ---- Host notifications: the tool has no host to tell. ----
  void HostBeginParamEdit(int) override {}
  void HostParamChanged(int, double) override {}
  void HostEndParamEdit(int) override {}
  void HostUpdateDisplay() override {}

  // ---- Host transport: none; every sample counts as played. ----
  // Returns 0.
  int64_t GetSamplePos() override { return 0; }
  // Returns 120.
  double GetTempo() override { return 120.0; }
  // 4/4.
  void GetTimeSig(int& numerator, int& denominator) override
  {
    numerator = 4;
    denominator = 4;
  }
  // The record of a host that supplies nothing: tempo 120, every position -1, 4/4, playing,
  // no cycle.
  void GetTimeInfo(HostTimeInfo& info) override { info = HostTimeInfo(); }
  // Returns 0 (no known host).
  HostId GetHost() override { return kHostUnknown; }
  // Returns 5.
  int GetAPI() override { return kAPIStandalone; }
  // Calls the resize hook when a graphics object exists; returns false (there is no host
  // window).
  bool ResizeHostWindow(int width, int height) override
  {
    if (GetGUI())
      ResizeHook(width, height);
    return false;
  }
  // No MIDI output.
  bool SendMidiMessage(const MidiMessage&) override { return false; }
  bool SendSysEx(const SysExBlock&) override { return false; }
};
