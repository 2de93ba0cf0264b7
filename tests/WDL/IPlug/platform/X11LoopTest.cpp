// The window's loop as the standalone program runs it: frame ticks at 60 per second, the
// thread's framework timers, and the window manager's close request ending the loop.
#include <gtest/gtest.h>

#define KeyCode XlibKeyCode
#include <X11/Xlib.h>
#undef KeyCode

#include <memory>
#include <thread>

#include "WDL/IPlug/util/Timer.h"
#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

TEST(X11Loop, TicksTimersAndTheCloseRequest) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  X11Gui x(server.Name());
  LogControl* a = x.Add("a", Rect(0, 0, 100, 100));
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  int fired = 0;
  std::unique_ptr<Timer> timer(Timer::Create([&](Timer&) { ++fired; }, 20));
  const int ticksBefore = a->ticks;
  x.Run(500);
  const int ticks = a->ticks - ticksBefore;
  EXPECT_GE(ticks, 10);
  EXPECT_LE(ticks, 40);  // 1/60 s, not the nominal 6 ms
  EXPECT_GE(fired, 5);

  // The window manager asks to close: RunLoop returns with the window closed.
  const unsigned long window = x.gui->GetXWindow();
  std::thread wm([&] {
    Display* d = XOpenDisplay(server.Name().c_str());
    usleep(200 * 1000);
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.window = window;
    m.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    m.format = 32;
    m.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, window, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(d);
    XCloseDisplay(d);
  });
  x.gui->RunLoop();
  wm.join();
  EXPECT_FALSE(x.gui->WindowIsOpen());
  EXPECT_EQ(x.gui->ConnectionFd(), -1);
}

// Idle pacing: a window that painted nothing for a second ticks at a third of the rate, until
// something paints or input arrives; without it asked for, a quiet window keeps every tick.
TEST(X11Loop, AQuietWindowTicksSlowerUntilSomethingPaintsOrInputArrives) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "every tick");
    X11Gui x(server.Name());
    x.Add("background", Rect(0, 0, 100, 100));
    LogControl* a = x.Add("a", Rect(0, 0, 100, 100));
    if (paced) x.gui->SetIdleFramePeriods(3);
    ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
    // Generous bounds: the machine may be loaded, the rates differ threefold.
    ASSERT_TRUE(x.RunUntil([&] { return x.gui->IsPacedForIdle(); }, 2500) == paced);
    int before = a->ticks;
    x.Run(900);
    if (paced)
      EXPECT_LE(a->ticks - before, 32) << "about 18 ticks at 20 per second";
    else
      EXPECT_GE(a->ticks - before, 36) << "about 54 ticks at 60 per second";
    EXPECT_GE(a->ticks - before, 5);
    if (!paced) continue;

    // A control becomes dirty: it is painted at the next tick, and ticks come at the full rate.
    const int paints = x.gui->GetPaintCount();
    a->SetDirty(false);
    ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > paints; }, 1000));
    EXPECT_FALSE(x.gui->IsPacedForIdle());
    before = a->ticks;
    x.Run(500);
    EXPECT_GE(a->ticks - before, 20) << "about 30 ticks at 60 per second";

    // Quiet again; a pointer move over the window ends the pacing as soon as it is handled.
    ASSERT_TRUE(x.RunUntil([&] { return x.gui->IsPacedForIdle(); }, 2500));
    Display* d = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(d, nullptr);
    XWarpPointer(d, None, x.gui->GetXWindow(), 0, 0, 0, 0, 40, 40);
    XFlush(d);
    EXPECT_TRUE(x.RunUntil([&] { return !x.gui->IsPacedForIdle(); }, 1000));
    XCloseDisplay(d);
  }
}

}  // namespace
