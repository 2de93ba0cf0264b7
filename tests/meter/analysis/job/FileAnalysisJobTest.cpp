// The offline analysis job of the drag-and-drop panel on files made at test time: states, error
// codes and texts, the meter given back after every ending, normalisation with verification,
// cancel, and the output of failed or cancelled jobs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/job/FileAnalysisCodes.h"
#include "meter/analysis/normalization/MeasuredLoudness.h"

namespace {

namespace fs = std::filesystem;
using namespace ParameterIndex;
using antest::Quote;
using antest::Run;

// -23 dBFS: a 1 kHz stereo sine at this level measures -23.0 LUFS (EBU Tech 3341, case 1).
constexpr double kMinus23dB = 0.0707945784;

// Keeps the first part of the file's bytes and does not touch the header, which therefore still
// declares the full length. A fraction of 0.5 turns 20 seconds of PCM into about 10.
void Truncate(const std::string& path, double keepFraction)
{
  const auto size = fs::file_size(path);
  fs::resize_file(path, static_cast<uintmax_t>(static_cast<double>(size) * keepFraction));
}

// Collects the bare names in a folder, without looking into subfolders. A set is sorted, so two
// listings can be compared whatever order the file system returns.
std::set<std::string> Listing(const std::string& dir)
{
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// Holds the test signals that several tests share. Tests must treat them as read-only; the test
// that cuts files makes its own copies.
struct Files
{
  std::string dir;
  std::string tone, quiet, longSurround, loud;

  // The static local is built on the first call and kept until the program ends, so sox runs once
  // for the whole test run and not once per test.
  static const Files& Get()
  {
    static Files f = Make();
    return f;
  }

private:
  static Files Make()
  {
    Files f;
    f.dir = vtrtest::MakeTempDir("jobfiles");
    f.tone = f.dir + "/tone.wav";
    Run("sox -n -r 48000 -b 24 -c 2 " + Quote(f.tone) + " synth 20 sine 1000 vol " + std::to_string(kMinus23dB));
    f.quiet = f.dir + "/quiet.wav";
    // Dividing by the square root of 10 lowers the level by 10 dB, so this file lies at about -33
    // dBFS and needs a clear gain.
    Run("sox -n -r 48000 -b 24 -c 2 " + Quote(f.quiet) + " synth 12 sine 1000 vol " + std::to_string(kMinus23dB / 3.16227766));
    f.loud = f.dir + "/loud.wav";
    // Doubling the amplitude adds about 6 dB, which gives roughly -17 dBFS. This file also differs
    // in format, with 44.1 kHz and 16 bits.
    Run("sox -n -r 44100 -b 16 -c 2 " + Quote(f.loud) + " synth 12 sine 1000 vol " + std::to_string(kMinus23dB * 2.0));
    f.longSurround = f.dir + "/surround.wav";
    // Two minutes of six channels give the tests that interrupt a job enough time to do so while
    // it is measuring.
    Run("sox -n -r 48000 -b 16 -c 6 " + Quote(f.longSurround) + " synth 120 sine 1000 vol 0.05");
    return f;
  }
};

class AnalysisJob : public ::testing::Test
{
protected:
  void SetUp() override
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    job = std::make_unique<FileAnalysisJob>(*meter);
    // ELAPSED, so that a mode left at the job's CONTINUOUS would show.
    meter->SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);
  }
  // The job works on a reference to the meter, so it has to go first.
  void TearDown() override
  {
    job.reset();
    meter.reset();
  }

  // Queues a job and waits until its task has returned. Returns false on a timeout.
  bool RunJob(const std::vector<std::string>& paths, bool normalize, ChannelLayoutId layout = kChannelLayoutStereo)
  {
    // A job that is refused at the start also returns false, so an ASSERT_TRUE around this call
    // covers both cases.
    if (!job->AnalyzeFiles(paths, layout, normalize, false))
      return false;
    return WaitForEnd();
  }
  // True means just that the task has returned, whether it finished, failed or was cancelled; the
  // caller must still check the status. The limit of 120 seconds turns a job that hangs into a
  // failed test, and the steady clock keeps the limit immune to changes of the system time.
  bool WaitForEnd()
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (job->IsJobPending())
    {
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Waits until the job reports state (or has ended). True when it was seen.
  bool WaitForState(int32_t state)
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The state alone is not enough: a progress of at least 1 shows that some work of this stage
    // has been done, so a cancel that follows really lands inside it.
    while (job->Status() != state || job->Progress() < 1)
    {
      // A job that ended before the state was seen gives false at once instead of waiting for the
      // time limit.
      if (!job->IsJobPending() || std::chrono::steady_clock::now() > until)
        return false;
      // Yields instead of sleeping, so that a short stage is less likely to be missed.
      std::this_thread::yield();
    }
    return true;
  }

