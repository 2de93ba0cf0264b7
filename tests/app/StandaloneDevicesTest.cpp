// The built program on the audio systems other than a steady JACK server: PulseAudio (measuring
// what the computer plays, the default output's monitor), ALSA's default device routed to
// PulseAudio, device changes while it runs (PulseAudio sinks loaded, chosen and unloaded; the
// JACK server stopped and started again), and MIDI input over JACK.
//
// Each PulseAudio test runs a private daemon of its own (socket, runtime folder and home in the
// test's temp folder, a null sink as the default output), so these tests run in parallel; the
// JACK ones take turns through the lock of the JACK suites.
#include <gtest/gtest.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppState.h"
#include "app/AudioHost.h"
#include "meter/core/ParameterTable.h"
#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;

// A private PulseAudio daemon: null sink "vtrsink" (48 kHz, float) as the default output.
class PulseAudioDaemon
{
public:
  ~PulseAudioDaemon() { Stop(mPid); }

  // Starts it under dir; the program and the pa* tools started afterwards reach it through
  // PULSE_SERVER. False when it does not answer within 10 s.
  bool Start(const std::string& dir)
  {
    const std::string runtime = dir + "/pulse";
    mkdir(runtime.c_str(), 0700);
    mSocket = runtime + "/native";
    setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + mSocket).c_str(), 1);
    // Root (as in CI) runs it in user mode too: no --system, nothing shared outside dir.
    mPid = Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                  "--disallow-exit", "--log-target=stderr",
                  "--load=module-null-sink sink_name=vtrsink rate=48000 channels=2 format=float32le "
                  "sink_properties=device.description=Speakers",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + mSocket},
                 dir + "/pulseaudio.log");
    return WaitUntil([] { return std::system("pactl info >/dev/null 2>&1") == 0; }, 10000ms, 100ms);
  }

  static std::string Pactl(const std::string& args) { return Capture("pactl " + args + " 2>&1"); }


  // The names of the sources that record streams read from, one per line ("" when none
  // records).
  static std::string RecordingSources()
  {
    return Capture("pactl list short source-outputs 2>/dev/null | cut -f2 | while read i; do "
                   "pactl list short sources | awk -v i=$i '$1 == i { print $2 }'; done");
  }

  // Loads a null sink (48 kHz, float samples, at 0 dB) with a description of one word, which
  // the program's device list shows; the module's index.
  static std::string LoadSink(const std::string& name, const std::string& description)
  {
    std::string module = Pactl("load-module module-null-sink sink_name=" + name +
                               " rate=48000 channels=2 format=float32le sink_properties=device.description=" + description);
    module = module.substr(0, module.find('\n'));
    Pactl("set-sink-volume " + name + " 100%");
    return module;
  }

private:
  pid_t mPid = -1;
  std::string mSocket;
};

// A tone played into a sink at 100 % (0 dB) while the object lives. The meter hears it from
// before it starts measuring until after the project is saved: no edge of the tone falls into
// the measurement, so its integrated loudness is the tone's.
class Player
{
public:
  Player(const std::string& wav, const std::string& sink, const std::string& log)
    : mPid(Spawn({"paplay", "--volume=65536", "--device=" + sink, wav}, log))
  {
    WaitUntil([&] { return Capture("pactl list short sink-inputs 2>/dev/null").find("protocol-native") != std::string::npos; }, 3000ms);
  }
  ~Player() { Stop(); }
  void Stop() { vtrapptest::Stop(mPid); }

private:
  pid_t mPid;
};

class StandalonePulse : public StandaloneFixture
{
protected:
  // How often the program's log says it reopened the audio.
  size_t Reopenings(const std::string& log)
  {
    const std::string text = ReadText(mHome + "/" + log);
    size_t n = 0;
    for (size_t at = text.find(kAudioReopenedLine); at != std::string::npos; at = text.find(kAudioReopenedLine, at + 1))
      ++n;
    return n;
  }

  static void SetUpTestSuite()
  {
    StartServers(false, {"Xvfb", "xdotool"});
    // A server name of no server keeps the program off the JACK suites' server, which those
    // tests stop and start.
    setenv("JACK_DEFAULT_SERVER", "vtr-app-tests-none", 1);
    if (sSkip.empty() && sFailure.empty())
      for (const char* tool : {"pulseaudio", "pactl", "paplay"})
        if (!OnPath(tool))
          sSkip = std::string(tool) + " is not installed (scripts/debian-packages.txt installs it)";
  }

  void SetUp() override
  {
    StandaloneFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(mPulse.Start(mHome)) << ReadText(mHome + "/pulseaudio.log");
    PulseAudioDaemon::Pactl("set-sink-volume vtrsink 100%");
    ASSERT_NE(PulseAudioDaemon::Pactl("get-sink-volume vtrsink").find("/ 100% / 0.00 dB"), std::string::npos)
      << "the monitor carries the tone unchanged only at 0 dB";
    mTone = mHome + "/tone.wav";
    WriteToneWav(mTone, 48000, 40.0);
  }

  // Starts the program and waits until its window shows and its record stream runs.
  pid_t StartAndWaitForRecording(const std::string& log, std::string& window)
  {
    pid_t app = StartProgram(log);
    window = WaitForWindow(&app);
    if (window.empty() && app < 0)
    {
      // Seen only in full parallel test runs: the program ended at once with "the main window
      // cannot be created". One more start; what the first one and the X server said goes to
      // the test's output.
      std::cout << "the first start ended without a window:\n" << ReadText(mHome + "/" + log)
                << "\n-- the X server's log --\n" << ReadText(sDir + "/xvfb.log") << std::endl;
      app = StartProgram(log);
      window = WaitForWindow(&app);
    }
    WaitUntil([] { return !PulseAudioDaemon::RecordingSources().empty(); }, 5000ms);
    // The first 51 callbacks after the stream opens are not metered.
    std::this_thread::sleep_for(1000ms);
    return app;
  }

  PulseAudioDaemon mPulse;
  std::string mTone;
};

// A device name longer than its row stays inside it, closed and open: the gap between the
// channel lists' two columns (right of "Input 1" at 722..736) keeps the panel's colour.
TEST_F(StandalonePulse, ALongDeviceNameStaysInsideItsRowInTheAppSettings)
{
  const std::string module = PulseAudioDaemon::LoadSink("vtrlong", "Built-in_Audio_Analog_Stereo_Output_Device");
  PulseAudioDaemon::Pactl("set-default-sink vtrlong");
  WriteSettings(3, 0);
  std::string window;
  const pid_t app = StartAndWaitForRecording("long.log", window);
  ASSERT_FALSE(window.empty()) << ReadText(mHome + "/long.log");
  Click(window, 546, 373);  // NO to the update question of a first start
  FileMenu(window, 5);      // App Settings
  std::this_thread::sleep_for(500ms);
  const Geometry g = WindowGeometry(window);
  const std::string shot = mHome + "/long.png";
  Capture("import -window root '" + shot + "'");
  EXPECT_LT(BrightestIn(shot, g.x + 722, g.y + 102, 14, 18), 0.4) << "closed: the name runs past its row";
  EXPECT_GT(BrightestIn(shot, g.x + 598, g.y + 102, 100, 18), 0.6) << "no name in the Input 1 list";
  Click(window, 640, 110);  // opens the Input 1 list: rows 260 wide from 590
  Capture("import -window root '" + shot + "'");
  EXPECT_LT(BrightestIn(shot, g.x + 852, g.y + 124, 14, 50), 0.4) << "open: a name runs past its row";
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0);
  PulseAudioDaemon::Pactl("set-default-sink vtrsink");
  PulseAudioDaemon::Pactl("unload-module " + module);
}

