/*
 * Writes a window's maximised state and geometry through a connection opened for that one call,
 * and offers an object that keeps another connection open until it is destroyed.
 */
#include "tests/app/X11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace vtrapptest {

bool SetWindowMaximizedState(const std::string& windowId, bool maximized, int width, int height)
{
  const Window window = static_cast<Window>(std::strtoul(windowId.c_str(), nullptr, 0));
  Display* d = XOpenDisplay(nullptr);
  if (!d || !window)
  {
    if (d)
      XCloseDisplay(d);
    return false;
  }
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom atoms[2] = {XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                         XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  // A count of 0 leaves the property in place but empty; replace mode also drops any other states
  // listed there.
  XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms),
                  maximized ? 2 : 0);
  XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits until the server has handled both requests.
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

HeldDisplay::HeldDisplay() : mDisplay(XOpenDisplay(nullptr)) {}

HeldDisplay::~HeldDisplay()
{
  if (mDisplay)
    XCloseDisplay(static_cast<Display*>(mDisplay));
}

}  // namespace vtrapptest
