// The presets folder: numbering, listing (with damaged and foreign files among the presets),
// updating one value, renaming, and the custom presets of earlier versions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;
namespace fs = std::filesystem;

namespace {

// Writes a parameter block the way the tests need it: three int32 header numbers (0, count, 0),
// then count doubles of 8 bytes each, so 50 values give 12 + 400 = 412 bytes. The values are the
// defaults of plug, not its current values, and the initial overrideIndex of -1 matches no
// parameter. count must not exceed the number of parameters, since each index is looked up in
// plug.
std::string Block(const IPlugBase& plug, int32_t count, int overrideIndex = -1,
                  double overrideValue = 0.0) {
  StateChunk c;
  c.Put(int32_t(0));
  c.Put(count);
  c.Put(int32_t(0));
  for (int i = 0; i < count; ++i)
    c.Put(i == overrideIndex ? overrideValue : plug.GetParam(i)->GetDefault());
  return std::string(reinterpret_cast<const char*>(c.GetData()), size_t(c.Size()));
}

// Reads the parameter block of a container: the values, or empty when it is no container.
std::vector<double> StoredValues(const std::string& path, int32_t* version = nullptr) {
  StoredFileParts parts;
  // Splitting only finds the parts, so the check has to be compared as well before the payload is
  // believed. Either failure returns before version is written, and a missing file fails here too
  // because GetFile yields an empty string for it.
  if (!SplitStoredFileText(GetFile(path), parts) || !StoredFileCheckMatches(parts)) return {};
  if (version) *version = parts.version;
  StateChunk c;
  c.PutBytes(parts.payload.data(), int(parts.payload.size()));
  int32_t a = 0, b = 0, r = 0;
  int pos = c.Get(a, 0);
  pos = c.Get(b, pos);
  pos = c.Get(r, pos);
  std::vector<double> values;
  // The number of values is the sum of the three header numbers, for example 0 + 50 + 0. A
  // negative position ends the loop, so a block shorter than its header claims gives back just the
  // values it really holds, and the size checks of the callers notice the difference.
  for (int i = 0; i < a + b + r && pos >= 0; ++i) {
    double v = 0;
    pos = c.Get(v, pos);
    if (pos >= 0) values.push_back(v);
  }
  return values;
}

// A custom preset file as versions before the presets folder wrote it.
std::string LegacyPreset(const std::string& name, const std::string& payload) {
  // The name is on the third line here, after a line that is ignored, while the present container
  // has it on the second. The check is the decimal FNV-1a of the payload alone, so a test that
  // passes a shortened payload still gets a matching check.
  return "20400\nunused\n" + name + "\n" + std::to_string(StoredFileFnv1a64(payload)) + "\n" +
         payload;
}

class PresetStoreTest : public ProductFolderTest {
protected:
  // PutFile creates no folders, so a test must have asked its store for the presets folder before
  // calling this. It writes below the data folder of the fixture and is of no use in tests that
  // point XDG_DATA_HOME somewhere else.
  void Touch(const std::string& name, const std::string& bytes = "x") {
    PutFile(Presets() + "/" + name, bytes);
  }
};

}  // namespace

TEST_F(PresetStoreTest, NextFreeNumberFillsTheFirstGap) {
  struct Case {
    std::vector<const char*> files;
    int next;
  };
  // With 0, 1 and 3 taken the answer is 2, and with 1 and 2 taken it is 0. The row with "Lounge"
  // shows that the result is not simply the smallest unused number: 2 is unused there, yet 3 is
  // expected, because the extra file counting as 0 takes up a place.
  const Case cases[] = {
      {{}, 0},
      {{"0", "1", "3"}, 2},
      {{"1", "2"}, 0},
      {{"0", "1", "Lounge"}, 3},  // a name without a number counts as 0
      {{"0", "1", "2"}, 3},
      {{"2", "0", "1", "5"}, 3},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(run);
    // The fixture makes one data folder per test, so without a new one here the files of one case
    // would still be there in the next. It must be set before the store is built, and paths have
    // to come from the store, as Presets() still names the fixture's folder.
    setenv("XDG_DATA_HOME", vtrtest::MakeTempDir("next").c_str(), 1);
    PresetTestPlug plug;
    PresetStore store(plug);
    const std::string folder = store.GetPresetsFolder();
    for (const char* f : c.files) PutFile(folder + "/" + f, "x");
    fs::create_directories(folder + "/4");  // a subfolder never counts
    EXPECT_EQ(store.NextFreeNumber(), c.next);
    ++run;
  }
}

