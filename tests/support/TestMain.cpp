// Test entry point: every test program runs with HOME and the XDG folders pointing at a fresh
// temporary folder, so no test ever touches the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/TestEnv.h"

namespace {
std::string g_home;
}

namespace vtrtest {
const std::string& TempHome() { return g_home; }

std::string MakeTempDir(const std::string& tag) {
  std::string templ = g_home + "/" + tag + "-XXXXXX";
  std::string buf = templ;
  if (!mkdtemp(buf.data())) return {};
  return buf;
}
}  // namespace vtrtest

int main(int argc, char** argv) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/vtr-test-XXXXXX";
  if (!mkdtemp(templ.data())) return 2;
  g_home = templ;
  std::filesystem::create_directories(g_home + "/.local/share");
  std::filesystem::create_directories(g_home + "/.config");
  setenv("HOME", g_home.c_str(), 1);
  setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("VTR_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
  }
  return rc;
}
