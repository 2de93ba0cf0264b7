// The what's-new marker: shown once per update, never on a first installation.
#include <gtest/gtest.h>

#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/WhatsNewMarker.h"

namespace {

std::string Stored(SettingsStore& store) {
  return store.GetString(kWhatsNewMarkerKey, "<none>", "Settings");
}

TEST(WhatsNewMarkerTest, MarkerIsVersionTextAndChangesLength) {
  EXPECT_EQ(WhatsNewVersionText(), "2.5.15");
  EXPECT_EQ(MakeWhatsNewMarker(WhatsNewVersionText(), 0), "2.5.150");
  EXPECT_EQ(MakeWhatsNewMarker(WhatsNewVersionText(), 1834), "2.5.151834");
}

TEST(WhatsNewMarkerTest, FirstRunStoresTheMarkerAndShowsNothing) {
  SettingsStore store;
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, "2.5.151834", false));
  EXPECT_EQ(Stored(store), "2.5.151834");
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, "2.5.151834", false));
}

TEST(WhatsNewMarkerTest, NewChangesAreShownOnceUntilClosed) {
  SettingsStore store;
  store.SetString(kWhatsNewMarkerKey, "2.5.100", "Settings");
  EXPECT_FALSE(IsWhatsNewMarkerSeen(&store, "2.5.151834", false));
  EXPECT_EQ(Stored(store), "2.5.100");  // asking changes nothing
  StoreWhatsNewMarker(&store, "2.5.151834");  // the window's close handler
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, "2.5.151834", false));
  // A different amount of change text for the same version makes the window due again.
  EXPECT_FALSE(IsWhatsNewMarkerSeen(&store, "2.5.151900", false));
}

TEST(WhatsNewMarkerTest, NoChangesNeverShowAndStoreNothing) {
  SettingsStore store;
  store.SetString(kWhatsNewMarkerKey, "2.5.100", "Settings");
  EXPECT_TRUE(IsWhatsNewMarkerSeen(&store, "2.5.150", true));
  EXPECT_EQ(Stored(store), "2.5.100");
}

TEST(WhatsNewMarkerTest, WithoutAStoreTheWindowIsDueWheneverThereAreChanges) {
  EXPECT_FALSE(IsWhatsNewMarkerSeen(nullptr, "2.5.151834", false));
  EXPECT_TRUE(IsWhatsNewMarkerSeen(nullptr, "2.5.150", true));
  StoreWhatsNewMarker(nullptr, "2.5.150");  // nothing happens
}

}  // namespace
