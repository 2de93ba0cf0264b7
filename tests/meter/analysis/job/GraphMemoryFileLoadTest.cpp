// A dropped graph-memory file: the measurement comes back, the settings stay; files that cannot
// hold a real measurement are refused before they are read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/normalization/MeasuredLoudness.h"

namespace {

namespace fs = std::filesystem;
using namespace ParameterIndex;

// Collects the text that CaptureMessage receives through the message box sink. The sink is a plain
// function pointer with no context argument, so the list has static storage instead of living in
// the fixture. It outlasts each test, which is why SetUp empties it and the loops clear it before
// counting.
std::vector<std::string>& Messages()
{
  static std::vector<std::string> messages;
  return messages;
}

void CaptureMessage(const char* caption, const char* text)
{
  Messages().push_back(std::string(caption) + ": " + text);
}

class GraphMemoryLoad : public ::testing::Test
{
protected:
  void SetUp() override
  {
    previousSink = SetMessageBoxSink(&CaptureMessage);
    Messages().clear();
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    job = std::make_unique<FileAnalysisJob>(*meter);
    dir = vtrtest::MakeTempDir("graphmemory");
  }
  void TearDown() override
  {
    // The job was built on a reference to the meter, so it is destroyed first. The sink goes back
    // last, so a message shown during either destruction still lands in the list.
    job.reset();
    meter.reset();
    SetMessageBoxSink(previousSink);
  }

  // Measures a 10 s stereo sine at -20 dBFS (-20 LUFS) through the analysis job.
  void MeasureTone()
  {
    const std::string tone = dir + "/tone.wav";
    // Volume 0.1 is 20*log10(0.1) = -20 dB at the peak. A sine's RMS lies 3 dB lower, at -23, and
    // summing two equal channels adds the 3 dB back.
    ASSERT_TRUE(antest::Run("sox -n -r 48000 -b 16 -c 2 " + antest::Quote(tone) + " synth 10 sine 1000 vol 0.1"));
    ASSERT_TRUE(job->AnalyzeFiles({tone}, kChannelLayoutStereo, false, false));
    // AnalyzeFiles only queues the work, so the status and the readings are taken once nothing is
    // pending.
    while (job->IsJobPending())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(job->Status(), kAnalysisFinished);
  }
  double Integrated() { return ReadMeasuredLoudness(meter->GetEngine()).integrated; }

