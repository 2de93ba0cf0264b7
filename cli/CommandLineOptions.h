#pragma once
// vtr2's command line: the arguments split into options and values (ArgumentMap), the options
// the tool knows read into one CommandLineOptions record (ReadOptions), and the checks of path
// values (NormalizeInputPath, StripTrailingSeparator).
//
// Arguments are UTF-8 byte strings (the Linux argument vector) and are kept as they are. Keys
// are the options as typed, with their leading "--", compared byte-wise.
//
// Threads: the run's main thread. Nothing here keeps global state.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CommandLineOutput;

// The arguments of one run: the program path and, per option key, its values in order.
class ArgumentMap
{
public:
  // Fills the map from the arguments (argument 0 is the program path). An argument of at least
  // three bytes starting with "--" is an option: "--key=value" replaces the key's values by the
  // one value (possibly empty), "--key" by none; every other argument is a value of the current
  // option. Returns false, after writing "Error parsing argument: " and the argument to out,
  // when a value comes before any option. An empty list succeeds with an empty map.
  bool Tokenize(const std::vector<std::string>& arguments, CommandLineOutput& out);
  // True when the key was given (with or without values).
  bool Has(const std::string& key) const;
  // A copy of the key's last value; empty when the key is missing or has no value.
  std::string GetLast(const std::string& key) const;
  // A copy of all of the key's values in order; empty when the key is missing.
  std::vector<std::string> GetAll(const std::string& key) const;
  // True when the key was given with at least one value.
  bool HasValue(const std::string& key) const;

  const std::string& ProgramPath() const { return mProgramPath; }
  const std::map<std::string, std::vector<std::string>>& Options() const { return mOptions; }
  // Per key given more than once, the values its later occurrences discarded, in order.
  const std::map<std::string, std::vector<std::string>>& Discarded() const { return mDiscarded; }

private:
  std::string mProgramPath;
  std::map<std::string, std::vector<std::string>> mOptions;
  std::map<std::string, std::vector<std::string>> mDiscarded;
};

// What one run was asked to do, with the defaults of a run without options.
struct CommandLineOptions
{
  std::vector<std::string> inputFilePaths;
  std::string presetName = "DEFAULT";
  std::string channelConfigText;
  bool exportFlag = false;
  std::string exportFolderPath;
  std::vector<std::string> exportTypes;
  std::string exportFileName;
  bool normalizeFlag = false;
  std::string normalizeFolderPath;
  bool renameNormalizedFile = true;
  std::string presetImportPath;
  bool printResultFlag = false;
  bool helpFlag = false;
};

// The program's entry object: the longest argument accepted and the run's arguments.
struct CommandLineEntry
{
  static constexpr std::size_t kMaxArgumentLength = 4096;
  std::size_t maxArgumentLength = kMaxArgumentLength;
  ArgumentMap arguments;
};

// True for a key or alias of a row of the option table ("--input-file-path", ..., "--help", "--h").
bool IsKnownOption(const std::string& key);

// Collects the argument vector (argc strings, argument 0 the program) and runs ReadOptions.
// Returns false at once when argv is null (writing nothing) or an argument is longer than the
// entry's maximum length (exactly the maximum is accepted; the line "Argument too long: " names
// its length, the maximum and its first 40 bytes); otherwise ReadOptions' result.
bool ParseCommandLine(CommandLineEntry& entry, CommandLineOptions& options, int argc,
                      const char* const* argv, CommandLineOutput& out);

// Tokenizes the arguments and reads the known options (the rows of CommandLineOptionTable.h, in
// their reading order) into options (a repeated option keeps
// its last occurrence; a warning line on out's warning stream names the values it dropped). An option that is not known writes "Unknown option: " with the key and
// returns false. Returns true when the help option was
// given or at least one input file path was collected; otherwise writes "Input file argument
// is mandatory!" and returns false. Path warnings never fail the parse.
bool ReadOptions(CommandLineEntry& entry, CommandLineOptions& options,
                 const std::vector<std::string>& arguments, CommandLineOutput& out);

// An absolute path comes back without empty or "." parts and with its ".." parts resolved as
// the system resolves them; the names after the last ".." (a link the user named) are kept.
// Nothing is written for it. An empty path writes "Path is empty" and returns "". A relative
// path writes "Relative paths are not allowed: " with the path, then "Path will be normalized
// to: " with its absolute form against the working folder, and returns that form.
std::string NormalizeInputPath(const std::string& path, CommandLineOutput& out);

// Removes one trailing "/" (in place); a backslash is part of a name.
void StripTrailingSeparator(std::string& path);
