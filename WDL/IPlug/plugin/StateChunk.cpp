/*
 * Builds and reads a serialised byte chunk whose content sits either in its own growable buffer or
 * in a caller's memory that it merely views. Appends go through Grow, which checks the size limit,
 * ends a view by copying its bytes, and hands back the place to write. Reads go through CanRead
 * and the const GetData, so they work on a view without copying it. The size is kept apart from
 * the buffer's capacity, so emptying or shortening a chunk leaves its memory for later appends.
 */
#include "WDL/IPlug/plugin/StateChunk.h"

#include <cstring>
#include <utility>

namespace {

// Little-endian encoding independent of the host's byte order.
template <typename U>
void StoreLE(uint8_t* dst, U bits)
{
  for (size_t i = 0; i < sizeof(U); ++i)
    dst[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
}

template <typename U>
U LoadLE(const uint8_t* src)
{
  // Widening each byte to U before the shift matters for 64-bit values, since a shift by 32 or
  // more would not fit an int. The bytes 34 12 load as 0x1234.
  U bits = 0;
  for (size_t i = 0; i < sizeof(U); ++i)
    bits |= static_cast<U>(static_cast<U>(src[i]) << (8 * i));
  return bits;
}

template <typename T, typename U>
U BitsOf(T value)
{
  static_assert(sizeof(T) == sizeof(U));
  U bits;
  // Copying the bytes keeps the exact bit pattern, where reading the value through a pointer of
  // another type would be undefined: 1.0f becomes 0x3F800000.
  std::memcpy(&bits, &value, sizeof(U));
  return bits;
}

template <typename T, typename U>
T FromBits(U bits)
{
  static_assert(sizeof(T) == sizeof(U));
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

}  // namespace

StateChunk::StateChunk(int growthStep, bool sizeOnly) : mBuffer(growthStep), mSizeOnly(sizeOnly) {}

StateChunk::StateChunk(StateChunk&& other) noexcept
    : mBuffer(std::move(other.mBuffer)), mView(other.mView), mSize(other.mSize), mSizeOnly(other.mSizeOnly),
      mLegacy(other.mLegacy)
{
  // The moved-from chunk must drop its size with its bytes, or its gets would still accept
  // positions it no longer has data for. Its size-only and legacy flags stay.
  other.mView = nullptr;
  other.mSize = 0;
}

StateChunk& StateChunk::operator=(StateChunk&& other) noexcept
{
  if (this != &other)
  {
    mBuffer = std::move(other.mBuffer);
    mView = other.mView;
    mSize = other.mSize;
    mSizeOnly = other.mSizeOnly;
    mLegacy = other.mLegacy;
    other.mView = nullptr;
    other.mSize = 0;
  }
  return *this;
}

uint8_t* StateChunk::Grow(int n, bool* ok)
{
  *ok = false;
  // The limit is tested by subtraction because mSize + n could overflow an int. OwnBytes comes
  // last, so a request refused for its length never costs a copy of the viewed bytes.
  if (n < 0 || n > kMaxSize - mSize || !OwnBytes())
    return nullptr;
  const int newSize = mSize + n;
  if (mSizeOnly)
  {
    mSize = newSize;
    *ok = true;
    // Null with *ok true means counted but not written, which is why the puts take their result
    // from ok and not from the pointer.
    return nullptr;
  }
  if (mBuffer.GetSize() < newSize)
  {
    mBuffer.Resize(newSize, false);
    // A failed allocation shows only in the buffer's size; mSize has not moved yet, so the failed
    // append leaves it as it was.
    if (mBuffer.GetSize() != newSize)
      return nullptr;
  }
  uint8_t* dst = static_cast<uint8_t*>(mBuffer.Get());
  if (!dst && newSize > 0)
    return nullptr;
  const int old = mSize;
  mSize = newSize;
  *ok = true;
  return dst ? dst + old : nullptr;
}

bool StateChunk::CanRead(int position, int n) const
{
  if (mSizeOnly || position < 0 || n < 0)
    return false;
  // The sum is formed in 64 bits so that a large length read from the data cannot wrap round. With
  // a size of 12, four bytes at 8 pass and four at 9 fail.
  return static_cast<int64_t>(position) + n <= mSize;
}

int StateChunk::PutBytes(const void* data, int length)
{
  if (length < 0)
    return -1;
  bool ok = false;
  uint8_t* dst = Grow(length, &ok);
  if (!ok)
    return -1;
  if (dst && length > 0)
  {
    // Null data asks for zeros, which Resize uses to fill the bytes it adds.
    if (data)
      std::memcpy(dst, data, static_cast<size_t>(length));
    else
      std::memset(dst, 0, static_cast<size_t>(length));
  }
  return mSize;
}

int StateChunk::Put(int32_t value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(4, &ok))
    StoreLE<uint32_t>(dst, static_cast<uint32_t>(value));
  return ok ? mSize : -1;
}

int StateChunk::Put(int64_t value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(8, &ok))
    StoreLE<uint64_t>(dst, static_cast<uint64_t>(value));
  return ok ? mSize : -1;
}

