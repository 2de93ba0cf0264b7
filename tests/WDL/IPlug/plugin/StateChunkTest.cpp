/*
 * Covers the byte buffer that plug-in states are written to and read from. Writers append packed
 * little-endian values and return the new size; readers take a position and return the next one,
 * or -1 on failure, so calls can be chained. The tests also cover size-only chunks, which count
 * without storing, and views, which read a caller's bytes in place until something writes. The
 * last test runs the readers over damaged input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"

namespace {

// A chunk holding one value of every kind, in a fixed order.
void PutOneOfEach(StateChunk& c)
{
  c.Put(static_cast<int32_t>(-123456789));
  c.Put(static_cast<int64_t>(-9876543210123LL));
  c.Put(3.141592653589793);
  c.Put(2.5f);
  c.Put(static_cast<int16_t>(-1234));
  c.Put(static_cast<uint8_t>(200));
  c.PutBool(true);
  // A string is stored as an int32 length followed by its characters without a terminating zero,
  // here 4 + 5 bytes.
  c.PutString("hello");
  c.PutBytes("\x01\x02\x03", 3);
}

TEST(StateChunk, PutGetRoundTripIsLittleEndianAndPacked)
{
  StateChunk c;
  PutOneOfEach(c);
  EXPECT_EQ(c.Size(), 4 + 8 + 8 + 4 + 2 + 1 + 1 + (4 + 5) + 3);
  // Little-endian int32 at offset 0.
  const uint8_t* d = c.GetData();
  const int32_t expect = -123456789;
  uint32_t u;
  std::memcpy(&u, &expect, 4);
  // The shifts work on the number itself, so the check holds on any byte order: -123456789 is
  // 0xF8A432EB, giving 0xEB first and 0xF8 last.
  EXPECT_EQ(d[0], u & 0xFF);
  EXPECT_EQ(d[3], (u >> 24) & 0xFF);

  int32_t i32 = 0;
  int64_t i64 = 0;
  double f64 = 0;
  float f32 = 0;
  int16_t i16 = 0;
  uint8_t u8 = 0;
  bool flag = false;
  std::string s;
  uint8_t bytes[3] = {};
  int pos = c.Get(i32, 0);
  // Each read starts where the last one ended. A failure would pass -1 on, which the next read
  // rejects too, so the single check of the final position covers the whole chain.
  pos = c.Get(i64, pos);
  pos = c.Get(f64, pos);
  pos = c.Get(f32, pos);
  pos = c.Get(i16, pos);
  pos = c.Get(u8, pos);
  pos = c.GetBool(flag, pos);
  pos = c.GetString(s, pos);
  pos = c.GetBytes(bytes, 3, pos);
  EXPECT_EQ(pos, c.Size());
  EXPECT_EQ(i32, -123456789);
  EXPECT_EQ(i64, -9876543210123LL);
  EXPECT_EQ(f64, 3.141592653589793);
  EXPECT_EQ(f32, 2.5f);
  EXPECT_EQ(i16, -1234);
  EXPECT_EQ(u8, 200);
  EXPECT_TRUE(flag);
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(bytes[2], 3);
}

TEST(StateChunk, PutBytesResults)
{
  StateChunk c;
  EXPECT_EQ(c.PutBytes("abcd", 4), 4);
  // A refused write returns -1 and adds nothing.
  EXPECT_EQ(c.PutBytes("abcd", -1), -1);
  EXPECT_EQ(c.Size(), 4);
  // A null source is accepted when there are no bytes to copy; the result is the unchanged size.
  EXPECT_EQ(c.PutBytes(nullptr, 0), 4);
}

TEST(StateChunk, GetsFailAtEndNegativePositionAndInSizeOnlyMode)
{
  StateChunk c;
  c.Put(static_cast<int32_t>(7));
  c.Put(static_cast<uint8_t>(1));
  int32_t v = 42;
  double d = 1.5;
  EXPECT_EQ(c.Get(v, -1), -1);
  // Bytes 2 to 5 would be needed, but the chunk has 5 bytes and ends at index 4.
  EXPECT_EQ(c.Get(v, 2), -1);  // would read past the end
  EXPECT_EQ(c.Get(d, 0), -1);  // 8 bytes do not fit in 5
  EXPECT_EQ(v, 42);            // outputs untouched on failure
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(c.Get(v, 0), 4);
  EXPECT_EQ(v, 7);

  StateChunk sizer(4096, true);
  EXPECT_EQ(sizer.Put(1.0), 8);
  // 8 bytes so far, 4 for the length and 3 characters make 15.
  EXPECT_EQ(sizer.PutString("abc"), 15);
  EXPECT_EQ(sizer.Size(), 15);
  EXPECT_EQ(sizer.GetData(), nullptr);
  double x = 0;
  // Nothing was stored, so reading fails although the size says that 15 bytes exist.
  EXPECT_EQ(sizer.Get(x, 0), -1);
  std::string s = "keep";
  EXPECT_EQ(sizer.GetString(s, 0), -1);
  EXPECT_EQ(s, "keep");
}

TEST(StateChunk, GetStringLengths)
{
  std::string s = "unchanged";
  {
    StateChunk c;
    c.Put(static_cast<int32_t>(0));
    EXPECT_EQ(c.GetString(s, 0), 4);
    // A stored empty string moves the position but does not clear the output, so callers that
    // reuse a string keep its old text.
    EXPECT_EQ(s, "unchanged");
  }
  {
    // A length that points past the end fails and leaves the text.
    StateChunk c;
    c.Put(static_cast<int32_t>(100));
    c.PutBytes("abc", 3);
    EXPECT_EQ(c.GetString(s, 0), -1);
    EXPECT_EQ(s, "unchanged");
  }
  {
    StateChunk c;
    c.Put(static_cast<int32_t>(-5));
    c.PutBytes("abcdefgh", 8);
    // A negative length is rejected and not taken as a very large unsigned one.
    EXPECT_EQ(c.GetString(s, 0), -1);
    EXPECT_EQ(s, "unchanged");
  }
  {
    // The largest length does not overflow the position arithmetic.
    StateChunk c;
    c.Put(std::numeric_limits<int32_t>::max());
    c.PutBytes("abcdefgh", 8);
    // Computing 4 + 2147483647 in int would wrap to a negative end, which a plain comparison with
    // the size would let through.
    EXPECT_EQ(c.GetString(s, 0), -1);
  }
  {
    // The text is cut at the first zero byte; the position passes all bytes.
    StateChunk c;
    c.Put(static_cast<int32_t>(5));
    c.PutBytes("ab\0cd", 5);
    // 4 length bytes plus 5 text bytes, although just two characters are kept; the next read then
    // starts at the right place.
    EXPECT_EQ(c.GetString(s, 0), 9);
    EXPECT_EQ(s, "ab");
  }
}

TEST(StateChunk, PositionArithmeticNeverOverflows)
{
  StateChunk c;
  c.Put(1.0);
  double d = 0;
  // The position plus 8 would exceed the largest int.
  EXPECT_EQ(c.Get(d, std::numeric_limits<int>::max() - 2), -1);
  uint8_t buf[4];
  EXPECT_EQ(c.GetBytes(buf, std::numeric_limits<int>::max(), 4), -1);
  EXPECT_EQ(c.GetBytes(buf, -1, 0), -1);
}

TEST(StateChunk, BufferOperations)
{
  StateChunk c;
  c.Put(static_cast<int32_t>(5));
  EXPECT_TRUE(c.Reserve(10000));
  // Reserving makes room without changing the size.
  EXPECT_EQ(c.Size(), 4);
  StateChunk copy;
  EXPECT_TRUE(copy.CopyFrom(c));
  int32_t v = 0;
  EXPECT_EQ(copy.Get(v, 0), 4);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(c.Resize(2));
  // Two bytes are left, too few for an int32.
  EXPECT_EQ(c.Get(v, 0), -1);
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
  EXPECT_FALSE(c.Assign("x", -1));
  EXPECT_TRUE(c.Assign("abcd", 4));
  EXPECT_EQ(c.Size(), 4);
  StateChunk moved(std::move(c));
  EXPECT_EQ(moved.Size(), 4);
  // Moving leaves the source empty, with a size that agrees with its lack of content.
  EXPECT_EQ(c.Size(), 0);
}

// A view reads the caller's bytes in place; what writes works on a copy, and the caller's bytes
// never change.
TEST(StateChunk, AViewReadsInPlaceAndWritesGoToACopy)
{
  StateChunk source;
  PutOneOfEach(source);
  const std::vector<uint8_t> bytes(source.GetData(), source.GetData() + source.Size());
  // The bytes handed to the view; `bytes` stays aside as the reference for detecting changes.
  std::vector<uint8_t> held = bytes;

  StateChunk view;
  ASSERT_TRUE(view.View(held.data(), static_cast<int>(held.size())));
  EXPECT_EQ(view.Size(), source.Size());
  // The cast picks the const GetData. The non-const one hands out writable bytes and would first
  // make a copy, so the pointers would differ.
  EXPECT_EQ(static_cast<const StateChunk&>(view).GetData(), held.data()) << "no copy for reading";
  int32_t i32 = 0;
  int64_t i64 = 0;
  EXPECT_EQ(view.Get(i64, view.Get(i32, 0)), 12);
  EXPECT_EQ(i32, -123456789);
  EXPECT_EQ(i64, -9876543210123LL);
  EXPECT_EQ(view.Get(i32, view.Size() - 2), -1) << "a view ends where its bytes end";
  StateChunk copied;
  ASSERT_TRUE(copied.CopyFrom(view));
  EXPECT_EQ(std::vector<uint8_t>(copied.GetData(), copied.GetData() + copied.Size()), bytes);

  // Each writing operation leaves the viewed bytes alone and keeps the content.
  struct Write { const char* what; std::function<void(StateChunk&)> run; int size; };
  const int n = static_cast<int>(bytes.size());
  const Write writes[] = {
      {"put", [](StateChunk& c) { c.Put(static_cast<uint8_t>(7)); }, n + 1},
      {"writable data", [](StateChunk& c) { c.GetData()[0] = 0x55; }, n},
      {"reserve", [](StateChunk& c) { c.Reserve(1 << 16); }, n},
      {"growing resize", [n](StateChunk& c) { c.Resize(n + 8); }, n + 8},
  };
  for (const Write& w : writes)
  {
    SCOPED_TRACE(w.what);
    StateChunk c;
    ASSERT_TRUE(c.View(held.data(), n));
    w.run(c);
    EXPECT_EQ(held, bytes);
    ASSERT_EQ(c.Size(), w.size);
    // A pointer away from the caller's buffer shows that the chunk now has bytes of its own.
    EXPECT_NE(static_cast<const StateChunk&>(c).GetData(), held.data());
    // Starts at byte 1 because the "writable data" case changes byte 0 on purpose.
    EXPECT_EQ(std::memcmp(c.GetData() + 1, bytes.data() + 1, static_cast<size_t>(n - 1)), 0);
  }
  // Clear, Assign and a size-only switch end the view; a shrinking resize keeps it.
  StateChunk c;
  ASSERT_TRUE(c.View(held.data(), n));
  // Shrinking writes no bytes, so only the visible length changes and no copy is needed.
  ASSERT_TRUE(c.Resize(4));
  EXPECT_EQ(c.Get(i32, 0), 4);
  EXPECT_EQ(static_cast<const StateChunk&>(c).GetData(), held.data());
  ASSERT_TRUE(c.Assign("abcd", 4));
  EXPECT_NE(static_cast<const StateChunk&>(c).GetData(), held.data());
  ASSERT_TRUE(c.View(held.data(), n));
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
  EXPECT_EQ(c.GetData(), nullptr);
  // Moving hands the view over.
  ASSERT_TRUE(c.View(held.data(), n));
  StateChunk moved(std::move(c));
  EXPECT_EQ(c.Size(), 0);
  EXPECT_EQ(static_cast<const StateChunk&>(moved).GetData(), held.data());
  // Refused views leave the chunk empty.
  EXPECT_FALSE(moved.View(nullptr, 4));
  // `moved` still held a view before the refused call, so the refusal drops the earlier content as
  // well.
  EXPECT_EQ(moved.Size(), 0);
  EXPECT_FALSE(moved.View(held.data(), -1));
  StateChunk sizeOnly(4096, true);
  // A chunk that only counts has no use for bytes to read and refuses the view.
  EXPECT_FALSE(sizeOnly.View(held.data(), n));
  EXPECT_TRUE(moved.View(nullptr, 0));
  EXPECT_EQ(moved.Size(), 0);
  EXPECT_EQ(held, bytes);
}

// Every reader, at every position of truncated, mutated and random chunks, stays inside the
// chunk: it either fails with -1 or returns a position within the chunk's size.
TEST(StateChunk, ReadersNeverLeaveTheChunkOnMutatedInput)
{
  StateChunk good;
  PutOneOfEach(good);
  PutOneOfEach(good);
  std::vector<uint8_t> base(good.GetData(), good.GetData() + good.Size());

  std::mt19937 rng(1234);
  auto check = [](const StateChunk& c) {
    // Includes positions just before the start and just past the end.
    for (int pos = -2; pos <= c.Size() + 2; ++pos)
    {
      int32_t i32;
      int64_t i64;
      double f64;
      float f32;
      int16_t i16;
      uint8_t u8;
      bool b;
      std::string s;
      uint8_t bytes[16];
      const int results[] = {c.Get(i32, pos), c.Get(i64, pos),     c.Get(f64, pos),
                             c.Get(f32, pos), c.Get(i16, pos),     c.Get(u8, pos),
                             c.GetBool(b, pos), c.GetString(s, pos), c.GetBytes(bytes, 16, pos)};
      for (int r : results)
      {
        // A failed ASSERT returns from this lambda only, so later rounds still run.
        ASSERT_GE(r, -1);
        ASSERT_LE(r, c.Size());
        if (r >= 0)
        {
          // Even the smallest read takes one byte, so a successful one has to advance. A loop that
          // reads until failure therefore ends.
          ASSERT_GT(r, pos);
        }
      }
    }
  };

  for (int round = 0; round < 300; ++round)
  {
    std::vector<uint8_t> bytes = base;
    // The rounds are shared equally, 100 for each kind of damage. The + 1 in the truncation lets
    // the full length occur as well as the empty chunk.
    const int kind = round % 3;
    if (kind == 0)
      bytes.resize(rng() % (bytes.size() + 1));  // truncated
    else if (kind == 1)
      for (int k = 0; k < 6; ++k)
        bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());  // mutated
    else
      for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());  // random
    StateChunk c;
    c.Assign(bytes.data(), static_cast<int>(bytes.size()));
    check(c);
  }
}

}  // namespace
