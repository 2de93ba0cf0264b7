// The window as a plug-in host sees it: a child of a host window, keys the GUI does not take
// forwarded to the host's top-level window, the cached top-level forgotten with the window, and
// geometry, cursor and leave handling on a private X server.
#include <gtest/gtest.h>

#define KeyCode XlibKeyCode
#include <X11/Xlib.h>
#undef KeyCode

#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

// A host's frame window on its own connection, recording the keys sent to it.
struct HostWindow {
  Display* d;
  Window w;
  explicit HostWindow(const std::string& display, int x = 0, int y = 0) : d(XOpenDisplay(display.c_str())) {
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask);
    XMapWindow(d, w);
    XSync(d, False);
  }
  ~HostWindow() {
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }
  std::vector<unsigned> Keys(int type) {
    std::vector<unsigned> out;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == type) out.push_back(e.xkey.keycode);
    }
    return out;
  }
};

TEST(X11Embedding, ChildOfTheHostWindowForwardsUntakenKeys) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  HostWindow host(server.Name(), 100, 50);
  X11Gui x(server.Name());
  x.gui->Resize(300, 200);
  LogControl* a = x.Add("a", Rect(0, 0, 300, 200));
  a->takesKeys = false;  // a key in the table that nobody takes still goes on
  ASSERT_NE(x.gui->OpenWindow(host.Handle()), nullptr);
  EXPECT_EQ(x.gui->GetParentWindow(), host.Handle());
  EXPECT_EQ(x.gui->GetTopLevelWindow(), host.w);
  x.Run(50);
  const Rect bounds = x.gui->GetWindowBounds(false);
  EXPECT_EQ(bounds.L, 100.0f);
  EXPECT_EQ(bounds.T, 50.0f);
  EXPECT_EQ(bounds.W(), 300.0f);
  EXPECT_EQ(x.gui->GetTopLevelWindowBounds(false).W(), 400.0f);
  EXPECT_EQ(x.gui->GetMonitorBounds(false).R, 1280.0f);
  EXPECT_EQ(x.gui->GetWorkArea(false).B, 800.0f);  // no _NET_WORKAREA without a window manager
  const Rect centred = x.gui->CenterInWorkArea(Rect(0, 0, 200, 100), false);
  EXPECT_EQ(centred.L, 540.0f);
  EXPECT_EQ(centred.T, 350.0f);
  const Rect kept = x.gui->KeepOnScreen(Rect(1200, -10, 1360, 90), 50, 50, false);
  EXPECT_EQ(kept.T, 0.0f);
  EXPECT_EQ(kept.L, 1200.0f);  // up to half the width may stick out on the right
  EXPECT_EQ(x.gui->KeepOnScreen(Rect(1200, 0, 1400, 100), 50, 50, false).R, 1380.0f);

  x.RunTool({"xdotool", "mousemove", "150", "100", "key", "F1", "a", "KP_1"});
  x.RunUntil([&] { return x.Logged("key(15):a"); });
  x.Run(50);
  const std::vector<unsigned> pressed = host.Keys(KeyPress);
  // F1 and KP_1 have no key value and "a" was not taken (xdotool may add a modifier press).
  EXPECT_GE(pressed.size(), 3u);

  // A new parent: the old top-level is forgotten, never used again.
  HostWindow other(server.Name(), 10, 10);
  ASSERT_NE(x.gui->OpenWindow(other.Handle()), nullptr);
  EXPECT_EQ(x.gui->GetTopLevelWindow(), other.w);
  x.gui->CloseWindow();
  EXPECT_EQ(x.gui->GetTopLevelWindow(), 0u);
  EXPECT_EQ(x.gui->GetWindowBounds(false).W(), 0.0f);
}

TEST(X11Embedding, HostDestroyingItsWindowClosesOurs) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  auto host = std::make_unique<HostWindow>(server.Name());
  X11Gui x(server.Name());
  x.Add("a", Rect(0, 0, 100, 100));
  ASSERT_NE(x.gui->OpenWindow(host->Handle()), nullptr);
  x.Run(30);
  host.reset();  // the host tears its frame down first
  EXPECT_TRUE(x.RunUntil([&] { return !x.gui->WindowIsOpen(); }, 3000));
  EXPECT_EQ(x.gui->GetTopLevelWindow(), 0u);
}

TEST(X11Pointer, LeaveCursorAndHiddenPointer) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  X11Gui x(server.Name());
  x.gui->Resize(200, 200);
  x.Add("bg", Rect(0, 0, 200, 200));
  x.Add("a", Rect(20, 20, 120, 120));
  x.gui->SetMouseOverEvents(true);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(30);
  x.RunTool({"xdotool", "mousemove", "50", "50", "sleep", "0.2", "mousemove", "600", "600"});
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("out:a"); }));
  EXPECT_TRUE(x.Logged("over:a"));

  x.RunTool({"xdotool", "mousemove", "70", "80"});
  x.gui->HideCursor();
  x.gui->HideCursor();  // does not nest
  x.RunTool({"xdotool", "mousemove", "150", "150"});
  x.gui->ShowCursor();
  x.Run(30);
  const ChildResult where = x.RunTool({"xdotool", "getmouselocation"}, true);
  EXPECT_EQ(where.output.rfind("x:70 y:80 ", 0), 0u) << where.output;
}

}  // namespace
