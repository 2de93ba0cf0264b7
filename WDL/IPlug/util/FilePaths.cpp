#include "WDL/IPlug/util/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

uint64_t Fnv1a(const unsigned char* bytes, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ull;
  }
  return h;
}
}  // namespace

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
  const size_t dot = ExtensionDot(path);
  const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  for (int n = 1; n <= 65535; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")" + ext;
    if (!Exists(candidate)) {
      path.swap(candidate);
      return true;
    }
  }
  return false;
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

bool ReadWholeFile(const FileRetryPolicy& policy, const std::string& path, std::string& out,
                   bool retry) {
  out.clear();
  if (!UsablePath(path)) return false;
  int fd = -1;
  const bool doRetry = retry && IsExistingFile(path);
  const bool opened = WithRetry(policy, doRetry, [&] {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return fd >= 0;
  });
  if (!opened) return false;
  bool ok = true;
  try {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      out.reserve(static_cast<size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;  // a folder, or a read error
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
  const uint32_t tid = static_cast<uint32_t>(gettid());
  const unsigned char bytes[4] = {static_cast<unsigned char>(tid & 0xFF),
                                  static_cast<unsigned char>((tid >> 8) & 0xFF),
                                  static_cast<unsigned char>((tid >> 16) & 0xFF),
                                  static_cast<unsigned char>((tid >> 24) & 0xFF)};
  return path + "." + std::to_string(static_cast<long long>(getpid())) + "." +
         std::to_string(Fnv1a(bytes, sizeof(bytes))) + ".tmp";
}

bool WriteFileAtomically(const FileRetryPolicy& policy, const std::string& path,
                         const std::string& text, bool retry) {
  if (!UsablePath(path)) return false;
  const std::string temp = AtomicWriteTempName(path);
  int fd = -1;
  const bool opened = WithRetry(policy, retry, [&] {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    return fd >= 0;
  });
  if (!opened) return false;
  // The data must be on disk before the rename makes it the target, or a crash could leave an
  // empty file in place of the old settings.
  bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0) written = false;
  bool moved = false;
  if (written) {
    moved = WithRetry(policy, retry, [&] { return ::rename(temp.c_str(), path.c_str()) == 0; });
  }
  ::unlink(temp.c_str());  // a no-op after a successful rename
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
