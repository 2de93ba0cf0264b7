#pragma once
// Runs test code in forked child processes: for the tests of what several processes do to the
// same files at once, and for code that must return at once where a fault would make it wait
// for ever (a child that overruns its time is killed, so the test fails instead of hanging).
#include <chrono>
#include <functional>
#include <vector>

namespace vtrtest {
// What became of one child.
inline constexpr int kChildTimedOut = -2;  // killed after the time ran out
inline constexpr int kChildSignalled = -1; // ended by a signal (a crash)

// Forks count children that all start body(i) at the same moment (they wait on a shared
// barrier for all of them to be forked) and end with its return value as exit status. Waits for them
// for at most timeout, killing any that is still running then (with every process it started:
// each child leads a process group of its own). Returns each child's exit status
// (0..255), kChildSignalled or kChildTimedOut, in child order. Call it from a test's main thread
// before any other thread of the test starts.
std::vector<int> RunForkedChildren(int count, const std::function<int(int)>& body,
                                   std::chrono::milliseconds timeout);

// One child: body's result, kChildSignalled or kChildTimedOut.
inline int RunForkedChild(const std::function<int()>& body, std::chrono::milliseconds timeout) {
  return RunForkedChildren(1, [&](int) { return body(); }, timeout)[0];
}
}  // namespace vtrtest
