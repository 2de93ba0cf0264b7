// "Settings-Global": kept edits, the exclusion list, loading, damaged files, propagation into
// every user preset, restoring the defaults, and concurrent writers under the file lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/StoredFileContainer.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;
namespace fs = std::filesystem;

namespace {

// A raw record with junk in its padding, which readers ignore.
void PutRecord(std::string& payload, int32_t index, double value, int32_t state) {
  // Bytes 0 to 3 hold the index, 8 to 15 the value and 16 to 19 the state. Bytes 4 to 7 and 20 to
  // 23 keep 0xAB, so a reader that takes a field from the wrong offset picks up junk instead of a
  // harmless zero.
  char r[24];
  std::memset(r, 0xAB, sizeof r);
  std::memcpy(r, &index, 4);
  std::memcpy(r + 8, &value, 8);
  std::memcpy(r + 16, &state, 4);
  payload.append(r, sizeof r);
}

// Builds the 8 bytes before the records: first slot, then record count, both in host byte order.
// The count covers the stored records only, so ListHeader(2, 6) is followed by six records, not
// eight.
std::string ListHeader(int32_t first, int32_t count) {
  std::string h(8, '\0');
  std::memcpy(&h[0], &first, 4);
  std::memcpy(&h[4], &count, 4);
  return h;
}

// Wraps the payload in a well-formed container, so whatever a test breaks inside it is met by the
// list reader and not by the container check. A failed ASSERT here leaves only this helper, and
// the calling test runs on.
void WriteSettings(const std::string& path, const std::string& payload) {
  std::string text;
  ASSERT_TRUE(BuildStoredFileText(20515, "Default", payload, text));
  PutFile(path, text);
}

// Save builds a new GlobalSettings for each call, so one edit can reach the next only through the
// file or the plugin, never through a list held by the object.
class GlobalSettingsTest : public ProductFolderTest {
protected:
  std::string SettingsPath() const { return Product() + "/Settings-Global"; }
  bool Save(IPlugBase& plug, int index) { return GlobalSettings(plug).SaveParam(index); }
};

}  // namespace

TEST_F(GlobalSettingsTest, KeptEditSurvivesANewPlugin) {
  {
    // The inner scope destroys this plugin before the second one is built, which leaves the file
    // as the only way for the value to travel.
    PresetTestPlug first;
    first.SetValue(PI::EnableTooltips, 0);
    ASSERT_TRUE(Save(first, PI::EnableTooltips));
    // A successful save also raises this flag in the plugin. RestoreDefaultSettings brings it back
    // to 0.
    EXPECT_EQ(first.Value(PI::DefaultSettingsStored), 1);
    EXPECT_EQ(first.Count(PI::DefaultSettingsStored, 0) + first.Count(PI::DefaultSettingsStored, 2),
              0);  // set without a handler call
  }
  // Byte layout of the one record: index, padding, value, state, padding.
  StoredFileParts parts;
  ASSERT_TRUE(SplitStoredFileText(GetFile(SettingsPath()), parts));
  EXPECT_EQ(parts.name, "Default");
  ASSERT_EQ(parts.payload.size(), 8u + 24u);
  // One record starting at slot 0 makes 8 + 24 = 32 bytes. The padding is expected to be zero, so
  // the writer must clear it for the whole payload to compare equal.
  std::string expected = ListHeader(0, 1);
  // State 2 marks an edit not yet carried into the user presets; UpdateAllPresets and
  // MarkAllPresetsUpdated turn it into 1.
  int32_t index = PI::EnableTooltips, state = 2, pad = 0;
  double value = 0.0;
  expected.append(reinterpret_cast<char*>(&index), 4).append(reinterpret_cast<char*>(&pad), 4);
  expected.append(reinterpret_cast<char*>(&value), 8).append(reinterpret_cast<char*>(&state), 4);
  expected.append(reinterpret_cast<char*>(&pad), 4);
  EXPECT_EQ(parts.payload, expected);

  PresetTestPlug second(true);
  auto* box = second.AddControl(PI::EnableTooltips);
  // The control starts at 1, the opposite of the stored 0, so the later checks can only pass if
  // the load itself moved it.
  box->SetValue(1.0);
  EXPECT_EQ(second.Value(PI::EnableTooltips), 1);
  EXPECT_EQ(LoadGlobalSettings(second), StoredSettingsStatus::kValid);
  EXPECT_EQ(second.Value(PI::EnableTooltips), 0);
  // Exactly one change with source 2: the load must report the parameter, and must not report it
  // twice.
  EXPECT_EQ(second.Count(PI::EnableTooltips, 2), 1);
  EXPECT_EQ(box->GetValue(), 0.0);
  EXPECT_TRUE(box->IsDirty());
}

