// The built program's start under Xvfb with a single-instance lock that cannot be taken where
// it belongs: only a lock that another process holds ends the start quietly; a missing runtime
// folder, or a folder or link at the lock's name, starts the program with the lock elsewhere or
// without one, and says so once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/SingleInstance.h"
#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;
namespace fs = std::filesystem;

class StandaloneStart : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool"}); }

  void TearDown() override { setenv("XDG_RUNTIME_DIR", sDir.c_str(), 1); }

  static size_t Count(const std::string& text, const std::string& part)
  {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
};

TEST_F(StandaloneStart, ALockThatCannotBeTakenWhereItBelongsStartsTheProgramAndSaysSoOnce)
{
  struct Case
  {
    const char* name;
    // Prepares the runtime folder (and the product folder) and returns XDG_RUNTIME_DIR.
    std::function<std::string(const std::string& base, const std::string& product)> prepare;
    const char* said;  // what the warning says after the failing folder
  };
  const Case cases[] = {
      {"a missing runtime folder", [](const std::string& base, const std::string&) { return base + "/missing"; },
       "instead."},
      {"a folder at the lock's name",
       [](const std::string& base, const std::string&) {
         fs::create_directories(base + "/run/" + kInstanceLockName);
         return base + "/run";
       },
       "instead."},
      {"a link at the lock's name",
       [](const std::string& base, const std::string&) {
         fs::create_directories(base + "/run");
         fs::create_symlink(base + "/elsewhere", base + "/run/" + kInstanceLockName);
         return base + "/run";
       },
       "instead."},
      {"no folder that takes a lock",
       [](const std::string& base, const std::string& product) {
         fs::create_directories(product + "/" + kInstanceLockName);
         return base + "/missing";
       },
       "the program runs without it"},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string base = mHome + "/case" + std::to_string(n);
    fs::create_directories(base);
    const std::string runtime = c.prepare(base, mProduct);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    WriteSettings(0, 0);
    const std::string logName = "start" + std::to_string(n++) + ".log";
    pid_t app = StartProgram(logName);
    const std::string window = WaitForWindow(&app);
    ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/" + logName);
    std::this_thread::sleep_for(1000ms);
    kill(app, SIGTERM);
    EXPECT_EQ(WaitFor(app, 10000ms), 0);
    const std::string log = ReadText(mHome + "/" + logName);
    const std::string failed = "cannot be made in \"" + runtime + "/" + kInstanceLockName + "\"";
    EXPECT_EQ(Count(log, "WARNING: The lock that keeps the program from running twice " + failed), 1u) << log;
    EXPECT_EQ(Count(log, c.said), 1u) << log;
    std::error_code ec;
    fs::remove_all(mProduct + "/" + kInstanceLockName, ec);
  }
}

// A lock that another process holds is the one case that ends the start at once, without a
// window and without a word.
TEST_F(StandaloneStart, ALockHeldByAnotherProcessEndsTheStartQuietly)
{
  const std::string runtime = mHome + "/run";
  fs::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string path = runtime + "/" + kInstanceLockName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  WriteSettings(0, 0);
  const pid_t app = StartProgram("held.log");
  EXPECT_EQ(WaitFor(app, 30000ms), 0);
  close(fd);
  EXPECT_EQ(ReadText(mHome + "/held.log").find("WARNING"), std::string::npos) << ReadText(mHome + "/held.log");
}

}  // namespace
