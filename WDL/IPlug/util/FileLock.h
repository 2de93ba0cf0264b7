#pragma once
// An advisory, exclusive lock (flock) on a lock file beside a shared file, held for a whole
// read-change-write of that file. Every deliverable (plug-in instances in one host, the
// standalone program, the command-line tool) takes the same lock, so two writers that run at
// once never lose each other's changes. The lock file itself holds nothing and is never
// removed (removing it would let two writers lock different files).
//
// Each lock opens its own file description, so it also keeps threads of one process apart; a
// thread that already holds a lock on a file must not take a second one on it (it would wait
// for itself until the timeout). Any thread but the audio thread (it may wait).
#include <string>

// The lock file of a folder of shared files (the product folder): "Settings-Global", the
// presets folder and the key/value stores beside them are all changed under it.
inline constexpr const char* kSharedFolderLockName = "Settings-Global.lock";

// The lock file guarding the shared file at filePath: kSharedFolderLockName in its folder.
std::string SharedFolderLockPath(const std::string& filePath);

class FileLock {
public:
  // Waits until the lock on lockPath (created when missing, never through a symbolic link) is
  // held, for at most timeoutMs; Held() tells whether it was obtained.
  explicit FileLock(const std::string& lockPath, int timeoutMs = kDefaultTimeoutMs);
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True while this object holds the lock.
  bool Held() const { return mFd >= 0; }

  // Long enough for another instance to rewrite every user preset under the lock.
  static constexpr int kDefaultTimeoutMs = 10000;

private:
  int mFd = -1;
};