TEST_F(StandalonePulse, MeasuresWhatTheComputerPlaysWithPassThroughOff)
{
  // Pass-through asked for in the file: the default output's monitor is the input, so nothing
  // may be played back into it.
  WriteSettings(3, 1);
  Player tone(mTone, "vtrsink", mHome + "/paplay.log");
  std::string window;
  const pid_t app = StartAndWaitForRecording("pulse.log", window);
  ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/pulse.log");
  EXPECT_EQ(PulseAudioDaemon::RecordingSources(), "vtrsink.monitor\n") << "the default output's monitor";
  EXPECT_EQ(Capture("pactl list short sink-inputs 2>/dev/null | wc -l"), "1\n") << "the program plays nothing back";
  std::this_thread::sleep_for(2000ms);
  const std::string project = mHome + "/pulse.vtrp";
  SaveAndQuit(window, app, project, "pulse.log");
  EXPECT_NEAR(IntegratedLoudnessOf(project), -23.0, 0.1) << ReadText(mHome + "/pulse.log");
  EXPECT_EQ(ReadoutOf(project, 0, static_cast<int>(ParameterIndex::AudioPassThrough)), 0.0) << "pass-through stays off";
}

// ALSA's default device is PulseAudio's plug-in here: the input is the default source, which
// is the null sink's monitor, and the output goes to the null sink (silent: pass-through off).
TEST_F(StandalonePulse, MeasuresTheAlsaDefaultDeviceRoutedThroughPulseAudio)
{
  WriteSettings(1, 0);
  Player tone(mTone, "vtrsink", mHome + "/paplay.log");
  std::string window;
  const pid_t app = StartAndWaitForRecording("alsa.log", window);
  ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/alsa.log");
  ASSERT_EQ(PulseAudioDaemon::RecordingSources(), "vtrsink.monitor\n") << ReadText(mHome + "/alsa.log");
  EXPECT_EQ(Capture("pactl list short sink-inputs 2>/dev/null | wc -l"), "2\n") << "the output is open as well";
  std::this_thread::sleep_for(2000ms);
  const std::string project = mHome + "/alsa.vtrp";
  SaveAndQuit(window, app, project, "alsa.log");
  EXPECT_NEAR(IntegratedLoudnessOf(project), -23.0, 0.1) << ReadText(mHome + "/alsa.log");
}

// An unrelated sink coming and going leaves the stream alone; choosing another default output
// and unloading the one recorded from both keep the meter on what the computer plays. Each
// step plays a louder tone than the one before, so the momentary maximum saved after it tells
// which output the meter heard (and that it heard one output only: two tones would add up).
TEST_F(StandalonePulse, FollowsTheDefaultOutputAndIgnoresUnrelatedSinks)
{
  WriteSettings(3, 0);
  const std::string tone29 = mHome + "/tone29.wav", tone26 = mHome + "/tone26.wav", tone23 = mHome + "/tone23.wav";
  WriteToneWav(tone29, 48000, 40.0, -6.0);
  WriteToneWav(tone26, 48000, 40.0, -3.0);
  WriteToneWav(tone23, 48000, 40.0, 0.0);
  Player first(tone29, "vtrsink", mHome + "/paplay1.log");
  std::string window;
  const pid_t app = StartAndWaitForRecording("change.log", window);
  ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/change.log");

  // Unrelated: loaded and unloaded again while the program polls (every 3 s).
  const std::string module = PulseAudioDaemon::LoadSink("unrelated", "Unrelated");
  std::this_thread::sleep_for(6500ms);
  PulseAudioDaemon::Pactl("unload-module " + module);
  EXPECT_EQ(Reopenings("change.log"), 0u) << ReadText(mHome + "/change.log");
  EXPECT_EQ(PulseAudioDaemon::RecordingSources(), "vtrsink.monitor\n");
  ASSERT_TRUE(SaveProject(window, mHome + "/first.vtrp"));

  // Another default output: the meter now hears what is played there. (The server moves the
  // streams playing on the old default output along, so the first tone stops before.)
  const std::string second = PulseAudioDaemon::LoadSink("second", "Second");
  first.Stop();
  Player secondTone(tone26, "second", mHome + "/paplay2.log");
  const size_t beforeDefault = Reopenings("change.log");
  PulseAudioDaemon::Pactl("set-default-sink second");
  // The program sees the change on two polls in a row, 3 s apart.
  EXPECT_TRUE(WaitUntil([&] { return Reopenings("change.log") > beforeDefault; }, 10000ms))
    << "the stream follows the default output by reopening";
  EXPECT_TRUE(WaitUntil([] { return PulseAudioDaemon::RecordingSources() == "second.monitor\n"; }, 2000ms))
    << PulseAudioDaemon::RecordingSources();
  std::this_thread::sleep_for(2000ms);
  ASSERT_TRUE(SaveProject(window, mHome + "/second.vtrp", true));

  // The device recorded from unloaded: the recording goes on from the new default output.
  secondTone.Stop();
  const size_t beforeUnload = Reopenings("change.log");
  PulseAudioDaemon::Pactl("unload-module " + second);
  EXPECT_TRUE(WaitUntil([&] { return Reopenings("change.log") > beforeUnload; }, 10000ms))
    << "the program reopens on the new default output";
  EXPECT_TRUE(WaitUntil([&] { return PulseAudioDaemon::RecordingSources() == "vtrsink.monitor\n"; }, 10000ms))
    << PulseAudioDaemon::RecordingSources() << ReadText(mHome + "/change.log");
  Player third(tone23, "vtrsink", mHome + "/paplay3.log");
  // A null sink's monitor delivers the first buffer of a new record stream after up to 2 s.
  std::this_thread::sleep_for(3500ms);
  const std::string project = mHome + "/third.vtrp";
  ASSERT_TRUE(SaveProject(window, project, true));
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/change.log") << CrashReports();

  EXPECT_NEAR(IntegratedLoudnessOf(mHome + "/first.vtrp"), -29.0, 0.1) << ReadText(mHome + "/change.log");
  EXPECT_NEAR(ReadoutOf(mHome + "/second.vtrp", kReadoutMomentaryMax), -26.0, 0.1) << ReadText(mHome + "/change.log");
  EXPECT_NEAR(ReadoutOf(project, kReadoutMomentaryMax), -23.0, 0.1) << ReadText(mHome + "/change.log");
}

