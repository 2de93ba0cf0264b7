#pragma once
// An advisory, exclusive lock (flock) on a lock file beside a shared settings file, held for a
// whole read-change-write of that file. Every deliverable (plug-in instances in one host, the
// standalone program, the command-line tool) takes the same lock, so two writers that run at
// once never lose each other's changes. The lock file itself holds nothing and is never
// removed (removing it would let two writers lock different files).
//
// Each lock opens its own file description, so it also keeps threads of one process apart.
// GUI thread or the meter's constructor; never the audio thread (it may wait).
#include <string>

class SettingsFileLock {
public:
  // Waits until the lock on lockPath (created when missing) is held, for at most timeoutMs;
  // Held() tells whether it was obtained.
  explicit SettingsFileLock(const std::string& lockPath, int timeoutMs = kDefaultTimeoutMs);
  // Releases the lock.
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;

  // True while this object holds the lock.
  bool Held() const { return mFd >= 0; }

  // Long enough for another instance to rewrite every user preset under the lock.
  static constexpr int kDefaultTimeoutMs = 10000;

private:
  int mFd = -1;
};
