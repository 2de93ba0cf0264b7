#include "meter/analysis/io/BlockReadAhead.h"

#include <algorithm>

#include "meter/analysis/io/AudioFileReader.h"

BlockReadAhead::BlockReadAhead(AudioFileReader& reader, int depth) : mReader(reader)
{
  // One slot more than the depth: the block handed out stays valid while the others fill.
  mSlots.resize(static_cast<size_t>(std::max(depth, 1)) + 1);
  mThread = std::thread(&BlockReadAhead::Run, this);
}

BlockReadAhead::~BlockReadAhead() { Stop(); }

void BlockReadAhead::Stop()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mChanged.notify_all();
  if (mThread.joinable())
    mThread.join();
}

const BlockReadAhead::Block& BlockReadAhead::Next()
{
  std::unique_lock<std::mutex> lock(mMutex);
  if (mHandedOut)
  {
    // The block handed out last time is done with: its slot is free again. The reading thread
    // is woken once half the slots are free, not for every one: it then reads several blocks
    // in one go, and each of the two threads wakes far less often.
    mHandedOut = false;
    mHead = (mHead + 1) % mSlots.size();
    --mFilled;
    if (mFilled <= mSlots.size() / 2)
      mChanged.notify_all();
  }
  mChanged.wait(lock, [this] { return mFilled > 0 || mEnded; });
  if (mFilled == 0)
  {
    // Stopped before anything more was read: an empty, failed block.
    static thread_local Block none;
    none = Block{};
    none.ok = false;
    return none;
  }
  mHandedOut = true;
  return mSlots[mHead];
}

void BlockReadAhead::Run()
{
  const size_t channels = static_cast<size_t>(std::max(mReader.Channels(), 0));
  for (;;)
  {
    size_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      // A full queue is topped up once half of it has been taken.
      if (mFilled == mSlots.size())
        mChanged.wait(lock, [this] { return mStop || mFilled <= mSlots.size() / 2; });
      if (mStop)
        break;
      slot = (mHead + mFilled) % mSlots.size();
    }
    Block& b = mSlots[slot];
    b.ok = mReader.ReadBlock();
    b.frames = b.ok ? std::max<int64_t>(mReader.FramesRead(), 0) : 0;
    b.totalFrames = mReader.TotalFrames();
    b.declaredFrames = mReader.DeclaredFrames();
    const size_t count = static_cast<size_t>(b.frames) * channels;
    b.samples.assign(mReader.Block(), mReader.Block() + count);
    const bool last = !b.ok || b.frames < 1;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      ++mFilled;
      if (last)
        mEnded = true;
    }
    mChanged.notify_all();
    if (last)
      break;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  mEnded = true;
  mChanged.notify_all();
}
