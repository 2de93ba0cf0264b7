#pragma once
// The steps of a vtr2 analysis run: choosing the preset, running the analysis (or
// normalisation) on the drop panel's job while printing its progress, exporting reports, and
// the texts of the job's errors. The tool has no analysis code of its own: it drives the meter
// exactly as a drop on the panel and a click on the exporter do.
//
// Threads: the run's main thread. The job itself runs on the drop panel's worker.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLineMeter.h"

class CommandLineOutput;
struct CommandLineOptions;

// Returns the index of the first entry, in display order and of any kind, whose label holds
// text as a byte-exact substring; an empty text matches the first entry; -1 when none does.
int FindEntryContaining(const std::vector<MenuEntryView>& entries, const std::string& text);

// Like FindEntryContaining, but looks only at entries a user can choose (items and hidden
// items): a group header or an unavailable entry never answers a name.
int FindChoosableEntryContaining(const std::vector<MenuEntryView>& entries, const std::string& text);

// Selects the preset whose menu label holds the options' preset name, writes "Preset
// selected: <name>" and an empty line, and returns true. When none does (or the menu refuses
// it) writes "Preset not found: <name>", "Available presets:" and the names the option takes
// (one a line, as the help lists them), keeps the meter's preset and returns false.
bool SelectPreset(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out);


// Starts the analysis or normalisation of the options' input files, writes a progress line of
// the job's state every pollInterval until the job ends, then the finish block (normalised
// files, channel configuration and channels). Returns true when the job finished; false, after
// writing the "Analyze error: " / "Normalize error: " line, when it failed, was cancelled,
// threw, or could not start. Never waits for a job that is not running.
bool RunAnalysis(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out,
                 std::chrono::milliseconds pollInterval = std::chrono::milliseconds(100));

// Exports the reports the options ask for (the kind ExportFileType holds, or each export type in
// order) and writes a line for each export's outcome; a failed export's line names its cause
// (ExportFailureCause). An unknown type word stops the exports. Returns true when every export
// asked for was written.
bool RunExport(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out);

// The line that refuses a run before its first pass when the report's file name with its
// extension would pass NAME_MAX, or its path PATH_MAX; "" when both fit or nothing is exported. presetKind: the kind parameter ExportFileType holds.
std::string ExportLengthProblem(const CommandLineOptions& options, int presetKind);

// Why an export of kind into folder failed: "folder not found: <folder>", "not a folder:
// <folder>", "permission denied: <folder>", else the system's reason of the exporter's failed
// file step (failure: its error number, e.g. "No space left on device", "the temporary file was
// replaced by another program"), else "the file could not be written".
std::string ExportFailureCause(int kind, const std::string& folder, int failure = 0);

// The line that follows a failed analysis's error line and names the cause in the input: "File
// not found: ", "The path cannot be followed (reason): ", "The path is a folder, not a file: ",
// "Not a regular file: ", "The file is empty: ", "The graph-memory file cannot be loaded: ",
// "The file holds no audio frames: ", "The file's header is refused: reason: " or "The audio
// format cannot be read, or the file is damaged: ", each with the path (names with their
// control bytes escaped). "" for errors the code names on its own (channel count, multi-mono
// sets, normalisation, writing).
std::string InputFailureCause(const AnalysisOutcome& outcome, const std::vector<std::string>& paths);

// The warning after the finish block of a file that held less than its header declares:
// "Warning: the file holds less audio than its header declares: N frames (S.SSS s) declared,
// M frames (S.SSS s) present; measured over the frames present."
std::string TruncationWarning(const AnalysisOutcome& outcome);

// The remaining time of a progress line for the job's estimate in seconds (FormatShortDuration);
// "" while the job knows none (it publishes -1 until a first estimate, 0 before it ran).
std::string RemainingTimeText(int32_t seconds);

// Returns the headline of a failed analysis: the text of the job's error code (with the
// fitter's status and details for code 10), or for a refusal before anything was measured or
// written (no audio frames, a normalised name or path too long) a text naming that.
std::string AnalysisErrorText(const AnalysisOutcome& outcome);

// Returns the report kind of an export type word (exact, case-sensitive; the export kinds' words), -1 for none.
int ExportKindOfTypeWord(const std::string& word);
