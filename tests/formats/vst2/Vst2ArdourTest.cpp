// The VST2 module in a real host: Ardour's scanner finds it, and a headless Ardour session
// (Dummy backend) runs audio through it on a stereo track and reloads a saved session with the
// plug-in's state. Skips only when Ardour is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/Base64.h"
#include "tests/formats/ArdourLayoutCases.h"
#include "tests/formats/vst2/Vst2ModuleHost.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
constexpr const char* kLua = "/usr/bin/ardour7-lua";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command line (all arguments quoted by the caller); returns its output and exit
// status.
std::string RunShell(const std::string& command, int& status)
{
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
  {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

// Ardour's headless host can die of its own faults before its script ends (the session script
// avoids the known one): a run that ends without its marker is tried again (at most three
// runs), after `before` puts the files back as the first run found them.
std::string RunShellUntil(const std::string& command, const std::string& marker, int& status,
                          const std::function<void()>& before = {})
{
  std::string out;
  for (int attempt = 0; attempt < 3; ++attempt)
  {
    if (before)
      before();
    out = RunShell(command, status);
    if (out.find(marker) != std::string::npos)
      break;
  }
  return out;
}

// The measurement record of the bank chunk the session holds for the plug-in: the state
// version and the momentary max, short-term max, true-peak max and integrated readouts.
struct SavedMeasurement
{
  bool found = false;
  std::string slotName;
  int32_t version = 0;
  double readouts[4] = {};
  std::vector<uint8_t> bytes;  // the whole bank chunk
};

SavedMeasurement ReadSession(const fs::path& file)
{
  SavedMeasurement m;
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string xml = ss.str();
  std::smatch match;
  if (!std::regex_search(xml, match, std::regex("<chunk program=\"0\">([^<]+)</chunk>")))
    return m;
  const std::vector<uint8_t> b = vtrtest::FromBase64(match[1].str());
  if (b.size() < 12 || std::memcmp(b.data(), "tffp", 4) != 0)
    return m;
  int32_t length = 0;
  std::memcpy(&length, b.data() + 8, 4);
  const size_t state = 12 + static_cast<size_t>(length) + 1;
  if (length < 0 || b.size() < state + 4 + 32)
    return m;
  m.slotName.assign(reinterpret_cast<const char*>(b.data()) + 12, static_cast<size_t>(length));
  std::memcpy(&m.version, b.data() + state, 4);
  std::memcpy(m.readouts, b.data() + state + 4, 32);
  m.bytes = b;
  m.found = true;
  return m;
}

// A private home for the host (its configuration with the Dummy backend shown, caches, the tone
// generator among its scripts) with a copy of the module that the host's scanner has taken.
struct ArdourHome
{
  fs::path home;
  std::string env;  // the variables every host command line starts with
  std::string scan;
  bool scanned = false;
};

ArdourHome PrepareArdourHome(const std::string& folder)
{
  ArdourHome a;
  a.home = fs::path(std::getenv("HOME")) / folder;
  const fs::path plugins = a.home / "vst";
  const fs::path config = a.home / ".config" / "ardour7";
  fs::remove_all(a.home);
  fs::create_directories(plugins);
  fs::create_directories(config / "scripts");
  std::ofstream(config / "config") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                                      "    <Option name=\"hide-dummy-backend\" value=\"0\"/>\n  </Config>\n</Ardour>\n";
  fs::copy_file(std::string(VTR_SOURCE_DIR) + "/tests/formats/ardour_tones_dsp.lua", config / "scripts" / "vtr_tones.lua");
  const fs::path module = plugins / "Vantrel Loudness Meter 2.so";
  fs::copy_file(vst2test::ModulePath(), module);
  // The host takes a cache entry only when the plug-in is older than the cache.
  const time_t past = std::time(nullptr) - 5;
  utimbuf times{past, past};
  if (utime(module.c_str(), &times) != 0)
    return a;
  a.env = "HOME=" + Quote(a.home.string()) + " XDG_CONFIG_HOME=" + Quote((a.home / ".config").string()) +
          " XDG_DATA_HOME=" + Quote((a.home / ".local/share").string()) +
          " XDG_CACHE_HOME=" + Quote((a.home / ".cache").string()) + " LXVST_PATH=" + Quote(plugins.string()) + " ";
  int status = 0;
  a.scan = RunShell(a.env + "LD_LIBRARY_PATH=/usr/lib/ardour7 " + kScanner + " " + Quote(module.string()), status);
  a.scanned = a.scan.find("Found Plugin: 'Kmwa' Vantrel Loudness Meter 2") != std::string::npos;
  return a;
}

}  // namespace

// Skips only when Ardour is not installed, or for the sanitised module.
class Vst2Ardour : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fs::exists(kScanner) || !fs::exists(kLua))
      GTEST_SKIP() << "Ardour is not installed (Debian package ardour): no real-host test";
#ifdef VTR_SANITIZED_MODULE
    // With the sanitiser runtime preloaded, the host's own exit handlers dead-lock (in its TLS
    // library's finaliser), so the real host drives the module of the plain build only.
    GTEST_SKIP() << "the module carries the sanitisers and Ardour does not: the real-host "
                    "test belongs to the plain build";
#endif
  }
};

