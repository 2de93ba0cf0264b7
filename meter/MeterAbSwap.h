#pragma once
// The parts of an A/B swap that the state writer and reader share with the swap itself
// (MeterAbSwap.cpp). Private to the meter's own top-level files.
#include <memory>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/Vantrel_Loudness_Meter.h"

class GraphHistorySerializer;
class LoudnessEngine;

// The graph block of the slot being entered, read ahead into spare histories.
struct Vantrel_Loudness_Meter::AbStagedGraphs
{
  const StateChunk* chunk = nullptr; // the record it was read from
  int graphAt = -1;                  // position of its graph block (field 19)
  int afterGraphs = -1;              // position after it
  std::unique_ptr<LoudnessEngine> histories;
  std::vector<float> loudnessBins;
  std::vector<float> plrBins;
};

// The slot being left while its graph block is still being written.
struct Vantrel_Loudness_Meter::AbLeavingRecord
{
  const StateChunk* slot = nullptr; // the slot it will be written to
  StateChunk head;                  // fields 1-18
  StateChunk tail;                  // fields 20-39
  bool graphs = false;
  bool packed = false;
  std::unique_ptr<LoudnessEngine> histories; // the measurement's histories, moved out of the engine
  std::vector<float> loudnessBins;
  std::vector<float> plrBins;

  // Writes the whole record (as WriteStateFields wrote it at the swap) into chunk. Only reads
  // the record, so two threads may write it at the same time with their own serializers.
  void WriteTo(GraphHistorySerializer& serializer, StateChunk& chunk) const;
};

// Exchanges every history and sorted set that the graph block holds (with the gated indexes
// that go with them) between two engines, in O(1). No history reader may run meanwhile.
void SwapGraphHistories(LoudnessEngine& a, LoudnessEngine& b) noexcept;
