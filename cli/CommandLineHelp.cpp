#include "cli/CommandLineHelp.h"

#include "cli/CommandLineMeter.h"
#include "cli/CommandLineOutput.h"

namespace {

// Width of the option column of the help.
constexpr std::size_t kOptionColumn = 45;

// A help row: left text padded with blanks to the option column, then the right-hand text.
std::string Row(const std::string& left, const std::string& right = std::string())
{
  std::string row = left;
  if (row.size() < kOptionColumn)
    row.append(kOptionColumn - row.size(), ' ');
  return row + right;
}

// The label the preset menu shows for the built-in default preset, and how the help lists it.
constexpr const char* kDefaultPresetLabel = "    DEFAULT";

}  // namespace

std::string FixedHelpText()
{
  const std::string blank45 = Row("");
  const std::string lines[] = {
      "",
      "This command line tool can be used to analyze and normalize audio files, and export reports.",
      "All settings are taken from the selected preset. ",
      "You can use the Vantrel Loudness Meter 2 application to create a new preset with desired settings.",
      "Some settings can be overridden using the command line arguments.",
      "",
      "Note: Relative paths are not allowed. Use absolute paths only.",
      "",
      Row("Usage: --input-file-path \"path\"", "[options]"),
      blank45,
      Row("--input-file-path \"path\"", "Set the input file path. [can take multiple paths for multi-mono]"),
      blank45,
      Row("Options:"),
      blank45,
      Row("--preset-name \"name\"", "Set the preset name."),
      Row("--channel-config \"config\"", "Set the channel configuration. [default: auto]"),
      blank45,
      Row("--export", "Trigger export."),
      Row("--export-folder-path \"path\"", "Set the export path. [default: input path folder]"),
      Row("--export-type \"type\"",
          "Set the type of the export. [can take multiple arguments], [default: from current preset]"),
      Row("--export-file-name \"filename\"", "Set the name of the export file. [default: input file name]"),
      blank45,
      Row("--normalize", "Export normalized file."),
      Row("--normalize-folder-path \"path\"",
          "Set the output path for the normalized file. [default: input path folder]"),
      Row("--rename-normalized-file=\"enabled,disabled\"",
          "If enabled, normalized file measurements will be appended to file name [default: enabled]"),
      "",
      Row("--preset-import-path \"path\"", "Import preset from file path."),
      blank45,
      Row("--print-result",
          "Print the measurements results to the console. [default: on - if no other command provided]"),
      blank45,
      Row("--help (--h)", "Show help information."),
      "",
      "Note: Replace \"path\", \"name\", \"config\", \"type\", and \"filename\" with your values.",
      "",
      "Examples:",
      "",
      "1. Analyze file and print results: --input-file-path \"/file/path/file.wav\"",
      "2. Analyze file and export png: --input-file-path \"/file/path/file.wav\" --export --export-type \"PNG\"",
      "3. Analyze file and export png and print summary: --input-file-path \"/file/path/file.wav\" "
      "--export-type \"PNG\" --export --print-result",
      "4. Analyze file and export pdf: --input-file-path \"/file/path/file.wav\" --export --export-type \"PDF\"",
      "5. Normalize file and export pdf: --input-file-path \"/file/path/file.wav\" --normalize --export "
      "--export-type \"PDF\"",
  };
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

std::vector<std::string> ChoosablePresetNames(const std::vector<MenuEntryView>& entries)
{
  std::vector<std::string> names;
  for (const MenuEntryView& entry : entries)
    if (entry.kind == 0 || entry.kind == 1)
      names.push_back(entry.label == kDefaultPresetLabel ? std::string("DEFAULT") : entry.label);
  return names;
}

std::string BuildHelpText(CommandLineMeter* meter)
{
  std::string help;
  if (meter)
    help += "Vantrel Loudness Meter 2 - " + meter->GetVersionText() + "\n";
  help += FixedHelpText();
  if (!meter)
    return help;

  help += "\nAdditional info:\n\n";
  help += "--preset-name \"name\" available options:\n\n";
  for (const std::string& name : ChoosablePresetNames(meter->GetPresetMenuEntries()))
    help += name + "\n";
  help += "\n--channel-config \"config\" available options:\n\n";
  for (const MenuEntryView& entry : meter->GetChannelMenuEntries())
  {
    if (entry.kind != 0 && entry.kind != 1)
      continue;
    // The label reads "NAME - (channels)"; the option takes the configuration's name.
    const std::string::size_type cut = entry.label.find(" - ");
    help += (cut == std::string::npos ? entry.label : entry.label.substr(0, cut)) + "\n";
  }
  help += "\n--export-type \"type\" available options:\n\n";
  for (const char* type : {"PDF", "PNG", "SVG", "CSV", "DOLBY_CSV", "GRAPH_MEMORY", "TEXT_SUMMARY"})
    help += std::string(type) + "\n";
  return help;
}

void PrintHelp(CommandLineMeter* meter, CommandLineOutput& out)
{
  out.WriteLine(BuildHelpText(meter));
}
