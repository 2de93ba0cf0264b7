#include "cli/CommandLineOptions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/CommandLineOptionTable.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineOutput.h"

// ---- ArgumentMap ------------------------------------------------------------------------------

bool ArgumentMap::Tokenize(const std::vector<std::string>& arguments, CommandLineOutput& out)
{
  mOptions.clear();
  mDiscarded.clear();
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
      current = equals != std::string::npos ? argument.substr(0, equals) : argument;
      std::vector<std::string>& values = mOptions[current];
      if (!values.empty())
      {
        std::vector<std::string>& discarded = mDiscarded[current];
        discarded.insert(discarded.end(), values.begin(), values.end());
      }
      values.clear();
      if (equals != std::string::npos)
        values.push_back(argument.substr(equals + 1));
      continue;
    }
    if (current.empty())
    {
      out.WriteLine("Error parsing argument: " + EscapeControlBytes(argument));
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

// The absolute path without empty and "." parts. A ".." is resolved as the system resolves it
// (through the links before it), so only the part up to the last ".." is looked up; the names
// after it stay as given: a link the user named is kept, never replaced by its target.
std::string AbsoluteForm(const std::filesystem::path& absolute)
{
  std::filesystem::path head;
  std::filesystem::path tail;
  bool afterParent = false;
  std::vector<std::filesystem::path> parts(absolute.begin(), absolute.end());
  std::size_t lastParent = parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i] == "..")
      lastParent = i;
  for (std::size_t i = 0; i < parts.size(); ++i)
  {
    afterParent = lastParent != parts.size() && i > lastParent;
    if (lastParent == parts.size() || afterParent)
      tail /= parts[i];
    else
      head /= parts[i];
  }
  if (!head.empty())
  {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(head, ec);
    head = ec ? head.lexically_normal() : resolved;
    return (head / tail).lexically_normal().string();
  }
  return tail.lexically_normal().string();
}

}  // namespace

std::string NormalizeInputPath(const std::string& path, CommandLineOutput& out)
{
  if (path.empty())
  {
    out.WriteLine("Path is empty");
    return std::string();
  }
  if (path.front() == '/')
    return AbsoluteForm(std::filesystem::path(path));
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec)
  {
    out.WriteLine("Path is empty");
    return std::string();
  }
  const std::string normal = AbsoluteForm(absolute);
  out.WriteLine("Relative paths are not allowed: " + EscapeControlBytes(path));
  out.WriteLine("Path will be normalized to: " + EscapeControlBytes(normal));
  return normal;
}

void StripTrailingSeparator(std::string& path)
{
  if (!path.empty() && path.back() == '/')
    path.pop_back();
}

// ---- Reading the options ----------------------------------------------------------------------

bool IsKnownOption(const std::string& key)
{
  for (const CommandLineOptionRow& row : CommandLineOptionRows())
    if (key == row.key || (row.alias && key == row.alias))
      return true;
  return false;
}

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
    const std::size_t length = std::strlen(argument);
    if (length > entry.maxArgumentLength)
    {
      // Name the argument by its start: the whole of it would flood the console.
      std::size_t cut = std::min<std::size_t>(length, 40);
      while (cut > 0 && cut < length && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80)
        --cut;  // never half a UTF-8 character
      const std::string start(argument, cut);
      out.WriteLine("Argument too long: " + std::to_string(length) + " bytes (at most " +
                    std::to_string(entry.maxArgumentLength) + "): " + EscapeControlBytes(start) + "...");
      return false;
    }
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

  // An option the tool does not know would otherwise be dropped and the run would do something
  // else than asked ("--normalise" analysing without writing anything).
  for (const auto& [key, values] : map.Options())
  {
    (void)values;
    if (!IsKnownOption(key))
    {
      out.WriteLine("Unknown option: " + EscapeControlBytes(key));
      return false;
    }
  }

  // A repeated option keeps only its last values; the user hears of the ones dropped.
  for (const auto& [key, dropped] : map.Discarded())
  {
    std::string text = "Warning: " + EscapeControlBytes(key) + " was given more than once; only its last values are used. Ignored:";
    for (const std::string& value : dropped)
      text += " " + EscapeControlBytes(value);
    out.WriteWarning(text);
  }

  // The rows in their reading order; an option that takes a single value but was given none
  // counts as not given.
  std::vector<const CommandLineOptionRow*> rows;
  for (const CommandLineOptionRow& row : CommandLineOptionRows())
    rows.push_back(&row);
  std::sort(rows.begin(), rows.end(),
            [](const CommandLineOptionRow* a, const CommandLineOptionRow* b) { return a->readStep < b->readStep; });
  for (const CommandLineOptionRow* row : rows)
  {
    const char* key = map.Has(row->key) ? row->key : row->alias;
    if (!key || !map.Has(key))
      continue;
    std::vector<std::string> values = map.GetAll(key);
    if (row->values == OptionValues::kLast)
    {
      if (values.empty())
        continue;
      values.erase(values.begin(), values.end() - 1);
    }
    row->read(options, values, out);
  }

  if (options.helpFlag || !options.inputFilePaths.empty())
    return true;
  out.WriteLine("Input file argument is mandatory!");
  return false;
}
