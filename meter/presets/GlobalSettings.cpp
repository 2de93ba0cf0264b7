/*
 * Stores chosen parameter values as a list of records in one file of the product folder and
 * applies them to the plug-in on Load. Edits of the list go through ModifyRecords, which locks,
 * reads, changes and writes back. SaveParam marks its record as changed; UpdateAllPresets copies
 * the changed values into the preset files and then marks them as kept, while
 * MarkAllPresetsUpdated does only the marking. RestoreDefaultSettings resets the parameters,
 * writes an empty list and empties the separate user settings store.
 */
#include "meter/presets/GlobalSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <unistd.h>

#include "WDL/IPlug/util/FileLock.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/SettingsFileLock.h"
#include "meter/presets/StoredFileContainer.h"
#include "meter/presets/StoredParamValues.h"

// The key/value stores of the product folder are merged under the same lock.
static_assert(std::string_view(kGlobalSettingsLockName) == std::string_view(kSharedFolderLockName));

namespace {

// Index 4 bytes, padding 4, value 8, state 4, padding 4. With the 8-byte header two records take
// 56 bytes, and the second has its value at 40 and its state at 48. EncodeRecords and
// DecodeRecords have to change together with these sizes.
constexpr size_t kRecordBytes = 24;
constexpr size_t kListHeaderBytes = 8;

int32_t ReadInt32(const std::string& bytes, size_t pos) {
  uint8_t b[4];
  std::memcpy(b, bytes.data() + pos, 4);
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                              (uint32_t(b[3]) << 24));
}

double ReadFloat64(const std::string& bytes, size_t pos) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(bytes[pos + size_t(i)]);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace

bool IsExcludedFromGlobalSettings(int index) {
  return std::find(ExcludedFromGlobalSettings.begin(), ExcludedFromGlobalSettings.end(), index) !=
         ExcludedFromGlobalSettings.end();
}

GlobalSettings::GlobalSettings(IPlugBase& plug) : PresetStore(plug, false) {
  const std::string product = GetProductFolder(true);
  if (!product.empty()) mPath = product + "/" + kGlobalSettingsFileName;
}

std::string GlobalSettings::GetLockPath() const {
  const size_t slash = mPath.rfind('/');
  if (slash == std::string::npos) return {};
  return mPath.substr(0, slash + 1) + kGlobalSettingsLockName;
}

// ---- The record list ----

std::string GlobalSettings::EncodeRecords(const std::vector<GlobalSettingRecord>& records) {
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  chunk.Put(int32_t(0));
  chunk.Put(static_cast<int32_t>(records.size()));
  for (const GlobalSettingRecord& r : records) {
    chunk.Put(r.parameterIndex);
    chunk.Put(int32_t(0));  // padding
    chunk.Put(r.value);
    chunk.Put(r.state);
    chunk.Put(int32_t(0));  // padding
  }
  const uint8_t* data = chunk.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), size_t(chunk.Size()))
              : std::string();
}

// Takes the whole list or none of it: the checks come before the first record is read, so on false
// the vector is empty. Bytes after the last record are ignored.
bool GlobalSettings::DecodeRecords(const std::string& payload,
                                   std::vector<GlobalSettingRecord>& records) {
  records.clear();
  if (payload.size() < kListHeaderBytes) return false;
  const int32_t first = ReadInt32(payload, 0);
  const int32_t count = ReadInt32(payload, 4);
  if (first < 0 || count < 0) return false;
  if (int64_t(first) + int64_t(count) > int64_t(INT32_MAX)) return false;
  // Computed in 64 bits so that a huge count can't wrap around and pass. A count of 2 needs 56
  // bytes, so a payload of 55 fails.
  if (uint64_t(payload.size()) < kListHeaderBytes + kRecordBytes * uint64_t(count)) return false;
  // The slots before the first one are empty; they carry nothing, so they are not made.
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = kListHeaderBytes + kRecordBytes * size_t(i);
    GlobalSettingRecord r;
    r.parameterIndex = ReadInt32(payload, at);
    r.value = ReadFloat64(payload, at + 8);
    r.state = ReadInt32(payload, at + 16);
    if (r.state == kGlobalRecordEmpty) continue;
    records.push_back(r);
  }
  return true;
}

