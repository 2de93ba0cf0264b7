/*
 * Checks that a font lookup succeeds only for the path of an existing file and writes its output
 * only then, and that UTF-16 text replaces a string's content as UTF-8, with null text emptying
 * it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "WDL/IPlug/drawing/FontResource.h"
#include "support/TestEnv.h"

namespace {

TEST(FontResource, FoundOnlyAsAnExistingFile) {
  const std::string dir = vtrtest::MakeTempDir("fonts");
  const std::string path = dir + "/Face.ttf";
  std::ofstream(path) << "not really a font";
  WDL_String out("unchanged");
  EXPECT_EQ(LocateFontResource(path.c_str(), out), kFontFoundAsFile);
  EXPECT_STREQ(out.Get(), path.c_str());

  WDL_String keep("unchanged");
  EXPECT_EQ(LocateFontResource("OpenSans-Regular", keep), kFontNotFound);
  EXPECT_EQ(LocateFontResource(dir.c_str(), keep), kFontNotFound);  // a folder is no font file
  EXPECT_EQ(LocateFontResource("", keep), kFontNotFound);
  EXPECT_EQ(LocateFontResource(nullptr, keep), kFontNotFound);
  EXPECT_STREQ(keep.Get(), "unchanged");
}

TEST(FontResource, SetUtf8FromWide) {
  WDL_String s("old");
  SetUtf8FromWide(s, u"Gr\u00FC\u00DFe \U0001F3B5");
  // The literal is split because a hex escape takes in each hex digit that follows, and the letter
  // e would become part of \x9F.
  EXPECT_STREQ(s.Get(), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5");
  SetUtf8FromWide(s, u"");
  EXPECT_STREQ(s.Get(), "");
  s.Set("old");
  SetUtf8FromWide(s, static_cast<const char16_t*>(nullptr));
  EXPECT_STREQ(s.Get(), "");
}

}  // namespace