  double P(int index) const { return meter->GetParam(index)->Value(); }
  // Reads the engine as it stands, which is the result of the last pass that ran. Call it after
  // the job has ended.
  double Integrated() { return ReadMeasuredLoudness(meter->GetEngine()).integrated; }

  // The meter after any job: live metering resumes at the meter's own rate and mode.
  void ExpectMeterGivenBack(double rate, double histogramMode)
  {
    // Zero means the analysis has released the meter. The rate and the mode passed in must be read
    // before the job starts, or the two checks below would compare the meter with itself.
    EXPECT_EQ(meter->AnalysisHoldsMeterFlag().load(), 0);
    EXPECT_DOUBLE_EQ(meter->GetSampleRate(), rate);
    EXPECT_DOUBLE_EQ(P(HistogramMode), histogramMode);
    EXPECT_EQ(meter->GetTransport().forcePlaying, 0);
  }

  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  std::unique_ptr<FileAnalysisJob> job;
};

// Follows a plain analysis from the file to the measurement, the panel texts and the facts kept
// for later use.
TEST_F(AnalysisJob, AnalysisMeasuresTheFileAndGivesTheMeterBack)
{
  const Files& f = Files::Get();
  const double rate = meter->GetSampleRate();
  const double mode = P(HistogramMode);
  ASSERT_TRUE(RunJob({f.tone}, false));

  EXPECT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_EQ(job->Error(), kAnalysisErrorNone);
  EXPECT_NEAR(Integrated(), -23.0, 0.1);
  ExpectMeterGivenBack(rate, mode);
  // After a job the meter is paused on the file's measurement.
  EXPECT_DOUBLE_EQ(P(MeasurementRunning), 0.0);
  EXPECT_DOUBLE_EQ(P(ChannelLayout), kChannelLayoutStereo);
  EXPECT_EQ(job->ChannelNames().size(), 2u);
  // Without normalization no file is written, so there is no output path to report.
  EXPECT_TRUE(job->OutputPaths().empty());

  const DropPanelModel& texts = meter->GetDropPanel();
  EXPECT_EQ(texts.infoLine, "wav | STEREO");
  EXPECT_EQ(texts.secondLine, "tone");
  // The path is listed once per channel, hence twice for stereo.
  EXPECT_EQ(texts.channelTexts[1], f.tone + "\n" + f.tone);
  EXPECT_EQ(texts.secondChannelTextLines, 2);

  AnalysedFileFacts facts;
  ASSERT_TRUE(job->GetFinishedAnalysis(facts));
  EXPECT_EQ(facts.sampleRate, 48000);
  EXPECT_EQ(facts.channels, 2);
  // Twenty seconds at 48 kHz are 960000 frames, so the whole file was read.
  EXPECT_EQ(facts.frames, 20u * 48000u);
}

TEST_F(AnalysisJob, ConfigurationFollowsTheFileWhenTheChannelCountDiffers)
{
  // A stereo file dropped with a 5.1 configuration is measured as STEREO.
  ASSERT_TRUE(RunJob({Files::Get().tone}, false, LayoutForChannelCount(6)));
  EXPECT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_DOUBLE_EQ(P(ChannelLayout), kChannelLayoutStereo);
  EXPECT_NEAR(Integrated(), -23.0, 0.1);
}

