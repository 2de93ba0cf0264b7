// The settings record and "App Settings.ini".
#include "app/AppState.h"

#include <cstdlib>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"

namespace {

// Keeps the settings record and moves it to and from an INI text on disk. Read loads the text,
// converts and limits its values, raises the crash counter and stores the text again before the
// program goes on; Write loads the old text, overwrites the record's keys and sets the counter
// back to 0. Both go through Load and Store, which share the flag for a file that must be left
// alone and the problem text for the user. IniText keeps sections and keys in vectors, with
// lower-case indexes beside them for lookup.
constexpr size_t kMaxTextField = 255;

// Limits a text to 255 bytes, the same limit the dialog model applies to a selected name.
std::string CutField(std::string text)
{
  if (text.size() > kMaxTextField)
    text.resize(kMaxTextField);
  return text;
}

// Removing '\r' as well lets files with Windows line ends parse like others. A blank line becomes
// empty.
std::string Trim(const std::string& s)
{
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
    ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
    --b;
  return s.substr(a, b - a);
}

}  // namespace

const char* AppDriverName(int32_t driver)
{
  switch (driver)
  {
    case kDriverAlsa: return "ALSA";
    case kDriverJack: return "JACK";
    case kDriverPulseMonitor: return "PulseAudio (system audio)";
    default: return "None";
  }
}

// The map entries start as 0, which means off, so both maps are set to one-to-one here.
AppState::AppState()
{
  ResetInputMap();
  ResetOutputMap();
}

void AppState::ResetInputMap()
{
  // Entries count channels from 1 because 0 means off: index 0 holds 1 and index 23 holds 24.
  for (int k = 0; k < kAppMeterChannels; ++k)
    inputMap[k] = static_cast<uint16_t>(k + 1);
}

void AppState::ResetOutputMap()
{
  for (int k = 0; k < kAppMeterChannels; ++k)
    outputMap[k] = static_cast<uint16_t>(k + 1);
}

// Pass-through, window fields and resolved device numbers are left out, so a difference in those
// alone still compares equal.
bool AppState::AudioAndMidiEqual(const AppState& o) const
{
  return driver == o.driver && inputDevice == o.inputDevice && outputDevice == o.outputDevice &&
         sampleRate == o.sampleRate && bufferSize == o.bufferSize && inputMap == o.inputMap &&
         outputMap == o.outputMap && midiInput == o.midiInput && midiOutput == o.midiOutput &&
         midiInputChannel == o.midiInputChannel && midiOutputChannel == o.midiOutputChannel;
}

bool AppState::operator==(const AppState& o) const
{
  return AudioAndMidiEqual(o) && resolvedInput == o.resolvedInput && resolvedOutput == o.resolvedOutput &&
         alwaysOnTop == o.alwaysOnTop && defaultWidth == o.defaultWidth && defaultHeight == o.defaultHeight &&
         maximized == o.maximized && passThrough == o.passThrough && restoreSizePending == o.restoreSizePending &&
         windowLeft == o.windowLeft && windowTop == o.windowTop && centerWindow == o.centerWindow &&
         audioSetupMessageState == o.audioSetupMessageState && lastFileName == o.lastFileName &&
         lastFolder == o.lastFolder;
}

// ---- IniText ---------------------------------------------------------------------------------

