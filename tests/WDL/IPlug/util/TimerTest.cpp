#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "WDL/IPlug/util/Timer.h"

namespace {

using namespace std::chrono_literals;

// Runs the thread's loop until cond holds or a generous limit passes.
template <class Cond>
void LoopUntil(Cond cond) {
  const auto limit = std::chrono::steady_clock::now() + 5s;
  while (!cond() && std::chrono::steady_clock::now() < limit) {
    TimerRegistry::RunDueTimers();
    std::this_thread::sleep_for(1ms);
  }
}

TEST(Timer, FiresOnlyWhenItsOwnThreadRunsItsLoop) {
  std::atomic<int> fired{0};
  std::unique_ptr<Timer> timer(Timer::Create([&](Timer&) { ++fired; }, 10));
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(fired.load(), 0);  // no loop ran: nothing fired

  // Another thread's loop does not fire this thread's timer.
  std::thread other([] { EXPECT_EQ(TimerRegistry::RunDueTimers(), 0); });
  other.join();
  EXPECT_EQ(fired.load(), 0);

  // The late loop fires it once, not once per missed period.
  EXPECT_EQ(TimerRegistry::RunDueTimers(), 1);
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(TimerRegistry::RunDueTimers(), 0);  // not due again yet
  EXPECT_GT(TimerRegistry::MillisecondsUntilNextTimer(), 0);
  LoopUntil([&] { return fired.load() >= 3; });
  EXPECT_GE(fired.load(), 3);
}

TEST(Timer, StoppingOneOfTwoLeavesTheOther) {
  const int before = TimerRegistry::RunningTimerCount();
  std::atomic<int> calls[2] = {0, 0};
  auto make = [&](int i) { return Timer::Create([&calls, i](Timer&) { ++calls[i]; }, 10); };
  std::unique_ptr<Timer> a(make(0)), b(make(1));
  EXPECT_EQ(TimerRegistry::RunningTimerCount(), before + 2);
  a->Stop();
  a->Stop();  // harmless
  EXPECT_EQ(TimerRegistry::RunningTimerCount(), before + 1);
  LoopUntil([&] { return calls[1].load() >= 2; });
  EXPECT_EQ(calls[0].load(), 0);
  EXPECT_GE(calls[1].load(), 2);
  b.reset();  // destruction stops it
  EXPECT_EQ(TimerRegistry::RunningTimerCount(), before);
  EXPECT_EQ(TimerRegistry::MillisecondsUntilNextTimer(), -1);
}

TEST(Timer, CallbackMayStopAndCreateTimers) {
  std::unique_ptr<Timer> spawned;
  std::atomic<int> spawnedCalls{0};
  int selfCalls = 0;
  std::unique_ptr<Timer> self(Timer::Create(
      [&](Timer& t) {
        ++selfCalls;
        t.Stop();
        spawned.reset(Timer::Create([&](Timer&) { ++spawnedCalls; }, 10));
      },
      10));
  LoopUntil([&] { return spawnedCalls.load() >= 1; });
  EXPECT_EQ(selfCalls, 1);
  EXPECT_GE(spawnedCalls.load(), 1);
}

TEST(Timer, ThreadWithoutLoopFiresNothing) {
  std::atomic<int> fired{0};
  std::thread worker([&] {
    std::unique_ptr<Timer> t(Timer::Create([&](Timer&) { ++fired; }, 10));
    std::this_thread::sleep_for(50ms);
  });
  // The main thread's loop runs meanwhile, but the timer belongs to the worker.
  for (int i = 0; i < 30; ++i) {
    TimerRegistry::RunDueTimers();
    std::this_thread::sleep_for(2ms);
  }
  worker.join();
  EXPECT_EQ(fired.load(), 0);
}

TEST(Timer, EmptyCallbackGivesAStoppedTimer) {
  const int before = TimerRegistry::RunningTimerCount();
  std::unique_ptr<Timer> t(Timer::Create(Timer::Callback(), 20));
  EXPECT_EQ(TimerRegistry::RunningTimerCount(), before);
  t->Stop();
}

}  // namespace
