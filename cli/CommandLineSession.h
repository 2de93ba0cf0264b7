#pragma once
// One run of vtr2 from its argument vector to its exit code: build the meter, read the
// options, then print the help, import a preset, or analyse (and normalise) the input, export
// the reports asked for and print the summary. Exit code 0 on success, 1 on failure.
//
// Threads: the process's main thread. The analysis runs on the drop panel's worker while this
// thread polls it.
#include <functional>
#include <memory>

class CommandLineMeter;
class CommandLineOutput;

// Builds the meter object the run drives; may throw or return null when construction fails.
using CommandLineMeterFactory = std::function<std::unique_ptr<CommandLineMeter>()>;

// The banner printed before every run that is not a help request.
inline constexpr const char* kCommandLineBanner = "Vantrel Loudness Meter 2 - Command Line Tool - V";

// The line that follows the error line of a command line that cannot be read.
inline constexpr const char* kCommandLineHelpHint = "Run vtr2 --help for the list of options.";

// Runs the session with the meter the factory builds and returns the exit code. The meter is
// built before the options are read (the help lists its presets) and destroyed before the
// function returns; nothing throws out of it.
int CommandLineSession(int argc, const char* const* argv, CommandLineOutput& out,
                       const CommandLineMeterFactory& factory);

// The same with the real meter object (Vantrel_Loudness_Meter on the command-line format
// class), built under the process-wide construction lock.
int CommandLineSession(int argc, const char* const* argv, CommandLineOutput& out);
