#pragma once
// The offline analysis job: measures one file (or one multi-mono set) with the meter's own engine
// while live metering is held off, optionally normalises it to the current preset's targets with
// verification passes and writes the result as WAV; afterwards the meter shows the file's
// measurement as if it had been played through it.
//
// Every way of starting a job goes through AnalyzeFiles (a drop on the panel, the browse panel,
// the standalone program's menu commands, the command-line tool). Jobs run on the job's own
// one-worker pool, one after the other. Progress and outcome cross to the GUI thread and to the
// command-line tool only through atomics (status, progress, error, attempt, remaining times);
// the texts and lists of a job are written before its task ends and read after TasksEnded()
// moved on. Cancellation crosses the other way through the cancel flag and the reader's stop
// flag.
//
// Whatever ends a job (success, failure, cancel, an exception) it ends with a final status (7,
// 8 or 9) and the meter restored: sample rate, histogram mode, the suspend flag cleared so that
// live metering resumes. Output of a failed or cancelled normalisation is removed.
//
// The worker never touches a control: what the window must do afterwards (the export time-code
// controls, the export name, a full redraw) it leaves as pending work that the drop panel
// takes on the GUI thread (TakePendingTimeCodeSync and friends).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/VantrelThreadPool.h"
#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/job/ExportAnalysisSource.h"
#include "meter/analysis/job/FileAnalysisCodes.h"
#include "meter/engine/ChannelLayouts.h"

class BroadcastWaveWriter;
class LoudnessEngine;
class MeterAccess;

// An error that none of the job's codes names ("An error occurred!"): an exception inside a
// job, or a job the pool refused.
inline constexpr int32_t kAnalysisErrorUnexpected = 11;

// Elapsed time of one pass of a job and the remaining-time estimate derived from it.
struct JobClock
{
  int64_t startNs = 0;         // steady clock at the last Restart
  double elapsedSeconds = 0.0; // at the last Update

  // Starts timing now.
  void Restart();
  // elapsedSeconds := time since Restart.
  void Update();
  // 0 when no frame is done, else ceil((total - done) x elapsed / done) seconds (int32 range).
  int32_t RemainingSeconds(uint64_t done, uint64_t total) const;
};

// What one job works on; copied when the job is queued, so a later drop never changes the
// settings of a job that is still running.
// The finite samples beyond kMaxMeasurableSample a file held: how many, and the first of them.
struct OutOfRangeSamples
{
  uint64_t count = 0;
  uint64_t firstFrame = 0;
  int32_t firstChannel = 0;  // 0-based
  double firstValue = 0.0;
};

struct AnalysisJobSettings
{
  std::vector<std::string> paths;
  bool keepFileOrder = false;
  ChannelLayoutId layout = -1;
  int32_t normalize = 0;             // 1: normalise and write; anything else: analyse only
  std::string normalizationFolder;   // "***CURRENT***", "***SUBDIR***" or a folder
  uint64_t id = 0;                   // queue order; a newer job cancels an older one
};

// The largest graph-memory file a real measurement can produce (both A/B slots filled with the
// longest history a meter keeps, every text at its limit); larger files are refused unread.
int64_t MaxGraphMemoryFileBytes(const LoudnessEngine& engine);

// True for a name the job loads as a graph-memory file instead of analysing it (ends in "vtrs").
bool IsGraphMemoryFileName(const std::string& path);

class FileAnalysisJob : public ExportAnalysisSource
{
public:
  static constexpr int32_t kBlockFrames = 4096;
  static constexpr int32_t kAttemptLimit = 3;
  // Sleeps of 1 ms granted to the audio block in progress before a job gives up (error 5).
  static constexpr int kDspWaitSleeps = 3000;
  static constexpr const char* kMsgCannotLoad = "Can't load the file.";

  // A job runner for meter (which must outlive it). Starts the pool's worker. GUI thread.
  explicit FileAnalysisJob(MeterAccess& meter);
  // Cancels a running job and waits for the worker to finish it. GUI thread.
  ~FileAnalysisJob() override;
  FileAnalysisJob(const FileAnalysisJob&) = delete;
  FileAnalysisJob& operator=(const FileAnalysisJob&) = delete;

  // ---- Entry ----

