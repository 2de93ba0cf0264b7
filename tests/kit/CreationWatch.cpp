/*
 * Polls a non-blocking inotify descriptor in short rounds, so that one loop can wait for a new
 * name, the end of a process and a deadline together.
 */
#include "kit/CreationWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

vtrtest::CreationWatch::CreationWatch(const std::string& dir) : mFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
  if (mFd >= 0 && ::inotify_add_watch(mFd, dir.c_str(), IN_CREATE) < 0)
  {
    ::close(mFd);
    // With -1 stored, Next returns "" at once and the destructor closes nothing.
    mFd = -1;
  }
}

vtrtest::CreationWatch::~CreationWatch()
{
  if (mFd >= 0)
    ::close(mFd);
}

std::string vtrtest::CreationWatch::Next(pid_t pid)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (mFd >= 0 && std::chrono::steady_clock::now() < deadline)
  {
    // One event per read: the buffer holds exactly one event with the longest name.
    alignas(inotify_event) char buffer[sizeof(inotify_event) + 256];
    const ssize_t n = ::read(mFd, buffer, sizeof buffer);
    if (n >= static_cast<ssize_t>(sizeof(inotify_event)))
      return reinterpret_cast<const inotify_event*>(buffer)->name;
    siginfo_t info;
    // If the process is still running, waitid succeeds without naming it; the zeroed si_pid then
    // cannot match pid.
    std::memset(&info, 0, sizeof info);
    if (pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return "";
    // The 20 ms cap brings the loop back to check the process and the deadline even when no event
    // arrives.
    pollfd p{mFd, POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  return "";
}
