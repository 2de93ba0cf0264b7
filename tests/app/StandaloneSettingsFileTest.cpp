// "App Settings.ini" as the built program meets it: a file far too large is kept aside and the
// program starts with the defaults; a symbolic link stays a link and its target is written; a
// read-only file is left as it is and the user is told; junk in the file is not written back;
// channel maps beyond the device are off; the stored version is the program's own after an
// older project was opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;
namespace fs = std::filesystem;

class StandaloneSettingsFile : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(true, {"Xvfb", "jackd", "jack_wait", "xdotool"}); }

  std::string Ini() const { return mProduct + "/App Settings.ini"; }

  // Starts the program, waits for its window and quits through the File menu; the exit status
  // (-1 without a window).
  int StartAndQuit(const std::string& log)
  {
    pid_t app = StartProgram(log);
    const std::string window = WaitForWindow(&app);
    if (window.empty())
    {
      if (app > 0)
        WaitFor(app, 0ms);
      return -1;
    }
    std::this_thread::sleep_for(500ms);
    FileMenu(window, 6);
    return WaitFor(app, 15000ms);
  }

  std::string Log(const std::string& log) { return ReadText(mHome + "/" + log); }

  // The files of folder whose names end in ".tmp" (a write that left its temporary file).
  static std::vector<std::string> Temporaries(const std::string& folder)
  {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".tmp")
        found.push_back(e.path().filename().string());
    return found;
  }
};

// Keys in their thousands on a file of 2 MiB: never read, kept aside under the backup name, the
// program starts with the defaults and says so.
TEST_F(StandaloneSettingsFile, AFileOverOneMebibyteIsKeptAsideAndTheProgramStartsWithTheDefaults)
{
  std::string text = "[audio]\ndriver=2\n";
  for (int i = 0; text.size() < (size_t{2} << 20); ++i)
    text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  std::ofstream(Ini(), std::ios::binary) << text;

  ASSERT_EQ(StartAndQuit("large.log"), 0) << Log("large.log");
  EXPECT_NE(Log("large.log").find("WARNING: \"App Settings.ini\" is larger than 1 MiB and was not read. It was kept "
                                  "as \"App Settings.ini.damaged\"; the program starts with its default settings."),
            std::string::npos)
    << Log("large.log");
  EXPECT_EQ(ReadText(mProduct + "/App Settings.ini.damaged"), text);
  const std::string now = ReadText(Ini());
  EXPECT_LT(now.size(), 2048u);
  EXPECT_NE(now.find("driver=0\n"), std::string::npos) << now;
  EXPECT_NE(now.find("crashed=0\n"), std::string::npos) << now;
  EXPECT_EQ(now.find("key1="), std::string::npos);
}

// The link in the product folder stays a link (relative, into another folder); the file it
// points to is replaced in its own folder, and no temporary file stays anywhere.
TEST_F(StandaloneSettingsFile, ASymbolicLinkStaysAndTheFileItPointsToIsWritten)
{
  const std::string dotfiles = mHome + "/dotfiles";
  fs::create_directories(dotfiles);
  std::ofstream(dotfiles + "/vtr.ini") << "[audio]\ndriver=0\niovs=1024\n[gui]\nversion=20515\naudioSetupMessageShown=1\n";
  const fs::path link = "../../dotfiles/vtr.ini";
  fs::create_symlink(link, Ini());

  ASSERT_EQ(StartAndQuit("link.log"), 0) << Log("link.log");
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(Ini())));
  EXPECT_EQ(fs::read_symlink(Ini()), link);
  const std::string target = ReadText(dotfiles + "/vtr.ini");
  EXPECT_NE(target.find("iovs=1024\n"), std::string::npos) << target;
  EXPECT_NE(target.find("crashed=0\n"), std::string::npos) << target;
  EXPECT_NE(target.find("centerPos=0\n"), std::string::npos) << target;
  EXPECT_TRUE(Temporaries(dotfiles).empty());
  EXPECT_TRUE(Temporaries(mProduct).empty());
}