TEST_F(GlobalSettingsTest, ExcludedParametersAreNeverKept) {
  PresetTestPlug plug;
  // 157 and the window-length index 3 follow the exclusion list; the custom window length 209
  // is kept.
  for (int index : std::initializer_list<int>{PI::LoudnessTarget, PI::FileAnalysisChannelLayout, PI::GraphTimeRangeIndex,
                    PI::ChannelLayout, PI::GpuRendering, PI::ResetMeasurementsCommand,
                    PI::ResetAllSettings, -1, kPlugParamCount}) {
    // The last two entries, -1 and kPlugParamCount, lie just outside the valid range 0 to
    // kPlugParamCount - 1 and must be refused like the excluded parameters.
    SCOPED_TRACE(index);
    EXPECT_FALSE(Save(plug, index));
  }
  // A refused save has no side effects: it creates no file and leaves the stored flag at 0.
  EXPECT_FALSE(fs::exists(SettingsPath()));
  EXPECT_EQ(plug.Value(PI::DefaultSettingsStored), 0);

  plug.SetValue(PI::CustomGraphWindowSeconds, 90);
  EXPECT_TRUE(Save(plug, PI::CustomGraphWindowSeconds));
  const auto records = SettingsRecords(plug);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].parameterIndex, PI::CustomGraphWindowSeconds);
  EXPECT_EQ(records[0].value, 90);

  // The list size and the scan over all parameters must agree. A duplicate entry or an index out
  // of range would leave the list at 66 but bring the scan down to 65.
  EXPECT_EQ(ExcludedFromGlobalSettings.size(), 66u);
  int excluded = 0;
  for (int i = 0; i < kPlugParamCount; ++i) excluded += IsExcludedFromGlobalSettings(i);
  EXPECT_EQ(excluded, 66);
}

// The exclusion must also hold on loading, because SaveParam is not the only source of records:
// the legacy migration writes one for GpuRendering. The two excluded values, 7 and 30, differ from
// the starting value 1, so applying either would show, while the third record proves that the load
// went on past them.
TEST_F(GlobalSettingsTest, ExcludedRecordsInTheFileAreNotApplied) {
  PresetTestPlug writer;
  std::string payload = ListHeader(0, 3);
  PutRecord(payload, PI::FileAnalysisChannelLayout, 7, 2);
  PutRecord(payload, PI::GraphTimeRangeIndex, 30, 2);
  PutRecord(payload, PI::CustomGraphWindowSeconds, 120, 2);
  GlobalSettings settings(writer);
  WriteSettings(settings.GetPath(), payload);

  PresetTestPlug plug;
  LoadGlobalSettings(plug);
  EXPECT_EQ(plug.Value(PI::FileAnalysisChannelLayout), 1);
  EXPECT_EQ(plug.Value(PI::GraphTimeRangeIndex), 1);
  EXPECT_EQ(plug.Value(PI::CustomGraphWindowSeconds), 120);
}

// Replacing means removing the old record and appending the new one. The list goes from tooltips,
// to tooltips then dark theme, to dark theme then tooltips, with no second record for the same
// parameter.
TEST_F(GlobalSettingsTest, SecondEditReplacesTheRecordAtTheEnd) {
  PresetTestPlug plug;
  plug.SetValue(PI::EnableTooltips, 0);
  ASSERT_TRUE(Save(plug, PI::EnableTooltips));
  plug.SetValue(PI::DarkTheme, 1);
  ASSERT_TRUE(Save(plug, PI::DarkTheme));
  plug.SetValue(PI::EnableTooltips, 1);
  ASSERT_TRUE(Save(plug, PI::EnableTooltips));
  const auto records = SettingsRecords(plug);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].parameterIndex, PI::DarkTheme);
  EXPECT_EQ(records[1].parameterIndex, PI::EnableTooltips);
  EXPECT_EQ(records[1].value, 1);
  EXPECT_EQ(records[1].state, 2);
}

