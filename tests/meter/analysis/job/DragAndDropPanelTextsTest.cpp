// The texts the drag-and-drop panel and the caption under the graphs show, the result texts a
// job leaves in the meter, and the job clock's estimate.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/panel/DragAndDropFileText.h"
#include "meter/analysis/job/DragAndDropPanelTexts.h"
#include "meter/analysis/job/FileAnalysisCodes.h"

namespace {

using namespace ParameterIndex;

// Runs the failure texts through a table of codes, then checks code 10 by itself because its texts
// come from the caller instead of the table.
TEST(DragAndDropPanelTexts, FailureScreenByErrorCode)
{
  struct Case
  {
    int32_t code;
    const char* message;
    const char* label;
  };
  const Case cases[] = {
      {1, "This file format is not supported!", "UNKNOWN FILE"},
      {2, "An error occurred while writing the file!", "WRITING PROBLEM"},
      {3, "An error occurred while decoding the file!", "DECODING PROBLEM"},
      {4, "The export folder was not found! Please select a new one in the settings.", "FOLDER NOT FOUND"},
      {5, "The DSP cannot be blocked!", "PLEASE TRY AGAIN"},
      {6, "There is not enough free RAM to perform the analysis!", "LOW ON RAM"},
      {7, "Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel configurations are supported!",
       "WRONG NUMBER OF CHANNELS"},
      {8, "The multi-mono channels are incorrect or missing!", "MULTI-MONO ERROR"},
      {9, "An individual file must be mono if using multi-mono analysis!", "MONO FILES REQUIRED"},
      {12, "The file is not a regular file!", "NOT A REGULAR FILE"},
      {kAnalysisErrorUnexpected, "An error occurred!", "UNKNOWN ERROR"},
      {-1, "An error occurred!", "UNKNOWN ERROR"},
  };
  // The two codes at the end of the table share one generic pair of texts, so -1, which has no
  // entry of its own, still gives the user a readable screen.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.code);
    // The flag is true and a title and message are passed in, yet these codes must still show
    // "ERROR" and their fixed message. The job's own texts must not leak into them.
    const DropPanelScreenTexts t = DropPanelFailureTexts(c.code, true, "IGNORED", "ignored", "a", "b");
    EXPECT_EQ(t.title, "ERROR");
    EXPECT_EQ(t.message, c.message);
    EXPECT_EQ(t.label, c.label);
  }
  // Code 10 shows the job's texts; its title only while the graph is shown.
  const DropPanelScreenTexts shown = DropPanelFailureTexts(10, true, "NORMALIZATION ERROR", "why", "L\n", "R\n");
  EXPECT_EQ(shown.title, "NORMALIZATION ERROR");
  EXPECT_EQ(shown.message, "why");
  EXPECT_EQ(shown.leftColumn, "L\n");
  EXPECT_EQ(shown.rightColumn, "R\n");
  // With the flag false even code 10 falls back to the plain "ERROR" title.
  EXPECT_EQ(DropPanelFailureTexts(10, false, "NORMALIZATION ERROR", "why", "", "").title, "ERROR");
}