TEST_F(PresetStoreTest, ListingSortsByNameAndSurvivesBadFiles) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string folder = store.GetPresetsFolder();
  ASSERT_TRUE(store.SaveParamsFile("Loud Broadcast", folder + "/7"));
  ASSERT_TRUE(store.SaveParamsFile("Cinema", folder + "/2"));
  ASSERT_TRUE(store.SaveParamsFile("Cinema Long", folder + "/3"));
  Touch("5", "20515\nDamaged Check\n00000000\n0123456789");  // listed by its name line
  Touch("6", "");                                            // empty
  Touch("8", "20515");                                       // truncated
  Touch("notes.txt", "my own notes, not a preset");
  Touch("9", std::string("\xff\xfe\0\0\0\0\0", 7));          // binary junk
  {
    // A huge sparse file: listed, never read whole.
    const std::string huge = folder + "/10";
    PutFile(huge, "");
    // Truncating to a larger size extends the file without writing the data. The added range reads
    // as zeros and holds no line feed, so no name can be found in it.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(kMaxStoredFileBytes) * 2), 0);
  }
  ASSERT_EQ(::mkfifo((folder + "/11").c_str(), 0600), 0);  // never opened, so never blocks
  fs::create_directories(folder + "/sub");
  PutFile(folder + "/sub/1", "hidden");

  std::vector<UserPresetEntry> list;
  list.push_back({});  // cleared first
  store.ListUserPresets(list);
  // Three saved presets plus "5", "6", "8", "9", "10", "11" and "notes.txt" make ten. The entry
  // put in beforehand would make it eleven if the list were not cleared, and so would the
  // subfolder.
  ASSERT_EQ(list.size(), 10u);
  // Names "" (six bad files) sort before every real name.
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  const std::vector<std::string> expected = {"", "", "", "", "", "", "Cinema", "Cinema Long",
                                             "Damaged Check", "Loud Broadcast"};
  EXPECT_EQ(names, expected);
  // The entries 0 to 5 share the empty name, so their order among themselves is not checked. Index
  // 6 is the first entry whose place is fixed by its name.
  EXPECT_EQ(list[6].fileName, "2");
  EXPECT_EQ(list[6].number, 2);
  EXPECT_EQ(list[6].path, folder + "/2");
  EXPECT_EQ(list[9].number, 7);
  // A load of any of the bad files fails without touching a parameter.
  for (const auto& e : list) {
    // "5" is damaged too but has a readable name line, so it is skipped here. The FIFO is among
    // the files that remain, which means that loading and updating must also refuse it without
    // waiting for a writer.
    if (!e.name.empty()) continue;
    SCOPED_TRACE(e.fileName);
    plug.changes.clear();
    EXPECT_FALSE(store.LoadParamsFile(e.path, 0));
    EXPECT_FALSE(store.UpdateValueInPresetFile(e.path, PI::DarkTheme, 1));
    EXPECT_TRUE(plug.changes.empty());
  }
  for (const auto& e : list) EXPECT_NE(e.fileName, "sub");
}

TEST_F(PresetStoreTest, UpdateValueRewritesInTheCurrentLayout) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string folder = store.GetPresetsFolder();
  // An older preset with 50 values and FNV-1a check, holding LoudnessTarget -14.
  std::string old;
  // Version 20500 makes the builder use the FNV-1a check. The 50 values cover the indices 0 to 49,
  // so LoudnessTarget is in the file while EnableTooltips, which is updated below, lies beyond its
  // end.
  ASSERT_TRUE(BuildStoredFileText(20500, "Old", Block(plug, 50, PI::LoudnessTarget, -14), old));
  PutFile(folder + "/0", old);

  ASSERT_TRUE(store.UpdateValueInPresetFile(folder + "/0", PI::EnableTooltips, 0.0));
  int32_t version = 0;
  const std::vector<double> values = StoredValues(folder + "/0", &version);
  // The update writes a complete block, not the 50 old values with one more appended. Values the
  // file lacked are filled in with defaults, and the header gets the current version and with it
  // the CRC-32 form of the check.
  ASSERT_EQ(values.size(), size_t(kPlugParamCount));
  EXPECT_EQ(version, 20515);
  EXPECT_EQ(values[PI::LoudnessTarget], -14);   // kept from the file
  EXPECT_EQ(values[PI::EnableTooltips], 0);     // the new value
  EXPECT_EQ(values[PI::GpuRendering], 1);       // missing in the file: its default
  std::string name;
  ASSERT_TRUE(ReadStoredFileName(folder + "/0", name));
  EXPECT_EQ(name, "Old");

  // Damaged and foreign files are left exactly as they are.
  Touch("1", "20515\nX\n00000000\n0123456789");
  Touch("2", "foreign");
  for (const char* f : {"1", "2", "missing"}) {
    SCOPED_TRACE(f);
    // For "missing" GetFile gives an empty string both before and after, so this comparison could
    // not tell an absent file from a newly created empty one. The exists check after the loop
    // covers that case.
    const std::string before = GetFile(folder + "/" + f);
    EXPECT_FALSE(store.UpdateValueInPresetFile(folder + "/" + f, PI::EnableTooltips, 0.0));
    EXPECT_EQ(GetFile(folder + "/" + f), before);
  }
  EXPECT_FALSE(fs::exists(folder + "/missing"));
}

