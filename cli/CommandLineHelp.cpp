/*
 * Builds the help text that vtr2 prints from fixed sentences, the option rows and what the meter
 * offers. FixedHelpText needs no meter: it lays out CommandLineOptionRows in stored order, so a
 * new option row appears in the help by itself. BuildHelpText puts the version line before that
 * text and appends the meter's presets and channel configurations and the types from
 * ExportKindTable. PrintHelp hands the finished string to the output in one write.
 */
#include "cli/CommandLineHelp.h"

#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineMeter.h"
#include "cli/CommandLineOptionTable.h"
#include "cli/CommandLineOutput.h"
#include "meter/export/writers/ExportKinds.h"

namespace {

// Width of the option column of the help.
constexpr std::size_t kOptionColumn = 45;

// A help row: left text padded with blanks to the option column, then the right-hand text.
std::string Row(const std::string& left, const std::string& right = std::string())
{
  std::string row = left;
  // Text of 45 characters or more is neither cut nor padded, so the right-hand text would follow
  // it without a blank. The longest option column, --rename-normalized-file with its value, has 43
  // characters and gets two blanks.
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
  std::vector<std::string> lines = {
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
  };
  for (const CommandLineOptionRow& row : CommandLineOptionRows())
  {
    lines.push_back(Row(OptionHelpColumn(row), row.helpText));
    // The gap belongs to the row before it and moves with that row: --input-file-path carries the
    // "Options:" heading, so it has to stay first for the heading to introduce the others.
    switch (row.helpGap)
    {
      case HelpGap::kNone: break;
      case HelpGap::kBlankRow: lines.push_back(blank45); break;
      case HelpGap::kEmptyLine: lines.push_back(""); break;
      case HelpGap::kOptionsHeading: lines.insert(lines.end(), {blank45, Row("Options:"), blank45}); break;
    }
  }
  lines.insert(lines.end(), {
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
  });
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

std::vector<std::string> ChoosablePresetNames(const std::vector<MenuEntryView>& entries)
{
  std::vector<std::string> names;
  // Hidden items (kind 1) stay in the list; group headers and entries that cannot be selected drop
  // out.
  for (const MenuEntryView& entry : entries)
    if (entry.kind == 0 || entry.kind == 1)
      names.push_back(entry.label == kDefaultPresetLabel ? std::string("DEFAULT") : EscapeControlBytes(entry.label));
  return names;
}

std::string BuildHelpText(CommandLineMeter* meter)
{
  std::string help;
  if (meter)
    help += "Vantrel Loudness Meter 2 - " + meter->GetVersionText() + "\n";
  help += FixedHelpText();
  // Without a meter the export types are left out too, although their table does not depend on it.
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
    // The cut is at the first " - ", so "5.1 - (L R C)" gives "5.1"; a label without that
    // separator is listed whole.
    help += (cut == std::string::npos ? entry.label : entry.label.substr(0, cut)) + "\n";
  }
  help += "\n--export-type \"type\" available options:\n\n";
  for (const ExportKindRow& kind : ExportKindTable())
    help += std::string(kind.typeWord) + "\n";
  return help;
}

void PrintHelp(CommandLineMeter* meter, CommandLineOutput& out)
{
  // The text already ends with a line end, so the one WriteLine adds leaves an empty line after
  // the help.
  out.WriteLine(BuildHelpText(meter));
}