TEST(DragAndDropPanelTexts, ProgressColumnsPairUpByStep)
{
  // The five values are the percentages of the job's stages. The states tested here pick from the
  // last three: state 4 reads 42, state 5 reads 17, and states 2, 3 and 6 read 63. Those three
  // differ so that a wrong index shows up in the right column.
  const int32_t stage[5] = {100, 100, 42, 17, 63};
  // The arguments after the percentages are the attempt, the attempt limit, the remaining seconds
  // and the remaining writing seconds, where -1 means not known. 125 seconds is 2 * 60 + 5, hence
  // "2m 5s".
  DropPanelScreenTexts a = DropPanelProgressTexts(false, 4, stage, 0, 3, 125, -1);
  EXPECT_EQ(a.title, "ANALYZING");
  EXPECT_EQ(a.leftColumn, "ANALYZING\nREMAINING");
  EXPECT_EQ(a.rightColumn, "42%\n2m 5s");
  EXPECT_EQ(a.message, "Please wait until the analysis is finished.");
  // An unknown remaining time leaves its line empty.
  EXPECT_EQ(DropPanelProgressTexts(false, 4, stage, 0, 3, -1, -1).rightColumn, "42%\n");
  // Zero counts as unknown too. JobClock returns 0 while it has no rate to go by, so the panel
  // leaves the line empty instead of promising an immediate end.
  EXPECT_EQ(DropPanelProgressTexts(false, 4, stage, 0, 3, 0, -1).rightColumn, "42%\n");

  // With normalization on, a step line and a blank line come before the percentage, and both
  // columns need the same line breaks to stay aligned. 3630 seconds is 1 h 0 min 30 s; once hours
  // are shown the seconds are dropped, which gives "1h 0m".
  EXPECT_EQ(DropPanelProgressTexts(true, 4, stage, 0, 3, 3630, -1).rightColumn, "1/3\n\n42%\n1h 0m");
  // The attempt is passed counting from zero, so 1 of 3 is shown as "2/3". The first "2/3" in the
  // right column is the step and the last one is the attempt; they are equal here by coincidence.
  const DropPanelScreenTexts n = DropPanelProgressTexts(true, 5, stage, 1, 3, 59, -1);
  EXPECT_EQ(n.title, "NORMALIZING");
  EXPECT_EQ(n.leftColumn, "STEP\n\nNORMALIZING\nREMAINING\nATTEMPT");
  EXPECT_EQ(n.rightColumn, "2/3\n\n17%\n59s\n2/3");
  // States 2 and 3 (and 6) read as the export step; the writing time replaces the measuring
  // time once it is known.
  for (int32_t state : {2, 3, 6})
  {
    // Attempt 2 is passed, yet no attempt line may appear, because that line belongs to the
    // normalizing step. Sixty seconds prints as "1m" without a zero seconds part.
    const DropPanelScreenTexts w = DropPanelProgressTexts(true, state, stage, 2, 3, 60, -1);
    EXPECT_EQ(w.leftColumn, "STEP\n\nEXPORTING\nREMAINING");
    EXPECT_EQ(w.rightColumn, "3/3\n\n63%\n1m");
  }
  // Both times are given, 60 and 3600, and the second one wins. A full hour prints as "1h" without
  // minutes, unlike the 3630 seconds above.
  EXPECT_EQ(DropPanelProgressTexts(true, 6, stage, 2, 3, 60, 3600).rightColumn, "3/3\n\n63%\n1h");
}

TEST(DragAndDropPanelTexts, PromptSuccessAndCaptionTexts)
{
  // The flag decides whether the prompt names the file formats or speaks just of what the OS
  // supports; the line about exporting is the same in both.
  EXPECT_EQ(DropPanelPromptTexts(true).message,
            "Analyze WAV, MP3, OGG, FLAC or other OS supported audio/video files.\nExport normalized WAV file.");
  EXPECT_EQ(DropPanelPromptTexts(false).message, "Analyze OS supported audio/video files.\nExport normalized WAV file.");
  EXPECT_EQ(DropPanelPromptTexts(false).title, "DRAG & DROP");
  EXPECT_EQ(DropPanelSuccessTexts(false).message, "The analysis was completed successfully!");
  EXPECT_EQ(DropPanelSuccessTexts(true).message, "The normalization was completed successfully!");
  EXPECT_EQ(DropPanelSuccessTexts(true).label, "COMPLETED");
  EXPECT_EQ(ChannelPopupTitle("5.1 ITU"), "CHANNEL CONFIGURATION:  5.1 ITU");
  // 14 and 15 lie on the two sides of the limit where the text gets smaller, from size 15 to size
  // 13.
  EXPECT_EQ(ChannelPopupTextSize(14), 15);
  EXPECT_EQ(ChannelPopupTextSize(15), 13);
}

