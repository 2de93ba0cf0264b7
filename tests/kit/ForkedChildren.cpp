/*
 * Holds the forked children on a pipe until the parent closes it, then collects them by polling. A
 * pids entry above zero marks a child still to be reaped; it turns to -1 once its result is
 * stored.
 */
#include "kit/ForkedChildren.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <thread>

namespace vtrtest {
std::vector<int> RunForkedChildren(int count, const std::function<int(int)>& body,
                                   std::chrono::milliseconds timeout) {
  // This default stays for a child that could not be forked, and for all of them when the pipe
  // fails.
  std::vector<int> results(static_cast<size_t>(count), kChildSignalled);
  int barrier[2];
  if (pipe(barrier) != 0) return results;
  std::vector<pid_t> pids(static_cast<size_t>(count), -1);
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A group of its own, so that a timeout also ends the programs the child started.
      setpgid(0, 0);
      // While any copy of the write end is open, read cannot report end-of-file, so each child
      // drops its own.
      close(barrier[1]);
      char c;
      while (read(barrier[0], &c, 1) < 0 && errno == EINTR) {
      }
      close(barrier[0]);
      int rc = 100;
      try {
        // Only the low byte reaches the parent: -1 arrives as 255, 256 as 0.
        rc = body(i);
      } catch (const std::exception&) {
        rc = 101;
      }
      // No exit handlers: the child must not run the test program's teardown.
      _exit(rc & 0xFF);
    }
    pids[static_cast<size_t>(i)] = pid;
  }
  close(barrier[0]);
  close(barrier[1]);  // every child reads end-of-file now and starts

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int running = 0;
  for (pid_t p : pids) running += p > 0 ? 1 : 0;
  while (running > 0) {
    for (size_t i = 0; i < pids.size(); ++i) {
      if (pids[i] <= 0) continue;
      int status = 0;
      // WNOHANG keeps a slow child from delaying the collection of the others.
      const pid_t r = waitpid(pids[i], &status, WNOHANG);
      if (r == pids[i]) {
        results[i] = WIFEXITED(status) ? WEXITSTATUS(status) : kChildSignalled;
        pids[i] = -1;
        --running;
      }
    }
    if (running == 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      for (size_t i = 0; i < pids.size(); ++i) {
        if (pids[i] <= 0) continue;
        kill(-pids[i], SIGKILL);
        // Reaches a child that has not yet run setpgid, for which the group kill finds no group.
        kill(pids[i], SIGKILL);
        int status = 0;
        waitpid(pids[i], &status, 0);
        results[i] = kChildTimedOut;
        pids[i] = -1;
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return results;
}
}  // namespace vtrtest
