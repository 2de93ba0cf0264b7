#pragma once
// The global settings: every option the user sets through a control, kept across presets,
// sessions and deliverables in one container file, "Settings-Global", in the product folder.
// Each accepted edit is kept at once (SaveParam) unless its parameter is on the exclusion list;
// the meter applies the file when it is constructed (LoadGlobalSettings). Records changed since
// the presets were last updated are marked, so that "UPDATE IN ALL PRESETS" can write them into
// every user preset file; "RESET ALL SETTINGS" puts everything back to the defaults.
//
// File: container with the name line "Default"; payload (little-endian) int32 first slot (0),
// int32 count, then count 24-byte records (int32 index, 4 padding bytes, float64 plain value,
// int32 state, 4 padding bytes).
//
// Several meter instances share the file. Every change is read, merged and written under an
// advisory lock (SettingsFileLock) and written to a temporary file that is renamed over the old
// one, so concurrent writers lose nothing and readers never see half a file. A damaged file is
// reported (StoredSettingsStatus) and moved aside to "Settings-Global (N).damaged" before it is
// replaced, never silently dropped; a file that cannot be read at all (no permission, no regular
// file) is not damaged: it is reported and left alone.
//
// Callers create one object per operation; it caches nothing. GUI thread or the meter's
// constructor; no plug lock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/util/GlobalSettingRecord.h"
#include "meter/presets/PresetStore.h"

class SettingsStore;
class UserSettingsStore;

inline constexpr const char* kGlobalSettingsFileName = "Settings-Global";
inline constexpr const char* kGlobalSettingsName = "Default";
// The lock file beside "Settings-Global" that every writer locks.
inline constexpr const char* kGlobalSettingsLockName = "Settings-Global.lock";
// Backups of damaged files: "Settings-Global.damaged", then "Settings-Global (1).damaged", ...
inline constexpr const char* kGlobalSettingsBackupName = "Settings-Global.damaged";

// Record states.
inline constexpr int32_t kGlobalRecordEmpty = 0;
inline constexpr int32_t kGlobalRecordKept = 1;
inline constexpr int32_t kGlobalRecordChanged = 2;

// The parameters never stored or applied by the global settings: preset targets and
// thresholds, measurement and view state, selections, channel layouts and commands.
inline constexpr std::array<int32_t, 66> ExcludedFromGlobalSettings = {
    0,   1,   2,   3,   4,   5,   6,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
    18,  19,  20,  21,  22,  50,  51,  52,  53,  54,  55,  56,  61,  62,  63,  64,  65,
    66,  67,  77,  78,  79,  80,  90,  91,  96,  97,  98,  104, 108, 109, 149, 150, 157,
    158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 213};

// True when index is on ExcludedFromGlobalSettings. Any thread.
bool IsExcludedFromGlobalSettings(int index);

// What the file held when it was read.
enum class StoredSettingsStatus {
  kMissing,  // no file: an empty list
  kValid,    // a container with a readable record list (possibly empty)
  kDamaged,  // failed its check or holds no valid record list: read as empty
  // There, but it could not be read (no permission, a read error, or no regular file): read
  // as empty, and left as it is; edits are refused rather than written over it.
  kUnreadable,
};

// Result of the one-time migration of the legacy settings keys.
enum class LegacyMigrationResult {
  kNotNeeded,    // a later version ran before, the marker is set, or the file exists
  kMigrated,     // "Settings-Global" written and the marker set
  kWriteFailed,  // the file could not be written; no marker, so the next start tries again
};

class GlobalSettings : public PresetStore {
public:
  // Builds the path (creating the maker and product folders when missing).
  explicit GlobalSettings(IPlugBase& plug);
  ~GlobalSettings() override = default;

  // Product folder + "/Settings-Global" ("" when there is no product folder).
  const std::string& GetPath() const { return mPath; }
  // The backup made by the last operation that found the file damaged; "" when none.
  const std::string& GetBackupPath() const { return mBackupPath; }
  // What the last read found.
  StoredSettingsStatus GetLastStatus() const { return mLastStatus; }
  // Why the last read found the file kUnreadable (the system's text, or "not a regular file");
  // "" otherwise.
  const std::string& GetLastReadError() const { return mLastReadError; }

