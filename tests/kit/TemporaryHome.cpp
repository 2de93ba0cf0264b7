#include "kit/TemporaryHome.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vtrtest {
namespace {
std::string gFirstHome;
}

TemporaryHome::TemporaryHome(const char* tag)
{
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data()))
    return;
  mPath = pattern;
  std::error_code ec;
  std::filesystem::create_directories(mPath + "/.local/share", ec);
  std::filesystem::create_directories(mPath + "/.config", ec);
  setenv("HOME", mPath.c_str(), 1);
  setenv("XDG_DATA_HOME", (mPath + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (mPath + "/.config").c_str(), 1);
  if (gFirstHome.empty())
    gFirstHome = mPath;
}

TemporaryHome::~TemporaryHome()
{
  if (mPath.empty() || std::getenv("VTR_KEEP_TEST_HOME"))
    return;
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

const std::string& TempHome()
{
  return gFirstHome;
}

std::string MakeTempDir(const std::string& tag)
{
  std::string pattern = gFirstHome + "/" + tag + "-XXXXXX";
  if (gFirstHome.empty() || !mkdtemp(pattern.data()))
    return {};
  return pattern;
}

}  // namespace vtrtest
