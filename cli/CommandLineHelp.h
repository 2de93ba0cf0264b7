#pragma once
// vtr2's help: the version line, the fixed description of the options and, from the meter, the
// preset names, channel configurations and export types the options accept.
//
// Threads: the run's main thread.
#include <string>
#include <vector>

#include "cli/CommandLineMeter.h"

class CommandLineMeter;
class CommandLineOutput;

// The names of the choosable preset entries as the help lists them and as --preset-name takes
// them (the default entry as "DEFAULT"), in menu order.
std::vector<std::string> ChoosablePresetNames(const std::vector<MenuEntryView>& entries);

// Returns the fixed part of the help (starts and ends with a line end).
std::string FixedHelpText();

// Returns the whole help: with a meter the version line, the fixed text and the three lists;
// without one (its construction failed) the fixed text only.
std::string BuildHelpText(CommandLineMeter* meter);

// Writes BuildHelpText(meter) followed by a line end, and flushes.
void PrintHelp(CommandLineMeter* meter, CommandLineOutput& out);
