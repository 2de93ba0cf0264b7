// The built vtr2 publishing its reports and normalised files where others share the folder: a
// temporary file swapped for a link is never published, a FIFO or device node at an output's
// name is never replaced, the files of a multi-mono set normalised by several runs at once keep
// one number per set, and a normalisation or an export onto a full disk names the full disk.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "Vtr2TestSupport.h"
#include "kit/CreationWatch.h"
#include "kit/ForkedChildren.h"
#include "kit/Signals.h"
#include "kit/SpecialFiles.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using clitest::Contains;
using clitest::LinesAfter;

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Names(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

bool IsPartialName(const std::string& name) { return name.rfind(".vtr2-partial-", 0) == 0; }

// What a run makes in the output folder: a PNG report or a normalised file.
struct Output
{
  const char* name;
  std::vector<std::string> options;  // after the input
  const char* finalName;             // in the output folder
};

std::vector<Output> Outputs(const std::string& out)
{
  return {
      {"PNG export", {"--export", "--export-type", "PNG", "--export-folder-path", out}, "long.png"},
      {"normalisation",
       {"--normalize", "--preset-name", "EBU R128", "--rename-normalized-file=disabled", "--normalize-folder-path", out},
       "long.wav"},
  };
}

class Vtr2PublishedFiles : public clitest::TempFolderTest
{
protected:
  void SetUp() override
  {
    clitest::TempFolderTest::SetUp();
    input = dir + "/long.wav";
    ASSERT_TRUE(clitest::WriteWave(input, vtrtest::ProgrammeNoise(48000.0, 2, 30.0, 5)));
  }
  std::vector<std::string> Args(const Output& o) const
  {
    std::vector<std::string> args = {"--input-file-path", input};
    args.insert(args.end(), o.options.begin(), o.options.end());
    return args;
  }
  std::string input;
};

}  // namespace

// A watcher swaps the temporary file for a link to another file the moment it appears: the run
// fails and says why, nothing stands under the result's name, and the link's target is as it was.
TEST_F(Vtr2PublishedFiles, ATemporaryFileSwappedForALinkIsNeverPublished)
{
  std::vector<Output> outputs = Outputs(dir + "/out");
  // The reports without a box of their own say it in vtr2's line.
  for (const char* type : {"CSV", "DOLBY_CSV", "GRAPH_MEMORY"})
    outputs.push_back({type,
                       {"--export", "--export-type", type, "--export-folder-path", dir + "/out"},
                       std::string(type) == "GRAPH_MEMORY" ? "long.vtrs" : "long.csv"});
  for (const Output& o : outputs)
  {
    SCOPED_TRACE(o.name);
    const std::string out = dir + "/out";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string victim = dir + "/victim";
    std::ofstream(victim, std::ios::binary) << "precious";

    vtrtest::CreationWatch watch(out);
    ASSERT_TRUE(watch.Ok());
    std::atomic<bool> swapped{false};
    std::thread watcher([&] {
      for (std::string name = watch.Next(); !name.empty(); name = watch.Next())
        if (IsPartialName(name))
        {
          const std::string partial = out + "/" + name;
          swapped = ::unlink(partial.c_str()) == 0 && ::symlink(victim.c_str(), partial.c_str()) == 0;
          return;
        }
    });
    const ChildResult run = RunChild(Vtr2BinaryPath(), Args(o));
    watcher.join();
    ASSERT_TRUE(swapped.load());

    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out + run.err, "the temporary file was replaced by another program")) << run.out << run.err;
    if (o.options.front() == "--export")
      EXPECT_TRUE(Contains(run.out, "Error exporting file: " + o.options[2] +
                                        " (the temporary file was replaced by another program)\n"))
          << run.out;
    EXPECT_FALSE(Contains(run.out, "Finished exporting")) << run.out;
    struct stat st;
    EXPECT_NE(::lstat((out + "/" + o.finalName).c_str(), &st), 0) << "something stands under the result's name";
    EXPECT_EQ(ReadText(victim), "precious");
    for (const std::string& name : Names(out))
    {
      // Only the planted link is left, under its temporary name.
      EXPECT_TRUE(IsPartialName(name)) << name;
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/" + name))) << name;
    }
  }
}

// A FIFO or a device node (or a link to one) at the output's name is a taken name: it stays what
// it is, the output takes the next free name, and the printed path says which.
TEST_F(Vtr2PublishedFiles, AFifoOrADeviceAtTheOutputsNameStaysAndTheOutputIsNumbered)
{
  for (const auto& c : vtrtest::SpecialFileCases())
    for (const Output& o : Outputs(dir + "/out"))
    {
      SCOPED_TRACE(std::string(c.name) + ", " + o.name);
      const std::string out = dir + "/out";
      fs::remove_all(out);
      fs::create_directories(out);
      const std::string taken = out + "/" + o.finalName;
      const std::string why = vtrtest::MakeSpecialFile(c.kind, taken);
      if (!why.empty())
        GTEST_SKIP() << why;
      const ChildResult run = RunChild(Vtr2BinaryPath(), Args(o));
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, taken));
      const std::string numbered = out + "/long (1)." + fs::path(o.finalName).extension().string().substr(1);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(numbered))) << run.out;
      EXPECT_TRUE(Contains(run.out, numbered)) << run.out;
    }
}

