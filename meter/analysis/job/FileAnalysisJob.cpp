#include "meter/analysis/job/FileAnalysisJob.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/analysis/io/BroadcastWaveWriter.h"

using namespace ParameterIndex;

// ---- JobClock ---------------------------------------------------------------------------------

namespace {

int64_t SteadyNowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void JobClock::Restart()
{
  startNs = SteadyNowNs();
  elapsedSeconds = 0.0;
}

void JobClock::Update()
{
  elapsedSeconds = static_cast<double>(SteadyNowNs() - startNs) * 1e-9;
}

int32_t JobClock::RemainingSeconds(uint64_t done, uint64_t total) const
{
  if (done == 0)
    return 0;
  const double left = total > done ? static_cast<double>(total - done) : 0.0;
  const double seconds = std::ceil(left * elapsedSeconds / static_cast<double>(done));
  if (!(seconds > 0.0))
    return 0;
  return seconds >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(seconds);
}

// ---- Construction -----------------------------------------------------------------------------

FileAnalysisJob::FileAnalysisJob(MeterAccess& meter)
    : // The reader gets no owner: an owner's GUI would be touched from the worker after every
      // block. The job resolves the automatic layout itself before it opens a multi-mono set.
      reader(nullptr),
      mMeter(meter),
      mChannelPointers(ChannelBlockBuffers::kChannels, nullptr)
{
}

FileAnalysisJob::~FileAnalysisJob()
{
  Shutdown();
}

void FileAnalysisJob::Shutdown()
{
  RequestCancel();
  mPool.Stop();
}

bool IsGraphMemoryFileName(const std::string& path)
{
  return path.size() > 4 && path.compare(path.size() - 4, 4, "vtrs") == 0;
}

void FileAnalysisJob::RequestCancel()
{
  reader.stop.exchange(1);
  cancel.exchange(true);
}

bool FileAnalysisJob::IsCancelled() const
{
  // A job queued after this one supersedes it: a new drop never waits behind a job the user
  // has already left.
  return cancel.load() || mJob.id != mLatestJob.load();
}

double FileAnalysisJob::Param(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Value() : 0.0;
}

void FileAnalysisJob::SetParam(int index, double value, int source)
{
  mMeter.SetParamAndNotify(index, value, source);
}

// ---- Entry ------------------------------------------------------------------------------------

bool FileAnalysisJob::AnalyzeFiles(const std::vector<std::string>& paths, ChannelLayoutId layout, bool normalize,
                               bool keepFileOrder)
{
  // The browse panel closes.
  SetParam(FileAnalysisPanelOpen, 0.0);

  // The job's settings; its results are no longer those of the last job.
  AnalysisJobSettings settings;
  settings.keepFileOrder = keepFileOrder;
  settings.layout = layout;
  settings.normalize = normalize ? 1 : 0;
  resultsAvailable.store(0);
  if (paths.empty())
    return false;

  // A dropped text may carry the path inside a file reference.
  settings.paths.reserve(paths.size());
  for (const std::string& p : paths)
    settings.paths.push_back(ExtractDroppedFilePath(p));

  // A fresh progress and cancel state.
  reader.stop.exchange(1);
  cancel.exchange(true);
  reader.stop.exchange(0);
  cancel.exchange(false);

  // One graph-memory file: loaded, not analysed. The panel is left as after a drag that left
  // it (unless the browse panel is open).
  const std::string& first = settings.paths.front();
  if (settings.paths.size() == 1 && IsGraphMemoryFileName(first))
  {
    const bool loaded = LoadGraphMemoryFile(first);
    {
      std::lock_guard<std::mutex> lock(mResultsMutex);
      mErrorDetail = loaded ? kAnalysisDetailGraphMemoryLoaded : kAnalysisDetailGraphMemoryRefused;
    }
    error.store(loaded ? kAnalysisErrorNone : kAnalysisErrorDecoding);
    SetParam(SettingsPanelOpen, 0.0);
    if (!ParamOn(FileAnalysisPanelOpen))
      reader.status.exchange(kAnalysisIdle);
    return false;
  }

  // The job, behind any job already queued (which it supersedes).
  {
    PlugMutexLock lock(mMeter.GetMutex());
    settings.normalizationFolder =
        mNormalizationFolder.empty() ? mMeter.GetDropPanel().normalizationFolderText : mNormalizationFolder;
  }
  settings.id = mLatestJob.load() + 1;
  mLatestJob.store(settings.id);
  mShownNormalize.store(settings.normalize);
  bool queued = false;
  try
  {
    mTasksQueued.fetch_add(1);
    auto future = mPool.PushTask(&FileAnalysisJob::AnalysisTask, this, settings);
    (void)future;  // released at once, never waited on
    queued = true;
  }
  catch (const std::exception&)
  {
    // A pool that refuses tasks (stopped, or no worker): the job cannot run; say so through
    // the job's own state so that nobody waits for it.
    mTasksQueued.fetch_sub(1);
    error.store(kAnalysisErrorUnexpected);
    reader.status.store(kAnalysisFailed, std::memory_order_release);
  }

  return queued;
}

// ---- Results ----------------------------------------------------------------------------------

bool FileAnalysisJob::GetFinishedAnalysis(AnalysedFileFacts& facts) const
{
  if (resultsAvailable.load() == 0 || IsJobPending())
    return false;
  const int32_t status = Status();
  if (status < kAnalysisFinished || status > kAnalysisCancelled)
    return false;
  facts = AnalysedFileFactsFromReader(reader, ChannelNames());
  return true;
}

bool FileAnalysisJob::TakePendingExportName(std::string& name)
{
  if (!mExportNamePending.exchange(false))
    return false;
  std::lock_guard<std::mutex> lock(mResultsMutex);
  name = mPendingExportName;
  return true;
}
