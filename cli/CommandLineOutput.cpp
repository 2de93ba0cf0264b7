#include "cli/CommandLineOutput.h"

#include <cerrno>
#include <cstdio>

void StdoutCommandLineOutput::WriteLine(std::string_view text)
{
  errno = 0;
  bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  written = std::fputc('\n', stdout) != EOF && written;
  written = std::fflush(stdout) == 0 && written;
  // The first failure is the one to name: later writes fail for the same reason.
  if (!written && mWriteError == 0)
    mWriteError = errno != 0 ? errno : EIO;
}

int StdoutCommandLineOutput::Finish()
{
  errno = 0;
  // Whatever else wrote to standard output (stdio buffers it) reaches it here, and a stream
  // that failed once says so through its error flag; closing it reports what only the close
  // reports (a file on a network file system).
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const bool closed = std::fclose(stdout) == 0;
  if ((!flushed || !closed) && mWriteError == 0)
    mWriteError = errno != 0 ? errno : EIO;
  return mWriteError;
}

void CommandLineOutput::WriteWarning(std::string_view text)
{
  std::fflush(stdout);
  if (!text.empty())
    std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
