#pragma once
// vtr2's answer to Ctrl-C and a termination request: the normalised files being written (still
// under their temporary names) are removed, then the program ends as the signal asks.
//
// Threads: installed once by the process's main thread before anything runs.

// Installs the handler for SIGINT and SIGTERM. The handler only walks the fixed table of files
// being written and unlinks them (async-signal-safe), then re-raises the signal with its
// default action.
void InstallPartialOutputCleanupOnSignals();
