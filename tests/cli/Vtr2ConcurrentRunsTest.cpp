// Several vtr2 processes started at once on the same product folder or export folder: every
// imported preset and every exported report is kept.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "cli/CommandLineMeter.h"
#include "cli/MeterCommandLineHost.h"
#include "meter/core/MeterAccess.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "kit/ForkedChildren.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {
namespace fs = std::filesystem;

// Starts six vtr2 children at once through RunAtOnce, then counts what they left in the folder
// they share. The import test first writes 30 preset files through an in-process meter host and
// hands a different one to each child; the export test gives all children the same file name on
// purpose. A process that overwrites another's file shows up as a count that is too small.
constexpr int kProcesses = 6;
constexpr int kImportRounds = 5;

class Vtr2ConcurrentRunsTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = vtrtest::MakeTempDir("vtr2-many");
    ASSERT_FALSE(dir.empty());
    sine = dir + "/sine.wav";
    ASSERT_TRUE(clitest::WriteWave(sine, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{1.0, -23.0}})));
  }

  // Runs vtr2 in kProcesses children at once; child i gets args(i). Returns the exit codes.
  std::vector<int> RunAtOnce(const std::function<std::vector<std::string>(int)>& args) {
    return vtrtest::RunForkedChildren(
        kProcesses, [&](int i) { return RunChild(Vtr2BinaryPath(), args(i)).exitCode; },
        std::chrono::seconds(120));
  }

  std::string dir;
  std::string sine;
};
}  // namespace

TEST_F(Vtr2ConcurrentRunsTest, ConcurrentImportsKeepEveryPreset) {
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  std::vector<std::string> files;
  {
    // The host lives in this block alone, so it is destroyed before the first child starts.
    std::unique_ptr<CommandLineMeter> host = MakeMeterCommandLineHost();
    MeterAccess* meter = MeterOfHost(*host);
    ASSERT_NE(meter, nullptr);
    for (int i = 0; i < kProcesses * kImportRounds; ++i) {
      files.push_back(dir + "/p" + std::to_string(i) + ".vtrpreset");
      ASSERT_TRUE(PresetStore(meter->Plug()).SaveParamsFile("Imported " + std::to_string(i), files.back()));
    }
  }
  // Presets an earlier test of this program left in the shared data folder are not this test's.
  const std::string presets = std::string(data) + "/Vantrel/Vantrel Loudness Meter 2/Presets";
  // Taken before the first round. The folder may not exist yet, and iterating a missing folder
  // would throw.
  std::set<std::string> before;
  if (fs::is_directory(presets))
    for (const auto& e : fs::directory_iterator(presets)) before.insert(e.path().filename().string());
  for (int round = 0; round < kImportRounds; ++round) {
    const auto codes = RunAtOnce([&](int i) {
      // In round 2, child 3 takes files[2 * 6 + 3], which is p15; over the five rounds p0 to p29
      // are used once each.
      return std::vector<std::string>{"--input-file-path", sine, "--preset-import-path",
                                      files[size_t(round * kProcesses + i)]};
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0)) << "round " << round;
  }
  std::set<std::string> names;
  int count = 0;
  for (const auto& e : fs::directory_iterator(presets)) {
    if (before.count(e.path().filename().string()) != 0) continue;
    std::string name;
    ASSERT_TRUE(ReadStoredFileName(e.path().string(), name)) << e.path();
    names.insert(name);
    ++count;
  }
  // The two totals catch different losses: an overwritten file lowers count, while one preset
  // stored in two files keeps count at 30 but leaves fewer distinct names.
  EXPECT_EQ(count, kProcesses * kImportRounds);
  EXPECT_EQ(names.size(), size_t(kProcesses * kImportRounds));
}

TEST_F(Vtr2ConcurrentRunsTest, ConcurrentExportsOfOneNameKeepEveryReport) {
  const std::string out = dir + "/reports";
  fs::create_directory(out);
  for (const char* type : {"CSV", "TEXT_SUMMARY"}) {
    SCOPED_TRACE(type);
    const auto codes = RunAtOnce([&](int) {
      return std::vector<std::string>{"--input-file-path", sine,  "--export-type", type,
                                      "--export-folder-path", out, "--export-file-name", "same"};
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
  }
  int reports = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    // A name that was claimed but never filled would still be counted below, so the size is
    // checked as well.
    EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
    ++reports;
  }
  // Two export types times six processes: 12 files, although all of them asked for the name
  // "same".
  EXPECT_EQ(reports, 2 * kProcesses);
}