  // Resets the progress and cancel state, closes the file-analysis panel (FileAnalysisPanelOpen) and either
  // loads a single graph-memory file (a path ending in "vtrs") or queues an analysis job with
  // these settings. Returns true when a job was queued. GUI thread (the command-line tool's main
  // thread).
  bool AnalyzeFiles(const std::vector<std::string>& paths, ChannelLayoutId layout, bool normalize,
                    bool keepFileOrder);
  // Puts the measurement stored in a graph-memory file into the meter, keeping every current
  // parameter value. A file that cannot be opened, is not a regular file, is larger than
  // MaxGraphMemoryFileBytes or that the meter refuses as a state shows "Can't load the file."
  // and leaves the meter's measurement as it was. Returns true when the meter took the file.
  // GUI thread.
  bool LoadGraphMemoryFile(const std::string& path);
  // The folder normalised files go to ("***CURRENT***", "***SUBDIR***" or a folder); empty: the
  // one the meter keeps from parameter NormalizationExportPathIndex. GUI thread, between jobs.
  void SetNormalizationFolder(const std::string& folder) { mNormalizationFolder = folder; }
  // Sets the reader's stop flag and the cancel flag: a running job stops at its next block.
  // Any thread.
  void RequestCancel();
  // Stops the worker after cancelling a running job (the panel's shutdown). GUI thread.
  void Shutdown();
  // Called on the worker when a job that ended (finished or cancelled) asks for the automatic
  // export of parameter AnalyzeAutoExport. Set before the first job. GUI thread.
  void SetAutoExportHandler(std::function<void()> handler) { mAutoExportHandler = std::move(handler); }

  // ---- Observation (any thread) ----

  int32_t Status() const { return reader.status.load(); }
  int32_t Progress() const { return reader.progress.load(); }
  int32_t Error() const { return error.load(); }
  int32_t Attempt() const { return attempt.load(); }
  int32_t AttemptLimit() const { return attemptLimit; }
  int32_t RemainingMeasure() const { return remainingMeasure.load(); }
  int32_t RemainingWrite() const { return remainingWrite.load(); }
  int32_t Normalizing() const { return mShownNormalize.load(); }
  // Jobs queued (or running) and jobs whose task has returned; equal when the pool is idle.
  uint64_t TasksQueued() const { return mTasksQueued.load(); }
  uint64_t TasksEnded() const { return mTasksEnded.load(); }
  bool IsJobPending() const { return TasksEnded() < TasksQueued(); }

  // ---- Results of the last job (read once TasksEnded() has moved on) ----

  std::vector<std::string> OutputPaths() const { return Locked(mOutputPaths); }
  std::vector<std::string> ChannelNames() const { return Locked(mChannelNames); }
  // The texts of error 10 (normalisation impossible or not verified).
  std::string ErrorTitle() const { return Locked(mErrorTitle); }
  std::string StatusText() const { return Locked(mStatusText); }
  std::string LeftColumnText() const { return Locked(mLeftColumn); }
  std::string RightColumnText() const { return Locked(mRightColumn); }
  // What the error code alone does not tell: kAnalysisDetailNoFrames for a file that opened
  // but holds no audio, kAnalysisDetailGraphMemoryRefused for a graph-memory file the meter
  // did not take, kAnalysisDetailGraphMemoryLoaded for one it loaded; "" otherwise.
  std::string ErrorDetail() const { return Locked(mErrorDetail); }
  // With kAnalysisDetailHeaderRefused or kAnalysisDetailSetMismatch: the reason as the panel
  // shows it under the error's label (a set's file by its name); "" otherwise.
  std::string FailureCause() const { return Locked(mFailureCause); }
  // With kAnalysisDetailOutOfRange: the samples beyond kMaxMeasurableSample.
  OutOfRangeSamples OutOfRange() const
  {
    std::lock_guard<std::mutex> lock(mResultsMutex);
    return mOutOfRange;
  }

  // ExportAnalysisSource: true with the analysed file's facts once a job has ended with results
  // (finished, failed or cancelled after measuring) and no other job is pending.
  bool GetFinishedAnalysis(AnalysedFileFacts& facts) const override;
  // The meter no longer shows the last job's measurement (the reset button): the exports stop
  // describing its file until another job has results. Any thread.
  void ForgetResults() { resultsAvailable.store(0); }

  // The texts of the last job (also the meter's saved drop-panel texts). Exposed for the
  // exporters and tests.
  void SetAnalysisTexts(ChannelLayoutId layout, bool incomplete);

  // ---- Work the worker left for the GUI thread (each returns and clears it) ----

  // The export time-code parameters changed: their controls must follow.
  bool TakePendingTimeCodeSync() { return mPendingTimeCodeSync.exchange(false); }
  // The export name derived from the analysed file (name: the new name).
  bool TakePendingExportName(std::string& name);
  // Every control must be redrawn.
  bool TakePendingAllDirty() { return mPendingAllDirty.exchange(false); }
  // A window draws: from now on the measuring passes leave it time (set by the panel's tick).
  void SetPacing(bool pacing) { mPacing.store(pacing, std::memory_order_relaxed); }

  // ---- Job data ----

