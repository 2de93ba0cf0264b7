/*
 * Stores a NUL-terminated byte string in one heap buffer whose used size is the text length plus
 * one. Append and Insert work out how many bytes to take and pass the write to InsertAt, while Set
 * and FormatV write to the buffer themselves. The writers grow the buffer before they change the
 * text and trim it to the exact size afterwards. Set and InsertAt also accept a source inside the
 * string's own buffer and keep it valid until it is copied.
 */
#include "WDL/IPlug/util/WDL_String.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "WDL/IPlug/util/TextHelpers.h"

namespace {
const char kEmptyText[1] = {0};

// Length of text up to its NUL, reading at most limit bytes when limit > 0.
int BoundedLength(const char* text, int limit) {
  if (!text) return 0;
  if (limit <= 0) {
    const size_t n = std::strlen(text);
    // The cap leaves room for the NUL, so that n + 1 in the callers still fits an int.
    return n > size_t(INT_MAX - 1) ? INT_MAX - 1 : int(n);
  }
  return int(strnlen(text, size_t(limit)));
}
// Bytes of text to take for a maximum length (<= 0: all). A text that reaches the limit may go
// on beyond it, so the cut is moved back to a whole UTF-8 character; bytes past the limit are
// never read.
int CutLength(const char* text, int maxLength) {
  const int n = BoundedLength(text, maxLength);
  // The length n + 1 presents the text as longer than the limit without reading further. With a
  // limit of 2, an "a" followed by a two-byte character is cut to 1.
  if (maxLength > 0 && n == maxLength) return Utf8CutLength(text, n + 1, n);
  return n;
}
}  // namespace

WDL_String::WDL_String(const char* text, int maxLength) {
  if (text) Set(text, maxLength);
}

WDL_String::WDL_String(const WDL_String& other) {
  if (other.mBuffer.GetSize() > 0) Set(other.Get());
}

WDL_String& WDL_String::operator=(const WDL_String& other) {
  if (this != &other) Set(other.Get());
  return *this;
}

const char* WDL_String::Get() const {
  const char* p = static_cast<const char*>(mBuffer.Get());
  return p ? p : kEmptyText;
}

char* WDL_String::GetWritable() { return static_cast<char*>(mBuffer.Get()); }

int WDL_String::GetLength() const {
  const char* p = static_cast<const char*>(mBuffer.Get());
  // The search is bounded by the used size, so text edited in place through GetWritable cannot
  // lead the read past the buffer.
  return p ? int(strnlen(p, size_t(mBuffer.GetSize()))) : 0;
}

void WDL_String::MakeEmpty() {
  char* p = static_cast<char*>(mBuffer.Resize(1, false));
  if (p) p[0] = 0;
}

bool WDL_String::GrowKeepingSource(int size, const char** source) {
  if (size <= mBuffer.GetSize()) return true;
  const char* oldData = static_cast<const char*>(mBuffer.Get());
  const int oldAllocated = mBuffer.GetAllocated();
  // The offset is taken before Resize, which may move the block and leave *source dangling; -1
  // means that the source lies elsewhere and needs no change.
  std::ptrdiff_t offset = -1;
  if (source && *source && oldData && *source >= oldData && *source < oldData + oldAllocated)
    offset = *source - oldData;
  char* p = static_cast<char*>(mBuffer.Resize(size, false));
  if (!p || mBuffer.GetSize() < size) return false;
  if (offset >= 0) *source = p + offset;
  return true;
}

void WDL_String::Set(const char* text, int maxLength) {
  const int n = CutLength(text, maxLength);
  if (n == 0) {
    MakeEmpty();
    return;
  }
  const int oldSize = mBuffer.GetSize();
  if (!GrowKeepingSource(n + 1, &text)) return;
  char* p = static_cast<char*>(mBuffer.Get());
  // The ranges may overlap when text lies in this buffer: setting "abcdef" from its own third
  // character moves "cdef" to the front. The buffer is trimmed only after this, as the source may
  // reach to the old end.
  std::memmove(p, text, size_t(n));
  p[n] = 0;
  if (n + 1 < oldSize) mBuffer.Resize(n + 1, false);
}

void WDL_String::InsertAt(int offset, const char* text, int length, int trail) {
  if (offset < 0 || length < 0 || trail < 0) return;
  if (length == 0) {
    if (offset == 0 && trail == 0) MakeEmpty();
    return;
  }
  if (!text) return;
  const int current = GetLength();
  // The subtraction cannot overflow, whereas offset + trail could.
  if (offset > current || trail > current - offset) return;
  const int64_t wanted = int64_t(offset) + length + trail + 1;
  if (wanted > INT_MAX) return;
  const int newSize = int(wanted);
  const int oldSize = mBuffer.GetSize();
  // A source inside our own buffer is copied out first: the move of the trail may overwrite it.
  const char* oldData = static_cast<const char*>(mBuffer.Get());
  const bool inside = oldData && text >= oldData && text < oldData + mBuffer.GetAllocated();
  HeapBuffer copy(HeapBuffer::kStringGrowthStep);
  if (inside) {
    char* c = static_cast<char*>(copy.Resize(length));
    if (!c) return;
    std::memcpy(c, text, size_t(length));
    text = c;
  }
  if (!GrowKeepingSource(newSize, nullptr)) return;
  char* p = static_cast<char*>(mBuffer.Get());
  // The trail moves before the new text is written over its place: inserting "cd" at 2 in "abef"
  // first moves "ef" to 4. Old bytes behind the trail are dropped.
  if (trail > 0) std::memmove(p + offset + length, p + offset, size_t(trail));
  std::memcpy(p + offset, text, size_t(length));
  p[newSize - 1] = 0;
  if (newSize < oldSize) mBuffer.Resize(newSize, false);
}

void WDL_String::Append(const char* text, int maxLength) {
  if (!text) return;
  const int n = CutLength(text, maxLength);
  if (n == 0) return;
  InsertAt(GetLength(), text, n, 0);
}

void WDL_String::Insert(const char* text, int pos, int maxLength) {
  if (!text) return;
  const int n = CutLength(text, maxLength);
  if (n == 0) return;
  const int len = GetLength();
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  // The trail is everything behind pos, so nothing of the old text is lost.
  InsertAt(pos, text, n, len - pos);
}

void WDL_String::FormatV(bool append, int maxLength, const char* format, va_list args) {
  if (!format) return;
  const int m = maxLength < 0 ? 0 : maxLength;
  // Output starts on the old NUL, so the appended text joins the old one directly.
  const int o = (append && mBuffer.GetSize() > 0) ? GetLength() : 0;
  const int64_t room = int64_t(o) + m + 1;
  if (room > INT_MAX) return;
  char* p = static_cast<char*>(mBuffer.Resize(int(room), false));
  if (!p || mBuffer.GetSize() < room) return;
  char* out = p + o;
  const int r = std::vsnprintf(out, size_t(m) + 1, format, args);
  int written;
  if (r < 0) {
    written = 0;  // the formatter failed: its output is not to be trusted
    out[0] = 0;
  } else if (r >= m) {
    written = out[0] != 0 ? m : 0;
    // r is the length of the whole output: with m = 4 and "abcdef", r is 6 and out holds "abcd".
    // When r equals m everything fitted and no cut is needed.
    if (r > m) written = Utf8CutLength(out, m + 1, m);  // do not leave half a character
    out[written] = 0;
  } else {
    written = r;
  }
  mBuffer.Resize(o + written + 1, false);
}

void WDL_String::SetFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(false, maxLength, format, args);
  va_end(args);
}

void WDL_String::AppendFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(true, maxLength, format, args);
  va_end(args);
}
