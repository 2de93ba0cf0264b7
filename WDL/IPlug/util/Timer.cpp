/*
 * Fires periodic callbacks on the thread that created each timer, without starting a thread: that
 * thread's own loop has to call RunDueTimers and can ask how long to wait before the next call.
 * Creating a timer enters it in a process-wide list, and stopping or deleting it takes it out. One
 * critical section guards the list, the ids and the due times.
 */
#include "WDL/IPlug/util/Timer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/ScopedCriticalSection.h"

namespace {
using Clock = std::chrono::steady_clock;

class Timer_impl;

// The process-wide list of running timers and the section that guards it.
struct Registry {
  CriticalSection section;
  std::vector<Timer_impl*> timers;
  uintptr_t lastId = 0;
};

// A function-local static is built on first use, so the list exists even when another file's
// static initialiser creates a timer first.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}
// Built during static initialisation, so it outlives every timer created afterwards.
[[maybe_unused]] Registry& gRegistryAtStartup = TheRegistry();

constexpr int32_t kMinimumPeriodMs = 10;

class Timer_impl final : public Timer {
public:
  Timer_impl(Callback callback, int32_t periodMs)
      : mCallback(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr),
        mPeriodMs(std::max(periodMs, kMinimumPeriodMs)) {}

  ~Timer_impl() override { Stop(); }

  void Start() {
    // A timer without a callback never enters the list and keeps id 0, so firing code can call
    // through mCallback untested.
    if (!mCallback) return;
    Registry& r = TheRegistry();
    ScopedCriticalSection lock(&r.section);
    mId = ++r.lastId;
    mThread = std::this_thread::get_id();
    mDue = Clock::now() + std::chrono::milliseconds(mPeriodMs);
    r.timers.push_back(this);
  }

  // May be called repeatedly: id 0 returns early, which also covers the call from the destructor
  // after an explicit stop.
  void Stop() override {
    Registry& r = TheRegistry();
    ScopedCriticalSection lock(&r.section);
    if (mId == 0) return;
    auto it = std::find(r.timers.begin(), r.timers.end(), this);
    if (it != r.timers.end()) r.timers.erase(it);
    mId = 0;
  }

  uintptr_t mId = 0;  // 0 while not running
  // Shared so that a callback that deletes its own timer is not destroyed while it runs.
  std::shared_ptr<Callback> mCallback;
  int32_t mPeriodMs;
  std::thread::id mThread;
  Clock::time_point mDue;
};
}  // namespace

Timer* Timer::Create(Callback callback, int32_t periodMs) {
  auto* timer = new Timer_impl(std::move(callback), periodMs);
  timer->Start();
  return timer;
}

namespace TimerRegistry {
int RunDueTimers() {
  Registry& r = TheRegistry();
  // Held while the callbacks run, so other threads cannot start or stop timers until this pass
  // ends.
  ScopedCriticalSection lock(&r.section);
  const std::thread::id self = std::this_thread::get_id();
  const Clock::time_point now = Clock::now();
  // Collect first: callbacks may add or remove timers while we fire.
  std::vector<uintptr_t> due;
  for (Timer_impl* t : r.timers) {
    if (t->mThread == self && t->mDue <= now) due.push_back(t->mId);
  }
  int fired = 0;
  // Looked up by id rather than pointer, since a callback may delete a timer and a new one may
  // reuse its address; ids are counted up.
  for (uintptr_t id : due) {
    auto it = std::find_if(r.timers.begin(), r.timers.end(),
                           [id](const Timer_impl* t) { return t->mId == id; });
    if (it == r.timers.end()) continue;  // stopped by an earlier callback
    Timer_impl* t = *it;
    // Set before the callback, which may delete t. Counting from now means missed periods are not
    // made up: a 10 ms timer that is 35 ms late fires once.
    t->mDue = Clock::now() + std::chrono::milliseconds(t->mPeriodMs);
    ++fired;
    std::shared_ptr<Timer::Callback> callback = t->mCallback;
    (*callback)(*t);
  }
  return fired;
}

// Gives -1 when the calling thread has no running timer, and 0 when one is already due.
int64_t MillisecondsUntilNextTimer() {
  Registry& r = TheRegistry();
  ScopedCriticalSection lock(&r.section);
  const std::thread::id self = std::this_thread::get_id();
  const Clock::time_point now = Clock::now();
  int64_t best = -1;
  for (const Timer_impl* t : r.timers) {
    if (t->mThread != self) continue;
    int64_t ms = 0;
    if (t->mDue > now) {
      // Rounds up, so that 1.2 ms left gives 2 and the waiting loop does not wake just before the
      // due time.
      ms = std::chrono::duration_cast<std::chrono::milliseconds>(t->mDue - now +
                                                                 std::chrono::microseconds(999))
               .count();
    }
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// Counts the timers of all threads, not just the caller's.
int RunningTimerCount() {
  Registry& r = TheRegistry();
  ScopedCriticalSection lock(&r.section);
  return static_cast<int>(r.timers.size());
}
}  // namespace TimerRegistry
