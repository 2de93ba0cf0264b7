// vtr2: analyses, normalises and exports audio files without a window. The whole run lives in
// the command-line library (CommandLineSession), so tests drive it in-process.
#include <cstdio>
#include <cstring>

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
  const int code = CommandLineSession(argc, argv, out);
  // Results that never reached standard output are no success, whatever the run measured.
  if (const int error = out.Finish(); error != 0)
  {
    std::fprintf(stderr, "Error: the results cannot be written to standard output: %s\n", std::strerror(error));
    return 1;
  }
  return code;
}
