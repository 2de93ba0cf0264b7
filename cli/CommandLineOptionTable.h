#pragma once
// vtr2's options, one row each: the key as typed, how it takes values, its row in the help and
// how it is read into the run's CommandLineOptions. The parser (IsKnownOption, ReadOptions) and
// the help (FixedHelpText) both work from these rows, so an option is added by writing one row.
//
// Threads: any; the rows are constant.
#include <span>
#include <string>
#include <vector>

struct CommandLineOptions;
class CommandLineOutput;

// How an option takes its values, and so when its row is read.
enum class OptionValues
{
  kNone,  // a flag: read when given; values after it are never read
  kLast,  // read when given with at least one value, with its last value alone
  kAll,   // read when given, with all of its values in order (possibly none)
};

// What the help writes after an option's row.
enum class HelpGap
{
  kNone,
  kBlankRow,        // a row of blanks as wide as the option column
  kEmptyLine,
  kOptionsHeading,  // a blank row, the "Options:" heading and a blank row
};

struct CommandLineOptionRow
{
  const char* key;       // with its leading "--"
  const char* alias;     // a second key, read when the key itself is not given; or nullptr
  OptionValues values;
  const char* helpValue;  // what the help's option column shows after the key (and alias)
  const char* helpText;   // the help's right-hand text
  HelpGap helpGap;
  int readStep;          // rows are read in this order (1 first): it fixes the order of warnings
  // Sets the options from the values (one value for kLast); may write path warnings to out.
  void (*read)(CommandLineOptions& options, const std::vector<std::string>& values, CommandLineOutput& out);
};

// The rows in the order of the help.
std::span<const CommandLineOptionRow> CommandLineOptionRows();

// The help's option column of a row: the key, " (alias)" when it has one, then its help value.
std::string OptionHelpColumn(const CommandLineOptionRow& row);
