#pragma once
// The worker threads behind LoudnessEngine::QueueBlock for offline measurement: one runs the
// speech detector (resamplers and classifiers), two share the true-peak filters, the
// K-weighting and the dialogue front end's delayed windows, each over a copy of the block, while the engine's own thread measures the block
// queued before. Workers
// and the engine's thread meet once per block, when the engine's thread takes a block's
// results; the pools run their tasks in queue order, so the detector sees the blocks in order.
#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

#include "WDL/IPlug/util/VantrelThreadPool.h"
#include "meter/engine/DialogueFrontEnd.h"
#include "meter/engine/LoudnessEngine.h"

// One queued block: its samples, where it goes, and what the workers found in it.
struct EngineBlockWorkersBlock {
  static constexpr int kMaxChannels = 24;
  static constexpr int kPeakWorkers = 2;
  static constexpr int kHistory = 31;  // true-peak samples kept before a block

  // A detector block completed at `frame`: its decisions (`written` slots of them).
  using DetectorEvent = EngineDetectorEvent;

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
  // The K-weighted, channel-weighted squares of every channel and their sum, per frame.
  std::vector<double> powers[kMaxChannels];
  std::vector<double> sums;
  // The dialogue front end's delayed windows at each hop that ends in the block, in order, and
  // which of the block's frames end a hop (1) or not (0).
  std::vector<DialogueFrontEnd::HopWindows> hops;
  std::vector<uint8_t> hopEnds;
  std::future<void> detected;
  std::future<void> filtered;
  std::future<void> peaked[kPeakWorkers];

  // Waits for every task of the block (whatever they ended with).
  void Wait() {
    if (detected.valid()) detected.wait();
    if (filtered.valid()) filtered.wait();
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
  // Blocks queued and not yet measured, oldest first: `queued` of them from `head` on, round
  // the ring. A deeper queue lets the workers run on while a thread waits for its processor.
  static constexpr int kDepth = 4;
  Block blocks[kDepth];
  int head = 0;
  int queued = 0;
  Block& Newest() { return blocks[(head + queued - 1) % kDepth]; }
  // The slot after the queued ones gathers the frames of the next block, `gathered` of them so
  // far; it is handed to the workers at kGatherFrames (or when a block does not follow on).
  static constexpr int kGatherFrames = 16384;
  int gathered = 0;
  Block& Gathering() { return blocks[(head + queued) % kDepth]; }
  // True when every task of the block has ended.
  static bool Ready(const Block& b) {
    auto done = [](const std::future<void>& f) {
      return !f.valid() || f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    if (!done(b.detected) || !done(b.filtered)) return false;
    for (const auto& p : b.peaked)
      if (!done(p)) return false;
    return true;
  }
  // The 10 ms counter and the dialogue hop counter as they will stand after the newest queued
  // block, for the next block's ends.
  uint64_t counterAfterQueued = 0;
  int32_t hopCounterAfterQueued = 0;

  ~EngineBlockWorkers() {
    for (Block& b : blocks) b.Wait();
  }
};
