/*
 * Builds the panel's screens as plain strings from the values passed in and keeps no state between
 * calls. Each screen builder starts from empty texts and fills only the fields its screen uses, so
 * the rest stay empty. The failure screen joins two lookups by error code, the message from
 * FileAnalysisErrorText and the short label from the switch here, except for a normalization
 * failure, which shows the texts the job hands in.
 */
#include "meter/analysis/job/DragAndDropPanelTexts.h"

#include "meter/analysis/job/FileAnalysisCodes.h"
#include "meter/core/ExportTextHelpers.h"

DropPanelScreenTexts DropPanelPromptTexts(bool showGraph)
{
  DropPanelScreenTexts t;
  t.title = "DRAG & DROP";
  t.message = showGraph ? "Analyze WAV, MP3, OGG, FLAC or other OS supported audio/video files.\nExport normalized WAV file."
                        : "Analyze OS supported audio/video files.\nExport normalized WAV file.";
  t.leftColumn = "ANALYZE";
  t.rightColumn = "NORMALIZE";
  return t;
}

DropPanelScreenTexts DropPanelProgressTexts(bool normalize, int32_t shownState, const int32_t stage[5],
                                            int32_t attempt, int32_t attemptLimit, int32_t remainingMeasure,
                                            int32_t remainingWrite)
{
  DropPanelScreenTexts t;
  // A time of 0 or less becomes an empty string, so its row stays blank and the rows below keep
  // their place.
  std::string remaining = remainingMeasure > 0 ? FormatShortDuration(remainingMeasure) : std::string();
  // The line break is part of the percentage, so whatever is appended next starts its own row: a
  // stage value of 42 gives "42%" and the remaining time lands beside REMAINING.
  const auto pct = [&](int i) { return std::to_string(stage[i]) + "%\n"; };
  if (!normalize)
  {
    t.title = "ANALYZING";
    t.leftColumn = "ANALYZING\nREMAINING";
    t.rightColumn = pct(2) + remaining;
    t.message = "Please wait until the analysis is finished.";
    return t;
  }
  t.title = "NORMALIZING";
  t.message = "Please wait until the analysis, normalization, and WAV export is finished.";
  if (shownState == 4)
  {
    // The two columns pair by line number, so the blank row after STEP has to appear in both.
    t.leftColumn = "STEP\n\nANALYZING\nREMAINING";
    t.rightColumn = "1/3\n\n" + pct(2) + remaining;
  }
  else if (shownState == 5)
  {
    t.leftColumn = "STEP\n\nNORMALIZING\nREMAINING\nATTEMPT";
    // The break after the remaining time is added even when that text is empty, which keeps the
    // count beside ATTEMPT. The attempt counts from 0: attempt 0 with a limit of 5 reads "1/5".
    t.rightColumn = "2/3\n\n" + pct(3) + remaining + "\n" + std::to_string(attempt + 1) + "/" + std::to_string(attemptLimit);
  }
  else
  {
    // The writing time replaces the measuring time once it is known.
    if (remainingWrite > 0)
      remaining = FormatShortDuration(remainingWrite);
    t.leftColumn = "STEP\n\nEXPORTING\nREMAINING";
    t.rightColumn = "3/3\n\n" + pct(4) + remaining;
  }
  return t;
}

DropPanelScreenTexts DropPanelSuccessTexts(bool normalize)
{
  DropPanelScreenTexts t;
  t.title = "SUCCESS";
  t.message = normalize ? "The normalization was completed successfully!" : "The analysis was completed successfully!";
  t.label = "COMPLETED";
  return t;
}

const char* DropPanelErrorLabel(int32_t code)
{
  switch (code)
  {
  case kAnalysisErrorFormatNotSupported: return "UNKNOWN FILE";
  case kAnalysisErrorWriting: return "WRITING PROBLEM";
  case kAnalysisErrorDecoding: return "DECODING PROBLEM";
  case kAnalysisErrorExportFolderMissing: return "FOLDER NOT FOUND";
  case kAnalysisErrorDspNotBlocked: return "PLEASE TRY AGAIN";
  case kAnalysisErrorOutOfMemory: return "LOW ON RAM";
  case kAnalysisErrorChannelCount: return "WRONG NUMBER OF CHANNELS";
  case kAnalysisErrorMultiMonoMismatch: return "MULTI-MONO ERROR";
  case kAnalysisErrorMultiMonoNotMono: return "MONO FILES REQUIRED";
  case kAnalysisErrorNotRegularFile: return "NOT A REGULAR FILE";
  // The normalization code would land here too, but DropPanelFailureTexts returns before it asks
  // for a label.
  default: return "UNKNOWN ERROR";
  }
}

DropPanelScreenTexts DropPanelFailureTexts(int32_t code, bool showGraph, const std::string& errorTitle,
                                           const std::string& statusText, const std::string& leftColumn,
                                           const std::string& rightColumn)
{
  DropPanelScreenTexts t;
  t.title = "ERROR";
  // FileAnalysisErrorText gives an empty string for this code, so the message and columns come
  // from the job and the label stays empty.
  if (code == kAnalysisErrorNormalization)
  {
    if (showGraph)
      t.title = errorTitle;
    t.message = statusText;
    t.leftColumn = leftColumn;
    t.rightColumn = rightColumn;
    return t;
  }
  t.message = FileAnalysisErrorText(code);
  t.label = DropPanelErrorLabel(code);
  return t;
}

std::string ChannelPopupTitle(const std::string& configurationName)
{
  return "CHANNEL CONFIGURATION:  " + configurationName;
}

int32_t ChannelPopupTextSize(int32_t lineCount)
{
  return lineCount < 15 ? 15 : 13;
}
