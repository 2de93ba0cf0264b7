// A FIFO or a device among the preset files, or given as a preset to read: refused at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "kit/ForkedChildren.h"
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