int StateChunk::Put(double value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(8, &ok))
    StoreLE<uint64_t>(dst, BitsOf<double, uint64_t>(value));
  return ok ? mSize : -1;
}

int StateChunk::Put(float value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(4, &ok))
    StoreLE<uint32_t>(dst, BitsOf<float, uint32_t>(value));
  return ok ? mSize : -1;
}

int StateChunk::Put(int16_t value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(2, &ok))
    StoreLE<uint16_t>(dst, static_cast<uint16_t>(value));
  return ok ? mSize : -1;
}

int StateChunk::Put(uint8_t value)
{
  bool ok = false;
  if (uint8_t* dst = Grow(1, &ok))
    *dst = value;
  return ok ? mSize : -1;
}

int StateChunk::PutString(const std::string& text)
{
  if (text.size() > static_cast<size_t>(kMaxSize - 4))
    return -1;
  const int length = static_cast<int>(text.size());
  // Length and text are checked together before anything is appended. "abc" put at size 10 takes 4
  // + 3 bytes and returns 17.
  if (static_cast<int64_t>(mSize) + 4 + length > kMaxSize)
    return -1;
  if (Put(static_cast<int32_t>(length)) < 0)
    return -1;
  // The size before the length field, to which a failed append of the text returns.
  const int saved = mSize - 4;
  if (PutBytes(text.data(), length) < 0)
  {
    mSize = saved;  // no half-written text
    return -1;
  }
  return mSize;
}

int StateChunk::PutString(const char* text)
{
  return PutString(std::string(text ? text : ""));
}

int StateChunk::GetBytes(void* data, int length, int position) const
{
  if (!CanRead(position, length))
    return -1;
  if (length > 0 && data)
    std::memcpy(data, GetData() + position, static_cast<size_t>(length));
  return position + length;
}

int StateChunk::Get(int32_t& value, int position) const
{
  if (!CanRead(position, 4))
    return -1;
  value = static_cast<int32_t>(LoadLE<uint32_t>(GetData() + position));
  return position + 4;
}

int StateChunk::Get(int64_t& value, int position) const
{
  if (!CanRead(position, 8))
    return -1;
  value = static_cast<int64_t>(LoadLE<uint64_t>(GetData() + position));
  return position + 8;
}

int StateChunk::Get(double& value, int position) const
{
  if (!CanRead(position, 8))
    return -1;
  value = FromBits<double, uint64_t>(LoadLE<uint64_t>(GetData() + position));
  return position + 8;
}

int StateChunk::Get(float& value, int position) const
{
  if (!CanRead(position, 4))
    return -1;
  value = FromBits<float, uint32_t>(LoadLE<uint32_t>(GetData() + position));
  return position + 4;
}

int StateChunk::Get(int16_t& value, int position) const
{
  if (!CanRead(position, 2))
    return -1;
  value = static_cast<int16_t>(LoadLE<uint16_t>(GetData() + position));
  return position + 2;
}

int StateChunk::Get(uint8_t& value, int position) const
{
  if (!CanRead(position, 1))
    return -1;
  value = GetData()[position];
  return position + 1;
}

int StateChunk::GetBool(bool& value, int position) const
{
  uint8_t byte = 0;
  const int next = Get(byte, position);
  if (next >= 0)
    value = byte != 0;
  return next;
}

