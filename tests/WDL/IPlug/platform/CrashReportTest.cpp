// A child process that installs the crash report handler and then crashes on purpose leaves a
// report in the crash folder and still dies of its signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "WDL/IPlug/platform/CrashReport.h"
#include "WDL/IPlug/util/UserFolders.h"

namespace {

TEST(CrashReport, ChildThatCrashesWritesAReportAndDiesOfTheSignal) {
  const std::filesystem::path maker = std::filesystem::path(GetLocalAppDataFolder()) / kMakerFolderName;
  std::filesystem::remove_all(maker);  // every level is created, "Vantrel" included
  // A page that may not be touched: a real fault, not one a sanitizer reports as undefined.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  char expectedAddress[64];
  std::snprintf(expectedAddress, sizeof expectedAddress, "Address: 0x%016llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(page)));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!InstallCrashReportHandler()) _exit(3);
    *static_cast<volatile int*>(page) = 1;  // SIGSEGV
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::filesystem::path folder = maker / kCrashReportFolderName;
  std::vector<std::filesystem::path> reports;
  for (const auto& e : std::filesystem::directory_iterator(folder)) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_EQ(name.rfind("Minidump ", 0), 0u);
  EXPECT_EQ(name.size(), std::string("Minidump 09-07-05 11-12-2024.dmp").size());
  std::ifstream in(reports[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Signal: 11 (SIGSEGV)"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(expectedAddress), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Backtrace:\n"), std::string::npos);
  EXPECT_GT(text.str().size(), std::string("Backtrace:\n").size() + 60);  // frames follow
}

}  // namespace
