#pragma once
// Runs one vtr2 session in-process on "vtr2 args..." and keeps what it printed.
#include <string>
#include <vector>

#include "cli/CommandLineOutput.h"
#include "cli/CommandLineSession.h"

struct SessionResult
{
  int code = -1;
  std::string text;
};

// With no factory the session builds the real meter object.
inline SessionResult RunSession(std::vector<std::string> args, const CommandLineMeterFactory& factory = {})
{
  args.insert(args.begin(), "vtr2");
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  CapturedCommandLineOutput out;
  SessionResult result;
  const int argc = static_cast<int>(argv.size());
  result.code = factory ? CommandLineSession(argc, argv.data(), out, factory) : CommandLineSession(argc, argv.data(), out);
  result.text = out.Text();
  return result;
}
