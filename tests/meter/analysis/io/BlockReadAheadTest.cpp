// Decoding ahead: the blocks a BlockReadAhead hands out are the reader's own blocks in order
// (every decoder kind that reads in blocks, a file cut short), and stopping it early, at any
// point, ends its thread and leaves the reader usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/io/BlockReadAhead.h"

namespace {

using antest::Fixtures;

struct Blocks
{
  std::vector<std::vector<float>> samples;
  uint64_t totalFrames = 0;
  uint64_t declaredFrames = 0;
  bool ok = true;
};

Blocks ReadDirectly(const std::string& path, int block)
{
  Blocks b;
  AudioFileReader r;
  if (!r.Open(path) || !r.SetBlockSize(block)) return Blocks{{}, 0, 0, false};
  for (;;)
  {
    if (!r.ReadBlock()) return Blocks{{}, 0, 0, false};
    if (r.FramesRead() < 1) break;
    b.samples.emplace_back(r.Block(), r.Block() + r.FramesRead() * r.Channels());
  }
  b.totalFrames = r.TotalFrames();
  b.declaredFrames = r.DeclaredFrames();
  return b;
}

Blocks ReadAhead(const std::string& path, int block, int depth)
{
  Blocks b;
  AudioFileReader r;
  if (!r.Open(path) || !r.SetBlockSize(block)) return Blocks{{}, 0, 0, false};
  BlockReadAhead ahead(r, depth);
  for (;;)
  {
    const BlockReadAhead::Block& next = ahead.Next();
    if (!next.ok) return Blocks{{}, 0, 0, false};
    b.totalFrames = next.totalFrames;
    b.declaredFrames = next.declaredFrames;
    if (next.frames < 1) break;
    b.samples.push_back(next.samples);
  }
  return b;
}

TEST(BlockReadAheadTest, HandsOutTheReadersBlocksInOrder)
{
  const Fixtures& f = Fixtures::Get();
  // A WAV whose data chunk claims more than the file holds: measured over the frames present.
  const std::string cut = f.dir + "/read-ahead-cut.wav";
  std::vector<uint8_t> bytes = antest::ReadBytes(f.wav16);
  bytes.resize(bytes.size() / 2);
  antest::WriteBytes(cut, bytes);
  for (const std::string& path : {f.wav16, f.wav24, f.flac, f.mp3, f.ogg, f.m4a, cut})
  {
    for (const int block : {4096, 1000})
      for (const int depth : {1, 4})
      {
        SCOPED_TRACE(path + " block " + std::to_string(block) + " depth " + std::to_string(depth));
        const Blocks direct = ReadDirectly(path, block);
        ASSERT_TRUE(direct.ok);
        ASSERT_FALSE(direct.samples.empty());
        if (path == cut) {
          EXPECT_GT(direct.declaredFrames, direct.totalFrames);
        }
        const Blocks ahead = ReadAhead(path, block, depth);
        ASSERT_TRUE(ahead.ok);
        EXPECT_EQ(ahead.samples, direct.samples);
        EXPECT_EQ(ahead.totalFrames, direct.totalFrames);
        EXPECT_EQ(ahead.declaredFrames, direct.declaredFrames);
      }
  }
}

TEST(BlockReadAheadTest, StopsEarlyAndLeavesTheReaderUsable)
{
  const Fixtures& f = Fixtures::Get();
  for (const int taken : {0, 1, 5})
  {
    SCOPED_TRACE(taken);
    AudioFileReader r;
    ASSERT_TRUE(r.Open(f.wav16));
    ASSERT_TRUE(r.SetBlockSize(1024));
    {
      BlockReadAhead ahead(r, 3);
      for (int i = 0; i < taken; ++i) ASSERT_GT(ahead.Next().frames, 0);
      ahead.Stop();
      ahead.Stop();  // a second stop does nothing
    }
    // The reader is the caller's again: it rewinds and reads the first block.
    ASSERT_TRUE(r.Rewind());
    ASSERT_TRUE(r.SetBlockSize(1024));
    ASSERT_TRUE(r.ReadBlock());
    EXPECT_EQ(r.FramesRead(), 1024);
  }
}

TEST(BlockReadAheadTest, AStoppedReaderEndsWithAFailedBlock)
{
  const Fixtures& f = Fixtures::Get();
  AudioFileReader r;
  ASSERT_TRUE(r.Open(f.wav16));
  ASSERT_TRUE(r.SetBlockSize(512));
  r.stop.store(true);  // a cancel: every read is refused
  BlockReadAhead ahead(r, 2);
  const BlockReadAhead::Block& b = ahead.Next();
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.frames, 0);
  EXPECT_EQ(r.status.load(), kAnalysisCancelled);
}

}  // namespace
