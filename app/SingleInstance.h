#pragma once
// One running program per user: an exclusive flock on a lock file in $XDG_RUNTIME_DIR (else the
// product folder). The kernel drops the lock when the process ends, however it ends.
#include <string>

inline constexpr const char* kInstanceLockName = "Vantrel-Loudness-Meter-2.lock";
inline constexpr const char* kMainWindowTitle = "Vantrel Loudness Meter 2";

class SingleInstanceLock
{
public:
  // Tries to take the lock (never waits). fallbackFolder: used without $XDG_RUNTIME_DIR.
  explicit SingleInstanceLock(const std::string& fallbackFolder);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  bool Held() const { return mFd >= 0; }
  const std::string& Path() const { return mPath; }

private:
  int mFd = -1;
  std::string mPath;
};

// Brings the top-level window titled kMainWindowTitle on the default display to the front
// (_NET_ACTIVE_WINDOW, and a raise for servers without a window manager). False when no display
// or no such window.
bool RaiseRunningInstance();
