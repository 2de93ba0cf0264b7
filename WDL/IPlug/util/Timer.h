#pragma once
// Framework timers: a Timer calls its callback periodically on the thread that created it, from
// that thread's framework loop. Timers are kept in a process-wide registry; a loop fires the due
// timers of its own thread with TimerRegistry::RunDueTimers. A thread that runs no loop (the
// command-line tool's main thread) fires none, as a thread timer fires only while its thread
// pumps its messages.
#include <cstdint>
#include <functional>

class Timer {
public:
  using Callback = std::function<void(Timer&)>;

  // Stops the timer when it still runs.
  virtual ~Timer() = default;
  // Stops the timer: it never fires again and is removed from the registry. Stopping a stopped
  // timer does nothing. Any thread; waits while another thread's loop runs a timer callback.
  virtual void Stop() = 0;

  // Starts a timer owned by the caller (delete it to stop and free it) that calls callback with
  // the timer every periodMs milliseconds (periods below 10 ms count as 10 ms) while the
  // creating thread runs its framework loop. Due calls that the loop missed are not queued up:
  // a late loop fires a timer once. An empty callback gives a timer that is not running. The
  // creating thread.
  static Timer* Create(Callback callback, int32_t periodMs);
};

namespace TimerRegistry {
// Fires, on the calling thread, every timer of this thread whose period has elapsed, in the
// order the timers were created; each runs under the registry's critical section, so callbacks
// may create or stop timers. Returns the number of callbacks made. An exception thrown by a
// callback leaves the registry intact and propagates to the caller. The thread's loop.
int RunDueTimers();

// Milliseconds until the next timer of the calling thread is due (0 when one is due now), or -1
// when this thread has no running timer; a loop uses it as its wait time-out. Any thread.
int64_t MillisecondsUntilNextTimer();

// Number of running timers of all threads. Any thread.
int RunningTimerCount();
}  // namespace TimerRegistry
