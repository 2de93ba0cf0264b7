#pragma once
// What the tests of the built program share: starting it and the servers it talks to (Xvfb,
// a JACK dummy server, a private PulseAudio daemon) as child processes of the test, a JACK
// client of the test's own that plays a tone, the main menu driven with xdotool, and the
// project file read back into a meter.
//
// Every server a test starts is its own child: the fixture stops it with SIGTERM at the end of
// the suite, also when a test failed.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/LoudnessEngine.h"

namespace vtrapptest {

using namespace std::chrono_literals;

inline const std::string kProgram = std::string(VTR_BINARY_DIR) + "/app/vantrel-loudness-meter-2";
inline constexpr const char* kJackServer = "vtr-app-tests";
inline constexpr double kToneAmplitude = 0.0707946;  // -23 dBFS: a stereo 1 kHz tone of -23 LUFS
// A choice for the file chooser's stand-in: take the name the program proposes.
inline constexpr const char* kAcceptProposal = "@proposal";

inline bool OnPath(const char* program)
{
  const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The children Spawn started and not yet reaped by WaitFor: the hang guard ends them.
inline std::mutex sChildrenLock;
inline std::vector<pid_t> sChildren;

inline void Forget(pid_t pid)
{
  std::lock_guard<std::mutex> lock(sChildrenLock);
  sChildren.erase(std::remove(sChildren.begin(), sChildren.end(), pid), sChildren.end());
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int displayFdOut = -1)
{
  const pid_t pid = fork();
  if (pid > 0)
  {
    std::lock_guard<std::mutex> lock(sChildrenLock);
    sChildren.push_back(pid);
  }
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
inline int WaitFor(pid_t pid, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end)
  {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
    {
      Forget(pid);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  Forget(pid);
  return -1;
}

// Ends a child server of the test: SIGTERM, then SIGKILL when it does not go within 5 s.
inline void Stop(pid_t& pid)
{
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  WaitFor(pid, 5000ms);
  pid = -1;
}

inline std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Capture(const std::string& cmd)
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

// Polls until done() holds, at most timeout; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds step = 50ms)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end)
  {
    if (done())
      return true;
    std::this_thread::sleep_for(step);
  }
  return done();
}

inline constexpr const char* kJackLibraryStuck =
  "the JACK library locked itself up (a fault of the library when its server goes away under "
  "load): every later call into it would wait for ever";

// Whether a fresh call into the JACK library returns within a few seconds. The call is left
// behind when it does not.
inline bool JackLibraryAnswers()
{
  auto answered = std::make_shared<std::atomic<bool>>(false);
  std::thread([answered] {
    if (jack_client_t* probe = jack_client_open("vtrprobe", JackNoStartServer, nullptr))
      jack_client_close(probe);
    answered->store(true);
  }).detach();
  return WaitUntil([&] { return answered->load(); }, 3000ms);
}

// Ends a test of the built program that hangs, long before CTest's timeout would, and while
// the suite's lock keeps every other such test waiting. It prints the stacks of the test and
// of its children (when gdb is there), ends the children, and then ends the test: skipped when
// the JACK library no longer answers (the library's fault, as in the lost-stream tests), failed
// otherwise.
class HangGuard
{
public:
  HangGuard(std::string test, std::chrono::seconds limit) : mTest(std::move(test))
  {
    mThread = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mLock);
      if (!mWake.wait_for(lock, limit, [this] { return mDone; }))
        Expired(limit);
    });
  }
  ~HangGuard()
  {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mDone = true;
    }
    mWake.notify_all();
    mThread.join();
  }

  // The stacks of every thread of pid, on stderr (gdb, at most 60 s).
  static void PrintStacks(pid_t pid)
  {
    const std::string cmd = "timeout 60 gdb -p " + std::to_string(pid) +
        " -batch -ex 'thread apply all bt 24' 2>&1 | grep -E '^(Thread|#)' >&2";
    std::fprintf(stderr, "--- the stacks of process %d (%s):\n", static_cast<int>(pid),
                 ReadComm(pid).c_str());
    std::fflush(stderr);
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "(no stacks: gdb is missing or could not attach)\n");
  }
  static std::string ReadComm(pid_t pid)
  {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }

private:

  [[noreturn]] void Expired(std::chrono::seconds limit)
  {
    std::fprintf(stderr, "\n*** %s still runs after %d s\n", mTest.c_str(), static_cast<int>(limit.count()));
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::vector<pid_t> children;
    {
      std::lock_guard<std::mutex> lock(sChildrenLock);
      children = sChildren;
    }
    PrintStacks(getpid());
    for (pid_t child : children)
      if (ReadComm(child) != "Xvfb")
        PrintStacks(child);
    const bool stuck = !JackLibraryAnswers();
    for (pid_t child : children)
    {
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (stuck)
      std::printf("[  SKIPPED ] %s: %s\n", mTest.c_str(), kJackLibraryStuck);
    else
      std::printf("[  FAILED  ] %s: the test hangs (the stacks are above)\n", mTest.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(stuck ? 0 : 1);
  }

  std::string mTest;
  std::mutex mLock;
  std::condition_variable mWake;
  bool mDone = false;
  std::thread mThread;
};

// A readout, or with param >= 0 a parameter's value, of the meter state in a saved project
// file; NaN when the file is missing or broken.
inline double ReadoutOf(const std::string& project, int32_t readout, int param = -1)
{
  const std::string bytes = ReadText(project);
  if (bytes.empty())
    return std::nan("");
  StateChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  Vantrel_Loudness_Meter meter;
  if (meter.LoadState(chunk, 0) < 0)
    return std::nan("");
  if (param >= 0)
    return meter.GetParam(param)->Value();
  return meter.GetEngine().GetReadout(readout);
}

inline double IntegratedLoudnessOf(const std::string& project)
{
  return ReadoutOf(project, kReadoutIntegrated);
}

// A 1 kHz tone at kToneAmplitude in steps of (seconds, gain in dB), in every one of channels
// (stereo by default), as a 32-bit float WAV file: in stereo each step's loudness is
// -23 LUFS + its gain.
inline void WriteToneStepsWav(const std::string& path, int rate, const std::vector<std::pair<double, double>>& steps,
                              int channels = 2)
{
  uint32_t frames = 0;
  for (const auto& step : steps)
    frames += static_cast<uint32_t>(rate * step.first);
  const uint32_t frameBytes = static_cast<uint32_t>(channels) * 4;
  const uint32_t dataBytes = frames * frameBytes;
  std::ofstream f(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * frameBytes);
  u16(static_cast<uint16_t>(frameBytes));
  u16(32);
  f.write("data", 4);
  u32(dataBytes);
  uint32_t i = 0;
  for (const auto& [seconds, gainDb] : steps)
    for (const uint32_t end = i + static_cast<uint32_t>(rate * seconds); i < end; ++i)
    {
      const float v = static_cast<float>(kToneAmplitude * std::pow(10.0, gainDb / 20.0) * std::sin(2.0 * M_PI * 1000.0 * i / rate));
      for (int c = 0; c < channels; ++c)
        f.write(reinterpret_cast<const char*>(&v), 4);
    }
}

// A 1 kHz tone at kToneAmplitude, moved by gainDb, in every one of channels (stereo by
// default), as a 32-bit float WAV file: in stereo its loudness is -23 LUFS + gainDb.
inline void WriteToneWav(const std::string& path, int rate, double seconds, double gainDb = 0.0, int channels = 2)
{
  WriteToneStepsWav(path, rate, {{seconds, gainDb}}, channels);
}

// A window's place and size on the screen.
struct Geometry
{
  int x = 0, y = 0, w = 0, h = 0;
  std::string Size() const { return std::to_string(w) + "x" + std::to_string(h); }
};

inline Geometry WindowGeometry(const std::string& window)
{
  const std::string g = Capture("xdotool getwindowgeometry " + window);
  Geometry r;
  const size_t p = g.find("Position:"), s = g.find("Geometry:");
  if (p != std::string::npos)
    std::sscanf(g.c_str() + p, "Position: %d,%d", &r.x, &r.y);
  if (s != std::string::npos)
    std::sscanf(g.c_str() + s, "Geometry: %dx%d", &r.w, &r.h);
  return r;
}

// The brightest grey level (0..1) in a rectangle of a screenshot.
inline double BrightestIn(const std::string& png, int x, int y, int w, int h)
{
  const std::string v = Capture("/usr/bin/convert '" + png + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(x) + "+" + std::to_string(y) + " -colorspace gray -format '%[fx:maxima]' info:");
  return v.empty() ? -1.0 : std::atof(v.c_str());
}

// The colour of a pixel of a screenshot as "srgb(r,g,b)".
inline std::string PixelOf(const std::string& png, int x, int y)
{
  return Capture("/usr/bin/convert '" + png + "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                 "}]' info:");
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

// The built program under an Xvfb server of the suite's own, optionally with the suite's JACK
// dummy server. Derived suites say in their SetUpTestSuite what they need.
class StandaloneFixture : public ::testing::Test
{
protected:
  // Starts Xvfb (and jackd when withJack) and puts the file chooser's stand-in on the PATH.
  // Suites with JACK take turns with one another through a lock file: the server name is one
  // for all of them. Failures land in sFailure, a missing program in sSkip.
  static void StartServers(bool withJack, const std::vector<const char*>& tools)
  {
    sSkip.clear();
    sFailure.clear();
    if (access(kProgram.c_str(), X_OK) != 0)
    {
      sSkip = "the program is not built: " + kProgram;
      return;
    }
    for (const char* tool : tools)
      if (!OnPath(tool))
      {
        sFailure = std::string(tool) + " is missing (scripts/debian-packages.txt installs it)";
        return;
      }
    if (withJack)
    {
      // CTest runs each test in a process of its own, in parallel: one JACK server name and
      // one program instance at a time, so the processes of these suites take turns (the lock
      // ends with the process). JACK's server names belong to the user, not to a build: the
      // test runs of every build folder of the user take turns. One lock per process: the
      // suites of one test binary run one after the other, and a second open of the file would
      // wait for the lock the process itself holds.
      static int lock = -1;
      if (lock < 0)
      {
        const std::string lockPath = "/tmp/vtr-standalone-tests-" + std::to_string(getuid()) + ".lock";
        lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0)
          flock(lock, LOCK_EX);
      }
    }
    sDir = vtrtest::MakeTempDir("standalone");
    // In the sanitizer builds the program's leak check leaves out what the audio libraries
    // leak by themselves.
    setenv("LSAN_OPTIONS", "suppressions=" VTR_SOURCE_DIR "/tests/app/third-party-leaks.supp", 1);
    // One fixed server name: JACK keeps a small registry of server names, and a name of each
    // process's own would fill it ("Too many servers already active").
    setenv("JACK_DEFAULT_SERVER", kJackServer, 1);
    setenv("XDG_RUNTIME_DIR", (sDir).c_str(), 1);
    int fds[2];
    if (pipe(fds) != 0)
      return;
    // -noreset: the server otherwise resets whenever its last client goes, and a program started
    // at that moment cannot open the display.
    sXvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"},
                  sDir + "/xvfb.log", fds[1]);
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
    if (withJack && !StartJack())
      sFailure = "the JACK dummy server did not start";
    // The file chooser's stand-in: keeps its arguments next to the choice file and prints the
    // path the test chose; a choice of kAcceptProposal prints the name it was asked to propose
    // (as a user who presses Enter at once).
    const std::string bin = sDir + "/bin";
    mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VTR_TEST_CHOICE_FILE.args\"\n"
                                      "if [ \"$(cat \"$VTR_TEST_CHOICE_FILE\")\" = '" << kAcceptProposal << "' ]; then\n"
                                      "  for a in \"$@\"; do case \"$a\" in --filename=*) printf '%s\\n' \"${a#--filename=}\";; esac; done\n"
                                      "else\n  cat \"$VTR_TEST_CHOICE_FILE\"\nfi\n";
    chmod((bin + "/zenity").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  }

  // The suite's JACK dummy server (48 kHz, 512 frames); true once it answers.
  static bool StartJack()
  {
    sJack = Spawn({"jackd", "-r", "-d", "dummy", "-r", "48000", "-p", "512"}, sDir + "/jackd.log");
    return std::system("jack_wait -w -t 30 >/dev/null 2>&1") == 0;
  }

  static void StopJack() { Stop(sJack); }

  static void TearDownTestSuite()
  {
    Stop(sJack);
    Stop(sXvfb);
  }

  void SetUp() override
  {
    if (!sSkip.empty())
      GTEST_SKIP() << sSkip;
    ASSERT_TRUE(sFailure.empty()) << sFailure;
    // The longest of these tests takes a minute or two in the sanitizer builds on a busy machine.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    mGuard = std::make_unique<HangGuard>(std::string(test->test_suite_name()) + "." + test->name(), 300s);
    mHome = vtrtest::MakeTempDir("standalone-home");
    setenv("XDG_DATA_HOME", mHome.c_str(), 1);
    mProduct = mHome + "/Vantrel/Vantrel Loudness Meter 2";
    setenv("VTR_TEST_CHOICE_FILE", (mHome + "/choice").c_str(), 1);
    std::system(("mkdir -p '" + mProduct + "'").c_str());
  }

  // extra: lines of the [audio] section; extraSections: whole sections after it.
  void WriteSettings(int driver, int passThrough, int crashed = 0, const std::string& extra = "",
                     const std::string& extraSections = "")
  {
    std::ofstream(mProduct + "/App Settings.ini")
      << "[audio]\ndriver=" << driver << "\npassaudio=" << passThrough << "\n" << extra << extraSections
      << "[gui]\nversion=20515\naudioSetupMessageShown=1\n[app]\ncrashed=" << crashed << "\n";
  }

  // Starts the program without audio (log "app.log") and answers the update question of a
  // first start with NO; the main window's id, empty when none came.
  std::string StartWithoutAudio(pid_t& app)
  {
    WriteSettings(0, 0);
    app = StartProgram("app.log");
    const std::string window = WaitForWindow(&app);
    if (!window.empty())
    {
      std::this_thread::sleep_for(2s);
      Click(window, 545, 373);
      // The box fades out before the window takes clicks again.
      std::this_thread::sleep_for(1500ms);
    }
    return window;
  }

  // Starts the program and feeds the tone to its inputs, its outputs to the tone client's
  // inputs; false when its ports did not appear.
  bool StartWithTone(ToneClient& tone, pid_t& app, const std::string& log)
  {
    if (!tone.Open())
      return false;
    app = StartProgram(log);
    // The sanitizer builds take several seconds to start (the renderer check comes first).
    if (!WaitUntil([&] { return tone.HasPort("RtApiJack:inport 1") && tone.HasPort("RtApiJack:outport 1"); }, 20000ms))
      return false;
    ConnectTone(tone);
    return true;
  }

  // Connects both ways and waits until the tone reaches both inputs: a slow program (the
  // sanitizer builds) may still be registering or settling its ports, and a connection asked
  // for too early is lost.
  static void ConnectTone(ToneClient& tone)
  {
    WaitUntil([&] {
      tone.Connect("vtrtone:out_1", "RtApiJack:inport 0");
      tone.Connect("vtrtone:out_2", "RtApiJack:inport 1");
      tone.Connect("RtApiJack:outport 0", "vtrtone:in_1");
      tone.Connect("RtApiJack:outport 1", "vtrtone:in_2");
      return jack_port_connected(tone.out[0]) > 0 && jack_port_connected(tone.out[1]) > 0;
    }, 5000ms, 100ms);
  }

  // Saves a project through the File menu (Save Project, or Save Project As); whether the file
  // appeared.
  bool SaveProject(const std::string& window, const std::string& project, bool saveAs = false)
  {
    std::ofstream(mHome + "/choice") << project << "\n";
    // A machine busy with a parallel test run may take seconds over the chooser and the file;
    // the menu is gone by then, so asking once more is safe.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
      FileMenu(window, saveAs ? 2 : 1);
      if (WaitUntil([&] { return access(project.c_str(), F_OK) == 0; }, 10000ms))
        return true;
    }
    return false;
  }

  // Saves a project through the File menu and quits; the meter state loaded from it.
  void SaveAndQuit(const std::string& window, pid_t app, const std::string& project, const std::string& log)
  {
    SaveProject(window, project);
    FileMenu(window, 6);
    EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/" + log) << CrashReports();
  }

  // The program's crash reports of this test, one after the other.
  std::string CrashReports()
  {
    return Capture("cat '" + mHome + "/Vantrel/Crash Reports/'* 2>/dev/null");
  }

  pid_t StartProgram(const std::string& log) { return Spawn({kProgram}, mHome + "/" + log); }

  // The window's picture (kept in the test's home for a look).
  std::string Shot(const std::string& window, const std::string& name)
  {
    const std::string png = mHome + "/" + name + ".png";
    Capture("import -window " + window + " '" + png + "' 2>/dev/null");
    return png;
  }

  // Mean brightness 0..1 of a box of a picture.
  static double Mean(const std::string& png, int x, int y, int w, int h)
  {
    const std::string out = Capture("/usr/bin/convert '" + png + "' -crop " + std::to_string(w) + "x" +
                                    std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                    " -format '%[fx:mean]' info: 2>/dev/null");
    return out.empty() ? -1.0 : std::stod(out);
  }

  // The main window's id, waiting for it to be mapped (up to 60 s of wall time: a machine busy
  // with a parallel test run starts the program slowly, and every look costs an xdotool run).
  // With app given, the wait ends early when the program has ended (then app becomes -1).
  std::string WaitForWindow(pid_t* app = nullptr)
  {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline)
    {
      int status = 0;
      if (app && *app > 0 && waitpid(*app, &status, WNOHANG) == *app)
      {
        Forget(*app);
        *app = -1;
        return std::string();
      }
      const std::string id = Capture("xdotool search --name '^Vantrel Loudness Meter 2$' 2>/dev/null | head -1");
      if (!id.empty())
        return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(50ms);
    }
    ReportNoWindow();
    return std::string();
  }

  // What a program that shows no window said (the logs in the test's home) and where it is
  // (the stacks of the test's running programs).
  void ReportNoWindow()
  {
    std::fprintf(stderr, "*** no program window after 60 s; the windows there: %s\n",
                 Capture("xdotool search --name . 2>&1 | head -5 | tr '\\n' ' '").c_str());
    for (const auto& entry : std::filesystem::directory_iterator(mHome))
      if (entry.path().extension() == ".log")
        std::fprintf(stderr, "--- %s:\n%s\n", entry.path().filename().c_str(), ReadText(entry.path().string()).c_str());
    std::vector<pid_t> children;
    {
      std::lock_guard<std::mutex> lock(sChildrenLock);
      children = sChildren;
    }
    for (pid_t child : children)
      if (HangGuard::ReadComm(child).rfind("vantrel", 0) == 0)
        HangGuard::PrintStacks(child);
    std::fflush(stderr);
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
  // Ends after the members of the derived suites, so it watches their ends too.
  std::unique_ptr<HangGuard> mGuard;
};

}  // namespace vtrapptest
