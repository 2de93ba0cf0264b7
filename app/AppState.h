#pragma once
// The standalone program's settings record and its file "App Settings.ini" in the product
// folder, with the crash counter that resets the audio settings after three unclean ends.
//
// The fields the audio callback and the MIDI input thread read while the GUI thread edits them
// (pass-through, the two channel maps, the MIDI input channel) are relaxed atomics; copying a
// record copies their values.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

inline constexpr int kAppMeterChannels = 24;
inline constexpr const char* kDefaultInputDeviceName = "Default Input Device";
inline constexpr const char* kDefaultOutputDeviceName = "Default Output Device";
inline constexpr const char* kSystemDefaultRateText = "System Default";
inline constexpr const char* kAppSettingsFileName = "App Settings.ini";
// A settings file larger than this is not read: it is moved to this backup name (numbered as
// "App Settings.ini (1).damaged" when taken) and the program starts with the defaults.
inline constexpr int64_t kMaxAppSettingsFileBytes = int64_t{1} << 20;
inline constexpr const char* kAppSettingsBackupName = "App Settings.ini.damaged";
inline constexpr const char* kCrashWarningText =
  "The application detected a crash in previous runs.\nThe audio device settings have now been reset.";

// The stored driver numbers and what they mean here.
enum AppDriver : int32_t {
  kDriverNone = 0,
  kDriverAlsa = 1,        // separate input and output devices
  kDriverJack = 2,        // one device for input and output
  kDriverPulseMonitor = 3 // what the computer plays: the default output's monitor
};
// "None", "ALSA", "JACK", "PulseAudio (system audio)".
const char* AppDriverName(int32_t driver);

// A relaxed atomic that copies by value.
template <typename T>
struct SharedSetting
{
  std::atomic<T> value;
  SharedSetting(T v = T()) : value(v) {}
  SharedSetting(const SharedSetting& o) : value(o.value.load(std::memory_order_relaxed)) {}
  SharedSetting& operator=(const SharedSetting& o)
  {
    value.store(o.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
  SharedSetting& operator=(T v)
  {
    value.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return value.load(std::memory_order_relaxed); }
  T Get() const { return value.load(std::memory_order_relaxed); }
  bool operator==(const SharedSetting& o) const { return Get() == o.Get(); }
};

struct AppState
{
  AppState();

  int32_t driver = kDriverNone;
  std::string inputDevice = kDefaultInputDeviceName;
  std::string outputDevice = kDefaultOutputDeviceName;
  std::string sampleRate = kSystemDefaultRateText;
  std::string bufferSize = "512";
  int32_t resolvedInput = -1;
  int32_t resolvedOutput = -1;
  std::array<SharedSetting<uint16_t>, kAppMeterChannels> inputMap;
  std::array<SharedSetting<uint16_t>, kAppMeterChannels> outputMap;
  int16_t alwaysOnTop = 0;
  std::string midiInput = "off";
  std::string midiOutput = "off";
  SharedSetting<uint16_t> midiInputChannel{0};
  uint16_t midiOutputChannel = 0;
  float defaultWidth = 1050.0f;
  float defaultHeight = 630.0f;
  int32_t maximized = 0;
  SharedSetting<int32_t> passThrough{0};
  uint8_t restoreSizePending = 0;
  int32_t windowLeft = 0;
  int32_t windowTop = 0;
  int32_t centerWindow = 1;
  int32_t audioSetupMessageState = 0;
  std::string lastFileName;
  std::string lastFolder;

  // Every field, the two strings of the file dialogs included.
  bool operator==(const AppState& o) const;
  bool operator!=(const AppState& o) const { return !(*this == o); }
  // What Cancel in App Settings compares: driver, devices, rate, buffer, maps, MIDI.
  bool AudioAndMidiEqual(const AppState& o) const;
  void ResetInputMap();
  void ResetOutputMap();
};

// The text of an INI file as sections of keys, in the order they appeared. Names compare
// without regard to case; parsing, lookups and changes take time linear in the text.
class IniText
{
public:
  void Parse(const std::string& text);
  // Only the sections and keys of the record, in the order a write puts them, with the values
  // this text holds for them: what else a file carried is not written back.
  IniText KnownKeys() const;
  std::string Format() const;
  // The value of section/key, or fallback when missing.
  std::string Get(const std::string& section, const std::string& key, const std::string& fallback) const;
  // The integer value (leading sign and digits, as the profile routines read it), or fallback.
  int64_t GetInt(const std::string& section, const std::string& key, int64_t fallback) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);

private:
  struct Section
  {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::unordered_map<std::string, size_t> index;  // lower-case key -> position in keys
  };
  Section* Find(const std::string& section);
  const Section* Find(const std::string& section) const;
  std::vector<Section> mSections;
  std::unordered_map<std::string, size_t> mIndex;  // lower-case section -> position
};

// Reads and writes the record. Every write replaces the whole file through a temporary file
// and a rename, so a crash in the middle never leaves a truncated file. A symbolic link in the
// file's place stays: the write goes to the file it points to, renamed in that file's folder.
// A file without write permission is left as it is and the write fails; so is a FIFO, device or
// socket at the name or at the end of its link (told once per run through Problem()).
class AppSettingsFile
{
public:
  // The file in folder (normally the product folder).
  explicit AppSettingsFile(std::string folder);
  const std::string& Path() const { return mPath; }

  // Reads the file into state and raises the crash counter (written back at once); after the
  // third unclean end the driver and device names are reset and the warning is due. False when
  // the folder is empty (nothing read or written).
  bool Read(AppState& state);
  // Writes the record (stateVersion: the meter's, or 2503 without a meter); hasPosition: the
  // main window's restored position is in state's windowLeft/windowTop. Clears the counter.
  bool Write(const AppState& state, int32_t stateVersion, bool hasPosition);
  // What went wrong with the file in the last Read or Write, as the text to show the user;
  // empty when nothing did.
  const std::string& Problem() const { return mProblem; }

private:
  bool Load(IniText& ini);
  bool Store(const IniText& ini);
  std::string mFolder;
  std::string mPath;
  std::string mProblem;
  // An oversized file that could not be moved aside: it is neither read nor replaced.
  bool mLeaveAlone = false;
  // The user was told that the file is no regular file (a FIFO, a device): later writes that
  // find it so again fail without a new problem text.
  bool mToldNotRegular = false;
};

// The channel a stored map entry names: a value beyond the 16-bit entries (or negative) is no
// channel at all (0, off) rather than wrapping onto one.
uint16_t StoredMapEntry(int64_t stored);

// A stored 32-bit coordinate: a negative value was written as its unsigned 32-bit value
// (4294967196 for -100); read back as signed.
int32_t ReadStoredCoordinate(int64_t stored);