TEST_F(AnalysisJob, NormalizationLandsOnTheTargetAndIsVerified)
{
  const Files& f = Files::Get();
  const std::string out = vtrtest::MakeTempDir("normalized");
  job->SetNormalizationFolder(out);
  // The target is read from the meter, so the test does not depend on a particular default.
  const double target = P(LoudnessTarget);
  const double rate = meter->GetSampleRate();
  const double mode = P(HistogramMode);

  // The quiet file starts at about -33 LUFS.
  ASSERT_TRUE(RunJob({f.quiet}, true));
  ASSERT_EQ(job->Status(), kAnalysisFinished) << job->StatusText();
  // The meter holds the last verification pass.
  EXPECT_NEAR(Integrated(), target, 0.1);
  EXPECT_EQ(meter->GetDropPanel().infoLine, "wav | STEREO | normalized");
  ExpectMeterGivenBack(rate, mode);

  // The paths are copied, because the same job object runs again below and needs the first path as
  // its input.
  const std::vector<std::string> outputs = job->OutputPaths();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_TRUE(fs::exists(outputs[0]));
  // The output must land in the chosen folder, not beside the source.
  EXPECT_EQ(fs::path(outputs[0]).parent_path(), fs::path(out));

  // Measured again from disk, the written file meets the target too.
  ASSERT_TRUE(RunJob({outputs[0]}, false));
  EXPECT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_NEAR(Integrated(), target, 0.1);
}

// Each format goes through three jobs: measure the cut file, normalize it, and measure the result
// again from disk.
TEST_F(AnalysisJob, CutFilesAreMeasuredAndNormalisedOverTheFramesPresent)
{
  // Ten seconds at -23 dBFS whose header declares twenty (a recording that was interrupted),
  // as WAV, FLAC and MP3.
  const std::string d = vtrtest::MakeTempDir("cut");
  const std::string source = d + "/source.wav";
  ASSERT_TRUE(antest::Run("sox -n -r 48000 -b 24 -c 2 " + Quote(source) + " synth 20 sine 1000 vol " + std::to_string(kMinus23dB)));
  antest::Run("ffmpeg -nostdin -y -loglevel error -i " + Quote(source) + " " + Quote(d + "/cut.flac"));
  // At a constant bit rate half of the bytes hold about half of the playing time, so cutting by
  // size works for MP3 as well.
  antest::Run("ffmpeg -nostdin -y -loglevel error -i " + Quote(source) + " -c:a libmp3lame -b:a 192k " + Quote(d + "/cut.mp3"));
  // The WAV case is a plain copy of the source, cut later in the loop like the two encoded files.
  fs::copy_file(source, d + "/cut.wav");
  fs::remove(source);
  const std::string out = vtrtest::MakeTempDir("cut-out");
  job->SetNormalizationFolder(out);
  for (const char* name : {"cut.wav", "cut.flac", "cut.mp3"})
  {
    SCOPED_TRACE(name);
    const std::string path = d + "/" + name;
    Truncate(path, 0.5);
    ASSERT_TRUE(RunJob({path}, false));
    ASSERT_EQ(job->Status(), kAnalysisFinished) << job->Error();
    // The declared length still comes from the untouched header: 960000 frames, give or take 4800.
    EXPECT_NEAR(static_cast<double>(job->reader.DeclaredFrames()), 20.0 * 48000, 48000.0 * 0.1);
    // About 480000 frames are really there. The tolerance is twice as wide, because a cut in
    // compressed audio does not fall on an exact time.
    EXPECT_NEAR(static_cast<double>(job->reader.TotalFrames()), 10.0 * 48000, 48000.0 * 0.2);
    EXPECT_NEAR(Integrated(), -23.0, 0.3);  // lossy coding included

    ASSERT_TRUE(RunJob({path}, true));
    ASSERT_EQ(job->Status(), kAnalysisFinished) << job->Error() << " " << job->StatusText();
    const std::vector<std::string> outputs = job->OutputPaths();
    ASSERT_EQ(outputs.size(), 1u);
    // Has to be saved now, since the next job opens the output with the same reader.
    const uint64_t present = job->reader.TotalFrames();
    ASSERT_TRUE(RunJob({outputs[0]}, false));
    EXPECT_EQ(job->Status(), kAnalysisFinished);
    EXPECT_EQ(job->reader.TotalFrames(), present);  // the frames present were written, whole
    // The written file is complete, so it gives 0 here, where the cut input gave about 960000.
    EXPECT_EQ(job->reader.DeclaredFrames(), 0u);
    EXPECT_NEAR(Integrated(), P(LoudnessTarget), 0.1);
  }
}

