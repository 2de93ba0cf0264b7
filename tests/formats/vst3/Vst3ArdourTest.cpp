// The VST3 plug-in in a real host: Ardour's scanner finds it, and a headless Ardour session
// (Dummy backend, sine input) runs audio through it on a stereo track, saves, reloads with the
// plug-in state and saves again. The state Ardour stored is checked through the command-line
// build of the meter: it carries the measurement of the audio that ran.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/Base64.h"
#include "tests/formats/ArdourLayoutCases.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";
constexpr const char* kLua = "/usr/bin/ardour7-lua";

bool ArdourInstalled() { return access(kScanner, X_OK) == 0 && access(kLua, X_OK) == 0; }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command line; returns its standard output and error.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The plug-in's component state inside the preset container Ardour stores: its chunk list at
// the end names the "Comp" entry's offset and size.
std::vector<uint8_t> ComponentState(const std::vector<uint8_t>& blob) {
  for (size_t i = blob.size() >= 8 ? blob.size() - 8 : 0; i > 0; --i) {
    if (std::memcmp(blob.data() + i, "List", 4) != 0) continue;
    int32_t count = 0;
    std::memcpy(&count, blob.data() + i + 4, 4);
    for (int32_t k = 0; k < count; ++k) {
      const size_t e = i + 8 + static_cast<size_t>(k) * 20;
      if (e + 20 > blob.size()) break;
      int64_t offset = 0, size = 0;
      std::memcpy(&offset, blob.data() + e + 4, 8);
      std::memcpy(&size, blob.data() + e + 12, 8);
      if (std::memcmp(blob.data() + e, "Comp", 4) == 0 && offset >= 0 && size >= 0 &&
          static_cast<size_t>(offset + size) <= blob.size())
        return std::vector<uint8_t>(blob.begin() + offset, blob.begin() + offset + size);
    }
  }
  return {};
}

std::string PluginChunk(const std::string& session) {
  std::smatch m;
  static const std::regex chunk("<chunk>([^<]*)</chunk>");
  return std::regex_search(session, m, chunk) ? m[1].str() : std::string();
}

// What a plug-in chunk of the session file says the meter measured.
struct Measured {
  bool loaded = false;
  double integrated = 0, maxMomentary = 0, truePeak = 0;
  // The dialogue readouts and the speech record behind the speech share.
  double dialIntegrated = 0, dialRange = 0, speechPercent = 0;
  SpeechFractionCounts speech;
};
Measured MeasuredIn(const std::string& base64Chunk) {
  Measured m;
  const std::vector<uint8_t> stream = ComponentState(vtrtest::FromBase64(base64Chunk));
  if (stream.size() < 8) return m;
  int32_t n = 0;
  std::memcpy(&n, stream.data(), 4);
  if (n <= 0 || static_cast<size_t>(n) + 8 != stream.size()) return m;  // length, chunk, bypass flag
  StateChunk chunk;
  chunk.PutBytes(stream.data() + 4, n);
  static Vantrel_Loudness_Meter reader;
  m.loaded = reader.LoadState(chunk, 0) > 0;
  m.integrated = reader.GetEngine().GetReadout(kReadoutIntegrated);
  m.maxMomentary = reader.GetEngine().GetReadout(kReadoutMomentaryMax);
  m.truePeak = reader.GetEngine().GetReadout(kReadoutTruePeakMax);
  m.dialIntegrated = reader.GetEngine().GetReadout(kReadoutDialIntegrated);
  m.dialRange = reader.GetEngine().GetReadout(kReadoutDialLoudnessRange);
  m.speechPercent = reader.GetEngine().dialogue.GetSpeechPercentage();
  m.speech = reader.GetEngine().dialogue.speechFraction;
  return m;
}

