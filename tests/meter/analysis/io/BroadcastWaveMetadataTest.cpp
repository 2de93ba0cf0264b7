// The bext record of normalised files: its bytes, UMID, originator reference and values, and the
// 15-bit generator behind the reference's digits.
#include <gtest/gtest.h>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/BroadcastWaveMetadata.h"
#include "meter/analysis/normalization/Rand15.h"

namespace {

// Builds the record up from its smallest parts: first the generator and the rounding to
// hundredths, then the UMID and the originator reference, and last the serialised record that
// contains them. FixedClock supplies a known date, time, process id and timestamps, so the
// expected text and digits can be written out or recomputed. The UMID is the exception: half of it
// differs between calls with the same clock, so the tests check its fixed bytes and not the whole
// value. Byte offsets in the record test follow the order in which SerializeBext lays out the
// fields.
TEST(Rand15Generator, RecurrenceAndRange)
{
  // The classic 15-bit sequence from seed 1.
  Rand15Generator r(1);
  // The first value by hand: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41. The state
  // keeps its full 32 bits; only the output is cut to 15.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int e : expected) EXPECT_EQ(r.Next(), e);
  r.Seed(1);
  EXPECT_EQ(r.Next(), 41);
  // The largest seed makes the very first multiplication wrap, so the range check also covers
  // states with the high bits set.
  Rand15Generator wide(0xFFFFFFFFu);
  for (int i = 0; i < 100000; ++i)
  {
    const int v = wide.Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, Rand15Generator::kMax);
  }
}

TEST(BextHundredths, RoundsHalfAwayFromZero)
{
  EXPECT_EQ(BextHundredths(-23.04), -2304);
  // -2300.5 sits on the half and goes away from zero to -2301; the next value, -2300.49, stays at
  // -2300.
  EXPECT_EQ(BextHundredths(-23.005), -2301);
  EXPECT_EQ(BextHundredths(-23.0049), -2300);
  EXPECT_EQ(BextHundredths(0.005), 1);
  EXPECT_EQ(BextHundredths(-120.0), -12000);
  // 40000 and -40000 do not fit the signed 16-bit field, so the result saturates at its ends
  // instead of wrapping.
  EXPECT_EQ(BextHundredths(400.0), 32767);
  EXPECT_EQ(BextHundredths(-400.0), -32768);
  EXPECT_EQ(BextHundredths(std::nan("")), 0);
}

BextClock FixedClock()
{
  BextClock c;
  c.haveLocalTime = true;
  c.local.tm_year = 2026 - 1900;
  c.local.tm_mon = 2;  // March
  c.local.tm_mday = 7;
  c.local.tm_hour = 9;
  c.local.tm_min = 5;
  c.local.tm_sec = 3;
  // More than 24 bits on purpose: the UMID keeps only 45 67 89, so the leading 01 23 must not
  // appear in it.
  c.unixMillis = 0x0123456789LL;
  c.unixSeconds = 1773000000;
  c.processId = 1234567;
  return c;
}

TEST(MakeUmid, LabelInstanceAndMaterial)
{
  const std::string a = MakeUmid(0x0123456789LL);
  const std::string b = MakeUmid(0x0123456789LL);
  ASSERT_EQ(a.size(), 32u);
  const uint8_t label[13] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x01, 0x00, 0x0D};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(static_cast<uint8_t>(a[i]), label[i]) << i;
  // The low 24 bits of the milliseconds, most significant byte first.
  EXPECT_EQ(static_cast<uint8_t>(a[13]), 0x45);
  EXPECT_EQ(static_cast<uint8_t>(a[14]), 0x67);
  // 0x89 is negative where char is signed; without the cast the comparison would fail.
  EXPECT_EQ(static_cast<uint8_t>(a[15]), 0x89);
  // Same millisecond: same instance bytes, different material.
  EXPECT_EQ(a.substr(0, 16), b.substr(0, 16));
  EXPECT_NE(a.substr(16), b.substr(16));
}