namespace {

std::string Lower(const std::string& s)
{
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The pointer refers into mSections and is valid only until a section is added.
IniText::Section* IniText::Find(const std::string& section)
{
  const auto it = mIndex.find(Lower(section));
  return it == mIndex.end() ? nullptr : &mSections[it->second];
}

const IniText::Section* IniText::Find(const std::string& section) const
{
  const auto it = mIndex.find(Lower(section));
  return it == mIndex.end() ? nullptr : &mSections[it->second];
}

void IniText::Parse(const std::string& text)
{
  mSections.clear();
  mIndex.clear();
  size_t current = std::string::npos;
  size_t pos = 0;
  // The <= gives a last line without a line break the same path as the others. At the end of the
  // text, pos becomes size() + 1, which ends the loop.
  while (pos <= text.size())
  {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';')
      continue;
    if (line[0] == '[')
    {
      const size_t close = line.find(']');
      // Text after the bracket is dropped, so "[gui] x" names gui. Without a closing bracket the
      // rest of the line is the name.
      const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A section name seen before yields its existing position, so keys from a repeated section
      // join the first one.
      const auto found = mIndex.emplace(Lower(name), mSections.size());
      if (found.second)
        mSections.push_back({name, {}, {}});
      current = found.first->second;
      continue;
    }
    const size_t eq = line.find('=');
    // Lines before the first section and lines without '=' are skipped.
    if (current == std::string::npos || eq == std::string::npos)
      continue;
    Section& section = mSections[current];
    const std::string key = Trim(line.substr(0, eq));
    // The first occurrence wins, as the profile routines read it.
    if (!section.index.emplace(Lower(key), section.keys.size()).second)
      continue;
    std::string value = Trim(line.substr(eq + 1));
    // One surrounding pair of quotes is removed. The length test keeps a value that is a single
    // quote character from counting as a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    section.keys.emplace_back(key, std::move(value));
  }
}

std::string IniText::Format() const
{
  std::string out;
  for (const Section& s : mSections)
  {
    out += "[" + s.name + "]\n";
    for (const auto& kv : s.keys)
      out += kv.first + "=" + kv.second + "\n";
  }
  return out;
}

std::string IniText::Get(const std::string& section, const std::string& key, const std::string& fallback) const
{
  const Section* s = Find(section);
  if (!s)
    return fallback;
  const auto it = s->index.find(Lower(key));
  // A key that is present with an empty value returns the empty text, not the fallback.
  return it == s->index.end() ? fallback : s->keys[it->second].second;
}

// The fallback covers a missing key and an empty value. Text that does not start with a number
// gives 0, and "12abc" gives 12.
int64_t IniText::GetInt(const std::string& section, const std::string& key, int64_t fallback) const
{
  const std::string text = Get(section, key, std::string());
  if (text.empty())
    return fallback;
  const char* p = text.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+')
    negative = *p++ == '-';
  int64_t v = 0;
  bool digits = false;
  while (*p >= '0' && *p <= '9')
  {
    digits = true;
    // Digits stop counting once the value reaches 2^40, so it cannot overflow 64 bits. A row of
    // twenty nines ends as 9999999999999, still far beyond 32 bits, so the range checks of callers
    // can reject it.
    if (v < (int64_t(1) << 40))
      v = v * 10 + (*p - '0');
    ++p;
  }
  if (!digits)
    return 0;
  return negative ? -v : v;
}

void IniText::Set(const std::string& section, const std::string& key, const std::string& value)
{
  Section* target = Find(section);
  if (!target)
  {
    mIndex.emplace(Lower(section), mSections.size());
    mSections.push_back({section, {}, {}});
    // Taken after push_back, which may move the sections in memory.
    target = &mSections.back();
  }
  // The index gets the position the new key will have, so the key must be appended straight after.
  // An existing key keeps its place and spelling and only its value changes.
  const auto found = target->index.emplace(Lower(key), target->keys.size());
  if (found.second)
    target->keys.emplace_back(key, value);
  else
    target->keys[found.first->second].second = value;
}

IniText IniText::KnownKeys() const
{
  // The order of this table sets the order in the written file, both for sections and for the keys
  // within them.
  std::vector<std::pair<const char*, std::string>> known = {{"audio", "driver"}, {"gui", "version"},
                                                            {"audio", "indev"}, {"audio", "outdev"}};
  for (int n = 1; n <= kAppMeterChannels; ++n)
  {
    known.emplace_back("audio", "in" + std::to_string(n));
    known.emplace_back("audio", "out" + std::to_string(n));
  }
  for (const auto& k : std::vector<std::pair<const char*, const char*>>{
         {"audio", "iovs"}, {"audio", "sr"}, {"midi", "indev"}, {"midi", "outdev"}, {"midi", "inchan"},
         {"midi", "outchan"}, {"gui", "fullscreen"}, {"gui", "forcetop"}, {"audio", "passaudio"}, {"gui", "posL"},
         {"gui", "posT"}, {"gui", "centerPos"}, {"gui", "audioSetupMessageShown"}, {"app", "crashed"}})
    known.emplace_back(k.first, k.second);
  IniText out;
  for (const auto& k : known)
  {
    const Section* s = Find(k.first);
    if (!s)
      continue;
    const auto it = s->index.find(Lower(k.second));
    // The key is written with the table's spelling, so "DRIVER=1" comes out as "driver=1". Keys
    // the text lacks are not added.
    if (it != s->index.end())
      out.Set(k.first, k.second, s->keys[it->second].second);
  }
  return out;
}

uint16_t StoredMapEntry(int64_t stored)
{
  // A plain cast would turn 65537 into channel 1; here it becomes 0.
  return stored < 0 || stored > UINT16_MAX ? 0 : static_cast<uint16_t>(stored);
}

int32_t ReadStoredCoordinate(int64_t stored)
{
  // The upper half of the unsigned range wraps to negative: 4294967295 becomes -1. Values stored
  // with a minus sign are accepted below, and anything beyond 32 bits gives 0.
  if (stored >= 0 && stored <= 0xFFFFFFFFll)
    return static_cast<int32_t>(static_cast<uint32_t>(stored));
  if (stored < 0 && stored >= INT32_MIN)
    return static_cast<int32_t>(stored);
  return 0;
}

// ---- AppSettingsFile -------------------------------------------------------------------------

AppSettingsFile::AppSettingsFile(std::string folder) : mFolder(std::move(folder))
{
  // An empty folder leaves the path empty; Read and Write return before using it.
  if (!mFolder.empty())
    mPath = mFolder + "/" + kAppSettingsFileName;
}

namespace {

// The file a write replaces: for a symbolic link in the file's place, the file it points to
// (through every further link), so that the link itself stays.
std::string FinalTarget(const std::string& path)
{
  std::string target = path;
  // The limit ends the walk when links point at each other in a circle.
  for (int hop = 0; hop < 40; ++hop)
  {
    std::error_code ec;
    const std::filesystem::path p(target);
    // symlink_status looks at the link itself rather than at what it points to. A missing file is
    // no link, so a link to a file not yet created ends at that file's path.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)) || ec)
      break;
    const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
    if (ec)
      break;
    // A relative link counts from the folder that holds it: /a/x pointing to ../b/y gives
    // /a/../b/y.
    target = (next.is_absolute() ? next : p.parent_path() / next).string();
  }
  return target;
}

}  // namespace

// A missing or unreadable file still returns true with ini unchanged, so callers get their
// fallbacks. False means the file was too large.
bool AppSettingsFile::Load(IniText& ini)
{
  if (mLeaveAlone)
    return false;
  // The size is looked at before a byte is read: reading and parsing stay short whatever lies
  // in the file's place.
  struct stat st {};
  // Exactly 1 MiB is still read.
  if (stat(mPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxAppSettingsFileBytes)
  {
    // Not a file this program wrote: it is kept for the user under another name, never read.
    std::string backup = mFolder + "/" + kAppSettingsBackupName;
    // The backup name may be changed to a free one, so the message takes the name from it
    // afterwards. If the move fails, the flag holds for the life of this object and Store refuses
    // to replace the file.
    if (MakeUniqueFileName(backup) && std::rename(mPath.c_str(), backup.c_str()) == 0)
      mProblem = std::string("\"") + kAppSettingsFileName + "\" is larger than 1 MiB and was not read. It was kept as \"" +
                 backup.substr(backup.rfind('/') + 1) + "\"; the program starts with its default settings.";
    else
      mLeaveAlone = true;
    return false;
  }
  std::string text;
  if (ReadWholeFile(FileRetryPolicy(), mPath, text, false))
    ini.Parse(text);
  return true;
}

bool AppSettingsFile::Store(const IniText& ini)
{
  if (mLeaveAlone)
  {
    mProblem = std::string("\"") + kAppSettingsFileName +
               "\" is larger than 1 MiB and was not read. It cannot be moved aside, so the settings of this run are "
               "not saved.";
    return false;
  }
  const std::string target = FinalTarget(mPath);
  struct stat st {};
  // Replacing by rename needs write permission on the folder, not on the file, so a read-only file
  // would be replaced without this test. The mode bits are tested as well because access succeeds
  // for root even when nobody has write permission.
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0))
  {
    mProblem = std::string("The settings cannot be saved: \"") + kAppSettingsFileName + "\" is read-only.";
    return false;
  }
  // Success leaves mProblem as it is, so a notice from Load about a file moved aside still reaches
  // the user.
  if (WriteFileAtomically(FileRetryPolicy(), target, ini.KnownKeys().Format(), true))
    return true;
  // errno must be read directly after the failed write, before another call can change it.
  if (errno == kFailureNotRegularFile)
  {
    // A FIFO or a device in the file's place (or at the end of its link) is left as it is; the
    // user hears of it once, not at every write of the run.
    if (!mToldNotRegular)
      mProblem = NotRegularSettingsNotice(kAppSettingsFileName);
    mToldNotRegular = true;
    return false;
  }
  mProblem = std::string("The settings cannot be saved to \"") + kAppSettingsFileName + "\".";
  return false;
}

