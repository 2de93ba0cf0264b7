// The meter's saved state as a host hands it back, read through the meter object: the record
// (graph block included) applied to the meter, the A/B tail and the parameter block. Nothing
// may crash, hang or allocate beyond what a real measurement can hold. (fuzz_state_chunk reads
// the record alone, many times faster.)
#include <cstdint>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "FuzzMeter.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::LeakCheckAtExitOnly(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Vantrel_Loudness_Meter& meter = fuzzsupport::MeasuringMeter();
  if (size > size_t(StateChunk::kMaxSize)) return 0;
  // The input is read where it lies, as the project loader reads a mapped file.
  StateChunk chunk;
  chunk.View(data, static_cast<int>(size));
  meter.LoadState(chunk, 0);
  fuzzsupport::TickGuiEvery(meter, 256);
  return 0;
}