TEST(MakeOriginatorReference, Layout)
{
  const BextClock c = FixedClock();
  const std::string ref = MakeOriginatorReference(c);
  ASSERT_EQ(ref.size(), 32u);
  // The prefix ends in the last six digits of the process id (1234567 gives 234567) and the local
  // time 09:05:03.
  EXPECT_EQ(ref.substr(0, 23), "aavtr132367234567090503");
  // The nine digits: floor(r / 32767 * 9) of the 15-bit sequence seeded with the seconds.
  uint32_t x = static_cast<uint32_t>(c.unixSeconds);
  std::string digits;
  for (int i = 0; i < 9; ++i)
  {
    // Unsigned arithmetic is needed here: the recurrence relies on wrapping modulo 2^32.
    x = x * 214013u + 2531011u;
    const int r = static_cast<int>((x >> 16) & 0x7FFF);
    // r = 16384 gives 4.5001, so the digit 4. The digit 9 appears only for r = 32767.
    digits += static_cast<char>('0' + static_cast<int>(std::floor(r / 32767.0 * 9.0)));
  }
  EXPECT_EQ(ref.substr(23), digits);

  BextClock small = c;
  small.processId = 42;
  small.haveLocalTime = false;
  // A short process id is padded to six digits, and a missing local time becomes six zeros, so the
  // length stays the same.
  EXPECT_EQ(MakeOriginatorReference(small).substr(0, 23), "aavtr132367000042000000");
}

TEST(BextRecord, FieldsAndBytes)
{
  MeasuredLoudness m;
  m.integrated = -23.04;
  m.dialIntegrated = -24.5;
  m.loudnessRange = 7.25;
  m.dialLoudnessRange = 3.1;
  m.truePeakMax = -1.004;
  m.momentaryMax = -15.555;
  m.shortTermMax = -18.0;
  const uint64_t reference = (uint64_t{3} << 32) | 0x11223344u;
  const BextRecord r = MakeBextRecord(m, reference, false, FixedClock());
  const std::vector<uint8_t> b = SerializeBext(r);
  // The fixed part of a bext chunk alone, with no coding history after it: the last named field
  // ends at 422 and 180 reserved bytes follow.
  ASSERT_EQ(b.size(), 602u);

  const std::string description = "Note: Loudness Value and Loudness Range calculated using ITU-R BS.1770 algorithm.";
  EXPECT_EQ(antest::Tag(b, 0, description.size()), description);
  for (size_t i = description.size(); i < 256; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(antest::Tag(b, 256, 24), "Vantrel Loudness Meter 2");
  for (size_t i = 256 + 24; i < 288; ++i) ASSERT_EQ(b[i], 0);
  // A second call gives the same text because the digits are seeded from the clock's seconds
  // alone.
  EXPECT_EQ(antest::Tag(b, 288, 32), MakeOriginatorReference(FixedClock()));
  EXPECT_EQ(antest::Tag(b, 320, 10), "2026-03-07");
  EXPECT_EQ(antest::Tag(b, 330, 8), "09:05:03");
  // The 64-bit time reference is stored as two halves, low one first.
  EXPECT_EQ(antest::Le32(b, 338), 0x11223344u);
  EXPECT_EQ(antest::Le32(b, 342), 3u);
  EXPECT_EQ(antest::Le16(b, 346), 2);
  EXPECT_EQ(b[348], 0x06);
  EXPECT_EQ(b[348 + 12], 0x0D);
  for (size_t i = 348 + 32; i < 412; ++i) ASSERT_EQ(b[i], 0) << i;  // UMID padded to 64 bytes
  // The cast restores the sign: -2304 is stored as 63232.
  EXPECT_EQ(static_cast<int16_t>(antest::Le16(b, 412)), -2304);
  EXPECT_EQ(static_cast<int16_t>(antest::Le16(b, 414)), 725);
  EXPECT_EQ(static_cast<int16_t>(antest::Le16(b, 416)), -100);
  EXPECT_EQ(static_cast<int16_t>(antest::Le16(b, 418)), -1556);
  EXPECT_EQ(static_cast<int16_t>(antest::Le16(b, 420)), -1800);
  for (size_t i = 422; i < 602; ++i) ASSERT_EQ(b[i], 0) << i;

  // With DIAL readouts: the dialogue description and the dialogue-gated values.
  const BextRecord d = MakeBextRecord(m, 0, true, FixedClock());
  EXPECT_STREQ(d.description,
               "Note: Loudness Value and Loudness Range calculated using Dolby Dialogue Intelligence algorithm.");
  EXPECT_EQ(d.loudnessValue, -2450);
  EXPECT_EQ(d.loudnessRange, 310);
  // The true peak has no dialogue variant, so it equals the value in the first record.
  EXPECT_EQ(d.maxTruePeakLevel, -100);

  // Without a local time, date and time stay zero bytes.
  BextClock none = FixedClock();
  none.haveLocalTime = false;
  const std::vector<uint8_t> z = SerializeBext(MakeBextRecord(m, 0, false, none));
  for (size_t i = 320; i < 338; ++i) EXPECT_EQ(z[i], 0) << i;
}

}  // namespace
