#pragma once
// Helpers the fuzz targets share: a test home (HOME and the XDG folders point at a fresh
// temporary folder, so a target never touches the real one) and a scratch file that holds the
// input for readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace fuzzsupport {

// Points HOME and the XDG folders at a temporary folder made once per process; returns it.
inline const std::string& FuzzHome() {
  static const std::string home = [] {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vtr-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    std::filesystem::create_directories(templ + "/.local/share");
    std::filesystem::create_directories(templ + "/.config");
    setenv("HOME", templ.c_str(), 1);
    setenv("XDG_DATA_HOME", (templ + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (templ + "/.config").c_str(), 1);
    // libFuzzer ends a timed run through exit(): the folder goes with it. The handler runs after
    // this string is destroyed, so it keeps a copy that lives until the end.
    static const std::string* const kept = new std::string(templ);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*kept, ec);
    });
    return templ;
  }();
  return home;
}

// Appends the libFuzzer flag (e.g. "-detect_leaks=0") to the command line unless it already
// names that flag (the part up to and with "="). The flag must outlive the run.
inline void AddFlagUnlessNamed(int* argc, char*** argv, char* flag) {
  const std::string name(flag, std::strchr(flag, '=') + 1);
  for (int i = 1; i < *argc; ++i)
    if (std::string((*argv)[i]).rfind(name, 0) == 0) return;
  // One argument list per flag added; each copies the one before it.
  static std::list<std::vector<char*>> lists;
  std::vector<char*>& args = lists.emplace_back(*argv, *argv + *argc);
  args.push_back(flag);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

// For targets that keep one meter for the whole run: the meter holds what the last input put
// in it (texts, pending window reactions, animations) until the next input replaces it, which
// libFuzzer's check after each input takes for a leak and answers with a full leak scan, many
// times slower than the input itself. Such targets leave that check out unless the command line
// names it (-detect_leaks=1); the sanitizer's leak check at the end of the run still reports
// every block that nothing holds any more. Call from LLVMFuzzerInitialize.
inline void LeakCheckAtExitOnly(int* argc, char*** argv) {
  static char option[] = "-detect_leaks=0";
  AddFlagUnlessNamed(argc, argv, option);
}

// For targets whose libraries report bad input on standard error by themselves: passes
// libFuzzer -close_fd_mask=2 unless the command line names it, so the target's standard error
// goes nowhere while libFuzzer's output and the sanitizers' reports go to a copy of it. Call
// from LLVMFuzzerInitialize.
inline void QuietTargetStderr(int* argc, char*** argv) {
  static char option[] = "-close_fd_mask=2";
  AddFlagUnlessNamed(argc, argv, option);
}

// Replaces the file at path with the bytes; false when it could not be written.
inline bool PutBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzsupport
