/*
 * Makes a FIFO or character device node, directly or behind a symbolic link, and later checks that
 * it is still there. MakeSpecialFile and IsStillSpecialFile each work out the node's name and
 * device numbers, so a change to one must be made in the other.
 */
#include "kit/SpecialFiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vtrtest {

const std::vector<SpecialFileCase>& SpecialFileCases()
{
  static const std::vector<SpecialFileCase> cases = {
      {SpecialFileKind::kFifo, "FIFO at the name"},
      {SpecialFileKind::kDevice, "device node at the name"},
      {SpecialFileKind::kLinkToFifo, "link to a FIFO"},
      {SpecialFileKind::kLinkToDevice, "link to a device node"},
  };
  return cases;
}

namespace {
bool IsDeviceKind(SpecialFileKind kind)
{
  return kind == SpecialFileKind::kDevice || kind == SpecialFileKind::kLinkToDevice;
}

bool IsLinkKind(SpecialFileKind kind)
{
  return kind == SpecialFileKind::kLinkToFifo || kind == SpecialFileKind::kLinkToDevice;
}
}  // namespace

std::string MakeSpecialFile(SpecialFileKind kind, const std::string& path)
{
  const std::string node = IsLinkKind(kind) ? path + ".target" : path;
  const int made = IsDeviceKind(kind) ? ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3))
                                      : ::mkfifo(node.c_str(), 0666);
  // A name already in use ends here with EEXIST, so the path must be free beforehand.
  if (made != 0)
    return std::string(IsDeviceKind(kind) ? "mknod: " : "mkfifo: ") + std::strerror(errno);
  if (IsLinkKind(kind) && ::symlink(node.c_str(), path.c_str()) != 0)
    return std::string("symlink: ") + std::strerror(errno);
  return std::string();
}

bool IsStillSpecialFile(SpecialFileKind kind, const std::string& path)
{
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the target's type.
  if (IsLinkKind(kind) && (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)))
    return false;
  const std::string node = IsLinkKind(kind) ? path + ".target" : path;
  if (::lstat(node.c_str(), &st) != 0)
    return false;
  // The device numbers are compared too, so a different character device does not pass.
  return IsDeviceKind(kind) ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode);
}

}  // namespace vtrtest
