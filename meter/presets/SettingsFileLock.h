#pragma once
// The lock that every writer of "Settings-Global" and of the presets folder takes: the
// framework's advisory file lock (FileLock.h) on the lock file beside the shared file.
// GUI thread or the meter's constructor; never the audio thread (it may wait).
#include <string>

#include "WDL/IPlug/util/FileLock.h"

class SettingsFileLock : public FileLock {
public:
  // Waits until the lock on lockPath (created when missing) is held, for at most timeoutMs;
  // Held() tells whether it was obtained.
  explicit SettingsFileLock(const std::string& lockPath, int timeoutMs = kDefaultTimeoutMs);
};