constexpr const char* kSessionScript = R"LUA(
local dir = arg[1]
local be = AudioEngine:set_backend("None (Dummy)", "vtrtest", "")
be:set_device_name("Sine Wave")
be:set_sample_rate(48000)
be:set_buffer_size(64)
assert(AudioEngine:start(false) == 0, "engine")
assert(create_session(dir, "meter", 48000), "session")
-- The track gets the plug-in's 24 outputs at once: the host's latency thread walks a track's
-- output ports unguarded and crashes now and then when an insert grows them while it runs.
local track = Session:new_audio_track(2, 24, nil, 1, "Meter", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
local p = ARDOUR.LuaAPI.new_plugin(Session, "Vantrel Loudness Meter 2", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "plugin")
assert(track:add_processor_by_index(p, 0, nil, true) == 0, "insert")
print("inserted " .. p:display_name())
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(3000000)
print("output peak " .. track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak))
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
Session:save_state("", false, false, false, false, false)
close_session()
assert(load_session(dir, "meter"), "reload")
for r in Session:get_routes():iter() do
  local proc = r:nth_plugin(0)
  if not proc:isnil() then print("reloaded " .. r:name() .. ": " .. proc:display_name()) end
end
Session:save_state("again", false, false, false, false, false)
close_session()
print("done")
)LUA";

class Vst3ArdourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ArdourInstalled()) GTEST_SKIP() << "Ardour is not installed (package ardour): no real-host test";
#if defined(VTR_SANITIZED_BUILD)
    GTEST_SKIP() << "sanitizer build: the instrumented module cannot be loaded into Ardour (the Release build runs this test)";
#endif
    // A copy of the bundle in the user folder Ardour searches, dated into the past: the
    // scanner's cache entry counts only when the plug-in is older than the cache.
    const fs::path home = std::getenv("HOME");
    bundle = home / ".vst3" / "Vantrel Loudness Meter 2.vst3";
    fs::remove_all(bundle);
    const fs::path built = fs::path(VTR_VST3_MODULE).parent_path().parent_path().parent_path();
    fs::create_directories(bundle.parent_path());
    fs::copy(built, bundle, fs::copy_options::recursive);
    const fs::path so = bundle / "Contents" / "x86_64-linux" / "Vantrel Loudness Meter 2.so";
    fs::last_write_time(so, fs::last_write_time(so) - std::chrono::seconds(5));
  }
  fs::path bundle;
};

TEST_F(Vst3ArdourTest, ScannerFindsThePlugin) {
  const std::string out = RunCommand("LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 " + std::string(kScanner) + " -f " +
                              Quote(bundle.string()));
  EXPECT_NE(out.find("Found Plugin: Vantrel Loudness Meter 2"), std::string::npos) << out;
}

