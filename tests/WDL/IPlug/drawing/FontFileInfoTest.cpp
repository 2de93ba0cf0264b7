// Font-file parser: the carried fonts, synthetic single fonts and collections, naming-table
// preferences, and damaged data that must never be read out of bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/FontFileInfo.h"
#include "resources/EmbeddedFonts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Font files store numbers with the high byte first: 0x1234 becomes 12 34. The bytes are
// overwritten in place, so the buffer must already reach past them, and bits above the lowest 16
// are dropped.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// One entry for the naming table. The text is stored as it comes, so the caller encodes it to suit
// the platform: Utf16 for platform 3, Ascii for platform 1.
struct NameRecord {
  uint16_t platform, encoding, language, nameId;
  Bytes text;
};

// Writes each UTF-16 unit with the high byte first. A character beyond the 16-bit range goes
// through as its two surrogates, four bytes in all.
Bytes Utf16(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c));
  }
  return b;
}
Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes NameTable(const std::vector<NameRecord>& recs) {
  // The strings start after a 6-byte header and 12 bytes for each record, so with two records they
  // begin at 30.
  const size_t storage = 6 + 12 * recs.size();
  Bytes t(storage, 0);
  Put16(t, 2, static_cast<uint32_t>(recs.size()));
  Put16(t, 4, static_cast<uint32_t>(storage));
  // String offsets count from the start of the string area, not of the table. They match only
  // because the strings are appended below in the same order as the records.
  size_t strOff = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    const size_t r = 6 + 12 * i;
    Put16(t, r, recs[i].platform);
    Put16(t, r + 2, recs[i].encoding);
    Put16(t, r + 4, recs[i].language);
    Put16(t, r + 6, recs[i].nameId);
    Put16(t, r + 8, static_cast<uint32_t>(recs[i].text.size()));
    Put16(t, r + 10, static_cast<uint32_t>(strOff));
    strOff += recs[i].text.size();
  }
  for (const auto& r : recs) t.insert(t.end(), r.text.begin(), r.text.end());
  return t;
}

// Appends one face (table directory + head, hhea, name tables) at the end of `file`; returns
// the directory offset. Table offsets count from the start of the file.
size_t AppendFace(Bytes& file, const std::vector<NameRecord>& names, uint16_t unitsPerEm,
                  uint16_t macStyle, int16_t asc, int16_t desc) {
  const size_t dir = file.size();
  const int tables = 3;
  // The 12-byte header and three 16-byte records are reserved first, 60 bytes, so that the tables
  // land behind the directory and the records can be filled in as each table is placed.
  file.resize(dir + 12 + 16 * tables, 0);
  Put32(file, dir, 0x00010000);
  Put16(file, dir + 4, tables);
  Bytes head(54, 0), hhea(36, 0);
  Put16(head, 18, unitsPerEm);
  Put16(head, 44, macStyle);
  // Ascender and descender are signed; the cast keeps the bit pattern, so -250 is stored as 0xFF06
  // and has to be read back as a signed number.
  Put16(hhea, 4, static_cast<uint16_t>(asc));
  Put16(hhea, 6, static_cast<uint16_t>(desc));
  Put16(hhea, 8, 7);
  const Bytes name = NameTable(names);
  const char* tags[3] = {"head", "hhea", "name"};
  const Bytes* data[3] = {&head, &hhea, &name};
  for (int i = 0; i < tables; ++i) {
    const size_t rec = dir + 12 + 16 * i;
    for (int k = 0; k < 4; ++k) file[rec + k] = static_cast<uint8_t>(tags[i][k]);
    // The current end of the file is where the table goes, so its offset must be written before
    // the insert. In an empty file the head table lands at 60, hhea at 114 and name at 150. The
    // checksum field before the offset stays zero.
    Put32(file, rec + 8, static_cast<uint32_t>(file.size()));
    Put32(file, rec + 12, static_cast<uint32_t>(data[i]->size()));
    file.insert(file.end(), data[i]->begin(), data[i]->end());
  }
  return dir;
}

// The fixed metrics (1000 units, style bits 3, ascender 900, descender -250) are the values the
// tests expect back from the parser.
Bytes SingleFont(const std::vector<NameRecord>& names) {
  Bytes f;
  AppendFace(f, names, 1000, 3, 900, -250);
  return f;
}

}  // namespace

