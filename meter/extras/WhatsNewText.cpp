/*
 * Keeps the changelog as a constant table of plain strings and turns it into display text. The
 * constructor copies the table into mEntries, stamps the newest entry with the running version and
 * build date, then numbers the change lines in the copies. Only after that can Format give its
 * final text, which it joins from the entries above a given version; Build stores one such result
 * in mNewChanges for later copies. Nothing here locks, so construction and Build have to be
 * finished before other threads read.
 */
#include "meter/extras/WhatsNewText.h"

#include <cstdio>
#include <cstring>

#include "VantrelVersion.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/TextHelpers.h"

// Splits the packed number by decimal pairs: 20515 / 10000 = 2, (20515 / 100) % 100 = 205 % 100 =
// 5, and 20515 % 100 = 15. Minor and bugfix therefore have to stay within 0 to 99; a bugfix of 100
// would carry into the minor number.
std::string WhatsNewEntry::VersionText() const
{
  const int major = version / 10000;
  const int minor = (version / 100) % 100;
  const int bugfix = version % 100;
  return "V" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(bugfix);
}

std::string WhatsNewEntry::DateText() const
{
  return MonthName(month) + " " + std::to_string(day) + ", " + std::to_string(year);
}

// Everything is parsed into locals and written to the entry only after the last check, so each
// false return leaves its old date in place. The time must be present but its values are not
// stored.
bool WhatsNewText::ParseBuildDate(const char* date, const char* time, WhatsNewEntry& entry)
{
  if (!date || !time)
    return false;
  char monthName[16] = {};
  int day = 0;
  int year = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  // The width 15 leaves room for the terminating zero in monthName. The blanks in the format skip
  // runs of spaces, so a day padded as "Dec  1 2025" reads as well as "Dec 11 2025".
  const int dateRead = std::sscanf(date, "%15s %d %d", monthName, &day, &year);
  // Each "%*c" swallows one separator, the colon, without storing it or counting it in the result.
  const int timeRead = std::sscanf(time, "%2d %*c %2d %*c %2d", &hours, &minutes, &seconds);
  if (dateRead == EOF || timeRead == EOF || dateRead < 3)
    return false;
  // Three letters per month, without gaps, so the position of a name gives its number; the lookup
  // is case-sensitive.
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (std::strlen(monthName) != 3)
    return false;
  const char* found = std::strstr(kMonths, monthName);
  // A match must start on a multiple of three. "anF" is found at offset 1, across Jan and Feb, and
  // is refused here.
  if (!found || (found - kMonths) % 3 != 0)
    return false;
  // "Nov" is found at offset 30, which gives 30 / 3 + 1 = 11.
  entry.month = static_cast<int32_t>((found - kMonths) / 3 + 1);
  entry.day = day;
  entry.year = year;
  return true;
}

