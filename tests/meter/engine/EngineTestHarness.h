#pragma once
// A small owner and a driver that feeds generated signals through a LoudnessEngine frame by
// frame, as the meter's block processing does in ELAPSED mode.
#include <cstdint>
#include <map>
#include <memory>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "kit/Signals.h"
#include "kit/TestOwner.h"

namespace vtrtest {

// One engine with its owner and recalculation, set up like the meter does.
class EngineRig {
 public:
  EngineRig(double rate, ChannelLayoutId layout, int inputChannels, bool eco = false)
      : engine(std::make_unique<LoudnessEngine>(&owner)) {
    owner.rate = rate;
    engine->AttachRecalculate(&recalc);
    engine->SetSampleRate(rate);
    engine->activeChannels = inputChannels;
    engine->layoutId = layout;
    engine->layoutChannels = ChannelCountForResolvedLayout(layout);
    engine->dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layout));
    engine->SetEcoTruePeak(eco);
    engine->Reset();
  }

  // Feeds frames [from, from + count) of the signal, the position running on.
  void Feed(const Signal& s, size_t from = 0, size_t count = SIZE_MAX) {
    const auto p = s.Pointers();
    const size_t end = count == SIZE_MAX ? s.Frames() : std::min(s.Frames(), from + count);
    PlugMutexLock lock(owner.mutex);
    for (size_t i = from; i < end; ++i) {
      engine->position = position++;
      engine->ProcessFrame(p.data(), static_cast<int>(i));
    }
  }

  TestOwner owner;
  std::unique_ptr<LoudnessEngine> engine;
  // Destroyed first: its worker stops before the engine's histories go away.
  VantrelRecalculate recalc;
  int64_t position = 0;
};

}  // namespace vtrtest
