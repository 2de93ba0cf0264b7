#include "WDL/IPlug/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

std::vector<char*> MakeArgv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the child: stdin from /dev/null, stdout to outFd (or unchanged), then exec. Only
// async-signal-safe calls after fork; writes errno to errFd when exec fails.
[[noreturn]] void ExecChild(char* const* argv, int outFd, int errFd) {
  const int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) {
    dup2(devnull, 0);
    if (devnull > 2) close(devnull);
  }
  if (outFd >= 0) {
    dup2(outFd, 1);
    if (outFd > 2) close(outFd);
  }
  // Signals blocked or ignored by the host must not leak into the helper.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  execvp(argv[0], argv);
  const int e = errno;
  ssize_t ignored = write(errFd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ChildResult RunChildProcess(const std::vector<std::string>& argv, bool captureOutput, int timeoutMs,
                            size_t maxOutput) {
  ChildResult result;
  if (argv.empty() || argv[0].empty()) return result;
  std::vector<char*> args = MakeArgv(argv);
  int outPipe[2] = {-1, -1};
  if (captureOutput && pipe2(outPipe, O_CLOEXEC) != 0) return result;
  // posix_spawn, not fork: the C library starts the child in our address space without copying
  // the page tables, so a large process with a running audio thread is not stalled (a fork of
  // it makes the JACK client miss its deadline). An exec failure comes back as its error.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears FD_CLOEXEC on the copy, so the output end stays open across exec.
  if (captureOutput) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  // Signals blocked or ignored by the host must not leak into the helper.
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipeOnly);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawnErr = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (captureOutput) close(outPipe[1]);
  if (spawnErr != 0) {
    if (captureOutput) close(outPipe[0]);
    return result;
  }
  result.started = true;

  const int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  if (captureOutput) {
    char buf[4096];
    for (;;) {
      int wait = -1;
      if (deadline >= 0) {
        wait = static_cast<int>(deadline - NowMs());
        if (wait <= 0) break;
      }
      pollfd p{outPipe[0], POLLIN, 0};
      const int r = poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      const ssize_t got = read(outPipe[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      const size_t room = maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
      result.output.append(buf, std::min(room, static_cast<size_t>(got)));
    }
    close(outPipe[0]);
  }
  for (;;) {
    int status = 0;
    const pid_t w = waitpid(pid, &status, deadline < 0 ? 0 : WNOHANG);
    if (w == pid) {
      result.exited = WIFEXITED(status);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (deadline >= 0 && NowMs() >= deadline) break;
    if (w == 0) usleep(2000);
  }
  if (!result.started) result.exited = false;
  return result;
}

bool StartDetachedProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args = MakeArgv(argv);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    return false;
  }
  if (pid == 0) {
    // The intermediate child forks the program and ends at once; init adopts the program.
    setsid();
    const pid_t inner = fork();
    if (inner == 0) ExecChild(args.data(), -1, errPipe[1]);
    _exit(inner < 0 ? 127 : 0);
  }
  close(errPipe[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int execErr = 0;
  ssize_t n;
  do {
    n = read(errPipe[0], &execErr, sizeof execErr);
  } while (n < 0 && errno == EINTR);
  close(errPipe[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool ProgramExists(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry means the current folder.
    const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}