TEST_F(AnalysisJob, TheLastVerificationPassIsEvaluated)
{
  // With one attempt the file gets one fit and one verification pass; a pass that verifies
  // must be written, not reported as a failure.
  const std::string out = vtrtest::MakeTempDir("verified");
  job->SetNormalizationFolder(out);
  // A limit of 1 still allows one verification pass, in contrast to the limit of 0 in the next
  // test.
  job->attemptLimit = 1;
  ASSERT_TRUE(RunJob({Files::Get().loud}, true));
  EXPECT_EQ(job->Status(), kAnalysisFinished) << job->StatusText();
  EXPECT_EQ(job->Error(), kAnalysisErrorNone);
  EXPECT_EQ(job->OutputPaths().size(), 1u);
}

TEST_F(AnalysisJob, AFitThatNeverVerifiesFailsWithTheVerificationTexts)
{
  const std::string out = vtrtest::MakeTempDir("unverified");
  job->SetNormalizationFolder(out);
  job->attemptLimit = 0;  // no verification pass may run
  ASSERT_TRUE(RunJob({Files::Get().loud}, true));
  EXPECT_EQ(job->Status(), kAnalysisFailed);
  EXPECT_EQ(job->Error(), kAnalysisErrorNormalization);
  // For this error the job supplies the title, the message and both columns itself, which are the
  // four texts DropPanelFailureTexts takes for code 10.
  EXPECT_EQ(job->ErrorTitle(), "NORMALIZATION ERROR");
  // The number in the message is the attempt limit, here 0.
  EXPECT_EQ(job->StatusText(), "Failed to normalize and verify after 0 attempts.");
  EXPECT_EQ(job->LeftColumnText(), "VERIFICATION");
  EXPECT_EQ(job->RightColumnText(), "ERROR");
  // A result that was never verified must not leave a file in the user's folder.
  EXPECT_TRUE(Listing(out).empty());
  EXPECT_EQ(meter->AnalysisHoldsMeterFlag().load(), 0);
}

TEST_F(AnalysisJob, CancelWhileMeasuringLeavesThePartialMeasurementPaused)
{
  const double rate = meter->GetSampleRate();
  const double mode = P(HistogramMode);
  // Small blocks slow the measuring down, so the cancel arrives long before the two minutes of
  // audio are through.
  job->measuringBlockSize = 256;
  ASSERT_TRUE(job->AnalyzeFiles({Files::Get().longSurround}, LayoutForChannelCount(6), false, false));
  // Waiting for the measuring state makes sure there is a partial measurement to keep.
  ASSERT_TRUE(WaitForState(kAnalysisMeasuring));
  job->RequestCancel();
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(job->Status(), kAnalysisCancelled);
  EXPECT_EQ(job->Error(), kAnalysisErrorCancelled);
  const std::string& info = meter->GetDropPanel().infoLine;
  // The suffix " | [INCOMPLETE]" is 15 characters long, and it must stand at the very end of the
  // line.
  EXPECT_EQ(info.substr(info.size() - 15), " | [INCOMPLETE]") << info;
  EXPECT_EQ(info.find("normalized"), std::string::npos);
  EXPECT_DOUBLE_EQ(P(MeasurementRunning), 0.0);
  ExpectMeterGivenBack(rate, mode);
}

TEST_F(AnalysisJob, CancelWhileWritingRemovesTheOutput)
{
  const std::string out = vtrtest::MakeTempDir("cancelled");
  job->SetNormalizationFolder(out);
  job->writingBlockSize = 1;  // a slow writing pass, so the cancel lands in it
  ASSERT_TRUE(job->AnalyzeFiles({Files::Get().quiet}, kChannelLayoutStereo, true, false));
  // Cancelling before this state would leave no output to remove, and the check of the folder
  // would prove nothing.
  ASSERT_TRUE(WaitForState(kAnalysisWriting));
  job->RequestCancel();
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(job->Status(), kAnalysisCancelled);
  EXPECT_TRUE(job->OutputPaths().empty());
  // The paths the job reports and the folder on disk are checked separately, because a forgotten
  // partial file would show up just here.
  EXPECT_TRUE(Listing(out).empty());
  EXPECT_EQ(meter->AnalysisHoldsMeterFlag().load(), 0);
}

