// The preset catalogue on its own, with no window and no preset menu: the list and its ids,
// the name of the selection, the choice protocol and the command-line import.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/PresetCatalogue.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

class PresetCatalogueTest : public menutest::ProductFolderTest {
protected:
  MenuTestPlug plug{false};
  // Called per test, after the fixture has pointed the product folder at a fresh place.
  PresetCatalogue& Catalogue(UserSettingsStore* settings = nullptr) { return *plug.MakeCatalogue(settings); }
};

TEST_F(PresetCatalogueTest, ListsBuiltInGroupsThenUserPresetsByFileNumber) {
  PresetCatalogue& presets = Catalogue();
  ASSERT_TRUE(presets.GetPresetStore().SaveParamsFile("Zeta", Presets() + "/0"));
  ASSERT_TRUE(presets.GetPresetStore().SaveParamsFile("Alpha", Presets() + "/7"));
  presets.RefreshList();

  const std::vector<PresetEntry>& entries = presets.GetEntries();
  ASSERT_EQ(entries.size(), size_t(kBuiltInPresetCount) + 3 + 2);
  EXPECT_EQ(entries[0].id, kDefaultPresetId);
  EXPECT_EQ(entries[0].label, "    DEFAULT");
  std::vector<std::string> groups;
  for (const PresetEntry& e : entries)
    if (e.isGroup) {
      groups.push_back(e.label);
      EXPECT_EQ(e.id, -1);
    }
  EXPECT_EQ(groups, (std::vector<std::string>{"FILM - TV - GAMING", "ONLINE STREAMING", "CUSTOM PRESETS"}));
  // Sorted by name; the id names the file number, not the position.
  EXPECT_EQ(entries[entries.size() - 2].label, "Alpha");
  EXPECT_EQ(entries[entries.size() - 2].id, 507);
  EXPECT_EQ(entries.back().label, "Zeta");
  EXPECT_EQ(entries.back().id, 500);
  EXPECT_EQ(presets.FindEntry(-1), nullptr) << "a group header is no preset";
}

TEST_F(PresetCatalogueTest, SelectionWithoutAViewAppliesAndNamesThePreset) {
  PresetCatalogue& presets = Catalogue();
  EXPECT_EQ(presets.GetSelectedPresetName(), "DEFAULT");
  ASSERT_TRUE(presets.SelectPreset(1));
  EXPECT_EQ(plug.Value(PresetIndex), 1);
  EXPECT_EQ(plug.Value(IntegratedGate), 2);
  EXPECT_EQ(plug.Value(PresetModified), 0) << "an applied preset is not modified";
  EXPECT_EQ(presets.GetSelectedPresetName(), "EBU R128");
  EXPECT_GE(plug.Count(PresetIndex, kParamChangeFromGui), 1) << "the choice is written as from the GUI";

  // A choice that would change a running measurement asks first; without a window the
  // message-box sink answers NO at once, so the old preset stays with its values.
  plug.Measure();
  EXPECT_FALSE(presets.SelectPreset(5));  // AGCOM: 8 LU gate
  EXPECT_FALSE(presets.IsConfirmationPending());
  EXPECT_EQ(plug.Value(PresetIndex), 1);
  EXPECT_EQ(plug.Value(IntegratedGate), 2);
  EXPECT_EQ(presets.GetSelectedPresetName(), "EBU R128");
  EXPECT_GT(plug.engine.HistoryLength10ms(), 0) << "the measurement is kept";
}

TEST_F(PresetCatalogueTest, StartupAndDefaultPresetFollowTheSettingsStore) {
  UserSettingsStore store(ProductStoreLocation());
  PresetCatalogue& first = Catalogue(&store);
  ASSERT_TRUE(first.GetPresetStore().SaveParamsFile("Mine", Presets() + "/3"));
  first.SetDefaultPresetId(503);
  EXPECT_EQ(store.GetInt(kDefaultPresetIndexKey, 0), 503);
  EXPECT_EQ(first.StartupPresetIndex(), 503);

  PresetCatalogue& second = Catalogue(&store);
  EXPECT_EQ(second.GetDefaultPresetId(), 503);
  InitPresetIndexParameter(plug, 503);
  second.ApplyStartupPreset(503);
  EXPECT_EQ(plug.Value(PresetIndex), 503);
  EXPECT_EQ(second.GetSelectedPresetName(), "Mine");
  EXPECT_EQ(plug.Value(PresetModified), 0);

  // A default whose file went away names no preset any more.
  ASSERT_EQ(std::remove((Presets() + "/3").c_str()), 0);
  EXPECT_EQ(second.StartupPresetIndex(), kDefaultPresetId);
}

TEST_F(PresetCatalogueTest, CommandLineImportReplacesTheSameNameAndRefusesDamagedFiles) {
  PresetCatalogue& presets = Catalogue();
  const std::string outside = vtrtest::MakeTempDir("import");
  ASSERT_TRUE(presets.GetPresetStore().SaveParamsFile("Same", outside + "/a"));
  ASSERT_TRUE(presets.ImportPresetFileWithoutAsking(outside + "/a"));
  ASSERT_TRUE(presets.ImportPresetFileWithoutAsking(outside + "/a"));
  ASSERT_EQ(presets.GetUserPresets().size(), 1u) << "the second import replaced the first";
  ASSERT_NE(presets.FindEntry(500), nullptr);
  EXPECT_EQ(presets.FindEntry(500)->label, "Same");

  const std::string bytes = menutest::GetFile(outside + "/a");
  menutest::PutFile(outside + "/cut", bytes.substr(0, bytes.size() - 3));
  EXPECT_FALSE(presets.ImportPresetFileWithoutAsking(outside + "/cut"));
  EXPECT_FALSE(presets.ImportPresetFileWithoutAsking(""));
  EXPECT_EQ(presets.GetUserPresets().size(), 1u);
}

}  // namespace