TEST(FontFileInfo, CarriedFontsParseWithTheirNamesAndMetrics) {
  // The style is the font's own style name, not its weight: SemiBold and ExtraBold both report
  // Regular with the bold bit clear, and only the Bold font sets it.
  struct Want {
    const char* name;
    const char* style;
    uint16_t macBold;
  } want[] = {{"OpenSans-Regular", "Regular", 0}, {"OpenSans-SemiBold", "Regular", 0},
              {"OpenSans-SemiBoldItalic", "Italic", 0}, {"OpenSans-Bold", "Bold", 1},
              {"OpenSans-ExtraBold", "Regular", 0}};
  for (const Want& w : want) {
    const vtr_resources::EmbeddedFont* f = vtr_resources::FindEmbeddedFont(w.name);
    ASSERT_NE(f, nullptr) << w.name;
    const FontFileInfo info = FontFileInfo::Parse(f->data, static_cast<size_t>(f->size), 0);
    ASSERT_NE(info.data, nullptr);
    EXPECT_NE(info.headOffset, 0u);
    EXPECT_NE(info.nameOffset, 0u);
    EXPECT_NE(info.hheaOffset, 0u);
    EXPECT_EQ(info.unitsPerEm, 2048);
    // Only the start of the family is compared, so a longer family name that includes the weight
    // passes too.
    EXPECT_EQ(info.family.rfind("Open Sans", 0), 0u) << info.family;
    EXPECT_EQ(info.style, w.style) << w.name;
    EXPECT_EQ(info.macStyle & 1, w.macBold) << w.name;
    EXPECT_GT(info.ascender, 0);
    EXPECT_LT(info.descender, 0);
    // A single font accepts only face 0.
    EXPECT_EQ(FontFileInfo::Parse(f->data, static_cast<size_t>(f->size), 1).data, nullptr);
  }
}

TEST(FontFileInfo, WindowsNamesWinAndMacintoshNamesServeAlone) {
  // Platform 1 is Macintosh and 3 is Windows. The Macintosh family comes first in the table, so
  // the Windows name has to win by platform and not by position.
  const Bytes both = SingleFont({{1, 0, 0, 1, Ascii("MacFamily")},
                                 {3, 1, 1033, 1, Utf16(u"WinFamily \u00e9\U0001F600")},
                                 {3, 1, 1033, 2, Utf16(u"Bold")}});
  FontFileInfo a = FontFileInfo::Parse(both.data(), both.size(), 0);
  EXPECT_EQ(a.family, "WinFamily \xC3\xA9\xF0\x9F\x98\x80");  // surrogate pair combined
  EXPECT_EQ(a.style, "Bold");
  // The Macintosh name is not lost: passing false as the second argument still reaches it.
  EXPECT_EQ(a.GetName(1, false), "MacFamily");
  EXPECT_EQ(a.unitsPerEm, 1000);
  EXPECT_EQ(a.macStyle, 3);
  EXPECT_EQ(a.ascender, 900);
  EXPECT_EQ(a.descender, -250);
  EXPECT_EQ(a.lineGap, 7);

  const Bytes mac = SingleFont({{1, 0, 0, 1, Ascii("OnlyMac")}, {1, 0, 0, 2, Ascii("Italic")}});
  FontFileInfo b = FontFileInfo::Parse(mac.data(), mac.size(), 0);
  EXPECT_EQ(b.family, "OnlyMac");
  EXPECT_EQ(b.style, "Italic");
  // A name that the table does not hold comes back as an empty string.
  EXPECT_EQ(b.GetName(4, true), "");
}

TEST(FontFileInfo, CollectionsSelectTheirFaceAndRefuseOthers) {
  // The collection header takes 20 bytes: tag, version, face count and two face offsets, four
  // bytes each.
  Bytes f(20, 0);
  const char tag[] = "ttcf";
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(tag[i]);
  Put32(f, 4, 0x00010000);
  Put32(f, 8, 2);
  const size_t d0 = AppendFace(f, {{3, 1, 1033, 1, Utf16(u"First")}}, 1000, 0, 1, -1);
  const size_t d1 = AppendFace(f, {{3, 1, 1033, 1, Utf16(u"Second")}}, 2000, 0, 1, -1);
  // The face offsets can only be filled in now, because they are known once both faces have been
  // appended. The first is 20, directly behind the header.
  Put32(f, 12, static_cast<uint32_t>(d0));
  Put32(f, 16, static_cast<uint32_t>(d1));
  EXPECT_EQ(FontFileInfo::Parse(f.data(), f.size(), 0).family, "First");
  const FontFileInfo second = FontFileInfo::Parse(f.data(), f.size(), 1);
  EXPECT_EQ(second.family, "Second");
  EXPECT_EQ(second.unitsPerEm, 2000);
  // The result points into the caller's buffer, at the directory of the chosen face and not at the
  // start of the file, so the buffer has to outlive it.
  EXPECT_EQ(second.data, f.data() + d1);
  const FontFileInfo none = FontFileInfo::Parse(f.data(), f.size(), 2);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_TRUE(none.family.empty());
  EXPECT_EQ(FontFileInfo::Parse(f.data(), f.size(), -1).data, nullptr);
  Put32(f, 4, 0x00030000);  // unknown collection version
  EXPECT_EQ(FontFileInfo::Parse(f.data(), f.size(), 0).data, nullptr);
}

