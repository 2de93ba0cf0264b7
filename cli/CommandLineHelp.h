#pragma once
// vtr2's help: the version line, the fixed description of the options and, from the meter, the
// preset names, channel configurations and export types the options accept.
//
// Threads: the run's main thread.
#include <string>

class CommandLineMeter;
class CommandLineOutput;

// Returns the fixed part of the help (starts and ends with a line end).
std::string FixedHelpText();

// Returns the whole help: with a meter the version line, the fixed text and the three lists;
// without one (its construction failed) the fixed text only.
std::string BuildHelpText(CommandLineMeter* meter);

// Writes BuildHelpText(meter) followed by a line end, and flushes.
void PrintHelp(CommandLineMeter* meter, CommandLineOutput& out);
