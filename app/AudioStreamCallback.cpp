// The audio stream callback.
#include "app/AudioStreamCallback.h"

#include <algorithm>
#include <cstring>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/ParameterTable.h"

// Each callback clears the device outputs, picks a source and a destination for every meter
// channel, runs the meter block by block and scales the result in place. The callback counter and
// the fade gain carry over between callbacks and decide whether the meter runs and how loud it
// plays; Start resets both.
AudioStreamCallback::AudioStreamCallback(IPlugBase* plug, const AppState* state) : mPlug(plug), mState(state) {}

void AudioStreamCallback::Prepare()
{
  if (mSilence.capacity() < kMaxPreparedFrames)
    mSilence.reserve(kMaxPreparedFrames);
  for (int k = 0; k < kAppMeterChannels; ++k)
  {
    if (mScratch[k].capacity() < kMaxPreparedFrames)
      mScratch[k].reserve(kMaxPreparedFrames);
  }
}

void AudioStreamCallback::Start(int inputChannels, int outputChannels, uint32_t blockSize)
{
  mInputChannels = inputChannels;
  mOutputChannels = outputChannels;
  mBlockSize = blockSize;
  mCallbacks.store(0, std::memory_order_relaxed);
  mFade = 0.0;
}

int AudioStreamCallback::Process(double* output, double* input, uint32_t frames, bool statusFlagged)
{
  if (statusFlagged)
    mUnderflows.fetch_add(1, std::memory_order_relaxed);

  const bool pass = mState->passThrough.Get() != 0 && mPassThroughAllowed.load(std::memory_order_relaxed);
  if (mPlug)
    if (IParam* p = mPlug->GetParam(static_cast<int>(ParameterIndex::AudioPassThrough)))
      p->Set(pass ? 1.0 : 0.0);

  // Within the reserved capacity a resize only moves the end: samples already there stay, so
  // scratch may still hold earlier meter output.
  mSilence.resize(frames, 0.0);
  for (int k = 0; k < kAppMeterChannels; ++k)
    mScratch[k].resize(frames, 0.0);

  // A null buffer counts as zero channels, so the range checks below turn to silence or scratch.
  const int outs = output ? mOutputChannels : 0;
  const int ins = input ? mInputChannels : 0;
  if (outs > 0)
    std::fill(output, output + static_cast<size_t>(frames) * outs, 0.0);

  const uint32_t callback = mCallbacks.load(std::memory_order_relaxed);
  if (callback < kSilentCallbacks)
  {
    mCallbacks.store(callback + 1, std::memory_order_relaxed);
    return 0;
  }

  // A block size of 0 would never advance the loop, so the whole callback becomes one block. With
  // 512, 1200 frames run as 512, 512 and 176.
  const uint32_t block = mBlockSize > 0 ? mBlockSize : frames;
  for (uint32_t start = 0; start < frames; start += block)
  {
    const uint32_t n = std::min(block, frames - start);
    for (int k = 0; k < kAppMeterChannels; ++k)
    {
      const uint16_t m = mState->inputMap[k].Get();
      // The maps count from 1. With 1024 frames, channel 2 in the block at 512 starts at 1 * 1024
      // + 512 = 1536.
      mInPtr[k] = (m >= 1 && m <= ins) ? input + static_cast<size_t>(m - 1) * frames + start : mSilence.data();
      const uint16_t o = mState->outputMap[k].Get();
      mOutPtr[k] = (o >= 1 && o <= outs) ? output + static_cast<size_t>(o - 1) * frames + start : mScratch[k].data();
    }
    if (mPlug)
    {
      // Taken per block, so another thread can get the mutex between blocks.
      PlugMutexLock lock(mPlug->GetMutex());
      mPlug->ProcessAudioBlock(mInPtr.data(), mOutPtr.data(), static_cast<int>(n));
    }
  }

  if (mFade >= 1.0)
  {
    // Faded in: one gain for the whole callback, channel by channel.
    const double fade = mFade;
    for (int c = 0; c < outs; ++c)
    {
      double* s = output + static_cast<size_t>(c) * frames;
      for (uint32_t i = 0; i < frames; ++i)
        s[i] = (fade * s[i]) * kOutputGain;
    }
  }
  else
  {
    const double step = frames > 0 ? 1.0 / frames : 0.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
      if (mFade < 1.0)
        mFade += step;
      for (int c = 0; c < outs; ++c)
      {
        double& s = output[static_cast<size_t>(c) * frames + i];
        s = (mFade * s) * kOutputGain;
      }
    }
  }
  mCallbacks.store(callback + 1, std::memory_order_relaxed);
  return 0;
}
