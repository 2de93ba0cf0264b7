// The audio stream callback: silent start and fade, block boundaries at every callback length,
// silence of unmapped channels and of outputs the meter does not write, underflow counting.
#include <gtest/gtest.h>

#include <vector>

#include "app/AudioStreamCallback.h"
#include "cli/IPlugCMD.h"
#include "meter/core/ParameterTable.h"

namespace {

// Records every block and writes each input (or 1.0 where asked) to the output of its channel.
class RecordingPlug : public IPlugCMD
{
public:
  // What one call handed over. The pointers are kept so a test can check where in the device
  // buffer a block lies; firstInput is copied during the call, because the samples behind the
  // pointers can change before the test looks.
  struct Block
  {
    int frames;
    std::vector<double*> in, out;
    std::vector<double> firstInput;
  };
  void ProcessAudioBlock(double** inputs, double** outputs, int frames) override
  {
    Block b{frames, {}, {}, {}};
    for (int k = 0; k < kAppMeterChannels; ++k)
    {
      b.in.push_back(inputs[k]);
      b.out.push_back(outputs[k]);
      b.firstInput.push_back(inputs[k][0]);
      // Runs after firstInput is taken, so an output that shared memory with its input could not
      // alter the recorded value.
      for (int i = 0; i < frames; ++i)
        outputs[k][i] = writeOnes ? 1.0 : inputs[k][i];
    }
    blocks.push_back(b);
  }
  std::vector<Block> blocks;
  bool writeOnes = false;
};

// Buffers as a device passes them: channel after channel, frame i of channel c at c * frames + i.
// The output starts at 7.0, so a sample the callback fails to write is not mistaken for silence.
struct Device
{
  int ins, outs;
  uint32_t frames;
  std::vector<double> in, out;
  Device(int i, int o, uint32_t f) : ins(i), outs(o), frames(f), in(size_t(i) * f), out(size_t(o) * f, 7.0) {}
  bool InInput(const double* p) const { return p >= in.data() && p < in.data() + in.size(); }
  bool InOutput(const double* p) const { return p >= out.data() && p < out.data() + out.size(); }
};

// Uses up the silent callbacks, so the caller's next Process is the first to reach the plug, with
// the fade still at 0. Call it after Start.
void SkipSilentStart(AudioStreamCallback& cb, uint32_t frames)
{
  Device d(2, 2, frames);
  for (uint32_t i = 0; i < AudioStreamCallback::kSilentCallbacks; ++i)
    cb.Process(d.out.data(), d.in.data(), frames, false);
}

}  // namespace

TEST(AudioStreamCallback, The51stCallbackIsSilentAndThe52ndFadesIn)
{
  RecordingPlug plug;
  AppState state;
  AudioStreamCallback cb(&plug, &state);
  cb.Prepare();
  cb.Start(2, 2, 512);
  Device d(2, 2, 512);
  std::fill(d.in.begin(), d.in.end(), 0.5);
  for (uint32_t i = 0; i < AudioStreamCallback::kSilentCallbacks; ++i)
  {
    // Refilled each time, so every silent callback has to write its own zeros.
    std::fill(d.out.begin(), d.out.end(), 7.0);
    cb.Process(d.out.data(), d.in.data(), 512, false);
    for (double v : d.out)
      ASSERT_EQ(v, 0.0);
  }
  EXPECT_TRUE(plug.blocks.empty());
  cb.Process(d.out.data(), d.in.data(), 512, false);
  ASSERT_EQ(plug.blocks.size(), 1u);
  // The fade steps before the first sample is scaled: frame 0 gets 1/512 and frame 511 gets
  // 512/512, each then times the 0.25 output gain, so the last sample is 0.125.
  EXPECT_DOUBLE_EQ(d.out[0], 0.5 / 512 * 0.25);
  EXPECT_DOUBLE_EQ(d.out[511], 0.5 * 0.25);
}

TEST(AudioStreamCallback, EveryCallbackLengthIsMeteredInsideItsOwnBuffers)
{
  // Block size 512 with callbacks shorter, equal, longer and not a multiple of it.
  for (uint32_t frames : {64u, 256u, 512u, 700u, 1024u, 1500u, 4096u})
  {
    RecordingPlug plug;
    AppState state;
    AudioStreamCallback cb(&plug, &state);
    cb.Prepare();
    cb.Start(2, 2, 512);
    SkipSilentStart(cb, frames);
    Device d(2, 2, frames);
    for (size_t i = 0; i < d.in.size(); ++i)
      d.in[i] = double(i);
    cb.Process(d.out.data(), d.in.data(), frames, false);
    int total = 0;
    for (const auto& b : plug.blocks)
    {
      ASSERT_LE(b.frames, 512);
      for (int c = 0; c < 2; ++c)
      {
        ASSERT_TRUE(d.InInput(b.in[c]) && d.InInput(b.in[c] + b.frames - 1)) << frames;
        ASSERT_TRUE(d.InOutput(b.out[c]) && d.InOutput(b.out[c] + b.frames - 1)) << frames;
        // Each channel's block stays inside its own channel of the device buffer.
        EXPECT_EQ((b.in[c] - d.in.data()) / frames, c);
      }
      // The running total is the offset this block must start at, so a gap and an overlap both
      // fail; 700 frames, for one, need at least two blocks.
      EXPECT_EQ(b.in[0] - d.in.data(), total) << "blocks start where the last one ended";
      total += b.frames;
    }
    EXPECT_EQ(total, int(frames));
  }
}

