/*
 * Writes a small text report with the signal, fault address and backtrace when the process
 * receives a fatal signal, then lets that signal end the process. InstallCrashReportHandler does
 * beforehand what a signal handler should not do, such as finding the folder, reading the time
 * zone and loading the unwinder, and leaves the results in globals. OnFatalSignal reads those
 * globals and builds its text in fixed buffers with the append helpers, without using the heap for
 * it.
 */
#include "WDL/IPlug/platform/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "WDL/IPlug/util/UserFolders.h"

namespace {

constexpr int kPathMax = 4096;
char gFolder[kPathMax];       // the crash folder, prepared at install time
// Kept because localtime_r is not async-signal-safe. A daylight-saving change after installation
// is therefore not reflected in report names.
long gUtcOffsetSeconds = 0;   // local time - UTC at install time
// Lets the handler run when the installing thread has used up its own stack; the handler's path
// buffers alone take over 8 KB.
alignas(16) char gAltStack[64 * 1024];
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// ---- async-signal-safe helpers ----

int Append(char* out, int pos, int size, const char* text) {
  while (*text && pos < size - 1) out[pos++] = *text++;
  // The loop stops at size - 1, so the terminator fits even when the text is cut. The returned
  // position lets calls be chained.
  out[pos] = '\0';
  return pos;
}

int AppendNumber(char* out, int pos, int size, unsigned long long v, int width, int base = 10) {
  char digits[32];
  // Digits are collected lowest first, padded with zeros and then copied in reverse: 5 with width
  // 2 is stored as '5', '0' and comes out as "05". The do loop makes zero print one digit.
  int n = 0;
  do {
    const int d = static_cast<int>(v % static_cast<unsigned>(base));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<unsigned>(base);
  } while (v && n < 31);
  while (n < width && n < 31) digits[n++] = '0';
  while (n > 0 && pos < size - 1) out[pos++] = digits[--n];
  out[pos] = '\0';
  return pos;
}

void WriteText(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    // write may accept only part of the text, so the rest is retried; an error gives up.
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Every missing level of path (mkdir only).
void MakeFolders(char* path) {
  // Starts after the leading slash and cuts the string at each later one: "/a/b/c" makes "/a",
  // "/a/b" and, after the loop, "/a/b/c". Levels that exist make mkdir fail harmlessly. The path
  // must be writable.
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(path, 0700);
    *p = '/';
  }
  mkdir(path, 0700);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    // A signal added to kSignals without a case here is reported under this general name.
    default: return "signal";
  }
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  char folder[kPathMax];
  // MakeFolders edits its argument while it works, so it gets a copy and gFolder stays whole.
  std::memcpy(folder, gFolder, sizeof folder);
  MakeFolders(folder);  // the folder may have been removed since the handler was installed
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char name[128];
  FormatCrashReportName(static_cast<long long>(now.tv_sec) + gUtcOffsetSeconds, name, sizeof name);
  char path[kPathMax + 128];
  int pos = Append(path, 0, sizeof path, gFolder);
  pos = Append(path, pos, sizeof path, "/");
  Append(path, pos, sizeof path, name);
  // Names have a resolution of one second; a second report within the same second replaces the
  // first.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char line[256];
    int p = Append(line, 0, sizeof line, "Vantrel Loudness Meter 2 crash report\nSignal: ");
    p = AppendNumber(line, p, sizeof line, static_cast<unsigned>(sig), 1);
    p = Append(line, p, sizeof line, " (");
    p = Append(line, p, sizeof line, SignalName(sig));
    p = Append(line, p, sizeof line, ")\nCode: ");
    // Negative codes appear as unsigned values: -6 prints as 4294967290.
    p = AppendNumber(line, p, sizeof line, static_cast<unsigned>(info ? info->si_code : 0), 1);
    p = Append(line, p, sizeof line, "\nAddress: 0x");
    p = AppendNumber(line, p, sizeof line, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16, 16);
    p = Append(line, p, sizeof line, "\nProcess: ");
    p = AppendNumber(line, p, sizeof line, static_cast<unsigned long long>(getpid()), 1);
    Append(line, p, sizeof line, "\nBacktrace:\n");
    // Written before unwinding, so these facts are in the file even if the backtrace fails.
    WriteText(fd, line);
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor, unlike backtrace_symbols, which allocates its result.
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
  }
  // Die of the same signal, so parents and shells see what happened.
  signal(sig, SIG_DFL);
  errno = savedErrno;
  // The signal is blocked while its handler runs, so this one stays pending until the handler
  // returns and then takes the default action restored above.
  raise(sig);
}

}  // namespace

int FormatCrashReportName(long long t, char* out, int size) {
  long long days = t / 86400;
  long long secs = t % 86400;
  // Division truncates toward zero, so times before 1970 are moved to the previous day: -1 becomes
  // day -1, second 86399, or 23-59-59 on 12-31-1969.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  days += 719468;
  // Days now count from 1 March of year 0, in eras of 400 years or 146097 days. Starting years in
  // March puts the leap day last. For 1970-01-01, 719468 gives era 4, day 135080 of the era, year
  // 369 within it and day 306 of that year.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long year = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March, so day 306 gives mp 10, which is January; January and February belong to the
  // next calendar year, turning 1969 into 1970.
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;
  int p = Append(out, 0, size, "Minidump ");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(secs / 3600), 2);
  p = Append(out, p, size, "-");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(secs / 60 % 60), 2);
  p = Append(out, p, size, "-");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(secs % 60), 2);
  p = Append(out, p, size, " ");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(month), 2);
  p = Append(out, p, size, "-");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(day), 2);
  p = Append(out, p, size, "-");
  p = AppendNumber(out, p, size, static_cast<unsigned long long>(year), 4);
  return Append(out, p, size, ".dmp");
}

bool InstallCrashReportHandler() {
  const std::string folder = GetCrashReportFolder(true);
  // A length equal to the buffer size is refused too, as the terminator would not fit.
  if (folder.empty() || folder.size() >= sizeof gFolder) return false;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::memcpy(gFolder, folder.c_str(), folder.size() + 1);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  gUtcOffsetSeconds = local.tm_gmtoff;
  // The first backtrace loads the unwinder, which would allocate inside the handler otherwise.
  void* frames[4];
  backtrace(frames, 4);
  stack_t ss{};
  ss.ss_sp = gAltStack;
  ss.ss_size = sizeof gAltStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  // Done last, because a signal may arrive at once and the handler relies on the folder, offset
  // and stack set above.
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  return true;
}
