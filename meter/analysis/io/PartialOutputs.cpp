/*
 * Creates output files under temporary names, gives them their final names and clears up those
 * that never got that far. When asked for a slot, CreatePartialFile records the path in a fixed
 * table before it opens the file; the caller then frees the slot with UnregisterPartialFile once
 * the file is published or removed. RemovePartialOutputsNow walks the same table, while
 * RemoveStalePartialFiles finds the leftovers of ended processes by their name pattern.
 */
#include "meter/analysis/io/PartialOutputs.h"

#include "WDL/IPlug/util/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

constexpr const char* kPrefix = ".vtr2-partial-";
// Also keeps the name within the 64-byte buffer of CreatePartialFile: 14 prefix characters, even
// 20 for the process id, a dash, 16 digits, a dot and 8 for the extension make 60, plus the
// terminator.
constexpr std::size_t kMaxExtension = 8;
constexpr int kRandomDigits = 16;

// The table a signal handler reads: a slot is 0 free, 1 being filled, 2 holding a path.
constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;
std::atomic<int> gSlotState[kSlots];
char gSlotPath[kSlots][kPathBytes];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

uint64_t RandomBits()
{
  static thread_local std::mt19937_64 generator([] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(::getpid());
  }());
  return generator();
}

std::string FolderPrefix(const std::string& folder)
{
  if (folder.empty()) return "./";
  return folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

bool IsPartialFileName(const std::string& name)
{
  const std::size_t prefix = std::strlen(kPrefix);
  const std::size_t extensionDot = name.rfind('.');
  if (extensionDot == std::string::npos || extensionDot + 1 == name.size() ||
      name.size() - extensionDot - 1 > kMaxExtension)
    return false;
  for (std::size_t i = extensionDot + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  const std::size_t suffix = name.size() - extensionDot;
  // Checking the length first keeps the subtraction below from wrapping. With .wav the shortest
  // name accepted has 14 + 1 + 1 + 16 + 4 = 36 characters.
  if (name.size() < prefix + 1 + 1 + kRandomDigits + suffix || name.compare(0, prefix, kPrefix) != 0)
    return false;
  const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || middle.size() - dash - 1 != static_cast<std::size_t>(kRandomDigits))
    return false;
  for (std::size_t i = 0; i < dash; ++i)
    if (middle[i] < '0' || middle[i] > '9') return false;
  for (std::size_t i = dash + 1; i < middle.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(middle[i]))) return false;
  return dash <= 10;
}

int CreatePartialFile(const std::string& folder, std::string& path, int* slot, const char* extension)
{
  path.clear();
  if (slot)
    *slot = -1;
  const std::size_t extensionLength = extension ? std::strlen(extension) : 0;
  if (extensionLength == 0 || extensionLength > kMaxExtension) return -1;
  for (std::size_t i = 0; i < extensionLength; ++i)
    if (!std::isalnum(static_cast<unsigned char>(extension[i]))) return -1;
  const std::string base = FolderPrefix(folder);
  for (int attempt = 0; attempt < 32; ++attempt)
  {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%ld-%016llx.%s", kPrefix, static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(RandomBits()), extension);
    const std::string candidate = base + name;
    // Recorded first: a signal between the creation and a later record would leave the file.
    const int claimed = slot ? RegisterPartialFile(candidate) : -1;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
      path = candidate;
      if (slot)
        *slot = claimed;
      return fd;
    }
    const int error = errno;
    // Freeing the slot before the next try means that the 32 attempts never hold more than one at
    // a time. Only a name clash is retried, since a new random number would not cure other errors.
    UnregisterPartialFile(claimed);
    if (error != EEXIST) return -1;
  }
  return -1;
}

bool PublishPartialFile(int fd, const std::string& partialPath, const std::string& finalPath)
{
  return PublishWrittenFile(fd, partialPath, finalPath, false);
}

int RemoveStalePartialFiles(const std::string& folder)
{
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const std::string base = FolderPrefix(folder);
  while (const dirent* entry = ::readdir(dir))
  {
    const std::string name = entry->d_name;
    if (!IsPartialFileName(name)) continue;
    // strtol stops at the dash after the process id, so a name starting .vtr2-partial-4711- yields
    // 4711.
    const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    // Only a process that is gone leaves a stale file; one that runs may still be writing it.
    if (!ProcessHasEnded(pid)) continue;
    struct stat st;
    const std::string path = base + name;
    // lstat does not follow links, so a link or folder that carries the pattern is left alone.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int RegisterPartialFile(const std::string& path)
{
  if (path.size() + 1 > kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i)
  {
    // Set anew for every slot, because a failed exchange overwrites it with the state it found.
    int expected = 0;
    if (!gSlotState[i].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gSlotPath[i], path.c_str(), path.size() + 1);
    // Stored only after the whole path is copied: the handler skips state 1 and so never unlinks a
    // half-copied path.
    gSlotState[i].store(2);
    return i;
  }
  return -1;
}

void UnregisterPartialFile(int slot)
{
  if (slot >= 0 && slot < kSlots) gSlotState[slot].store(0);
}

void RemovePartialOutputsNow()
{
  // Slots in state 1 can be skipped, as CreatePartialFile opens its file only after the slot has
  // reached 2.
  for (int i = 0; i < kSlots; ++i)
    if (gSlotState[i].load() == 2) ::unlink(gSlotPath[i]);
}
