#include "GpuTestSupport.h"

#include <X11/Xlib.h>

namespace gputest {

GlxServer& GlxServer::Get() {
  static GlxServer server(true);
  server.mShared = true;
  return server;
}

GlxServer::GlxServer(bool glx) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // Mesa draws on the processor here: the back end is asked to use it anyway.
  setenv("VTR_GPU_ALLOW_SOFTWARE", "1", 1);
  if (!ProgramExists("Xvfb")) {
    mProblem = "Xvfb is not installed";
    return;
  }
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
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", glx ? "+extension" : "-extension", "GLX",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) <= 0 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    mProblem = "Xvfb did not start";
    return;
  }
  mName = ":" + number;
  mDisplay = XOpenDisplay(mName.c_str());
  if (!mDisplay) mProblem = "the Xvfb display cannot be opened";
}

GlxServer::~GlxServer() {
  // The display stays open to the end: closing it unloads Mesa's driver, whose own unfreed
  // allocations would then be reported against an unknown module (see the suppressions below).
  if (mDisplay) {
    if (mShared) XFlush(static_cast<Display*>(mDisplay));
    else XCloseDisplay(static_cast<Display*>(mDisplay));
  }
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    int status;
    waitpid(mPid, &status, 0);
  }
}

unsigned long MakeWindow(void* display, int w, int h) {
  Display* d = static_cast<Display*>(display);
  if (!d) return 0;
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                                         static_cast<unsigned>(h), 0, 0, 0);
  XSync(d, False);
  return win;
}

void DestroyWindow(void* display, unsigned long window) {
  if (display && window) XDestroyWindow(static_cast<Display*>(display), window);
}

}  // namespace gputest