TEST_F(GlobalSettingsTest, LoadSkipsWhatItMustAndClamps) {
  PresetTestPlug writer;
  const std::string path = GlobalSettings(writer).GetPath();
  std::string payload = ListHeader(2, 6);  // two empty slots before the records
  PutRecord(payload, PI::GpuRendering, 0, 1);           // excluded (legacy migration writes it)
  PutRecord(payload, PI::DarkTheme, 1, 0);              // empty slot
  // This index and the negative one below must be dropped before they are used to look up a
  // parameter.
  PutRecord(payload, 500, 1, 2);                        // no such parameter
  PutRecord(payload, -3, 1, 2);
  PutRecord(payload, PI::InputGainCorrection, 1000, 2); // clamped to 60
  // State 1 is applied just like state 2. The state only tells whether presets still need the
  // value, not whether loading should use it.
  PutRecord(payload, PI::TextScalingIndex, 2, 1);
  payload += "trailing bytes are ignored";
  WriteSettings(path, payload);

  PresetTestPlug plug(true);
  // Records that are skipped one by one do not make the file damaged. Only a broken container or a
  // list that contradicts its own header does.
  EXPECT_EQ(LoadGlobalSettings(plug), StoredSettingsStatus::kValid);
  EXPECT_EQ(plug.Value(PI::GpuRendering), 1);
  EXPECT_EQ(plug.Value(PI::DarkTheme), 0);
  EXPECT_EQ(plug.Value(PI::InputGainCorrection), 60);
  EXPECT_EQ(plug.Value(PI::TextScalingIndex), 2);
  // Skipped records must not be announced either; an unchanged value alone would not reveal a
  // needless change report.
  EXPECT_EQ(plug.Count(PI::GpuRendering, 2), 0);
  EXPECT_EQ(plug.Count(PI::DarkTheme, 2), 0);
}

TEST_F(GlobalSettingsTest, DamagedFileIsReportedAndBackedUp) {
  PresetTestPlug plug;
  GlobalSettings probe(plug);
  const std::string path = probe.GetPath();
  struct Case {
    const char* what;
    std::string payload;  // written as a valid container unless raw is set
    std::string raw;
  };
  // Three records need 8 + 3 * 24 = 80 bytes, but only 56 follow. Both records present differ from
  // the defaults, so a reader that applied them before noticing the shortage would fail the value
  // checks below.
  std::string threeAnnouncedTwoHeld = ListHeader(0, 3);
  PutRecord(threeAnnouncedTwoHeld, PI::DarkTheme, 1, 2);
  PutRecord(threeAnnouncedTwoHeld, PI::EnableTooltips, 0, 2);
  // The first four rows pass the container check and fail as lists, the last two fail as
  // containers. "abcd" is shorter than the 8-byte header, and the negative first slot must be
  // refused even though its count of 0 asks for no records.
  const Case cases[] = {
      {"3 announced, 2 held", threeAnnouncedTwoHeld, ""},
      {"negative count", ListHeader(0, -1), ""},
      {"negative first slot", ListHeader(-1, 0), ""},
      {"short payload", "abcd", ""},
      {"failed check", "", "20515\nDefault\n00000000\n" + threeAnnouncedTwoHeld},
      {"foreign file", "", "[Settings]\nkey=value\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.raw.empty()) WriteSettings(path, c.payload);
    else PutFile(path, c.raw);
    // Read back before anything else touches the file, so the backup can be compared byte for byte
    // with what was really on disk.
    const std::string damaged = GetFile(path);

    PresetTestPlug reader;
    EXPECT_EQ(LoadGlobalSettings(reader), StoredSettingsStatus::kDamaged);
    EXPECT_EQ(reader.Value(PI::DarkTheme), 0);
    EXPECT_EQ(reader.Value(PI::EnableTooltips), 1);

    // The next kept edit moves the damaged file aside before it writes the new list.
    GlobalSettings settings(plug);
    plug.SetValue(PI::CompressGraphs, 1);
    // The edit is not lost to the damage: the save succeeds with a list of its own record alone,
    // and nothing is salvaged from the damaged one.
    ASSERT_TRUE(settings.SaveParam(PI::CompressGraphs));
    ASSERT_FALSE(settings.GetBackupPath().empty());
    EXPECT_EQ(GetFile(settings.GetBackupPath()), damaged);
    const auto records = SettingsRecords(plug);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].parameterIndex, PI::CompressGraphs);
    ++n;
  }
  // Every damaged file got a backup of its own.
  int backups = 0;
  for (const auto& e : fs::directory_iterator(Product()))
    backups += e.path().filename().string().find(".damaged") != std::string::npos;
  // One backup per round, so a later backup must choose a new name and not overwrite an earlier
  // one in the same folder.
  EXPECT_EQ(backups, n);
}

