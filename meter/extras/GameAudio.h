#pragma once
// The hidden game's sound player: a looping music track and three one-shot effects (flap, crash,
// round start), four embedded Ogg Vorbis sounds (mono, 32000 Hz) resampled to the host rate and
// mixed into one output channel.
//
// The flags and the decoded sounds live in the meter object (one set per plug-in instance); this
// player works on them through GameSoundState. The game control writes the flags and the voice
// positions on the GUI thread; the meter's audio block renders on the audio thread under the
// plug lock. Decoding never runs on the audio thread: turning the sound on decodes the four
// sounds on a worker thread, which hands them over under the plug lock and then sets the
// decoded flag; the audio block plays only decoded sounds.
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/SincResampler.h"

class PlugMutex;

// Decodes one Ogg Vorbis file held in memory into out (first channel only, as doubles). At most
// 4096 reads of (largest block size / 2) frames each. out is empty when length <= 0 or the data
// cannot be opened. Any thread; allocates.
void DecodeEmbeddedOgg(const unsigned char* data, int length, std::vector<double>& out);

// Index of each sound and voice.
enum GameSound : int { kGameMusic = 0, kGameFlap = 1, kGameCrash = 2, kGameStart = 3 };

// The meter-owned state the player works on.
struct GameSoundState
{
  // Playing flags of the flap, crash and round-start effects (1 = playing).
  std::array<std::atomic<uint8_t>, 3>& effectTriggers;
  // The game sound is enabled (also plays the music).
  std::atomic<uint8_t>& soundOn;
  // The four sound lists hold decoded audio (set after they were filled, with release order).
  std::atomic<uint8_t>& decoded;
  // Decoded samples of music, flap, crash and round start.
  std::array<std::vector<double>, 4>& sounds;
};

// One voice: the next source sample and the resampler from 32000 Hz to the host rate.
struct GameSoundVoice
{
  // Position 0; linear interpolation with two low-pass passes (0.693, 0.707), 32000 to 44100 Hz;
  // memory for a 4096-frame block reserved. Allocates.
  GameSoundVoice();
  // Position 0, resampler stream cleared, rates 32000 to max(1, hostRate). No allocation.
  void Reset(double hostRate);

  std::atomic<int32_t> position{0};
  SincResampler resampler;
  std::vector<double> output;  // this block's resampled samples (capacity kMaxBlock)
  int outputFrames = 0;
};

class GameAudio
{
public:
  // Frames rendered per resampling pass; longer blocks are rendered in passes of this size.
  static constexpr int kMaxBlock = 4096;

  // lock: the plug lock, held by the audio block while it renders. Allocates the voices' memory.
  GameAudio(GameSoundState state, PlugMutex& lock);
  // Waits for a running decode.
  ~GameAudio();
  GameAudio(const GameAudio&) = delete;
  GameAudio& operator=(const GameAudio&) = delete;

  // Resets the four voices to the host rate and clears the effect triggers. Any thread with the
  // plug lock held (or before the audio starts); no allocation.
  void Reset(double hostRate);

  // Mixes the enabled voices into out (frames samples): out[k] becomes the music sample when the
  // music plays, plus every playing effect. Does nothing unless the sound is on and decoded.
  // Audio thread, plug lock held; no allocation.
  void Render(double* out, int frames, double gain);

  // ---- The game's side (GUI thread) ----

  // Turns the game sound on: the decoded sounds are made on a worker unless they exist, and the
  // music plays from the first block that finds them. Returns at once.
  void TurnSoundOn();
  // Turns the sound off at the next block and frees the decoded sounds (under the plug lock).
  void TurnSoundOff();
  // Turns the sound on after resetting the voices to rate under the plug lock (the game's
  // loudspeaker toggle, while the sound is off).
  void ResetAndTurnSoundOn(double hostRate);
  // Starts an effect (kGameFlap, kGameCrash or kGameStart) from its beginning.
  void StartEffect(int sound);
  bool SoundOn() const { return mState.soundOn.load(std::memory_order_relaxed) != 0; }
  bool EffectPlaying(int sound) const;
  // Waits until no decode is running (tests and shutdown).
  void WaitForDecoding();
  // Frees the decoded sounds under the plug lock unless the sound is on. GUI thread.
  void ReleaseSounds();

  const GameSoundVoice& Voice(int index) const { return mVoices[static_cast<size_t>(index)]; }

private:
  // Renders one voice into its output (count frames, count <= kMaxBlock).
  void RenderVoice(int index, int count, double gain, bool loop);
  void DecodeAll();

  GameSoundState mState;
  PlugMutex& mLock;
  std::array<GameSoundVoice, 4> mVoices;
  std::thread mDecoder;
};
