#include "cli/CommandLineSignals.h"

#include <signal.h>

#include "meter/analysis/io/PartialOutputs.h"

namespace {

void OnTerminationSignal(int signalNumber)
{
  RemovePartialOutputsNow();
  struct sigaction defaultAction{};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  // Delivered once this handler returns (the signal is blocked while it runs): the program
  // ends by the signal, as it would have without the handler.
  raise(signalNumber);
}

}  // namespace

void InstallPartialOutputCleanupOnSignals()
{
  struct sigaction action{};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (int signalNumber : {SIGINT, SIGTERM})
    sigaction(signalNumber, &action, nullptr);
}
