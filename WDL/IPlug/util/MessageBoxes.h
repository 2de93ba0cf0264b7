#pragma once
// Message-box types and answers, and the sink that stands in for the system's message box where
// no window shows one (before the GUI is built, and in the command-line tool).
#include <cstdint>
#include <functional>

// Message box buttons (low four bits of the type; further flag bits may be added by callers)
// and the answers, numbered as the dialog ids of the original platform so stored meanings hold.
using MessageBoxType = int32_t;
using MessageBoxResult = int32_t;
enum : int32_t {
  kMBOk = 0,
  kMBOkCancel = 1,
  kMBAbortRetryIgnore = 2,
  kMBYesNoCancel = 3,
  kMBYesNo = 4,
  kMBRetryCancel = 5,
  kMBCancelTryContinue = 6,
};
enum : int32_t {
  kMBResultOk = 1,
  kMBResultCancel = 2,
  kMBResultAbort = 3,
  kMBResultRetry = 4,
  kMBResultIgnore = 5,
  kMBResultYes = 6,
  kMBResultNo = 7,
};
// Callback of a message box; may be empty.
using MessageBoxCallback = std::function<void(MessageBoxResult)>;

// The answer of the button that changes nothing for a message-box type: OK for a plain box,
// Cancel where there is one, No for yes/no, Abort for abort/retry/ignore. Any thread.
MessageBoxResult MessageBoxNeutralResult(MessageBoxType type);

// Where headless message boxes go: caption and text, UTF-8. The default writes
// "caption: text\n" to standard error.
using MessageBoxSink = void (*)(const char* caption, const char* text);
// Replaces the process-wide sink (null restores the default); returns the previous one.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
// Shows a message box through the sink and returns the answer of the button that changes
// nothing. Any thread.
MessageBoxResult ShowHeadlessMessageBox(const char* text, const char* caption, MessageBoxType type);