// ---- JACK: the server going away and coming back, and MIDI input. ----

// The test's JACK MIDI client: sends queued messages from its output port and counts what
// arrives at its input port.
struct MidiClient
{
  jack_client_t* client = nullptr;
  jack_port_t* out = nullptr;
  jack_port_t* in = nullptr;
  std::atomic<int> received{0};
  std::atomic<int> sent{0};
  std::vector<std::vector<unsigned char>> queue;  // filled before Send, read by the process thread
  std::atomic<size_t> queued{0};

  bool Open()
  {
    client = jack_client_open("vtrmidi", JackNoStartServer, nullptr);
    if (!client)
      return false;
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &MidiClient::Process, this);
    return jack_activate(client) == 0;
  }
  ~MidiClient()
  {
    if (client)
      jack_client_close(client);
  }
  // Sends the messages, one per period; returns once all went out.
  bool Send(const std::vector<std::vector<unsigned char>>& messages)
  {
    queue = messages;
    sent = 0;
    queued = messages.size();
    return WaitUntil([&] { return sent.load() == static_cast<int>(queued.load()); }, 5000ms, 10ms);
  }
  static int Process(jack_nframes_t n, void* user)
  {
    auto* self = static_cast<MidiClient*>(user);
    void* outBuffer = jack_port_get_buffer(self->out, n);
    jack_midi_clear_buffer(outBuffer);
    const int next = self->sent.load();
    if (next < static_cast<int>(self->queued.load()))
    {
      const std::vector<unsigned char>& m = self->queue[static_cast<size_t>(next)];
      jack_midi_event_write(outBuffer, 0, m.data(), m.size());
      self->sent = next + 1;
    }
    void* inBuffer = jack_port_get_buffer(self->in, n);
    self->received += static_cast<int>(jack_midi_get_event_count(inBuffer));
    return 0;
  }
};