TEST_F(GlobalSettingsTest, EmptyFileAndMissingFile) {
  PresetTestPlug plug;
  GlobalSettings settings(plug);
  std::vector<GlobalSettingRecord> records;
  EXPECT_EQ(settings.ReadRecords(records), StoredSettingsStatus::kMissing);
  // An empty list is a valid file, which is a different state from no file at all. The legacy
  // migration relies on that difference to decide whether it has anything to do.
  ASSERT_TRUE(settings.WriteRecords({}));
  EXPECT_EQ(GetFile(settings.GetPath()), kEmptySettingsFile);
  EXPECT_EQ(settings.ReadRecords(records), StoredSettingsStatus::kValid);
  EXPECT_TRUE(records.empty());
  // Marking an empty list rewrites the same bytes.
  ASSERT_TRUE(settings.MarkAllPresetsUpdated());
  EXPECT_EQ(GetFile(settings.GetPath()), kEmptySettingsFile);
}

TEST_F(GlobalSettingsTest, UpdateAllPresetsRewritesEveryPresetFile) {
  PresetTestPlug plug;
  GlobalSettings settings(plug);
  const std::string folder = settings.GetPresetsFolder();
  // Both presets are saved before the edits, so they hold tooltips 1 and dark theme 0 and have to
  // be rewritten to pass.
  ASSERT_TRUE(settings.SaveParamsFile("A", folder + "/0"));
  ASSERT_TRUE(settings.SaveParamsFile("B", folder + "/1"));
  {
    // An older preset of 50 values in the FNV-1a form.
    StateChunk c;
    // Three 32-bit integers come first, the second being the number of values, then 8 bytes per
    // value: 12 + 50 * 8 = 412 bytes.
    c.Put(int32_t(0));
    c.Put(int32_t(50));
    c.Put(int32_t(0));
    for (int i = 0; i < 50; ++i) c.Put(plug.GetParam(i)->GetDefault());
    std::string text;
    ASSERT_TRUE(BuildStoredFileText(20500, "Old",
                                    std::string(reinterpret_cast<const char*>(c.GetData()),
                                                size_t(c.Size())),
                                    text));
    PutFile(folder + "/2", text);
  }
  PutFile(folder + "/notes", "not a preset");
  // Opening a FIFO for reading blocks until a writer appears, so an update that opened each entry
  // without checking its type would hang here.
  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);

  plug.SetValue(PI::EnableTooltips, 0);
  ASSERT_TRUE(settings.SaveParam(PI::EnableTooltips));
  plug.SetValue(PI::DarkTheme, 1);
  ASSERT_TRUE(settings.SaveParam(PI::DarkTheme));
  ASSERT_TRUE(settings.UpdateAllPresets());

  for (const char* f : {"0", "1", "2"}) {
    SCOPED_TRACE(f);
    PresetTestPlug reader;
    PresetStore store(reader);
    ASSERT_TRUE(store.LoadParamsFile(folder + "/" + f, 0));
    EXPECT_EQ(reader.Value(PI::EnableTooltips), 0);
    EXPECT_EQ(reader.Value(PI::DarkTheme), 1);
    StoredFileParts parts;
    ASSERT_TRUE(SplitStoredFileText(GetFile(folder + "/" + f), parts));
    EXPECT_EQ(parts.version, 20515);
    // The 50-value preset has grown to one value per parameter, so the update loads and saves each
    // preset in full and does not patch values in place.
    EXPECT_EQ(parts.payload.size(), size_t(12 + 8 * kPlugParamCount));
  }
  EXPECT_EQ(GetFile(folder + "/notes"), "not a preset");
  // State 1 records that the presets already have the value, which is what makes the second update
  // below a no-op.
  for (const auto& r : SettingsRecords(plug)) EXPECT_EQ(r.state, 1);

  // Nothing is left to propagate: a second click touches no preset.
  std::string old;
  // The old version number makes any rewrite visible, since a rewritten preset would carry 20515.
  ASSERT_TRUE(BuildStoredFileText(20500, "Untouched", "12345678", old));
  PutFile(folder + "/3", old);
  ASSERT_TRUE(settings.UpdateAllPresets());
  EXPECT_EQ(GetFile(folder + "/3"), old);
}