TEST(DragAndDropPanelTexts, FileAndExportNames)
{
  // Just the last extension is cut off, so a dot inside the name survives.
  EXPECT_EQ(AnalysedFileName("/mix/song.final.wav"), "song.final");
  EXPECT_EQ(AnalysedFileName("/mix/y\\z.wav"), "y\\z");  // a backslash is part of a name
  EXPECT_EQ(AnalysedFileName("/mix/noextension"), "noextension");
  // An empty name is replaced by the default export name.
  EXPECT_EQ(ExportNameFromAnalysedFile(""), "Vantrel Loudness Meter Export");
  // Characters such as the colon and the question mark are dropped, not replaced, so the rest of
  // the name closes up.
  EXPECT_EQ(ExportNameFromAnalysedFile("a:b?c"), "abc");
  // The default depends on the name that comes in, not on what is left after the characters are
  // dropped. Three question marks therefore give an empty name, and callers must be ready for
  // that.
  EXPECT_EQ(ExportNameFromAnalysedFile("???"), "");
}

// The estimate is the elapsed time multiplied by the work left and divided by the work done,
// rounded up to whole seconds.
TEST(JobClock, RemainingTimeFromTheRateSoFar)
{
  JobClock clock;
  // Setting the elapsed time by hand keeps the expected numbers independent of the speed of the
  // machine.
  clock.elapsedSeconds = 2.0;
  // Nothing done means there is no rate to project from; the answer is 0 and not a division by
  // zero.
  EXPECT_EQ(clock.RemainingSeconds(0, 100), 0);
  // Half the work took 2 seconds, so the other half is expected to take 2 * 50 / 50 = 2 seconds.
  EXPECT_EQ(clock.RemainingSeconds(50, 100), 2);
  EXPECT_EQ(clock.RemainingSeconds(30, 100), 5);  // ceil(4.67)
  EXPECT_EQ(clock.RemainingSeconds(100, 100), 0);
  clock.Restart();
  // A sleep may last longer than asked, so the check below sets just a lower bound, a little under
  // the 5 ms slept.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  clock.Update();
  EXPECT_GT(clock.elapsedSeconds, 0.004);
}

// ---- Texts a job leaves in the meter ---------------------------------------------------------

class ResultTexts : public ::testing::Test
{
protected:
  // The meter has to exist first, because the job and the caption are both constructed on a
  // reference to it.
  void SetUp() override
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    job = std::make_unique<FileAnalysisJob>(*meter);
    caption = std::make_unique<DragAndDropFileText>(*meter, Rect(840.f, 425.f, 1255.f, 460.f));
    dir = vtrtest::MakeTempDir("texts");
  }
  // Goes in the reverse order of SetUp, so that the meter outlives the two objects built on it.
  void TearDown() override
  {
    caption.reset();
    job.reset();
    meter.reset();
  }
  // Runs an analysis without normalization and blocks until the job is no longer pending. A failed
  // ASSERT leaves this helper but not the test that called it, so the tests assert the job's
  // status themselves before they read any text.
  void RunJob(const std::vector<std::string>& paths, ChannelLayoutId layout = kChannelLayoutStereo)
  {
    ASSERT_TRUE(job->AnalyzeFiles(paths, layout, false, false));
    while (job->IsJobPending())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Writes one second of 24-bit audio, 48000 frames at 48 kHz, into the test's own folder and
  // returns its path. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value. The time reference is a count of samples, not of seconds.
  std::string Wav(const std::string& name, int channels, int64_t timeReference = -1)
  {
    const std::string p = dir + "/" + name;
    EXPECT_TRUE(antest::WriteSndFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_24, channels, 48000, 48000, 0.3, timeReference));
    return p;
  }

  // Declared before the job and the caption, so it is also destroyed after them.
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  std::unique_ptr<FileAnalysisJob> job;
  std::unique_ptr<DragAndDropFileText> caption;
  std::string dir;
};

