// vtr2's command line: the input is the argument vector (arguments separated by NUL bytes).
// Parsing must never crash, whatever the arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzHome();
  std::vector<std::string> args{"vtr2"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  CommandLineEntry entry;
  entry.maxArgumentLength = 256;  // small enough for the fuzzer to reach the limit
  CommandLineOptions options;
  CapturedCommandLineOutput out;
  ParseCommandLine(entry, options, static_cast<int>(argv.size()), argv.data(), out);
  return 0;
}
