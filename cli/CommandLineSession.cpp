/*
 * Wraps a straight run of steps in a shell that turns exceptions into exit code 1. The outer
 * function owns the meter; the inner one borrows it as a pointer that may be null and returns at
 * the first step that ends the run. The order of the steps matters: the length check reads the
 * export type from the meter after the preset is selected, and the export and the summary use what
 * the finished analysis left in the meter. A failed export does not stop the run, it only sets the
 * exit code at the end.
 */
#include "cli/CommandLineSession.h"

#include <cstdint>
#include <exception>
#include <string>

#include "WDL/IPlug/util/TextHelpers.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineMeter.h"
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineRun.h"
#include "VantrelVersion.h"
#include "cli/MeterCommandLineHost.h"
#include "meter/core/ParameterTable.h"

namespace {

// The summary as the console shows it: every line ended by "\n" alone.
std::string ConsoleLines(const std::string& text)
{
  std::string lines;
  lines.reserve(text.size());
  // A carriage return goes only when a line feed follows it: "a CR LF b CR c" becomes "a LF b CR
  // c".
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      lines.push_back(text[i]);
  return lines;
}

// The warning of a measurement that met NaN or infinite samples.
std::string NonFiniteSamplesLine(uint64_t replaced)
{
  return "Non-finite samples (NaN, infinity) measured as 0: " + std::to_string(replaced);
}

int RunWithMeter(int argc, const char* const* argv, CommandLineOutput& out, CommandLineMeter* meter)
{
  CommandLineOptions options;
  CommandLineEntry entry;

  if (!ParseCommandLine(entry, options, argc, argv, out))
  {
    // The line above names the problem; the whole help would bury it.
    out.WriteLine(kCommandLineHelpHint);
    return 1;
  }
  // Answered before the meter is tested for null, so the help is printed even when the meter could
  // not be built.
  if (options.helpFlag)
  {
    PrintHelp(meter, out);
    return 0;
  }
  if (!meter)
  {
    out.WriteLine("Error creating the meter!");
    return 1;
  }

  out.WriteLine(std::string(kCommandLineBanner) + kPlugVersionText);
  out.WriteLine("");

  // An import ends the run whether it succeeds or not; none of the steps below is reached.
  if (!options.presetImportPath.empty())
  {
    if (meter->ImportPresetFile(options.presetImportPath))
    {
      out.WriteLine("Preset imported: " + EscapeControlBytes(options.presetImportPath));
      return 0;
    }
    out.WriteLine("Error importing preset: " + EscapeControlBytes(options.presetImportPath));
    return 1;
  }

  if (!SelectPreset(*meter, options, out))
    return 1;
  // Checked before the analysis, so a report name that cannot be written costs no measuring time.
  const std::string tooLong =
      ExportLengthProblem(options, static_cast<int>(meter->GetParamValue(ParameterIndex::ExportFileType)));
  if (!tooLong.empty())
  {
    out.WriteLine(tooLong);
    return 1;
  }
  if (!RunAnalysis(*meter, options, out))
    return 1;
  if (const uint64_t replaced = meter->NonFiniteSampleCount(); replaced > 0)
  {
    out.WriteLine("");
    out.WriteLine(NonFiniteSamplesLine(replaced));
  }
  // A run without an export counts as exported. A failure is only remembered here, so the stores
  // are still saved and a requested summary is still printed.
  const bool exported = !options.exportFlag || RunExport(*meter, options, out);

  meter->SaveStores();

  // A run that only analyses prints its summary unasked, as it would otherwise show no results.
  // With an export or a normalisation the print flag is needed.
  if (options.printResultFlag || (!options.exportFlag && !options.normalizeFlag))
  {
    out.WriteLine("");
    out.WriteLine("Summary: ");
    out.WriteLine("");
    out.WriteLine(ConsoleLines(meter->CreateTextSummary()));
    if (const uint64_t replaced = meter->NonFiniteSampleCount(); replaced > 0)
      out.WriteLine(NonFiniteSamplesLine(replaced));
  }
  return exported ? 0 : 1;
}

}  // namespace

int CommandLineSession(int argc, const char* const* argv, CommandLineOutput& out,
                       const CommandLineMeterFactory& factory)
{
  std::unique_ptr<CommandLineMeter> meter;
  try
  {
    // An empty factory leaves the meter null, and so does one that throws. Both end in the same
    // message or in the help.
    if (factory)
      meter = factory();
  }
  catch (...)
  {
    meter.reset();
  }
  try
  {
    const int code = RunWithMeter(argc, argv, out, meter.get());
    meter.reset();
    return code;
  }
  catch (const std::exception& e)
  {
    // Nothing below is meant to throw; should it, the run still ends with a line and code 1.
    out.WriteLine("");
    out.WriteLine(std::string("An error occurred! ") + e.what());
  }
  catch (...)
  {
    out.WriteLine("");
    out.WriteLine("An error occurred!");
  }
  meter.reset();
  return 1;
}

int CommandLineSession(int argc, const char* const* argv, CommandLineOutput& out)
{
  return CommandLineSession(argc, argv, out, [] { return MakeMeterCommandLineHost(); });
}
