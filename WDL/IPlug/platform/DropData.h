#pragma once
// Turning the bytes of a drop (XDND) into the paths and folder flags that the controls receive.
// The bytes come from another program: malformed entries are refused, never trusted.
//
// Threads: any.
#include <cstdint>
#include <string>
#include <vector>

struct DropList {
  std::vector<std::string> paths;
  std::vector<int32_t> isFolder;  // 1 when the path names a folder, else 0 (also when stat fails)
};

// The entries of a text/uri-list (RFC 2483): one URI per line (CR LF or LF), "#" lines are
// comments. file:// URIs (with an empty host or "localhost") become percent-decoded paths,
// flagged by stat; any other URI stays one text entry with flag 0. Entries with a broken %XX
// sequence or a decoded NUL byte are dropped. At most maxEntries entries are kept.
DropList ParseUriList(const std::string& bytes, size_t maxEntries = 100000);

// A text drop (text/plain;charset=utf-8, UTF8_STRING): one entry holding the text, flag 0.
DropList TextDrop(const std::string& text);

// Decodes %XX escapes; false for a broken escape or a decoded NUL.
bool PercentDecode(const std::string& in, std::string& out);
