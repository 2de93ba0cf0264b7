/*
 * Copies options from an old key and value store into a new record file, at most once. A table
 * pairs each old key with a value kind and a parameter index; the migration walks it in order, and
 * a collector for the kind gets one shared record list to fill, which is then written as a whole.
 * The tests that need no file lock come first, the test for the file and its writing share one
 * lock, and the marker is stored last. A failed write therefore leaves no marker, and the next
 * start can try again.
 */
#include "meter/presets/LegacySettingsMigration.h"

#include <mutex>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/SettingsFileLock.h"

namespace {

using PI = ParameterIndex::Index;
using K = LegacySettingKey;

// Two keys feed parameter EnableNews and two feed 117; both records are written and the later one
// wins when the list is applied in order.
const LegacySettingKey kLegacyKeys[] = {
    {"Compress Graphs", K::kBool, PI::CompressGraphs},
    {"Eco True Peak Mode", K::kBool, PI::EcoTruePeakMode},
    {"Save Graphs V2", K::kInt, PI::GraphSaving},
    {"Save App Session", K::kBool, PI::SaveAppSession},
    {"Ask To Enable News 2", K::kBool, PI::EnableNews},
    {"Enable News", K::kBool, PI::EnableNews},
    {"Enable BETA News", K::kBool, PI::EnableBetaNews},
    {"Enable Tooltips", K::kBool, PI::EnableTooltips},
    {"Plugin Dark Theme", K::kBool, PI::DarkTheme},
    {"Text Scaling", K::kInt, PI::TextScalingIndex},
    {"GUI Refresh Rate", K::kInt, PI::GraphRefreshRateIndex},
    {"Graph Sampling Type", K::kInt, PI::GraphSamplingType},
    {"Use Advanced Metering Bars", K::kInt, PI::MeterBarType},
    {"Persistent Integrated Readout", K::kBool, PI::PersistentIntegratedReadout},
    {"Drag and Drop Finish Animation", K::kBool, PI::DragAndDropFinishAnimation},
    {"Reverse Mouse Wheel", K::kBool, PI::ReverseMouseWheel},
    {"Auto Resize Peak Meters", K::kBool, PI::PeakMeterChannels},
    {"GPU Rendering V1", K::kBool, PI::GpuRendering},
    {"Normalization Require Hitting Target", K::kBool, PI::NormalizationRequireHittingTarget},
    {"Always Export Multi Mono", K::kBool, PI::AlwaysExportMultiMono},
    {"Drag And Drop Normalize", K::kBool, PI::DragAndDropNormalize},
    {"Write BEXT Metadata", K::kBool, PI::WriteBextMetadata},
    {"Analyze Auto Export", K::kBool, PI::AnalyzeAutoExport},
    {"Loudness Colored Background", K::kBool, PI::LoudnessColoredBackground},
    {"Loudness Colored Lines", K::kBool, PI::LoudnessColoredLines},
    {"Loudness Color Thresh On Scale", K::kBool, PI::LoudnessColorThreshOnScale},
    {"True Peak Colored Background", K::kBool, PI::TruePeakColoredBackground},
    {"Loudness Fill Graph", K::kBool, PI::LoudnessFillGraph},
    {"Loudness Graph Momentary Priority", K::kBool, PI::LoudnessGraphMomentaryPriority},
    {"Loudness Target Accent", K::kBool, PI::LoudnessTargetAccent},
    {"Loudness Graph Colors", K::kInt, PI::LoudnessGraphColors},
    {"True Peak Graph Colors", K::kInt, PI::TruePeakGraphColors},
    {"Loudness Scale Type", K::kInt, PI::LoudnessScaleType},
    {"True Peak Fill Graph", K::kBool, PI::TruePeakFillGraph},
    {"True Peak Target Accent", K::kBool, PI::TruePeakTargetAccent},
    {"Analyze Auto Restore Channel Preset", K::kBool, PI::AnalyzeAutoRestoreChannelPreset},
    {"Auto Graph Window Size", K::kBool, PI::AutoGraphWindowSize},
    {"Normalization Target Hit Range", K::kNumber, PI::NormalizationTargetHitRange},
    {"Normalization Export Path", K::kInt, PI::NormalizationExportPathIndex},
    {"Normalization Export Path Index", K::kInt, PI::NormalizationExportPathIndex},
    {"Normalization File Format Index", K::kInt, PI::NormalizationFileFormat},
    {"Ram Usage Settings", K::kInt, PI::RamUsageHours},
    {"Input Gain Correction", K::kNumber, PI::InputGainCorrection},
    {"Graph Fill Opacity", K::kNumber, PI::GraphFillOpacity},
    {"Graph Fill Contrast", K::kNumber, PI::GraphFillContrast},
    {"Graph Fill Saturation", K::kNumber, PI::GraphFillSaturation},
};

// Looks only for the key's presence, so a marker holding 0 (no earlier version known) counts as
// set. One guard covers both lookups, because the section found by the first is used by the
// second. It is released on return, before the migration calls the store's getters, which take the
// same mutex.
bool StoreHasMarker(SettingsStore& store) {
  std::lock_guard<std::mutex> guard(store.Mutex());
  return store.FindKey(store.FindSection(kUserSettingsSection), kDefaultSettingsMigratedKey) >= 0;
}

}  // namespace

