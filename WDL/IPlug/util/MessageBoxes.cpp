/*
 * Answers message boxes without a window: the text goes to a process-wide sink, and the caller at
 * once gets the answer chosen from the button type.
 */
#include "WDL/IPlug/util/MessageBoxes.h"

#include <cstdio>

namespace {

void StderrMessageBoxSink(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
}

MessageBoxSink gMessageBoxSink = StderrMessageBoxSink;

}  // namespace

MessageBoxResult MessageBoxNeutralResult(MessageBoxType type) {
  // The mask drops extra flag bits: type 0x24 counts as 4, yes/no, and answers No.
  switch (type & 0xF) {
    case kMBOk: return kMBResultOk;
    case kMBAbortRetryIgnore: return kMBResultAbort;
    case kMBYesNo: return kMBResultNo;
    case kMBOkCancel:
    case kMBYesNoCancel:
    case kMBRetryCancel:
    case kMBCancelTryContinue:
    default: return kMBResultCancel;
  }
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  MessageBoxSink previous = gMessageBoxSink;
  // Null is replaced here because ShowHeadlessMessageBox calls the pointer unchecked.
  gMessageBoxSink = sink ? sink : StderrMessageBoxSink;
  return previous;
}

MessageBoxResult ShowHeadlessMessageBox(const char* text, const char* caption, MessageBoxType type) {
  gMessageBoxSink(caption, text);
  return MessageBoxNeutralResult(type);
}
