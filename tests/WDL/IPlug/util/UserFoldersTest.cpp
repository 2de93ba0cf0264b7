/*
 * Checks how the user's folders are derived from the environment, the user-dirs.dirs file and the
 * folders that exist. Tests point the XDG variables, and where needed HOME, at temporary folders
 * through a scoped override that puts the old values back. The folders are looked up anew on each
 * call, so a test can change the disk or the file between two calls and expect another answer. The
 * last two tests share one body that shows each test starts with a fresh home.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "WDL/IPlug/util/UserFolders.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it afterwards.
class EnvOverride {
public:
  // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
  // literals. A null value removes the variable.
  EnvOverride(const char* name, const char* value) : mName(name) {
    const char* old = std::getenv(name);
    mHad = old != nullptr;
    // The old value is copied before the change, since setenv may invalidate what getenv returned.
    if (old) mOld = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvOverride() {
    // A variable that was not set is removed again, not left behind as an empty one.
    if (mHad) setenv(mName, mOld.c_str(), 1); else unsetenv(mName);
  }

private:
  const char* mName;
  bool mHad = false;
  std::string mOld;
};

TEST(UserFolders, ProductAndCrashFoldersLiveInTheDataFolder) {
  const std::string data = vtrtest::MakeTempDir("data");
  // Nothing below data exists yet, so GetProductFolder(true) must create the missing parents too.
  // The trailing slash must not show up in the results.
  EnvOverride env("XDG_DATA_HOME", (data + "/nested/share/").c_str());
  EXPECT_EQ(GetLocalAppDataFolder(), data + "/nested/share");
  const std::string product = GetProductFolder(true);
  EXPECT_EQ(product, data + "/nested/share/Vantrel/Vantrel Loudness Meter 2");
  EXPECT_TRUE(fs::is_directory(product));
  EXPECT_EQ(GetCrashReportFolder(false), data + "/nested/share/Vantrel/Crash Reports");
  // With false the path is only named, not created.
  EXPECT_FALSE(fs::exists(GetCrashReportFolder(false)));
}

TEST(UserFolders, DataFolderFallsBackToHome) {
  const std::string& home = vtrtest::TempHome();
  {
    EnvOverride env("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(GetLocalAppDataFolder(), home + "/.local/share");
  }
  {
    EnvOverride env("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(GetLocalAppDataFolder(), home + "/.local/share");
  }
}

TEST(UserFolders, DesktopAndDocumentsFollowTheUserDirs) {
  const std::string home = vtrtest::MakeTempDir("home");
  EnvOverride h("HOME", home.c_str());
  // The config folder is redirected as well, so that a user-dirs.dirs outside this test's home
  // cannot decide the result.
  EnvOverride c("XDG_CONFIG_HOME", (home + "/.config").c_str());
  // Nothing configured or present: the home folder.
  EXPECT_EQ(GetDesktopFolder(), home);
  EXPECT_EQ(GetDocumentsFolder(), home);

  fs::create_directories(home + "/Desktop");
  EXPECT_EQ(GetDesktopFolder(), home + "/Desktop");

  fs::create_directories(home + "/.config");
  fs::create_directories(home + "/Schreibtisch");
  fs::create_directories(home + "/My \"Docs\"");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next lookup. In the file the quotes around Docs are escaped by backslashes, which must be
  // removed, and the unterminated last entry must not spoil the ones before it.
  std::ofstream(home + "/.config/user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n"
      << "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
      << "XDG_MUSIC_DIR=\"unterminated\n";
  EXPECT_EQ(GetDesktopFolder(), home + "/Schreibtisch");
  EXPECT_EQ(GetDocumentsFolder(), home + "/My \"Docs\"");

  // An entry naming a missing folder falls back.
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"/no/such/folder\"\n";
  EXPECT_EQ(GetDesktopFolder(), home + "/Desktop");
}

}  // namespace

namespace {

// What a test stores in its product folder never reaches another test of the program, in
// whichever order they run: each test finds the folder without the file and leaves it there.
void ExpectNoFileOfAnEarlierTestAndLeaveOne() {
  // The product folder is found through the environment, so HOME must already name this test's
  // home.
  EXPECT_EQ(vtrtest::TempHome(), std::getenv("HOME"));
  const std::string left = GetProductFolder(true) + "/left by a test";
  EXPECT_FALSE(fs::exists(left)) << "an earlier test's file is in this test's home";
  std::ofstream(left) << "1";
  EXPECT_TRUE(fs::exists(left));
}

}  // namespace

// Two tests with the same body are needed: with a shared home, whichever ran second would find the
// file of the first.
TEST(UserFolders, EveryTestHasAHomeOfItsOwnA) { ExpectNoFileOfAnEarlierTestAndLeaveOne(); }
TEST(UserFolders, EveryTestHasAHomeOfItsOwnB) { ExpectNoFileOfAnEarlierTestAndLeaveOne(); }