StoredSettingsStatus GlobalSettings::ReadRecords(std::vector<GlobalSettingRecord>& records) {
  records.clear();
  mLastStatus = StoredSettingsStatus::kMissing;
  mLastReadError.clear();
  if (mPath.empty() || !IsExistingFile(mPath)) return mLastStatus;
  // A file that cannot be opened says nothing about its content: only content that was read
  // and found wrong counts as damaged and may be moved aside.
  const int probe = OpenRegularFileForReading(mPath, &mLastReadError);
  if (probe < 0) {
    mLastStatus = StoredSettingsStatus::kUnreadable;
    return mLastStatus;
  }
  ::close(probe);
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  // Set before reading, so either early return below reports damage; only a fully decoded list
  // reaches kValid.
  mLastStatus = StoredSettingsStatus::kDamaged;
  if (!ReadStoredFile(mPath, chunk)) return mLastStatus;
  const uint8_t* data = chunk.GetData();
  const std::string payload =
      data ? std::string(reinterpret_cast<const char*>(data), size_t(chunk.Size())) : std::string();
  if (!DecodeRecords(payload, records)) return mLastStatus;
  mLastStatus = StoredSettingsStatus::kValid;
  return mLastStatus;
}

bool GlobalSettings::WriteRecords(const std::vector<GlobalSettingRecord>& records) const {
  if (mPath.empty()) return false;
  return WriteStoredFile(kGlobalSettingsName, mPath, EncodeRecords(records));
}

// Renames instead of copying, which keeps the old bytes and frees mPath for a new file. The backup
// name is made unique first because rename would replace an existing file. Callers hold the lock
// and have checked that mPath isn't empty.
bool GlobalSettings::BackUpDamagedFile() {
  const size_t slash = mPath.rfind('/');
  std::string backup = mPath.substr(0, slash + 1) + kGlobalSettingsBackupName;
  if (!MakeUniqueFileName(backup)) return false;
  if (std::rename(mPath.c_str(), backup.c_str()) != 0) return false;
  mBackupPath = backup;
  return true;
}

// Runs change on the current list while one lock spans reading and writing, so two holders of the
// lock can't overwrite each other's edits. A missing file, or a damaged one moved aside, starts
// from an empty list; an unreadable one is left as it is. When change returns false, nothing is
// written.
template <typename Change>
bool GlobalSettings::ModifyRecords(Change&& change) {
  if (mPath.empty()) return false;
  SettingsFileLock lock(GetLockPath());
  if (!lock.Held()) return false;
  std::vector<GlobalSettingRecord> records;
  const StoredSettingsStatus status = ReadRecords(records);
  if (status == StoredSettingsStatus::kUnreadable) return false;
  if (status == StoredSettingsStatus::kDamaged && !BackUpDamagedFile()) return false;
  if (!change(records)) return false;
  return WriteRecords(records);
}

// ---- Operations ----

StoredSettingsStatus GlobalSettings::Load() {
  std::vector<GlobalSettingRecord> records;
  const StoredSettingsStatus status = ReadRecords(records);
  const int n = mPlug->NParams();
  for (const GlobalSettingRecord& r : records) {
    if (r.state == kGlobalRecordEmpty || IsExcludedFromGlobalSettings(r.parameterIndex)) continue;
    // An index outside the parameter table is skipped, and the remaining records still load.
    if (r.parameterIndex < 0 || r.parameterIndex >= n) continue;
    IParam* p = mPlug->GetParam(r.parameterIndex);
    // Set takes the stored plain value; GetNormalized then gives the normalized form that
    // ApplyStoredParamValue is called with.
    p->Set(r.value);
    ApplyStoredParamValue(*mPlug, r.parameterIndex, p->GetNormalized(), kParamChangeFromGui);
  }
  return status;
}

