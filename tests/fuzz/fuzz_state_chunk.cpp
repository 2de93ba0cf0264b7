// The measurement record of the meter's saved state as a host hands it back, graph block
// included, read into a plain record and a spare set of histories (no meter is built). Nothing
// may crash, hang, read past the chunk or grow a history beyond what a real measurement can
// hold.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/StateRecord.h"
#include "meter/engine/LoudnessEngine.h"
#include "FuzzSupport.h"

namespace {
struct Targets {
  LoudnessEngine histories{nullptr};
  std::vector<float> loudnessBins = std::vector<float>(kDistributionBinCount);
  std::vector<float> plrBins = std::vector<float>(kDistributionBinCount);
  GraphHistorySerializer serializer;
};

Targets& TheTargets() {
  fuzzsupport::FuzzHome();
  static std::unique_ptr<Targets> targets = std::make_unique<Targets>();
  return *targets;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::LeakCheckAtExitOnly(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(StateChunk::kMaxSize)) return 0;
  Targets& t = TheTargets();
  StateChunk chunk;
  if (size > 0 && chunk.PutBytes(data, static_cast<int>(size)) < 0) return 0;
  StateReadContext context;
  context.serializer = &t.serializer;
  context.limits = GraphHistoryLimits::ForEngine(t.histories);
  context.sampleRate = 48000.0;
  context.histories = &t.histories;
  context.loudnessBins = &t.loudnessBins;
  context.plrBins = &t.plrBins;
  StateRecord record;
  const int p = ReadStateRecord(chunk, 0, context, record);
  if (p > chunk.Size()) std::abort();
  if (t.histories.momentaryHistory.Length() > context.limits.max10ms) std::abort();
  if (record.Has(25) && record.channelMaxima.size() != size_t(LoudnessEngine::kMaxChannels)) std::abort();
  t.histories.Reset();
  return 0;
}
