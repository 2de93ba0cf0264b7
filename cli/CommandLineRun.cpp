/*
 * Drives a command-line run on a CommandLineMeter and prints its course through a
 * CommandLineOutput. SelectPreset, RunAnalysis and RunExport each return false after writing the
 * reason; what passes between them is held by the meter, so the preset must be chosen before the
 * job starts and the export must follow the job. RunAnalysis starts a background job, polls its
 * progress until an end state, then prints the outcome. Failures get a headline and, where one can
 * be found, a cause line worked out by InputFailureCause or ExportFailureCause.
 * ExportLengthProblem works from the options alone, so it can be asked before any measuring.
 */
#include "cli/CommandLineRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/job/FileAnalysisCodes.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/normalization/NormalizedOutputNaming.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/export/writers/ExportKinds.h"
#include "meter/export/writers/ReportExporter.h"

namespace {

// A line "first : second" for every index of both lists where both lines are non-empty.
void WritePairedLines(const std::vector<std::string>& first, const std::vector<std::string>& second,
                      std::string& text)
{
  // Lists of different length are cut to the shorter one: three names with two values give at most
  // two lines.
  const std::size_t count = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < count; ++i)
    if (!first[i].empty() && !second[i].empty())
      text += "\n" + first[i] + " : " + second[i];
}

// ", Remaining: " and the time left; nothing while the time left is not known.
std::string RemainingField(const std::string& remaining)
{
  // The separator is part of the field, so an unknown time leaves no stray comma behind the
  // percentage.
  return remaining.empty() ? std::string() : ", Remaining: " + remaining;
}

// The progress line of a job state; empty for a state that prints none.
std::string ProgressLine(const AnalysisProgress& progress)
{
  switch (progress.state)
  {
  case kAnalysisDecoding:
    return "Decoding: " + std::to_string(progress.percent) + "%";
  case kAnalysisMeasuring:
    return "Analyzing: " + std::to_string(progress.percent) + "%" + RemainingField(progress.remaining);
  case kAnalysisNormalizing:
    // passIndex counts from 0, so the first of two passes prints as "(1/2)".
    return "Normalizing (" + std::to_string(progress.passIndex + 1) + "/" + std::to_string(progress.passCount) +
           "): " + std::to_string(progress.percent) + "%" + RemainingField(progress.remaining);
  // Writing has its own time estimate, remainingWrite; the two states above use remaining.
  case kAnalysisWriting:
    return "Exporting: " + std::to_string(progress.percent) + "%" + RemainingField(progress.remainingWrite);
  // The poll loop in RunAnalysis prints nothing for an empty line but still waits its interval.
  default:
    return std::string();
  }
}

// Sleeps in whole milliseconds until interval has passed on the steady clock.
void WaitInterval(std::chrono::milliseconds interval)
{
  // The deadline is fixed once, so time lost to early or late wake-ups does not add up over the
  // loop. An interval of zero or less returns on the first check.
  const auto deadline = std::chrono::steady_clock::now() + interval;
  while (true)
  {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return;
    // Rounded up: with 0.4 ms left, a plain cast would give 0 and the loop would spin until the
    // deadline; ceil gives 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::max(left, std::chrono::milliseconds(1)));
  }
}

// Frames as "N frames (S.SSS s)" at the rate (frames alone without one).
std::string FramesText(uint64_t frames, int32_t rate)
{
  std::string text = std::to_string(frames) + " frames";
  // The test also keeps a rate of 0 out of the division. 72000 frames at 48000 give "72000 frames
  // (1.500 s)".
  if (rate > 0)
  {
    char seconds[64];
    std::snprintf(seconds, sizeof(seconds), " (%.3f s)", static_cast<double>(frames) / rate);
    text += seconds;
  }
  return text;
}

// The line after an error line that names its cause; nothing for an empty cause.
void WriteCause(const std::string& cause, CommandLineOutput& out)
{
  // InputFailureCause returns an empty string when it has nothing to add to the headline, and then
  // no blank line may appear.
  if (!cause.empty())
    out.WriteLine(cause);
}