  MessageBoxSink previousSink = nullptr;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  std::unique_ptr<FileAnalysisJob> job;
  std::string dir;
};

TEST_F(GraphMemoryLoad, TheMeasurementComesBackAndTheSettingsStay)
{
  MeasureTone();
  const double measured = Integrated();
  // An ASSERT inside MeasureTone leaves only that helper, so this check also stops the test if no
  // measurement was made.
  ASSERT_NEAR(measured, -20.0, 0.1);
  StateChunk state;
  ASSERT_TRUE(meter->SaveState(state));
  const std::string file = dir + "/measurement.vtrs";
  antest::WriteBytes(file, std::vector<uint8_t>(state.GetData(), state.GetData() + state.Size()));

  // Clearing the engine first means the value found after the load can only have come from the
  // file.
  meter->ResetMeasurements();
  ASSERT_LT(Integrated(), -100.0);
  meter->SetParamAndNotify(LoudnessTarget, -16.0, kParamChangeFromGui);
  meter->SetParamAndNotify(SettingsPanelOpen, 1.0, kParamChangeFromGui);

  EXPECT_FALSE(job->AnalyzeFiles({file}, kChannelLayoutStereo, false, false));  // loaded, no job
  // The single task is the one MeasureTone queued; loading the file added none.
  EXPECT_EQ(job->TasksQueued(), 1u);
  EXPECT_NEAR(Integrated(), measured, 0.01);
  EXPECT_DOUBLE_EQ(meter->GetParam(LoudnessTarget)->Value(), -16.0);
  // The panel is the exception to the settings staying: it was opened just above and is closed
  // after the load.
  EXPECT_DOUBLE_EQ(meter->GetParam(SettingsPanelOpen)->Value(), 0.0);
  // MeasureTone left the status at finished, so idle shows that the load also resets it.
  EXPECT_EQ(job->Status(), kAnalysisIdle);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(GraphMemoryLoad, AFileLargerThanAnyRealMeasurementIsRefusedUnread)
{
  MeasureTone();
  const double measured = Integrated();
  const int64_t limit = MaxGraphMemoryFileBytes(meter->GetEngine());
  // Far above an hour of history, and within what a state chunk can address.
  EXPECT_GT(limit, int64_t{200} << 20);
  EXPECT_LE(limit, int64_t{StateChunk::kMaxSize});

  const std::string file = dir + "/huge.vtrs";
  antest::WriteBytes(file, {});
  // One byte over the limit is the smallest size that must be refused.
  fs::resize_file(file, static_cast<uintmax_t>(limit) + 1);  // sparse: nothing to read in it
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(job->LoadGraphMemoryFile(file));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Error: Can't load the file.");
  // The tolerance is far tighter than the 0.01 used after a load, because here the measurement
  // must not have been touched.
  EXPECT_NEAR(Integrated(), measured, 1e-9);
}

TEST_F(GraphMemoryLoad, UnreadableFilesShowTheMessageAndChangeNothing)
{
  MeasureTone();
  const double measured = Integrated();
  // A directory with the right ending exists on disk but cannot be read as a file.
  fs::create_directory(dir + "/folder.vtrs");
  for (const std::string& path : {dir + "/missing.vtrs", dir + "/folder.vtrs"})
  {
    SCOPED_TRACE(path);
    Messages().clear();
    EXPECT_FALSE(job->LoadGraphMemoryFile(path));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error: Can't load the file.");
    EXPECT_NEAR(Integrated(), measured, 1e-9);
  }
}

TEST_F(GraphMemoryLoad, AStateTheMeterRefusesKeepsTheMeasurementAndFails)
{
  MeasureTone();
  const double measured = Integrated();
  const double range = ReadMeasuredLoudness(meter->GetEngine()).loudnessRange;
  const double truePeak = ReadMeasuredLoudness(meter->GetEngine()).truePeakMax;
  StateChunk state;
  ASSERT_TRUE(meter->SaveState(state));
  const std::vector<uint8_t> whole(state.GetData(), state.GetData() + state.Size());

  std::vector<uint8_t> random(4096);
  uint32_t x = 12345;
  // A fixed seed makes the bytes the same on every run. The unsigned arithmetic wraps at 32 bits,
  // and the top byte is used because the low bits of such a generator repeat quickly. The first
  // step gives 87628868, whose top byte is 5.
  for (uint8_t& b : random)
  {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  // The cut case keeps the valid beginning of a real state, so a loader that applied data as it
  // read would alter the measurement before reaching the missing end.
  const struct
  {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
      {"random", random},
      {"empty", {}},
      {"three bytes", {1, 2, 3}},
      {"wav", antest::ReadBytes(antest::Fixtures::Get().wav16)},
  };
  // Set after the state was saved, so a refused load has to leave -18 in place.
  meter->SetParamAndNotify(LoudnessTarget, -18.0, kParamChangeFromGui);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name + ".vtrs";
    antest::WriteBytes(file, c.bytes);
    Messages().clear();
    EXPECT_FALSE(job->LoadGraphMemoryFile(file));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error: Can't load the file.");
    EXPECT_NEAR(Integrated(), measured, 1e-9);
    EXPECT_NEAR(ReadMeasuredLoudness(meter->GetEngine()).loudnessRange, range, 1e-9);
    EXPECT_NEAR(ReadMeasuredLoudness(meter->GetEngine()).truePeakMax, truePeak, 1e-9);
    EXPECT_DOUBLE_EQ(meter->GetParam(LoudnessTarget)->Value(), -18.0);
    // Through a drop: no job, and the job's outcome says the file was not loaded.
    EXPECT_FALSE(job->AnalyzeFiles({file}, kChannelLayoutStereo, false, false));
    // AnalyzeFiles returns false for a loaded file as well as a refused one, so the error and its
    // detail tell them apart.
    EXPECT_EQ(job->Error(), kAnalysisErrorDecoding);
    EXPECT_EQ(job->ErrorDetail(), kAnalysisDetailGraphMemoryRefused);
    EXPECT_NEAR(Integrated(), measured, 1e-9);
  }
  // The whole file still loads afterwards.
  const std::string good = dir + "/good.vtrs";
  antest::WriteBytes(good, whole);
  // Uses the same job and meter after ten refused attempts, two for each case, to show that none
  // of them blocks a later load.
  EXPECT_TRUE(job->LoadGraphMemoryFile(good));
  EXPECT_NEAR(Integrated(), measured, 0.01);
}

TEST_F(GraphMemoryLoad, OnlyOnePathEndingInLowerCaseVtrsIsAGraphMemoryFile)
{
  // Such paths go to the job, which cannot decode them.
  const std::string upper = dir + "/state.VTRS";
  antest::WriteBytes(upper, {1, 2, 3});
  for (const std::vector<std::string>& paths : std::vector<std::vector<std::string>>{{upper}, {"vtrs"}, {dir + "/a.vtrs", dir + "/b.vtrs"}})
  {
    // True means only that a job was queued; the failure appears in the status once it has run.
    EXPECT_TRUE(job->AnalyzeFiles(paths, kChannelLayoutStereo, false, false)) << paths.front();
    while (job->IsJobPending())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(job->Status(), kAnalysisFailed);
  }
  EXPECT_TRUE(Messages().empty());
  // A name that merely ends in the letters is one (the dot is not looked at).
  EXPECT_FALSE(job->AnalyzeFiles({dir + "/myvtrs"}, kChannelLayoutStereo, false, false));
  // The file was never created, so the one message shows that the path went to the graph-memory
  // loader; the failed jobs above showed none.
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(GraphMemoryLoad, AnEmptyDropOnlyClosesTheBrowsePanel)
{
  meter->SetParamAndNotify(FileAnalysisPanelOpen, 1.0, kParamChangeFromGui);
  // Starts at a nonzero value so that the zero below proves the call cleared it.
  job->resultsAvailable.store(1);
  EXPECT_FALSE(job->AnalyzeFiles({}, kChannelLayoutStereo, true, false));
  EXPECT_DOUBLE_EQ(meter->GetParam(FileAnalysisPanelOpen)->Value(), 0.0);
  EXPECT_EQ(job->resultsAvailable.load(), 0);
  EXPECT_EQ(job->TasksQueued(), 0u);
}

}  // namespace
