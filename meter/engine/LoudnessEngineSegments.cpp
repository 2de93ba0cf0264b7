// Integration segments of the loudness engine, and the measurement reset that the audio thread
// may run (it must never wait for the recalculation worker).
#include <algorithm>

#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

void LoudnessEngine::StartIntegrationSegment() {
  segment.integratedSum = 0.0;
  segment.integratedCount = 0.0;
  segment.rangeSum = 0.0;
  segment.rangeCount = 0.0;
  segment.start = std::max<int64_t>(position, 0);
  segment.restart = true;
  segment.blocks = 0;
}

void LoudnessEngine::UpdateIntegrationSegment(uint64_t ticksBefore) {
  if (ticks100 == ticksBefore || paused != 0) return;
  const int64_t i = index100;
  if (i < 0) return;
  // The block just written: its momentary power counts once the 400 ms window is full (the
  // engine records an unfilled window as the power fill), its short-term power from the first
  // whole 3 s window, as the loudness range takes it.
  if (i < momentaryPowerHistory.Length()) {
    const double p400 = momentaryPowerHistory.At(i);
    if (p400 >= kAbsoluteGatePower) {
      segment.integratedSum += p400;
      segment.integratedCount += 1.0;
    }
  }
  if (shortTermWindow.fill >= shortTermWindow.length && i < shortTermPowerHistory.Length()) {
    const double p3 = shortTermPowerHistory.At(i);
    if (p3 >= kAbsoluteGatePower) {
      segment.rangeSum += p3;
      segment.rangeCount += 1.0;
    }
  }
  ++segment.blocks;
  segment.restart = false;
}

void LoudnessEngine::ResetWithoutWaiting() {
  PlugMutexLock lock;
  if (meter) lock.Acquire(meter->GetPlugMutex());
  if (VantrelRecalculate* r = recalculation) {
    // Every computation requested so far is cancelled without waiting: a queued one ends as it
    // starts, a running one stops at its next check, and neither stores anything (storing
    // requires the generation it began with). A running one may still read the histories
    // emptied below: their storage never moves and its reads are atomic, so that is safe, and
    // what it read is discarded. The reset after it clears the selection and cancels again
    // once the histories are empty.
    r->CancelWithoutWaiting();
    if (r->HasSelection()) r->ClearSelection();
  }
  ClearMeasurement();
  StartIntegrationSegment();
  timeCodeSamples = 0;
}
