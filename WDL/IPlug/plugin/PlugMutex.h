#pragma once
// The plug lock: the re-entrant lock of every plug-in object. The audio thread takes it for each
// processed block, the GUI thread for parameter changes, state save and load, and the worker
// threads of recalculation and file analysis for their multi-step reads and writes.
//
// It holds no kernel object and never allocates: taking a free lock is one compare-and-exchange
// and one atomic increment. A waiting thread spins a bounded number of times, then yields its
// time slice (sched_yield) before spinning again, so that a holder of lower priority is not
// starved by the waiter. Only the thread that holds the lock can release it.
#include <atomic>
#include <cstdint>

// The operating system's id of the calling thread (never 0). Any thread; cached per thread.
int32_t PlugCurrentThreadId() noexcept;

class PlugMutex {
public:
  // Free: owner 0, count 0.
  PlugMutex() noexcept = default;
  PlugMutex(const PlugMutex&) = delete;
  PlugMutex& operator=(const PlugMutex&) = delete;

  // Takes the lock for the calling thread. Returns when the caller owns it; a caller that
  // already owns it only adds one to the count. Any thread.
  void Lock() noexcept;

  // Releases one take of the calling thread. When the count reaches 0 the lock is free.
  // Returns false, and changes nothing, when the calling thread does not hold the lock (a
  // release by another thread would free a lock its holder is still using). Any thread.
  bool Unlock() noexcept;

  // True when the calling thread holds the lock. Any thread.
  bool IsHeldByCurrentThread() const noexcept {
    return owner.load(std::memory_order_relaxed) == PlugCurrentThreadId();
  }
  // The holder's thread id (0 when free) and the number of its takes not yet released.
  // Snapshots for diagnostics and tests; any thread.
  int32_t GetOwner() const noexcept { return owner.load(); }
  int32_t GetCount() const noexcept { return count.load(); }

  // Spins between yields of a waiting thread.
  static constexpr int kSpinsBeforeYield = 128;

private:
  std::atomic<int32_t> owner{0};  // thread id of the holder; 0 = free
  std::atomic<int32_t> count{0};  // takes minus releases of the holder
};

// Scoped guard of the plug lock: releases what it took when it goes out of scope, on every path.
class PlugMutexLock {
public:
  // An empty guard; releases nothing until Acquire.
  PlugMutexLock() noexcept = default;
  // Takes the lock at once (as Acquire).
  explicit PlugMutexLock(PlugMutex& mutex) noexcept { Acquire(mutex); }
  ~PlugMutexLock() { Release(); }
  PlugMutexLock(const PlugMutexLock&) = delete;
  PlugMutexLock& operator=(const PlugMutexLock&) = delete;

  // Takes the lock (re-entrant) and remembers it. A guard that already holds a lock releases
  // that first, so a guard never holds more than one take. Returns when the calling thread owns
  // the lock. Any thread.
  void Acquire(PlugMutex& mutex) noexcept;

  // Releases the take of this guard; the guard is empty afterwards. Nothing for an empty guard.
  // Call on the thread that acquired.
  void Release() noexcept;

  // True while the guard holds a take.
  bool IsHolding() const noexcept { return mMutex != nullptr; }

private:
  PlugMutex* mMutex = nullptr;
};
