#pragma once
// The small persistent key/value database: named sections of keyed values, kept in memory,
// guarded by one mutex per store, stored as a sectioned text file. Several meter instances use
// the same files at once, so a save re-reads the file, merges this instance's changes into it
// and replaces it atomically. A store can scramble its file with a repeating key.
//
// File format ("\n" line ends, nothing else):
//   [section]
//   key=value
// A value is an integer in decimal, a number printed with "%f", a text as it is, or a text
// holding a line end between braces ({...}, may span lines). A text holding "[", "]", "=", "{"
// or "}" (which the plain form cannot carry) is written as "{%" + the text with "%", "[", "]",
// "=", "{", "}" and line ends as %XX + "}", a form no plain value takes. A value read from the
// file is written back with the same bytes until it is changed.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/GlobalSettingRecord.h"

enum SettingsEntryType : int32_t {
  kSettingsUnset = 0,    // a new entry that has no value yet
  kSettingsInteger = 1,
  kSettingsNumber = 2,
  kSettingsText = 3,
  kSettingsBlock = 4,    // text written between braces
};

struct SettingsEntry {
  int32_t type = kSettingsUnset;
  std::string key;
  // The text value; for parsed entries the value text as it stood in the file (decoded when it
  // was written in the escaped form).
  std::string text;
  double number = 0.0;
  int64_t integer = 0;
  // Set by every setter that changes the entry, cleared once merged into the file.
  bool changed = false;
  // The value bytes as they stood in the file; written back as they are while hasRaw is set
  // (cleared by every setter that changes the entry).
  std::string raw;
  bool hasRaw = false;
};

struct SettingsSection {
  std::string name;
  std::vector<SettingsEntry> entries;
};

class SettingsStore {
public:
  // Empty, not keyed, no path, nothing changed, not loaded, retry {300, 10}.
  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  // Frees memory only; it does not save (owners save first).
  ~SettingsStore() = default;

  // ---- Lookups: no locking; callers hold Mutex() or run before other threads use the store.
  // Returns the index of the first section with that name (byte comparison), -1 when absent.
  int FindSection(const std::string& name) const;
  // Returns the index of the first entry with that key in that section, -1 when absent or
  // when the section index is out of range.
  int FindKey(int section, const std::string& key) const;

  // ---- Getters: any thread; lock the mutex; the default when section or key is missing.
  // Each reads its own field whatever the entry's type (see the type notes of each setter).
  std::string GetString(const std::string& key, const std::string& def, const std::string& section);
  bool GetBool(const std::string& key, bool def, const std::string& section);
  // Returns the low 32 bits of the entry's integer.
  int32_t GetInt(const std::string& key, int32_t def, const std::string& section);
  int64_t GetInt64(const std::string& key, int64_t def, const std::string& section);

  // ---- Setters: any thread; lock the mutex; create the section and entry (at the end) when
  // missing. A setter that changes the entry marks it and the store changed.
  // Type 3 with the text, unless the entry already has a value with that same text.
  void SetString(const std::string& key, const std::string& text, const std::string& section);
  // Type 1 with the value widened to int64, unless the entry already holds that integer.
  void SetBool(const std::string& key, bool value, const std::string& section);
  void SetInt(const std::string& key, int32_t value, const std::string& section);
  void SetInt64(const std::string& key, int64_t value, const std::string& section);
  // Type 2 with the value, when the entry is new or its number differs.
  void SetNumber(const std::string& key, float value, const std::string& section);

  // ---- File operations.
  // Any thread; locks the mutex. Stores path, keyed flag and key, then loaded = Load(path,
  // *this, with retry). The store is no longer refused (see Save).
  void Open(const std::string& path, bool keyed, const std::string& key);
  // Reads the file, unscrambles it with this store's key (when keyed and the key is not empty),
  // parses it and replaces target's sections with the result. Returns false, with target
  // unchanged, when the file is missing or cannot be read. Takes no lock: callers hold the
  // target's mutex (Open does).
  bool Load(const std::string& path, SettingsStore& target, bool retry) const;
  // Any thread; locks the mutex for the whole file read and write; must not be called while
  // holding Mutex(). Nothing happens when nothing changed. Otherwise takes the advisory file
  // lock on LockPathFor(path) (waiting up to FileLock's default time), re-reads the file,
  // merges this store's changes into it, writes it atomically and adopts the merged result, so
  // stores of several processes saving at once lose no key. Returns true when nothing is left
  // to save; false when the lock was not obtained or the file could not be read or written, in
  // which case this store's values and changes stay as they were, pending for the next save.
  // Something at the path that is no regular file (a FIFO, a device, a socket, a folder, or a
  // link that ends at one or loops) is never opened nor replaced: the save is refused, and every
  // later save returns false at once, touching nothing, until the store is opened again (the
  // next start); the refusal is told once through TakeRefusalNotice.
  bool Save();
  // True once a save was refused for something at the path that is no regular file.
  bool IsRefused() const { return mRefused; }
  // The first call after a refusal returns the text to tell the user ("The settings cannot be
  // saved: "<file name>" is not a regular file. It is left as it is."); every other call "".
  // Any thread; locks the mutex.
  std::string TakeRefusalNotice();
  // The lock file every process takes while merging into the store file at path: the folder's
  // shared lock (SharedFolderLockPath), the one "Settings-Global" is written under.
  static std::string LockPathFor(const std::string& path);

