// vtr2 given a FIFO or a device where it expects a file, as input or in place of a file of the
// product folder: it ends at once with a clear error (or without the file), never waits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "kit/ForkedChildren.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {
namespace fs = std::filesystem;

// Runs vtr2 under a time guard; the exit code, or a negative value when it had to be killed.
int GuardedVtr2(const std::vector<std::string>& args, std::string* out = nullptr) {
  const std::string outFile = vtrtest::MakeTempDir("vtr2-out") + "/out.txt";
  const int rc = vtrtest::RunForkedChild(
      [&] {
        const ChildResult r = RunChild(Vtr2BinaryPath(), args);
        FILE* f = std::fopen(outFile.c_str(), "wb");
        if (f) {
          std::fwrite(r.out.data(), 1, r.out.size(), f);
          std::fclose(f);
        }
        return r.exitCode;
      },
      std::chrono::seconds(60));
  if (out) {
    out->clear();
    if (FILE* f = std::fopen(outFile.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
      std::fclose(f);
    }
  }
  return rc;
}
}  // namespace

TEST(Vtr2SpecialFiles, AFifoOrADeviceAsInputIsAClearError) {
  const std::string dir = vtrtest::MakeTempDir("vtr2-special");
  ASSERT_EQ(mkfifo((dir + "/x.mp3").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir + "/zero.mp3");
  fs::create_symlink("/dev/null", dir + "/null.wav");
  for (const char* name : {"x.mp3", "zero.mp3", "null.wav"}) {
    SCOPED_TRACE(name);
    std::string out;
    const int rc = GuardedVtr2({"--input-file-path", dir + "/" + name}, &out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("\nAnalyze error: The file is not a regular file!\n"), std::string::npos) << out;
  }
}

TEST(Vtr2SpecialFiles, FifosInPlaceOfTheProductFolderFilesDoNotStopARun) {
  // A data folder of its own: the run's own files must not exist yet.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string kept = old ? old : "";
  const std::string data = vtrtest::MakeTempDir("vtr2-fifo-data");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  struct Restore {
    std::string value;
    ~Restore() { setenv("XDG_DATA_HOME", value.c_str(), 1); }
  } restore{kept};
  const std::string product = data + "/Vantrel/Vantrel Loudness Meter 2";
  fs::create_directories(product);
  for (const char* name : {"Settings", "News", "GuiScale.ini", "Settings-Global", "App-Session"})
    ASSERT_EQ(mkfifo((product + "/" + name).c_str(), 0600), 0) << name;
  const std::string dir = vtrtest::MakeTempDir("vtr2-fifo-home");
  const std::string sine = dir + "/sine.wav";
  ASSERT_TRUE(clitest::WriteWave(sine, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{1.0, -23.0}})));
  std::string out;
  EXPECT_EQ(GuardedVtr2({"--input-file-path", sine}, &out), 0) << out;
  EXPECT_NE(out.find("Integrated = "), std::string::npos) << out;
  for (const char* name : {"Settings", "News", "GuiScale.ini", "Settings-Global"})
    EXPECT_TRUE(fs::is_fifo(product + "/" + name)) << name;  // left as they are
}