TEST_F(Vst3ArdourTest, HeadlessSessionRunsAudioThroughThePluginAndRestoresItsState) {
  ASSERT_NE(RunCommand("LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 " + std::string(kScanner) + " -f " + Quote(bundle.string()))
                .find("Found Plugin: Vantrel Loudness Meter 2"),
            std::string::npos);
  const fs::path work = fs::path(std::getenv("HOME")) / "ardour-session";
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path script = work / "session.lua";
  std::ofstream(script) << kSessionScript;
  const fs::path dir = work / "meter";
  // Ardour's headless host can still die of its own faults before the script ends: a run
  // without "done" is tried again (at most three runs).
  std::string out;
  for (int attempt = 0; attempt < 3 && out.find("done") == std::string::npos; ++attempt)
  {
    fs::remove_all(dir);
    out = RunCommand("timeout 120 " + std::string(kLua) + " " + Quote(script.string()) + " " + Quote(dir.string()));
  }
  ASSERT_NE(out.find("done"), std::string::npos) << out;
  EXPECT_NE(out.find("inserted Vantrel Loudness Meter 2"), std::string::npos) << out;
  EXPECT_NE(out.find("reloaded Meter: Vantrel Loudness Meter 2"), std::string::npos) << out;

  // The sine reached the track's output through the plug-in.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("output peak (-?[0-9.]+)"))) << out;
  EXPECT_GT(std::stod(m[1].str()), -30.0) << out;

  // The state saved after the run, and the state the reloaded plug-in gives back, both hold
  // what the meter measured.
  const std::string first = PluginChunk(ReadFile(dir / "meter.ardour"));
  const std::string again = PluginChunk(ReadFile(dir / "again.ardour"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(again.empty());
  const Measured before = MeasuredIn(first);
  const Measured after = MeasuredIn(again);
  ASSERT_TRUE(before.loaded);
  ASSERT_TRUE(after.loaded);
  EXPECT_GT(before.integrated, -40.0) << "the sine was measured";
  EXPECT_LT(before.integrated, -5.0);
  EXPECT_DOUBLE_EQ(after.integrated, before.integrated) << "the reloaded plug-in kept its measurement";
  EXPECT_DOUBLE_EQ(after.maxMomentary, before.maxMomentary);
  EXPECT_DOUBLE_EQ(after.truePeak, before.truePeak);
  // The speech record too (Ardour sets the state before it sets up the processing): its block
  // count covers the 10 ms blocks of the run.
  EXPECT_GT(before.speech.blockCount, 100.0);
  EXPECT_EQ(after.speech.blockCount, before.speech.blockCount) << "the speech record came back";
  EXPECT_EQ(after.speech.speechCount, before.speech.speechCount);
  EXPECT_EQ(after.speech.previousFirst, before.speech.previousFirst);
  EXPECT_EQ(after.speech.previousLast, before.speech.previousLast);
  EXPECT_EQ(after.speech.first, before.speech.first);
  EXPECT_EQ(after.speech.last, before.speech.last);
  EXPECT_EQ(after.speechPercent, before.speechPercent);
  EXPECT_EQ(after.dialIntegrated, before.dialIntegrated);
  EXPECT_EQ(after.dialRange, before.dialRange);
}

// The preset container Ardour stores with the component state replaced by state, and the
// controller state too (the plug-in is one object: both are its state); the header as it was, the
// chunk list rewritten. Empty when blob is no container.
std::vector<uint8_t> WithMeterState(const std::vector<uint8_t>& blob, const std::vector<uint8_t>& state) {
  constexpr size_t kHeader = 48;  // "VST3", version, class id (32), list offset
  if (blob.size() < kHeader || std::memcmp(blob.data(), "VST3", 4) != 0) return {};
  int64_t listAt = 0;
  std::memcpy(&listAt, blob.data() + 40, 8);
  if (listAt < static_cast<int64_t>(kHeader) || static_cast<size_t>(listAt) + 8 > blob.size() ||
      std::memcmp(blob.data() + listAt, "List", 4) != 0)
    return {};
  int32_t count = 0;
  std::memcpy(&count, blob.data() + listAt + 4, 4);
  std::vector<uint8_t> out(blob.begin(), blob.begin() + kHeader);
  std::vector<uint8_t> list(blob.begin() + listAt, blob.begin() + listAt + 8);
  for (int32_t k = 0; k < count; ++k) {
    const size_t e = static_cast<size_t>(listAt) + 8 + static_cast<size_t>(k) * 20;
    if (e + 20 > blob.size()) return {};
    int64_t offset = 0, size = 0;
    std::memcpy(&offset, blob.data() + e + 4, 8);
    std::memcpy(&size, blob.data() + e + 12, 8);
    if (offset < 0 || size < 0 || static_cast<size_t>(offset + size) > blob.size()) return {};
    const bool component = std::memcmp(blob.data() + e, "Comp", 4) == 0 || std::memcmp(blob.data() + e, "Cont", 4) == 0;
    const int64_t at = static_cast<int64_t>(out.size());
    if (component)
      out.insert(out.end(), state.begin(), state.end());
    else
      out.insert(out.end(), blob.begin() + offset, blob.begin() + offset + size);
    const int64_t length = static_cast<int64_t>(out.size()) - at;
    list.insert(list.end(), blob.begin() + e, blob.begin() + e + 4);
    list.insert(list.end(), reinterpret_cast<const uint8_t*>(&at), reinterpret_cast<const uint8_t*>(&at) + 8);
    list.insert(list.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 8);
  }
  const int64_t newListAt = static_cast<int64_t>(out.size());
  std::memcpy(out.data() + 40, &newListAt, 8);
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

// On AUTO the meter follows the arrangement the host proposes for the track. EBU Tech 3341 case
// 6 (L R -28, C -24, Ls Rs -30 dBFS, a silent LFE) on a six-channel track reads -23.0 LUFS as
// 5.1 ITU, on AUTO as when 5.1 ITU is chosen by hand, while STEREO chosen by hand reads L and R
// only (-28.0); case 1 on a stereo track stays stereo. A layout chosen by hand is set in the
// component state of the saved session before the session is loaded and rolled. (+-0.2: the
// host's feed starts and stops with the transport.)
TEST_F(Vst3ArdourTest, AutomaticLayoutFollowsTheChannelsOfTheTrack) {
  ASSERT_NE(RunCommand("LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 " + std::string(kScanner) + " -f " + Quote(bundle.string()))
                .find("Found Plugin: Vantrel Loudness Meter 2"),
            std::string::npos);
  // The tone generator among the host's scripts, which it reads when it starts.
  const fs::path scripts = fs::path(std::getenv("XDG_CONFIG_HOME")) / "ardour7" / "scripts";
  fs::create_directories(scripts);
  fs::copy_file(std::string(VTR_SOURCE_DIR) + "/tests/formats/ardour_tones_dsp.lua", scripts / "vtr_tones.lua",
                fs::copy_options::overwrite_existing);
  const std::string lua = std::string(VTR_SOURCE_DIR) + "/tests/formats/ardour_tones.lua";
  for (const auto& c : vtrtest::kArdourLayoutCases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, layout " + std::to_string(c.layout));
    const fs::path dir = fs::path(std::getenv("HOME")) / ("ardour-tones-" + std::to_string(c.channels) + "-" + std::to_string(c.layout));
    const std::string run = "VTR_TYPE=VST3 VTR_CHANNELS=" + std::to_string(c.channels) + " VTR_LEVELS=" + Quote(c.levels) +
                            " VTR_SESSION_DIR=" + Quote(dir.string()) + " timeout 120 " + std::string(kLua) + " " + Quote(lua);
    auto runUntilDone = [&](const std::string& phase, bool fresh) {
      std::string out;
      for (int attempt = 0; attempt < 3 && out.find("phase done") == std::string::npos; ++attempt) {
        if (fresh) fs::remove_all(dir);
        out = RunCommand(phase + run);
      }
      return out;
    };
    std::string out;
    if (c.layout == vtrtest::kArdourAutoLayout) {
      out = runUntilDone("", true);
    } else {
      out = runUntilDone("VTR_PHASE=build ", true);
      ASSERT_NE(out.find("phase done"), std::string::npos) << out;
      const fs::path file = dir / "tones.ardour";
      const std::string xml = ReadFile(file);
      const std::vector<uint8_t> blob = vtrtest::FromBase64(PluginChunk(xml));
      const std::vector<uint8_t> stream = ComponentState(blob);
      ASSERT_GE(stream.size(), 8u);
      int32_t n = 0, bypass = 0;
      std::memcpy(&n, stream.data(), 4);
      ASSERT_EQ(static_cast<size_t>(n) + 8, stream.size());
      std::memcpy(&bypass, stream.data() + 4 + n, 4);
      StateChunk chunk;
      chunk.PutBytes(stream.data() + 4, n);
      Vantrel_Loudness_Meter meter;
      ASSERT_GT(meter.LoadState(chunk, 0), 0);
      meter.GetParam(20)->Set(c.layout);  // the channel configuration
      StateChunk saved;
      ASSERT_TRUE(meter.SaveState(saved));
      std::vector<uint8_t> state(4);
      const int32_t length = saved.Size();
      std::memcpy(state.data(), &length, 4);
      state.insert(state.end(), saved.GetData(), saved.GetData() + length);
      state.insert(state.end(), reinterpret_cast<const uint8_t*>(&bypass), reinterpret_cast<const uint8_t*>(&bypass) + 4);
      const std::vector<uint8_t> rebuilt = WithMeterState(blob, state);
      ASSERT_FALSE(rebuilt.empty()) << "the session's plug-in state is no preset container";
      ASSERT_TRUE(MeasuredIn(vtrtest::ToBase64(rebuilt)).loaded);
      std::ofstream(file) << std::regex_replace(xml, std::regex("<chunk>[^<]*</chunk>"), "<chunk>" + vtrtest::ToBase64(rebuilt) + "</chunk>");
      out = runUntilDone("VTR_PHASE=roll ", false);
    }
    ASSERT_NE(out.find("phase done"), std::string::npos) << out;
    const Measured m = MeasuredIn(PluginChunk(ReadFile(dir / "tones.ardour")));
    ASSERT_TRUE(m.loaded) << out;
    EXPECT_NEAR(m.integrated, c.integrated, 0.2);
  }
}

}  // namespace