  // Applies the file's records in list order: records in state 0, on the exclusion list or
  // outside the parameters are skipped; the others set their parameter (constrained) and go
  // through IGraphics::SetParamFromNormalized with source 2. Returns what the file held.
  StoredSettingsStatus Load();

  // Keeps the parameter's current value: its old record is removed and {index, value, 2} is
  // appended; then DefaultSettingsStored (215) becomes 1 (no handler, no host). Returns false,
  // nothing written, for an excluded or unknown index, and false when the file could not be
  // locked or written (215 then stays as it was).
  bool SaveParam(int index);

  // Writes every record in state 2, in list order, into every user preset file (one rewrite
  // per file), then marks them state 1 and writes the list back. Files of the folder that are
  // no presets are left alone. Returns false when a preset or the list could not be written;
  // the records then stay in state 2, so a later click tries again.
  bool UpdateAllPresets();

  // Marks every record in state 2 as state 1 without touching presets. False when the list
  // could not be written.
  bool MarkAllPresetsUpdated();

  // Under the file lock: when the file is (still) damaged, moves it to a free backup name
  // (GetBackupPath) so that nothing it held is lost when the next edit writes a new list.
  // Returns true when a damaged file was moved aside; false when the file is missing or
  // readable, or the move failed.
  bool SetAsideDamagedFile();

  // The one-time copy of the options that versions up to 20506 kept in section "Settings" of
  // the "Settings" store into a new "Settings-Global" (records in state 1, key table order),
  // marked by "Default Settings Migrated" = lastVersion. Nothing when lastVersion is above
  // 20506, the marker is present or the file exists. (LegacySettingsMigration.cpp)
  LegacyMigrationResult MigrateLegacySettings(UserSettingsStore& store, int lastVersion);

  // ---- The record list ----

  // Reads the record list (empty unless kValid). Records in state 0 and the empty slots before
  // the first slot carry nothing and are not kept.
  StoredSettingsStatus ReadRecords(std::vector<GlobalSettingRecord>& records);
  // Writes the list (first slot 0). Does not lock; true when the file now holds it.
  bool WriteRecords(const std::vector<GlobalSettingRecord>& records) const;
  // Returns the payload bytes of a record list.
  static std::string EncodeRecords(const std::vector<GlobalSettingRecord>& records);
  // Decodes a payload; false (records empty) when it holds no valid record list.
  static bool DecodeRecords(const std::string& payload, std::vector<GlobalSettingRecord>& records);

  // The lock file path.
  std::string GetLockPath() const;

protected:
  // Locks the file, reads the list (moving a damaged file aside), lets change edit it and
  // writes it back when change returns true. False when the lock, the backup or the write
  // failed, the file is there but unreadable (it is left alone), or change returned false.
  template <typename Change>
  bool ModifyRecords(Change&& change);
  // Moves the damaged file to a free backup name; false when that failed.
  bool BackUpDamagedFile();

  std::string mPath;
  std::string mBackupPath;
  StoredSettingsStatus mLastStatus = StoredSettingsStatus::kMissing;
  std::string mLastReadError;
};

// Constructs a GlobalSettings for plug and applies the file (GlobalSettings::Load). Returns what
// the file held, so the caller can report a damaged file. The meter's constructor.
StoredSettingsStatus LoadGlobalSettings(IPlugBase& plug);

// "RESET ALL SETTINGS": every parameter but ResetMeasurementsCommand back to its default
// through IGraphics::SetParamFromNormalized (source 2), "Settings-Global" written with no
// records, and the "Settings" store emptied (its file replaced by an empty one, under the
// store's mutex). Returns false when either file could not be written. GUI thread; must not be
// called while holding the store's mutex.
bool RestoreDefaultSettings(IPlugBase& plug, SettingsStore& store);
bool RestoreDefaultSettings(IPlugBase& plug, UserSettingsStore& store);
