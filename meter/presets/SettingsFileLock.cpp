/*
 * Passes the path and the wait limit straight to FileLock.
 */
#include "meter/presets/SettingsFileLock.h"

SettingsFileLock::SettingsFileLock(const std::string& lockPath, int timeoutMs)
    : FileLock(lockPath, timeoutMs) {}
