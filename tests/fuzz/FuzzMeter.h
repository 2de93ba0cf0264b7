#pragma once
// The one meter a fuzz target that reads through the meter object keeps for the whole process:
// made in the fuzz home, at 48 kHz, ready to measure.
#include <memory>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "FuzzSupport.h"

namespace fuzzsupport {

inline Vantrel_Loudness_Meter& MeasuringMeter() {
  FuzzHome();
  static std::unique_ptr<Vantrel_Loudness_Meter> meter = [] {
    auto m = std::make_unique<Vantrel_Loudness_Meter>();
    m->SetSampleRate(48000.0);
    m->ResetDsp();
    return m;
  }();
  return *meter;
}

// A window's timer ticks between a host's state loads and ends what they started. Without it
// the meter's GUI keeps every slide and animation the inputs start, and each later input walks
// all of them: the run slows down the longer it goes. One timer tick (no window is open:
// nothing is painted) every `inputs` inputs; call after each input.
inline void TickGuiEvery(Vantrel_Loudness_Meter& meter, unsigned inputs) {
  static unsigned count = 0;
  if (++count % inputs != 0) return;
  if (auto* gui = dynamic_cast<IGraphicsHeadless*>(meter.GetGUI())) gui->Tick();
}

}  // namespace fuzzsupport
