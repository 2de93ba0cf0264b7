/*
 * Checks how a host's name is turned into its numeric id: by a case-insensitive search for known
 * fragments, tried in a fixed order, with 0 for a null, empty or unknown name.
 */
#include <gtest/gtest.h>

#include <string>

#include "WDL/IPlug/plugin/HostLookup.h"

namespace {

TEST(HostLookup, TableCases) {
  struct Case {
    const char* name;
    HostId id;
  };
  // Rows naming two hosts pin the search order, so reordering the lookup's tests changes their
  // ids.
  const Case cases[] = {
      {"REAPER", 1},
      {"Ableton Live 11", 9},
      {"Pro Tools", 2},
      {"ProTools", 2},
      {"Adobe Audition", 17},
      {"standalone", 24},
      {"", 0},
      {"Final Cut Pro", 0},     // "final cut", not "finalcut"
      {"FinalCut Pro X", 33},
      {"Cubase Nuendo", 3},     // first test wins
      {"Nuendo", 4},
      {"FL Studio", 0},         // neither "fruity" nor "flstudio"
      {"FLStudio", 7},
      {"Fruity Loops", 7},
      {"Audacity", 39},
      {"Avid Media Composer", 37},
      {"Ardour", 28},
      {"Mixbus", 44},
      {"Harrison Mixbus Live", 9},  // "live" comes before "mixbus"
      {"Bitwig Studio", 41},
      {"OBS Studio", 35},
      {"Sound Forge Pro", 34},
      {"Steinberg WaveLab", 31},
      {"VST3PluginTestHost", 27},
      {"Unknown DAW", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HostLookup(c.name), c.id) << c.name;
  EXPECT_EQ(HostLookup(nullptr), 0);
}

TEST(HostLookup, OnlyTheFirst255BytesCount) {
  std::string name(255, 'x');
  // The 255 filler bytes push "reaper" wholly past the limit, whereas 249 + 6 = 255 below keeps
  // its last letter inside.
  EXPECT_EQ(HostLookup((name + "reaper").c_str()), 0);
  name.resize(249);
  EXPECT_EQ(HostLookup((name + "reaper").c_str()), 1);  // ends at byte 255
}

}  // namespace
