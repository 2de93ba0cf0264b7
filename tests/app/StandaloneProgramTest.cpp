// The built program under an Xvfb server and a JACK dummy server of this suite's own: it meters
// a tone fed by a JACK client of the test, saves a project through the File menu (the file
// chooser answered by a stand-in that prints the chosen path), and plays the input through at
// a quarter of its level only with pass-through on. Also: a second start raises the first and
// exits 0; a clean quit clears the crash counter.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "app/AppSettingsModel.h"
#include "app/AudioHost.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(VTR_BINARY_DIR) + "/app/vantrel-loudness-meter-2";
constexpr const char* kJackServer = "vtr-app-tests";
constexpr double kToneAmplitude = 0.0707946;  // -23 dBFS: a stereo 1 kHz tone of -23 LUFS

bool OnPath(const char* program)
{
  const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int displayFdOut = -1)
{
  const pid_t pid = fork();
  if (pid == 0)
  {
    setpgid(0, 0);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
    {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    if (displayFdOut >= 0)
      dup2(displayFdOut, 3);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for pid to end within timeout; its exit status, or -1 (then it is killed).
int WaitFor(pid_t pid, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end)
  {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Capture(const std::string& cmd)
{
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r"))
  {
    char buf[512];
    while (fgets(buf, sizeof buf, p))
      out += buf;
    pclose(p);
  }
  return out;
}

// The test's own JACK client: a stereo tone on two outputs, and two inputs whose peak is kept.
struct ToneClient
{
  jack_client_t* client = nullptr;
  jack_port_t* out[2]{};
  jack_port_t* in[2]{};
  double phase = 0.0;
  double rate = 48000.0;
  std::atomic<float> peak[2];
  std::atomic<bool> playing{true};

  bool Open()
  {
    client = jack_client_open("vtrtone", JackNoStartServer, nullptr);
    if (!client)
      return false;
    rate = jack_get_sample_rate(client);
    out[0] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    out[1] = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    in[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    peak[0] = peak[1] = 0.0f;
    jack_set_process_callback(client, &ToneClient::Process, this);
    return jack_activate(client) == 0;
  }
  ~ToneClient() { Close(); }
  void Close()
  {
    if (client)
      jack_client_close(client);
    client = nullptr;
  }
  static int Process(jack_nframes_t n, void* user)
  {
    auto* self = static_cast<ToneClient*>(user);
    auto* a = static_cast<float*>(jack_port_get_buffer(self->out[0], n));
    auto* b = static_cast<float*>(jack_port_get_buffer(self->out[1], n));
    const double step = 2.0 * M_PI * 1000.0 / self->rate;
    for (jack_nframes_t i = 0; i < n; ++i)
    {
      const float v = self->playing ? static_cast<float>(kToneAmplitude * std::sin(self->phase)) : 0.0f;
      self->phase = std::fmod(self->phase + step, 2.0 * M_PI);
      a[i] = b[i] = v;
    }
    for (int c = 0; c < 2; ++c)
    {
      const auto* x = static_cast<const float*>(jack_port_get_buffer(self->in[c], n));
      float p = self->peak[c].load();
      for (jack_nframes_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
      self->peak[c].store(p);
    }
    return 0;
  }
  void Connect(const char* from, const char* to) { jack_connect(client, from, to); }
  bool HasPort(const char* name) { return jack_port_by_name(client, name) != nullptr; }
};

class StandaloneProgram : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    if (access(kProgram.c_str(), X_OK) != 0)
    {
      sSkip = "the program is not built: " + kProgram;
      return;
    }
    for (const char* tool : {"Xvfb", "jackd", "jack_wait", "jack_bufsize", "xdotool"})
      if (!OnPath(tool))
      {
        sFailure = std::string(tool) + " is missing (scripts/debian-packages.txt installs it)";
        return;
      }
    // CTest runs each test in a process of its own, in parallel: one JACK server name and one
    // program instance at a time, so the processes of this suite take turns (the lock ends with
    // the process).
    const int lock = open((std::string(VTR_BINARY_DIR) + "/standalone-tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0)
      flock(lock, LOCK_EX);
    sDir = vtrtest::MakeTempDir("standalone");
    // One fixed server name: JACK keeps a small registry of server names, and a name of each
    // process's own would fill it ("Too many servers already active").
    setenv("JACK_DEFAULT_SERVER", kJackServer, 1);
    setenv("XDG_RUNTIME_DIR", (sDir).c_str(), 1);
    int fds[2];
    if (pipe(fds) != 0)
      return;
    sXvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp"}, sDir + "/xvfb.log", fds[1]);
    close(fds[1]);
    // The display number ends with a line break once the server accepts connections.
    std::string number;
    char c = 0;
    while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (c != '\n' || number.empty())
    {
      sFailure = "Xvfb did not start";
      return;
    }
    sDisplay = ":" + number;
    setenv("DISPLAY", sDisplay.c_str(), 1);
    sJack = Spawn({"jackd", "-r", "-d", "dummy", "-r", "48000", "-p", "512"}, sDir + "/jackd.log");
    if (std::system("jack_wait -w -t 30 >/dev/null 2>&1") != 0)
      sFailure = "the JACK dummy server did not start";
    // The file chooser's stand-in: prints the path the test chose.
    const std::string bin = sDir + "/bin";
    mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\ncat \"$VTR_TEST_CHOICE_FILE\"\n";
    chmod((bin + "/zenity").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  }

  static void TearDownTestSuite()
  {
    if (sJack > 0)
    {
      kill(sJack, SIGTERM);
      WaitFor(sJack, 5000ms);
    }
    if (sXvfb > 0)
    {
      kill(sXvfb, SIGTERM);
      WaitFor(sXvfb, 5000ms);
    }
  }

  void SetUp() override
  {
    if (!sSkip.empty())
      GTEST_SKIP() << sSkip;
    ASSERT_TRUE(sFailure.empty()) << sFailure;
    mHome = vtrtest::MakeTempDir("standalone-home");
    setenv("XDG_DATA_HOME", mHome.c_str(), 1);
    mProduct = mHome + "/Vantrel/Vantrel Loudness Meter 2";
    setenv("VTR_TEST_CHOICE_FILE", (mHome + "/choice").c_str(), 1);
    std::system(("mkdir -p '" + mProduct + "'").c_str());
  }

  void WriteSettings(int driver, int passThrough, int crashed = 0, const std::string& extra = "")
  {
    std::ofstream(mProduct + "/App Settings.ini")
      << "[audio]\ndriver=" << driver << "\npassaudio=" << passThrough << "\n" << extra
      << "[gui]\nversion=20515\naudioSetupMessageShown=1\n[app]\ncrashed=" << crashed << "\n";
  }

  // Starts the program and feeds the tone to its inputs, its outputs to the tone client's
  // inputs; false when its ports did not appear.
  bool StartWithTone(ToneClient& tone, pid_t& app, const std::string& log)
  {
    if (!tone.Open())
      return false;
    app = StartProgram(log);
    bool ports = false;
    for (int i = 0; i < 100 && !ports; ++i, std::this_thread::sleep_for(50ms))
      ports = tone.HasPort("RtApiJack:inport 1") && tone.HasPort("RtApiJack:outport 1");
    if (!ports)
      return false;
    ConnectTone(tone);
    return true;
  }

  static void ConnectTone(ToneClient& tone)
  {
    tone.Connect("vtrtone:out_1", "RtApiJack:inport 0");
    tone.Connect("vtrtone:out_2", "RtApiJack:inport 1");
    tone.Connect("RtApiJack:outport 0", "vtrtone:in_1");
    tone.Connect("RtApiJack:outport 1", "vtrtone:in_2");
  }

  // Saves a project through the File menu and quits; the meter state loaded from it.
  void SaveAndQuit(const std::string& window, pid_t app, const std::string& project, const std::string& log)
  {
    std::ofstream(mHome + "/choice") << project << "\n";
    FileMenu(window, 1);
    for (int i = 0; i < 100 && access(project.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    FileMenu(window, 6);
    EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/" + log);
  }

  pid_t StartProgram(const std::string& log) { return Spawn({kProgram}, mHome + "/" + log); }

  // The main window's id, waiting for it to be mapped.
  std::string WaitForWindow()
  {
    for (int i = 0; i < 100; ++i)
    {
      const std::string id = Capture("xdotool search --name '^Vantrel Loudness Meter 2$' 2>/dev/null | head -1");
      if (!id.empty())
        return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(50ms);
    }
    return std::string();
  }

  void Click(const std::string& window, int x, int y)
  {
    Capture("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " click 1 >/dev/null 2>&1");
    std::this_thread::sleep_for(300ms);
  }

  // File menu rows at the window's scale 1: the File title at (48, 15, 88, 35), its list from
  // 35 with rows 24 high from 39, separators 9.
  void FileMenu(const std::string& window, int row)
  {
    static const int kRowTop[] = {39, 63, 87, 120, 144, 177, 210};  // Open, Save, Save As, Analyze, Normalize, App Settings, Quit
    Click(window, 68, 25);
    Click(window, 110, kRowTop[row] + 12);
  }

  static inline std::string sSkip, sFailure, sDir, sDisplay;
  static inline pid_t sXvfb = -1, sJack = -1;
  std::string mHome, mProduct;
};

TEST_F(StandaloneProgram, MetersAToneOverJackAndSavesItInAProjectFile)
{
  WriteSettings(2, 0);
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
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
  tone.Close();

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
  // The window opens at the design size and takes the GUI's restored size right after.
  std::string seen;
  for (int i = 0; i < 60 && seen != "1050x630"; ++i, std::this_thread::sleep_for(50ms))
    seen = geometry();
  ASSERT_EQ(seen, "1050x630");
  std::system("echo 'Xft.dpi: 144' | xrdb -merge");
  for (int i = 0; i < 120 && seen != "1575x945"; ++i, std::this_thread::sleep_for(50ms))
    seen = geometry();
  EXPECT_EQ(seen, "1575x945");
  std::system("echo 'Xft.dpi: 96' | xrdb -merge");
  for (int i = 0; i < 120 && seen != "1050x630"; ++i, std::this_thread::sleep_for(50ms))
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
  EXPECT_NE(ReadText(mHome + "/about.log").find("Vantrel Loudness Meter 2: V2.5.15 - BUILD: SEP 25 2026\n\n"),
            std::string::npos)
    << ReadText(mHome + "/about.log");
}

TEST_F(StandaloneProgram, ASecondStartRaisesTheFirstAndExitsWithZero)
{
  WriteSettings(0, 0);
  const pid_t first = StartProgram("first.log");
  ASSERT_FALSE(WaitForWindow().empty());
  const pid_t second = StartProgram("second.log");
  EXPECT_EQ(WaitFor(second, 10000ms), 0);
  kill(first, SIGKILL);  // an unclean end: the counter stays raised
  WaitFor(first, 5000ms);
  EXPECT_NE(ReadText(mProduct + "/App Settings.ini").find("crashed=1"), std::string::npos);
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