TEST_F(AnalysisJob, AMissingExportFolderFailsBeforeAnythingIsWritten)
{
  // This folder is never created, so the job has to notice that it is missing.
  job->SetNormalizationFolder(vtrtest::TempHome() + "/no such folder");
  ASSERT_TRUE(RunJob({Files::Get().quiet}, true));
  EXPECT_EQ(job->Status(), kAnalysisFailed);
  EXPECT_EQ(job->Error(), kAnalysisErrorExportFolderMissing);
  EXPECT_EQ(FileAnalysisErrorText(job->Error()),
            "The export folder was not found! Please select a new one in the settings.");
  // The meter must be released on this early way out too, or live metering would stay blocked.
  EXPECT_EQ(meter->AnalysisHoldsMeterFlag().load(), 0);
}

// Starts a second job while the first is still measuring. The second one has to win, and nothing
// of the first may remain in the results.
TEST_F(AnalysisJob, ANewDropSupersedesARunningJob)
{
  job->measuringBlockSize = 256;
  ASSERT_TRUE(job->AnalyzeFiles({Files::Get().longSurround}, LayoutForChannelCount(6), false, false));
  ASSERT_TRUE(WaitForState(kAnalysisMeasuring));
  ASSERT_TRUE(RunJob({Files::Get().tone}, false));
  // Both tasks must have returned: the replaced one is ended properly and not left running beside
  // the new one.
  EXPECT_EQ(job->TasksEnded(), 2u);
  EXPECT_EQ(job->Status(), kAnalysisFinished);
  EXPECT_NEAR(Integrated(), -23.0, 0.1);
  EXPECT_EQ(meter->GetDropPanel().secondLine, "tone");
}

TEST_F(AnalysisJob, LiveAudioHoldingTheBlockFailsWithDspError)
{
  // The audio thread never leaves its block: after 3 s the job gives up with error 5.
  meter->AudioProcessingFlag().store(1);
  const double running = P(MeasurementRunning);
  ASSERT_TRUE(RunJob({Files::Get().tone}, false));
  meter->AudioProcessingFlag().store(0);
  EXPECT_EQ(job->Status(), kAnalysisFailed);
  EXPECT_EQ(job->Error(), kAnalysisErrorDspNotBlocked);
  EXPECT_EQ(FileAnalysisErrorText(job->Error()), "The DSP cannot be blocked!");
  EXPECT_EQ(meter->AnalysisHoldsMeterFlag().load(), 0);
  // Unlike a finished job, which pauses the meter, this one never got hold of it and must leave
  // the measurement state as it was.
  EXPECT_DOUBLE_EQ(P(MeasurementRunning), running);
}

// ---- Bad input -------------------------------------------------------------------------------

struct BadInput
{
  std::string name;
  std::vector<std::string> paths;
  // The error code the job must end with.
  int32_t error;
};

