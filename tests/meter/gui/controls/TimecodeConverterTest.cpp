// Time-code arithmetic at every rate index: rates, drop-frame counting, normalising, the 24-hour
// wrap, negative counts, round trips of labels, the text form, and rate indices without a
// nominal rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meter/gui/controls/TimecodeConverter.h"

namespace {

struct Label { int64_t h, m, s, f; };

TEST(TimecodeFrameRate, EveryIndexAndNoneOutside)
{
  const struct { int index; double rate; } cases[] = {
      {0, 24000.0 / 1001.0}, {1, 24}, {2, 25}, {3, 30000.0 / 1001.0}, {4, 30000.0 / 1001.0}, {5, 30},
      {6, 48000.0 / 1001.0}, {7, 48}, {8, 50}, {9, 60000.0 / 1001.0}, {10, 60000.0 / 1001.0}, {11, 60},
      {12, 72}, {13, 96}, {14, 100}, {15, 120}, {16, 1000}, {17, 0}, {18, 0}, {-1, 0}, {19, 0}, {1000, 0}};
  for (const auto& c : cases) EXPECT_EQ(TimecodeFrameRate(c.index), c.rate) << c.index;
  EXPECT_EQ(TimecodeFrameRate(0), 23.976023976023978);
}

TEST(TimecodeConverter, DefaultValueAndScratchCopies)
{
  TimecodeConverter c;
  EXPECT_EQ(c.Depth(), 1u);
  EXPECT_EQ(c.Current().rate, 1000.0);
  EXPECT_EQ(c.Current().rateIndex, 16);
  EXPECT_TRUE(c.Current().wrap);
  EXPECT_EQ(c.Current().frameCount, 0);
  EXPECT_EQ(c.FineRate(), 1000000.0);

  c.TimecodeToFrames(2, 1, 2, 3, 4);
  c.PushCopy();
  c.TimecodeToFrames(8, 5, 0, 0, 0);
  EXPECT_EQ(c.TimecodeToText(), "05:00:00:00");
  c.PopCopy();
  EXPECT_EQ(c.TimecodeToText(), "01:02:03:04");
  c.PopCopy();  // never below one value
  EXPECT_EQ(c.Depth(), 1u);
  EXPECT_EQ(c.TimecodeToText(), "01:02:03:04");

  c.PushCopy();
  const TimecodeConverter copy(c);  // one value: the current one
  EXPECT_EQ(copy.Depth(), 1u);
  EXPECT_EQ(copy.TimecodeToText(), "01:02:03:04");
}

// Fields to frame counts and back at the drop-frame rates (SMPTE ST 12-1 counting).
TEST(TimecodeConverter, DropFrameCounting)
{
  const struct { int index; Label in; int64_t count; const char* text; } cases[] = {
      {4, {0, 1, 0, 2}, 1800, "00:01:00;02"},
      {4, {0, 1, 0, 0}, 1800, "00:01:00;02"},  // dropped numbers come back as ;02
      {4, {0, 1, 0, 1}, 1800, "00:01:00;02"},
      {4, {0, 0, 59, 29}, 1799, "00:00:59;29"},
      {4, {0, 10, 0, 0}, 17982, "00:10:00;00"},  // tenth minutes keep ;00
      {4, {0, 10, 0, 1}, 17983, "00:10:00;01"},
      {4, {1, 0, 0, 0}, 107892, "01:00:00;00"},
      {4, {23, 59, 59, 29}, 2589407, "23:59:59;29"},
      {10, {0, 1, 0, 4}, 3600, "00:01:00;04"},
      {10, {0, 1, 0, 0}, 3600, "00:01:00;04"},
      {10, {0, 1, 0, 3}, 3600, "00:01:00;04"},
      {10, {0, 0, 59, 59}, 3599, "00:00:59;59"},
      {10, {0, 10, 0, 0}, 35964, "00:10:00;00"},
      {10, {1, 0, 0, 0}, 215784, "01:00:00;00"},
  };
  for (const auto& c : cases) {
    TimecodeConverter conv;
    const double seconds = conv.TimecodeToFrames(c.index, c.in.h, c.in.m, c.in.s, c.in.f);
    EXPECT_EQ(conv.Current().frameCount, c.count) << c.text;
    EXPECT_EQ(conv.TimecodeToText(), c.text);
    // Time-code seconds: the label count at the nominal rate.
    const double nominal = c.index == 4 ? 30.0 : 60.0;
    const double labels = nominal * (3600.0 * conv.Current().hours + 60.0 * conv.Current().minutes + conv.Current().seconds) +
                          conv.Current().frames;
    EXPECT_DOUBLE_EQ(seconds, labels / nominal) << c.text;
  }
  const struct { int index; int64_t count; const char* text; } back[] = {
      {4, 1799, "00:00:59;29"}, {4, 1800, "00:01:00;02"}, {4, 17982, "00:10:00;00"}, {4, 17981, "00:09:59;29"},
      {4, 2589408, "00:00:00;00"}, {10, 5178816, "00:00:00;00"}, {10, 3599, "00:00:59;59"}, {10, 3600, "00:01:00;04"}};
  for (const auto& b : back) {
    TimecodeValue v;
    v.rateIndex = b.index;
    v.rate = TimecodeFrameRate(b.index);
    v.frameCount = b.count;
    TimecodeConverter::TimecodeFromFrames(v);
    EXPECT_EQ(TimecodeConverter::TimecodeToText(v), b.text) << b.count;
  }
}

// Every label at every rate index converts to seconds and back to the same label.
TEST(TimecodeConverter, LabelsRoundTripThroughSecondsAtEveryRate)
{
  const Label times[] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 9, 59, 0}, {0, 10, 0, 0},
                         {1, 2, 3, 0}, {12, 34, 56, 0}, {23, 0, 0, 0}, {23, 58, 0, 0}};
  for (int index = 0; index <= 16; ++index) {
    const int64_t nominal = std::llround(TimecodeFrameRate(index));
    const int64_t d = index == 4 ? 2 : index == 10 ? 4 : 0;
    for (const Label& t : times)
      for (int64_t f = 0; f < nominal; ++f) {
        if (d && t.s == 0 && t.m % 10 != 0 && f < d) continue;  // a dropped number
        TimecodeConverter c;
        const double seconds = c.TimecodeToFrames(index, t.h, t.m, t.s, f);
        const std::string label = c.TimecodeToText();
        TimecodeValue& v = c.Current();
        TimecodeConverter::TimecodeFramesFromSeconds(v, seconds);
        TimecodeConverter::TimecodeFromFrames(v);
        ASSERT_EQ(c.TimecodeToText(), label) << "index " << index << " at " << seconds << " s";
        ASSERT_EQ(v.frames, f);
      }
  }
}

