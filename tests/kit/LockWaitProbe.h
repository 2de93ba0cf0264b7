#pragma once
// A thread that takes a plug lock every 5.3 ms, as an audio callback of 256 frames at 48 kHz
// does, and keeps the longest time it waited for it: what a host's callback would have waited
// while something else held the lock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "WDL/IPlug/plugin/PlugMutex.h"

namespace vtrtest {

class LockWaitProbe {
public:
  // Starts probing mutex at once.
  explicit LockWaitProbe(PlugMutex& mutex)
      : mThread([this, &mutex] {
          while (!mDone.load())
          {
            std::this_thread::sleep_for(std::chrono::microseconds(5300));
            const auto before = std::chrono::steady_clock::now();
            PlugMutexLock lock(mutex);
            const double waited =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
            mLongestMs = std::max(mLongestMs, waited);
          }
        })
  {
  }
  ~LockWaitProbe() { Stop(); }
  LockWaitProbe(const LockWaitProbe&) = delete;
  LockWaitProbe& operator=(const LockWaitProbe&) = delete;

  // Ends the probing thread and returns the longest wait in milliseconds.
  double Stop()
  {
    mDone.store(true);
    if (mThread.joinable())
      mThread.join();
    return mLongestMs;
  }

private:
  std::atomic<bool> mDone{false};
  double mLongestMs = 0.0;
  std::thread mThread;
};

}  // namespace vtrtest
