#include "WDL/IPlug/plugin/PlugMutex.h"

#include <sched.h>
#include <unistd.h>

namespace {
inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
}  // namespace

int32_t PlugCurrentThreadId() noexcept {
  thread_local const int32_t id = static_cast<int32_t>(gettid());
  return id;
}

void PlugMutex::Lock() noexcept {
  const int32_t self = PlugCurrentThreadId();
  // Only this thread ever stores its own id, so finding it here means it already holds the lock.
  if (owner.load(std::memory_order_relaxed) != self) {
    int spins = 0;
    for (;;) {
      // Read before the compare-and-exchange so that waiters do not bounce the cache line.
      if (owner.load(std::memory_order_relaxed) == 0) {
        int32_t expected = 0;
        if (owner.compare_exchange_strong(expected, self)) break;
      }
      if (++spins < kSpinsBeforeYield) {
        CpuRelax();
      } else {
        spins = 0;
        sched_yield();
      }
    }
  }
  count.fetch_add(1);
}

bool PlugMutex::Unlock() noexcept {
  const int32_t self = PlugCurrentThreadId();
  if (owner.load(std::memory_order_relaxed) != self) return false;
  // Only the holder changes the count, so the decrement and the clamp do not race.
  if (count.fetch_sub(1) - 1 <= 0) {
    count.exchange(0);
    owner.exchange(0);
  }
  return true;
}

void PlugMutexLock::Acquire(PlugMutex& mutex) noexcept {
  Release();
  mutex.Lock();
  mMutex = &mutex;
}

void PlugMutexLock::Release() noexcept {
  if (!mMutex) return;
  mMutex->Unlock();
  mMutex = nullptr;
}
