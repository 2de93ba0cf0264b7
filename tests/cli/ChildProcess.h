#pragma once
// Runs the built vtr2 program as a child process (no shell) and collects its output.
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildResult
{
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// The path of the built vtr2 program.
std::string Vtr2BinaryPath();

// Runs program with the arguments (argument 0 is the program itself), the test's environment,
// and waits for it to end.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments);

// As RunChild, with the child's standard output on stdoutFd (out stays empty); the child's
// signal dispositions are the caller's, an ignored SIGPIPE included.
ChildResult RunChildWritingTo(int stdoutFd, const std::string& program, const std::vector<std::string>& arguments);

// Starts vtr2 with the arguments (after argument 0) and its output thrown away, without waiting;
// returns its process id (the caller reaps it) or -1.
pid_t StartVtr2(const std::vector<std::string>& args);
