#pragma once
// A fresh temporary folder standing in for the home folder, so that no test or benchmark ever
// touches the user's real home: while it lives, HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point
// into it. It is removed when it goes (unless VTR_KEEP_TEST_HOME is set).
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

// The folder of the first TemporaryHome of this process (empty before one exists).
const std::string& TempHome();
// A new empty folder below TempHome(); empty string on failure.
std::string MakeTempDir(const std::string& tag);

}  // namespace vtrtest
