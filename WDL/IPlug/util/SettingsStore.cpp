/*
 * Reads, holds and writes sectioned key=value text files that several processes may share. Open
 * fills the sections through Load, ParseText and SettleType, and getters and setters then work on
 * them in memory under one mutex. Setters mark what they change; Save rereads the file under a
 * file lock, merges the marked entries over it and writes the whole text back. Entries that were
 * not changed go out with the bytes they were read with. When a key is set, the text passes
 * through Scramble on the way in and out. The Collect functions turn old user settings into
 * GlobalSettingRecord rows.
 */
#include "WDL/IPlug/util/SettingsStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FileLock.h"
#include "WDL/IPlug/util/UserFolders.h"

namespace {
enum class Mode { Idle, SectionName, Key, Value, Block };

bool IsSpecial(char c) {
  return c == '[' || c == ']' || c == '=' || c == '{' || c == '}' || c == '\n';
}

// Newlines are left out on purpose: the parser keeps them inside a block, so a multi-line text
// without other special bytes can stand between plain braces unescaped.
bool HasSpecial(const std::string& text) {
  for (char c : text)
    if (c != '\n' && IsSpecial(c)) return true;
  return false;
}

// The escaped value form: "%" + the text with "%" and the special bytes as %XX. Holds none of
// the bytes the parser reacts to, so it survives between braces.
std::string Escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "%";
  for (char c : text) {
    // The percent sign is escaped too, or decoding could not tell it from the start of a code.
    // "a=b" becomes "%a%3Db", and "5%=x" becomes "%5%25%3Dx".
    if (c == '%' || IsSpecial(c)) {
      const unsigned char u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a block written in the escaped form. Only a canonical encoding of a text that needed
// it counts, so an old block that merely starts with "%" stays as it was.
bool Unescape(const std::string& block, std::string& out) {
  if (block.empty() || block[0] != '%') return false;
  std::string decoded;
  for (size_t i = 1; i < block.size(); ++i) {
    const char c = block[i];
    if (c == '\n') return false;
    if (c != '%') {
      decoded += c;
      continue;
    }
    if (i + 2 >= block.size()) return false;
    const int hi = HexValue(block[i + 1]), lo = HexValue(block[i + 2]);
    if (hi < 0 || lo < 0) return false;
    decoded += char(hi * 16 + lo);
    i += 2;
  }
  // Encoding the decoded text again must give the same block. "%%5Bx" decodes to "[x" and passes;
  // "%%41" decodes to "A", which needed no escaping, so it is refused and stays a block. The
  // output is written only on success.
  if (!HasSpecial(decoded) || Escape(decoded) != block) return false;
  out = std::move(decoded);
  return true;
}

bool AllOf(const std::string& text, int& dots) {
  dots = 0;
  for (char c : text) {
    if (c == '.') ++dots;
    else if (!((c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// Turns the parsed text into a typed entry once it is complete. The raw form is kept beside the
// decoded value so that Save can write an untouched entry back exactly as it was read.
void SettleType(SettingsEntry& e) {
  if (e.type == kSettingsBlock) {
    // The parser drops the outer braces, so they are put back for the raw form. An escaped block
    // then becomes ordinary text, while raw still holds the escaped bytes.
    e.raw = "{" + e.text + "}";
    std::string decoded;
    if (Unescape(e.text, decoded)) {
      e.text = std::move(decoded);
      e.type = kSettingsText;
    }
    e.hasRaw = true;
    return;
  }
  e.raw = e.text;
  e.hasRaw = true;
  if (e.type != kSettingsUnset) return;
  int dots = 0;
  // "12" counts as an integer and "0.5" as a number, while an empty value, "1.2.3" or anything
  // with a letter is text.
  if (e.text.empty() || !AllOf(e.text, dots) || dots > 1) {
    e.type = kSettingsText;
    return;
  }
  const char* first = e.text.data();
  const char* last = first + e.text.size();
  if (dots == 0) {
    e.type = kSettingsInteger;
    int64_t v = 0;
    auto r = std::from_chars(first, last, v);
    // Digits beyond the int64 range, or a lone "-", give 0. The raw text still holds what the file
    // said, so saving other keys does not alter it.
    e.integer = r.ec == std::errc() ? v : 0;
  } else {
    e.type = kSettingsNumber;
    double v = 0.0;
    auto r = std::from_chars(first, last, v);
    e.number = r.ec == std::errc() ? v : 0.0;
  }
}

std::string FormatNumber(double value) {
  char buf[512];
  // The longest finite double takes 309 digits before the point, so 512 bytes are enough. to_chars
  // ignores the locale and writes a point, and the six fixed decimals make even 5.0 come out as
  // "5.000000", which SettleType reads back as a number and not as an integer.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buf, r.ptr);
}

std::string ValueText(const SettingsEntry& e) {
  if (e.hasRaw) return e.raw;
  switch (e.type) {
    case kSettingsInteger:
      return std::to_string(e.integer);
    case kSettingsNumber:
      return FormatNumber(e.number);
    case kSettingsText:
    case kSettingsBlock:
      // This test comes before the plain forms because the parser reacts to brackets and equals
      // signs even inside braces; such a text would be torn apart when read back.
      if (HasSpecial(e.text)) return "{" + Escape(e.text) + "}";
      if (e.type == kSettingsBlock || e.text.find('\n') != std::string::npos)
        return "{" + e.text + "}";
      return e.text;
    default:
      return {};
  }
}

// True when something that is no regular file stands at path or at the end of its links (a
// FIFO, a device, a socket, a folder, links that loop): a store never opens or replaces it. Only
// names are looked at, nothing is opened. Nothing there, a link that ends nowhere or a name that
// cannot be looked at gives false (the write decides).
bool StandsNonRegular(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return false;
  if (!S_ISLNK(st.st_mode)) return true;
  // The link is followed only now. A loop counts as non-regular, while a target that does not
  // exist gives false, so the write can still be tried.
  if (stat(path.c_str(), &st) != 0) return errno == ELOOP;
  return !S_ISREG(st.st_mode);
}

// A path part that stays one folder name.
bool UsableName(const std::string& name) {
  // A slash would add a folder level, ".." would climb out of the base folder, and a zero byte
  // would end the path early in system calls.
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Builds base/maker/effect/name and returns an empty string when a part is unusable; Save then
// refuses to write because the path is empty. Failures to create a folder are not reported here:
// the path is returned all the same, and the later file access shows the result.
std::string JoinLocation(const StoreLocation& loc, const std::string& name, bool create) {
  const std::string& base = loc.appDataFolder;
  if (base.empty() || base.find('\0') != std::string::npos || !UsableName(loc.makerName) ||
      !UsableName(loc.effectName) || !UsableName(name))
    return {};
  std::string path = base;
  if (path.back() != '/') path += '/';
  if (create && !IsDirectory(path)) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
  }
  path += loc.makerName + "/";
  if (create) CreateFolderIfMissing(path);
  path += loc.effectName + "/";
  if (create) CreateFolderIfMissing(path);
  return path + name;
}
}  // namespace

int SettingsStore::FindSection(const std::string& name) const {
  for (size_t i = 0; i < mSections.size(); ++i)
    if (mSections[i].name == name) return int(i);
  return -1;
}

// Accepts the -1 of a failed FindSection and passes it on, so callers can chain the lookups
// without a test between them. With duplicate keys the first one wins.
int SettingsStore::FindKey(int section, const std::string& key) const {
  if (section < 0 || size_t(section) >= mSections.size()) return -1;
  const auto& entries = mSections[size_t(section)].entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key == key) return int(i);
  return -1;
}

// Takes no lock; the getters call it with mMutex held. The pointer goes into a vector and may
// dangle once an entry or section is added.
const SettingsEntry* SettingsStore::Find(const std::string& key, const std::string& section) const {
  const int s = FindSection(section);
  const int k = FindKey(s, key);
  return k < 0 ? nullptr : &mSections[size_t(s)].entries[size_t(k)];
}

// Finds the entry or adds an empty one, with its section if needed, so the result is always
// usable. The new entry's type is unset, which tells the setters that it has no value yet. The
// caller must hold mMutex, and must not keep the reference across another addition.
SettingsEntry& SettingsStore::EntryFor(const std::string& key, const std::string& section) {
  int s = FindSection(section);
  if (s < 0) {
    mSections.push_back(SettingsSection{section, {}});
    s = int(mSections.size()) - 1;
  }
  auto& entries = mSections[size_t(s)].entries;
  const int k = FindKey(s, key);
  if (k >= 0) return entries[size_t(k)];
  SettingsEntry e;
  e.key = key;
  entries.push_back(std::move(e));
  return entries.back();
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def,
                                     const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  const SettingsEntry* e = Find(key, section);
  return e ? e->text : def;
}

bool SettingsStore::GetBool(const std::string& key, bool def, const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  const SettingsEntry* e = Find(key, section);
  return e ? e->integer != 0 : def;
}

int32_t SettingsStore::GetInt(const std::string& key, int32_t def, const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  const SettingsEntry* e = Find(key, section);
  // Keeps the low 32 bits of a wider value: 4294967297 is returned as 1.
  return e ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(e->integer))) : def;
}

int64_t SettingsStore::GetInt64(const std::string& key, int64_t def, const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  const SettingsEntry* e = Find(key, section);
  return e ? e->integer : def;
}

void SettingsStore::MarkChanged(SettingsEntry& e) {
  // The file's bytes no longer describe the value: it is written in its own form from now on.
  e.hasRaw = false;
  e.raw.clear();
  // The entry's mark makes its value win over the file's in MergeInto; the store's mark makes Save
  // write at all.
  e.changed = true;
  mChanged = true;
}

void SettingsStore::SetString(const std::string& key, const std::string& text,
                              const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  SettingsEntry& e = EntryFor(key, section);
  // Setting an equal value does not mark the store, so Save has nothing to write. An entry that
  // EntryFor has just added is unset and skips the comparison, so its first value is stored
  // whatever the fields hold. The other setters follow the same rule.
  if (e.type != kSettingsUnset && e.text == text) return;
  e.type = kSettingsText;
  e.text = text;
  MarkChanged(e);
}

void SettingsStore::SetInteger(const std::string& key, int64_t value, const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  SettingsEntry& e = EntryFor(key, section);
  if (e.type != kSettingsUnset && e.integer == value) return;
  e.type = kSettingsInteger;
  e.integer = value;
  MarkChanged(e);
}

void SettingsStore::SetBool(const std::string& key, bool value, const std::string& section) {
  // Takes no lock here: SetInteger locks mMutex itself, and a std::mutex must not be locked twice
  // by one thread.
  SetInteger(key, value ? 1 : 0, section);
}

void SettingsStore::SetInt(const std::string& key, int32_t value, const std::string& section) {
  SetInteger(key, int64_t(value), section);
}

void SettingsStore::SetInt64(const std::string& key, int64_t value, const std::string& section) {
  SetInteger(key, value, section);
}

void SettingsStore::SetNumber(const std::string& key, float value, const std::string& section) {
  std::lock_guard<std::mutex> lock(mMutex);
  SettingsEntry& e = EntryFor(key, section);
  const double v = double(value);
  if (e.type != kSettingsUnset && e.number == v) return;
  e.type = kSettingsNumber;
  e.number = v;
  MarkChanged(e);
}

void SettingsStore::Open(const std::string& path, bool keyed, const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  // The path and key settings come before Load, which reads mKeyed and mKey to decide whether to
  // unscramble. Clearing the refusal flags gives a newly opened path a fresh chance to be saved
  // and to report a refusal.
  mPath = path;
  mKeyed = keyed;
  mKey = key;
  mRefused = false;
  mRefusalTold = false;
  mLoaded = Load(path, *this, true);
}

std::string SettingsStore::TakeRefusalNotice() {
  std::lock_guard<std::mutex> lock(mMutex);
  // Gives the notice once per refusal, then empty strings until Open resets the flag, so a caller
  // can poll it.
  if (!mRefused || mRefusalTold) return {};
  mRefusalTold = true;
  // Cuts the path to the file name. Without a slash, rfind gives npos, and npos + 1 wraps to 0,
  // which keeps the whole string.
  return NotRegularSettingsNotice(mPath.substr(mPath.rfind('/') + 1));
}

std::string NotRegularSettingsNotice(const std::string& fileName) {
  return "The settings cannot be saved: \"" + fileName + "\" is not a regular file. It is left as it is.";
}

bool SettingsStore::Load(const std::string& path, SettingsStore& target, bool retry) const {
  std::string text;
  if (!ReadWholeFile(mRetry, path, text, retry)) return false;
  // This must come before parsing, because the brackets, equals signs and newlines are scrambled
  // along with the values.
  if (mKeyed && !mKey.empty()) Scramble(text, mKey);
  target.mSections = ParseText(text);
  return true;
}

std::string SettingsStore::LockPathFor(const std::string& path) {
  return SharedFolderLockPath(path);
}

bool SettingsStore::Save() {
  std::lock_guard<std::mutex> lock(mMutex);
  // With nothing changed, this counts as success without touching the disk, so frequent calls stay
  // cheap.
  if (!mChanged) return true;
  if (mPath.empty() || mRefused) return false;
  // A FIFO or a device in the file's place stays as it is, and the saves of every tick do not
  // open it again and again: the store waits for the next start.
  if (StandsNonRegular(mPath)) {
    mRefused = true;
    return false;
  }
  // Other processes merge into the same file: without the lock two of them could both read
  // the old file and the second write would drop the first one's keys.
  FileLock fileLock(LockPathFor(mPath));
  if (!fileLock.Held()) return false;
  std::string text;
  // A missing file counts as empty, but one that exists and cannot be read stops the save. Going
  // on would merge into nothing and overwrite keys that other processes had stored.
  if (IsExistingFile(mPath) && !ReadWholeFile(mRetry, mPath, text, false)) {
    mRefused = StandsNonRegular(mPath);  // put there since the look above
    return false;
  }
  const bool scramble = mKeyed && !mKey.empty();
  if (scramble && !text.empty()) Scramble(text, mKey);

  SettingsStore disk;
  disk.mSections = ParseText(text);
  // Kept so that a failed write leaves this store's values and marks as they were.
  std::vector<SettingsSection> before = mSections;
  // After this, mSections holds the file's entries combined with this store's changes, with the
  // marks cleared. That is what gets written below.
  MergeInto(disk);

  std::string out = SerializeText(*this);
  if (scramble) Scramble(out, mKey);
  if (!WriteFileAtomically(mRetry, mPath, out, false)) {
    // errno is looked at straight after the write, before another call can overwrite it. The old
    // sections then come back with their marks, and mChanged stays set, so a later Save tries
    // again unless the store was refused.
    mRefused = errno == kFailureNotRegularFile;
    mSections = std::move(before);
    return false;
  }
  mChanged = false;
  return true;
}

// Walks the text one byte at a time, with a mode saying where ordinary bytes go. In "[a]\nk=12\n",
// "a" goes to the section name, "k" after the newline starts an entry, "=" switches to its value,
// and "12" is collected until the newline ends it. SettleType later makes it the integer 12.
std::vector<SettingsSection> SettingsStore::ParseText(const std::string& text) {
  std::vector<SettingsSection> sections;
  Mode mode = Mode::Idle;
  char prev = ' ';
  auto lastEntry = [&]() -> SettingsEntry* {
    if (sections.empty() || sections.back().entries.empty()) return nullptr;
    return &sections.back().entries.back();
  };
  bool stopped = false;
  for (size_t i = 0; i < text.size() && !stopped; ++i) {
    const char c = text[i];
    // Brackets are tested before the mode, so they act even inside a block. This is why Escape has
    // to hide them in values.
    if (c == '[') {
      sections.emplace_back();
      mode = Mode::SectionName;
    } else if (c == ']') {
      // Outside a block a newline ends whatever was being read. Inside one it falls through to the
      // last branch and becomes part of the value.
      mode = Mode::Idle;
    } else if (c == '\n' && mode != Mode::Block) {
      // A byte after a newline starts a new key. Without a section to hold it, parsing stops and
      // keeps what has been read so far.
      mode = Mode::Idle;
    } else if (prev == '\n' && mode != Mode::Block) {
      if (sections.empty()) {
        stopped = true;
        break;
      }
      SettingsEntry e;
      e.key += c;
      sections.back().entries.push_back(std::move(e));
      mode = Mode::Key;
    } else if (c == '=') {
      if (!lastEntry()) {
        stopped = true;
        break;
      }
      mode = Mode::Value;
    } else if (prev == '=' && c == '{') {
      SettingsEntry* e = lastEntry();
      if (!e) {
        stopped = true;
        break;
      }
      e->type = kSettingsBlock;
      mode = Mode::Block;
    } else if (c == '}' && mode == Mode::Block) {
      mode = Mode::Idle;
    } else {
      switch (mode) {
        case Mode::SectionName:
          sections.back().name += c;
          break;
        case Mode::Key:
          if (SettingsEntry* e = lastEntry()) e->key += c;
          break;
        case Mode::Value:
        case Mode::Block:
          if (SettingsEntry* e = lastEntry()) e->text += c;
          break;
        case Mode::Idle:
          break;
      }
    }
    prev = c;
  }
  // Types are settled last because the values grow byte by byte and are complete only now.
  for (auto& s : sections)
    for (auto& e : s.entries) SettleType(e);
  return sections;
}

std::string SettingsStore::SerializeText(const SettingsStore& store) {
  std::string out;
  for (const auto& s : store.mSections) {
    out += "[" + s.name + "]\n";
    for (const auto& e : s.entries) {
      out += e.key;
      out += '=';
      out += ValueText(e);
      out += '\n';
    }
  }
  return out;
}

// Combines this store with what is on disk, passed as target. If this store read x=1 and y=2 and
// then set y=5, while another process wrote x=9, the result is x=9 and y=5. A key missing from the
// file is added even when it was not changed here.
void SettingsStore::MergeInto(SettingsStore& target) {
  for (const auto& s : mSections) {
    int ts = target.FindSection(s.name);
    if (ts < 0) {
      target.mSections.push_back(SettingsSection{s.name, {}});
      ts = int(target.mSections.size()) - 1;
    }
    for (const auto& e : s.entries) {
      const int tk = target.FindKey(ts, e.key);
      auto& entries = target.mSections[size_t(ts)].entries;
      if (tk < 0) {
        entries.push_back(e);
        entries.back().changed = false;
      } else if (e.changed) {
        entries[size_t(tk)] = e;
        entries[size_t(tk)].changed = false;
      }
    }
  }
  // This store takes over the merged result, so values written by other processes show up here
  // after a save.
  mSections = target.mSections;
}

// XORs each byte with a mask made from the key and the byte's position, so running it twice with
// the same key gives the text back. The same call therefore serves reading and writing.
void SettingsStore::Scramble(std::string& text, const std::string& key) {
  const size_t n = key.size();
  if (n == 0) return;
  for (size_t i = 0; i < text.size(); ++i) {
    // The key byte is taken as signed, which matters from 128 up: 200 becomes -56, and at position
    // 0 the remainder stays -56, a mask of 200. Unsigned arithmetic would give 72 and could not
    // read existing files. Key byte 65 at position 70 gives 135 % 128 = 7.
    const int64_t k = static_cast<int8_t>(static_cast<unsigned char>(key[i % n]));
    const int64_t x = (k + int64_t(i)) % 128;
    text[i] = char(static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(x & 0xFF));
  }
}

StoreLocation ProductStoreLocation() {
  return StoreLocation{GetLocalAppDataFolder(), kMakerFolderName, kProductFolderName};
}

std::string MakeStorePath(const StoreLocation& location, const std::string& name) {
  return JoinLocation(location, name, true);
}

std::string MakeNewsStorePath(const StoreLocation& location, const std::string& name) {
  // Unlike MakeStorePath, this builds the path without creating any folder.
  return JoinLocation(location, name, false);
}

UserSettingsStore::UserSettingsStore(const StoreLocation& location, const std::string& scrambleKey) {
  mStore.Open(MakeStorePath(location, kUserSettingsStoreName), true, scrambleKey);
}

NewsStore::NewsStore(const StoreLocation& location) {
  mStore.Open(MakeNewsStorePath(location, kNewsStoreName), false, std::string());
}

namespace {
// Looks the key up without locking, so callers use the result as a presence test or hold the
// store's mutex while they read the entry.
const SettingsEntry* LegacyEntry(const std::string& key, UserSettingsStore& store) {
  SettingsStore& s = store.Store();
  const int section = s.FindSection(kUserSettingsSection);
  const int k = s.FindKey(section, key);
  return k < 0 ? nullptr : &s.Sections()[size_t(section)].entries[size_t(k)];
}
}  // namespace

void CollectLegacyBoolSetting(const std::string& key, int parameterIndex, UserSettingsStore& store,
                              std::vector<GlobalSettingRecord>& records) {
  // A missing key adds no record, so the caller can tell "never set" from a stored false. GetBool
  // then locks for itself, so the mutex must not be held here.
  if (!LegacyEntry(key, store)) return;
  const bool v = store.Store().GetBool(key, false, kUserSettingsSection);
  records.push_back(GlobalSettingRecord{parameterIndex, v ? 1.0 : 0.0, 1});
}

void CollectLegacyIntSetting(const std::string& key, int parameterIndex, UserSettingsStore& store,
                             std::vector<GlobalSettingRecord>& records) {
  if (!LegacyEntry(key, store)) return;
  const int32_t v = store.Store().GetInt(key, 0, kUserSettingsSection);
  records.push_back(GlobalSettingRecord{parameterIndex, double(v), 1});
}

void CollectLegacyNumberSetting(const std::string& key, int parameterIndex,
                                UserSettingsStore& store, std::vector<GlobalSettingRecord>& records) {
  if (!LegacyEntry(key, store)) return;
  double v = 0.0;
  {
    // The entry is looked up again under the lock, since the first lookup was only a presence
    // test. The block ends before the record is added, so the lock covers just the read; if the
    // key has gone by then, the value stays 0.
    std::lock_guard<std::mutex> lock(store.Store().Mutex());
    if (const SettingsEntry* e = LegacyEntry(key, store)) v = e->number;
  }
  records.push_back(GlobalSettingRecord{parameterIndex, v, 1});
}
