// The key/value store's file text. Arbitrary text must parse without crashing (damaged text
// yields what was read before the damage), and every value set through the store, whatever
// bytes it holds, must read back the same after a save and a reload.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "WDL/IPlug/util/SettingsStore.h"

namespace {
// Section names and keys are written as they are: the store's callers use plain names.
bool PlainName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c == '[' || c == ']' || c == '=' || c == '{' || c == '}' || c == '\n' || c == '\0') return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SettingsStore parsed;
  parsed.Sections() = SettingsStore::ParseText(text);
  SettingsStore::ParseText(SettingsStore::SerializeText(parsed));

  // The input as fields separated by byte 1: section, key, value, section, key, value, ...
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '\x01') fields.emplace_back();
    else fields.back().push_back(c);
  }
  SettingsStore store;
  struct Set {
    std::string section, key, value;
  };
  std::vector<Set> sets;
  for (size_t i = 0; i + 2 < fields.size(); i += 3) {
    if (!PlainName(fields[i]) || !PlainName(fields[i + 1])) continue;
    store.SetString(fields[i + 1], fields[i + 2], fields[i]);
    sets.push_back({fields[i], fields[i + 1], fields[i + 2]});
  }
  SettingsStore reloaded;
  reloaded.Sections() = SettingsStore::ParseText(SettingsStore::SerializeText(store));
  for (const Set& s : sets) {
    // The last value set for a key wins.
    const std::string expected = store.GetString(s.key, "", s.section);
    if (reloaded.GetString(s.key, "\x01missing", s.section) != expected) std::abort();
  }

  // Scrambling is its own inverse for every key.
  const std::string key = text.substr(0, std::min<size_t>(text.size(), 17));
  std::string scrambled = text;
  SettingsStore::Scramble(scrambled, key);
  SettingsStore::Scramble(scrambled, key);
  if (scrambled != text) std::abort();
  return 0;
}