// The poll ends on these three states; every other value counts as still running, so a new end
// state has to be added here.
bool IsTerminalState(int32_t state)
{
  return state == kAnalysisFinished || state == kAnalysisFailed || state == kAnalysisCancelled;
}

}  // namespace

// Returns the index of the first entry whose label holds the text, or -1. The search is
// case-sensitive, the order of the menu decides between several matches, and an empty text matches
// the first entry.
int FindEntryContaining(const std::vector<MenuEntryView>& entries, const std::string& text)
{
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].label.find(text) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

// The same search limited to entries of kind 0 or 1. Entries of other kinds are passed over even
// when their label holds the text, so a caller does not end up with a row that cannot be chosen.
// The result is an index into the full list, not into the choosable rows.
int FindChoosableEntryContaining(const std::vector<MenuEntryView>& entries, const std::string& text)
{
  for (std::size_t i = 0; i < entries.size(); ++i)
    if ((entries[i].kind == 0 || entries[i].kind == 1) && entries[i].label.find(text) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

bool SelectPreset(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out)
{
  const std::vector<MenuEntryView> entries = meter.GetPresetMenuEntries();
  const int i = FindChoosableEntryContaining(entries, options.presetName);
  // The index is tested before it is used. A name that matches nothing and an entry the meter
  // refuses both fall through to the same message and list.
  if (i != -1 && meter.SelectPresetEntry(entries[static_cast<std::size_t>(i)].id))
  {
    out.WriteLine("Preset selected: " + EscapeControlBytes(options.presetName));
    out.WriteLine("");
    return true;
  }
  // Measuring with another preset than the one asked for would give results against the wrong
  // targets: the run stops here, and the names the option takes are listed as the help lists
  // them.
  out.WriteLine("Preset not found: " + EscapeControlBytes(options.presetName));
  out.WriteLine("Available presets:");
  for (const std::string& name : ChoosablePresetNames(entries))
    out.WriteLine(name);
  return false;
}

// Zero and negative seconds both mean that no time is known; the empty text is the form in which
// RemainingField leaves its field out.
std::string RemainingTimeText(int32_t seconds)
{
  return seconds > 0 ? FormatShortDuration(seconds) : std::string();
}

std::string AnalysisErrorText(const AnalysisOutcome& outcome)
{
  // These refusals share the buffers' and the output name's code 2, whose text speaks of
  // writing; nothing was written, and the headline says what stopped the run.
  if (outcome.errorDetail == kAnalysisDetailNoFrames)
    return "The file holds no audio to measure!";
  if (outcome.errorDetail == kAnalysisDetailNameTooLong)
    return "The normalized file's name would be too long!";
  if (outcome.errorDetail == kAnalysisDetailPathTooLong)
    return "The normalized file's path would be too long!";
  // Only a normalization error carries the fitter's status and details; other codes have a fixed
  // text. The details above are tested first because their code alone would choose a misleading
  // one.
  if (outcome.errorCode != kAnalysisErrorNormalization)
    return FileAnalysisErrorText(outcome.errorCode);
  // The status ends with a line break and each pair starts with one, so a blank line separates the
  // status from the pairs.
  std::string text = outcome.fitterStatus + "\n";
  WritePairedLines(outcome.fitterDetailNames, outcome.fitterDetailValues, text);
  return text;
}

// For 96000 declared and 48000 measured frames at 48000 the text reads "96000 frames (2.000 s)
// declared, 48000 frames (1.000 s) present". The caller decides whether frames are missing;
// nothing is compared here.
std::string TruncationWarning(const AnalysisOutcome& outcome)
{
  return "Warning: the file holds less audio than its header declares: " +
         FramesText(outcome.declaredFrames, outcome.sampleRate) + " declared, " +
         FramesText(outcome.measuredFrames, outcome.sampleRate) + " present; measured over the frames present.";
}

// Finds the cause in order of certainty. A detail the job recorded is taken first; then, for codes
// an input file can be behind, the paths are probed on disk; last come the causes that assume
// readable files. An empty result means that no cause is known. The paths may be empty, so each
// use of the front one is guarded.
std::string InputFailureCause(const AnalysisOutcome& outcome, const std::vector<std::string>& paths)
{
  const int32_t code = outcome.errorCode;
  if (outcome.errorDetail == kAnalysisDetailNameTooLong)
    return "The normalized file's name would be longer than " + std::to_string(kMaxOutputNameBytes) +
           " bytes: shorten the input file name: " + (paths.empty() ? std::string() : EscapeControlBytes(paths.front()));
  if (outcome.errorDetail == kAnalysisDetailOutOfRange)
  {
    // The buffer is used twice: its text is copied into where before the time is formatted over
    // it.
    char first[160];
    std::snprintf(first, sizeof(first), "%g at frame %llu", outcome.outOfRangeValue,
                  static_cast<unsigned long long>(outcome.outOfRangeFrame));
    std::string where = first;
    if (outcome.sampleRate > 0)
    {
      std::snprintf(first, sizeof(first), " (%.3f s)", static_cast<double>(outcome.outOfRangeFrame) / outcome.sampleRate);
      where += first;
    }
    // Channels are stored from 0 and shown from 1, so index 0 prints as "channel 1"; the frame is
    // shown as stored.
    return "The file holds " + std::to_string(outcome.outOfRangeCount) +
           " sample(s) outside +-1e6 (full scale is 1), from which no loudness follows; the first is " + where +
           ", channel " + std::to_string(outcome.outOfRangeChannel + 1) + ": " +
           (paths.empty() ? std::string() : EscapeControlBytes(paths.front()));
  }
  if (outcome.errorDetail == kAnalysisDetailPathTooLong)
    return "The normalized file's path would be longer than " + std::to_string(kMaxOutputPathBytes) +
           " bytes (PATH_MAX): shorten the folder path: " + (paths.empty() ? std::string() : EscapeControlBytes(paths.front()));
  // rfind with position 0 tests for a prefix without searching the rest of the text. What follows
  // the prefix is the reason, and it is cut off by the prefix's length.
  if (outcome.errorDetail.rfind(kAnalysisDetailWriteFailed, 0) == 0)
    return "The normalized file could not be written: " +
           outcome.errorDetail.substr(std::strlen(kAnalysisDetailWriteFailed));
  if (outcome.errorDetail == kAnalysisDetailNoFrames)
    return "The file holds no audio frames: " + (paths.empty() ? std::string() : EscapeControlBytes(paths.front()));
  // The path is added only for a single input; with several, the first one need not be the file
  // whose header was refused.
  if (outcome.errorDetail == kAnalysisDetailHeaderRefused)
    return "The file's header is refused: " + EscapeControlBytes(outcome.headerProblem) +
           (paths.size() == 1 ? ": " + EscapeControlBytes(paths.front()) : std::string());
  if (outcome.errorDetail == kAnalysisDetailSetMismatch)
    return "The multi-mono files differ: " + EscapeControlBytes(outcome.setMismatch);
  // For the remaining codes the input files are not the suspects, so the disk is not probed and
  // the headline stands alone.
  if (code != kAnalysisErrorFormatNotSupported && code != kAnalysisErrorDecoding && code != kAnalysisErrorNone &&
      code != kAnalysisErrorUnexpected)
    return std::string();
  namespace fs = std::filesystem;
  // The first path with a problem decides the cause; later ones are not looked at. Within a path
  // the order of the tests matters, since each relies on the ones before it.
  for (const std::string& path : paths)
  {
    std::error_code ec;
    // status follows links, so a link is judged by its target. A missing file may set ec as well,
    // which is why not_found is excluded from the next test and left to the one after it.
    const fs::file_status status = fs::status(fs::path(path), ec);
    // A path that cannot be followed (a loop of links, a folder that may not be searched) is
    // there but cannot be reached: the system's reason says which.
    if (ec && status.type() != fs::file_type::not_found)
      return "The path cannot be followed (" + ec.message() + "): " + EscapeControlBytes(path);
    if (!fs::exists(status))
      return "File not found: " + EscapeControlBytes(path);
    if (fs::is_directory(status))
      return "The path is a folder, not a file: " + EscapeControlBytes(path);
    // Pipes, sockets and devices stop here, before their size is asked for or they are opened.
    if (!fs::is_regular_file(status))
      return "Not a regular file: " + EscapeControlBytes(path);
    // On an error file_size returns a huge value and sets ec, so the size counts only when ec is
    // clear.
    const std::uintmax_t size = fs::file_size(fs::path(path), ec);
    if (!ec && size == 0)
      return "The file is empty: " + EscapeControlBytes(path);
    // A file the user may not read is not damaged: the system's reason says so.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The descriptor is only a probe of the access rights and is closed without reading. 0 is a
    // valid descriptor, so only negative values mean failure.
    if (fd < 0)
      return "The file cannot be read (" + std::string(std::strerror(errno)) + "): " + EscapeControlBytes(path);
    ::close(fd);
  }
  // From here on every path names a non-empty regular file that could be opened, or the list is
  // empty, so the contents are what is left to blame.
  const std::string first = paths.empty() ? std::string() : EscapeControlBytes(paths.front());
  if (outcome.errorDetail == kAnalysisDetailGraphMemoryRefused)
    return "The graph-memory file cannot be loaded: " + first;
  if (outcome.errorDetail == kAnalysisDetailGraphMemoryLoaded)
    return "A graph-memory file is not an audio input for vtr2: " + first;
  if (code == kAnalysisErrorFormatNotSupported || code == kAnalysisErrorDecoding)
    return "The audio format cannot be read, or the file is damaged: " + first;
  // Without a code that points at the format, a readable file gets no cause rather than a guess.
  return std::string();
}

bool RunAnalysis(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out,
                 std::chrono::milliseconds pollInterval)
{
  const std::string errorPrefix = options.normalizeFlag ? "Normalize error: " : "Analyze error: ";
  // This must come before front() is called below, which is undefined on an empty list.
  if (options.inputFilePaths.empty())
  {
    out.WriteLine("");
    out.WriteLine(errorPrefix + FileAnalysisErrorText(kAnalysisErrorFormatNotSupported));
    return false;
  }

  // 1. The channel configuration: parameter ChannelLayout, or the configuration entry named by the text.
  int32_t layoutId = static_cast<int32_t>(meter.GetParamValue(ParameterIndex::ChannelLayout));
  // Remembers that layoutId came from the user's text, so that the channel count is later checked
  // only against a layout that was asked for.
  bool layoutNamed = false;
  if (!options.channelConfigText.empty())
  {
    const std::vector<MenuEntryView> entries = meter.GetChannelMenuEntries();
    const int i = FindChoosableEntryContaining(entries, options.channelConfigText);
    // -1 is tested before the index is used. An unknown name does not stop the run: the line is
    // written and the job uses the layout from the parameter.
    if (i == -1 || !IsNamedChannelLayout(entries[static_cast<std::size_t>(i)].id))
      out.WriteLine("Channel config not found: " + EscapeControlBytes(options.channelConfigText));
    else
    {
      layoutId = entries[static_cast<std::size_t>(i)].id;
      layoutNamed = true;
    }
  }

  // 2-3. Folders and the start line.
  const std::string& first = options.inputFilePaths.front();
  // The folder is the text before the last slash: "/music/take.wav" gives "/music".
  const std::string::size_type cut = first.rfind('/');
  const std::string inputFolder = cut == std::string::npos ? std::string() : first.substr(0, cut);
  if (options.normalizeFlag)
  {
    // The folder and the naming choice are handed to the meter before StartAnalysis, so that the
    // job starts with them in place. Without a folder of its own the normalized file goes next to
    // the first input.
    meter.SetNormalizationOutputFolder(options.normalizeFolderPath.empty() ? inputFolder
                                                                           : options.normalizeFolderPath);
    meter.SetParamFromUserInterface(ParameterIndex::NormalizedFileNameWithMeasurements,
                                    options.renameNormalizedFile ? 1.0 : 0.0);
    out.WriteLine("Started normalizing: " + EscapeControlBytes(first));
  }
  else
  {
    out.WriteLine("Started analyzing: " + EscapeControlBytes(first));
  }
  out.WriteLine("");

  // 4. The job, as a drop on the panel starts it.
  if (!meter.StartAnalysis(options.inputFilePaths, layoutId, options.normalizeFlag))
  {
    // Nothing was queued (a graph-memory file, a folder, a refused file): there is nothing to
    // wait for.
    AnalysisOutcome outcome = meter.GetAnalysisOutcome();
    // A refusal without a code would get the general headline and, for a file that passes the disk
    // probe, no cause line. The format code supplies both.
    if (outcome.errorCode == kAnalysisErrorNone)
      outcome.errorCode = kAnalysisErrorFormatNotSupported;
    out.WriteLine("");
    out.WriteLine(errorPrefix + AnalysisErrorText(outcome));
    WriteCause(InputFailureCause(outcome, options.inputFilePaths), out);
    return false;
  }

  // 5. Poll until the job ends. A job that stops without publishing an end state (it threw, or
  // was cancelled) ends the poll as well.
  AnalysisProgress progress = meter.GetAnalysisProgress();
  while (!IsTerminalState(progress.state))
  {
    // This is checked before printing and waiting, so a task that has ended costs no further
    // interval.
    if (progress.taskEnded)
    {
      // The task returned; its last state write may have been published just after the read.
      progress = meter.GetAnalysisProgress();
      // After the second read the state is final. If it is still no end state none will come, and
      // waiting on would loop forever; otherwise the loop condition ends the poll.
      if (!IsTerminalState(progress.state))
        break;
      continue;
    }
    const std::string line = ProgressLine(progress);
    // A line is printed on each poll, even when the percentage has not moved since the last one.
    if (!line.empty())
      out.WriteLine(line);
    // The interval also sets how late the end can be noticed: a job ending just after a read is
    // seen about one interval later.
    WaitInterval(pollInterval);
    progress = meter.GetAnalysisProgress();
  }

  // 6. Finished.
  if (progress.state == kAnalysisFinished)
  {
    const AnalysisOutcome outcome = meter.GetAnalysisOutcome();
    out.WriteLine("");
    if (options.normalizeFlag)
    {
      out.WriteLine("Finished normalizing");
      out.WriteLine("");
      // The singular is for exactly one file; an empty list gets the plural heading with no lines
      // below it.
      out.WriteLine(outcome.outputFiles.size() == 1 ? "Normalized file path: " : "Normalized files paths: ");
      out.WriteLine("");
      for (const std::string& path : outcome.outputFiles)
        out.WriteLine(EscapeControlBytes(path));
    }
    else
    {
      out.WriteLine("Finished analyzing");
    }
    out.WriteLine("");
    out.WriteLine("Channel preset: " + outcome.channelConfigName);
    // 0 switches the comparison off when the user named no layout.
    const int named = layoutNamed ? ChannelCountForResolvedLayout(layoutId) : 0;
    // Both counts must be known before they are compared. A named layout of 6 channels with a
    // 2-channel file warns; the result stays valid for the layout that was measured, and the
    // function still returns true.
    if (named > 0 && outcome.channels > 0 && named != outcome.channels)
      out.WriteWarning("Warning: --channel-config " + EscapeControlBytes(options.channelConfigText) + " has " + std::to_string(named) +
                       " channels, the file " + std::to_string(outcome.channels) + ": measured as " +
                       outcome.channelConfigName);
    out.WriteLine("");
    // Labels and files are matched by index, so only the length both lists share is walked, and a
    // pair with an empty half is skipped.
    const std::size_t count = std::min(outcome.channelLabels.size(), outcome.channelFiles.size());
    for (std::size_t i = 0; i < count; ++i)
      if (!outcome.channelLabels[i].empty() && !outcome.channelFiles[i].empty())
        out.WriteLine(outcome.channelLabels[i] + " : " + EscapeControlBytes(outcome.channelFiles[i]));
    // Missing audio is reported but does not fail the run, since the results hold for the frames
    // present.
    if (outcome.declaredFrames > outcome.measuredFrames)
    {
      out.WriteLine("");
      out.WriteLine(TruncationWarning(outcome));
    }
    return true;
  }

  // 7. Failed, cancelled or stopped without an end state.
  AnalysisOutcome outcome = meter.GetAnalysisOutcome();
  const bool failed = progress.state == kAnalysisFailed;
  if (!failed)
    outcome.errorCode = kAnalysisErrorNone;  // "An error occurred!"
  out.WriteLine("");
  out.WriteLine(errorPrefix + AnalysisErrorText(outcome));
  // Only a failed job has a cause to look for; after a cancelled or stopped one, probing the
  // inputs could blame a file that had no part in it.
  if (failed)
    WriteCause(InputFailureCause(outcome, options.inputFilePaths), out);
  return false;
}

// Returns the kind's id for a type word, or -1 for an unknown one; callers test for a negative
// value.
int ExportKindOfTypeWord(const std::string& word)
{
  const ExportKindRow* row = FindExportKindByTypeWord(word);
  return row ? row->id : -1;
}

// Works from the outside in: the folder must exist, be a folder and be writable before the
// exporter's own failure number is used. That number is therefore ignored while the folder itself
// explains the failure.
std::string ExportFailureCause(int /*kind*/, const std::string& folder, int failure)
{
  // The overloads taking an error code do not throw, so a path that cannot be examined ends up as
  // one of these answers.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::exists(std::filesystem::path(folder), ec))
    return "folder not found: " + EscapeControlBytes(folder);
  if (!std::filesystem::is_directory(std::filesystem::path(folder), ec))
    return "not a folder: " + EscapeControlBytes(folder);
  // Creating a file in a folder needs the right to search it as well as to write to it, so both
  // are asked for.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "permission denied: " + EscapeControlBytes(folder);
  // The folder is fine: what the exporter met says why (a full disk, a swapped temporary).
  if (failure != 0)
    return FileFailureText(failure);
  return "the file could not be written";
}

namespace {

// The report's file name: the one given, else the first input's stem.
std::string ExportFileNameOf(const CommandLineOptions& options)
{
  if (!options.exportFileName.empty())
    return options.exportFileName;
  const std::string name = options.inputFilePaths.empty() ? std::string() : GetFileStem(options.inputFilePaths.front());
  // The fixed name covers an empty input list and an input whose stem is empty.
  return name.empty() ? std::string("vtr2 export") : name;
}

// The report's folder: the one given, else the last input's.
std::string ExportFolderOf(const CommandLineOptions& options)
{
  // The second condition keeps back() off an empty list; the path returned is then empty too.
  if (!options.exportFolderPath.empty() || options.inputFilePaths.empty())
    return options.exportFolderPath;
  // The name comes from the first input but the folder from the last: for "/a/x.wav" and
  // "/b/y.wav" the report is named after x and goes to "/b".
  const std::string& last = options.inputFilePaths.back();
  const std::string::size_type cut = last.rfind('/');
  return cut == std::string::npos ? std::string() : last.substr(0, cut);
}

}  // namespace

// Returns the message for a report name or path that would exceed the limits, or an empty string
// when it fits or no export was asked for. It uses the same two helpers as RunExport, so both
// judge the same name and folder.
std::string ExportLengthProblem(const CommandLineOptions& options, int presetKind)
{
  if (!options.exportFlag)
    return std::string();
  // The longest extension among the types is used, so one check covers every report of the run.
  // Unknown words are skipped here; RunExport names them. presetKind counts only when no type was
  // given.
  std::size_t extension = 0;
  if (options.exportTypes.empty())
    extension = std::strlen(ExportKindExtension(presetKind));
  for (const std::string& word : options.exportTypes)
    if (const int kind = ExportKindOfTypeWord(word); kind >= 0)
      extension = std::max(extension, std::strlen(ExportKindExtension(kind)));
  const std::string name = ExportFileNameOf(options);
  // A name of 10 bytes with an extension of 3 needs 10 + 1 + 3 = 14. Sizes are in bytes, so a
  // character outside ASCII counts more than once; exactly the maximum is accepted.
  const std::size_t nameBytes = name.size() + 1 + extension;
  if (nameBytes > kMaxOutputNameBytes)
    return "Export file name too long: " + std::to_string(name.size()) + " bytes; with its extension it must fit " +
           std::to_string(kMaxOutputNameBytes) + " bytes (NAME_MAX): " + EscapeControlBytes(name);
  const std::string folder = ExportFolderOf(options);
  // Adds the folder and the slash: a folder of 20 bytes with those 14 makes 35.
  if (folder.size() + 1 + nameBytes > kMaxOutputPathBytes)
    return "Export file path too long: it must fit " + std::to_string(kMaxOutputPathBytes) +
           " bytes (PATH_MAX): " + EscapeControlBytes(folder + "/" + name);
  return std::string();
}

bool RunExport(CommandLineMeter& meter, const CommandLineOptions& options, CommandLineOutput& out)
{
  // 1. The report's file name.
  meter.SetExportFileName(ExportFileNameOf(options));

  // 2. The folder: the analysed file's, or the one given.
  const std::string folder = ExportFolderOf(options);
  // The test is on the option, not on folder, which is already filled in from the last input. With
  // the automatic path on, the meter chooses the folder itself, and folder here serves only the
  // failure text.
  if (options.exportFolderPath.empty())
  {
    meter.SetParamValue(ParameterIndex::ExportAutoPath, 1.0);
  }
  else
  {
    meter.SetParamValue(ParameterIndex::ExportAutoPath, 0.0);
    meter.SetExportFolder(options.exportFolderPath);
  }

  // 3. The graphs of the report are drawn from the display buffers.
  meter.TickDisplays();

  // 4. The kind the preset holds.
  if (options.exportTypes.empty())
  {
    // The file type parameter is left untouched, so exactly one report of the kind already set is
    // written.
    if (meter.StartExport())
    {
      out.WriteLine("");
      out.WriteLine("Finished exporting");
      out.WriteLine("");
      out.WriteLine("Export file path: " + EscapeControlBytes(meter.GetLastExportPath()));
      return true;
    }
    const int kind = static_cast<int>(meter.GetParamValue(ParameterIndex::ExportFileType));
    out.WriteLine("Error exporting file (" + ExportFailureCause(kind, folder, meter.GetLastExportFailure()) + ")");
    return false;
  }

  // 5. Each type in order; an unknown word stops the exports.
  bool allWritten = true;
  // Words are checked as they are reached, not beforehand: with a known, an unknown and another
  // known word, the first report is attempted, the second word ends the function and the third is
  // not tried.
  for (const std::string& word : options.exportTypes)
  {
    const int kind = ExportKindOfTypeWord(word);
    if (kind < 0)
    {
      out.WriteLine("");
      out.WriteLine("Invalid export file type: " + EscapeControlBytes(word));
      return false;
    }
    // StartExport is given no kind, so the parameter has to be set before each call. It keeps the
    // last kind after the loop.
    meter.SetParamValue(ParameterIndex::ExportFileType, kind);
    if (meter.StartExport())
    {
      out.WriteLine("");
      out.WriteLine("Finished exporting: " + word);
      out.WriteLine("");
      out.WriteLine("Export file path: " + EscapeControlBytes(meter.GetLastExportPath()));
    }
    else
    {
      out.WriteLine("Error exporting file: " + EscapeControlBytes(word) + " (" +
                   ExportFailureCause(kind, folder, meter.GetLastExportFailure()) + ")");
      // Unlike an unknown word, a failed write does not stop the loop: the remaining types are
      // still tried, and one failure is enough to return false.
      allWritten = false;
    }
  }
  return allWritten;
}
