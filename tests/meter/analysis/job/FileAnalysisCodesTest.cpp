// The user-facing texts of the analysis error codes.
#include <gtest/gtest.h>

#include "meter/analysis/job/FileAnalysisCodes.h"

// Checks the fixed text for each code, including codes without a text of their own, which must
// fall back to the generic sentence.
TEST(FileAnalysisCodes, ErrorTexts)
{
  EXPECT_EQ(FileAnalysisErrorText(1), "This file format is not supported!");
  EXPECT_EQ(FileAnalysisErrorText(2), "An error occurred while writing the file!");
  EXPECT_EQ(FileAnalysisErrorText(3), "An error occurred while decoding the file!");
  EXPECT_EQ(FileAnalysisErrorText(4), "The export folder was not found! Please select a new one in the settings.");
  EXPECT_EQ(FileAnalysisErrorText(5), "The DSP cannot be blocked!");
  EXPECT_EQ(FileAnalysisErrorText(6), "There is not enough free RAM to perform the analysis!");
  EXPECT_EQ(FileAnalysisErrorText(7),
            "Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel configurations are supported!");
  EXPECT_EQ(FileAnalysisErrorText(8), "The multi-mono channels are incorrect or missing!");
  EXPECT_EQ(FileAnalysisErrorText(9), "An individual file must be mono if using multi-mono analysis!");
  // Code 10 has no fixed text, because the job words that message itself; see
  // DropPanelFailureTexts.
  EXPECT_EQ(FileAnalysisErrorText(10), "");
  EXPECT_EQ(FileAnalysisErrorText(11), "An error occurred!");
  EXPECT_EQ(FileAnalysisErrorText(12), "The file is not a regular file!");
  EXPECT_EQ(FileAnalysisErrorText(13), "An error occurred!");
  EXPECT_EQ(FileAnalysisErrorText(-1), "An error occurred!");
}

// The range from -1 to 30 covers zero, a negative count and both sides of the limits at 1, 16 and
// 24, so 17 to 23 and 25 upwards must be refused. The count is printed when a check fails.
TEST(FileAnalysisCodes, AcceptedChannelCounts)
{
  for (int c = -1; c <= 30; ++c) EXPECT_EQ(IsAcceptedChannelCount(c), (c >= 1 && c <= 16) || c == 24) << c;
}
