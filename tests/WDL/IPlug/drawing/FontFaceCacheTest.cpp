// The per-context cache of cairo font faces, and the process-wide platform-font bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/FontFaceCache.h"
#include "WDL/IPlug/drawing/PlatformFont.h"
#include "resources/EmbeddedFonts.h"

TEST(FontFaceCache, EntriesAreFoundByExactNameAndIndexedInOrder) {
  ASSERT_NE(GetFreeTypeLibrary(), nullptr);
  // Repeated calls return the same library, so faces from different caches share it.
  EXPECT_EQ(GetFreeTypeLibrary(), GetFreeTypeLibrary());
  const auto* regular = vtr_resources::FindEmbeddedFont("OpenSans-Regular");
  const auto* bold = vtr_resources::FindEmbeddedFont("OpenSans-Bold");
  FontFaceCache cache;
  EXPECT_EQ(cache.Find("OpenSans-Regular"), -1);
  // The result is the entry's index, counted from 0 in the order of adding.
  EXPECT_EQ(cache.AddFromMemory("OpenSans-Regular", regular->data, regular->size), 0);
  EXPECT_EQ(cache.AddFromMemory("OpenSans-Bold", bold->data, bold->size), 1);
  // A known name returns its index without looking at the new data.
  const char junk[16] = "not a font";
  EXPECT_EQ(cache.AddFromMemory("OpenSans-Bold", junk, sizeof junk), 1);
  // Names are compared with their case, so a differently written name counts as another font.
  EXPECT_EQ(cache.Find("opensans-bold"), -1);
  ASSERT_NE(cache.Get(1), nullptr);
  EXPECT_NE(cache.Get(1)->cairoFace, nullptr);
  EXPECT_NE(cache.Get(1)->face, nullptr);
  // The path is empty for a font that came from memory.
  EXPECT_TRUE(cache.Get(1)->path.empty());
  EXPECT_EQ(cache.Get(2), nullptr);
  EXPECT_EQ(cache.Get(-1), nullptr);

  // Data FreeType refuses, and missing files, give -1 and add nothing.
  EXPECT_EQ(cache.AddFromMemory("Junk", junk, sizeof junk), -1);
  EXPECT_EQ(cache.AddFromMemory("Null", nullptr, 100), -1);
  EXPECT_EQ(cache.AddFromFile("Missing", "/nonexistent/font.ttf"), -1);
  // Failed additions take up no index, so the two good entries keep theirs.
  EXPECT_EQ(cache.Count(), 2);

  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  // Numbering starts again at 0 after Clear, so an index kept from before may now mean a different
  // font or none.
  EXPECT_EQ(cache.AddFromMemory("OpenSans-Regular", regular->data, regular->size), 0);
}

TEST(PlatformFont, CacheKeysAndLookups) {
  EXPECT_EQ(FontKeyText("OpenSans-SemiBold", 1.0), "OpenSans-SemiBold-1.0x");
  EXPECT_EQ(FontKeyHash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(FontKeyHash("a"), 0xaf63dc4c8601ec8cull);  // FNV-1a of one byte

  PlatformFontCache cache;
  auto first = std::make_shared<PlatformFont>();
  auto second = std::make_shared<PlatformFont>();
  cache.Add(first, "OpenSans-SemiBold", 1.0);
  cache.Add(second, "OpenSans-SemiBold", 1.0);  // appended, not merged
  EXPECT_EQ(cache.Count(), 2u);
  // With two entries under one name and scale, Find returns the earlier one; the second cannot be
  // reached this way.
  EXPECT_EQ(cache.Find("OpenSans-SemiBold", 1.0), first.get());
  EXPECT_EQ(cache.Find("OpenSans-SemiBold", 2.0), nullptr);
  EXPECT_EQ(cache.Find("opensans-semibold", 1.0), nullptr);
}

TEST(PlatformFont, MemoryFontsAreParsedAndJunkIsRefused) {
  const auto* semi = vtr_resources::FindEmbeddedFont("OpenSans-SemiBold");
  PlatformFont* font = nullptr;
  // The cache is shared by the whole process and may hold fonts from other tests, so the check
  // compares with the count before.
  const size_t before = MemoryFontCache::Instance().Count();
  ASSERT_TRUE(LoadPlatformFontFromMemoryImpl(&font, "OpenSans-SemiBold", semi->data, semi->size));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(MemoryFontCache::Instance().Count(), before + 1);
  const FontData fd = font->GetFontData();
  EXPECT_EQ(fd.faceIndex, 0);
  EXPECT_EQ(fd.bytes.size(), static_cast<size_t>(semi->size));
  // rfind with position 0 tests only whether the family starts with these words.
  EXPECT_EQ(fd.info.family.rfind("Open Sans", 0), 0u);
  CacheScaledFontImpl("OpenSans-SemiBold", font);
  CacheScaledFontImpl("OpenSans-SemiBold", font);  // an existing entry is left alone
  EXPECT_NE(GdiFontCache::Instance().Find("OpenSans-SemiBold", 1.0), nullptr);
  delete font;

  const char junk[32] = "definitely not a font file";
  // Starts as a non-null value that is never followed, so that the null below proves the failed
  // load wrote it.
  PlatformFont* none = reinterpret_cast<PlatformFont*>(1);
  EXPECT_FALSE(LoadPlatformFontFromMemoryImpl(&none, "Junk", junk, sizeof junk));
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(LoadPlatformFontFromResourceImpl(&none, "Missing", "/nonexistent/font.ttf"));
  // The same argument that took a path above also accepts the name of a carried font.
  ASSERT_TRUE(LoadPlatformFontFromResourceImpl(&none, "Carried", "OpenSans-Bold"));
  delete none;

  PlatformFont base;
  EXPECT_EQ(base.GetFont(), nullptr);
  // A face index of -1 marks a font without data; a loaded single font has 0.
  EXPECT_EQ(base.GetFontData().faceIndex, -1);
}
