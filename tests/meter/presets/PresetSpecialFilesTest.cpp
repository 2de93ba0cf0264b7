// A FIFO or a device among the preset files, or given as a preset to read: refused at once; one
// in the place of a file that is rewritten is never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "kit/ForkedChildren.h"
#include "kit/SpecialFiles.h"
#include "PresetTestSupport.h"

using namespace pstest;

namespace {
class PresetSpecialFilesTest : public ProductFolderTest {};
}  // namespace

TEST_F(PresetSpecialFilesTest, ListingAndReadingNeverWaitOnAFifo) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string folder = store.GetPresetsFolder();
  ASSERT_TRUE(store.SaveParamsFile("Real", folder + "/0"));
  ASSERT_EQ(mkfifo((folder + "/1").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder + "/2");
  const int rc = vtrtest::RunForkedChild(
      [&] {
        std::vector<UserPresetEntry> list;
        store.ListUserPresets(list);
        // Listed as files that are no presets: an empty name, nothing read.
        if (list.size() != 3 || list[0].name != "" || list[1].name != "" || list[2].name != "Real")
          return 1;
        std::string name;
        if (ReadStoredFileName(folder + "/1", name) || ReadStoredFileName(folder + "/2", name)) return 2;
        StateChunk chunk;
        if (ReadStoredFile(folder + "/1", chunk) || ReadStoredFile(folder + "/2", chunk)) return 3;
        if (store.LoadParamsFile(folder + "/1", 0)) return 4;
        return 0;
      },
      std::chrono::seconds(20));
  EXPECT_EQ(rc, 0);
}

// Every file of the product folder that is rewritten in place, with a FIFO or a device node at
// its name or at the end of its link: each write fails (its error result is what the deliverable
// reports) and leaves the FIFO or node as it was.
TEST_F(PresetSpecialFilesTest, RewrittenFilesNeverReplaceAFifoOrADevice) {
  struct Writer {
    const char* file;
    const char* name;  // in the product folder
    std::function<bool(const std::string& path, const std::string& product)> write;  // true: it claims success
  };
  const std::vector<Writer> writers = {
      {"a preset", "Presets/0",
       [](const std::string& path, const std::string&) {
         PresetTestPlug plug;
         return PresetStore(plug).SaveParamsFile("Mine", path);
       }},
      {"the global settings (restoring the defaults)", "Settings-Global",
       [](const std::string&, const std::string& product) {
         PresetTestPlug plug;
         SettingsStore store;
         store.Open(product + "/Settings", false, "");
         return RestoreDefaultSettings(plug, store);
       }},
      {"the settings store (restoring the defaults)", "Settings",
       [](const std::string& path, const std::string&) {
         PresetTestPlug plug;
         SettingsStore store;
         store.Open(path, false, "");
         return RestoreDefaultSettings(plug, store);
       }},
      {"GuiScale.ini (a store save)", "GuiScale.ini",
       [](const std::string& path, const std::string&) {
         SettingsStore store;
         store.Open(path, false, "");
         store.SetNumber("GuiScale", 1.5f, "GuiScale");
         return store.Save();
       }},
  };
  for (const Writer& w : writers) {
    for (const auto& c : vtrtest::SpecialFileCases()) {
      SCOPED_TRACE(std::string(w.file) + ", " + c.name);
      std::filesystem::remove_all(Product());
      std::filesystem::create_directories(Presets());
      const std::string path = Product() + "/" + w.name;
      const std::string why = vtrtest::MakeSpecialFile(c.kind, path);
      if (!why.empty()) GTEST_SKIP() << why;
      const int rc =
          vtrtest::RunForkedChild([&] { return w.write(path, Product()) ? 1 : 0; }, std::chrono::seconds(20));
      EXPECT_EQ(rc, 0);
      EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, path));
    }
  }
}
