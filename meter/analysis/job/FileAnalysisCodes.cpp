/*
 * Answers which channel counts are accepted and words the error codes for the user. The check and
 * the list text both walk kAcceptedChannelCounts, and the channel-count error embeds that text, so
 * a change to the table reaches the test and the message together.
 */
#include "meter/analysis/job/FileAnalysisCodes.h"

bool IsAcceptedChannelCount(int count) noexcept
{
  // The table has a gap, so a plain range test would not do: 16 and 24 pass, 17 to 23 fail.
  for (int c : kAcceptedChannelCounts)
    if (c == count) return true;
  return false;
}

std::string AcceptedChannelCountsText()
{
  std::string text;
  for (int c : kAcceptedChannelCounts)
  {
    // The text is empty only before the first count, so no separator leads the list.
    if (!text.empty()) text += ", ";
    text += std::to_string(c);
  }
  return text;
}

std::string FileAnalysisErrorText(int32_t code)
{
  switch (code)
  {
    case kAnalysisErrorFormatNotSupported: return "This file format is not supported!";
    case kAnalysisErrorWriting: return "An error occurred while writing the file!";
    case kAnalysisErrorDecoding: return "An error occurred while decoding the file!";
    case kAnalysisErrorExportFolderMissing:
      return "The export folder was not found! Please select a new one in the settings.";
    case kAnalysisErrorDspNotBlocked: return "The DSP cannot be blocked!";
    case kAnalysisErrorOutOfMemory: return "There is not enough free RAM to perform the analysis!";
    case kAnalysisErrorChannelCount:
      return "Only " + AcceptedChannelCountsText() + " channel configurations are supported!";
    case kAnalysisErrorMultiMonoMismatch: return "The multi-mono channels are incorrect or missing!";
    case kAnalysisErrorMultiMonoNotMono:
      return "An individual file must be mono if using multi-mono analysis!";
    // Without its own case this code would get the generic text of the default.
    case kAnalysisErrorNormalization: return "";
    case kAnalysisErrorNotRegularFile: return "The file is not a regular file!";
    default: return "An error occurred!";
  }
}