const LegacySettingKey* LegacySettingKeys(int& count) {
  // Computed from the array, so a row added to the table is counted without another edit. The
  // returned pointer refers to static storage: the caller must not free it.
  count = static_cast<int>(sizeof(kLegacyKeys) / sizeof(kLegacyKeys[0]));
  return kLegacyKeys;
}

LegacyMigrationResult GlobalSettings::MigrateLegacySettings(UserSettingsStore& store,
                                                            int lastVersion) {
  // 20506 itself still migrates and 20507 does not. A last version of 0, meaning none was stored,
  // goes on as well.
  if (lastVersion > kLastLegacySettingsVersion) return LegacyMigrationResult::kNotNeeded;
  if (StoreHasMarker(store.Store())) return LegacyMigrationResult::kNotNeeded;
  // Without a product folder there is nowhere to write. No marker is set, so the old options are
  // not given up.
  if (mPath.empty()) return LegacyMigrationResult::kWriteFailed;
  {
    // The test for the file and its creation are one step, so that an edit kept by another
    // instance in between is never replaced by the migrated list.
    SettingsFileLock lock(GetLockPath());
    if (!lock.Held()) return LegacyMigrationResult::kWriteFailed;
    // A directory of that name also counts as existing. This way out sets no marker; the presence
    // of the file is enough to stop the migration.
    if (IsExistingFile(mPath) || IsDirectory(mPath)) return LegacyMigrationResult::kNotNeeded;

    std::vector<GlobalSettingRecord> records;
    for (const LegacySettingKey& row : kLegacyKeys) {
      // There is no default case: a new kind needs its own case here, or its rows would add no
      // record and nothing would report it.
      switch (row.kind) {
        case K::kBool: CollectLegacyBoolSetting(row.key, row.parameterIndex, store, records); break;
        case K::kInt: CollectLegacyIntSetting(row.key, row.parameterIndex, store, records); break;
        case K::kNumber:
          CollectLegacyNumberSetting(row.key, row.parameterIndex, store, records);
          break;
      }
    }
    // Without the file the old keys must stay readable for the next start: no marker then.
    if (!WriteRecords(records)) return LegacyMigrationResult::kWriteFailed;
  }
  // Stored only once the file is in place. If the program ends between the two steps, the next
  // start finds the file and leaves it alone, so the missing marker does no harm.
  store.SetInt(kDefaultSettingsMigratedKey, lastVersion, kUserSettingsSection);
  return LegacyMigrationResult::kMigrated;
}

LegacyMigrationResult RunLegacySettingsMigration(IPlugBase& plug, UserSettingsStore& store,
                                                 int lastVersion) {
  // Lives for this call only; the result code is all that the caller learns about the run.
  GlobalSettings settings(plug);
  return settings.MigrateLegacySettings(store, lastVersion);
}