class StandaloneJack : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(true, {"Xvfb", "jackd", "jack_wait", "xdotool"}); }

  // A host in this process (no meter) with its stream open on the suite's JACK server; its
  // messages go to mMessages.
  void OpenTheHost()
  {
    mState.driver = kDriverJack;
    mHost = std::make_unique<AudioHost>(
      mState, [this](const std::string& t, const std::string& c) { mMessages.push_back(c + ": " + t); });
    ASSERT_TRUE(mHost->CreateAudioApi());
    mHost->ProbeAudioDevices();
    ASSERT_TRUE(mHost->OpenAudioFromState());
  }

  // The host of OpenTheHost, with the server stopped under its stream and the loss noticed.
  // Null when the test ends here. A host that never notices is left alone for good (its stream
  // may be inside the library's close): then either the library locked itself up, which skips
  // the test, or the host is at fault, which fails it.
  AudioHost* OpenAndLoseTheServer()
  {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    [] { GTEST_SKIP() << "the JACK library can lock itself up when its server goes away under a sanitizer"; }();
    return nullptr;
#endif
    OpenTheHost();
    if (HasFatalFailure())
      return nullptr;
    // The stream is lost while it delivers: a server gone before its first callbacks is another
    // case (the stream counts as stalled once its start took too long).
    if (!WaitUntil([&] { return mHost->Callback().CallbackCount() >= 2; }, 5000ms))
    {
      ADD_FAILURE() << "the stream does not call back";
      return nullptr;
    }
    StopJack();
    if (WaitUntil(
          [&] {
            mHost->CheckStreamAlive();
            return mHost->IsStreamLost();
          },
          10000ms, 250ms))
    {
      // The host found the library locked up in its own close, and stays out of it.
      if (AudioHost::JackLibraryStuck())
      {
        [] { GTEST_SKIP() << kJackLibraryStuck; }();
        return nullptr;
      }
      return mHost.get();
    }
    mHost.release();  // left behind on purpose
    if (JackLibraryAnswers())
      ADD_FAILURE() << "the closed stream is not noticed";
    else
      [] { GTEST_SKIP() << kJackLibraryStuck; }();
    return nullptr;
  }

  AppState mState;
  std::vector<std::string> mMessages;
  std::unique_ptr<AudioHost> mHost;
};

// The JACK server stopped and started again under the same name: the program reopens its
// stream and its MIDI ports on the new server, measures again and still quits cleanly.
TEST_F(StandaloneJack, ReopensTheStreamAndTheMidiPortsWhenTheJackServerComesBack)
{
  WriteSettings(2, 0, 0, "", "[midi]\nindev=vtrmidi:out\noutdev=vtrmidi:in\n");
  pid_t app = -1;
  {
    MidiClient midi;
    ASSERT_TRUE(midi.Open());
    ToneClient silent;
    silent.playing = false;
    ASSERT_TRUE(StartWithTone(silent, app, "restart.log"));
    ASSERT_TRUE(WaitUntil([&] { return jack_port_connected(midi.out) > 0; }, 3000ms)) << ReadText(mHome + "/restart.log");
  }
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/restart.log");
  std::this_thread::sleep_for(500ms);
  StopJack();
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(StartJack());

  // The program reopens its ports on the new server; only then does the tone play. (Silence
  // before it is below the absolute gate: the loudness is the tone's.)
  MidiClient midi;
  ASSERT_TRUE(midi.Open());
  ToneClient tone;
  ASSERT_TRUE(tone.Open());
  const auto libraryStuck = [&] { return ReadText(mHome + "/restart.log").find(kJackLibraryStuckText) != std::string::npos; };
  ASSERT_TRUE(WaitUntil([&] { return tone.HasPort("RtApiJack:inport 1") || libraryStuck(); }, 12000ms))
    << "the stream was not reopened\n" << ReadText(mHome + "/restart.log");
  if (libraryStuck())
  {
    // The program found its JACK library locked up and said so: the library's fault.
    WaitFor(app, 0ms);
    GTEST_SKIP() << kJackLibraryStuck;
  }
  ConnectTone(tone);
  // The MIDI ports follow the audio stream; a sanitizer build takes several seconds for both.
  EXPECT_TRUE(WaitUntil([&] { return jack_port_connected(midi.out) > 0 && jack_port_connected(midi.in) > 0; }, 10000ms))
    << "the MIDI ports were not reopened\n" << Capture("timeout 10 jack_lsp -c 2>&1");
  // Saved every second until the tone shows (a loaded machine may take a few seconds to settle
  // the new server's clients): the meter measures again.
  std::string project;
  double integrated = std::nan("");
  for (int i = 0; i < 8 && !(std::fabs(integrated + 23.0) <= 0.1); ++i)
  {
    ConnectTone(tone);
    std::this_thread::sleep_for(1000ms);
    project = mHome + "/restart" + std::to_string(i) + ".vtrp";
    ASSERT_TRUE(SaveProject(window, project, i > 0));
    integrated = IntegratedLoudnessOf(project);
  }
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/restart.log") << CrashReports();
  tone.Close();
  EXPECT_NEAR(integrated, -23.0, 0.1) << ReadText(mHome + "/restart.log") << "\nthe JACK server said:\n"
                                      << ReadText(sDir + "/jackd.log");
  EXPECT_NE(ReadText(mHome + "/restart.log").find(kAudioReopenedLine), std::string::npos);
}

