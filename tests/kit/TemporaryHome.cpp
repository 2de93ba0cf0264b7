/*
 * Creates temporary homes and points the environment at them, tracking the process's first home
 * and the running test's home in two globals. BeginTestHome needs a TemporaryHome first. The
 * globals and setenv are unsynchronised, so switch homes while no other thread uses them.
 */
#include "kit/TemporaryHome.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vtrtest {
namespace {
std::string gFirstHome;
// The running test's home; empty between tests.
std::string gTestHome;
}

bool UseHome(const std::string& folder)
{
  std::error_code ec;
  std::filesystem::create_directories(folder + "/.local/share", ec);
  if (ec)
    return false;
  std::filesystem::create_directories(folder + "/.config", ec);
  if (ec)
    return false;
  // Set only once both folders exist, so a failure leaves all three variables as they were.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
  return true;
}

TemporaryHome::TemporaryHome(const char* tag)
{
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the X's in place, turning pattern into the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data()))
    return;
  mPath = pattern;
  UseHome(mPath);
  if (gFirstHome.empty())
    gFirstHome = mPath;
}

TemporaryHome::~TemporaryHome()
{
  if (mPath == gFirstHome)
    gTestHome.clear();
  if (mPath.empty() || std::getenv("VTR_KEEP_TEST_HOME"))
    return;
  // The error-code overload reports failures without throwing, as a destructor requires.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

const std::string& TempHome()
{
  return gTestHome.empty() ? gFirstHome : gTestHome;
}

std::string MakeTempDir(const std::string& tag)
{
  const std::string& home = TempHome();
  std::string pattern = home + "/" + tag + "-XXXXXX";
  if (home.empty() || !mkdtemp(pattern.data()))
    return {};
  return pattern;
}

std::string BeginTestHome()
{
  std::string pattern = gFirstHome + "/test-XXXXXX";
  if (gFirstHome.empty() || !mkdtemp(pattern.data()) || !UseHome(pattern))
    return {};
  // Assigned last, so a failed attempt leaves TempHome() unchanged.
  gTestHome = pattern;
  return gTestHome;
}

void EndTestHome()
{
  gTestHome.clear();
  if (!gFirstHome.empty())
    UseHome(gFirstHome);
}

}  // namespace vtrtest
