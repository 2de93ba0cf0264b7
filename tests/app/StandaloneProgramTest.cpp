// The built program under an Xvfb server and a JACK dummy server of this suite's own: it meters
// a tone fed by a JACK client of the test, saves a project through the File menu (the file
// chooser answered by a stand-in that prints the chosen path), and plays the input through at
// a quarter of its level only with pass-through on. Also: a second start raises the first and
// exits 0; a clean quit clears the crash counter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettingsModel.h"
#include "app/AudioHost.h"
#include "tests/app/StandaloneFixture.h"
#include "tests/app/X11WindowState.h"

namespace {

using namespace vtrapptest;

class StandaloneProgram : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(true, {"Xvfb", "jackd", "jack_wait", "jack_bufsize", "xdotool"}); }
};

// Waits up to about 15 s for the window to have the size; the size it has then.
std::string WaitForSize(const std::string& window, const std::string& size)
{
  std::string seen;
  for (int i = 0; i < 300 && seen != size; ++i, std::this_thread::sleep_for(50ms))
    seen = WindowGeometry(window).Size();
  return seen;
}

// A drag with the left button from (x1, y1) to (x2, y2) in the window's coordinates, in steps.
void Drag(const std::string& window, int x1, int y1, int x2, int y2)
{
  const std::string w = "xdotool mousemove --window " + window + " ";
  Capture(w + std::to_string(x1) + " " + std::to_string(y1) + " mousedown 1");
  for (int step = 1; step <= 4; ++step)
  {
    std::this_thread::sleep_for(100ms);
    Capture(w + std::to_string(x1 + (x2 - x1) * step / 4) + " " + std::to_string(y1 + (y2 - y1) * step / 4));
  }
  // The pointer settles where the drag ends: a pixel back and onto the end again before the
  // release. (In full test runs on a loaded machine the last step was now and then not followed.)
  std::this_thread::sleep_for(200ms);
  Capture(w + std::to_string(x2 - 1) + " " + std::to_string(y2 - 1));
  std::this_thread::sleep_for(100ms);
  Capture(w + std::to_string(x2) + " " + std::to_string(y2));
  std::this_thread::sleep_for(200ms);
  Capture("xdotool mouseup 1");
  std::this_thread::sleep_for(300ms);
}