TEST(TimecodeConverter, SecondsToFramesAndText)
{
  const struct { int index; double seconds; int64_t count; const char* text; } cases[] = {
      {2, 3723.16, 93079, "01:02:03:04"},
      {3, 100.0, 2997, "00:01:39:27"},  // NTSC non-drop counts real time
      {0, 1.0, 23, "00:00:00:23"},
      {16, 1.25, 1250, "00:00:01.250"},
      {15, 1.5, 180, "00:00:01.060"},  // above 100 fps: three-digit frames after "."
      {14, 1.5, 150, "00:00:01:50"},
      {4, 60.0 + 2.0 / 30.0, 1800, "00:01:00;02"},  // drop frame: time-code seconds
      {4, 60.0, 1800, "00:01:00;02"},               // a dropped number is raised
      {10, 600.0, 35964, "00:10:00;00"},
      {1, 90000.0, 2160000, "01:00:00:00"},  // 25 hours wrap to 1 hour
      {2, 1.0 / 3.0, 8, "00:00:00:08"},
  };
  for (const auto& c : cases) {
    TimecodeValue v;
    v.rateIndex = c.index;
    v.rate = TimecodeFrameRate(c.index);
    TimecodeConverter::TimecodeFramesFromSeconds(v, c.seconds);
    EXPECT_EQ(v.frameCount, c.count) << c.text;
    TimecodeConverter::TimecodeFromFrames(v);
    EXPECT_EQ(TimecodeConverter::TimecodeToText(v), c.text);
  }
  // A value that came from a division converts back to the same count.
  for (int index = 0; index <= 16; ++index) {
    TimecodeValue v;
    v.rateIndex = index;
    v.rate = TimecodeFrameRate(index);
    for (int64_t n : {1, 7, 1001, 123457, 2000000}) {
      v.frameCount = n;
      const double s = TimecodeConverter::TimecodeFramesToSeconds(v);
      TimecodeConverter::TimecodeFramesFromSeconds(v, s);
      EXPECT_EQ(v.frameCount, n) << index;
    }
  }
}

