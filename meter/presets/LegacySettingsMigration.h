#pragma once
// The one-time migration of the options that versions up to 2.5.6 (StateVersion 20506) kept as
// keys of section "Settings" of the "Settings" store into "Settings-Global". The meter's
// constructor reads "Meter Version" (0 when absent) as the last version, stores the running
// version under it, then calls RunLegacySettingsMigration with the last version and afterwards
// LoadGlobalSettings, which applies the records just written.
//
// Runs on the thread that constructs the meter; no plug lock (the store's getters take the
// store's mutex, the write takes the global settings' file lock).
#include "meter/presets/GlobalSettings.h"

class IPlugBase;
class UserSettingsStore;

// The last version that kept its options in the "Settings" store.
inline constexpr int kLastLegacySettingsVersion = 20506;
inline constexpr const char* kMeterVersionKey = "Meter Version";
inline constexpr const char* kDefaultSettingsMigratedKey = "Default Settings Migrated";

// One row of the legacy key table.
struct LegacySettingKey {
  enum Kind { kBool, kInt, kNumber };
  const char* key;
  Kind kind;
  int parameterIndex;
};

// The legacy keys in the order the migration reads them (46 rows).
const LegacySettingKey* LegacySettingKeys(int& count);

// Constructs a GlobalSettings for plug and runs GlobalSettings::MigrateLegacySettings on it.
LegacyMigrationResult RunLegacySettingsMigration(IPlugBase& plug, UserSettingsStore& store,
                                                 int lastVersion);
