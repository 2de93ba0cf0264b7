#pragma once
// The audio stream callback: maps the device channels onto the meter's 24 channels as the
// settings record says, hands the audio to the meter in blocks under the plug lock, keeps the
// output silent for the first 51 callbacks after the stream opens and then fades it in over one
// callback at a quarter of its amplitude.
//
// Every callback starts a block at its first frame and no block reaches past the callback's
// buffers, whatever length the server uses. Device outputs start each metered callback at 0, so
// they carry only what the meter wrote in the current block; unmapped meter outputs write into
// scratch buffers of their own, so unmapped meter inputs always read zeros. Every unmapped meter
// input reads the same silent buffer, so that a callback brings little memory for the meter to
// look at (the meter writes its inputs only to scale them, and zero stays zero).
//
// Threads: Prepare and Start on the GUI thread while no stream runs; Process on the audio
// thread; TakeUnderflowCount on the GUI thread. Nothing in Process allocates while a callback
// has no more than kMaxPreparedFrames frames.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "app/AppState.h"

class IPlugBase;

class AudioStreamCallback
{
public:
  static constexpr uint32_t kSilentCallbacks = 51;
  static constexpr uint32_t kMaxPreparedFrames = 65536;
  static constexpr double kOutputGain = 0.25;

  AudioStreamCallback(IPlugBase* plug, const AppState* state);

  void SetPlug(IPlugBase* plug) { mPlug = plug; }
  // Gives the silence and scratch buffers room for kMaxPreparedFrames samples. GUI thread.
  void Prepare();
  // A stream opens with these channel counts and this block size: counters and fade restart.
  void Start(int inputChannels, int outputChannels, uint32_t blockSize);
  // Whether the driver lets pass-through play (not when measuring what the computer plays).
  void SetPassThroughAllowed(bool allowed) { mPassThroughAllowed.store(allowed, std::memory_order_relaxed); }

  // One callback: output and input are non-interleaved 64-bit buffers (channel c at c * frames);
  // either may be null. statusFlagged: the API reported an overflow or underflow. Returns 0.
  int Process(double* output, double* input, uint32_t frames, bool statusFlagged);

  // Callbacks flagged since the last call (for the GUI loop's underflow lines).
  uint32_t TakeUnderflowCount() { return mUnderflows.exchange(0, std::memory_order_relaxed); }

  int InputChannels() const { return mInputChannels; }
  int OutputChannels() const { return mOutputChannels; }
  uint32_t BlockSize() const { return mBlockSize; }
  uint32_t CallbackCount() const { return mCallbacks.load(std::memory_order_relaxed); }
  double FadeGain() const { return mFade; }

private:
  IPlugBase* mPlug;
  const AppState* mState;
  int mInputChannels = 2;
  int mOutputChannels = 2;
  uint32_t mBlockSize = 512;
  std::atomic<uint32_t> mCallbacks{0};
  double mFade = 0.0;
  std::atomic<bool> mPassThroughAllowed{true};
  std::atomic<uint32_t> mUnderflows{0};
  std::vector<double> mSilence;
  std::array<std::vector<double>, kAppMeterChannels> mScratch;
  std::array<double*, kAppMeterChannels> mInPtr{};
  std::array<double*, kAppMeterChannels> mOutPtr{};
};
