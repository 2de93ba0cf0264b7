#pragma once
// The program's changelog: one entry per released version from 1.0.0 to the running one, newest
// first, and the text of the changes newer than the version the user ran before (what the
// what's-new window shows after an update).
//
// Threads: built and formatted by the meter constructor on the constructing thread; read-only
// afterwards (the GUI builder and the what's-new marker read it on the GUI thread).
#include <cstdint>
#include <string>
#include <vector>

// One changelog entry.
struct WhatsNewEntry
{
  int32_t day = 1;
  int32_t month = 1;
  int32_t year = 2016;
  int32_t version = 0;  // major x 10000 + minor x 100 + bugfix
  std::string text;     // "\n\n" then one line per change: tab, change text, "\n"

  // "V" major "." minor "." bugfix (20515 gives "V2.5.15"). Pure.
  std::string VersionText() const;
  // Month name, " ", day, ", ", year ("November 24, 2025"). Pure.
  std::string DateText() const;
};

class WhatsNewText
{
public:
  // Builds the 51 entries, the newest dated from the build date, and numbers their change
  // lines. Allocates.
  WhatsNewText();

  // With lastSeenVersion above 0 the new-changes text becomes Format(lastSeenVersion);
  // otherwise it stays as it is (empty until then).
  void Build(int32_t lastSeenVersion);

  // A copy of the new-changes text (empty when there are none or no earlier version is known).
  std::string GetNewChangesText() const { return mNewChanges; }

  // The entries whose version is above since, newest first: for each the version text, " - ",
  // the date text, the numbered change lines and "\n\n".
  std::string Format(int32_t since) const;

  // The whole changelog (every entry), as the CHANGELOG window shows it.
  std::string GetFullText() const { return Format(0); }

  const std::vector<WhatsNewEntry>& Entries() const { return mEntries; }

  // Inserts "n. " after every tab of every entry's text, n counting from 1 in each entry.
  // Run once by the constructor.
  void NumberChangeLines();

  // Reads a compiler build date ("Mmm dd yyyy") and time ("hh:mm:ss") into day, month and year;
  // returns false (entry unchanged) when they cannot be read.
  static bool ParseBuildDate(const char* date, const char* time, WhatsNewEntry& entry);

private:
  std::vector<WhatsNewEntry> mEntries;
  std::string mNewChanges;
};