// Ends with the same record state as UpdateAllPresets but leaves the preset bytes alone, so the
// edit will not be offered to the presets again.
TEST_F(GlobalSettingsTest, MarkAllPresetsUpdatedTouchesNoPreset) {
  PresetTestPlug plug;
  GlobalSettings settings(plug);
  const std::string folder = settings.GetPresetsFolder();
  ASSERT_TRUE(settings.SaveParamsFile("A", folder + "/0"));
  const std::string before = GetFile(folder + "/0");
  plug.SetValue(PI::EnableTooltips, 0);
  ASSERT_TRUE(settings.SaveParam(PI::EnableTooltips));
  ASSERT_TRUE(settings.MarkAllPresetsUpdated());
  EXPECT_EQ(GetFile(folder + "/0"), before);
  const auto records = SettingsRecords(plug);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].state, 1);
}

TEST_F(GlobalSettingsTest, RestoreDefaultSettingsEmptiesEverything) {
  PresetTestPlug plug(true);
  UserSettingsStore store(ProductStoreLocation());
  store.SetInt("Default Preset Index", 12);
  store.SetInt("Meter Version", 20515);
  // Saved to disk first, so that the restore has real file content to clear and not just values in
  // memory.
  ASSERT_TRUE(store.Store().Save());
  ASSERT_GT(GetFile(store.Store().GetPath()).size(), 0u);

  plug.SetValue(PI::EnableTooltips, 0);
  ASSERT_TRUE(Save(plug, PI::EnableTooltips));
  plug.SetValue(PI::LoudnessTarget, -14);
  plug.SetValue(PI::ResetMeasurementsCommand, 1);
  auto* knob = plug.AddControl(PI::LoudnessTarget);
  // Forgets the changes made while setting up, so the counts below cover the restore alone.
  plug.changes.clear();

  ASSERT_TRUE(RestoreDefaultSettings(plug, store));
  EXPECT_EQ(plug.Value(PI::EnableTooltips), 1);
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), -23);
  EXPECT_EQ(plug.Value(PI::DefaultSettingsStored), 0);
  EXPECT_EQ(plug.Value(PI::ResetMeasurementsCommand), 1);  // a command is never replayed
  EXPECT_EQ(plug.Count(PI::ResetMeasurementsCommand, 2), 0);
  EXPECT_EQ(plug.Count(PI::LoudnessTarget, 2), 1);
  // The control holds a normalised value, hence the normalised default and not -23.
  EXPECT_DOUBLE_EQ(knob->GetValue(), plug.GetParam(PI::LoudnessTarget)->GetDefault(true));

  // The file is emptied, not deleted. Its presence keeps the legacy migration from running again
  // at the next start, when the cleared store no longer holds a marker.
  EXPECT_EQ(GetFile(Product() + "/Settings-Global"), kEmptySettingsFile);
  EXPECT_EQ(GetFile(store.Store().GetPath()), "");
  EXPECT_TRUE(store.Store().Sections().empty());
  EXPECT_EQ(store.GetInt("Default Preset Index", -5), -5);
  // Saving the store later keeps it empty.
  EXPECT_TRUE(store.Store().Save());
  EXPECT_EQ(GetFile(store.Store().GetPath()), "");
}

