/*
 * Polls a non-blocking flock so that the wait can be bounded; mFd stays -1 on any failure, which
 * is how Held() and the destructor know there is nothing to release.
 */
#include "WDL/IPlug/util/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

std::string SharedFolderLockPath(const std::string& filePath) {
  const size_t slash = filePath.rfind('/');
  if (slash == std::string::npos) return kSharedFolderLockName;
  // Keeps the slash: "/a/b" gives "/a/Settings-Global.lock".
  return filePath.substr(0, slash + 1) + kSharedFolderLockName;
}

FileLock::FileLock(const std::string& lockPath, int timeoutMs) {
  if (lockPath.empty() || lockPath.find('\0') != std::string::npos) return;
  int fd;
  do {
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      mFd = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // Tested after the attempt, so a timeout of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(fd);
}

FileLock::~FileLock() {
  if (mFd < 0) return;
  ::flock(mFd, LOCK_UN);
  ::close(mFd);
}
