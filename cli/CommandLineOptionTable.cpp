/*
 * Holds vtr2's options as one constant table and gives the parser and the help the same view of
 * it. Each row pairs its help texts with a captureless lambda that stores the option's values in
 * CommandLineOptions, passing paths through NormalizeInputPath on the way. The array order is the
 * order of the help, while readStep separately sets the order of reading. A compile-time check
 * guards the steps and keys, so a row that clashes with another stops the build.
 */
#include "cli/CommandLineOptionTable.h"

#include <string_view>

#include "WDL/IPlug/util/FilePaths.h"
#include "cli/CommandLineOptions.h"

namespace {

using Values = std::vector<std::string>;

// A folder or file option: normalised and stripped of a trailing separator.
void ReadPath(const std::string& value, std::string& field, CommandLineOutput& out)
{
  // The result is stored even when it is empty, unlike an input file path, which is dropped then.
  // A value from an earlier read of the same field is overwritten.
  field = NormalizeInputPath(value, out);
  StripTrailingSeparator(field);
}

// Position and readStep are independent: --export-folder-path stands above --normalize-folder-path
// in the help but is read at step 8, after the other's step 5, so its path warnings come later.
// The lambdas of kLast rows may use values[0] unchecked because such a row is read only with
// exactly one value; a kAll row has to cope with an empty list.
constexpr CommandLineOptionRow kRows[] = {
    {"--input-file-path", nullptr, OptionValues::kAll, " \"path\"",
     // The multi-mono files are matched to the channels by the end of their names
     // (MultiMonoMatch.h): a set named otherwise fails, and this row is where a user learns why.
     "Set the input file path. [can take multiple paths for multi-mono: one mono WAV file per channel, each name "
     "ending in \".\" or \"-\" and the channel's name or number before \".wav\", e.g. mix.L.wav, mix-2.wav]",
     HelpGap::kOptionsHeading, 1,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput& out) {
       // An input that cannot be resolved never reaches the analysis: its folder and name are
       // derived from the path.
       for (const std::string& value : values)
       {
         // Each path is normalised by itself, so one that comes back empty is left out while the
         // others keep their order, which matters for a multi-mono set.
         std::string path = NormalizeInputPath(value, out);
         if (!path.empty())
           o.inputFilePaths.push_back(std::move(path));
       }
     }},
    {"--preset-name", nullptr, OptionValues::kLast, " \"name\"", "Set the preset name.", HelpGap::kNone, 3,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput&) { o.presetName = values[0]; }},
    {"--channel-config", nullptr, OptionValues::kLast, " \"config\"", "Set the channel configuration. [default: auto]",
     HelpGap::kBlankRow, 4,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput&) { o.channelConfigText = values[0]; }},
    {"--export", nullptr, OptionValues::kNone, "", "Trigger export.", HelpGap::kNone, 6,
     [](CommandLineOptions& o, const Values&, CommandLineOutput&) { o.exportFlag = true; }},
    {"--export-folder-path", nullptr, OptionValues::kLast, " \"path\"",
     "Set the export path. [default: input path folder]", HelpGap::kNone, 8,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput& out) {
       ReadPath(values[0], o.exportFolderPath, out);
     }},
    {"--export-type", nullptr, OptionValues::kAll, " \"type\"",
     "Set the type of the export. [can take multiple arguments], [default: from current preset]", HelpGap::kNone, 10,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput&) {
       // Naming a type is enough to ask for an export; --export need not be given as well.
       o.exportFlag = true;
       // The words are stored as typed, without a check against the known types. Given without a
       // value, the option still turns the export on and leaves this list empty.
       o.exportTypes = values;
     }},
    {"--export-file-name", nullptr, OptionValues::kLast, " \"filename\"",
     "Set the name of the export file. [default: input file name]", HelpGap::kBlankRow, 7,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput&) {
       o.exportFileName = values[0];
       // Runs on the stored copy, so the export name can differ from what was typed.
       StripIllegalFileNameChars(o.exportFileName);
     }},
    {"--normalize", nullptr, OptionValues::kNone, "", "Export normalized file.", HelpGap::kNone, 11,
     [](CommandLineOptions& o, const Values&, CommandLineOutput&) { o.normalizeFlag = true; }},
    {"--normalize-folder-path", nullptr, OptionValues::kLast, " \"path\"",
     "Set the output path for the normalized file. [default: input path folder]", HelpGap::kNone, 5,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput& out) {
       ReadPath(values[0], o.normalizeFolderPath, out);
     }},
    {"--rename-normalized-file", nullptr, OptionValues::kLast, "=\"enabled,disabled\"",
     "If enabled, normalized file measurements will be appended to file name [default: enabled]",
     HelpGap::kEmptyLine, 2,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput&) {
       // Only the exact word "disabled" turns renaming off; "Disabled" or "off" leaves it on.
       o.renameNormalizedFile = values[0] != "disabled";
     }},
    {"--preset-import-path", nullptr, OptionValues::kLast, " \"path\"", "Import preset from file path.",
     HelpGap::kBlankRow, 9,
     [](CommandLineOptions& o, const Values& values, CommandLineOutput& out) {
       ReadPath(values[0], o.presetImportPath, out);
     }},
    {"--print-result", nullptr, OptionValues::kNone, "",
     "Print the measurements results to the console. [default: on - if no other command provided]",
     HelpGap::kBlankRow, 12,
     [](CommandLineOptions& o, const Values&, CommandLineOutput&) { o.printResultFlag = true; }},
    {"--help", "--h", OptionValues::kNone, "", "Show help information.", HelpGap::kEmptyLine, 13,
     [](CommandLineOptions& o, const Values&, CommandLineOutput&) { o.helpFlag = true; }},
};

constexpr std::size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// Every read step from 1 to the number of rows is used once, and no key is written twice.
constexpr bool RowsAreConsistent()
{
  // There are as many steps as rows, so finding each step once also rules out a step of 0 or one
  // beyond the last row. With 13 rows, a new row takes step 14, or takes an earlier step and moves
  // the later ones up.
  for (std::size_t step = 1; step <= kRowCount; ++step)
  {
    std::size_t uses = 0;
    for (const CommandLineOptionRow& row : kRows)
      uses += row.readStep == static_cast<int>(step) ? 1 : 0;
    if (uses != 1)
      return false;
  }
  for (std::size_t i = 0; i < kRowCount; ++i)
    for (std::size_t j = 0; j < kRowCount; ++j)
    {
      // Views compare the characters; comparing the const char pointers would compare addresses
      // instead.
      const std::string_view a = kRows[i].key;
      const std::string_view b = kRows[j].key;
      // The alias test also runs for i == j, so a row whose alias repeats its own key is refused
      // too.
      if ((i != j && a == b) || (kRows[j].alias && a == std::string_view(kRows[j].alias)))
        return false;
    }
  return true;
}
static_assert(RowsAreConsistent(), "an option's read step or key is used twice");

}  // namespace

std::span<const CommandLineOptionRow> CommandLineOptionRows()
{
  // The span refers to the static array, so callers may keep it or pointers to its rows for the
  // whole run.
  return kRows;
}

std::string OptionHelpColumn(const CommandLineOptionRow& row)
{
  std::string column = row.key;
  if (row.alias)
    column += std::string(" (") + row.alias + ")";
  // No blank is added before helpValue, so each row brings its own: " \"path\"" starts with one,
  // while the rename option starts with "=". The --help row, with an alias and no value, gives
  // "--help (--h)".
  return column + row.helpValue;
}
