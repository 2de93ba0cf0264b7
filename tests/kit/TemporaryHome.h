#pragma once
// A fresh temporary folder standing in for the home folder, so that no test or benchmark ever
// touches the user's real home: while it lives, HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point
// into it. It is removed when it goes (unless VTR_KEEP_TEST_HOME is set).
//
// A test program's main() also gives every test a home of its own below it (BeginTestHome as a
// test starts, EndTestHome as it ends), so that what one test stores (settings, presets, news)
// never reaches the next, in whatever order the tests run.
#include <string>

namespace vtrtest {

class TemporaryHome
{
public:
  // tag names the folder: $TMPDIR (or /tmp) + "/" + tag + "-XXXXXX".
  explicit TemporaryHome(const char* tag = "vtr-test");
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  // The folder; empty when it could not be made.
  const std::string& Path() const { return mPath; }

private:
  std::string mPath;
};

// The home of the running test (see BeginTestHome), else the folder of the first TemporaryHome
// of this process (empty before one exists).
const std::string& TempHome();
// A new empty folder below TempHome(); empty string on failure.
std::string MakeTempDir(const std::string& tag);

// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME into folder, making its .local/share and
// .config; TempHome() does not change. False when a folder cannot be made.
bool UseHome(const std::string& folder);
// Makes a fresh home below the first TemporaryHome, points the home variables into it and makes
// it TempHome(). The folder stays until the first TemporaryHome goes, so that a server, child or
// thread a test left running keeps its files. Returns the folder; empty (and nothing changed)
// on failure.
std::string BeginTestHome();
// Points the home variables and TempHome() back at the first TemporaryHome.
void EndTestHome();

}  // namespace vtrtest