// Creates the damaged or unsuitable files on disk and pairs them with the expected error. The
// single files and the multi-mono members get separate folders.
std::vector<BadInput> MakeBadInputs()
{
  const std::string d = vtrtest::MakeTempDir("bad");
  std::vector<BadInput> cases;
  const auto wav = [&](const std::string& name, int channels, int rate, int64_t frames) {
    const std::string p = d + "/" + name;
    EXPECT_TRUE(antest::WriteSndFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames)) << p;
    return p;
  };
  cases.push_back({"missing file", {d + "/missing.wav"}, kAnalysisErrorDecoding});
  // The name looks like a WAV file, so the job cannot rely on the extension to sort out folders.
  fs::create_directory(d + "/folder.wav");
  cases.push_back({"directory", {d + "/folder.wav"}, kAnalysisErrorDecoding});
  antest::WriteBytes(d + "/empty.wav", {});
  cases.push_back({"empty file", {d + "/empty.wav"}, kAnalysisErrorDecoding});
  antest::WriteBytes(d + "/text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', '\n'});
  cases.push_back({"text named .wav", {d + "/text.wav"}, kAnalysisErrorDecoding});
  const std::string cutHeader = wav("cut-header.wav", 2, 48000, 96000);
  // A plain WAV header takes 44 bytes, so 30 bytes end in the middle of it. This differs from the
  // cut files above, whose headers are whole and which can still be measured.
  fs::resize_file(cutHeader, 30);  // the header itself is damaged
  cases.push_back({"header cut", {cutHeader}, kAnalysisErrorDecoding});
  // The header can be read but there is no audio to work on. The job reports this as a writing
  // error, and the detail text tells it apart from a real one.
  cases.push_back({"zero frames", {wav("zero.wav", 2, 48000, 0)}, kAnalysisErrorWriting});
  // 17, 20 and 23 fall into the gap between 16 and 24 channels, while 25 and 32 lie above the
  // highest accepted count.
  for (int channels : {17, 20, 23, 25, 32})
    cases.push_back({std::to_string(channels) + " channels", {wav("ch" + std::to_string(channels) + ".wav", channels, 48000, 4800)},
                     kAnalysisErrorChannelCount});

  const std::string mm = vtrtest::MakeTempDir("multimono");
  const auto mono = [&](const std::string& name, int channels, int rate, int64_t frames) {
    const std::string p = mm + "/" + name;
    EXPECT_TRUE(antest::WriteSndFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames)) << p;
    return p;
  };
  // The left channel is the sound half of each set below, so the error comes from the second file.
  const std::string left = mono("Mix.L.wav", 1, 48000, 48000);
  cases.push_back({"stereo member", {left, mono("Stereo.R.wav", 2, 48000, 48000)}, kAnalysisErrorMultiMonoNotMono});
  // The short file has half the frames of the left one. Different lengths and different rates
  // share one error code and are told apart by the detail.
  cases.push_back({"different lengths", {left, mono("Short.R.wav", 1, 48000, 24000)}, kAnalysisErrorChannelCount});
  cases.push_back({"different rates", {left, mono("Rate.R.wav", 1, 44100, 48000)}, kAnalysisErrorChannelCount});
  // Both files are mono and equally long, but left and centre do not make up a stereo pair.
  cases.push_back({"missing channel", {left, mono("Mix.C.wav", 1, 48000, 48000)}, kAnalysisErrorMultiMonoMismatch});
  return cases;
}

TEST_F(AnalysisJob, BadInputGetsItsErrorAndLeavesTheLiveMeterAlone)
{
  const std::vector<BadInput> cases = MakeBadInputs();
  const double rate = meter->GetSampleRate();
  const double mode = P(HistogramMode);
  for (const BadInput& c : cases)
  {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::path(c.paths.front()).parent_path();
    const std::set<std::string> before = Listing(folder.string());
    // The output folder is the folder of the input, so that a leftover output would change the
    // listing compared at the end.
    job->SetNormalizationFolder(folder.string());
    const double running = P(MeasurementRunning);
    // Normalization is switched on, so each case also shows that bad input never gets as far as
    // leaving a file.
    ASSERT_TRUE(RunJob(c.paths, true));

    EXPECT_EQ(job->Status(), kAnalysisFailed);
    EXPECT_EQ(job->Error(), c.error);
    const bool differ = c.name == "different lengths" || c.name == "different rates";
    EXPECT_EQ(job->ErrorDetail(), c.name == "zero frames" ? kAnalysisDetailNoFrames
                                  : differ                ? kAnalysisDetailSetMismatch
                                                          : "");
    // A cause is given just for the sets whose members do not match; the other cases leave it
    // empty.
    EXPECT_EQ(job->FailureCause().empty(), !differ);
    EXPECT_FALSE(FileAnalysisErrorText(job->Error()).empty());
    // Each of these problems must have a text of its own instead of the generic sentence.
    EXPECT_NE(FileAnalysisErrorText(job->Error()), "An error occurred!");
    ExpectMeterGivenBack(rate, mode);
    // A file that could not be measured at all leaves the live measurement running.
    EXPECT_DOUBLE_EQ(P(MeasurementRunning), running);
    EXPECT_TRUE(job->OutputPaths().empty());
    EXPECT_EQ(Listing(folder.string()), before);
  }
}