bool AppSettingsFile::Read(AppState& s)
{
  if (mFolder.empty())
    return false;
  mProblem.clear();
  IniText ini;
  Load(ini);
  int64_t driver = ini.GetInt("audio", "driver", 0);
  // Limited before the conversion below, which would otherwise see numbers outside its cases.
  if (driver < 0 || driver > 3)
    driver = 0;
  // Older files number the drivers differently: 0, 1, 2, 3 become 1, 2, 3, 0. A file without a
  // version counts as current. Only the record gets the new number; the text stored below keeps
  // the old driver and version together, so another Read converts it the same way.
  if (ini.GetInt("gui", "version", 2503) < 2503)
  {
    switch (driver)
    {
      case 1: driver = 2; break;
      case 2: driver = 3; break;
      case 3: driver = 0; break;
      default: driver = 1; break;
    }
  }
  s.driver = static_cast<int32_t>(driver);
  s.inputDevice = CutField(ini.Get("audio", "indev", kDefaultInputDeviceName));
  s.outputDevice = CutField(ini.Get("audio", "outdev", kDefaultOutputDeviceName));
  for (int n = 1; n <= kAppMeterChannels; ++n)
  {
    // A missing or empty entry maps the channel to itself: without in3, input 3 gets 3. An entry
    // without digits reads as 0, off.
    s.inputMap[n - 1] = StoredMapEntry(ini.GetInt("audio", "in" + std::to_string(n), n));
    s.outputMap[n - 1] = StoredMapEntry(ini.GetInt("audio", "out" + std::to_string(n), n));
  }
  s.bufferSize = CutField(ini.Get("audio", "iovs", "512"));
  s.sampleRate = CutField(ini.Get("audio", "sr", kSystemDefaultRateText));
  s.midiInput = CutField(ini.Get("midi", "indev", "no input"));
  s.midiOutput = CutField(ini.Get("midi", "outdev", "no output"));
  s.midiInputChannel = static_cast<uint16_t>(ini.GetInt("midi", "inchan", 0));
  s.midiOutputChannel = static_cast<uint16_t>(ini.GetInt("midi", "outchan", 0));
  s.maximized = static_cast<int32_t>(ini.GetInt("gui", "fullscreen", 0));
  s.alwaysOnTop = static_cast<int16_t>(ini.GetInt("gui", "forcetop", 0));
  s.passThrough = static_cast<int32_t>(ini.GetInt("audio", "passaudio", 0));
  s.centerWindow = static_cast<int32_t>(ini.GetInt("gui", "centerPos", 1));
  s.windowLeft = ReadStoredCoordinate(ini.GetInt("gui", "posL", 0));
  s.windowTop = ReadStoredCoordinate(ini.GetInt("gui", "posT", 0));
  s.audioSetupMessageState = static_cast<int32_t>(ini.GetInt("gui", "audioSetupMessageShown", 0));

  const int64_t crashed = ini.GetInt("app", "crashed", 0) + 1;
  // Stored before the run proceeds, so a run that ends without Write leaves the raised count
  // behind. If storing fails, Read still returns true and the reason is in Problem().
  ini.Set("app", "crashed", std::to_string(crashed));
  Store(ini);
  // Three unclean ends leave 3 in the file, so the fourth start reads 4 and resets. The reset is
  // made in the record only; the file keeps its driver and device names until Write.
  if (crashed > 3)
  {
    s.driver = kDriverNone;
    s.inputDevice = kDefaultInputDeviceName;
    s.outputDevice = kDefaultOutputDeviceName;
    s.audioSetupMessageState = 2;
  }
  return true;
}

