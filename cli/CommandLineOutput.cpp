#include "cli/CommandLineOutput.h"

#include <cstdio>

void StdoutCommandLineOutput::WriteLine(std::string_view text)
{
  if (!text.empty())
    std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
