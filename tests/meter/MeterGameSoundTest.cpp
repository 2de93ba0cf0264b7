// The game sound in the meter's audio block: while it is on, the first two outputs carry only the
// game's sound (the same in both), other outputs are left as the block wrote them, and a whole
// game's worth of blocks allocates nothing on the audio thread.
//
// The program links the counting allocator (kit/CountingAllocator.h).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "meter/Vantrel_Loudness_Meter.h"
#include "kit/CountingAllocator.h"

namespace {

struct Block {
  explicit Block(int channels, int frames)
      : in(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), 0.25)),
        out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), 0.0)) {
    for (auto& c : in) inP.push_back(c.data());
    for (auto& c : out) outP.push_back(c.data());
  }
  std::vector<std::vector<double>> in, out;
  std::vector<double*> inP, outP;
};

double Peak(const std::vector<double>& x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace

TEST(MeterGameSound, PlaysIntoTheFirstTwoOutputsWithoutAllocating) {
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(3, 3);
  meter.SetSampleRate(48000.0);
  meter.ResetDsp();
  GameAudio& audio = *meter.GetGameAudio();
  audio.TurnSoundOn();
  audio.WaitForDecoding();
  ASSERT_EQ(meter.GameSoundsDecodedFlag().load(), 1);

  constexpr int kFrames = 512;
  Block block(3, kFrames);
  int64_t allocations = 0;
  double loudest = 0;
  bool same = true;
  // About ten seconds of play; the game (this thread) flaps, crashes and restarts meanwhile.
  std::atomic<bool> done{false};
  std::thread audioThread([&] {
    for (int b = 0; b < 940; ++b) {
      for (auto& c : block.out) std::fill(c.begin(), c.end(), 0.5);
      vtrtest::BeginCountingAllocations();
      meter.ProcessAudioBlock(block.inP.data(), block.outP.data(), kFrames);
      allocations += vtrtest::EndCountingAllocations();
      loudest = std::max(loudest, Peak(block.out[0]));
      same = same && block.out[0] == block.out[1];
    }
    done = true;
  });
  for (int n = 0; !done.load(); ++n) {
    audio.StartEffect(n % 10 == 9 ? kGameCrash : n % 10 == 5 ? kGameStart : kGameFlap);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  audioThread.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(loudest, 0.1);
  // Never more than the four voices' peaks together at the block's gain.
  const auto& sounds = meter.GameSounds();
  EXPECT_LT(loudest, 0.9 * 1.1 * (Peak(sounds[0]) + Peak(sounds[1]) + Peak(sounds[2]) + 0.7 * Peak(sounds[3])));
  EXPECT_TRUE(same);
  // The third output is not the game's.
  EXPECT_NE(block.out[2], block.out[0]);

  // Off: the next blocks no longer carry the game, and the sounds are freed.
  audio.TurnSoundOff();
  EXPECT_EQ(meter.GameSoundsDecodedFlag().load(), 0);
  for (const auto& s : meter.GameSounds()) EXPECT_TRUE(s.empty());
  for (auto& c : block.out) std::fill(c.begin(), c.end(), 0.5);
  meter.ProcessAudioBlock(block.inP.data(), block.outP.data(), kFrames);
  EXPECT_NE(Peak(block.out[0]), 0.0);
  EXPECT_EQ(block.out[0], block.out[2]);
}

TEST(MeterGameSound, ASingleOutputCarriesTheSoundAlone) {
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(1, 1);
  meter.SetSampleRate(44100.0);
  meter.ResetDsp();
  meter.GetGameAudio()->TurnSoundOn();
  meter.GetGameAudio()->WaitForDecoding();
  Block block(1, 4410);
  meter.ProcessAudioBlock(block.inP.data(), block.outP.data(), 4410);
  EXPECT_GT(Peak(block.out[0]), 0.05);
  meter.GetGameAudio()->TurnSoundOff();
}
