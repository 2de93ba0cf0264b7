#pragma once
// Watches a folder for names created in it (inotify), so that a test can act the moment a
// process it started creates a file there: kill it mid-write, or plant something at a name.
#include <sys/types.h>

#include <string>

namespace vtrtest {
class CreationWatch
{
public:
  // Watches dir from now on; Ok() is false when the watch could not be set up.
  explicit CreationWatch(const std::string& dir);
  ~CreationWatch();
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;
  bool Ok() const { return mFd >= 0; }
  // The next name created in the folder since construction or the last call; "" when none
  // came within 120 s, or pid (when given) ended first (it is not reaped).
  std::string Next(pid_t pid = -1);

private:
  int mFd;
};
}  // namespace vtrtest
