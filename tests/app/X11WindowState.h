#pragma once
// What a window manager does to a top-level window, done by the tests where no window manager
// runs: the maximised state in _NET_WM_STATE together with the new size.
#include <string>

namespace vtrapptest {

// Sets (maximised) or clears the two maximised atoms of the window's _NET_WM_STATE and gives it
// the size width x height at (0, 0); false when the display or the window id is not usable.
bool SetWindowMaximizedState(const std::string& windowId, bool maximized, int width, int height);

// A connection to the display held while it lives: an Xvfb server drops its root properties
// (the X resources among them) whenever its last client leaves.
class HeldDisplay
{
public:
  HeldDisplay();
  ~HeldDisplay();
  HeldDisplay(const HeldDisplay&) = delete;
  HeldDisplay& operator=(const HeldDisplay&) = delete;
  bool Open() const { return mDisplay != nullptr; }

private:
  void* mDisplay = nullptr;
};

}  // namespace vtrapptest
