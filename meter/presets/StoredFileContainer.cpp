/*
 * Joins a version, a name and a payload into container bytes, takes them apart again, and moves
 * them to and from disk. A full read loads the bytes, splits them, compares the check and touches
 * the chunk only after those tests have passed. A write is two calls for the caller to join:
 * BuildStoredFileText, then WriteWholeFile. The name-only read takes a shorter way that needs just
 * the first bytes of the file and skips the check.
 */
#include "meter/presets/StoredFileContainer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <limits>

#include "WDL/IPlug/util/Crc32.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/StateChunk.h"

namespace {

// Returns the end of the line that starts at pos (the position of its LF, or the file's end).
size_t LineEnd(const std::string& bytes, size_t pos) {
  const size_t lf = bytes.find('\n', pos);
  return lf == std::string::npos ? bytes.size() : lf;
}

// The line starting at pos must end with an LF followed by at least two more bytes; returns the
// position after that LF, or npos.
size_t NextLineStart(const std::string& bytes, size_t pos) {
  const size_t end = LineEnd(bytes, pos);
  if (end >= bytes.size()) return std::string::npos;
  const size_t next = end + 1;
  // The subtraction cannot wrap, since end < size gives next <= size. For "7\nA" next is 2 and one
  // byte is left, so the result is npos.
  if (bytes.size() - next < 2) return std::string::npos;
  return next;
}

}  // namespace

uint64_t StoredFileFnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Bytes are taken as unsigned: a sign-extended byte of 0x80 or more would flip the upper bits of
  // h and change the hash.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string StoredFileCheckLine(int32_t version, const std::string& payload) {
  if (version > kLastFnvCheckVersion) return Crc32Hex(payload);
  return std::to_string(StoredFileFnv1a64(payload));
}

int32_t ParseStoredFileNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    value = value * 10 + (text[i] - '0');
    // Testing at each digit keeps value far from 64-bit overflow on long digit runs. The limit is
    // one above the 32-bit maximum so that "-2147483648" gets through; the same digits without a
    // minus are refused after the loop.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (!digits) return 0;
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(value);
}

bool BuildStoredFileText(int32_t version, const std::string& name, const std::string& payload,
                         std::string& out) {
  if (name.find('\n') != std::string::npos) return false;
  std::string text = std::to_string(version);
  text += '\n';
  text += name;
  text += '\n';
  text += StoredFileCheckLine(version, payload);
  text += '\n';
  text += payload;
  out = std::move(text);
  return true;
}

bool SplitStoredFileText(const std::string& bytes, StoredFileParts& out) {
  if (bytes.size() <= 1) return false;
  const size_t nameStart = NextLineStart(bytes, 0);
  if (nameStart == std::string::npos) return false;
  const size_t checkStart = NextLineStart(bytes, nameStart);
  if (checkStart == std::string::npos) return false;
  const size_t payloadStart = NextLineStart(bytes, checkStart);
  if (payloadStart == std::string::npos) return false;
  // out is filled only once all three line ends are found, so a failed split leaves it as it was.
  // The "- 1" drops the LF: with "20506\n" nameStart is 6 and the line is the 5 characters before
  // it.
  out.versionLine = bytes.substr(0, nameStart - 1);
  out.version = ParseStoredFileNumber(out.versionLine);
  out.name = bytes.substr(nameStart, checkStart - 1 - nameStart);
  out.check = bytes.substr(checkStart, payloadStart - 1 - checkStart);
  out.payload = bytes.substr(payloadStart);
  return true;
}

bool StoredFileCheckMatches(const StoredFileParts& parts) {
  // Compared as text, so upper-case hex digits or an added leading zero do not match. A version
  // line without digits parses to 0 and selects the FNV-1a form.
  return parts.check == StoredFileCheckLine(parts.version, parts.payload);
}

bool ReadStoredFileBytes(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  struct stat st;
  // Tested before opening, because opening a FIFO could block. stat follows symbolic links, so a
  // link to a regular file is accepted.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return false;
  if (!ReadWholeFile(FileRetryPolicy{}, path, out, false)) return false;
  // The file may have grown between the size test and the read.
  if (out.size() > maxBytes) {
    out.clear();
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  return WriteFileAtomically(FileRetryPolicy{}, path, bytes, false);
}

bool ReadStoredFile(const std::string& path, StateChunk& chunk, std::string* name) {
  std::string bytes;
  if (!ReadStoredFileBytes(path, bytes)) return false;
  return ReadStoredFileText(bytes, chunk, name);
}

bool ReadStoredFileText(const std::string& bytes, StateChunk& chunk, std::string* name) {
  StoredFileParts parts;
  if (!SplitStoredFileText(bytes, parts)) return false;
  if (name) *name += parts.name;
  if (!StoredFileCheckMatches(parts)) return false;
  if (parts.payload.size() > size_t(StateChunk::kMaxSize)) return false;
  return chunk.PutBytes(parts.payload.data(), static_cast<int>(parts.payload.size())) >= 0;
}

bool ReadStoredFileName(const std::string& path, std::string& name) {
  name.clear();
  // Opened without waiting and checked on the descriptor: a FIFO among the presets must not
  // stall the listing.
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return false;
  std::string bytes(kStoredFileNamePrefixBytes, '\0');
  size_t got = 0;
  // One read may deliver less than asked, so reading goes on until the prefix is full or the file
  // ends.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the unused zero bytes, which would otherwise become part of a short file's name.
  bytes.resize(got);
  return StoredFileNameOf(bytes, name);
}

bool StoredFileNameOf(const std::string& prefix, std::string& name) {
  name.clear();
  if (prefix.size() <= 1) return false;
  const size_t nameStart = NextLineStart(prefix, 0);
  if (nameStart == std::string::npos) return false;
  // Without an LF the name runs to the end of the prefix. For "20506\nMy Mix\n" it starts at 6,
  // the LF is at 12, and 6 characters are taken.
  name = prefix.substr(nameStart, LineEnd(prefix, nameStart) - nameStart);
  return true;
}
