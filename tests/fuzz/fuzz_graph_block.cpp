// The graph block of a saved state, read by the serializer into a real engine: the first byte
// picks the layout (the version and whether the block is packed), the rest is the block.
#include <cstdint>
#include <memory>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/engine/LoudnessEngine.h"
#include "FuzzMeter.h"

namespace {
// The versions whose layouts differ.
constexpr int32_t kVersions[] = {20000, 20203, 20204, 20400, 20502, 20503, 20506, 20507, 20515};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::LeakCheckAtExitOnly(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > size_t(StateChunk::kMaxSize)) return 0;
  Vantrel_Loudness_Meter& meter = fuzzsupport::MeasuringMeter();
  LoudnessEngine& engine = meter.GetEngine();
  const int32_t version = kVersions[(data[0] & 0x7F) % (sizeof(kVersions) / sizeof(kVersions[0]))];
  const bool packed = (data[0] & 0x80) != 0;
  StateChunk chunk;
  if (size > 1 && chunk.PutBytes(data + 1, static_cast<int>(size - 1)) < 0) return 0;

  PlugMutexLock lock(meter.GetMutex());
  GraphHistorySerializer ser;
  ser.SetChunk(chunk);
  ser.SetVersion(version);
  ser.SetLimits(GraphHistoryLimits::ForEngine(engine));
  ser.SetLegacyByteSeries(version <= kStateVersionLastByteFlags32);
  std::vector<float> loudness(kDistributionBinCount), plr(kDistributionBinCount);
  int p = 0;
  if (packed) {
    if (ser.UnpackGraphs(0) < 0) return 0;
    p = 0;
  }
  p = ser.ReadGraphs(p, engine, loudness, plr, version);
  if (packed) ser.UseMainChunk();
  if (p > chunk.Size()) std::abort();
  if (engine.momentaryHistory.Length() > ser.Limits().max10ms) std::abort();
  engine.Reset();
  return 0;
}