bool GlobalSettings::SaveParam(int index) {
  if (IsExcludedFromGlobalSettings(index)) return false;
  const IParam* param = mPlug->GetParam(index);
  if (!param) return false;
  const double value = param->Value();
  const bool written = ModifyRecords([&](std::vector<GlobalSettingRecord>& records) {
    auto old = std::find_if(records.begin(), records.end(),
                            [&](const GlobalSettingRecord& r) { return r.parameterIndex == index; });
    // Removing the old record first keeps one per index. The new one is marked changed even if the
    // old was already kept, so the next UpdateAllPresets picks it up again.
    if (old != records.end()) records.erase(old);
    GlobalSettingRecord r;
    r.parameterIndex = index;
    r.value = value;
    r.state = kGlobalRecordChanged;
    records.push_back(r);
    return true;
  });
  if (!written) return false;
  // Raised only after the file was written, so a failed save leaves the flag as it was.
  if (IParam* stored = mPlug->GetParam(ParameterIndex::DefaultSettingsStored)) stored->Set(1.0);
  return true;
}

bool GlobalSettings::UpdateAllPresets() {
  bool presetsOk = true;
  const bool written = ModifyRecords([&](std::vector<GlobalSettingRecord>& records) {
    std::vector<PresetValueChange> changes;
    for (const GlobalSettingRecord& r : records) {
      if (r.state == kGlobalRecordChanged) changes.push_back({r.parameterIndex, r.value});
    }
    if (!changes.empty()) {
      const std::string folder = GetPresetsFolder();
      std::vector<std::string> files;
      if (!folder.empty()) ListFilesRecursive(folder, files);
      for (const std::string& f : files) {
        if (UpdateValuesInPresetFile(folder + "/" + f, changes) == PresetUpdateResult::kWriteFailed)
          presetsOk = false;
      }
    }
    // One failed write leaves every changed record marked as changed, so a later call applies the
    // values to all files again, including those already updated.
    if (presetsOk) {
      for (GlobalSettingRecord& r : records) {
        if (r.state == kGlobalRecordChanged) r.state = kGlobalRecordKept;
      }
    }
    return true;
  });
  return written && presetsOk;
}

bool GlobalSettings::MarkAllPresetsUpdated() {
  return ModifyRecords([](std::vector<GlobalSettingRecord>& records) {
    for (GlobalSettingRecord& r : records) {
      if (r.state == kGlobalRecordChanged) r.state = kGlobalRecordKept;
    }
    return true;
  });
}

bool GlobalSettings::SetAsideDamagedFile() {
  if (mPath.empty()) return false;
  SettingsFileLock lock(GetLockPath());
  if (!lock.Held()) return false;
  std::vector<GlobalSettingRecord> records;
  // Another deliverable may have replaced the file since it was found damaged.
  if (ReadRecords(records) != StoredSettingsStatus::kDamaged) return false;
  return BackUpDamagedFile();
}

StoredSettingsStatus LoadGlobalSettings(IPlugBase& plug) {
  GlobalSettings settings(plug);
  return settings.Load();
}

bool RestoreDefaultSettings(IPlugBase& plug, SettingsStore& store) {
  const int n = plug.NParams();
  for (int i = 0; i < n; ++i) {
    if (i == ParameterIndex::ResetMeasurementsCommand) continue;
    IParam* p = plug.GetParam(i);
    p->Set(p->GetDefault());
    ApplyStoredParamValue(plug, i, p->GetDefault(true), kParamChangeFromGui);
  }

  bool ok = false;
  {
    GlobalSettings settings(plug);
    SettingsFileLock lock(settings.GetLockPath());
    // Writes an empty list without reading the old one, so a damaged file is replaced here and not
    // moved aside. The inner scope ends the file lock before the store's mutex is taken.
    ok = lock.Held() && settings.WriteRecords({});
  }

  // Held across clearing and writing, so code that takes the same mutex can't put sections back in
  // between.
  std::lock_guard<std::mutex> guard(store.Mutex());
  store.Sections().clear();
  // The empty text needs no scrambling; the store's own atomic write replaces the file.
  const bool storeOk = WriteFileAtomically(store.GetRetryPolicy(), store.GetPath(), std::string(),
                                           true);
  // Both writes are tried unless the file lock was refused, which skips only the first. False
  // means at least one did not succeed, with the parameters already back at their defaults.
  return ok && storeOk;
}

bool RestoreDefaultSettings(IPlugBase& plug, UserSettingsStore& store) {
  return RestoreDefaultSettings(plug, store.Store());
}