// A stereo 1 kHz tone at -20 dBFS, 3 s, as 32-bit float or 64-bit integer PCM, written by
// hand: no library here writes 64-bit integers.
void WriteToneWav(const std::string& path, uint32_t rate, bool int64)
{
  const uint16_t channels = 2, bytes = int64 ? 8 : 4;
  const uint32_t frames = rate * 3;
  std::string data;
  data.reserve(static_cast<size_t>(frames) * channels * bytes);
  // Appends the n lowest bytes of v, lowest byte first, as WAV requires: put(16, 4) writes 16, 0,
  // 0, 0. It always writes to data, which matters further down.
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data.push_back(static_cast<char>(v >> (8 * i)));
  };
  for (uint32_t k = 0; k < frames; ++k)
  {
    // An amplitude of 0.1 is -20 dBFS.
    const double x = 0.1 * std::sin(2.0 * M_PI * 1000.0 * k / rate);
    for (int c = 0; c < channels; ++c)
    {
      if (int64)
        put(static_cast<uint64_t>(static_cast<int64_t>(std::llround(x * 9.2233720368547758e18))), 8);
      else
      {
        const float f = static_cast<float>(x);
        uint32_t u;
        // Copies the bit pattern of the float; a cast would convert its value to an integer
        // instead.
        std::memcpy(&u, &f, 4);
        put(u, 4);
      }
    }
  }
  // The samples are set aside and data is emptied, so that put can build the header in it. The
  // header needs the size of the samples, which is known by now.
  std::string body = data;
  data.clear();
  data += "WAVEfmt ";
  put(16, 4);
  // The format tag is 1 for integer PCM and 3 for floating point.
  put(int64 ? 1 : 3, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * bytes, 4);
  put(channels * bytes, 2);
  put(bytes * 8, 2);
  data += "data";
  put(body.size(), 4);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  // The RIFF size counts what follows the size field itself: 36 bytes of header plus the samples.
  const uint32_t riff = static_cast<uint32_t>(data.size() + body.size());
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>(riff >> (8 * i)));
  out << data << body;
}

// Every rate the meter measures reads a tone as its 48 kHz copy does, and 64-bit integers as
// floats; below 4 kHz the pre-filter no longer measures (0.65 LU low from 3,364 to 3,988 Hz,
// divergent below), and above 768 kHz a saved measurement would lose its rate: those are
// refused with the reason.
TEST_F(AnalysisJob, SampleRatesAndDepthsMeasureAsTheFloatCopyAt48kHzOrAreRefused)
{
  const std::string dir = vtrtest::MakeTempDir("job-rates");
  // Returns what the engine holds after the job. For a refused file that number does not belong to
  // the file, so the refused cases below do not look at it.
  auto measure = [&](const std::string& name, uint32_t rate, bool int64) {
    const std::string path = dir + "/" + name + ".wav";
    WriteToneWav(path, rate, int64);
    EXPECT_TRUE(RunJob({path}, false)) << name;
    return Integrated();
  };
  const double reference = measure("reference", 48000, false);
  // The reference is checked against the absolute level first, since the other rates are compared
  // just with it.
  ASSERT_NEAR(reference, -20.0, 0.1);
  struct Case
  {
    uint32_t rate;
    bool int64;
    bool measured;
  };
  // 3999 and 4000, and 768000 and 768001, are the neighbours on both sides of the two limits. The
  // last row tests the 64-bit integers at the reference rate, so that the depth is the one
  // difference.
  const Case cases[] = {
      {1, false, false},      {3000, false, false},  {3363, false, false},  {3500, false, false},
      {3999, false, false},   {4000, false, true},   {4100, false, true},   {6000, false, true},
      {705600, false, true},  {768000, false, true}, {768001, false, false}, {48000, true, true},
  };
  for (const Case& c : cases)
  {
    const std::string name = std::to_string(c.rate) + (c.int64 ? "-int64" : "-float");
    const double integrated = measure(name, c.rate, c.int64);
    if (c.measured)
    {
      EXPECT_EQ(job->Status(), kAnalysisFinished) << name << ": " << job->reader.HeaderProblem();
      EXPECT_NEAR(integrated, reference, 0.1) << name;
    }
    else
    {
      EXPECT_EQ(job->Error(), kAnalysisErrorDecoding) << name;
      // The error code is the same as for a file that cannot be decoded; the detail shows that the
      // header was refused.
      EXPECT_EQ(job->ErrorDetail(), kAnalysisDetailHeaderRefused) << name;
      // The reason names the rate found in the file, so the user can see what is wrong with it.
      EXPECT_EQ(job->reader.HeaderProblem(), "its sample rate of " + std::to_string(c.rate) +
                                                 " Hz lies outside the 4000 to 768000 Hz the meter measures")
          << name;
    }
  }
}

}  // namespace
