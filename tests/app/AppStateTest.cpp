// The settings record and "App Settings.ini": defaults, old driver numbers, the crash counter,
// negative window positions, whole-file writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/AppState.h"
#include "kit/SpecialFiles.h"
#include "kit/TemporaryHome.h"

namespace {

std::string ReadText(const std::string& path)
{
  // Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
  // text, so a search in it fails the test.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text)
{
  // The temporary stream is closed when the statement ends, so the file is complete before a test
  // reads it.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(AppSettingsFile, MissingFileGivesDefaultsAndRaisesTheCounter)
{
  const std::string dir = vtrtest::MakeTempDir("appstate-defaults");
  AppSettingsFile file(dir);
  AppState s;
  ASSERT_TRUE(file.Read(s));
  EXPECT_EQ(s.driver, kDriverNone);
  EXPECT_EQ(s.inputDevice, kDefaultInputDeviceName);
  EXPECT_EQ(s.outputDevice, kDefaultOutputDeviceName);
  EXPECT_EQ(s.sampleRate, "System Default");
  EXPECT_EQ(s.bufferSize, "512");
  EXPECT_EQ(s.midiInput, "no input");
  EXPECT_EQ(s.midiOutput, "no output");
  EXPECT_EQ(s.centerWindow, 1);
  EXPECT_EQ(s.audioSetupMessageState, 0);
  // Map entries count inputs from 1, so by default channel k takes input k + 1.
  for (int k = 0; k < kAppMeterChannels; ++k)
    EXPECT_EQ(s.inputMap[k].Get(), k + 1);
  // Read itself writes the file: it stores the raised counter at once, and only a later Write sets
  // it back to 0.
  EXPECT_NE(ReadText(file.Path()).find("crashed=1"), std::string::npos);
}

TEST(AppSettingsFile, DriverNumbersOfEarlierVersionsAreTranslated)
{
  struct Case { const char* text; int32_t driver; };
  // Under version 2502 the numbers 0, 1, 2 and 3 become 1, 2, 3 and 0. Under version 20515 a
  // number is taken as it stands, and 7, which names no driver, becomes 0.
  const Case cases[] = {
    {"[gui]\nversion=2502\n[audio]\ndriver=1\n", 2},
    {"[gui]\nversion=2502\n[audio]\ndriver=2\n", 3},
    {"[gui]\nversion=2502\n[audio]\ndriver=3\n", 0},
    {"[gui]\nversion=2502\n[audio]\ndriver=0\n", 1},
    {"[gui]\nversion=20515\n[audio]\ndriver=1\n", 1},
    {"[gui]\nversion=20515\n[audio]\ndriver=7\n", 0},
  };
  for (const Case& c : cases)
  {
    // Every case gets a new folder, because Read writes to the file it has read.
    const std::string dir = vtrtest::MakeTempDir("appstate-driver");
    WriteText(dir + "/App Settings.ini", c.text);
    AppState s;
    AppSettingsFile(dir).Read(s);
    EXPECT_EQ(s.driver, c.driver) << c.text;
  }
}

TEST(AppSettingsFile, ThreeUncleanEndsResetTheAudioSettingsAndACleanEndClearsTheCounter)
{
  const std::string dir = vtrtest::MakeTempDir("appstate-crash");
  WriteText(dir + "/App Settings.ini",
            "[audio]\ndriver=2\nindev=system\noutdev=system\niovs=256\n[gui]\nversion=20515\naudioSetupMessageShown=1\n");
  AppSettingsFile file(dir);
  // The file starts without a counter, and these three reads without a Write raise it to 3 while
  // the settings stay.
  for (int start = 1; start <= 3; ++start)
  {
    AppState s;
    file.Read(s);
    EXPECT_EQ(s.driver, kDriverJack) << "start " << start;
    EXPECT_EQ(s.audioSetupMessageState, 1);
  }
  // The fourth read finds three unclean ends, resets the driver and devices and stores 4. The
  // message state changes from 1 to 2 to mark the reset.
  AppState s;
  file.Read(s);
  EXPECT_EQ(s.driver, kDriverNone);
  EXPECT_EQ(s.outputDevice, kDefaultOutputDeviceName);
  EXPECT_EQ(s.inputDevice, kDefaultInputDeviceName);
  EXPECT_EQ(s.bufferSize, "256");  // only the driver and the devices are reset
  EXPECT_EQ(s.audioSetupMessageState, 2);
  EXPECT_NE(ReadText(file.Path()).find("crashed=4"), std::string::npos);

  // The state is put back to 1 by hand, so the last read shows that a cleared counter causes no
  // new reset.
  s.audioSetupMessageState = 1;
  ASSERT_TRUE(file.Write(s, 20515, false));
  const std::string text = ReadText(file.Path());
  EXPECT_NE(text.find("crashed=0"), std::string::npos);
  EXPECT_NE(text.find("centerPos=0"), std::string::npos);
  AppState again;
  file.Read(again);
  EXPECT_EQ(again.audioSetupMessageState, 1);
}

TEST(AppSettingsFile, NegativeWindowPositionsSurviveAWriteAndARead)
{
  const std::string dir = vtrtest::MakeTempDir("appstate-pos");
  AppSettingsFile file(dir);
  AppState s;
  s.windowLeft = -100;
  s.windowTop = 40;
  s.passThrough = 1;
  s.inputMap[3] = 0;
  ASSERT_TRUE(file.Write(s, 20515, true));
  // The position is stored as an unsigned 32-bit number: 4294967296 - 100 = 4294967196. Reading
  // must turn it back into -100.
  EXPECT_NE(ReadText(file.Path()).find("posL=4294967196"), std::string::npos);
  AppState back;
  file.Read(back);
  EXPECT_EQ(back.windowLeft, -100);
  EXPECT_EQ(back.windowTop, 40);
  EXPECT_EQ(back.passThrough.Get(), 1);
  EXPECT_EQ(back.inputMap[3].Get(), 0);
  // The default is 1, but a file with a stored position must not center the window again.
  EXPECT_EQ(back.centerWindow, 0);
}

TEST(AppSettingsFile, LongNamesAreCutAndCopiesCompareEveryField)
{
  const std::string dir = vtrtest::MakeTempDir("appstate-long");
  WriteText(dir + "/App Settings.ini", "[audio]\nindev=" + std::string(300, 'x') + "\n");
  AppState s;
  AppSettingsFile(dir).Read(s);
  // Names are cut to 255 bytes, so 300 come back as 255.
  EXPECT_EQ(s.inputDevice.size(), 255u);
  AppState copy = s;
  EXPECT_TRUE(copy == s);
  // The last file name counts for the full comparison but not for the audio and MIDI one, whereas
  // a changed input map counts for both.
  copy.lastFileName = "/tmp/a.vtrp";
  EXPECT_FALSE(copy == s);
  EXPECT_TRUE(copy.AudioAndMidiEqual(s));
  copy.inputMap[0] = 5;
  EXPECT_FALSE(copy.AudioAndMidiEqual(s));
}

TEST(AppSettingsFile, KeysReadWhateverTheirCaseAndTheFirstOfRepeatedOnesWins)
{
  struct Case { const char* text; int32_t driver; uint16_t in1; std::string buffer; };
  // Sections of the same name are read as one: in the second case driver=1 from the first wins,
  // yet iovs=128 still comes from the later one. Spaces, a carriage return and quotes around a
  // value are dropped, as in the third case, where in1 is 7 and the later 9 is ignored.
  const Case cases[] = {
    {"[AUDIO]\nDriver=2\nIn1=3\nIOVS=64\n", 2, 3, "64"},
    {"[audio]\ndriver=1\n[gui]\nx=1\n[Audio]\ndriver=2\niovs=128\n", 1, 1, "128"},
    {"[audio]\n  in1 = 7 \r\niovs=\"256\"\nin1=9\n", 0, 7, "256"},
    // Map entries beyond 16 bits are off, not wrapped onto a channel (65537 would be input 1).
    {"[audio]\nin1=65537\n", 0, 0, "512"},
    {"[audio]\nin1=-1\n", 0, 0, "512"},
    {"[audio]\nin1=65535\n", 0, 65535, "512"},
  };
  for (const Case& c : cases)
  {
    const std::string dir = vtrtest::MakeTempDir("appstate-case");
    // The version is added so that driver numbers are not translated; without it driver=2 could be
    // taken for an old number.
    WriteText(dir + "/App Settings.ini", std::string(c.text) + "[gui]\nversion=20515\n");
    AppState s;
    AppSettingsFile(dir).Read(s);
    EXPECT_EQ(s.driver, c.driver) << c.text;
    EXPECT_EQ(s.inputMap[0].Get(), c.in1) << c.text;
    EXPECT_EQ(s.bufferSize, c.buffer) << c.text;
  }
}

TEST(AppSettingsFile, AWriteWithoutAWindowKeepsTheStoredPositionAndDropsUnknownKeys)
{
  const std::string dir = vtrtest::MakeTempDir("appstate-keep");
  WriteText(dir + "/App Settings.ini", "[gui]\nposL=300\nposT=200\nmine=1\n[other]\nx=y\n");
  AppSettingsFile file(dir);
  AppState s;
  // No Read comes first, so Write must fetch the old position from the file itself. The last
  // argument says whether the record's own window position is to be stored; with false the 300 and
  // 200 stay.
  ASSERT_TRUE(file.Write(s, 20515, false));
  const std::string text = ReadText(file.Path());
  EXPECT_NE(text.find("posL=300\n"), std::string::npos) << text;
  EXPECT_NE(text.find("posT=200\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("mine"), std::string::npos) << text;
  EXPECT_EQ(text.find("[other]"), std::string::npos) << text;
  EXPECT_TRUE(file.Problem().empty());
}

// A FIFO or a device node in the file's place, or at the end of its link, belongs to someone
// else: no write replaces it, and the problem is told once (at the first write), not at every
// later one.
TEST(AppSettingsFile, AFifoOrADeviceIsNeverReplacedAndToldOnce)
{
  for (const auto& c : vtrtest::SpecialFileCases())
  {
    SCOPED_TRACE(c.name);
    const std::string dir = vtrtest::MakeTempDir("appstate-special");
    AppSettingsFile file(dir);
    const std::string why = vtrtest::MakeSpecialFile(c.kind, file.Path());
    // A reason is returned when this kind of file cannot be made here. The skip leaves the whole
    // test, so the cases after it do not run either.
    if (!why.empty())
      GTEST_SKIP() << why;
    AppState s;
    // Read still succeeds and gives defaults, although it cannot store the raised counter.
    ASSERT_TRUE(file.Read(s));
    EXPECT_EQ(s.driver, kDriverNone);
    // The text is there before any explicit Write, since Read has already tried to save the
    // counter.
    EXPECT_EQ(file.Problem(), "The settings cannot be saved: \"App Settings.ini\" is not a regular file. It is left "
                              "as it is.");
    // This write fails too and returns false, but adds no second message.
    EXPECT_FALSE(file.Write(s, 2503, false));
    EXPECT_EQ(file.Problem(), "");
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, file.Path()));
  }
}
