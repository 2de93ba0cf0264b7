// The one-time copy of the options that versions up to 2.5.6 kept in the "Settings" store into
// "Settings-Global".
#include <gtest/gtest.h>

#include <filesystem>

#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/LegacySettingsMigration.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;
namespace fs = std::filesystem;

namespace {

// Holds both the old option keys and the marker that says the migration has run.
constexpr const char* kSection = "Settings";

class LegacySettingsMigrationTest : public ProductFolderTest {
protected:
  std::string SettingsPath() const { return Product() + "/Settings-Global"; }
  // GetInt returns its fallback for an absent key, so an unlikely number serves as "not there".
  // Testing for 0 would be wrong, because a first start stores a marker of 0.
  bool HasMarker(UserSettingsStore& store) {
    return store.GetInt(kDefaultSettingsMigratedKey, -12345) != -12345;
  }
};

}  // namespace

TEST_F(LegacySettingsMigrationTest, FirstStartWritesAnEmptyList) {
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  // Version 0 stands for no earlier version on record. There is nothing to copy, yet the run
  // counts as migrated and leaves a file behind.
  EXPECT_EQ(RunLegacySettingsMigration(plug, store, 0), LegacyMigrationResult::kMigrated);
  EXPECT_EQ(GetFile(SettingsPath()), kEmptySettingsFile);
  // The marker's value is the version passed in, here 0; the fallback of -1 tells it apart from a
  // missing key.
  EXPECT_EQ(store.GetInt(kDefaultSettingsMigratedKey, -1), 0);
}

TEST_F(LegacySettingsMigrationTest, UpgradeFrom256CopiesTheKeysInTableOrder) {
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  // Stored in the opposite order to the one expected below, so the result must follow the key
  // table and not the order of the store.
  store.Store().SetBool("Enable Tooltips", false, kSection);
  store.Store().SetBool("Compress Graphs", true, kSection);
  // 20506 is 2.5.6 written as 2 * 10000 + 5 * 100 + 6, the last version that still migrates.
  ASSERT_EQ(RunLegacySettingsMigration(plug, store, 20506), LegacyMigrationResult::kMigrated);
  const auto records = SettingsRecords(plug);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].parameterIndex, PI::CompressGraphs);
  EXPECT_EQ(records[0].value, 1.0);
  // Migrated records start in state 1, unlike the 2 of a fresh edit, so the next UpdateAllPresets
  // does not push them into the user presets.
  EXPECT_EQ(records[0].state, 1);
  EXPECT_EQ(records[1].parameterIndex, PI::EnableTooltips);
  EXPECT_EQ(records[1].value, 0.0);
  EXPECT_EQ(records[1].state, 1);
  EXPECT_EQ(store.GetInt(kDefaultSettingsMigratedKey, -1), 20506);

  PresetTestPlug meter;
  LoadGlobalSettings(meter);
  EXPECT_EQ(meter.Value(PI::EnableTooltips), 0);
  EXPECT_EQ(meter.Value(PI::CompressGraphs), 1);
}

TEST_F(LegacySettingsMigrationTest, EveryKeyOfTheTableIsRead) {
  int count = 0;
  const LegacySettingKey* keys = LegacySettingKeys(count);
  ASSERT_EQ(count, 46);
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  for (int i = 0; i < count; ++i) {
    // 2.5 would lose its fraction if a number key were read as an integer, and it is exact as a
    // float, so the later comparison needs no tolerance.
    if (keys[i].kind == LegacySettingKey::kNumber) store.Store().SetNumber(keys[i].key, 2.5f, kSection);
    else store.Store().SetInt(keys[i].key, 1, kSection);
  }
  // Overwrites the 1 set by the loop, to show that an integer key keeps its value and is not
  // reduced to on or off.
  store.Store().SetInt("Text Scaling", 3, kSection);
  ASSERT_EQ(RunLegacySettingsMigration(plug, store, 20400), LegacyMigrationResult::kMigrated);
  const auto records = SettingsRecords(plug);
  // One record per key, even where two keys feed the same parameter; duplicates are not merged at
  // this stage.
  ASSERT_EQ(records.size(), size_t(count));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(keys[i].key);
    EXPECT_EQ(records[size_t(i)].parameterIndex, keys[i].parameterIndex);
    EXPECT_EQ(records[size_t(i)].state, 1);
    const double expected = keys[i].kind == LegacySettingKey::kNumber ? 2.5
                            : std::string(keys[i].key) == "Text Scaling" ? 3.0
                                                                           : 1.0;
    EXPECT_EQ(records[size_t(i)].value, expected);
  }
}

