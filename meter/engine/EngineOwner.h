#pragma once
// What the loudness engine needs of the plug-in object that owns it: the plug lock, the
// automatic channel layout and the parameters that a reset writes. The meter object implements
// it; tests and benchmarks drive the engine with small owners of their own.
#include <cstdint>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/engine/ChannelLayouts.h"

// Parameters that LoudnessEngine::Reset writes through its owner.
enum EngineOwnerParam : int32_t {
  kEngineParamSampleRate = 145,
  kEngineParamTimeCodeOffset = 146,
  kEngineParamSelectionStart = 149,
  kEngineParamSelectionEnd = 150,
};

class EngineOwner {
 public:
  virtual ~EngineOwner() = default;

  // The owner's plug lock (re-entrant). Any thread.
  virtual PlugMutex& GetPlugMutex() = 0;

  // The owner's current sample rate in Hz. Any thread.
  virtual double GetSampleRate() const = 0;

  // Sets a parameter's value as IParam::Set does (no host notification). Called by
  // LoudnessEngine::Reset with the plug lock held.
  virtual void SetParameterValue(int32_t index, double value) = 0;

  // The layout id of the host's channel arrangement, or -1 for none (then STEREO applies).
  // The plain plug-in base answers -1. Any thread.
  virtual int32_t AutoLayoutId(int32_t hostLayoutValue) { return -1; }

  // The host layout value that AutoLayoutId interprets. Any thread.
  virtual int32_t GetHostLayoutValue() const { return 0; }

  // Returns id, or for 1000 (automatic) the layout of AutoLayoutId(host layout value), its -1
  // meaning STEREO. Any thread.
  ChannelLayoutId ResolveChannelLayout(ChannelLayoutId id) {
    if (id != kChannelLayoutAutomatic) return id;
    return LayoutFromAutoLayoutResult(AutoLayoutId(GetHostLayoutValue()));
  }
};
