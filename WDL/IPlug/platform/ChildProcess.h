#pragma once
// Starting helper programs (file choosers, the desktop opener) with an argument
// vector: no shell ever sees the arguments, so a name beginning with "-" or holding quotes,
// spaces or "$" stays one argument of the program.
//
// Threads: any thread except the audio thread. The calls block only as documented.
#include <string>
#include <vector>

struct ChildResult {
  bool started = false;   // the program was found and executed
  bool exited = false;    // it ended by itself within the time limit
  int exitCode = -1;      // its exit status when exited
  std::string output;     // what it wrote to standard output (when captured)
};

// Runs argv[0] (searched on PATH) with argv, standard input from /dev/null, and waits until it
// ends. With captureOutput its standard output is collected (cut at maxOutput bytes); standard
// error is inherited. timeoutMs < 0 waits for ever; when the limit runs out the program is left
// running (it is not ours to end: it may be a dialog the user still answers) and `exited` stays
// false.
ChildResult RunChildProcess(const std::vector<std::string>& argv, bool captureOutput,
                            int timeoutMs = -1, size_t maxOutput = 1 << 20);

// Starts argv[0] detached (it is reaped by an intermediate process, so no zombie remains) and
// returns true when it could be executed. Does not wait for it to end.
bool StartDetachedProcess(const std::vector<std::string>& argv);

// True when name can be found as an executable file on PATH (or is an executable path).
bool ProgramExists(const std::string& name);