// The file list has one line for each channel, not for each file, so a stereo file shows the same
// path twice and the line count is 2.
TEST_F(ResultTexts, ASingleFileListsItsPathOncePerChannel)
{
  const std::string wav = Wav("song.wav", 2);
  RunJob({wav});
  ASSERT_EQ(job->Status(), kAnalysisFinished);
  // The texts are read through the caption although the job produced them; the two objects share
  // nothing here but the meter.
  const DropFileTexts t = caption->GetTexts();
  EXPECT_EQ(t.fileName, "song");
  EXPECT_EQ(t.infoLine, "wav | STEREO");
  EXPECT_EQ(t.fileList, wav + "\n" + wav);
  EXPECT_EQ(t.lineCount, 2);
  EXPECT_EQ(t.configurationName, "STEREO");
  EXPECT_FALSE(t.channelNames.empty());
  EXPECT_TRUE(caption->HasCaption());
  // The reset button empties them.
  caption->ClearTexts();
  EXPECT_FALSE(caption->HasCaption());
  EXPECT_TRUE(caption->GetTexts().fileList.empty());
}

TEST_F(ResultTexts, AFileWithoutExtensionKeepsItsWholeName)
{
  const std::string wav = Wav("programme.wav", 2);
  const std::string bare = dir + "/programme";
  // The content is still a WAV file, so the job has to recognise it without help from the name.
  std::filesystem::rename(wav, bare);
  RunJob({bare});
  ASSERT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_EQ(caption->GetTexts().fileName, "programme");
  // The extension comes first in the info line. Without one that place stays empty, but the
  // separator is kept.
  EXPECT_EQ(caption->GetTexts().infoLine, " | STEREO");
}

TEST_F(ResultTexts, AMultiMonoSetListsItsFilesInChannelOrder)
{
  const std::string right = Wav("Mix.R.wav", 1);
  const std::string left = Wav("Mix.L.wav", 1);
  // The right channel is passed first on purpose. Both files are written with the same arguments,
  // so just the "L" and "R" in their names can put the left one on top of the list.
  RunJob({right, left});
  ASSERT_EQ(job->Status(), kAnalysisFinished);
  const DropFileTexts t = caption->GetTexts();
  EXPECT_EQ(t.infoLine, "wav | STEREO | multi-mono");
  EXPECT_EQ(t.fileList, left + "\n" + right);
  EXPECT_EQ(t.lineCount, 2);
}

TEST_F(ResultTexts, ExportNameTimeCodeAndOffsetFollowTheFile)
{
  // These two options make the job take over the export name and the time code from the file.
  meter->SetParamAndNotify(ExportAutoName, 1.0, kParamChangeFromGui);
  meter->SetParamAndNotify(AutoSyncTimeCode, 1.0, kParamChangeFromGui);
  // A start other than zero is set beforehand, so that the 0.0 expected below proves the job has
  // reset it.
  meter->SetParamAndNotify(ExportStartTimeCode, 5.0, kParamChangeFromGui);
  // The time reference of 480000 samples at 48 kHz is 10 seconds, which must arrive as the
  // time-code offset. The colon in the name is not kept in an export name, so "take:1" becomes
  // "take1".
  RunJob({Wav("take:1.wav", 2, 48000 * 10)});
  ASSERT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_EQ(meter->GetExportModel().fileName, "take1");
  EXPECT_DOUBLE_EQ(meter->GetParam(ExportStartTimeCode)->Value(), 0.0);
  EXPECT_NEAR(meter->GetParam(ExportEndTimeCode)->Value(), meter->GetParam(ElapsedSeconds)->Value(), 1e-9);
  // The file lasts one second. Without this check the comparison above would also pass if both
  // values had stayed at zero.
  EXPECT_GT(meter->GetParam(ExportEndTimeCode)->Value(), 0.9);
  EXPECT_NEAR(meter->GetParam(TimeCodeOffset)->Value(), 10.0, 1e-9);
  // The controls follow on the GUI thread: the job left the time-code sync and the export name.
  EXPECT_TRUE(job->TakePendingTimeCodeSync());
  std::string name;
  EXPECT_TRUE(job->TakePendingExportName(name));
  EXPECT_EQ(name, "take1");
  // Taking a pending item also clears it, so a second call finds nothing and the GUI applies each
  // change once.
  EXPECT_FALSE(job->TakePendingTimeCodeSync());
  EXPECT_FALSE(job->TakePendingExportName(name));
}

}  // namespace
