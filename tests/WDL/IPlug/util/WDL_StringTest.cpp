#include <gtest/gtest.h>

#include <string>

#include "WDL/IPlug/util/WDL_String.h"

TEST(WDL_String, EmptyStatesShareOneEmptyText) {
  WDL_String a;
  WDL_String b(nullptr);
  EXPECT_STREQ(a.Get(), "");
  EXPECT_EQ(a.Get(), b.Get());  // the process-wide empty text
  EXPECT_EQ(a.Buffer().GetSize(), 0);
  a.Set("x");
  a.Set("");
  EXPECT_STREQ(a.Get(), "");
  EXPECT_EQ(a.Buffer().GetSize(), 1);  // a single NUL stored
}

TEST(WDL_String, SetWithMaximumLength) {
  struct Case { const char* text; int max; const char* expected; };
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"ab", 5, "ab"},
      {"abcdef", 0, "abcdef"},
      {"abcdef", -1, "abcdef"},
      // Cut at a character boundary: "é" is two bytes, "€" three.
      {"a\xC3\xA9", 2, "a"},
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC", 2, ""},
      {"\xF0\x9F\x8E\xB5!", 4, "\xF0\x9F\x8E\xB5"},
  };
  for (const Case& c : cases) {
    WDL_String s;
    s.Set(c.text, c.max);
    EXPECT_EQ(std::string(s.Get()), c.expected) << c.text << " max " << c.max;
  }
}

TEST(WDL_String, SetFromOwnBufferAlsoWhenGrowing) {
  WDL_String s("0123456789");
  s.Set(s.Get() + 5);
  EXPECT_STREQ(s.Get(), "56789");

  // A longer part of itself after the string was shortened (the block is kept, the used
  // size grows again).
  WDL_String t;
  std::string longText(300, 'q');
  t.Set(longText.c_str());
  t.Set("short");
  t.GetWritable()[5] = 'q';  // the old text beyond the NUL is still in the block
  t.Set(t.Get() + 100);
  EXPECT_EQ(std::string(t.Get()), std::string(200, 'q'));

  // Insert part of itself at the front: the source lies in the block that moves.
  WDL_String u("abcdefghij");
  for (int i = 0; i < 6; ++i) u.Insert(u.Get(), 0);
  EXPECT_EQ(u.GetLength(), 640);
  EXPECT_EQ(std::string(u.Get()).substr(0, 20), "abcdefghijabcdefghij");
}

TEST(WDL_String, InsertAtAppendAndInsert) {
  WDL_String s("hello");
  s.Append(" world");
  EXPECT_STREQ(s.Get(), "hello world");
  s.Insert(",", 5);
  EXPECT_STREQ(s.Get(), "hello, world");
  s.InsertAt(0, "X", 1, s.GetLength());
  EXPECT_STREQ(s.Get(), "Xhello, world");
  // Writing without trail cuts what followed.
  s.InsertAt(1, "HE", 2, 0);
  EXPECT_STREQ(s.Get(), "XHE");
  // Length 0 with offset and trail 0 empties; other length-0 calls and bad ranges change nothing.
  s.InsertAt(1, "", 0, 1);
  EXPECT_STREQ(s.Get(), "XHE");
  s.InsertAt(2, "zz", 2, 5);  // trail beyond the text
  EXPECT_STREQ(s.Get(), "XHE");
  s.InsertAt(-1, "zz", 2, 0);
  EXPECT_STREQ(s.Get(), "XHE");
  s.Append("\xC3\xA9\xC3\xA9", 3);
  EXPECT_STREQ(s.Get(), "XHE\xC3\xA9");
  s.InsertAt(0, "", 0, 0);
  EXPECT_STREQ(s.Get(), "");
}

TEST(WDL_String, FormattedOutputIsCutToMaximum) {
  WDL_String s;
  s.SetFormatted(4, "%d", 123456);
  EXPECT_STREQ(s.Get(), "1234");
  s.SetFormatted(6, "%d", 123456);
  EXPECT_STREQ(s.Get(), "123456");
  WDL_String empty;
  empty.AppendFormatted(10, "%s-%d", "a", 7);
  EXPECT_STREQ(empty.Get(), "a-7");
  empty.AppendFormatted(3, "%s", "xyz!");
  EXPECT_STREQ(empty.Get(), "a-7xyz");
  EXPECT_EQ(empty.Buffer().GetSize(), 7);
  // A cut never leaves half a character.
  s.SetFormatted(4, "ab%s", "\xE2\x82\xAC");
  EXPECT_STREQ(s.Get(), "ab");
  s.SetFormatted(0, "%s", "abc");
  EXPECT_STREQ(s.Get(), "");
}

TEST(WDL_String, CopiesAreIndependent) {
  WDL_String a("first");
  WDL_String b(a);
  b.Append("!");
  WDL_String c;
  c = b;
  a.Set("changed");
  EXPECT_STREQ(b.Get(), "first!");
  EXPECT_STREQ(c.Get(), "first!");
  WDL_String d(std::move(c));
  EXPECT_STREQ(d.Get(), "first!");
}