namespace {

// One table row, with the version packed as in WhatsNewEntry. The text is stored without numbers;
// they are added to the copies, so a new row needs only the tab before each change.
struct EntrySource
{
  int32_t version;
  int32_t month;
  int32_t day;
  int32_t year;
  const char* text;
};

// Newest first. The first entry's date is replaced by the build date.
const EntrySource kEntries[] = {
    {20515, 12, 1, 2025, "\n\n\tFixed AAX glitching bug in Pro Tools\n"},
    {20514, 11, 24, 2025, "\n\n\tFixed update notification not working correctly\n\tFixed horrible GUI lag on some Windows PCs\n"},
    {20513, 8, 14, 2025, "\n\n\tFixed true-peak readout not resetting after a preset change\n\tImproved file analysis speed\n"},
    {20512, 7, 20, 2025, "\n\n\tFixed crash when closing the plug-in window during an export\n"},
    {20511, 7, 15, 2025, "\n\n\tAdded 8640p export resolution\n\tFixed CSV export time column rounding\n\tFixed tooltip flicker\n"},
    {20510, 11, 9, 2024, "\n\n\tFixed Dolby CSV warnings page not saving its thresholds\n"},
    {20509, 10, 3, 2024, "\n\n\tFixed the graph window knob ignoring custom lengths\n\tImproved GPU rendering stability\n"},
    {20508, 9, 26, 2024, "\n\n\tFixed normalized file names with measurements\n"},
    {20507, 9, 13, 2024, "\n\n\tSmaller saved states with long silences\n\tFaster state saving of long measurements\n"},
    {20506, 12, 29, 2023, "\n\n\tFixed history start after loading a graph memory file\n"},
    {20505, 11, 22, 2023, "\n\n\tAdded Bext metadata writing for normalized files\n\tFixed multi-mono file matching\n"},
    {20504, 7, 19, 2023, "\n\n\tFixed peak meter channel names for 22.2 layouts\n"},
    {20503, 7, 10, 2023, "\n\n\tAdded integrated and loudness range history\n\tAdded true-peak distribution\n\tSaved drop panel channel texts\n"},
    {20502, 4, 25, 2022, "\n\n\tFixed crash when showing a message box\n"},
    {20501, 4, 24, 2022, "\n\n\tFixed normalization bug\n\tFixed window resizing bug\n"},
    {20500, 4, 23, 2022, "\n\n\tNew GUI with resizable panels\n\tAdded file analysis and normalization\n\tAdded GPU accelerated graphics\n"},
    {20404, 4, 1, 2023, "\n\n\tFixed dialogue detection on mono files\n"},
    {20403, 2, 14, 2021, "\n\n\tFixed export of very long measurements\n"},
    {20402, 10, 19, 2020, "\n\n\tFixed DIAL readouts after a reset\n"},
    {20401, 10, 4, 2020, "\n\n\tFixed speech percentage readout\n"},
    {20400, 3, 20, 2020, "\n\n\tAdded dialogue detection (DIAL) readouts\n\tAdded speech percentage\n"},
    {20302, 10, 17, 2019, "\n\n\tFixed time code display at 29.97 fps\n"},
    {20301, 8, 30, 2019, "\n\n\tSaved menu group states\n\tFixed channel menu scrolling\n"},
    {20300, 8, 11, 2019, "\n\n\tAdded per-channel true-peak maxima\n"},
    {20204, 6, 20, 2019, "\n\n\tSupport for measurements longer than 13 hours\n"},
    {20203, 5, 2, 2019, "\n\n\tFixed graph scrolling after a host jump\n"},
    {20202, 4, 25, 2019, "\n\n\tFixed A/B comparison with graphs\n"},
    {20201, 4, 23, 2019, "\n\n\tAdded drop panel file information\n"},
    {20200, 3, 29, 2019, "\n\n\tAdded A/B comparison\n\tAdded live edge of the graph view\n"},
    {20101, 11, 29, 2018, "\n\n\tFixed histogram mode of older projects\n"},
    {20100, 11, 23, 2018, "\n\n\tAdded SYSTEM TIME and CONTINUOUS histogram modes\n"},
    {20002, 9, 23, 2018, "\n\n\tFixed high CPU load with the window closed\n"},
    {20001, 9, 9, 2018, "\n\n\tFixed preset loading\n"},
    {20000, 9, 1, 2018, "\n\n\tVersion 2 with loudness history, distributions and exports\n"},
    {10909, 7, 20, 2018, "\n\n\tFixed loudness range with short programmes\n"},
    {10908, 6, 18, 2018, "\n\n\tAdded PLR readout\n"},
    {10907, 5, 7, 2018, "\n\n\tFixed true-peak overs\n"},
    {10906, 5, 2, 2018, "\n\n\tFixed window size in some hosts\n"},
    {10905, 5, 2, 2018, "\n\n\tFixed preset menu\n"},
    {10904, 4, 1, 2018, "\n\n\tFixed reset button\n"},
    {10903, 4, 1, 2018, "\n\n\tFixed momentary maximum readout\n"},
    {10902, 3, 31, 2018, "\n\n\tAdded ATSC A/85 preset\n"},
    {10901, 2, 28, 2018, "\n\n\tFixed integrated gate\n"},
    {10900, 2, 7, 2018, "\n\n\tAdded loudness history graph\n\tAdded presets\n"},
    {10500, 6, 4, 2017, "\n\n\tAdded true-peak meter\n"},
    {10005, 1, 12, 2017, "\n\n\tFixed mono input\n"},
    {10004, 12, 12, 2016, "\n\n\tFixed short-term readout\n"},
    {10003, 12, 8, 2016, "\n\n\tFixed window resizing\n"},
    {10002, 12, 6, 2016, "\n\n\tFixed sample rate changes\n"},
    {10001, 12, 4, 2016, "\n\n\tFixed crash on load\n"},
    {10000, 11, 30, 2016, "\n\n\tInitial release\n"},
};

}  // namespace

// The table is never empty, which front() below relies on, and its row order becomes the order of
// the displayed text. A new release therefore goes in as the first row; otherwise the running
// version number would be put on the previous release's changes.
WhatsNewText::WhatsNewText()
{
  mEntries.reserve(sizeof(kEntries) / sizeof(kEntries[0]));
  for (const EntrySource& source : kEntries)
  {
    WhatsNewEntry entry;
    entry.version = source.version;
    entry.month = source.month;
    entry.day = source.day;
    entry.year = source.year;
    entry.text = source.text;
    mEntries.push_back(std::move(entry));
  }
  // The newest entry is the running version, dated with the build date every other text shows.
  mEntries.front().version = StateVersion;
  // The result is ignored on purpose of the fallback: when the build date cannot be read, the
  // entry keeps the date from its table row. The fixed time only satisfies the parser.
  ParseBuildDate(kPlugBuildDateText, "00:00:00", mEntries.front());
  NumberChangeLines();
}

// Not repeatable: a second run would find the same tabs and put another number before the first
// one.
void WhatsNewText::NumberChangeLines()
{
  for (WhatsNewEntry& entry : mEntries)
  {
    int number = 1;
    std::string::size_type pos = entry.text.find('\t');
    while (pos != std::string::npos)
    {
      const std::string label = std::to_string(number++) + ". ";
      entry.text.insert(pos + 1, label);
      // The search resumes behind the inserted label; starting at pos would find the same tab
      // forever. In "\n\n\tA\n\tB\n" the first tab is at 2, "1. " goes in at 3 and the search goes
      // on at 6, where it finds the tab that gets "2. ".
      pos = entry.text.find('\t', pos + 1 + label.size());
    }
  }
}

// A version equal to or above the newest entry stores an empty text, since Format then skips every
// entry.
void WhatsNewText::Build(int32_t lastSeenVersion)
{
  if (lastSeenVersion > 0)
    mNewChanges = Format(lastSeenVersion);
}

std::string WhatsNewText::Format(int32_t since) const
{
  std::string out;
  for (const WhatsNewEntry& entry : mEntries)
  {
    // The comparison is strict, so the version the user already ran is left out: since 20513 skips
    // 20513 and lists 20514. Skipping instead of stopping keeps the selection independent of the
    // table order.
    if (entry.version <= since)
      continue;
    out += entry.VersionText();
    out += " - ";
    out += entry.DateText();
    // The text brings its own two leading line breaks, which separate the heading from the
    // changes.
    out += entry.text;
    out += "\n\n";
  }
  return out;
}