TEST(FontFileInfo, TruncatedDataIsNeverReadOutOfBounds) {
  const vtr_resources::EmbeddedFont* f = vtr_resources::FindEmbeddedFont("OpenSans-Regular");
  ASSERT_NE(f, nullptr);
  // Every prefix of a synthetic font, and prefixes of the real one around its tables. The
  // parser gets a heap copy of exactly that many bytes, so a sanitizer build catches any
  // read past the end.
  const Bytes synthetic = SingleFont({{3, 1, 1033, 1, Utf16(u"Family")}, {3, 1, 1033, 2, Utf16(u"Regular")}});
  // The bound is inclusive: the last round parses the whole font, and the first passes a null
  // pointer with size 0.
  for (size_t n = 0; n <= synthetic.size(); ++n) {
    Bytes cut(synthetic.begin(), synthetic.begin() + static_cast<long>(n));
    const FontFileInfo info = FontFileInfo::Parse(cut.empty() ? nullptr : cut.data(), n, 0);
    if (n < synthetic.size()) {
      // The style is the last string in the file, so each cut removes at least its last byte. The
      // parser must then drop the name as a whole and not return a shortened one.
      EXPECT_NE(info.style, "Regular") << n;
    }
    (void)info.GetName(1, true);
  }
  EXPECT_EQ(FontFileInfo::Parse(synthetic.data(), synthetic.size(), 0).style, "Regular");
  const FontFileInfo full = FontFileInfo::Parse(f->data, static_cast<size_t>(f->size), 0);
  // 3 and 11 bytes are shorter than the 12-byte header, and the last three sizes end inside the
  // head, name and hhea tables. The offsets come from a parse of the uncut font.
  for (size_t n : {size_t(3), size_t(11), size_t(100), size_t(full.headOffset + 20),
                   size_t(full.nameOffset + 8), size_t(full.hheaOffset + 5)}) {
    Bytes cut(f->data, f->data + n);
    const FontFileInfo info = FontFileInfo::Parse(cut.data(), cut.size(), 0);
    EXPECT_TRUE(info.family.empty()) << n;
  }
}

TEST(FontFileInfo, DamagedRecordsCountAsMissing) {
  Bytes f = SingleFont({{3, 1, 1033, 1, Utf16(u"Family")}});
  // Table count far beyond the data.
  Bytes many = f;
  Put16(many, 4, 0xFFFF);
  EXPECT_NO_FATAL_FAILURE(FontFileInfo::Parse(many.data(), many.size(), 0));
  // A table offset outside the file: that table is missing, so no names are read.
  Bytes far = f;
  // The head record is the first after the 12-byte header, with its offset 8 bytes in. Added to
  // the table's length of 54 in 32 bits, this offset would wrap round to 38 and seem to lie inside
  // the file.
  Put32(far, 12 + 8, 0xFFFFFFF0u);  // the 'head' record's offset
  FontFileInfo a = FontFileInfo::Parse(far.data(), far.size(), 0);
  EXPECT_EQ(a.headOffset, 0u);
  EXPECT_TRUE(a.family.empty());
  // A name record whose string runs past the end reads as absent.
  FontFileInfo ok = FontFileInfo::Parse(f.data(), f.size(), 0);
  Bytes longName = f;
  // The first record follows the 6-byte table header and has its length 8 bytes in. The record now
  // claims 65535 bytes, far more than the file holds.
  Put16(longName, ok.nameOffset + 6 + 8, 0xFFFF);  // length of the first record
  EXPECT_TRUE(FontFileInfo::Parse(longName.data(), longName.size(), 0).family.empty());
  // Deterministic byte scrambling never crashes.
  uint32_t x = 12345;
  // Each round changes up to four bytes of a fresh copy, while the generator state runs on from
  // round to round. The fixed seed makes a failing round repeatable.
  for (int round = 0; round < 2000; ++round) {
    Bytes g = f;
    for (int k = 0; k < 4; ++k) {
      x = x * 214013u + 2531011u;
      g[(x >> 8) % g.size()] = static_cast<uint8_t>(x >> 24);
    }
    const FontFileInfo info = FontFileInfo::Parse(g.data(), g.size(), 0);
    (void)info.GetName(2, false);
  }
  EXPECT_EQ(FontFileInfo::Parse(nullptr, 100, 0).data, nullptr);
  // The first four bytes are neither a known font version nor the collection tag, so the size
  // never matters.
  const uint8_t junk[8] = {'w', 'h', 'a', 't', 0, 0, 0, 0};
  EXPECT_EQ(FontFileInfo::Parse(junk, sizeof junk, 0).data, nullptr);
}
