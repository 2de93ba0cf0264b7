#pragma once
// Where vtr2 writes its lines. Every line ends with "\n" and the stream is flushed after it, so
// a pipeline reading the tool sees each progress line as it is printed. The program writes to
// standard output; tests drive a whole run in-process and capture the lines instead.
//
// Threads: one run writes from its main thread only; an output object is not shared.
#include <string>
#include <string_view>

class CommandLineOutput
{
public:
  virtual ~CommandLineOutput() = default;
  // Writes text followed by "\n" and flushes. The text may itself hold "\n" line ends.
  virtual void WriteLine(std::string_view text) = 0;
  // Writes a warning line outside the run's regular output: to standard error,
  // so that what standard output shows stays as it is.
  virtual void WriteWarning(std::string_view text);
};

// Writes to the process's standard output (C stdio), flushing after every line. A line that
// cannot be written (a full disk, a closed pipe while SIGPIPE is ignored) does not stop the run:
// its files are still written, and the error is kept for the end of the run.
class StdoutCommandLineOutput final : public CommandLineOutput
{
public:
  void WriteLine(std::string_view text) override;
  // Flushes and closes standard output; returns the system error number of the first write
  // that failed (0 when everything printed reached standard output). Nothing may write to
  // standard output after it.
  int Finish();

private:
  int mWriteError = 0;
};

// Keeps everything written in one string (tests).
class CapturedCommandLineOutput final : public CommandLineOutput
{
public:
  void WriteLine(std::string_view text) override
  {
    mText.append(text);
    mText.push_back('\n');
  }
  void WriteWarning(std::string_view text) override
  {
    mWarnings.append(text);
    mWarnings.push_back('\n');
  }
  // Returns everything written so far (the warnings apart).
  const std::string& Text() const { return mText; }
  const std::string& Warnings() const { return mWarnings; }
  void Clear()
  {
    mText.clear();
    mWarnings.clear();
  }

private:
  std::string mText;
  std::string mWarnings;
};