TEST(TimecodeConverter, NormalisingAndTheDayWrap)
{
  const struct { int index; Label in; const char* text; double seconds; } cases[] = {
      {2, {0, 0, 75, 0}, "00:01:15:00", 75.0},
      {2, {0, 0, 10, 30}, "00:00:11:05", 11.2},
      {2, {0, 99, 10, 0}, "01:39:10:00", 5950.0},
      {2, {24, 0, 0, 0}, "00:00:00:00", 0.0},
      {2, {25, 30, 0, 0}, "01:30:00:00", 5400.0},
      {4, {24, 0, 0, 0}, "00:00:00;00", 0.0},
      {16, {0, 0, 0, 1500}, "00:00:01.500", 1.5},
      {2, {0, 0, 0, -1}, "23:59:59:24", 86399.96},  // negative fields wrap into the day
      {1, {-1, 0, 0, 0}, "23:00:00:00", 82800.0},
  };
  for (const auto& c : cases) {
    TimecodeConverter conv;
    EXPECT_NEAR(conv.TimecodeToFrames(c.index, c.in.h, c.in.m, c.in.s, c.in.f), c.seconds, 1e-9) << c.text;
    EXPECT_EQ(conv.TimecodeToText(), c.text);
  }
  // Negative counts wrap into the day; without wrap the hours carry the sign and the fields
  // still convert back to the same count.
  TimecodeValue v;
  v.rateIndex = 2;
  v.rate = 25;
  v.frameCount = -26;
  TimecodeConverter::TimecodeFromFrames(v);
  EXPECT_EQ(TimecodeConverter::TimecodeToText(v), "23:59:58:24");
  EXPECT_NEAR(TimecodeConverter::TimecodeFramesToSeconds(v), 86398.96, 1e-9);
  v.wrap = false;
  TimecodeConverter::TimecodeFromFrames(v);
  EXPECT_EQ(TimecodeConverter::TimecodeToText(v), "-1:59:58:24");
  EXPECT_NEAR(TimecodeConverter::TimecodeFramesToSeconds(v), -1.04, 1e-9);
  TimecodeConverter conv;
  conv.TimecodeToFrames(2, v.hours, v.minutes, v.seconds, v.frames);
  EXPECT_EQ(conv.Current().frameCount, -26);
  EXPECT_EQ(conv.TimecodeToText(), "23:59:58:24");
  // Without wrap, 25 hours stay 25 hours.
  v.frameCount = 25 * 3600 * 25;
  TimecodeConverter::TimecodeFromFrames(v);
  EXPECT_EQ(TimecodeConverter::TimecodeToText(v), "25:00:00:00");
  EXPECT_NEAR(TimecodeConverter::TimecodeFramesToSeconds(v), 90000.0, 1e-9);
  v.wrap = true;
  EXPECT_NEAR(TimecodeConverter::TimecodeFramesToSeconds(v), 3600.0, 1e-9);
}

// At the NTSC non-drop rates labels count at R but seconds wrap after 24 hours of real time.
TEST(TimecodeConverter, NtscNonDropSecondsWrapAtRealTime)
{
  TimecodeValue v;
  v.rateIndex = 0;
  v.rate = TimecodeFrameRate(0);
  const int64_t day = static_cast<int64_t>(std::trunc(v.rate * 86400.0));
  EXPECT_EQ(day, 2071528);
  v.frameCount = day - 1;
  EXPECT_NEAR(TimecodeConverter::TimecodeFramesToSeconds(v), 86400.0 - 1.0 / v.rate, 0.05);
  v.frameCount = day;
  EXPECT_EQ(TimecodeConverter::TimecodeFramesToSeconds(v), 0.0);
  TimecodeConverter::TimecodeFromFrames(v);
  EXPECT_EQ(TimecodeConverter::TimecodeToText(v), "23:58:33:16");
  TimecodeConverter c;
  EXPECT_NEAR(c.TimecodeToFrames(0, 23, 59, 59, 0), (24 * 86399 - 2071528) / v.rate, 1e-9);
}

// Indices without a nominal rate give 0 s and all-zero fields instead of dividing by zero.
TEST(TimecodeConverter, RateIndicesWithoutNominalRateGiveZero)
{
  for (int index : {17, 18, -1, 19, 1000, -1000}) {
    TimecodeConverter c;
    EXPECT_EQ(c.TimecodeToFrames(index, 1, 2, 3, 4), 0.0) << index;
    const TimecodeValue& v = c.Current();
    EXPECT_EQ(v.frameCount, 0);
    EXPECT_EQ(v.hours, 0);
    EXPECT_EQ(v.minutes, 0);
    EXPECT_EQ(v.seconds, 0);
    EXPECT_EQ(v.frames, 0);
    EXPECT_EQ(c.TimecodeToText(), "00:00:00:00");
  }
  TimecodeValue v;
  v.rateIndex = 17;
  for (double rate : {0.0, 0.4, -3.0, std::nan("")}) {
    v.rate = rate;
    v.frameCount = 12345;
    TimecodeConverter::TimecodeFromFrames(v);
    EXPECT_EQ(v.hours + v.minutes + v.seconds + v.frames, 0);
    EXPECT_EQ(TimecodeConverter::TimecodeFramesToSeconds(v), 0.0);
    TimecodeConverter::TimecodeFramesFromSeconds(v, 10.0);
    EXPECT_EQ(v.frameCount, 0);
  }
  // With a sample rate set at index 17 the conversions count samples.
  v.rate = 48000;
  TimecodeConverter::TimecodeFramesFromSeconds(v, 1.5);
  EXPECT_EQ(v.frameCount, 72000);
  EXPECT_EQ(TimecodeConverter::TimecodeFramesToSeconds(v), 1.5);
  TimecodeConverter::TimecodeFromFrames(v);
  EXPECT_EQ(TimecodeConverter::TimecodeToText(v), "00:00:01:24000");
}

TEST(PadNumber, FillsButNeverCuts)
{
  EXPECT_EQ(PadNumber(5, 2), "05");
  EXPECT_EQ(PadNumber(123, 2), "123");
  EXPECT_EQ(PadNumber(7, 4), "0007");
  EXPECT_EQ(PadNumber(7, -1), "7");
  EXPECT_EQ(PadNumber(0, 3), "000");
}

}  // namespace
