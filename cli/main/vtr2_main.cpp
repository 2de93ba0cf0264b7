// vtr2: analyses, normalises and exports audio files without a window. The whole run lives in
// the command-line library (CommandLineSession), so tests drive it in-process.
#include "cli/CommandLineOutput.h"
#include "cli/CommandLineSession.h"
#include "WDL/IPlug/platform/CrashReport.h"
#include "cli/CommandLineSignals.h"

int main(int argc, char** argv)
{
  InstallCrashReportHandler();
  // Ctrl-C or a termination request while a normalised file is written leaves no part of it.
  InstallPartialOutputCleanupOnSignals();
  StdoutCommandLineOutput out;
  return CommandLineSession(argc, argv, out);
}