  // Returns the sections parsed from a store file's text. Damaged text yields what was read
  // before the damage; never fails.
  static std::vector<SettingsSection> ParseText(const std::string& text);
  // Returns the file text of the store's sections (caller holds the store's mutex).
  static std::string SerializeText(const SettingsStore& store);
  // Merges this store's sections into target (entries this store changed win, others that
  // target holds stay, missing ones are added) and then takes a copy of target's sections.
  // Takes no lock.
  void MergeInto(SettingsStore& target);
  // Scrambles (or unscrambles: the step is its own inverse) the text in place with the key:
  // byte i is XOR-ed with the low 8 bits of (key[i mod n] as signed 8-bit + i) mod 128, the
  // remainder with the sign of the dividend. An empty key changes nothing.
  static void Scramble(std::string& text, const std::string& key);
  // Scramble with this store's key.
  void Scramble(std::string& text) const { Scramble(text, mKey); }

  // ---- State (lock Mutex() when other threads may use the store).
  std::mutex& Mutex() { return mMutex; }
  std::vector<SettingsSection>& Sections() { return mSections; }
  const std::vector<SettingsSection>& Sections() const { return mSections; }
  const std::string& GetPath() const { return mPath; }
  bool IsKeyed() const { return mKeyed; }
  bool HasChanges() const { return mChanged; }
  // True when the load at opening (or a reload OR-ed in with SetLoaded) succeeded.
  bool IsLoaded() const { return mLoaded; }
  void SetLoaded(bool loaded) { mLoaded = loaded; }
  const FileRetryPolicy& GetRetryPolicy() const { return mRetry; }

private:
  // The entry for key in section, created when missing. Caller holds the mutex.
  SettingsEntry& EntryFor(const std::string& key, const std::string& section);
  const SettingsEntry* Find(const std::string& key, const std::string& section) const;
  void SetInteger(const std::string& key, int64_t value, const std::string& section);
  void MarkChanged(SettingsEntry& e);

  std::vector<SettingsSection> mSections;
  bool mKeyed = false;
  std::string mKey;
  std::string mPath;
  bool mChanged = false;
  std::mutex mMutex;
  bool mLoaded = false;
  FileRetryPolicy mRetry{300, 10};
  // A save found no regular file at the path; the user is told once (mRefusalTold).
  bool mRefused = false;
  bool mRefusalTold = false;
};

// What the user is told, once, of a settings file that cannot be saved because something that is
// no regular file stands in its place: "The settings cannot be saved: "<fileName>" is not a
// regular file. It is left as it is."
std::string NotRegularSettingsNotice(const std::string& fileName);

// ---- Store files in the product folder.

// Where the store files live: the user's local application-data folder ($XDG_DATA_HOME, by
// default $HOME/.local/share, as the graphics object reports it), the maker name and the
// effect name of the plug-in.
struct StoreLocation {
  std::string appDataFolder;
  std::string makerName;
  std::string effectName;
};

// The product's own location for the current user: the local data folder, "Vantrel" and
// "Vantrel Loudness Meter 2" (for owners that have no graphics object to ask). Any thread.
StoreLocation ProductStoreLocation();

inline constexpr const char* kUserSettingsStoreName = "Settings";
inline constexpr const char* kNewsStoreName = "News";
inline constexpr const char* kGuiScaleStoreName = "GuiScale.ini";
inline constexpr const char* kUserSettingsSection = "Settings";
inline constexpr const char* kNewsSection = "News";

// Returns appDataFolder/maker/effect/name, creating the folders on the way (the application-
// data folder with its parents). Returns "" when the location is unusable (empty parts, NUL
// bytes, or names holding "/" or being "." or "..").
std::string MakeStorePath(const StoreLocation& location, const std::string& name);
// The same path without creating any folder.
std::string MakeNewsStorePath(const StoreLocation& location, const std::string& name);

// The built-in scramble key of the user settings file (256 letters and digits).
const std::string& UserSettingsScrambleKey();

// The user settings store: file "Settings", scrambled, section "Settings".
class UserSettingsStore {
public:
  // Opens (and loads) the "Settings" file of the location, creating its folders. GUI thread.
  explicit UserSettingsStore(const StoreLocation& location,
                             const std::string& scrambleKey = UserSettingsScrambleKey());
  void SetInt(const std::string& key, int32_t value, const std::string& section = kUserSettingsSection) {
    mStore.SetInt(key, value, section);
  }
  int32_t GetInt(const std::string& key, int32_t def, const std::string& section = kUserSettingsSection) {
    return mStore.GetInt(key, def, section);
  }
  SettingsStore& Store() { return mStore; }

private:
  SettingsStore mStore;
};

// The news store: file "News", plain text, section "News".
class NewsStore {
public:
  // Opens (and loads, with retry) the "News" file of the location; creates no folder.
  explicit NewsStore(const StoreLocation& location);
  SettingsStore& Store() { return mStore; }

private:
  SettingsStore mStore;
};

// Legacy collection for the one-time migration into the global settings: when section
// "Settings" holds the key, append {parameter index, value, state 1}; nothing otherwise.
// Run before other threads use the store.
void CollectLegacyBoolSetting(const std::string& key, int parameterIndex, UserSettingsStore& store,
                              std::vector<GlobalSettingRecord>& records);
void CollectLegacyIntSetting(const std::string& key, int parameterIndex, UserSettingsStore& store,
                             std::vector<GlobalSettingRecord>& records);
void CollectLegacyNumberSetting(const std::string& key, int parameterIndex,
                                UserSettingsStore& store, std::vector<GlobalSettingRecord>& records);
