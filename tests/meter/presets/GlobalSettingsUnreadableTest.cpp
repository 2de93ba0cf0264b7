// A "Settings-Global" that is there but cannot be read is no damaged file: it is reported,
// never moved aside or written over, and nothing waits on it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "meter/presets/GlobalSettings.h"
#include "kit/ForkedChildren.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;
namespace fs = std::filesystem;

namespace {
class GlobalSettingsUnreadableTest : public ProductFolderTest {
protected:
  // Runs the whole check in a child so that a read that blocks fails the test, not CI.
  void ExpectLeftAlone(const std::string& expectedError) {
    const int rc = vtrtest::RunForkedChild(
        [&] {
          PresetTestPlug plug;
          GlobalSettings settings(plug);
          if (settings.Load() != StoredSettingsStatus::kUnreadable) return 1;
          if (settings.GetLastReadError() != expectedError) return 2;
          if (plug.Value(PI::DarkTheme) != 0) return 3;  // defaults in use
          plug.SetValue(PI::DarkTheme, 1);
          if (settings.SaveParam(PI::DarkTheme)) return 4;  // never written over
          if (settings.SetAsideDamagedFile()) return 5;     // never moved aside
          if (!settings.GetBackupPath().empty()) return 6;
          if (settings.MarkAllPresetsUpdated() || settings.UpdateAllPresets()) return 7;
          return 0;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(rc, 0);
    for (const auto& e : fs::directory_iterator(Product()))
      EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << e.path();
  }
};
}  // namespace

TEST_F(GlobalSettingsUnreadableTest, AFifoInItsPlaceIsReportedAndLeftAlone) {
  PresetTestPlug plug;
  const std::string path = GlobalSettings(plug).GetPath();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ExpectLeftAlone("not a regular file");
  EXPECT_TRUE(fs::is_fifo(path));
}

TEST_F(GlobalSettingsUnreadableTest, APermissionErrorIsReportedAndTheFileLeftAlone) {
  // Root reads a file whatever its mode, so the error cannot be made there.
  if (geteuid() == 0) GTEST_SKIP() << "root is never refused a read";
  PresetTestPlug plug;
  GlobalSettings settings(plug);
  plug.SetValue(PI::DarkTheme, 1);
  ASSERT_TRUE(settings.SaveParam(PI::DarkTheme));
  const std::string path = settings.GetPath();
  const std::string intact = GetFile(path);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ExpectLeftAlone("Permission denied");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(GetFile(path), intact);
  // Once readable again, its records apply as before.
  PresetTestPlug reader;
  EXPECT_EQ(LoadGlobalSettings(reader), StoredSettingsStatus::kValid);
  EXPECT_EQ(reader.Value(PI::DarkTheme), 1);
}
