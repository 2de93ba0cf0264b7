#pragma once
// Decoding ahead of the measurement: a thread of its own reads the blocks of an open
// AudioFileReader into a small queue while the analysis worker measures the blocks before.
//
// Threads: construct, Next and Stop on the analysis worker. While the read-ahead runs, the
// reader belongs to its thread (the worker touches none of it but its atomics); after Stop, or
// once Next has handed out a last block, the reader is the worker's again.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class AudioFileReader;

class BlockReadAhead
{
public:
  // One block as ReadBlock left it: the interleaved frames read, whether the read succeeded
  // (false: see the reader's status and error), and the reader's lengths after it.
  struct Block
  {
    std::vector<float> samples;
    int64_t frames = 0;
    bool ok = true;
    uint64_t totalFrames = 0;
    uint64_t declaredFrames = 0;
  };

  // Starts reading the reader's blocks from its current position, at most `depth` ahead.
  // Throws std::system_error when the thread cannot be started (nothing runs then).
  explicit BlockReadAhead(AudioFileReader& reader, int depth = 8);
  // Stop().
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // The next block in file order, waiting for it. The reference stays valid until the next
  // call. After a block that failed or holds no frames the read-ahead has ended.
  const Block& Next();

  // Ends the read-ahead (a read in progress finishes first) and waits for its thread.
  void Stop();

private:
  void Run();

  AudioFileReader& mReader;
  std::vector<Block> mSlots;  // a ring: the reader fills, Next empties
  size_t mFilled = 0;         // blocks read and not yet handed out
  size_t mHead = 0;           // the next to hand out
  bool mHandedOut = false;    // mSlots[mHead - 1] is out (its slot is freed on the next call)
  bool mStop = false;
  bool mEnded = false;        // the reader thread has read its last block
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::thread mThread;
};
