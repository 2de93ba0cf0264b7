/*
 * Decodes four embedded sounds to mono sample lists and mixes them, resampled to the host rate,
 * into an output block. TurnSoundOn starts a worker that decodes into private lists, swaps them
 * into the shared state under the plug lock and raises the decoded flag last. Render does nothing
 * until both that flag and soundOn are set. TurnSoundOff goes the other way: soundOn falls first,
 * then the lists are taken back under the same lock. Reset must run before rendering at a new host
 * rate, since every voice keeps its own resampler.
 */
#include "meter/extras/GameAudio.h"

#include <algorithm>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "resources/EmbeddedGameData.h"

namespace {

constexpr double kSourceRate = 32000.0;
// The round-start sound plays quieter than the others.
constexpr double kStartSoundGain = 0.7;
// The voices' input buffers are sized once for a full block down to this host rate, so the audio
// thread never grows them at the usual rates.
constexpr double kLowestPreparedRate = 22050.0;

}  // namespace

void DecodeEmbeddedOgg(const unsigned char* data, int length, std::vector<double>& out)
{
  out.clear();
  if (!data || length <= 0)
    return;
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_memory(data, length, &error, nullptr);
  if (!vorbis)
    return;
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const int channels = std::max(info.channels, 1);
  const int frames = std::max(info.max_frame_size / 2, 1);
  // The buffer counts floats over all channels, while the decoder returns frames per channel.
  std::vector<float> buffer(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  for (int read = 0; read < 4096; ++read)
  {
    const int got = stb_vorbis_get_samples_float_interleaved(vorbis, channels, buffer.data(),
                                                             static_cast<int>(buffer.size()));
    if (got < 1)
      break;
    // Keeps the first channel only: in a stereo file frame 3 is read from buffer[6].
    for (int i = 0; i < got; ++i)
      out.push_back(static_cast<double>(buffer[static_cast<size_t>(i * channels)]));
  }
  stb_vorbis_close(vorbis);
}

GameSoundVoice::GameSoundVoice()
{
  resampler.SetMode(true, 2, 0, 0);
  resampler.SetFilter(0.693f, 0.707f);
  output.assign(GameAudio::kMaxBlock, 0.0);
  // One cycle at the lowest prepared rate reserves the input buffer and the filter state.
  resampler.SetRates(kSourceRate, kLowestPreparedRate);
  // A lower host rate needs more source samples per block: 4096 frames at 22050 Hz take about 4096
  // * 32000 / 22050 = 5944 of them, so this dry run asks for the largest usual input.
  double* in = nullptr;
  const int n = resampler.PrepareInput(GameAudio::kMaxBlock, &in);
  if (in)
    std::fill(in, in + n, 0.0);
  resampler.ProduceOutput(output.data(), n, GameAudio::kMaxBlock);
  resampler.SetRates(kSourceRate, 44100.0);
  resampler.Reset();
}

void GameSoundVoice::Reset(double hostRate)
{
  position.store(0, std::memory_order_relaxed);
  resampler.Reset();
  resampler.SetRates(kSourceRate, std::max(1.0, hostRate));
  outputFrames = 0;
}

GameAudio::GameAudio(GameSoundState state, PlugMutex& lock) : mState(state), mLock(lock) {}

// The worker uses this object, and destroying a joinable std::thread would end the process, so the
// join comes first.
GameAudio::~GameAudio() { WaitForDecoding(); }

void GameAudio::Reset(double hostRate)
{
  for (GameSoundVoice& voice : mVoices)
    voice.Reset(hostRate);
  for (auto& trigger : mState.effectTriggers)
    trigger.store(0, std::memory_order_relaxed);
}

void GameAudio::RenderVoice(int index, int count, double gain, bool loop)
{
  GameSoundVoice& voice = mVoices[static_cast<size_t>(index)];
  const std::vector<double>& sound = mState.sounds[static_cast<size_t>(index)];
  // Cleared before the early returns, so a voice that cannot render adds nothing instead of
  // repeating its last block.
  voice.outputFrames = 0;
  if (sound.empty() || count <= 0)
    return;
  double* in = nullptr;
  // The resampler decides how much input it wants: 512 frames at 44100 Hz take about 372 source
  // samples.
  const int need = voice.resampler.PrepareInput(count, &in);
  if (!in)
    return;
  const int32_t size = static_cast<int32_t>(sound.size());
  int32_t position = voice.position.load(std::memory_order_relaxed);
  // A one-shot past its end feeds zeros and keeps its position at size, so it stays silent until
  // StartEffect rewinds it.
  for (int i = 0; i < need; ++i)
  {
    if (loop)
    {
      // Wrapping before the read makes the track loop without a gap.
      if (position >= size || position < 0)
        position = 0;
      in[i] = gain * sound[static_cast<size_t>(position++)];
    }
    else if (position >= 0 && position < size)
      in[i] = gain * sound[static_cast<size_t>(position++)];
    else
      in[i] = 0.0;
  }
  voice.position.store(position, std::memory_order_relaxed);
  voice.outputFrames = voice.resampler.ProduceOutput(voice.output.data(), need, count);
}

void GameAudio::Render(double* out, int frames, double gain)
{
  if (!out || frames <= 0 || mState.soundOn.load(std::memory_order_relaxed) == 0 ||
      mState.decoded.load(std::memory_order_acquire) == 0)
    return;
  // A call for 10000 frames runs as passes of 4096, 4096 and 1808.
  for (int done = 0; done < frames; done += kMaxBlock)
  {
    const int count = std::min(kMaxBlock, frames - done);
    double* block = out + done;
    RenderVoice(kGameMusic, count, gain, true);
    // Music has no trigger, so effect n uses trigger n - 1.
    for (int effect = kGameFlap; effect <= kGameStart; ++effect)
    {
      if (mState.effectTriggers[static_cast<size_t>(effect - 1)].load(std::memory_order_relaxed) != 0)
        RenderVoice(effect, count, effect == kGameStart ? kStartSoundGain * gain : gain, false);
      else
        mVoices[static_cast<size_t>(effect)].outputFrames = 0;
    }
    const GameSoundVoice& music = mVoices[kGameMusic];
    for (int k = 0; k < count; ++k)
    {
      // Music replaces what the block held and effects are added to it, so this assignment must
      // come before the effect loop.
      if (k < music.outputFrames)
        block[k] = music.output[static_cast<size_t>(k)];
      for (int effect = kGameFlap; effect <= kGameStart; ++effect)
      {
        const GameSoundVoice& voice = mVoices[static_cast<size_t>(effect)];
        if (k < voice.outputFrames)
          block[k] += voice.output[static_cast<size_t>(k)];
      }
    }
  }
}

void GameAudio::DecodeAll()
{
  int count = 0;
  const vtr_resources::EmbeddedSound* list = vtr_resources::GameSoundList(&count);
  std::array<std::vector<double>, 4> decoded;
  for (int i = 0; i < 4 && i < count; ++i)
    DecodeEmbeddedOgg(list[i].data, list[i].size, decoded[static_cast<size_t>(i)]);
  // The slow decoding is done by now, so the audio block waits only for four swaps. The lock is
  // declared after the lists, so it is released before the swapped-out memory is freed.
  PlugMutexLock lock(mLock);
  if (mState.soundOn.load() == 0)
    return;  // turned off meanwhile: nothing is handed over
  for (size_t i = 0; i < decoded.size(); ++i)
    mState.sounds[i].swap(decoded[i]);
  mState.decoded.store(1, std::memory_order_release);
}

void GameAudio::WaitForDecoding()
{
  if (mDecoder.joinable())
    mDecoder.join();
}

void GameAudio::TurnSoundOn()
{
  // Set before the worker starts, because DecodeAll drops its result when it finds soundOn at 0.
  mState.soundOn.store(1, std::memory_order_relaxed);
  if (mState.decoded.load(std::memory_order_acquire) != 0)
    return;
  // An earlier worker may still be running or unjoined, and assigning over a joinable std::thread
  // would end the process. It may also have just delivered the sounds, hence the second check.
  WaitForDecoding();
  if (mState.decoded.load(std::memory_order_acquire) != 0)
    return;
  try
  {
    mDecoder = std::thread([this] { DecodeAll(); });
  }
  catch (...)
  {
    // Without a thread the game simply stays silent.
  }
}

void GameAudio::TurnSoundOff()
{
  mState.soundOn.store(0, std::memory_order_relaxed);
  ReleaseSounds();
}

void GameAudio::ResetAndTurnSoundOn(double hostRate)
{
  {
    PlugMutexLock lock(mLock);
    Reset(hostRate);
  }
  // Called after the lock is released: TurnSoundOn may join a worker that is itself waiting for
  // that lock.
  TurnSoundOn();
}

void GameAudio::StartEffect(int sound)
{
  // Also refuses kGameMusic, whose trigger index would be -1.
  if (sound < kGameFlap || sound > kGameStart)
    return;
  mVoices[static_cast<size_t>(sound)].position.store(0, std::memory_order_relaxed);
  mState.effectTriggers[static_cast<size_t>(sound - 1)].store(1, std::memory_order_relaxed);
}

bool GameAudio::EffectPlaying(int sound) const
{
  if (sound < kGameFlap || sound > kGameStart)
    return false;
  return mState.effectTriggers[static_cast<size_t>(sound - 1)].load(std::memory_order_relaxed) != 0;
}

void GameAudio::ReleaseSounds()
{
  if (mState.soundOn.load() != 0)
    return;
  // Declared outside the locked scope so that its destructor runs after the unlock.
  std::array<std::vector<double>, 4> freed;
  {
    PlugMutexLock lock(mLock);
    mState.decoded.store(0, std::memory_order_release);
    for (size_t i = 0; i < freed.size(); ++i)
      freed[i].swap(mState.sounds[i]);
  }
  // The memory goes back outside the lock.
}
