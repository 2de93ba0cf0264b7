#pragma once
// The state chunk: a growable byte buffer with typed put operations that append at the end and
// get operations that read at a position. All numbers are little-endian, one directly after the
// other, without alignment.
//
// Every get takes a position and returns the position after the value, or -1 (output left as it
// was) when the chunk is size-only, the position is negative, or the value does not lie wholly
// inside the chunk's size. A get never reads past the chunk, whatever bytes it holds, so a
// reader can chain gets and test for -1 once at the end (a get at -1 fails again).
//
// A size-only chunk only counts: puts advance the size and write nothing; gets fail. A chunk
// never grows beyond 2^31 - 1 bytes: a put that would pass this size is not performed (-1).
//
// Not thread-safe: a chunk belongs to one owner (state save and load run under the plug lock).
#include <cstdint>
#include <string>

#include "WDL/IPlug/util/HeapBuffer.h"

class StateChunk
{
public:
  // An empty chunk growing by growthStep (4096 for state chunks).
  explicit StateChunk(int growthStep = HeapBuffer::kPageGrowthStep, bool sizeOnly = false);
  StateChunk(const StateChunk&) = delete;
  StateChunk& operator=(const StateChunk&) = delete;
  StateChunk(StateChunk&& other) noexcept;
  StateChunk& operator=(StateChunk&& other) noexcept;

  // ---- Puts: append at the end. Each returns the new size, or -1 when nothing was appended
  // (negative length, size limit or no memory). ----

  int PutBytes(const void* data, int length);
  int Put(int32_t value);
  int Put(int64_t value);
  int Put(double value);
  int Put(float value);
  int Put(int16_t value);
  int Put(uint8_t value);
  int PutBool(bool value) { return Put(static_cast<uint8_t>(value ? 1 : 0)); }
  // Appends an int32 length and the bytes of text (no terminator).
  int PutString(const std::string& text);
  int PutString(const char* text);

  // ---- Gets: read at position; return the position after the value or -1. ----

  int GetBytes(void* data, int length, int position) const;
  int Get(int32_t& value, int position) const;
  int Get(int64_t& value, int position) const;
  int Get(double& value, int position) const;
  int Get(float& value, int position) const;
  int Get(int16_t& value, int position) const;
  int Get(uint8_t& value, int position) const;
  // Reads one byte as a flag (non-zero = true).
  int GetBool(bool& value, int position) const;
  // Reads an int32 length L and L bytes. A length of 0 leaves text as it was and returns
  // position + 4. For L > 0 text receives the bytes (cut at the first zero byte) and the result
  // is position + 4 + L. A negative length, or bytes that do not lie wholly inside the chunk,
  // fail with -1 and leave text as it was.
  int GetString(std::string& text, int position) const;

  // ---- The buffer ----

  // Number of valid bytes; also where the next put writes.
  int Size() const { return mSize; }
  // The bytes (null when nothing is stored or the chunk is size-only).
  const uint8_t* GetData() const;
  uint8_t* GetData();
  // Empties the chunk (keeps the size-only and legacy flags).
  void Clear();
  // Sets the size to newSize (0..2^31-1), keeping the first bytes and zero-filling new ones;
  // returns false (nothing changed) for a negative size or when memory cannot be had.
  bool Resize(int newSize);
  // Grows the buffer to hold at least bytes bytes without changing the size; returns false when
  // memory cannot be had. Nothing in size-only mode.
  bool Reserve(int bytes);
  // Replaces the content with a copy of length bytes; returns false (content cleared) when
  // length is negative or memory cannot be had.
  bool Assign(const void* data, int length);
  // Copies the content of other (size-only chunks copy their size only).
  bool CopyFrom(const StateChunk& other);
  // Makes the content the length bytes at data without copying them (a file mapped into
  // memory): only the bytes a reader reaches are touched. The caller keeps them unchanged for as
  // long as the chunk views them. Whatever writes (a put, the writable GetData, Reserve, a
  // growing Resize) first copies them into the chunk's own buffer; Clear, Assign and
  // SetSizeOnly end the view. Returns false (chunk emptied) for a size-only chunk, a negative
  // length or no data with a positive length.
  bool View(const void* data, int length);

  bool IsSizeOnly() const { return mSizeOnly; }
  // Switching the mode empties the chunk.
  void SetSizeOnly(bool sizeOnly);
  // Set by the meter's state reader for chunks of old versions; its array readers honour it.
  bool IsLegacy() const { return mLegacy; }
  void SetLegacy(bool legacy) { mLegacy = legacy; }

  // Largest size a chunk can have.
  static constexpr int kMaxSize = 0x7FFFFFFF;

private:
  // Makes room for n more bytes at the end; returns the write pointer (null in size-only mode
  // and on failure, with *ok false on failure).
  uint8_t* Grow(int n, bool* ok);
  // True when [position, position + n) lies inside the size of a readable chunk.
  bool CanRead(int position, int n) const;
  // Ends a view by copying the viewed bytes into the buffer; false (chunk emptied) when memory
  // cannot be had. True at once without a view.
  bool OwnBytes();

  HeapBuffer mBuffer;
  const uint8_t* mView = nullptr;  // the viewed bytes, or null
  int mSize = 0;
  bool mSizeOnly = false;
  bool mLegacy = false;
};