int StateChunk::GetString(std::string& text, int position) const
{
  int32_t length = 0;
  const int afterLength = Get(length, position);
  if (afterLength < 0 || length < 0)
    return -1;
  if (length == 0)
    return afterLength;
  if (!CanRead(afterLength, length))
    return -1;
  const char* src = reinterpret_cast<const char*>(GetData() + afterLength);
  // The text ends at the first zero byte, but the returned position still skips the whole stored
  // length. Length 5 at position 0 with bytes a, b, 0, c, d gives "ab" and returns 9.
  const void* zero = std::memchr(src, 0, static_cast<size_t>(length));
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - src)
                        : static_cast<size_t>(length);
  text.assign(src, n);
  return afterLength + length;
}

const uint8_t* StateChunk::GetData() const
{
  if (mSizeOnly || mSize <= 0)
    return nullptr;
  if (mView)
    return mView;
  return static_cast<const uint8_t*>(mBuffer.Get());
}

// Overload choice decides whether a view survives: a call on a non-const chunk lands here and
// copies the viewed bytes, while the const get operations use the other overload and leave the
// view in place.
uint8_t* StateChunk::GetData()
{
  if (mSizeOnly || mSize <= 0 || !OwnBytes())
    return nullptr;
  return static_cast<uint8_t*>(mBuffer.Get());
}

void StateChunk::Clear()
{
  mView = nullptr;
  mSize = 0;
}

bool StateChunk::Resize(int newSize)
{
  if (newSize < 0)
    return false;
  // Shrinking moves only the end, so a view stays a view.
  if (newSize <= mSize)
  {
    mSize = newSize;
    return true;
  }
  // The added bytes are zeroed explicitly because the buffer may still hold earlier content: after
  // going from 10 to 4 and then to 8, bytes 4 to 7 read as 0.
  return PutBytes(nullptr, newSize - mSize) >= 0;
}

bool StateChunk::Reserve(int bytes)
{
  if (!OwnBytes())
    return false;
  if (mSizeOnly || bytes <= mBuffer.GetSize())
    return true;
  mBuffer.Resize(bytes, false);
  return mBuffer.GetSize() == bytes;
}

bool StateChunk::Assign(const void* data, int length)
{
  mView = nullptr;
  mSize = 0;
  if (length < 0)
    return false;
  if (PutBytes(data, length) < 0)
  {
    mSize = 0;
    return false;
  }
  return true;
}

bool StateChunk::CopyFrom(const StateChunk& other)
{
  if (this == &other)
    return true;
  if (other.mSizeOnly)
  {
    // There are no bytes to copy, so a readable chunk ends up with that many zeros and a size-only
    // one just takes the count.
    mSize = 0;
    return Resize(other.mSize);
  }
  return Assign(other.GetData(), other.mSize);
}

void StateChunk::SetSizeOnly(bool sizeOnly)
{
  mView = nullptr;
  mSizeOnly = sizeOnly;
  // A counted size has no bytes behind it, so carrying it into readable mode would expose content
  // that was never written.
  mSize = 0;
}

bool StateChunk::View(const void* data, int length)
{
  mView = nullptr;
  mSize = 0;
  if (mSizeOnly || length < 0 || (length > 0 && !data))
    return false;
  // A zero-length view is stored as no view, so OwnBytes has nothing to copy for it.
  mView = length > 0 ? static_cast<const uint8_t*>(data) : nullptr;
  mSize = length;
  return true;
}

bool StateChunk::OwnBytes()
{
  if (!mView)
    return true;
  // Pointer and size are set aside and the chunk emptied first, so a failed allocation leaves it
  // empty and no longer tied to the caller's memory. The size returns only once the bytes are
  // copied.
  const uint8_t* viewed = mView;
  const int size = mSize;
  mView = nullptr;
  mSize = 0;
  if (mBuffer.GetSize() < size)
  {
    mBuffer.Resize(size, false);
    if (mBuffer.GetSize() < size)
      return false;
  }
  std::memcpy(mBuffer.Get(), viewed, static_cast<size_t>(size));
  mSize = size;
  return true;
}