// The colour of one pixel of the window (x, y in the window), as "r,g,b"; empty when the
// window cannot be read.
std::string PixelOf(const std::string& window, int x, int y)
{
  const std::string out = Capture("import -window " + window + " -crop 1x1+" + std::to_string(x) + "+" +
                                  std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
  const size_t open = out.find('(', out.find('\n'));
  const size_t close = out.find(')', open);
  if (open == std::string::npos || close == std::string::npos)
    return std::string();
  std::string rgb = out.substr(open + 1, close - open - 1);
  rgb.erase(std::remove(rgb.begin(), rgb.end(), ' '), rgb.end());
  return rgb.substr(0, rgb.find(',', rgb.find(',', rgb.find(',') + 1) + 1));
}

// While the JACK server is gone the window says so (the readouts hold their last values), in
// the notice's orange frame at the top left of the main area; the notice goes once the stream
// is back on a new server.
TEST_F(StandaloneJack, TheWindowSaysSoWhileTheDeviceIsGone)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the JACK library can lock itself up when its server goes away under a sanitizer";
#endif
  WriteSettings(2, 0);
  pid_t app = -1;
  {
    ToneClient tone;
    ASSERT_TRUE(StartWithTone(tone, app, "notice.log"));
  }
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(mHome + "/notice.log");
  // The notice's frame, 1 point inside its left edge, halfway down.
  const auto noticeShown = [&] { return PixelOf(window, 11, 70) == "255,127,0"; };
  std::this_thread::sleep_for(1000ms);
  EXPECT_FALSE(noticeShown()) << PixelOf(window, 11, 70);
  StopJack();
  EXPECT_TRUE(WaitUntil(noticeShown, 15000ms, 250ms)) << PixelOf(window, 11, 70);
  if (const char* keep = std::getenv("VTR_KEEP_SCREENSHOTS"))
    Capture("import -window " + window + " '" + std::string(keep) + "/device-gone.png'");
  ASSERT_TRUE(StartJack());
  const auto libraryStuck = [&] { return ReadText(mHome + "/notice.log").find(kJackLibraryStuckText) != std::string::npos; };
  EXPECT_TRUE(WaitUntil([&] { return !noticeShown() || libraryStuck(); }, 15000ms, 250ms))
    << "the notice stays\n" << ReadText(mHome + "/notice.log");
  if (libraryStuck())
  {
    WaitFor(app, 0ms);
    GTEST_SKIP() << kJackLibraryStuck;
  }
  if (const char* keep = std::getenv("VTR_KEEP_SCREENSHOTS"))
    Capture("import -window " + window + " '" + std::string(keep) + "/device-back.png'");
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/notice.log") << CrashReports();
}

