#include "cli/CommandLineOptions.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FilePaths.h"
#include "cli/CommandLineOutput.h"

// ---- ArgumentMap ------------------------------------------------------------------------------

bool ArgumentMap::Tokenize(const std::vector<std::string>& arguments, CommandLineOutput& out)
{
  mOptions.clear();
  mProgramPath.clear();
  if (arguments.empty())
    return true;
  mProgramPath = arguments[0];
  std::string current;
  for (std::size_t i = 1; i < arguments.size(); ++i)
  {
    const std::string& argument = arguments[i];
    if (argument.size() >= 3 && argument[0] == '-' && argument[1] == '-')
    {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos)
      {
        current = argument.substr(0, equals);
        mOptions[current] = {argument.substr(equals + 1)};
      }
      else
      {
        current = argument;
        mOptions[current].clear();
      }
      continue;
    }
    if (current.empty())
    {
      out.WriteLine("Error parsing argument: " + argument);
      return false;
    }
    mOptions[current].push_back(argument);
  }
  return true;
}

bool ArgumentMap::Has(const std::string& key) const
{
  return mOptions.find(key) != mOptions.end();
}

bool ArgumentMap::HasValue(const std::string& key) const
{
  const auto it = mOptions.find(key);
  return it != mOptions.end() && !it->second.empty();
}

std::string ArgumentMap::GetLast(const std::string& key) const
{
  const auto it = mOptions.find(key);
  if (it == mOptions.end() || it->second.empty())
    return std::string();
  return it->second.back();
}

std::vector<std::string> ArgumentMap::GetAll(const std::string& key) const
{
  const auto it = mOptions.find(key);
  return it == mOptions.end() ? std::vector<std::string>() : it->second;
}

// ---- Paths ------------------------------------------------------------------------------------

namespace {

// The weakly canonical absolute form of the path; "" when the file system cannot form it.
std::string NormalForm(const std::string& path)
{
  if (path.empty())
    return std::string();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec)
    return std::string();
  const std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, ec);
  if (ec)
    return std::string();
  return normal.string();
}

}  // namespace

std::string NormalizeInputPath(const std::string& path, CommandLineOutput& out)
{
  const std::string normal = NormalForm(path);
  if (!normal.empty() && normal == path)
    return path;
  if (normal.empty())
  {
    out.WriteLine("Path is empty");
    return std::string();
  }
  out.WriteLine("Relative paths are not allowed: " + path);
  out.WriteLine("Path will be normalized to: " + normal);
  return normal;
}

void StripTrailingSeparator(std::string& path)
{
  if (!path.empty() && path.back() == '\\')
    path.pop_back();
  if (!path.empty() && path.back() == '/')
    path.pop_back();
}

// ---- Reading the options ----------------------------------------------------------------------

bool ParseCommandLine(CommandLineEntry& entry, CommandLineOptions& options, int argc,
                      const char* const* argv, CommandLineOutput& out)
{
  if (!argv)
    return false;
  std::vector<std::string> arguments;
  arguments.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i)
  {
    const char* argument = argv[i] ? argv[i] : "";
    if (std::strlen(argument) > entry.maxArgumentLength)
      return false;
    arguments.emplace_back(argument);
  }
  return ReadOptions(entry, options, arguments, out);
}

bool ReadOptions(CommandLineEntry& entry, CommandLineOptions& options,
                 const std::vector<std::string>& arguments, CommandLineOutput& out)
{
  ArgumentMap& map = entry.arguments;
  if (!map.Tokenize(arguments, out))
    return false;

  // A folder or file option: normalised and stripped of a trailing separator. An option given
  // without a value counts as not given.
  auto readPath = [&](const char* key, std::string& field) {
    if (!map.HasValue(key))
      return;
    field = NormalizeInputPath(map.GetLast(key), out);
    StripTrailingSeparator(field);
  };

  for (const std::string& value : map.GetAll("--input-file-path"))
  {
    // An input that cannot be resolved never reaches the analysis: its folder and name are
    // derived from the path.
    std::string path = NormalizeInputPath(value, out);
    if (!path.empty())
      options.inputFilePaths.push_back(std::move(path));
  }
  if (map.HasValue("--rename-normalized-file"))
    options.renameNormalizedFile = map.GetLast("--rename-normalized-file") != "disabled";
  if (map.HasValue("--preset-name"))
    options.presetName = map.GetLast("--preset-name");
  if (map.HasValue("--channel-config"))
    options.channelConfigText = map.GetLast("--channel-config");
  readPath("--normalize-folder-path", options.normalizeFolderPath);
  if (map.Has("--export"))
    options.exportFlag = true;
  if (map.HasValue("--export-file-name"))
  {
    options.exportFileName = map.GetLast("--export-file-name");
    StripIllegalFileNameChars(options.exportFileName);
  }
  readPath("--export-folder-path", options.exportFolderPath);
  readPath("--preset-import-path", options.presetImportPath);
  if (map.Has("--export-type"))
  {
    options.exportFlag = true;
    options.exportTypes = map.GetAll("--export-type");
  }
  if (map.Has("--normalize"))
    options.normalizeFlag = true;
  if (map.Has("--print-result"))
    options.printResultFlag = true;
  if (map.Has("--help") || map.Has("--h"))
    options.helpFlag = true;

  if (options.helpFlag || !options.inputFilePaths.empty())
    return true;
  out.WriteLine("Input file argument is mandatory!");
  return false;
}
