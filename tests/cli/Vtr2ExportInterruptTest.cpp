// vtr2's report exports interrupted (kill -9, a termination request) and raced (a link planted
// at the report's name while the page renders): never an empty or incomplete file under the
// report's name, never a write through the link, and nothing left that would push the next
// export of the name to " (1)".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "kit/CreationWatch.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

struct ExportType
{
  const char* word;  // vtr2's --export-type
  const char* extension;
};

constexpr ExportType kTypes[] = {
    {"PDF", "pdf"}, {"PNG", "png"},       {"SVG", "svg"},          {"CSV", "csv"},
    {"DOLBY_CSV", "csv"}, {"GRAPH_MEMORY", "vtrs"}, {"TEXT_SUMMARY", "txt"},
};

std::vector<std::string> Names(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Vtr2ExportInterrupt : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sDir = vtrtest::MakeTempDir("vtr2-export-interrupt");
    ASSERT_FALSE(sDir.empty());
    sInput = sDir + "/long.wav";
    ASSERT_TRUE(clitest::WriteWave(sInput, vtrtest::ProgrammeNoise(48000.0, 2, 60.0, 11)));
    // What each complete report of the input is: one uninterrupted export of every type, each
    // into a folder whose name is as long as the tests' folders (the loudness log holds its own
    // path).
    for (const ExportType& type : kTypes)
    {
      fs::create_directories(ReferenceFolder(type));
      const ChildResult run = RunChild(Vtr2BinaryPath(), Args(ReferenceFolder(type), type.word));
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
  }

  static std::vector<std::string> Args(const std::string& folder, const char* word)
  {
    return {"--input-file-path", sInput, "--export", "--export-folder-path", folder, "--export-type", word};
  }

  static std::string ReferenceFolder(const ExportType& type)
  {
    return sDir + "/r0" + std::to_string(&type - kTypes);
  }
  // The size of the uninterrupted report of type.
  static std::uintmax_t ReferenceSize(const ExportType& type)
  {
    return fs::file_size(ReferenceFolder(type) + "/long." + type.extension);
  }

  static std::string sDir;
  static std::string sInput;
};

std::string Vtr2ExportInterrupt::sDir;
std::string Vtr2ExportInterrupt::sInput;

bool IsPartialName(const std::string& name) { return name.rfind(".vtr2-partial-", 0) == 0; }

}  // namespace

TEST_F(Vtr2ExportInterrupt, AKilledExportLeavesNoReportUnderItsNameAndTheNextExportTakesIt)
{
  int folderNumber = 0;
  for (const ExportType& type : kTypes)
  {
    for (const int signalNumber : {SIGKILL, SIGTERM})
    {
      SCOPED_TRACE(std::string(type.word) + (signalNumber == SIGKILL ? " SIGKILL" : " SIGTERM"));
      // As long as the reference folders' names: the loudness log holds its own path.
      const std::string out = sDir + "/o" + std::to_string(10 + folderNumber++);
      fs::create_directories(out);
      const std::string report = out + "/long." + type.extension;

      // The kill lands as soon as the export has created its first file in the folder, while it
      // formats and writes; a run that named its report before the kill landed is repeated.
      bool interrupted = false;
      for (int attempt = 0; attempt < 3 && !interrupted; ++attempt)
      {
        for (const std::string& name : Names(out))
          fs::remove(out + "/" + name);
        vtrtest::CreationWatch watch(out);
        ASSERT_TRUE(watch.Ok());
        const pid_t pid = StartVtr2(Args(out, type.word));
        ASSERT_GT(pid, 0);
        const std::string created = watch.Next(pid);
        ::kill(pid, signalNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(created.empty()) << "the export created nothing";
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        interrupted = !fs::exists(fs::symlink_status(report));
        if (!interrupted)
        {
          EXPECT_EQ(fs::file_size(report), ReferenceSize(type));  // named before the kill: whole
        }
      }
      ASSERT_TRUE(interrupted) << "every kill came after the report was named";
      // Only the temporary file of a killed process may be left, never under a report's name.
      for (const std::string& name : Names(out))
      {
        EXPECT_TRUE(IsPartialName(name)) << name;
        EXPECT_EQ(signalNumber, SIGKILL) << "a termination request leaves " << name;
      }

      const ChildResult next = RunChild(Vtr2BinaryPath(), Args(out, type.word));
      ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
      EXPECT_NE(next.out.find("Export file path: " + report + "\n"), std::string::npos) << next.out;
      EXPECT_EQ(Names(out), std::vector<std::string>{"long." + std::string(type.extension)});
      EXPECT_EQ(fs::file_size(report), ReferenceSize(type));
    }
  }
}

TEST_F(Vtr2ExportInterrupt, ALinkPlantedAtTheNameWhileThePageRendersIsNotWrittenThrough)
{
  for (const ExportType* image : {&kTypes[0], &kTypes[1], &kTypes[2]})
  {
    const ExportType& type = *image;
    SCOPED_TRACE(type.word);
    const std::string out = sDir + "/link-" + type.extension;
    fs::create_directories(out);
    const std::string victim = sDir + "/victim-" + type.extension;
    std::ofstream(victim, std::ios::binary) << "precious";
    const std::string report = out + "/long." + type.extension;

    // The watcher plants the link as soon as the export creates anything in the folder, in the
    // place of whatever is at the report's name.
    vtrtest::CreationWatch watch(out);
    ASSERT_TRUE(watch.Ok());
    std::atomic<bool> planted{false};
    std::thread watcher([&] {
      if (watch.Next().empty())
        return;
      ::unlink(report.c_str());
      planted = ::symlink(victim.c_str(), report.c_str()) == 0;
    });
    const ChildResult run = RunChild(Vtr2BinaryPath(), Args(out, type.word));
    watcher.join();
    ASSERT_TRUE(planted.load());

    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(report));
    // The name was taken by the link when the page was complete: the next free name holds it.
    const std::string numbered = out + "/long (1)." + type.extension;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Export file path: " + numbered + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(numbered));
    EXPECT_EQ(fs::file_size(numbered), ReferenceSize(type));
    for (const std::string& name : Names(out))
      EXPECT_FALSE(IsPartialName(name)) << name;
  }
}

TEST_F(Vtr2ExportInterrupt, ALoudnessLogThatFindsItsNameTakenNamesTheFileItEndsUpIn)
{
  const std::string out = sDir + "/taken";
  fs::create_directories(out);
  const std::string report = out + "/long.csv";
  // Another program creates a file of the name while the log is being written.
  vtrtest::CreationWatch watch(out);
  ASSERT_TRUE(watch.Ok());
  std::thread other([&] {
    if (!watch.Next().empty())
      std::ofstream(report, std::ios::binary) << "someone else's";
  });
  const ChildResult run = RunChild(Vtr2BinaryPath(), Args(out, "DOLBY_CSV"));
  other.join();
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadText(report), "someone else's");
  const std::string numbered = out + "/long (1).csv";
  EXPECT_NE(run.out.find("Export file path: " + numbered + "\n"), std::string::npos) << run.out;
  const std::string log = ReadText(numbered);
  EXPECT_NE(log.find("\r\nLog File Path," + numbered + "\r\n"), std::string::npos) << log.substr(0, 600);
  EXPECT_EQ(log.find(report + "\r\n"), std::string::npos);
}