TEST(AudioStreamCallback, UnmappedChannelsReadZerosAndOutputsTheMeterDoesNotWriteStaySilent)
{
  RecordingPlug plug;
  plug.writeOnes = true;  // writes every output, unmapped ones included
  AppState state;
  state.inputMap[1] = 0;   // channel 2 off
  state.inputMap[2] = 9;   // beyond the device's 2 inputs
  state.outputMap[0] = 0;  // nothing writes device output 1
  state.outputMap[1] = 2;
  AudioStreamCallback cb(&plug, &state);
  cb.Prepare();
  cb.Start(2, 2, 256);
  SkipSilentStart(cb, 256);
  Device d(2, 2, 256);
  std::fill(d.in.begin(), d.in.end(), 0.5);
  // More than one round, so ones written to unmapped outputs would show up as input in the next
  // round if the two shared memory.
  for (int round = 0; round < 3; ++round)
  {
    std::fill(d.out.begin(), d.out.end(), 7.0);
    cb.Process(d.out.data(), d.in.data(), 256, false);
  }
  for (const auto& b : plug.blocks)
  {
    EXPECT_EQ(b.firstInput[0], 0.5);
    for (int k = 1; k < kAppMeterChannels; ++k)
      EXPECT_EQ(b.firstInput[k], 0.0) << "meter input " << k + 1 << " must stay silent";
  }
  for (uint32_t i = 0; i < 256; ++i)
    EXPECT_EQ(d.out[i], 0.0) << "device output 1 has no meter channel";
  // The last frame of device output 2: the plug's 1.0 at full fade, times the gain of 0.25. The
  // fade ended with the first round's 256 frames.
  EXPECT_DOUBLE_EQ(d.out[256 + 255], 0.25);
}

TEST(AudioStreamCallback, PassThroughFollowsTheRecordAndTheDriverAndUnderflowsAreCounted)
{
  RecordingPlug plug;
  AppState state;
  AudioStreamCallback cb(&plug, &state);
  cb.Prepare();
  cb.Start(2, 2, 128);
  Device d(2, 2, 128);
  const int pass = static_cast<int>(ParameterIndex::AudioPassThrough);
  state.passThrough = 1;
  // The last argument reports an underflow; two of the three calls here set it.
  cb.Process(d.out.data(), d.in.data(), 128, true);
  EXPECT_EQ(plug.GetParam(pass)->Value(), 1.0);
  // The driver's refusal wins over the record, which still asks for pass-through.
  cb.SetPassThroughAllowed(false);
  cb.Process(d.out.data(), d.in.data(), 128, true);
  EXPECT_EQ(plug.GetParam(pass)->Value(), 0.0);
  cb.SetPassThroughAllowed(true);
  state.passThrough = 0;
  cb.Process(d.out.data(), d.in.data(), 128, false);
  EXPECT_EQ(plug.GetParam(pass)->Value(), 0.0);
  // Taking the count resets it, hence 0 on the second call, while CallbackCount includes callbacks
  // with and without an underflow.
  EXPECT_EQ(cb.TakeUnderflowCount(), 2u);
  EXPECT_EQ(cb.TakeUnderflowCount(), 0u);
  EXPECT_EQ(cb.CallbackCount(), 3u);
}

TEST(AudioStreamCallback, OutputsFollowTheFadeToTheLastBitInCallbacksOfEveryLength)
{
  // The fade as it runs sample by sample: it rises by 1 / frames of each callback until it
  // reaches 1, and every output sample is (fade x meter output) x the output gain.
  RecordingPlug plug;
  AppState state;
  AudioStreamCallback cb(&plug, &state);
  cb.Prepare();
  cb.Start(2, 2, 512);
  SkipSilentStart(cb, 512);
  // Carried across callbacks of different lengths, as the callback must do: the step changes with
  // each length, the level reached does not.
  double fade = 0.0;
  uint32_t seed = 99;
  for (uint32_t frames : {300u, 512u, 7u, 1500u, 64u, 4096u, 1u, 700u})
  {
    Device d(2, 2, frames);
    for (double& x : d.in)
    {
      // Unsigned overflow wraps, and the fixed seed gives the same samples on every run.
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits, 0 to 16777215, divided by 2^23 and less 1, give values from -1 up to
      // just below 1.
      x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    }
    cb.Process(d.out.data(), d.in.data(), frames, false);
    const double step = 1.0 / frames;
    for (uint32_t i = 0; i < frames; ++i)
    {
      // Not clamped: rounding can leave 300 steps of 1/300 just off 1, and if below, the next
      // callback adds one more step of its own size.
      if (fade < 1.0)
        fade += step;
      for (int c = 0; c < 2; ++c)
      {
        const size_t at = static_cast<size_t>(c) * frames + i;
        // Compared exactly, so the order of the products matters: fade times gain first could
        // round differently.
        ASSERT_EQ(d.out[at], (fade * d.in[at]) * AudioStreamCallback::kOutputGain) << frames << " frame " << i;
      }
    }
    EXPECT_EQ(cb.FadeGain(), fade);
  }
}