TEST_F(PresetStoreTest, RenameKeepsThePayload) {
  PresetTestPlug plug;
  // A value other than the default of -23 makes the payload differ from a block of defaults, so a
  // rename that rebuilt the block from defaults would be noticed.
  plug.SetValue(PI::LoudnessTarget, -18);
  PresetStore store(plug);
  const std::string path = store.GetPresetsFolder() + "/0";
  ASSERT_TRUE(store.SaveParamsFile("First", path));
  StoredFileParts before;
  ASSERT_TRUE(SplitStoredFileText(GetFile(path), before));

  ASSERT_TRUE(store.RenamePresetFile(path, "Second \xc3\xa9"));
  StoredFileParts after;
  ASSERT_TRUE(SplitStoredFileText(GetFile(path), after));
  EXPECT_EQ(after.name, "Second \xc3\xa9");
  EXPECT_EQ(after.payload, before.payload);

  const std::string renamed = GetFile(path);
  // A line feed in the name would push the check and the payload one line down, so the name is
  // refused before the file is touched.
  EXPECT_FALSE(store.RenamePresetFile(path, "broken\nname"));
  EXPECT_EQ(GetFile(path), renamed);
  Touch("1", "20515\nX\n00000000\n0123456789");
  // The check line does not match this payload. Writing the file again under a new name would
  // compute a fresh check and make the damaged payload look valid.
  EXPECT_FALSE(store.RenamePresetFile(Presets() + "/1", "New"));
}

TEST_F(PresetStoreTest, LegacyCustomPresetTooltipsByBlockLength) {
  struct Case {
    int32_t count;
    double tooltipsValue;
    double tooltipsDefault;
  };
  // 85 values: from before tooltips existed, so they are off; 86: the block ends just before
  // them, so they keep their default (on); 87: the stored value (0 here) applies.
  const Case cases[] = {{85, 0, 0}, {86, 1, 1}, {87, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    setenv("XDG_DATA_HOME", vtrtest::MakeTempDir("legacy").c_str(), 1);
    // The GUI is needed because AddControl attaches its controls to it.
    PresetTestPlug plug(true);
    auto* control = plug.AddControl(PI::LoudnessTarget);
    // Index -1 binds this control to no parameter. It starts at 0.7 so that the reset to 0 by the
    // load can be seen.
    auto* unbound = plug.AddControl(-1);
    unbound->SetValue(0.7);
    PresetStore store(plug);
    const std::string product = store.GetProductFolder(true);
    // The override at EnableTooltips (86) only reaches the file with 87 values. Blocks of 85 and
    // 86 values end at index 84 and 85, so the results of those two cases come from the block
    // length alone.
    PutFile(product + "/Custom Preset 3",
            LegacyPreset("Mine", Block(plug, c.count, PI::EnableTooltips, 0.0)));
    // The block holds the default 0 for this parameter, so 4 must be gone after the load.
    plug.SetValue(PI::MeterBarType, 4);
    ASSERT_TRUE(store.LoadLegacyCustomPreset(3));
    EXPECT_EQ(plug.Value(PI::EnableTooltips), c.tooltipsValue);
    // The 85-value case changes the default of the parameter itself and not just its value, so a
    // later reset to defaults keeps tooltips off.
    EXPECT_EQ(plug.GetParam(PI::EnableTooltips)->GetDefault(), c.tooltipsDefault);
    EXPECT_EQ(plug.Value(PI::MeterBarType), 0);
    EXPECT_DOUBLE_EQ(control->GetValue(), plug.GetParam(PI::LoudnessTarget)->GetNormalized());
    EXPECT_EQ(unbound->GetValue(), 0.0);
    EXPECT_EQ(plug.Count(PI::ResetMeasurementsCommand, 2), 1);
    EXPECT_EQ(plug.Count(220, 2), 1);
  }
}

TEST_F(PresetStoreTest, LegacyCustomPresetRefusesDamagedFiles) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string product = store.GetProductFolder(true);
  const std::string payload = Block(plug, kPlugParamCount, PI::LoudnessTarget, -5);
  // The 40 bytes of the second case hold the header and hardly any payload: 18 bytes up to the
  // name, then at most 21 for the check line. In the fourth line of the list the 100 bytes are 12
  // of header and 88 of data, which is 11 values where kPlugParamCount are announced.
  const std::string cases[] = {
      // A CRC-32 check: legacy custom presets only ever carried FNV-1a.
      "20515\nunused\nName\n" + StoredFileCheckLine(20515, payload) + "\n" + payload,
      LegacyPreset("Name", payload).substr(0, 40),
      LegacyPreset("Name", payload.substr(0, 100)),  // check fine, block short
      "",
      "x",
  };
  int n = 1;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(n);
    PutFile(product + "/Custom Preset " + std::to_string(n), bytes);
    plug.changes.clear();
    EXPECT_FALSE(store.LoadLegacyCustomPreset(n));
    // The payload holds -5, so finding the default of -23 proves that nothing of it was applied.
    EXPECT_EQ(plug.Value(PI::LoudnessTarget), -23);
    EXPECT_EQ(plug.GetParam(PI::EnableTooltips)->GetDefault(), 1);
    EXPECT_TRUE(plug.changes.empty());
    ++n;
  }
  EXPECT_FALSE(store.LoadLegacyCustomPreset(9));  // missing
  // Each refusal above leaves early, and the mutex must have been released on those paths as well.
  EXPECT_FALSE(plug.GetMutex().IsHeldByCurrentThread());
}

