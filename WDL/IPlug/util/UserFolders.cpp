/*
 * Resolves per-user folders from environment variables, the account database and the desktop
 * configuration file, returning an empty string for a folder that cannot be determined. Most paths
 * start from the home folder, so without one they are empty too, unless an absolute XDG variable
 * supplies the location. Nothing is cached: a changed variable or folder shows in the next call.
 * Folders are made only for the product and crash report paths, and only when the caller asks.
 */
#include "WDL/IPlug/util/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"

namespace {
std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" is kept, because removing it would turn the root into the empty string that means
// failure.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Makes every missing level of an absolute folder path.
void CreateFolders(const std::string& path) {
  // Parents come first, because mkdir makes one level at a time: "/a/b" gives "/a", then "/a/b".
  // Starting at 1 skips the root slash, and the step at path.size() handles the last level, which
  // has no slash behind it.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      const std::string level = path.substr(0, pos);
      if (!IsDirectory(level)) ::mkdir(level.c_str(), 0700);
    }
  }
}

std::string VendorFolder(const char* leaf, bool create) {
  const std::string data = GetLocalAppDataFolder();
  if (data.empty()) return {};
  std::string path = data + "/" + kMakerFolderName + "/" + leaf;
  if (create) CreateFolders(path);
  return path;
}

// The user-dirs.dirs file is outside input: a size cap and a strict line format.
constexpr size_t kMaxUserDirsFileSize = 64 * 1024;

std::string XdgUserDir(const char* key, const std::string& home) {
  std::string config = EnvValue("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return {};
    config = home + "/.config";
  }
  const std::string file = config + "/user-dirs.dirs";
  struct stat st;
  // Only a regular file is read, so a pipe or device under this name cannot block the call.
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uintmax_t>(st.st_size) > kMaxUserDirsFileSize) {
    return {};
  }
  std::string text;
  if (!ReadWholeFile(FileRetryPolicy{}, file, text, false)) return {};
  // The size is tested again because the file may have grown since stat.
  if (text.size() > kMaxUserDirsFileSize) return {};
  // The opening quote is part of the prefix, so a commented line, or one with blanks around "=",
  // does not match.
  const std::string prefix = std::string(key) + "=\"";
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // Value in double quotes, shell-style backslash escapes.
    std::string value;
    bool closed = false;
    for (size_t i = prefix.size(); i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        value.push_back(c);
      }
    }
    if (!closed) continue;
    // Only a whole "$HOME" is expanded: with home "/home/a", "$HOME/Desk" becomes "/home/a/Desk",
    // while "$HOMEX/Desk" stays as it is and is then skipped as not absolute.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') continue;
    return WithoutTrailingSlash(value);
  }
  return {};
}

std::string UserFolder(const char* key, const char* fallbackName) {
  const std::string home = GetHomeFolder();
  std::string dir = XdgUserDir(key, home);
  if (!dir.empty() && IsDirectory(dir)) return dir;
  if (home.empty()) return {};
  const std::string fallback = home + "/" + fallbackName;
  if (IsDirectory(fallback)) return fallback;
  return home;
}
}  // namespace

std::string GetHomeFolder() {
  std::string home = EnvValue("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // A return of 0 with found still null means that the user has no entry. The strings of pw lie in
  // buffer, so the path is copied into the result before buffer goes away.
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return WithoutTrailingSlash(found->pw_dir);
  }
  return {};
}

std::string GetLocalAppDataFolder() {
  const std::string data = EnvValue("XDG_DATA_HOME");
  // The XDG rules ignore relative values.
  if (!data.empty() && data[0] == '/') return WithoutTrailingSlash(data);
  const std::string home = GetHomeFolder();
  if (home.empty()) return {};
  return home + "/.local/share";
}

std::string GetProductFolder(bool create) { return VendorFolder(kProductFolderName, create); }

std::string GetCrashReportFolder(bool create) {
  return VendorFolder(kCrashReportFolderName, create);
}

std::string GetDesktopFolder() { return UserFolder("XDG_DESKTOP_DIR", "Desktop"); }

std::string GetDocumentsFolder() { return UserFolder("XDG_DOCUMENTS_DIR", "Documents"); }
