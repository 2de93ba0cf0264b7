#pragma once
// The framework's growable C string over a HeapBuffer (growth step 128). The buffer's used size
// counts the terminating NUL, so n characters occupy n + 1 bytes. Lengths are in bytes; texts
// cut by a maximum length are cut at a UTF-8 character boundary.
//
// A string belongs to one thread at a time. It never throws: when its buffer cannot grow, the
// operation leaves the old contents in place.
#include <cstdarg>

#include "WDL/IPlug/util/HeapBuffer.h"

class WDL_String {
public:
  // An empty string; with text, the result of Set(text, maxLength).
  explicit WDL_String(const char* text = nullptr, int maxLength = 0);
  WDL_String(const WDL_String& other);
  WDL_String(WDL_String&& other) noexcept = default;
  WDL_String& operator=(const WDL_String& other);
  WDL_String& operator=(WDL_String&& other) noexcept = default;
  ~WDL_String() = default;

  // Returns the stored text; when nothing is stored, a process-wide empty text that callers
  // must not write.
  const char* Get() const;
  // Returns the stored text for writing in place (at most GetLength() bytes), or null when
  // nothing is stored.
  char* GetWritable();
  // Returns the text length in bytes (up to the first NUL).
  int GetLength() const;

  // Replaces the contents with the first characters of text: maxLength <= 0 means up to its
  // NUL, otherwise at most maxLength bytes (cut back to a whole UTF-8 character). The text may
  // point into this string's own buffer. A null text empties the string.
  void Set(const char* text, int maxLength = 0);
  // Appends at most maxLength bytes (<= 0: all) of text, cut at a UTF-8 boundary.
  void Append(const char* text, int maxLength = 0);
  // Inserts at most maxLength bytes (<= 0: all) of text at byte position pos (clamped to the
  // length), cut at a UTF-8 boundary.
  void Insert(const char* text, int pos, int maxLength = 0);

  // The general writer: writes length bytes of text at offset and keeps the trail bytes that
  // stood at offset behind them; the buffer ends with a NUL after offset + length + trail bytes.
  // Length 0 with offset and trail 0 empties the string; any other length-0 call, a negative
  // argument, or an offset + trail beyond the current length changes nothing. The text may
  // point into this string's own buffer.
  void InsertAt(int offset, const char* text, int length, int trail);

  // printf-style output of at most maxLength bytes (cut at a UTF-8 boundary), replacing the
  // contents or appended to them. Stops without change when the buffer cannot grow.
  void FormatV(bool append, int maxLength, const char* format, va_list args);
  void SetFormatted(int maxLength, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  void AppendFormatted(int maxLength, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

  // The buffer itself (used size includes the NUL).
  const HeapBuffer& Buffer() const { return mBuffer; }

private:
  // Grows the used size to at least size bytes, moving *source along when it points into the
  // old block. Returns false (nothing changed) when the buffer cannot grow.
  bool GrowKeepingSource(int size, const char** source);
  void MakeEmpty();

  HeapBuffer mBuffer{HeapBuffer::kStringGrowthStep};
};
