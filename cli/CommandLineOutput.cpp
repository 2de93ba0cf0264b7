#include "cli/CommandLineOutput.h"

#include <cstdio>

void StdoutCommandLineOutput::WriteLine(std::string_view text)
{
  if (!text.empty())
    std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void CommandLineOutput::WriteWarning(std::string_view text)
{
  std::fflush(stdout);
  if (!text.empty())
    std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