TEST_F(LegacySettingsMigrationTest, LaterKeyOfAPairWinsAndExcludedRecordsStayUnapplied) {
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  store.Store().SetBool("Ask To Enable News 2", true, kSection);
  store.Store().SetBool("Enable News", false, kSection);
  store.Store().SetBool("GPU Rendering V1", false, kSection);
  ASSERT_EQ(RunLegacySettingsMigration(plug, store, 20506), LegacyMigrationResult::kMigrated);
  const auto records = SettingsRecords(plug);
  // Both news keys get a record, and the load applies them in order: first 1, then 0, so the later
  // one decides.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].parameterIndex, PI::GpuRendering);
  EXPECT_EQ(records[2].value, 0.0);

  PresetTestPlug meter;
  // Starting from 1 makes the final 0 the work of the records and not of a default.
  meter.SetValue(PI::EnableNews, 1);
  LoadGlobalSettings(meter);
  EXPECT_EQ(meter.Value(PI::EnableNews), 0);
  // The GpuRendering record is in the file with value 0, but the exclusion on loading keeps the
  // parameter at 1.
  EXPECT_EQ(meter.Value(PI::GpuRendering), 1);
}

TEST_F(LegacySettingsMigrationTest, NothingHappensWhenNotNeeded) {
  PresetTestPlug plug;
  {
    // A later version ran before: whatever the store holds stays there.
    UserSettingsStore store(ProductStoreLocation());
    store.Store().SetBool("Enable Tooltips", false, kSection);
    // 20507 is the first version past the limit, one above the 20506 that migrates in the other
    // tests.
    for (int version : {20507, 20515, 30000}) {
      EXPECT_EQ(RunLegacySettingsMigration(plug, store, version), LegacyMigrationResult::kNotNeeded);
    }
    EXPECT_FALSE(fs::exists(SettingsPath()));
    EXPECT_FALSE(HasMarker(store));

    // The marker alone stops it.
    store.Store().SetInt(kDefaultSettingsMigratedKey, 20400, kSection);
    // Version 0 with no file would migrate, as on a first start, so here the marker is the only
    // thing that can stop it.
    EXPECT_EQ(RunLegacySettingsMigration(plug, store, 0), LegacyMigrationResult::kNotNeeded);
    EXPECT_FALSE(fs::exists(SettingsPath()));
  }
  {
    // An existing file alone stops it, and sets no marker.
    UserSettingsStore store(ProductStoreLocation());
    const std::string kept = "20515\nDefault\nkept as it is\nxy";
    PutFile(SettingsPath(), kept);
    // Empties the store in memory, marker included, so that the existing file is the only reason
    // left to refuse.
    store.Store().Sections().clear();
    EXPECT_EQ(RunLegacySettingsMigration(plug, store, 20506), LegacyMigrationResult::kNotNeeded);
    EXPECT_EQ(GetFile(SettingsPath()), kept);
    EXPECT_FALSE(HasMarker(store));
  }
}

TEST_F(LegacySettingsMigrationTest, FailedWriteLeavesTheKeysForTheNextStart) {
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  store.Store().SetBool("Enable Tooltips", false, kSection);
  // A folder where the lock file belongs: the file cannot be written safely.
  fs::create_directories(Product() + "/Settings-Global.lock");
  EXPECT_EQ(RunLegacySettingsMigration(plug, store, 20506), LegacyMigrationResult::kWriteFailed);
  EXPECT_FALSE(fs::exists(SettingsPath()));
  // The marker may be set only once the file is written. Set earlier, it would stop the retry
  // below and the old options would never be copied.
  EXPECT_FALSE(HasMarker(store));

  fs::remove(Product() + "/Settings-Global.lock");
  // The same call now succeeds on the keys still in the store, which shows that the failed attempt
  // consumed nothing.
  EXPECT_EQ(RunLegacySettingsMigration(plug, store, 20506), LegacyMigrationResult::kMigrated);
  ASSERT_EQ(SettingsRecords(plug).size(), 1u);
}

TEST_F(LegacySettingsMigrationTest, NothingAfterResetAllSettings) {
  PresetTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  ASSERT_EQ(RunLegacySettingsMigration(plug, store, 0), LegacyMigrationResult::kMigrated);
  ASSERT_TRUE(RestoreDefaultSettings(plug, store));
  // The store is empty again (no "Meter Version", no marker), but the file exists.
  store.Store().SetBool("Enable Tooltips", false, kSection);
  // With version 0 and no marker only the emptied file stands in the way; without it, the old key
  // set above would come back after the reset.
  EXPECT_EQ(RunLegacySettingsMigration(plug, store, 0), LegacyMigrationResult::kNotNeeded);
  EXPECT_EQ(GetFile(SettingsPath()), kEmptySettingsFile);
}