TEST_F(StandaloneProgram, MetersAToneOverJackAndSavesItInAProjectFile)
{
  WriteSettings(2, 0);
  // What the suite's JACK server has said before this test (it logs every xrun of its clients).
  const std::string jackLog = sDir + "/jackd.log";
  const size_t jackSaid = ReadText(jackLog).size();
  ToneClient tone;
  ASSERT_TRUE(tone.Open());
  const pid_t app = StartProgram("app.log");
  bool ports = false;
  for (int i = 0; i < 100 && !ports; ++i, std::this_thread::sleep_for(50ms))
    ports = tone.HasPort("RtApiJack:inport 1") && tone.HasPort("RtApiJack:outport 1");
  ASSERT_TRUE(ports) << ReadText(mHome + "/app.log");
  tone.Connect("vtrtone:out_1", "RtApiJack:inport 0");
  tone.Connect("vtrtone:out_2", "RtApiJack:inport 1");
  tone.Connect("RtApiJack:outport 0", "vtrtone:in_1");
  tone.Connect("RtApiJack:outport 1", "vtrtone:in_2");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(tone.peak[0].load(), 0.0f) << "pass-through off: the outputs stay silent";

  const std::string project = mHome + "/tone.vtrp";
  std::ofstream(mHome + "/choice") << project << "\n";
  FileMenu(window, 1);
  for (int i = 0; i < 100 && access(project.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(50ms);

  // A file analysis through FILES -> CONTINUE holds the stream while it runs; neither that
  // nor the quit after it is an underflow of the stream. (A machine too busy to run the JACK
  // cycles in time makes real ones, which the server logs: then the lines are right.)
  const std::string song = mHome + "/song.wav";
  WriteToneWav(song, 48000, 30.0, -3.0);
  std::ofstream(mHome + "/choice") << song << "\n";
  Click(window, 545, 373);  // the update question, should it be up: NO
  std::this_thread::sleep_for(1500ms);
  Click(window, 917, 25);   // FILES
  std::this_thread::sleep_for(700ms);
  Click(window, 814, 130);  // the first row's chooser
  std::this_thread::sleep_for(1s);
  Click(window, 760, 519);  // CONTINUE
  std::this_thread::sleep_for(6s);
  const std::string analysed = mHome + "/analysed.vtrp";
  EXPECT_TRUE(SaveProject(window, analysed, true));
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
  tone.Close();
  const std::string serverSaid = ReadText(jackLog).substr(std::min(jackSaid, ReadText(jackLog).size()));
  if (serverSaid.find("XRun") == std::string::npos)
    EXPECT_EQ(ReadText(mHome + "/app.log").find("Stream underflow detected!"), std::string::npos)
        << ReadText(mHome + "/app.log");
  EXPECT_NEAR(IntegratedLoudnessOf(analysed), -26.0, 0.1) << "the file was analysed";

  const std::string bytes = ReadText(project);
  ASSERT_FALSE(bytes.empty()) << "no project file was saved";
  StateChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  Vantrel_Loudness_Meter meter;
  ASSERT_GE(meter.LoadState(chunk, 0), 0);
  EXPECT_NEAR(meter.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
  EXPECT_NE(ReadText(mProduct + "/App Settings.ini").find("crashed=0"), std::string::npos);
}

TEST_F(StandaloneProgram, PassThroughPlaysTheInputAtAQuarterOfItsLevel)
{
  WriteSettings(2, 1);
  ToneClient tone;
  ASSERT_TRUE(tone.Open());
  const pid_t app = StartProgram("pass.log");
  bool ports = false;
  for (int i = 0; i < 100 && !ports; ++i, std::this_thread::sleep_for(50ms))
    ports = tone.HasPort("RtApiJack:inport 1") && tone.HasPort("RtApiJack:outport 1");
  ASSERT_TRUE(ports);
  tone.Connect("vtrtone:out_1", "RtApiJack:inport 0");
  tone.Connect("vtrtone:out_2", "RtApiJack:inport 1");
  tone.Connect("RtApiJack:outport 0", "vtrtone:in_1");
  tone.Connect("RtApiJack:outport 1", "vtrtone:in_2");
  std::this_thread::sleep_for(2s);
  EXPECT_NEAR(tone.peak[0].load(), kToneAmplitude * 0.25, 0.002);
  EXPECT_NEAR(tone.peak[1].load(), kToneAmplitude * 0.25, 0.002);
  // The end of a session (SIGTERM) closes the program cleanly.
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 5000ms), 0);
  EXPECT_NE(ReadText(mProduct + "/App Settings.ini").find("crashed=0"), std::string::npos);
  tone.Close();
}

TEST_F(StandaloneProgram, EveryJackPeriodIsMeteredAndOutputsTheMeterDoesNotWriteStaySilent)
{
  // Device output 2 has no meter channel; pass-through on plays input 1 on output 1.
  WriteSettings(2, 1, 0, "out2=0\n");
  ToneClient tone;
  pid_t app = -1;
  ASSERT_TRUE(StartWithTone(tone, app, "periods.log"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1200ms);
  for (int period : {256, 1024, 64, 2048, 512})
  {
    ASSERT_EQ(std::system(("jack_bufsize " + std::to_string(period) + " >/dev/null 2>&1").c_str()), 0);
    // A new period reopens the stream with new ports (then 51 silent callbacks): connect the
    // new ports and wait until the output plays.
    tone.peak[0] = 0.0f;
    for (int i = 0; i < 80 && tone.peak[0].load() == 0.0f; ++i)
    {
      ConnectTone(tone);
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
    tone.peak[0] = 0.0f;
    tone.peak[1] = 0.0f;
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(tone.peak[0].load(), kToneAmplitude * 0.25, 0.002) << "period " << period;
    EXPECT_EQ(tone.peak[1].load(), 0.0f) << "period " << period;
  }
  const std::string project = mHome + "/periods.vtrp";
  SaveAndQuit(window, app, project, "periods.log");
  tone.Close();
  const std::string bytes = ReadText(project);
  ASSERT_FALSE(bytes.empty());
  StateChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  Vantrel_Loudness_Meter meter;
  ASSERT_GE(meter.LoadState(chunk, 0), 0);
  EXPECT_NEAR(meter.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
}

TEST_F(StandaloneProgram, ThreeUncleanEndsResetTheAudioSettingsAndACleanQuitClearsTheCounter)
{
  WriteSettings(2, 0, 3);
  const pid_t app = StartProgram("crash.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(500ms);
  EXPECT_NE(ReadText(mHome + "/crash.log").find("WARNING: The application detected a crash in previous runs.\n"
                                                "The audio device settings have now been reset."),
            std::string::npos);
  EXPECT_EQ(Capture("jack_lsp 2>/dev/null | grep -c '^RtApiJack:'"), "0\n") << "no device is opened";
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
  const std::string ini = ReadText(mProduct + "/App Settings.ini");
  EXPECT_NE(ini.find("crashed=0"), std::string::npos);
  EXPECT_NE(ini.find("driver=0"), std::string::npos);
  EXPECT_NE(ini.find("audioSetupMessageShown=1"), std::string::npos);
}

TEST_F(StandaloneProgram, TheAppSettingsDialogSwitchesPassThroughOnAndOkStoresIt)
{
  WriteSettings(2, 0);
  ToneClient tone;
  pid_t app = -1;
  ASSERT_TRUE(StartWithTone(tone, app, "dialog.log"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(tone.peak[0].load(), 0.0f);
  FileMenu(window, 5);       // App Settings
  Click(window, 128, 306);   // Audio Pass-Through
  Click(window, 792, 568);   // OK: the record differs from the opened one, so the device reopens
  tone.peak[0] = 0.0f;
  for (int i = 0; i < 60 && tone.peak[0].load() == 0.0f; ++i)
  {
    ConnectTone(tone);
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(200ms);
  tone.peak[0] = 0.0f;
  std::this_thread::sleep_for(400ms);
  EXPECT_NEAR(tone.peak[0].load(), kToneAmplitude * 0.25, 0.002) << "pass-through plays at a quarter";
  EXPECT_NE(ReadText(mProduct + "/App Settings.ini").find("passaudio=1"), std::string::npos) << "OK writes the file";
  kill(app, SIGKILL);
  WaitFor(app, 5000ms);
}

TEST_F(StandaloneProgram, JackChosenInTheAppSettingsDialogOpensOnOk)
{
  WriteSettings(0, 0);
  const pid_t app = StartProgram("choose.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  FileMenu(window, 5);      // App Settings
  Click(window, 300, 110);  // the driver list
  Click(window, 300, 174);  // "JACK", third row: listed, not opened yet
  EXPECT_EQ(Capture("jack_lsp 2>/dev/null | grep -c '^RtApiJack:'"), "0\n");
  Click(window, 792, 568);  // OK
  std::string ports;
  for (int i = 0; i < 60 && ports != "4\n"; ++i, std::this_thread::sleep_for(50ms))
    ports = Capture("jack_lsp 2>/dev/null | grep -c '^RtApiJack:'");
  EXPECT_EQ(ports, "4\n") << "two inputs and two outputs of the JACK device";
  const std::string ini = ReadText(mProduct + "/App Settings.ini");
  EXPECT_NE(ini.find("driver=2"), std::string::npos);
  EXPECT_NE(ini.find("in3=0"), std::string::npos) << "channels beyond the device's two are off";
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

// The dialog's lists and commands against the audio host on the suite's JACK server, in this
// process (no meter: the stream runs without one).
TEST_F(StandaloneProgram, TheDialogListsTheJackDeviceAndCancelRestoresWhatItCompares)
{
  AppState state;
  state.driver = kDriverJack;
  std::vector<std::string> messages;
  AudioHost host(state, [&](const std::string& t, const std::string& c) { messages.push_back(c + ": " + t); });
  ASSERT_TRUE(host.CreateAudioApi());
  host.ProbeAudioDevices();
  ASSERT_TRUE(host.OpenAudioFromState()) << (messages.empty() ? "" : messages[0]);
  int writes = 0;
  AppSettingsModel model(state, host, [&] { ++writes; });
  model.Open();
  using M = AppSettingsModel;
  EXPECT_EQ(model.List(M::kDriverList).Text(), "JACK");
  EXPECT_FALSE(model.List(M::kInputList).enabled) << "one device for input and output";
  EXPECT_EQ(model.List(M::kInputList).Text(), model.List(M::kOutputList).Text());
  const SettingsList& first = model.List(M::kFirstChannelList);
  ASSERT_EQ(first.items.size(), 3u);
  EXPECT_EQ(first.items[0], "off");
  EXPECT_EQ(first.items[1].rfind("Input 1 - ", 0), 0u);
  EXPECT_EQ(state.inputMap[2].Get(), 0) << "an entry beyond the device's inputs becomes off";
  EXPECT_EQ(model.List(M::kBufferList).Text(), "512");

  // Apply without a change keeps the stream: its callbacks keep counting. (The first Apply
  // opens the device again: the refresh turned the entries beyond two inputs off.)
  model.Apply();
  std::this_thread::sleep_for(200ms);
  const uint32_t before = host.Callback().CallbackCount();
  model.Apply();
  std::this_thread::sleep_for(100ms);
  EXPECT_GT(host.Callback().CallbackCount(), before);

  // Cancel after pass-through alone keeps it; after a buffer change restores and reopens.
  model.SetPassThrough(true);
  model.Cancel();
  EXPECT_EQ(state.passThrough.Get(), 1);
  model.Open();
  const int item256 = 2;
  model.Select(M::kBufferList, item256);
  EXPECT_EQ(state.bufferSize, "256");
  model.Cancel();
  EXPECT_EQ(state.bufferSize, "512");
  EXPECT_EQ(host.AppliedState().bufferSize, "512");
  EXPECT_TRUE(host.IsStreamRunning());

  // Driver "None": no audio, every device control off and empty.
  model.Open();
  model.Select(M::kDriverList, kDriverNone);
  EXPECT_FALSE(host.HasAudio());
  for (int id = M::kInputList; id < M::kListCount; ++id)
  {
    EXPECT_FALSE(model.List(id).enabled) << id;
    EXPECT_TRUE(model.List(id).items.empty()) << id;
  }
  model.Ok();
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(messages.empty()) << messages[0];
}

TEST_F(StandaloneProgram, ANewScreenScaleResizesTheWindowToTheGuiAtThatScale)
{
  if (!OnPath("xrdb"))
    FAIL() << "xrdb is missing (scripts/debian-packages.txt installs it)";
  WriteSettings(0, 0);
  const pid_t app = StartProgram("scale.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const auto geometry = [&] {
    const std::string g = Capture("xdotool getwindowgeometry " + window + " | grep Geometry");
    return g.substr(g.find(':') + 2, g.find('\n') - g.find(':') - 2);
  };
  // The window opens at the design size and takes the GUI's restored size right after. (Each
  // wait ends as soon as the size is seen; the limits leave room for a machine busy with
  // other suites.)
  std::string seen;
  for (int i = 0; i < 200 && seen != "1050x630"; ++i, std::this_thread::sleep_for(50ms))
    seen = geometry();
  ASSERT_EQ(seen, "1050x630");
  std::system("echo 'Xft.dpi: 144' | xrdb -merge");
  for (int i = 0; i < 300 && seen != "1575x945"; ++i, std::this_thread::sleep_for(50ms))
    seen = geometry();
  EXPECT_EQ(seen, "1575x945");
  std::system("echo 'Xft.dpi: 96' | xrdb -merge");
  for (int i = 0; i < 300 && seen != "1050x630"; ++i, std::this_thread::sleep_for(50ms))
    seen = geometry();
  EXPECT_EQ(seen, "1050x630");
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

TEST_F(StandaloneProgram, TheAboutBoxNamesTheVersionAndTheBuildDate)
{
  WriteSettings(0, 0);
  const pid_t app = StartProgram("about.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  Click(window, 110, 25);  // Help
  Click(window, 130, 51);  // About
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
  // The box shows in the window; the log gets its text once.
  const std::string log = ReadText(mHome + "/about.log");
  const std::string line = "Vantrel Loudness Meter 2: V2.5.15 - BUILD: SEP 25 2026\n\n";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(StandaloneProgram, AFirstStartOnA192DpiScreenOpensAtTwiceTheSizeDrawnAtScale2)
{
  if (!OnPath("xrdb") || !OnPath("import"))
    FAIL() << "xrdb or import is missing (scripts/debian-packages.txt installs them)";
  HeldDisplay held;  // keeps the resources in the server until the program connects
  ASSERT_TRUE(held.Open());
  ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -nocpp -merge"), 0);
  WriteSettings(0, 0);
  const pid_t app = StartProgram("dpi.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(WaitForSize(window, "2100x1260"), "2100x1260");
  std::this_thread::sleep_for(1500ms);
  // Drawn at scale 2: the bottom bar (logical 555..605) reaches across the whole window.
  const Geometry g = WindowGeometry(window);
  const std::string shot = mHome + "/dpi.png";
  Capture("import -window root '" + shot + "'");
  const std::string left = PixelOf(shot, g.x + 100, g.y + 2 * 560), right = PixelOf(shot, g.x + 2 * 1040, g.y + 2 * 560);
  EXPECT_EQ(left, right);
  EXPECT_NE(left, PixelOf(shot, g.x + 100, g.y + 2 * 540)) << "no bar at logical 560";
  std::system("echo 'Xft.dpi: 96' | xrdb -nocpp -merge");
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

TEST_F(StandaloneProgram, BothEdgesResizeTheWindowAndAMaximisedWindowHasNoCorner)
{
  WriteSettings(0, 0);
  const pid_t app = StartProgram("edges.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(WaitForSize(window, "1050x630"), "1050x630");
  std::this_thread::sleep_for(500ms);
  // In the window's coordinates: (from, to) of a drag and the size it gives (the dragged edges
  // follow the pointer).
  struct Case
  {
    const char* what;
    int x1, y1, x2, y2;
    const char* size;
  };
  const Case edges[] = {
    {"right edge", 1048, 300, 1148, 300, "1148x630"},
    {"bottom edge", 500, 628, 500, 728, "1148x728"},
    {"corner", 1140, 720, 1092, 672, "1092x672"},
  };
  for (const Case& c : edges)
  {
    Drag(window, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(WaitForSize(window, c.size), c.size) << c.what;
  }

  // Maximised (as a window manager does it): the corner is gone, a drag there changes nothing.
  ASSERT_TRUE(SetWindowMaximizedState(window, true, 1600, 900));
  ASSERT_EQ(WaitForSize(window, "1600x900"), "1600x900");
  std::this_thread::sleep_for(1000ms);
  Drag(window, 1592, 892, 1300, 700);
  Drag(window, 1598, 400, 1300, 400);
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(WindowGeometry(window).Size(), "1600x900");

  // Restored, the corner resizes again.
  ASSERT_TRUE(SetWindowMaximizedState(window, false, 1200, 700));
  ASSERT_EQ(WaitForSize(window, "1200x700"), "1200x700");
  std::this_thread::sleep_for(1000ms);
  Drag(window, 1192, 692, 1142, 672);
  EXPECT_EQ(WaitForSize(window, "1142x672"), "1142x672");
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

TEST_F(StandaloneProgram, TheFirstChooserOfAnEmptyRecordStartsInTheDocumentsFolder)
{
  const std::string documents = std::string(std::getenv("HOME")) + "/Documents";
  mkdir(documents.c_str(), 0755);
  WriteSettings(0, 0);
  const pid_t app = StartProgram("documents.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(SaveProject(window, mHome + "/first.vtrp"));
  EXPECT_NE(ReadText(mHome + "/choice.args").find("--filename=" + documents + "/"), std::string::npos)
    << ReadText(mHome + "/choice.args");
  // The next one starts where the first ended.
  ASSERT_TRUE(SaveProject(window, mHome + "/second.vtrp"));
  EXPECT_NE(ReadText(mHome + "/choice.args").find("--filename=" + mHome + "/first.vtrp"), std::string::npos)
    << ReadText(mHome + "/choice.args");
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

TEST_F(StandaloneProgram, TheTooltipBarEmptiesWhenThePointerLeavesTheWindow)
{
  WriteSettings(0, 0);
  const pid_t app = StartProgram("tooltip.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  Click(window, 546, 373);  // NO to the update question of a first start
  const Geometry g = WindowGeometry(window);
  const std::string shot = mHome + "/tooltip.png";
  // The text of the bar (below its top line), with the pointer on a button and then outside.
  const auto barText = [&] {
    Capture("import -window root '" + shot + "'");
    return BrightestIn(shot, g.x + 5, g.y + 608, 700, 20);
  };
  Capture("xdotool mousemove --window " + window + " 105 524 sleep 0.2 mousemove --window " + window + " 106 525");
  std::this_thread::sleep_for(1000ms);
  EXPECT_GT(barText(), 0.6) << "no tooltip shown";
  Capture("xdotool mousemove 2 2");
  std::this_thread::sleep_for(1000ms);
  EXPECT_LT(barText(), 0.3) << "the tooltip stayed";
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
}

// MIDI opens over the API of the audio driver: JACK with JACK, the ALSA sequencer with the
// others, whose absence is said once in words and never in the libraries' error lines.
TEST_F(StandaloneProgram, MidiOpensOverTheDriversApiAndAMissingSequencerIsSaidOnce)
{
  const bool sequencer = access("/dev/snd/seq", R_OK | W_OK) == 0;
  const std::string sentence = "MIDI: this computer has no ALSA sequencer";
  for (const int driver : {0, 2})
  {
    WriteSettings(driver, 0);
    const std::string logName = "midi" + std::to_string(driver) + ".log";
    const pid_t app = StartProgram(logName);
    ASSERT_FALSE(WaitForWindow().empty());
    std::this_thread::sleep_for(1000ms);
    kill(app, SIGTERM);
    EXPECT_EQ(WaitFor(app, 10000ms), 0);
    const std::string log = ReadText(mHome + "/" + logName);
    for (const char* noise : {"ALSA lib", "MidiInAlsa", "MidiOutAlsa", "MidiInJack", "MidiOutJack"})
      EXPECT_EQ(log.find(noise), std::string::npos) << "driver " << driver << ":\n" << log;
    const size_t said = log.find(sentence);
    EXPECT_EQ(said != std::string::npos, driver != 2 && !sequencer) << "driver " << driver << ":\n" << log;
    if (said != std::string::npos)
    {
      EXPECT_EQ(log.find(sentence, said + 1), std::string::npos) << log;
    }
  }
}

// The VIEW panel opens over the top bar's left end: the menu titles go under it and come back
// when it closes.
TEST_F(StandaloneProgram, TheMenuTitlesGoUnderTheViewPanel)
{
  WriteSettings(0, 0);
  const pid_t app = StartProgram("view.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  Click(window, 546, 373);  // NO to the update question of a first start
  const Geometry g = WindowGeometry(window);
  const std::string shot = mHome + "/view.png";
  // The File title's dark pill, left of its text.
  const auto pill = [&] {
    Capture("import -window root '" + shot + "'");
    return PixelOf(shot, g.x + 53, g.y + 25);
  };
  const std::string dark = "srgb(36,39,45)";
  EXPECT_EQ(pill(), dark);
  Click(window, 25, 24);  // the view button
  std::this_thread::sleep_for(1000ms);
  EXPECT_NE(pill(), dark) << "the titles show on the open panel";
  Click(window, 160, 25);  // the panel's close cross
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(pill(), dark) << "the titles did not come back";
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << "the menu does not work after the panel closed";
}

TEST_F(StandaloneProgram, ASecondStartRaisesTheFirstAndExitsWithZero)
{
  WriteSettings(0, 0);
  const pid_t first = StartProgram("first.log");
  ASSERT_FALSE(WaitForWindow().empty());
  const pid_t second = StartProgram("second.log");
  // A loaded machine may take a while to start the second program; it ends once it has raised the first.
  EXPECT_EQ(WaitFor(second, 30000ms), 0);
  kill(first, SIGKILL);  // an unclean end: the counter stays raised
  WaitFor(first, 5000ms);
  EXPECT_NE(ReadText(mProduct + "/App Settings.ini").find("crashed=1"), std::string::npos);
}

// Xvfb offers only a software OpenGL renderer: the program draws with the image surface, and
// the driver's threads must not stay in it (they held about 250 MB and 15 idle threads).
TEST_F(StandaloneProgram, WithASoftwareRendererNoDriverThreadStaysInTheProgram)
{
  WriteSettings(2, 0);
  ToneClient tone;
  pid_t app = -1;
  ASSERT_TRUE(StartWithTone(tone, app, "app.log")) << ReadText(mHome + "/app.log");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const std::string task = "/proc/" + std::to_string(app) + "/task";
  const std::string threads = Capture("cat " + task + "/*/comm");
  EXPECT_NE(threads.find("vantrel"), std::string::npos) << "the program's threads are not readable";
  EXPECT_EQ(threads.find("llvmpipe"), std::string::npos) << threads;
  // A chooser started from the window still works (it is spawned, not forked).
  const std::string project = mHome + "/spawned.vtrp";
  EXPECT_TRUE(SaveProject(window, project));
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
  tone.Close();
}

TEST_F(StandaloneProgram, WithoutADisplayTheProgramEndsWithAnError)
{
  const std::string display = sDisplay;
  setenv("DISPLAY", ":987", 1);
  const pid_t app = StartProgram("nodisplay.log");
  const int status = WaitFor(app, 10000ms);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(status, 1);
  EXPECT_NE(ReadText(mHome + "/nodisplay.log").find("cannot open the X display"), std::string::npos);
}

}  // namespace
