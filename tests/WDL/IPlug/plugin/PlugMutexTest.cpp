/*
 * Checks a re-entrant lock and its scoped guard, both on one thread and between threads. The lock
 * keeps an owner thread id and a count of takes; it becomes free, with both at 0, when the owner
 * has released as often as it took. Threaded tests use atomic flags to force an order of events
 * and join before reading final results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WDL/IPlug/plugin/PlugMutex.h"

namespace {

TEST(PlugMutex, ReentrantTakesAreReleasedOneByOne) {
  PlugMutex m;
  const int32_t self = PlugCurrentThreadId();
  // 0 stands for "no owner", so a real thread id must differ from it.
  ASSERT_NE(self, 0);
  {
    PlugMutexLock a(m);
    PlugMutexLock b(m);
    {
      PlugMutexLock c(m);
      EXPECT_EQ(m.GetOwner(), self);
      EXPECT_EQ(m.GetCount(), 3);
    }
    EXPECT_EQ(m.GetCount(), 2);
    EXPECT_TRUE(m.IsHeldByCurrentThread());
  }
  EXPECT_EQ(m.GetOwner(), 0);
  EXPECT_EQ(m.GetCount(), 0);
}

TEST(PlugMutex, WaiterGetsTheLockRightAfterTheThirdRelease) {
  PlugMutex m;
  std::atomic<int> releasesDone{0};
  std::atomic<int> releasesSeenByWaiter{-1};
  std::atomic<bool> waiterStarted{false};

  m.Lock();
  m.Lock();
  m.Lock();
  std::thread waiter([&] {
    waiterStarted = true;
    PlugMutexLock lock(m);
    // Read while holding the lock, so it tells how many releases had come before this thread got
    // in.
    releasesSeenByWaiter = releasesDone.load();
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(m.GetOwner(), PlugCurrentThreadId());
  });
  while (!waiterStarted) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) {
    // Give the waiter time to spin (and yield) against a held lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(releasesSeenByWaiter.load(), -1);
    // Stored before the release. Stored afterwards, the waiter could get the lock after the third
    // release and still read 2.
    releasesDone = i + 1;
    EXPECT_TRUE(m.Unlock());
  }
  waiter.join();
  EXPECT_EQ(releasesSeenByWaiter.load(), 3);
  EXPECT_EQ(m.GetOwner(), 0);
  EXPECT_EQ(m.GetCount(), 0);
}

TEST(PlugMutex, OnlyTheOwnerReleases) {
  PlugMutex m;
  m.Lock();
  // Starts as true, so false can only come from the refused release.
  bool otherReleased = true;
  std::thread other([&] { otherReleased = m.Unlock(); });
  other.join();
  EXPECT_FALSE(otherReleased);
  EXPECT_EQ(m.GetOwner(), PlugCurrentThreadId());
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_TRUE(m.Unlock());
  // More releases than takes: nothing changes, nothing goes negative.
  EXPECT_FALSE(m.Unlock());
  EXPECT_EQ(m.GetOwner(), 0);
  EXPECT_EQ(m.GetCount(), 0);
}

TEST(PlugMutex, EmptyGuardAndRepeatedReleaseChangeNothing) {
  PlugMutex m;
  m.Lock();
  {
    PlugMutexLock empty;
    empty.Release();
    EXPECT_FALSE(empty.IsHolding());
  }
  {
    PlugMutexLock guard(m);
    EXPECT_EQ(m.GetCount(), 2);
    guard.Release();
    guard.Release();  // the guard is empty after its release: the outer take stays
    EXPECT_EQ(m.GetCount(), 1);
  }
  EXPECT_EQ(m.GetCount(), 1);
  {
    // Acquiring again through the same guard never stacks two takes in it.
    PlugMutexLock guard(m);
    // The guard already holds the lock: the count stays at 2, one for the outer take and one for
    // this guard.
    guard.Acquire(m);
    EXPECT_EQ(m.GetCount(), 2);
  }
  EXPECT_EQ(m.GetCount(), 1);
  m.Unlock();
  EXPECT_EQ(m.GetOwner(), 0);
}

TEST(PlugMutex, GuardsSerialiseMultiStepUpdatesAcrossThreads) {
  PlugMutex m;
  // Two fields that must always change together; any interleaving breaks the invariant.
  long a = 0;
  long b = 0;
  std::atomic<bool> broken{false};
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      PlugMutexLock outer(m);
      PlugMutexLock inner(m);  // nested take by the owner
      if (a != b) broken = true;
      ++a;
      // Keeps the compiler from moving or merging the two increments, so the gap between them that
      // the lock has to protect remains.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      ++b;
    }
  };
  std::thread t1(work), t2(work), t3(work);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_FALSE(broken.load());
  // 3 threads x 20000 rounds; a lost update would give less.
  EXPECT_EQ(a, 60000);
  EXPECT_EQ(b, 60000);
  EXPECT_EQ(m.GetOwner(), 0);
  EXPECT_EQ(m.GetCount(), 0);
}

TEST(PlugMutex, LockAndReleaseWaitsForTheBlockInProgress) {
  PlugMutex m;
  std::atomic<bool> blockRunning{false};
  std::atomic<bool> blockDone{false};
  std::thread audio([&] {
    PlugMutexLock lock(m);
    // Set after the lock is taken, so once the main thread sees it, its own take has to wait for
    // this block to finish.
    blockRunning = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    blockDone = true;
  });
  while (!blockRunning) std::this_thread::yield();
  {
    PlugMutexLock lock(m);  // take and release at once
  }
  EXPECT_TRUE(blockDone.load());
  audio.join();
}

}  // namespace
