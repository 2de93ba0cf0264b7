#pragma once
// The crash report of the standalone program and the command-line tool (never of a plug-in: a
// host keeps its own handlers). On a fatal signal a small text report (signal, fault address,
// backtrace) is written to "<local data>/Vantrel/Crash Reports/Minidump HH-MM-SS MM-DD-YYYY.dmp"
// (local time of the crash), and the process then dies of the same signal.
//
// The handler runs on an alternate stack and uses only async-signal-safe calls (mkdir, open,
// write, clock_gettime, backtrace_symbols_fd); everything that allocates or formats is done at
// install time: the folder is created then, the path prepared, the UTC offset taken and the
// unwinder loaded.

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGTRAP. Returns false
// when the crash folder could not be determined or created (the handler is not installed).
// Main thread, once, early in main.
bool InstallCrashReportHandler();

// The report's file name (without folder) for a time given as seconds since 1970 in local
// time: "Minidump HH-MM-SS MM-DD-YYYY.dmp". Writes at most size bytes with the terminator;
// async-signal-safe. Returns the length.
int FormatCrashReportName(long long localSeconds, char* out, int size);