  AudioFileReader reader;               // status, progress and stop flag are the job's
  std::atomic<bool> cancel{false};
  std::atomic<int32_t> error{kAnalysisErrorNone};
  int32_t measuringBlockSize = kBlockFrames;
  int32_t writingBlockSize = kBlockFrames;
  std::atomic<int32_t> attempt{0};
  int32_t attemptLimit = kAttemptLimit;
  std::atomic<int32_t> remainingMeasure{0};
  std::atomic<int32_t> remainingWrite{0};
  std::atomic<uint8_t> resultsAvailable{0};
  // Incremented by every draw of the panel; the job's measuring passes pace themselves by it.
  std::atomic<int32_t> drawCounter{0};

private:
  // A copy of a result field, taken under the results mutex.
  template <typename T>
  T Locked(const T& field) const
  {
    std::lock_guard<std::mutex> lock(mResultsMutex);
    return field;
  }

  // The pool task: RunAnalysis, the recovery when it threw, the automatic export request.
  void AnalysisTask(const AnalysisJobSettings& settings);
  void RunAnalysis(const AnalysisJobSettings& settings);
  bool Normalize(double& gain);
  bool WriteOutput(double gain);
  // Ends the job with the writing error; error (an errno value, 0: none known) becomes the
  // detail kAnalysisDetailWriteFailed + its text.
  void FailWriting(int error);
  bool MeasureFile(double gain);
  // The end of a measuring pass: true when the file held no sample beyond
  // kMaxMeasurableSample; otherwise the job fails with error 3 and kAnalysisDetailOutOfRange.
  bool EndPass(const OutOfRangeSamples& outOfRange);
  // Reads the next block unless the job is cancelled; false (the job already ended as cancelled
  // or failed with error 3) when there is none to use.
  bool ReadNextBlock();
  void Pace();
  bool IsCancelled() const;
  // Ends a job once the meter was prepared (its rate changed, its measurement reset): the
  // output discarded, texts with the incomplete mark (withTexts), rate restored, RestoreMeter,
  // reader closed, error and texts stored, status published last.
  void FailJob(int32_t status, int32_t code, const std::string& title = {}, const std::string& statusText = {},
               const std::string& left = {}, const std::string& right = {}, bool withTexts = true);
  // Ends a job before the meter was touched: suspend flag cleared, reader closed, status
  // published. The live measurement, its pause state and its settings stay as they were.
  void EndEarly(int32_t status, int32_t code);
  void FinishJob();
  // Rate back to the saved one (tracker position scaled), ResetDsp. Plug lock held.
  void RestoreSampleRate();
  // The epilogue of every ending, once per job; whatever it meets, it clears the suspend flag.
  void RestoreMeter();
  // Clears the suspend flag (live metering resumes); never throws.
  void ReleaseMeter() noexcept;
  void DiscardOutput() noexcept;
  void RecoverFromException(int32_t code) noexcept;
  void QueueTimeCodeSync();
  void SetParam(int index, double value, int source = kParamChangeFromGui);
  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }

  MeterAccess& mMeter;
  std::function<void()> mAutoExportHandler;
  std::string mNormalizationFolder;

  // The running job (worker only while it runs).
  AnalysisJobSettings mJob;
  ChannelLayoutId mLayout = -1;
  int32_t mSavedHistogramMode = 3;
  int32_t mSavedLayoutParam = 1;
  double mSavedRate = 44100.0;
  bool mRateChanged = false;
  bool mMeterHeld = false;
  bool mPrepared = false;   // the meter was set up for the file (step of no return)
  bool mRestored = false;
  std::unique_ptr<BroadcastWaveWriter> mWriter;
  std::vector<double*> mChannelPointers;
  JobClock mClock;
  double mPaceAccumulatedMs = 0.0;
  int32_t mPaceSleepMs = 4;
  int64_t mPaceStampNs = 0;

  // Results of the last job, guarded by mResultsMutex (written by the worker before the task
  // ends, read by others).
  mutable std::mutex mResultsMutex;
  std::vector<std::string> mOutputPaths;
  std::vector<std::string> mChannelNames;
  std::string mErrorTitle, mStatusText, mLeftColumn, mRightColumn;
  std::string mErrorDetail;
  std::string mFailureCause;
  OutOfRangeSamples mOutOfRange;
  std::string mPendingExportName;

  std::atomic<int32_t> mShownNormalize{0};
  std::atomic<uint64_t> mLatestJob{0};
  std::atomic<uint64_t> mTasksQueued{0};
  std::atomic<uint64_t> mTasksEnded{0};
  // Pending GUI-thread work left by the worker.
  std::atomic<bool> mPendingTimeCodeSync{false};
  std::atomic<bool> mExportNamePending{false};
  std::atomic<bool> mPendingAllDirty{false};
  // Set by the panel's timer tick: a window draws, so measuring passes leave it time to.
  std::atomic<bool> mPacing{false};

  // Last member: destroyed first, so the worker has ended before anything it uses goes.
  VantrelThreadPool mPool;
};
