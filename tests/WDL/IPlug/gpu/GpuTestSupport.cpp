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
  if (!vtrtest::XvfbServer::Available()) {
    mProblem = "Xvfb is not installed";
    return;
  }
  mServer = std::make_unique<vtrtest::XvfbServer>(
      std::vector<std::string>{glx ? "+extension" : "-extension", "GLX"}, "1600x1000x24");
  mName = mServer->Name();
  if (mName.empty()) {
    mProblem = "Xvfb did not start";
    return;
  }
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
  // The server itself stops with mServer, after the display.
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
