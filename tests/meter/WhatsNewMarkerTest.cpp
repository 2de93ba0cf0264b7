// The what's-new marker: shown once per update, never on a first installation.
#include <gtest/gtest.h>

#include "VantrelVersion.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/WhatsNewMarker.h"

namespace {

std::string Stored(SettingsStore& store) {
  return store.GetString(kWhatsNewMarkerKey, "<none>", "Settings");
}

TEST(WhatsNewMarkerTest, MarkerIsVersionTextAndChangesLength) {
  EXPECT_EQ(WhatsNewVersionText(), std::string(kPlugVersionText));
  // The length is appended as decimal digits with no separator, so a length of 0 still adds a "0".
  EXPECT_EQ(MakeWhatsNewMarker(WhatsNewVersionText(), 0), std::string(kPlugVersionText) + "0");
  EXPECT_EQ(MakeWhatsNewMarker(WhatsNewVersionText(), 1834), std::string(kPlugVersionText) + "1834");
}

TEST(WhatsNewMarkerTest, FirstRunStoresTheMarkerAndShowsNothing) {
  SettingsStore store;
  // With an empty store the query itself writes the marker and answers true, so a first run has
  // nothing to show.
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "1834", false));
  EXPECT_EQ(Stored(store), std::string(kPlugVersionText) + "1834");
  // This call finds the key already present and answers true because the stored text equals the
  // marker.
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "1834", false));
}

TEST(WhatsNewMarkerTest, NewChangesAreShownOnceUntilClosed) {
  SettingsStore store;
  // An older marker must be present first; on an empty store the next query would take the
  // first-run path and answer true.
  store.SetString(kWhatsNewMarkerKey, "2.5.100", "Settings");
  EXPECT_FALSE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "1834", false));
  EXPECT_EQ(Stored(store), "2.5.100");  // asking changes nothing
  StoreWhatsNewMarker(&store, std::string(kPlugVersionText) + "1834");  // the window's close handler
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "1834", false));
  // A different amount of change text for the same version makes the window due again.
  EXPECT_FALSE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "1900", false));
}

TEST(WhatsNewMarkerTest, NoChangesNeverShowAndStoreNothing) {
  SettingsStore store;
  store.SetString(kWhatsNewMarkerKey, "2.5.100", "Settings");
  // The flag true goes with a zero-length marker and outweighs the mismatch with the stored text.
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, std::string(kPlugVersionText) + "0", true));
  EXPECT_EQ(Stored(store), "2.5.100");
}

TEST(WhatsNewMarkerTest, WithoutAStoreTheWindowIsDueWheneverThereAreChanges) {
  // Unlike an empty store, a null one does not count as a first run.
  EXPECT_FALSE(IsWhatsNewMarkerSeen(nullptr, std::string(kPlugVersionText) + "1834", false));
  EXPECT_TRUE(IsWhatsNewMarkerSeen(nullptr, std::string(kPlugVersionText) + "0", true));
  StoreWhatsNewMarker(nullptr, std::string(kPlugVersionText) + "0");  // nothing happens
}

}  // namespace