// Six runs normalise one multi-mono set into one folder at once: every set's files carry one
// number, and each run prints the pair it wrote.
TEST_F(Vtr2PublishedFiles, ParallelNormalisationsOfAMultiMonoSetKeepOneNumberPerSet)
{
  constexpr int kRuns = 6;
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 1, 1000.0, {{20.0, -20.0}});
  const std::vector<std::string> sources = {dir + "/Mix.L.wav", dir + "/Mix.R.wav"};
  for (const std::string& source : sources)
    ASSERT_TRUE(clitest::WriteWave(source, tone));
  const std::string out = dir + "/sets";
  fs::create_directory(out);
  const std::string logs = dir + "/logs";
  fs::create_directory(logs);
  const std::vector<int> codes = vtrtest::RunForkedChildren(
      kRuns,
      [&](int i) {
        const ChildResult r =
            RunChild(Vtr2BinaryPath(), {"--input-file-path", sources[0], sources[1], "--normalize", "--preset-name",
                                        "EBU R128", "--rename-normalized-file=disabled", "--normalize-folder-path", out});
        std::ofstream(logs + "/" + std::to_string(i), std::ios::binary) << r.out;
        return r.exitCode;
      },
      std::chrono::seconds(300));
  EXPECT_EQ(codes, std::vector<int>(kRuns, 0));

  std::set<std::string> expected;
  for (int n = 0; n < kRuns; ++n)
  {
    const std::string number = n == 0 ? std::string() : " (" + std::to_string(n) + ")";
    expected.insert("Mix" + number + ".L.wav");
    expected.insert("Mix" + number + ".R.wav");
  }
  const std::vector<std::string> names = Names(out);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  for (int i = 0; i < kRuns; ++i)
  {
    const std::string log = ReadText(logs + "/" + std::to_string(i));
    const std::vector<std::string> written = LinesAfter(log, "Normalized files paths: ");
    ASSERT_EQ(written.size(), 2u) << log;
    const std::string left = fs::path(written[0]).filename().string();
    const std::string right = fs::path(written[1]).filename().string();
    ASSERT_GE(left.size(), 6u);
    EXPECT_EQ(left.substr(0, left.size() - 6) + ".R.wav", right) << log;
  }
}

// A normalisation, an image export, a graph-memory export and the CSV logs onto a full disk (a
// small file system of the test's own, mounted in a mount namespace of its own so that no one
// else sees it) say that the disk is full, and leave nothing behind.
TEST_F(Vtr2PublishedFiles, WritesOntoAFullDiskNameTheFullDisk)
{
  struct Run
  {
    const char* name;
    bool fill;  // the disk full from the start; else 64 KiB are left, the output fills them
    std::vector<std::string> options;
    std::vector<std::string> says;
  };
  const char* normalised = "\nNormalize error: An error occurred while writing the file!\n"
                           "The normalized file could not be written: No space left on device\n";
  const std::vector<Run> runs = {
      {"normalisation, full while writing", false, {"--normalize", "--preset-name", "EBU R128"}, {normalised}},
      {"normalisation, full from the start", true, {"--normalize", "--preset-name", "EBU R128"}, {normalised}},
      {"PNG export", true, {"--export", "--export-type", "PNG"},
       {"Error: An error occurred while creating the image file.\n\nINFO: No space left on device\n"}},
      {"graph-memory export", true, {"--export", "--export-type", "GRAPH_MEMORY"},
       {"Error exporting file: GRAPH_MEMORY (No space left on device)\n",
        "Error: The file cannot be saved.\n\nINFO: No space left on device\n"}},
      {"CSV exports", true, {"--export", "--export-type", "CSV", "DOLBY_CSV"},
       {"Error exporting file: CSV (No space left on device)\n",
        "Error exporting file: DOLBY_CSV (No space left on device)\n"}},
  };
  for (const Run& run : runs)
  {
    SCOPED_TRACE(run.name);
    const std::string mountPoint = dir + "/small-" + std::to_string(&run - runs.data());
    fs::create_directory(mountPoint);
    const std::string outFile = dir + "/run.txt";
    const int rc = vtrtest::RunForkedChild(
        [&] {
          if (::unshare(CLONE_NEWNS) != 0)
            return 77;
          // Nothing mounted here reaches the machine's own mount table.
          if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
          const std::string options = "size=" + std::to_string(fs::file_size(input) + 64 * 1024);
          if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return 77;
          const std::string source = mountPoint + "/long.wav";
          fs::copy_file(input, source);
          if (run.fill)
          {
            // Whatever room is left is taken.
            std::ofstream filler(mountPoint + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush())
            {
            }
          }
          std::vector<std::string> args = {"--input-file-path", source};
          args.insert(args.end(), run.options.begin(), run.options.end());
          const ChildResult r = RunChild(Vtr2BinaryPath(), args);
          std::ofstream(outFile, std::ios::binary) << r.out << r.err;
          size_t left = 0;
          for (const std::string& name : Names(mountPoint))
            left += name != "long.wav" && name != "filler" ? 1 : 0;
          std::ofstream(outFile, std::ios::binary | std::ios::app) << "\nleft: " << left << "\n";
          return r.exitCode;
        },
        std::chrono::seconds(120));
    if (rc == 77)
      GTEST_SKIP() << "no mount namespace of the test's own (needs root)";
    const std::string text = ReadText(outFile);
    EXPECT_EQ(rc, 1) << text;
    for (const std::string& says : run.says)
      EXPECT_TRUE(Contains(text, says)) << text;
    EXPECT_TRUE(Contains(text, "\nleft: 0\n")) << text;
  }
}