// A stream lost with the JACK server is retried without error messages while the server is
// away, and reopened once it is back. (One loss per test, so that a lock-up of the JACK library
// in the close of a lost stream, which happens now and then on a loaded machine, skips one
// test and spoils no other.)
TEST_F(StandaloneJack, ALostJackStreamIsRetriedQuietlyUntilTheServerIsBack)
{
  AudioHost* lost = OpenAndLoseTheServer();
  if (!lost)
    return;
  AudioHost& host = *lost;
  for (int i = 0; i < 8; ++i, std::this_thread::sleep_for(250ms))
    EXPECT_FALSE(host.CheckStreamAlive()) << "no server: no stream";
  EXPECT_TRUE(mMessages.empty()) << mMessages[0];
  ASSERT_TRUE(StartJack());
  EXPECT_TRUE(WaitUntil([&] { return host.CheckStreamAlive(); }, 5000ms, 250ms));
  EXPECT_TRUE(host.IsStreamRunning());
  EXPECT_FALSE(host.IsStreamLost());
  EXPECT_TRUE(mMessages.empty()) << mMessages[0];
}

// Stop Device (closing the audio) while a lost stream waits for its server ends the retries:
// the server coming back opens nothing.
TEST_F(StandaloneJack, StopDeviceEndsTheRetriesOfALostJackStream)
{
  AudioHost* lost = OpenAndLoseTheServer();
  if (!lost)
    return;
  AudioHost& host = *lost;
  host.CloseAudio();
  EXPECT_FALSE(host.IsStreamLost()) << "Stop Device ends the retries";
  ASSERT_TRUE(StartJack());
  for (int i = 0; i < 6; ++i, std::this_thread::sleep_for(250ms))
    EXPECT_FALSE(host.CheckStreamAlive());
  EXPECT_FALSE(host.IsStreamRunning());
  EXPECT_TRUE(mMessages.empty()) << mMessages[0];
}

// A stream closed right after its JACK server went away, before any check noticed: the
// library is closing it on a thread of its own, and a second close at the same time would hang
// in the JACK library. The close returns, and the next server is used as usual.
TEST_F(StandaloneJack, ClosingRightAfterTheServerWentAwayReturns)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Slowed down by the sanitizers, the JACK library's own close of a stream whose server went
  // away sometimes never ends (its process thread is cancelled holding one of the library's
  // locks), and every later call into the library then waits for ever.
  GTEST_SKIP() << "the JACK library can lock itself up when its server goes away under a sanitizer";
#endif
  AppState state;
  state.driver = kDriverJack;
  auto host = std::make_shared<AudioHost>(state, [](const std::string&, const std::string&) {});
  ASSERT_TRUE(host->CreateAudioApi());
  host->ProbeAudioDevices();
  ASSERT_TRUE(host->OpenAudioFromState());
  ASSERT_TRUE(WaitUntil([&] { return host->IsStreamRunning(); }, 3000ms));
  StopJack();
  auto closed = std::make_shared<std::atomic<bool>>(false);
  std::thread([host, closed] {
    host->CloseAudio();
    closed->store(true);
  }).detach();
  if (!WaitUntil([&] { return closed->load(); }, 20000ms))
  {
    // The thread and the host stay behind, stuck.
    if (!JackLibraryAnswers())
      GTEST_SKIP() << kJackLibraryStuck;
    FAIL() << "the close hangs";
  }
  EXPECT_FALSE(host->IsStreamRunning());
  if (AudioHost::JackLibraryStuck())
    GTEST_SKIP() << kJackLibraryStuck;
  ASSERT_TRUE(StartJack());
}