bool AppSettingsFile::Write(const AppState& s, int32_t stateVersion, bool hasPosition)
{
  if (mFolder.empty())
    return false;
  // Keys of the record that this write leaves as they are (the window position without a
  // window) keep their stored values; nothing else of the old file is carried over.
  mProblem.clear();
  IniText ini;
  // The old text must be loaded first, or a write without a window position would lose the stored
  // one.
  Load(ini);
  // Negative numbers are written as unsigned 32-bit values, so -100 becomes 4294967196, which
  // ReadStoredCoordinate turns back.
  const auto u = [](int64_t v) { return std::to_string(static_cast<uint32_t>(v)); };
  ini.Set("audio", "driver", u(s.driver >= 0 && s.driver <= 3 ? s.driver : 0));
  ini.Set("gui", "version", u(stateVersion));
  ini.Set("audio", "indev", s.inputDevice);
  ini.Set("audio", "outdev", s.outputDevice);
  for (int n = 1; n <= kAppMeterChannels; ++n)
  {
    ini.Set("audio", "in" + std::to_string(n), u(s.inputMap[n - 1].Get()));
    ini.Set("audio", "out" + std::to_string(n), u(s.outputMap[n - 1].Get()));
  }
  ini.Set("audio", "iovs", s.bufferSize);
  ini.Set("audio", "sr", s.sampleRate);
  ini.Set("midi", "indev", s.midiInput);
  ini.Set("midi", "outdev", s.midiOutput);
  ini.Set("midi", "inchan", u(s.midiInputChannel.Get()));
  ini.Set("midi", "outchan", u(s.midiOutputChannel));
  ini.Set("gui", "fullscreen", u(s.maximized));
  ini.Set("gui", "forcetop", u(s.alwaysOnTop));
  ini.Set("audio", "passaudio", u(s.passThrough.Get()));
  if (hasPosition)
  {
    ini.Set("gui", "posL", u(s.windowLeft));
    ini.Set("gui", "posT", u(s.windowTop));
  }
  // From the first Write on, the next Read finds 0 here instead of the fallback 1 used when the
  // key is missing.
  ini.Set("gui", "centerPos", "0");
  ini.Set("gui", "audioSetupMessageShown", u(s.audioSetupMessageState));
  // Marks the run as cleanly ended; the next Read counts from 1 again.
  ini.Set("app", "crashed", "0");
  return Store(ini);
}
