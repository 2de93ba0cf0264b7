#pragma once
// A private X server for one test: Xvfb picks a free display number itself (-displayfd), so
// suites running in parallel never share or collide on a display. Tests skip when Xvfb is not
// installed. The window, GPU and plug-in editor tests and the X11 benchmark start theirs here.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/platform/ChildProcess.h"

namespace vtrtest {

class XvfbServer {
 public:
  static bool Available() { return ProgramExists("Xvfb"); }

  // Starts the server with one screen of `screen` (width x height x depth) and the extra
  // arguments (e.g. {"-extension", "MIT-SHM"} for a server without shared memory); Name() is
  // empty when it did not come up within 10 s.
  explicit XvfbServer(const std::vector<std::string>& extra = {}, const std::string& screen = "1280x800x24") {
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                      "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      close(fds[0]);
      if (fds[1] != 3) {
        dup2(fds[1], 3);
        close(fds[1]);
      }
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) mName = ":" + number;
  }
  // A SIGTERM that arrives while the server is still entering its main loop can be lost (it then
  // waits for clients for ever), so the signal is repeated every second, and after 10 s the
  // server is killed.
  ~XvfbServer() {
    if (mPid <= 0) return;
    for (int tick = 0; tick < 200; ++tick) {
      if (tick % 20 == 0) kill(mPid, SIGTERM);
      if (waitpid(mPid, nullptr, WNOHANG) == mPid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  const std::string& Name() const { return mName; }

 private:
  pid_t mPid = -1;
  std::string mName;
};

}  // namespace vtrtest

// Skips the test when Xvfb is missing; fails when it is there but does not start.
#define VTR_REQUIRE_XVFB(server)                                                   \
  if (!vtrtest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb is not installed"; \
  ASSERT_FALSE((server).Name().empty()) << "Xvfb did not start"