// A file without write permission keeps its bytes and its mode (also for root, who could
// write it); the user learns that the settings are not saved.
TEST_F(StandaloneSettingsFile, AReadOnlyFileIsLeftAsItIsAndTheUserIsTold)
{
  WriteSettings(0, 0, 0, "iovs=256\n");
  const std::string before = ReadText(Ini());
  ASSERT_EQ(chmod(Ini().c_str(), 0444), 0);

  ASSERT_EQ(StartAndQuit("readonly.log"), 0) << Log("readonly.log");
  EXPECT_NE(Log("readonly.log").find("WARNING: The settings cannot be saved: \"App Settings.ini\" is read-only."),
            std::string::npos)
    << Log("readonly.log");
  EXPECT_EQ(ReadText(Ini()), before);
  struct stat st {};
  ASSERT_EQ(stat(Ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(Temporaries(mProduct).empty());
}

// 64 KiB of random bytes around the program's own keys: what comes back holds only the keys the
// program knows, with the values it read.
TEST_F(StandaloneSettingsFile, JunkInTheFileIsNotWrittenBack)
{
  std::mt19937 rng(64);
  std::string junk(32 * 1024, '\0');
  for (char& c : junk)
    c = static_cast<char>(rng());
  const std::string text = junk + "\n[audio]\ndriver=0\niovs=2048\nsomething=else\n[gui]\nversion=20515\n"
                                  "audioSetupMessageShown=1\n[extra]\nkept=no\n" + junk;
  std::ofstream(Ini(), std::ios::binary) << text;

  ASSERT_EQ(StartAndQuit("junk.log"), 0) << Log("junk.log");
  const std::string now = ReadText(Ini());
  EXPECT_LT(now.size(), 2048u);
  EXPECT_NE(now.find("iovs=2048\n"), std::string::npos) << now;
  EXPECT_EQ(now.find("something"), std::string::npos) << now;
  EXPECT_EQ(now.find("[extra]"), std::string::npos) << now;
  // Every line is a section of the record or one of its keys.
  static const std::vector<std::string> kSections = {"[audio]", "[gui]", "[midi]", "[app]"};
  std::istringstream lines(now);
  for (std::string line; std::getline(lines, line);)
  {
    const bool section = std::find(kSections.begin(), kSections.end(), line) != kSections.end();
    const size_t eq = line.find('=');
    EXPECT_TRUE(section || (eq != std::string::npos && eq > 0 && eq < 24)) << line;
    for (char c : line)
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
}

// Channel numbers beyond the 16 bits of a map entry do not wrap onto a channel (65537 would be
// input 1), and entries beyond the opened device's two channels are off.
TEST_F(StandaloneSettingsFile, ChannelMapsBeyondTheDeviceAreOff)
{
  WriteSettings(2, 0, 0, "in2=99999\nin3=65537\nin4=5\nin5=-3\nout1=70000\nout2=2\n");
  ASSERT_EQ(StartAndQuit("maps.log"), 0) << Log("maps.log");
  const std::string now = ReadText(Ini());
  for (const char* line : {"in1=1\n", "in2=0\n", "in3=0\n", "in4=0\n", "in5=0\n", "out1=0\n", "out2=2\n"})
    EXPECT_NE(now.find(std::string("\n") + line), std::string::npos) << line << now;
}

// A project of an older version opened through the File menu: the settings keep the program's
// own state version.
TEST_F(StandaloneSettingsFile, TheStoredVersionIsTheProgramsAfterAnOlderProjectWasOpened)
{
  // A measurement record of version 20000 (no A/B tail), then the parameter block.
  StateChunk old(4096);
  old.Put(int32_t{20000});
  for (double v : {-12.5, -14.25, -1.5, -23.0, 6.5, 0.25, 10.0, 0.5, 3.0})
    old.Put(v);
  old.Put(int32_t{480000});  // samples
  old.Put(int32_t{0});       // start time of day
  old.Put(int32_t{0});       // scroll position
  old.Put(48000.0);
  old.Put(uint8_t{1});
  old.Put(uint8_t{0});
  old.Put(uint8_t{0});       // not packed
  old.Put(uint8_t{0});       // no graph block
  old.Put(int32_t{0});       // export file name: empty
  old.Put(7.5);              // PLR
  {
    Vantrel_Loudness_Meter meter;
    meter.SerializeParams(old);
    ASSERT_EQ(meter.LoadState(old, 0), old.Size()) << "the meter takes the record";
  }
  const std::string project = mHome + "/old.vtrp";
  std::ofstream(project, std::ios::binary)
    .write(reinterpret_cast<const char*>(old.GetData()), old.Size());

  WriteSettings(0, 0);
  pid_t app = StartProgram("old.log");
  const std::string window = WaitForWindow(&app);
  ASSERT_FALSE(window.empty()) << Log("old.log");
  std::ofstream(mHome + "/choice") << project << "\n";
  FileMenu(window, 0);  // Open Project
  std::this_thread::sleep_for(1500ms);
  // No save in between: a save writes the program's version into the meter's record again.
  FileMenu(window, 6);
  ASSERT_EQ(WaitFor(app, 15000ms), 0) << Log("old.log");
  EXPECT_EQ(Log("old.log").find("cannot be loaded"), std::string::npos) << "the project was taken";
  const std::string now = ReadText(Ini());
  EXPECT_NE(now.find("\nversion=20515\n"), std::string::npos) << now;
}

}  // namespace
