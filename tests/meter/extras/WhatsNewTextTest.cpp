// The changelog and the text of the changes since the version the user ran before.
#include <gtest/gtest.h>

#include <string>

#include "VantrelVersion.h"
#include "meter/extras/WhatsNewText.h"

namespace {

// Counts matches that don't overlap, as the search goes on behind each hit. The searched text must
// not be empty, or the position would never advance.
size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
    ++n;
  return n;
}

TEST(WhatsNewText, HoldsEveryVersionNewestFirst)
{
  WhatsNewText text;
  const auto& entries = text.Entries();
  // A new release changes this count and the newest version below, and with them the expected
  // entry counts further down.
  ASSERT_EQ(entries.size(), 51u);
  EXPECT_EQ(entries.front().version, 20515);
  EXPECT_EQ(entries.back().version, 10000);
  // Strictly falling numbers also rule out a version listed twice.
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_LT(entries[i].version, entries[i - 1].version) << "entry " << i;
  for (const WhatsNewEntry& e : entries)
  {
    EXPECT_EQ(e.text.rfind("\n\n\t1. ", 0), 0u) << e.version;
    EXPECT_EQ(e.text.back(), '\n');
  }
}

TEST(WhatsNewText, VersionAndDateTexts)
{
  WhatsNewEntry e;
  e.version = 20515;
  EXPECT_EQ(e.VersionText(), std::string("V") + std::string(kPlugVersionText));
  // The number holds two decimal digits each for the minor and patch parts: 10909 splits into 1,
  // 09 and 09 and is shown without leading zeros.
  e.version = 10909;
  EXPECT_EQ(e.VersionText(), "V1.9.9");
  e.day = 24;
  e.month = 11;
  e.year = 2025;
  EXPECT_EQ(e.DateText(), "November 24, 2025");
}

TEST(WhatsNewText, NumbersChangeLinesPerEntry)
{
  WhatsNewText text;
  for (const WhatsNewEntry& e : text.Entries())
  {
    if (e.version == 20501)
    {
      EXPECT_EQ(e.text, "\n\n\t1. Fixed normalization bug\n\t2. Fixed window resizing bug\n");
    }
    if (e.version == 20502)
    {
      EXPECT_EQ(e.text, "\n\n\t1. Fixed crash when showing a message box\n");
    }
    if (e.version == 10000)
    {
      EXPECT_EQ(e.text, "\n\n\t1. Initial release\n");
    }
    if (e.version == 20514)
    {
      EXPECT_EQ(e.text,
                "\n\n\t1. Fixed update notification not working correctly\n\t2. Fixed horrible GUI lag on some "
                "Windows PCs\n");
    }
  }
}

TEST(WhatsNewText, NewChangesAreTheEntriesAboveTheLastSeenVersion)
{
  struct Case
  {
    int32_t lastSeen;
    // Zero or a negative number means no known earlier version and gives no text, not the whole
    // history. From 20500 the entries 20501 to 20515 count, which makes 15.
    size_t entries;
  } cases[] = {{0, 0}, {-5, 0}, {20513, 2}, {20514, 1}, {20515, 0}, {30000, 0}, {20500, 15}};
  for (const Case& c : cases)
  {
    WhatsNewText text;
    text.Build(c.lastSeen);
    const std::string changes = text.GetNewChangesText();
    // Each heading has one " - " between version and date, so counting it counts entries as long
    // as no change line contains it.
    EXPECT_EQ(Count(changes, " - "), c.entries) << "last seen " << c.lastSeen;
    if (c.entries > 0)
    {
      EXPECT_EQ(changes.rfind(std::string("V") + std::string(kPlugVersionText) + " - ", 0), 0u);
      EXPECT_EQ(changes.substr(changes.size() - 2), "\n\n");
    }
    else
      EXPECT_TRUE(changes.empty());
  }

  WhatsNewText text;
  text.Build(20513);
  const std::string changes = text.GetNewChangesText();
  EXPECT_NE(changes.find("\n\nV2.5.14 - November 24, 2025\n\n\t1. Fixed update notification"), std::string::npos);
  EXPECT_EQ(changes.find("V2.5.13"), std::string::npos);
}

TEST(WhatsNewText, ComparesByVersionNotByDate)
{
  WhatsNewText text;
  // 2.5.0 carries an earlier date than 2.4.4, yet both numbers are above 20403, so both must
  // appear. A filter by date could lose one of them.
  text.Build(20403);
  const std::string changes = text.GetNewChangesText();
  EXPECT_NE(changes.find("V2.4.4 - April 1, 2023"), std::string::npos);
  EXPECT_NE(changes.find("V2.5.0 - April 23, 2022"), std::string::npos);
  EXPECT_EQ(changes.find("V2.4.3 "), std::string::npos);
}

TEST(WhatsNewText, BuildDateOfTheNewestEntry)
{
  WhatsNewEntry e;
  ASSERT_TRUE(WhatsNewText::ParseBuildDate("Nov 24 2025", "13:05:09", e));
  EXPECT_EQ(e.month, 11);
  EXPECT_EQ(e.day, 24);
  EXPECT_EQ(e.year, 2025);
  // A one-digit day is padded with a second blank, as the compiler's __DATE__ does it.
  ASSERT_TRUE(WhatsNewText::ParseBuildDate("Jan  2 2026", "00:00:00", e));
  EXPECT_EQ(e.month, 1);
  EXPECT_EQ(e.day, 2);

  WhatsNewEntry untouched;
  untouched.day = 9;
  EXPECT_FALSE(WhatsNewText::ParseBuildDate("", "", untouched));
  EXPECT_FALSE(WhatsNewText::ParseBuildDate("Foo 1 2020", "00:00:00", untouched));
  // These letters do occur in a run of month names, in JanFeb, but at offset 1, which is not a
  // multiple of three.
  EXPECT_FALSE(WhatsNewText::ParseBuildDate("anF 1 2020", "00:00:00", untouched));  // not at a month start
  // A failed parse must leave the entry as it was.
  EXPECT_EQ(untouched.day, 9);

  // The running build's entry carries the configured build date, as the HELP page does.
  WhatsNewText text;
  WhatsNewEntry expected;
  ASSERT_TRUE(WhatsNewText::ParseBuildDate(kPlugBuildDateText, "00:00:00", expected));
  EXPECT_EQ(text.Entries().front().year, expected.year);
  EXPECT_EQ(text.Entries().front().month, expected.month);
  EXPECT_EQ(text.Entries().front().day, expected.day);
}

}  // namespace
