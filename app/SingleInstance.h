#pragma once
// One running program per user: an exclusive flock on a lock file in $XDG_RUNTIME_DIR (else the
// product folder). The kernel drops the lock when the process ends, however it ends.
//
// Only a lock that another process holds means that another instance runs. A lock file that
// cannot be made where it belongs (a runtime folder that is missing or not writable, a folder or
// a link at the lock's name) is taken in the product folder instead; when no lock can be taken at
// all the program runs without one. Either way Problem() says so, for the user to be told once.
#include <string>

inline constexpr const char* kInstanceLockName = "Vantrel-Loudness-Meter-2.lock";
inline constexpr const char* kMainWindowTitle = "Vantrel Loudness Meter 2";

class SingleInstanceLock
{
public:
  // Tries to take the lock (never waits). fallbackFolder: used without $XDG_RUNTIME_DIR, and
  // when the lock file cannot be made in it.
  explicit SingleInstanceLock(const std::string& fallbackFolder);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // This process holds the lock (where it belongs, or in the fallback folder).
  bool Held() const { return mFd >= 0; }
  // Another process holds the lock: another instance runs.
  bool HeldByAnother() const { return mHeldByAnother; }
  // The lock file this process holds or found held; empty when it runs without a lock.
  const std::string& Path() const { return mPath; }
  // Why the lock is not where it belongs or not taken at all (one sentence for the user);
  // empty when it was taken where it belongs or another instance holds it.
  const std::string& Problem() const { return mProblem; }

private:
  // Opens and locks folder/kInstanceLockName: 0 taken, 1 held by another process, -1 failed
  // (errno kept in error).
  int TryFolder(const std::string& folder, int& error);

  int mFd = -1;
  bool mHeldByAnother = false;
  std::string mPath;
  std::string mProblem;
};

// Brings the top-level window titled kMainWindowTitle on the default display to the front
// (_NET_ACTIVE_WINDOW, and a raise for servers without a window manager). False when no display
// or no such window.
bool RaiseRunningInstance();