// A JACK library that locked itself up (here its answer is held back, as a lock-up of the
// library holds it) costs the close a few seconds, not the program: the stream is left alone,
// no JACK stream opens any more, also with a server back, and the user is told once.
TEST_F(StandaloneJack, ALockedUpJackLibraryIsLeftAloneAndReportedOnce)
{
  ASSERT_NO_FATAL_FAILURE(OpenTheHost());
  ASSERT_TRUE(WaitUntil([&] { return mHost->IsStreamRunning(); }, 3000ms));
  auto released = std::make_shared<std::atomic<bool>>(false);
  AudioHost::SetJackQuestionForTests([released] {
    while (!released->load())
      std::this_thread::sleep_for(10ms);
    return false;
  });
  struct Release
  {
    std::shared_ptr<std::atomic<bool>> released;
    ~Release()
    {
      released->store(true);
      AudioHost::SetJackQuestionForTests(nullptr);
    }
  } release{released};
  mHost->CloseAudio();
  EXPECT_TRUE(AudioHost::JackLibraryStuck());
  EXPECT_FALSE(mHost->HasAudio()) << "the stream is left alone";
  // The stream left behind still runs (here the server is there): it calls back no more once
  // the server has gone.
  StopJack();
  uint32_t seen = mHost->Callback().CallbackCount();
  EXPECT_TRUE(WaitUntil([&] {
    const uint32_t now = mHost->Callback().CallbackCount();
    return std::exchange(seen, now) == now;
  }, 5000ms, 300ms));
  EXPECT_FALSE(mHost->RestartAudio());
  ASSERT_TRUE(StartJack());
  EXPECT_FALSE(mHost->RestartAudio()) << "JACK is not called again";
  EXPECT_FALSE(mHost->IsStreamRunning());
  EXPECT_EQ(mMessages, std::vector<std::string>{std::string("Error: ") + kJackLibraryStuckText});
  // The stream left behind may call back until its library lets it go (on a loaded machine
  // even after the quiet spell above): its host stays for the rest of the process, as the
  // program's does, reachable so that no leak is reported.
  static std::vector<AudioHost*> leftBehind;
  leftBehind.push_back(mHost.release());
}

// MIDI input goes to the meter, which acts on no message and declares no MIDI output: short
// messages of every kind, on the filtered channel and on others, and a system-exclusive one
// leave the measurement alone, and nothing comes back out of the program's MIDI output.
TEST_F(StandaloneJack, MidiInputLeavesTheMeasurementAloneAndIsNotEchoed)
{
  ASSERT_TRUE(OnPath("jack_lsp"));
  WriteSettings(2, 0, 0, "", "[midi]\nindev=vtrmidi:out\noutdev=vtrmidi:in\ninchan=3\noutchan=0\n");
  MidiClient midi;
  ASSERT_TRUE(midi.Open());
  ToneClient tone;
  pid_t app = -1;
  ASSERT_TRUE(StartWithTone(tone, app, "midi.log"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << ReadText(mHome + "/midi.log");
  // The program's own ports were connected to the chosen ones.
  ASSERT_TRUE(WaitUntil([&] { return jack_port_connected(midi.out) > 0 && jack_port_connected(midi.in) > 0; }, 3000ms))
    << Capture("jack_lsp -c 2>&1") << ReadText(mHome + "/midi.log");
  std::this_thread::sleep_for(1000ms);
  const std::vector<std::vector<unsigned char>> messages = {
    {0x92, 60, 100}, {0x82, 60, 0},     // note on and off, channel 3 (passes the filter)
    {0xB2, 121, 0}, {0xB2, 123, 0},     // reset all controllers, all notes off
    {0xC2, 5}, {0xE2, 0, 64},           // program change, pitch bend
    {0x90, 60, 100}, {0xB0, 7, 0},      // channel 1 (filtered out)
    {0xF2, 0, 0}, {0xFA}, {0xFC}, {0xFF},  // song position, start, stop, reset
    {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},  // system exclusive (ignored by the input)
  };
  ASSERT_TRUE(midi.Send(messages));
  std::this_thread::sleep_for(3000ms);
  EXPECT_EQ(midi.received.load(), 0) << "the meter sends no MIDI";
  const std::string project = mHome + "/midi.vtrp";
  SaveAndQuit(window, app, project, "midi.log");
  tone.Close();
  EXPECT_NEAR(IntegratedLoudnessOf(project), -23.0, 0.1) << ReadText(mHome + "/midi.log");
  const std::string ini = ReadText(mProduct + "/App Settings.ini");
  EXPECT_NE(ini.find("indev=vtrmidi:out"), std::string::npos) << ini;
  EXPECT_NE(ini.find("outdev=vtrmidi:in"), std::string::npos) << ini;
  EXPECT_NE(ini.find("inchan=3"), std::string::npos) << ini;
}

}  // namespace