TEST_F(PresetStoreTest, LegacyConversionFillsTheFirstFreeNumberOnce) {
  PresetTestPlug plug;
  const std::string product = PresetStore(plug).GetProductFolder(true);
  PresetStore plain(plug);
  const std::string folder = plain.GetPresetsFolder();
  // Taking 0, 1 and 2 makes 3 the first free number for the conversion.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(plain.SaveParamsFile("P" + std::to_string(i), folder + "/" + std::to_string(i)));
  const std::string payload1 = Block(plug, kPlugParamCount, PI::LoudnessTarget, -9);
  const std::string payload4 = Block(plug, kPlugParamCount, PI::LoudnessTarget, -10);
  PutFile(product + "/Custom Preset 1", LegacyPreset("Legacy One", payload1));
  PutFile(product + "/Custom Preset 2", "damaged");
  PutFile(product + "/Custom Preset 4", LegacyPreset("Legacy Four", payload4));

  // The second argument makes the constructor convert, so the legacy files have to be in place
  // before this line. Number 2 is damaged and 3 is absent, yet 4 must still be converted: a bad or
  // missing file is passed over and uses up no preset number.
  PresetStore migrating(plug, true);
  StoredFileParts parts;
  ASSERT_TRUE(SplitStoredFileText(GetFile(folder + "/3"), parts));
  EXPECT_TRUE(StoredFileCheckMatches(parts));
  EXPECT_EQ(parts.version, 20515);
  EXPECT_EQ(parts.name, "Legacy One");
  // The payload is carried over byte for byte; just the header is new, with the current version
  // and its form of the check.
  EXPECT_EQ(parts.payload, payload1);
  ASSERT_TRUE(SplitStoredFileText(GetFile(folder + "/4"), parts));
  EXPECT_EQ(parts.name, "Legacy Four");
  EXPECT_FALSE(fs::exists(folder + "/5"));
  // The legacy files stay; the converted ones are copied to the backup folder.
  EXPECT_TRUE(fs::exists(product + "/Custom Preset 1"));
  EXPECT_EQ(GetFile(folder + " - Backup Legacy/Custom Preset 1"), GetFile(product + "/Custom Preset 1"));
  EXPECT_TRUE(fs::exists(folder + " - Backup Legacy/Custom Preset 4"));
  EXPECT_FALSE(fs::exists(folder + " - Backup Legacy/Custom Preset 2"));
  EXPECT_FALSE(plug.GetMutex().IsHeldByCurrentThread());

  // Once the backup folder exists, later constructions convert nothing.
  PutFile(product + "/Custom Preset 5", LegacyPreset("Late", payload1));
  // A second conversion would put "Late" at 5, the next free number.
  PresetStore again(plug, true);
  EXPECT_FALSE(fs::exists(folder + "/5"));
}

TEST_F(PresetStoreTest, LegacyConversionStopsAtAFullFolder) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string folder = store.GetPresetsFolder();
  // This takes every number from 0 to kMaxPresetFileNumber - 1, and the content does not matter
  // because files that are no presets occupy their numbers too.
  for (int k = 0; k < kMaxPresetFileNumber; ++k) PutFile(folder + "/" + std::to_string(k), "x");
  PutFile(store.GetProductFolder(true) + "/Custom Preset 1",
          LegacyPreset("Full", Block(plug, kPlugParamCount)));
  EXPECT_FALSE(store.MigrateLegacyPresets(1));
  EXPECT_FALSE(fs::exists(folder + "/500"));
  // Since an existing backup folder stops later conversions, it must not be created when nothing
  // was converted. Otherwise the legacy preset would stay unconverted even after the user made
  // room.
  EXPECT_FALSE(fs::exists(folder + " - Backup Legacy"));
}
