/*
 * Turns the raw bytes of a drop into a DropList, whose two vectors run in parallel: each path
 * pushed has its folder flag pushed with it, so index i means the same entry in both. ParseUriList
 * cuts the bytes into lines, sorts out local files and sends their paths through PercentDecode
 * before stat is asked about them; TextDrop wraps plain text as one entry.
 */
#include "WDL/IPlug/platform/DropData.h"

#include <sys/stat.h>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char a = s[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

int32_t FolderFlag(const std::string& path) {
  struct stat st {};
  // A name whose attributes cannot be read is not a folder.
  if (stat(path.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace

// "a%20b" gives "a b". On false, out holds what was decoded up to the fault and must not be used.
bool PercentDecode(const std::string& in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Two more characters must follow the percent sign: "%4" at the end of the string is refused
      // here, before the digits are read.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return false;
    out.push_back(c);
  }
  return true;
}

DropList ParseUriList(const std::string& bytes, size_t maxEntries) {
  DropList list;
  size_t start = 0;
  while (start < bytes.size() && list.paths.size() < maxEntries) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.find('\0') != std::string::npos) continue;
    if (StartsWithNoCase(line, "file://")) {
      std::string rest = line.substr(7);
      // file:///path or file://localhost/path; another host names no local file.
      const size_t slash = rest.find('/');
      if (slash == std::string::npos) continue;
      const std::string host = rest.substr(0, slash);
      if (!host.empty() && host != "localhost") {
        list.paths.push_back(line);
        list.isFolder.push_back(0);
        continue;
      }
      std::string path;
      if (!PercentDecode(rest.substr(slash), path)) continue;
      list.isFolder.push_back(FolderFlag(path));
      list.paths.push_back(std::move(path));
    } else {
      list.paths.push_back(line);
      list.isFolder.push_back(0);
    }
  }
  return list;
}

DropList TextDrop(const std::string& text) {
  DropList list;
  list.paths.push_back(text);
  list.isFolder.push_back(0);
  return list;
}