TEST_F(Vst2Ardour, ScannerFindsThePluginAndASessionKeepsItsState)
{
  const ArdourHome ardour = PrepareArdourHome("ardour-vst2");
  ASSERT_TRUE(ardour.scanned) << ardour.scan;
  const fs::path& home = ardour.home;
  const std::string& env = ardour.env;
  int status = 0;

  const fs::path session = home / "session";
  const std::string lua = std::string(VTR_SOURCE_DIR) + "/tests/formats/vst2/ardour_session.lua";
  const std::string run = env + "VTR_SESSION_DIR=" + Quote(session.string()) + " timeout 120 " + kLua + " " + Quote(lua);

  const std::string created =
      RunShellUntil("VTR_PHASE=create " + run, "phase done: create", status, [&] { fs::remove_all(session); });
  ASSERT_NE(created.find("phase done: create"), std::string::npos) << created;
  EXPECT_NE(created.find("plugin: Vantrel Loudness Meter 2"), std::string::npos) << created;
  // The plug-in passes its input through: the track's output carries the backend's sine.
  double left = -200, right = -200;
  const size_t at = created.find("meter: ");
  ASSERT_NE(at, std::string::npos) << created;
  ASSERT_EQ(std::sscanf(created.c_str() + at, "meter: %lf %lf", &left, &right), 2);
  EXPECT_GT(left, -40.0);
  EXPECT_GT(right, -40.0);

  const SavedMeasurement first = ReadSession(session / "vst2test.ardour");
  ASSERT_TRUE(first.found) << "no plug-in chunk in the saved session";
  EXPECT_EQ(first.slotName, "Default");
  EXPECT_EQ(first.version, 20515);
  EXPECT_GT(first.readouts[3], -70.0);  // an integrated loudness was measured
  EXPECT_LT(first.readouts[3], 0.0);

  // Reloaded and saved again: the host asks the plug-in for its state, which must be the one
  // the session restored.
  const std::string loaded = RunShellUntil("VTR_PHASE=load " + run, "phase done: load", status);
  ASSERT_NE(loaded.find("phase done: load"), std::string::npos) << loaded;
  const SavedMeasurement second = ReadSession(session / "vst2test.ardour");
  ASSERT_TRUE(second.found);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(second.readouts[i], first.readouts[i]) << "readout " << i;
  // The rest of the measurement as well (the speech record and the DIAL values among it): the
  // host's set-up after the load keeps the chunk byte for byte.
  EXPECT_TRUE(second.bytes == first.bytes) << "the chunk saved again differs from the loaded one";
}

// A surround track tells the VST2 nothing but the channels it feeds: on AUTO the meter follows
// them. EBU Tech 3341 case 6 (L R -28, C -24, Ls Rs -30 dBFS, a silent LFE) on a six-channel
// track reads -23.0 LUFS as 5.1 ITU, on AUTO as when 5.1 ITU is chosen by hand, while STEREO
// chosen by hand reads L and R only (-28.0); case 1 on a stereo track stays stereo. A layout
// chosen by hand comes in a bank chunk of our own that replaces the one of the saved session
// before the session is loaded and rolled. (+-0.2: the host's feed starts and stops with the
// transport.)
TEST_F(Vst2Ardour, AutomaticLayoutFollowsTheChannelsOfTheTrack)
{
  const ArdourHome ardour = PrepareArdourHome("ardour-vst2-layout");
  ASSERT_TRUE(ardour.scanned) << ardour.scan;
  const std::string lua = std::string(VTR_SOURCE_DIR) + "/tests/formats/ardour_tones.lua";
  for (const auto& c : vtrtest::kArdourLayoutCases)
  {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, layout " + std::to_string(c.layout));
    const fs::path session = ardour.home / ("tones-" + std::to_string(c.channels) + "-" + std::to_string(c.layout));
    const std::string run = ardour.env + "VTR_TYPE=LXVST VTR_CHANNELS=" + std::to_string(c.channels) +
                            " VTR_LEVELS=" + Quote(c.levels) + " VTR_SESSION_DIR=" + Quote(session.string()) +
                            " timeout 120 " + kLua + " " + Quote(lua);
    int status = 0;
    std::string out;
    if (c.layout == vtrtest::kArdourAutoLayout)
    {
      out = RunShellUntil(run, "phase done", status, [&] { fs::remove_all(session); });
    }
    else
    {
      out = RunShellUntil("VTR_PHASE=build " + run, "phase done", status, [&] { fs::remove_all(session); });
      ASSERT_NE(out.find("phase done"), std::string::npos) << out;
      std::vector<uint8_t> bank;
      {
        vst2test::HostState host;
        vst2test::Instance plug(host);
        const std::string layout = std::to_string(c.layout);
        ASSERT_EQ(plug.Call(vst2::effString2Parameter, 20, 0, const_cast<char*>(layout.c_str())), 1);
        bank = plug.GetChunk(0);
      }
      const fs::path file = session / "tones.ardour";
      std::ifstream in(file);
      std::stringstream xml;
      xml << in.rdbuf();
      in.close();
      const std::string replaced = std::regex_replace(
          xml.str(), std::regex("<chunk program=\"0\">[^<]+</chunk>"), "<chunk program=\"0\">" + vtrtest::ToBase64(bank) + "</chunk>");
      ASSERT_NE(replaced, xml.str()) << "no plug-in chunk in the built session";
      std::ofstream(file) << replaced;
      out = RunShellUntil("VTR_PHASE=roll " + run, "phase done", status);
    }
    ASSERT_NE(out.find("phase done"), std::string::npos) << out;
    const SavedMeasurement m = ReadSession(session / "tones.ardour");
    ASSERT_TRUE(m.found) << "no plug-in chunk in the saved session";
    EXPECT_NEAR(m.readouts[3], c.integrated, 0.2);
  }
}
