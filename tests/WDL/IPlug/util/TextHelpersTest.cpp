/*
 * Checks the CRC-32 and text helpers against literal expected results, mostly as tables of input
 * and output walked by one loop. The helpers are called directly and no test leaves anything
 * behind for another, so the order of the tests does not matter. Checksums are taken whole and in
 * pieces, and UTF-8 is converted, cut and escaped, broken sequences included. Results that depend
 * on the machine or the clock are compared with uname or with a pattern instead of a fixed text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/utsname.h>

#include "WDL/IPlug/util/Crc32.h"
#include "WDL/IPlug/util/TextHelpers.h"

using Lines = std::vector<std::string>;

TEST(Crc32, KnownValuesAndPieces) {
  struct Case { std::string text; const char* hex; };
  // The last text is built with an explicit length of 4, because a plain literal would end at its
  // first NUL and repeat the empty case.
  const Case cases[] = {
      {"", "00000000"},
      {"abc", "352441c2"},
      {"123456789", "cbf43926"},
      {"The quick brown fox jumps over the lazy dog", "414fa339"},
      {std::string("\0\0\0\0", 4), "2144df1c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32Hex(c.text), c.hex) << c.text;

  // The value returned by one call is the start value of the next, and 0 starts a new text.
  EXPECT_EQ(Crc32Accumulate(Crc32Accumulate(0, "1234", 4), "56789", 5), 0xCBF43926u);
  // Every split of a text longer than the 8-byte step gives the one-call value.
  const std::string text = "Vantrel loudness settings container, 0123456789 abcdefghij";
  const uint32_t whole = Crc32Accumulate(0, text.data(), text.size());
  // The loop includes cut 0 and cut size, so an empty piece before or after the text must leave
  // the value unchanged.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    uint32_t c = Crc32Accumulate(0, text.data(), cut);
    c = Crc32Accumulate(c, text.data() + cut, text.size() - cut);
    ASSERT_EQ(c, whole) << cut;
  }
}

TEST(TextHelpers, FormatDurationTexts) {
  struct Case { int cs; const char* text; };
  // Times are in hundredths of a second and are cut, not rounded: 599 gives "5 sec", and 50 holds
  // no full second, so it is an error. Trailing zero parts are dropped (420000 is "1h 10m"), but
  // zero minutes stay when seconds follow (360100 is "1h 0m 1s").
  const Case cases[] = {
      {0, "ERROR"},         {50, "ERROR"},       {-500, "ERROR"},   {-366100, "ERROR"},
      {100, "1 sec"},       {500, "5 sec"},      {599, "5 sec"},    {6100, "1m 1s"},
      {42000, "7 min"},     {360000, "1 hrs"},   {360100, "1h 0m 1s"},
      {366100, "1h 1m 1s"}, {420000, "1h 10m"},  {720000, "2 hrs"}, {8640000, "24 hrs"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.cs), c.text) << c.cs;
}

TEST(TextHelpers, GraphTimeRangeTable) {
  struct Case { int index; int custom; int cs; };
  // A positive custom length is in seconds and wins over the index: {5, 30} gives 30 * 100 = 3000.
  // With custom -4, index 5 keeps its own 12000. Index 73, past the table, gives 1000.
  const Case cases[] = {
      {-3, 0, 1000},     {-2, 0, 200},      {-1, 0, 300},      {0, 0, 500},
      {1, 0, 1000},      {3, 0, 3000},      {4, 0, 6000},      {12, 0, 54000},
      {13, 0, 60000},    {22, 0, 330000},   {23, 0, 360000},   {46, 0, 1740000},
      {47, 0, 1800000},  {60, 0, 4140000},  {61, 0, 4680000},  {72, 0, 8640000},
      {73, 0, 1000},     {5, 30, 3000},     {-3, 86400, 8640000}, {5, -4, 12000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GraphTimeRangeLength(c.index, c.custom), c.cs) << c.index << "/" << c.custom;
  // Every index reads as a duration text; the table never gives 12 hours.
  for (int i = -2; i <= 72; ++i) {
    EXPECT_NE(FormatDuration(GraphTimeRangeLength(i, 0)), "ERROR") << i;
    // Index 60 is 4140000 (11.5 hours) and index 61 is 4680000 (13 hours), so the table steps over
    // 4320000.
    EXPECT_NE(GraphTimeRangeLength(i, 0), 12 * 360000) << i;
  }
}

TEST(TextHelpers, SmallNumericHelpersAndNames) {
  EXPECT_EQ(TextScaleFactor(0), 1.0);
  EXPECT_EQ(TextScaleFactor(-1), 1.0);
  EXPECT_EQ(TextScaleFactor(9), 1.0);
  EXPECT_EQ(TextScaleFactor(1), 1.05);
  // The steps are not even: 7 gives 1.4, not 1 + 7 * 0.05 = 1.35.
  EXPECT_EQ(TextScaleFactor(7), 1.4);
  EXPECT_EQ(TextScaleFactor(8), 1.5);
  // 1.25 is exact in binary, so this is a true tie, and ties go away from zero on both sides.
  EXPECT_EQ(RoundToOneDecimal(1.25), 1.3);
  EXPECT_EQ(RoundToOneDecimal(-1.25), -1.3);
  EXPECT_EQ(RoundToOneDecimal(-23.04), -23.0);
  EXPECT_EQ(ClampToRange(5, 0, 3), 3);
  EXPECT_EQ(ClampToRange(-5, 0, 3), 0);
  EXPECT_EQ(ClampToRange(1, 4, 2), 2);  // low above high yields high
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(0), "Error");
  EXPECT_EQ(MonthName(13), "Error");
}

TEST(TextHelpers, LinesAndPieces) {
  // A newline ends a line here, so the last one adds no empty entry.
  EXPECT_EQ(SplitLines("a\n\nb\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a\r\nb"), (Lines{"a\r", "b"}));
  EXPECT_EQ(SplitLines("\n"), (Lines{""}));
  EXPECT_EQ(JoinLines({"a", "b"}), "a\nb");
  EXPECT_EQ(JoinLines({}), "");
  // Here the separator stands between pieces, so a trailing one does add an empty piece and an
  // empty text still gives one.
  EXPECT_EQ(SplitString("a:b:", ':'), (Lines{"a", "b", ""}));
  EXPECT_EQ(SplitString("abc", ':'), (Lines{"abc"}));
  EXPECT_EQ(SplitString("", ':'), (Lines{""}));
}

TEST(TextHelpers, PrintfToString) {
  EXPECT_EQ(PrintfToString("%.1f %s", -23.04, "LUFS"), "-23.0 LUFS");
  // The double nearest to 1.005 lies just below it, hence "1.00" and not "1.01".
  EXPECT_EQ(PrintfToString("%.2f %s / %.1f %s", 1.005, "LU", 2.0, "dB"), "1.00 LU / 2.0 dB");
  EXPECT_EQ(PrintfToString("%s", std::string(5000, 'x').c_str()).size(), 5000u);
  EXPECT_EQ(PrintfToString("%s", ""), "");
}

TEST(TextHelpers, Utf8AndUtf16RoundTrip) {
  // The NUL is added as a string of its own, since a literal would be cut there; the conversions
  // must carry it through.
  const std::string text = std::string("Vantrel \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5") +
                           std::string(1, '\0') + "end";
  const std::u16string wide = Utf8ToWide(text);
  EXPECT_EQ(wide, (std::u16string{u"Vantrel \u00e9\u20ac\U0001F3B5"} + char16_t(0) + u"end"));
  EXPECT_EQ(WideToUtf8(wide), text);
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
  // Broken input is replaced, never read past its end.
  EXPECT_EQ(Utf8ToWide("a\xE2\x82"), u"a\ufffd");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(Utf8ToWide("\xFF" "b"), u"\ufffdb");
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\ufffd\ufffd");  // overlong
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextHelpers, Utf8CutLength) {
  const char* t = "a\xC3\xA9\xE2\x82\xAC";  // a, é (2 bytes), € (3 bytes)
  EXPECT_EQ(Utf8CutLength(t, 6, 10), 6);
  EXPECT_EQ(Utf8CutLength(t, 6, 6), 6);
  // Characters end at bytes 1, 3 and 6, so a limit of 5 falls inside the last one and goes back to
  // 3.
  EXPECT_EQ(Utf8CutLength(t, 6, 5), 3);
  EXPECT_EQ(Utf8CutLength(t, 6, 4), 3);
  EXPECT_EQ(Utf8CutLength(t, 6, 2), 1);
  EXPECT_EQ(Utf8CutLength(t, 6, 1), 1);
  EXPECT_EQ(Utf8CutLength(t, 6, 0), 0);
  EXPECT_EQ(Utf8CutLength("\x80\x80\x80\x80\x80", 5, 3), 3);  // not UTF-8: cut where asked
}

TEST(TextHelpers, PlatformAndClockTexts) {
  const std::string os = GetOSVersionString();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(os.rfind("Linux-", 0), 0u);
  EXPECT_GT(os.size(), 6u);
  struct utsname info {};
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(os, std::string("Linux-") + info.release);  // the kernel release, nothing else
  EXPECT_TRUE(std::regex_match(CurrentDateText(), std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4}")));
  EXPECT_TRUE(std::regex_match(CurrentTimeText(), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}")));
}

TEST(TextHelpers, EscapeControlBytesKeepsNamesOnOneLine) {
  struct Case { std::string name; std::string printed; };
  // Newline, carriage return and tab get their short escapes, other bytes below 0x20 and 0x7f
  // become \x with two hex digits, and bytes from 0x80 up pass unchanged even when they are not
  // valid UTF-8.
  const Case cases[] = {
      {"", ""},
      {"/music/Song 01.wav", "/music/Song 01.wav"},
      {"x\nIntegrated = -23.0 LUFS\n.wav", "x\\nIntegrated = -23.0 LUFS\\n.wav"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b]0;title\x07\x1b[2J.wav", "\\x1b]0;title\\x07\\x1b[2J.wav"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"back\\slash\\n", "back\\slash\\n"},                        // a backslash is a name's own byte
      {"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5"},  // UTF-8 kept
      {"\xff\xfe", "\xff\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.name), c.printed) << c.printed;
}
