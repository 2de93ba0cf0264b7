#pragma once
// The worker threads behind LoudnessEngine::QueueBlock for offline measurement: one runs the
// speech detector (resamplers and classifiers), one or two run the true-peak filters, each over
// a copy of the block, while the engine's own thread measures the block queued before. Workers
// and the engine's thread meet once per block, when the engine's thread takes a block's
// results; the pools run their tasks in queue order, so the detector sees the blocks in order.
#include <cstdint>
#include <future>
#include <vector>

#include "WDL/IPlug/util/VantrelThreadPool.h"

// One queued block: its samples, where it goes, and what the workers found in it.
struct EngineBlockWorkersBlock {
  static constexpr int kMaxChannels = 24;
  static constexpr int kPeakWorkers = 2;
  static constexpr int kHistory = 31;  // true-peak samples kept before a block

  // A detector block completed at `frame`: its decisions (`written` slots of them).
  struct DetectorEvent {
    int32_t frame = 0;
    int32_t written = 0;
    int32_t decisions[3] = {-1, -1, -1};
  };

  std::vector<double> samples[kMaxChannels];
  const double* pointers[kMaxChannels] = {};
  int frames = 0;
  int channels = 0;
  int64_t firstPosition = 0;
  // The true-peak samples before the block, per channel.
  double history[kMaxChannels][kHistory] = {};
  // The frames that end a 10 ms block, and the largest true peak of every channel in each
  // stretch they close (ends.size() + 1 stretches, the last one the tail).
  std::vector<int32_t> ends;
  std::vector<double> peaks[kMaxChannels];
  std::vector<DetectorEvent> events;
  std::future<void> detected;
  std::future<void> peaked[kPeakWorkers];
  bool queued = false;

  // Waits for every task of the block (whatever they ended with).
  void Wait() {
    if (detected.valid()) detected.wait();
    for (auto& p : peaked)
      if (p.valid()) p.wait();
  }
};

struct EngineBlockWorkers {
  static constexpr int kPeakWorkers = EngineBlockWorkersBlock::kPeakWorkers;

  using Block = EngineBlockWorkersBlock;
  using DetectorEvent = EngineBlockWorkersBlock::DetectorEvent;

  VantrelThreadPool detectorPool;
  VantrelThreadPool peakPools[kPeakWorkers];
  Block blocks[2];
  int pending = -1;  // the queued block not yet measured, -1 for none
  // The 10 ms counter as it will stand after the queued block, for the next block's ends.
  uint64_t counterAfterQueued = 0;

  ~EngineBlockWorkers() {
    for (Block& b : blocks) b.Wait();
  }
};
