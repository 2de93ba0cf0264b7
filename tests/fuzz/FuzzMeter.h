#pragma once
// The one meter a fuzz target that reads through the meter object keeps for the whole process:
// made in the fuzz home, at 48 kHz, ready to measure.
#include <memory>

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

}  // namespace fuzzsupport
