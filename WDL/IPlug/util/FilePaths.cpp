#include "WDL/IPlug/util/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

namespace {
// A path with an embedded NUL would name a different file at the system call: refuse it.
bool UsablePath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Start of the file name: just after the last "/".
size_t NameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the dot that begins the file name's extension (the last dot of the name with at
// least one character after it), or npos.
size_t ExtensionDot(const std::string& path) {
  const size_t start = NameStart(path);
  if (path.size() < 2) return std::string::npos;
  // A dot at the very end has nothing after it: look left of it.
  size_t pos = path.size() - 2;
  for (;;) {
    if (pos < start) return std::string::npos;
    if (path[pos] == '.') return pos;
    if (pos == 0) return std::string::npos;
    --pos;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return UsablePath(path) && lstat(path.c_str(), &st) == 0;
}

void SleepMs(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs attempt once, or with retrying until it succeeds or the policy's time is used up.
template <class Attempt>
bool WithRetry(const FileRetryPolicy& policy, bool retry, Attempt attempt) {
  if (attempt()) return true;
  if (!retry) return false;
  const int32_t step = policy.stepMs > 0 ? policy.stepMs : 1;
  for (int32_t remaining = policy.totalMs; remaining > 0; remaining -= step) {
    SleepMs(step);
    if (attempt()) return true;
  }
  return false;
}


// True when a regular (non-folder) file can be opened for reading at the path.
bool Opens(const std::string& path) {
  if (!UsablePath(path)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

// 64 bits from the kernel's random source. The clock and a counter stand in only when that
// source fails, which a working system never does.
uint64_t RandomBits() {
  uint64_t bits = 0;
  char* p = reinterpret_cast<char*>(&bits);
  size_t got = 0;
  while (got < sizeof(bits)) {
    const ssize_t n = getrandom(p + got, sizeof(bits) - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == sizeof(bits)) return bits;
  static std::atomic<uint64_t> counter{0};
  const uint64_t now = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  return now * 0x9E3779B97F4A7C15ull ^ (counter.fetch_add(1) + 1) * 0xBF58476D1CE4E5B9ull;
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof(line), f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

// The permission bits the file written over path ends with: those of the file it replaces,
// or those a newly created file would get.
mode_t FinalMode(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

// Numbered candidates of MakeUniqueFileName: "base (n)ext".
std::string NumberedName(const std::string& path, int n) {
  const size_t dot = ExtensionDot(path);
  const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  return base + " (" + std::to_string(n) + ")" + ext;
}
}  // namespace

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ProcessHasEnded(long pid) {
  if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// ---- Names and paths ----

std::string GetFileStem(const std::string& path) {
  // The last "/" with at least one character after it.
  size_t start = 0;
  if (path.size() >= 2) {
    for (size_t i = path.size() - 1; i-- > 0;) {
      if (path[i] == '/') {
        start = i + 1;
        break;
      }
    }
  }
  std::string name = path.substr(start);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string GetFileExtension(const std::string& path) {
  const size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string ReplaceFileExtension(const std::string& path, const std::string& suffix) {
  if (suffix.empty()) return path;
  const size_t nameStart = NameStart(path);
  const size_t dot = ExtensionDot(path);
  const size_t stemEnd = dot == std::string::npos ? path.size() : dot;
  const size_t stemLength = stemEnd - nameStart;
  const size_t cut = suffix.size() < stemLength ? stemLength - suffix.size() : 0;
  std::string out = path.substr(0, nameStart + cut);
  if (dot != std::string::npos) out += path.substr(dot);
  return out;
}

void StripIllegalFileNameChars(std::string& name) {
  static const char kIllegal[] = "\\/:*?\"<>|";
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (!std::memchr(kIllegal, c, sizeof(kIllegal) - 1)) out.push_back(c);
  }
  name.swap(out);
}

bool MakeUniqueFileName(std::string& path) {
  if (!UsablePath(path)) return false;
  if (!Exists(path)) return true;
  for (int n = 1; n <= 65535; ++n) {
    std::string candidate = NumberedName(path, n);
    if (!Exists(candidate)) {
      path.swap(candidate);
      return true;
    }
  }
  return false;
}

int CreateUniqueFileExclusively(std::string& path) {
  if (!UsablePath(path)) {
    errno = EINVAL;
    return -1;
  }
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  for (int n = 0; n <= 65535; ++n) {
    std::string candidate = n == 0 ? path : NumberedName(path, n);
    int fd;
    do {
      fd = ::open(candidate.c_str(), kFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      path.swap(candidate);
      return fd;
    }
    // Taken (by a file, a folder or a link of any kind): try the next number. Anything else
    // (no folder, no permission, no space) fails for every name alike.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// ---- Folders and files ----

bool IsDirectory(const std::string& path) {
  struct stat st;
  return UsablePath(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const std::string& path) {
  struct stat st;
  return UsablePath(path) && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) {
  return UsablePath(path) && ::mkdir(path.c_str(), 0777) == 0;
}

bool CreateFolderIfMissing(const std::string& path) {
  if (IsDirectory(path)) return false;
  return CreateFolder(path);
}

bool RemoveFile(const std::string& path) {
  return UsablePath(path) && ::unlink(path.c_str()) == 0;
}

bool CopyFileCreatingFolders(const std::string& source, const std::string& destination) {
  if (!UsablePath(source) || !UsablePath(destination)) return false;
  std::vector<std::string> missing;  // innermost first
  std::string parent = destination;
  for (;;) {
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos) break;
    parent.resize(slash);
    if (parent.empty() || IsDirectory(parent)) break;
    missing.push_back(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) CreateFolder(*it);
  std::error_code ec;
  return std::filesystem::copy_file(source, destination,
                                    std::filesystem::copy_options::overwrite_existing, ec) &&
         !ec;
}

bool IsFileInUse(const std::string& path) {
  if (!Exists(path)) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno != ENOENT;
  // Another deliverable writing the file holds an advisory lock on it.
  bool inUse = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    inUse = errno == EWOULDBLOCK;
  } else {
    flock(fd, LOCK_UN);
  }
  ::close(fd);
  return inUse;
}

void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list) {
  if (!UsablePath(folder)) return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) isFolder = IsDirectory(prefix + name);
    if (!isFolder) list.emplace_back(name);
  }
  closedir(dir);
}

int OpenRegularFileForReading(const std::string& path, std::string* error) {
  if (!UsablePath(path)) {
    if (error) *error = "invalid path";
    errno = EINVAL;
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int e = errno;
    if (error) *error = std::strerror(e);
    errno = e;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = "not a regular file";
    errno = EINVAL;
    return -1;
  }
  // Reads of a regular file never wait anyway; callers get an ordinary descriptor.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool ReadWholeFile(const FileRetryPolicy& policy, const std::string& path, std::string& out,
                   bool retry) {
  out.clear();
  if (!UsablePath(path)) return false;
  int fd = -1;
  bool notRegular = false;
  const bool doRetry = retry && IsExistingFile(path);
  WithRetry(policy, doRetry, [&] {
    fd = OpenRegularFileForReading(path);
    // A file that opened but is no regular file stays what it is: no point in waiting.
    notRegular = fd < 0 && errno == EINVAL;
    return fd >= 0 || notRegular;
  });
  if (fd < 0) return false;
  bool ok = true;
  try {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;  // a read error
        break;
      }
      if (n == 0) break;
      out.append(chunk, static_cast<size_t>(n));
    }
  } catch (const std::exception&) {
    ok = false;  // too large to hold
  }
  ::close(fd);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

std::string AtomicWriteTempName(const std::string& path) {
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(RandomBits()));
  return path + "." + std::to_string(static_cast<long long>(getpid())) + "." + hex + ".tmp";
}

int RemoveStaleAtomicWriteTemps(const std::string& path) {
  if (!UsablePath(path)) return 0;
  const size_t start = NameStart(path);
  const std::string folder = start == 0 ? "." : path.substr(0, start);
  const std::string name = path.substr(start) + ".";
  if (name.size() < 2) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    // name + pid + "." + 16 hex digits + ".tmp", as AtomicWriteTempName builds it.
    const std::string candidate = entry->d_name;
    if (candidate.size() < name.size() + 1 + 1 + 16 + 4 || candidate.compare(0, name.size(), name) != 0 ||
        candidate.compare(candidate.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string middle = candidate.substr(name.size(), candidate.size() - name.size() - 4);
    const size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 10 || middle.size() - dot - 1 != 16) continue;
    bool pattern = true;
    for (size_t i = 0; i < middle.size() && pattern; ++i) {
      const unsigned char c = static_cast<unsigned char>(middle[i]);
      pattern = i < dot ? (c >= '0' && c <= '9') : i == dot || std::isxdigit(c);
    }
    if (!pattern) continue;
    const long pid = std::strtol(middle.c_str(), nullptr, 10);
    // A running process (this one too) may still be writing its temporary file.
    if (pid == static_cast<long>(getpid()) || !ProcessHasEnded(pid)) continue;
    const std::string full = path.substr(0, start) + candidate;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

bool IsReplaceableFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  // A link: what it ends at decides; a link that ends nowhere names no one's file.
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

std::string WithFailureInfo(const std::string& text, const std::string& reason) {
  return text + "\n\nINFO: " + reason;
}

std::string FileFailureText(int error) {
  switch (error) {
    case kFailureNotRegularFile:
      return "not a regular file";
    case kFailureTemporaryReplaced:
      return "the temporary file was replaced by another program";
    default:
      return std::strerror(error);
  }
}

namespace {
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when name is, without following a link, the regular file open at fd.
bool NamesWrittenFile(int fd, const std::string& name) {
  struct stat written, named;
  return fstat(fd, &written) == 0 && lstat(name.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         SameFile(written, named);
}

}  // namespace

bool PublishWrittenFile(int fd, const std::string& tempPath, const std::string& finalPath,
                        bool replace) {
  if (!UsablePath(tempPath) || !UsablePath(finalPath)) {
    errno = EINVAL;
    return false;
  }
  // Someone sharing the folder may have put something else (a link to a file of theirs) in the
  // temporary file's place since it was written: that is never published as the result.
  if (!NamesWrittenFile(fd, tempPath)) {
    errno = kFailureTemporaryReplaced;
    return false;
  }
  if (replace && !IsReplaceableFile(finalPath)) {
    errno = kFailureNotRegularFile;
    return false;
  }
  if (!replace) {
    // The descriptor's own file gets the name, whatever its temporary name holds by now; an
    // existing name is never replaced.
    char self[64];
    std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (NamesWrittenFile(fd, tempPath)) ::unlink(tempPath.c_str());
      return true;
    }
    if (errno == EEXIST) return false;
    // No /proc, or a file system without hard links: the no-replace rename of the name.
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
      // Nor the no-replace rename: a hard link refuses an existing name too.
      if (::link(tempPath.c_str(), finalPath.c_str()) != 0) return false;
      ::unlink(tempPath.c_str());
    }
  } else if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    return false;
  }
  // A rename goes by name: a swap in the moment since the look above would have moved someone
  // else's link under the result's name. No writer of ours ever publishes a link, so one found
  // there is taken out again. (Another writer's regular file may by now legitimately stand there.)
  struct stat named;
  if (lstat(finalPath.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    ::unlink(finalPath.c_str());
    errno = kFailureTemporaryReplaced;
    return false;
  }
  return true;
}

bool WriteFileAtomically(const FileRetryPolicy& policy, const std::string& path,
                         const std::string& text, bool retry) {
  if (!UsablePath(path)) return false;
  // A FIFO, a device or a socket in the file's place belongs to someone else: it stays.
  if (!IsReplaceableFile(path)) {
    errno = kFailureNotRegularFile;
    return false;
  }
  // Another user of a shared folder must not be able to guess the temporary name and put a
  // link there that would make this write land in some other file: the name is random, the
  // create exclusive and no link is followed. Only its owner can read it until it is complete.
  std::string temp;
  int fd = -1;
  const bool opened = WithRetry(policy, retry, [&] {
    for (int attempt = 0; attempt < 16; ++attempt) {
      temp = AtomicWriteTempName(path);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0600);
      if (fd >= 0) return true;
      if (errno != EEXIST && errno != EINTR) return false;
    }
    return false;
  });
  if (!opened) return false;
  // The data must be on disk before the rename makes it the target, or a crash could leave an
  // empty file in place of the old settings.
  const bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  const mode_t mode = FinalMode(path);
  bool moved = false;
  int failure = written ? 0 : errno;
  if (written) {
    // A file in the way that is not a regular one, or a replaced temporary, stays so however
    // long one waits: only other failures are retried.
    moved = PublishWrittenFile(fd, temp, path, true);
    failure = moved ? 0 : errno;
    if (!moved && failure != kFailureNotRegularFile && failure != kFailureTemporaryReplaced) {
      moved = WithRetry(policy, retry, [&] {
        if (PublishWrittenFile(fd, temp, path, true)) return true;
        failure = errno;
        return false;
      });
    }
  }
  if (moved) {
    ::fchmod(fd, mode);
  } else if (failure != kFailureTemporaryReplaced) {
    // A replaced temporary name holds someone else's file now: only the own file is removed.
    ::unlink(temp.c_str());
  }
  ::close(fd);
  if (!moved) errno = failure;
  return moved;
}

// ---- Dropped text ----

std::string TextBetween(const std::string& text, const std::string& start, const std::string& end) {
  if (text.size() < start.size()) return text;
  const size_t a = text.find(start);
  if (a == std::string::npos) return text;
  const size_t p = a + start.size();
  if (text.size() - p < end.size()) return text;
  const size_t b = text.find(end, p);
  if (b == std::string::npos) return text;
  std::string piece = text.substr(p, b - p);
  for (size_t pos; piece.size() > 2 && (pos = piece.find("%20")) != std::string::npos;) {
    piece.replace(pos, 3, " ");
  }
  return piece;
}

std::string ExtractDroppedFilePath(const std::string& text) {
  if (Opens(text)) return text;
  const std::string source = TextBetween(text, "src=\"file://", "\"");
  if (Opens(source)) return source;
  static const char kDelimiters[] = "<>|\"*?\r\n";
  auto isDelimiter = [](char c) { return std::memchr(kDelimiters, c, sizeof(kDelimiters) - 1); };
  size_t i = 0;
  while (i < text.size()) {
    const size_t dot = text.find('.', i);
    if (dot == std::string::npos) break;
    size_t left = dot;
    while (left > 0 && !isDelimiter(text[left - 1])) --left;
    size_t right = dot;
    while (right < text.size() && !isDelimiter(text[right])) ++right;
    const std::string token = text.substr(left, right - left);
    if (token.find('/') != std::string::npos && Opens(token)) return token;
    i = right > dot ? right : dot + 1;
  }
  return text;
}