TEST_F(GlobalSettingsTest, ConcurrentWritersLoseNothing) {
  // Four meter instances keep edits of their own parameters at the same moment; every
  // read-merge-write runs under the file lock, so each instance's last value survives.
  const int groups[4][3] = {{PI::EnableTooltips, PI::DarkTheme, PI::CompressGraphs},
                            {PI::TextScalingIndex, PI::MeterBarType, PI::GraphFillOpacity},
                            {PI::EnableNews, PI::SaveAppSession, PI::InputGainCorrection},
                            {PI::CustomGraphWindowSeconds, PI::EcoTruePeakMode, PI::GraphSaving}};
  constexpr int kRounds = 40;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < 4; ++w) {
    // The loop variable is captured by value because it changes while the threads run. The rest is
    // captured by reference and outlives them thanks to the join below.
    writers.emplace_back([&, w] {
      // Each thread owns its plugin, so the settings file is the only state they contend for. Each
      // makes 40 * 3 + 3 = 123 saves, 492 in all.
      PresetTestPlug plug;
      for (int round = 0; round < kRounds; ++round) {
        for (int index : groups[w]) {
          plug.SetValue(index, round % 2);
          if (!GlobalSettings(plug).SaveParam(index)) ++failures;
        }
      }
      for (int index : groups[w]) {
        plug.SetValue(index, 1);  // the final value of every parameter is 1
        if (!GlobalSettings(plug).SaveParam(index)) ++failures;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  PresetTestPlug reader;
  const auto records = SettingsRecords(reader);
  EXPECT_EQ(records.size(), 12u);
  for (const auto& group : groups) {
    for (int index : group) {
      SCOPED_TRACE(index);
      // Counting the matches catches both failures: 0 means that another writer's list overwrote
      // the record, 2 that a merge kept the old one beside the new.
      int found = 0;
      for (const auto& r : records) {
        if (r.parameterIndex != index) continue;
        ++found;
        EXPECT_EQ(r.value, 1);
      }
      EXPECT_EQ(found, 1);
    }
  }
  // No temporary file is left in the product folder.
  for (const auto& e : fs::directory_iterator(Product()))
    EXPECT_NE(e.path().extension().string(), ".tmp") << e.path();
}

TEST_F(GlobalSettingsTest, WritersInTwoProcessesLoseNothing) {
  // Two deliverables running at once are two processes sharing the one file.
  const int parentParams[] = {PI::EnableTooltips, PI::DarkTheme};
  const int childParams[] = {PI::TextScalingIndex, PI::MeterBarType};
  auto run = [](const int (&params)[2]) {
    PresetTestPlug plug;
    bool ok = true;
    for (int round = 0; round <= 40; ++round) {
      for (int index : params) {
        plug.SetValue(index, round % 2 == 0 ? 1 : 0);  // round 40 leaves every value at 1
        // The save stands on the left of && so that it still runs after an earlier failure; the
        // other way round, one failure would end all further writing.
        ok = GlobalSettings(plug).SaveParam(index) && ok;
      }
    }
    return ok;
  };
  // Forked before either side writes, so both loops overlap. The child can report only through its
  // exit status, because its memory is a copy.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without returning into the test framework, which would otherwise go on to
  // run the remaining tests twice.
  if (child == 0) _exit(run(childParams) ? 0 : 1);
  const bool parentOk = run(parentParams);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only after a normal exit, so a child killed by a signal must be
  // ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parentOk);
  PresetTestPlug reader;
  const auto records = SettingsRecords(reader);
  ASSERT_EQ(records.size(), 4u);
  for (const auto& r : records) EXPECT_EQ(r.value, 1) << r.parameterIndex;
}
