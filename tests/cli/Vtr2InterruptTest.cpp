// vtr2 interrupted while it writes a normalised file (Ctrl-C, a termination request, kill -9):
// no truncated file under the result's name, ever.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// The normalised copy of a 16-bit PCM source carries a bext chunk (602 bytes of payload).
constexpr std::uintmax_t kBextChunkBytes = 602;

std::vector<std::string> Names(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

bool HasPartialFile(const std::string& dir)
{
  for (const std::string& name : Names(dir))
    if (name.rfind(".vtr2-partial-", 0) == 0)
      return true;
  return false;
}

// Waits (bounded) until the folder holds a file being written; false when the run ended first.
bool WaitForPartialFile(pid_t pid, const std::string& dir)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline)
  {
    if (HasPartialFile(dir))
      return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

class Vtr2Interrupt : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("vtr2-interrupt");
    ASSERT_FALSE(dir.empty());
    input = dir + "/long.wav";
    // Long enough that the write takes a moment: 90 s of mono.
    ASSERT_TRUE(clitest::WriteWave(input, vtrtest::ToneSequence(48000.0, 1, 500.0, {{90.0, -30.0}}), 16));
    out = dir + "/out";
    fs::create_directories(out);
  }
  std::vector<std::string> Args() const
  {
    return {"--input-file-path", input, "--normalize", "--preset-name", "EBU R128", "--normalize-folder-path", out};
  }
  std::string dir, input, out;
};

}  // namespace

TEST_F(Vtr2Interrupt, CtrlCAndTerminationLeaveNothing)
{
  for (int signalNumber : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(signalNumber);
    const pid_t pid = StartVtr2(Args());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForPartialFile(pid, out));
    ::kill(pid, signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status))
    {
      EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
    // Nothing of the write is left; only a signal that came after the file was complete and
    // named leaves that complete file.
    EXPECT_FALSE(HasPartialFile(out));
    for (const std::string& name : Names(out))
    {
      EXPECT_EQ(fs::file_size(out + "/" + name), fs::file_size(input) + 8 + kBextChunkBytes) << name;
      fs::remove(out + "/" + name);
    }
  }
}

TEST_F(Vtr2Interrupt, AKilledRunLeavesOnlyATemporaryNameThatTheNextRunRemoves)
{
  // A kill that lands once the file is already complete leaves the complete file: the run is
  // repeated as often as needed for one kill to land during the write.
  std::vector<std::string> left;
  pid_t pid = -1;
  for (int attempt = 0; attempt < 5 && left.size() != 1; ++attempt)
  {
    for (const std::string& name : Names(out))
      fs::remove(out + "/" + name);
    pid = StartVtr2(Args());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForPartialFile(pid, out));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    left = Names(out);
    ASSERT_EQ(left.size(), 1u);
    if (!HasPartialFile(out))
      left.clear();
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".vtr2-partial-" + std::to_string(pid) + "-", 0), 0u) << left[0];

  // A file of this pattern elsewhere is not this run's business.
  const std::string elsewhere = dir + "/" + left[0];
  fs::copy_file(out + "/" + left[0], elsewhere);

  const ChildResult next = RunChild(Vtr2BinaryPath(), Args());
  ASSERT_EQ(next.exitCode, 0) << next.out;
  const std::vector<std::string> after = Names(out);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].rfind("long (Integrated -23.0 LUFS", 0), 0u) << after[0];
  EXPECT_TRUE(fs::exists(elsewhere));
}
