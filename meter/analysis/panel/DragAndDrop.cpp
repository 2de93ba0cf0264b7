#include "meter/analysis/panel/DragAndDrop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/analysis/io/BroadcastWaveWriter.h"
#include "meter/export/ExportCreatePDF.h"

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

DragAndDrop::DragAndDrop(MeterAccess& meter, const Rect& rect, DragAndDropFileText* fileText,
                         ExportCreatePDF* exporter)
    : IControl(rect, -1),
      // The reader gets no owner: an owner's GUI would be touched from the worker after every
      // block. The job resolves the automatic layout itself before it opens a multi-mono set.
      reader(nullptr),
      mMeter(meter),
      mFileText(fileText),
      mExporter(exporter),
      mChannelPointers(ChannelBlockBuffers::kChannels, nullptr)
{
  mCloseRect = Rect(rect.R - 50.f, rect.T + 10.f, rect.R - 10.f, rect.T + 50.f);
  // The panel takes the pointer only through IsHit, while it is visible.
  mTargetRect = Rect();
}

DragAndDrop::~DragAndDrop()
{
  RequestCancel();
  mPool.Stop();
}

void DragAndDrop::OnShutdown()
{
  RequestCancel();
  mPool.Stop();
}

void DragAndDrop::RequestCancel()
{
  reader.stop.exchange(1);
  cancel.exchange(true);
}

bool DragAndDrop::IsCancelled() const
{
  // A job queued after this one supersedes it: a new drop never waits behind a job the user
  // has already left.
  return cancel.load() || mJob.id != mLatestJob.load();
}

double DragAndDrop::Param(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Value() : 0.0;
}

void DragAndDrop::SetParam(int index, double value, int source)
{
  mMeter.SetParamAndNotify(index, value, source);
}

// ---- Entry ------------------------------------------------------------------------------------

bool DragAndDrop::AnalyzeFiles(const std::vector<std::string>& paths, ChannelLayoutId layout, bool normalize,
                               bool keepFileOrder)
{
  IGraphics* gui = mMeter.GetGUI();
  // The browse panel closes.
  if (gui)
    gui->SetControlsFromPlug(FileAnalysisPanelOpen, 0.0, false);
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
  mStageProgress[0] = mStageProgress[1] = mStageProgress[2] = 0;
  reader.stop.exchange(1);
  cancel.exchange(true);
  reader.stop.exchange(0);
  cancel.exchange(false);
  mAnimationsReset = false;

  // One graph-memory file: loaded, not analysed.
  const std::string& first = settings.paths.front();
  if (settings.paths.size() == 1 && first.size() > 4 && first.compare(first.size() - 4, 4, "vtrs") == 0)
  {
    LoadGraphMemoryFile(first);
    SetParam(SettingsPanelOpen, 0.0);
    OnFileDragLeave();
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
    auto future = mPool.PushTask(&DragAndDrop::AnalysisTask, this, settings);
    (void)future;  // released at once, never waited on
    queued = true;
  }
  catch (const std::exception&)
  {
    // A pool that refuses tasks (stopped, or no worker): the job cannot run; say so through
    // the job's own state so that nobody waits for it.
    mTasksQueued.fetch_sub(1);
    error.store(kAnalysisErrorUnexpected);
    reader.status.store(kAnalysisFailed);
  }

  // The whole window follows.
  if (gui)
    gui->SetAllControlsDirty(false);
  return queued;
}

// ---- Results ----------------------------------------------------------------------------------

bool DragAndDrop::GetFinishedAnalysis(AnalysedFileFacts& facts) const
{
  if (resultsAvailable.load() == 0 || IsJobPending())
    return false;
  const int32_t status = Status();
  if (status < kAnalysisFinished || status > kAnalysisCancelled)
    return false;
  facts = AnalysedFileFactsFromReader(reader, ChannelNames());
  return true;
}

// ---- GUI-thread work left by the worker -------------------------------------------------------

bool DragAndDrop::ApplyPendingGuiUpdates()
{
  bool any = false;
  IGraphics* gui = mMeter.GetGUI();
  if (mPendingTimeCodeSync.exchange(false))
  {
    any = true;
    if (gui)
      for (int index : {static_cast<int>(ExportStartTimeCode), static_cast<int>(ExportEndTimeCode)})
        if (const IParam* p = mMeter.GetParam(index))
          gui->SetControlsFromGui(index, p->GetNormalized());
  }
  if (mExportNamePending.exchange(false))
  {
    any = true;
    std::string name;
    {
      std::lock_guard<std::mutex> lock(mResultsMutex);
      name = mPendingExportName;
    }
    if (mExporter)
      mExporter->SetExportName(name);
  }
  if (mPendingAllDirty.exchange(false))
  {
    any = true;
    if (gui)
      gui->SetAllControlsDirty(false);
  }
  return any;
}

// ---- Control operations -----------------------------------------------------------------------

void DragAndDrop::OnMouseDown(float x, float y, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
  const Rect& r = mCloseRect;
  if (!r.Empty() && x >= r.L && y >= r.T && x < r.R && y < r.B)
    RequestCancel();
}

void DragAndDrop::OnMouseUp(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}

void DragAndDrop::OnFileDragOver(float, float)
{
  if (ParamOn(FileAnalysisPanelOpen))
    return;
  mShownState = kAnalysisFilesDraggedOver;
  reader.status.exchange(kAnalysisFilesDraggedOver);
  // Any new drag cancels a job that is still running.
  RequestCancel();
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(!mDragOver);
  mDragOver = true;
  mAnimationsReset = false;
}

void DragAndDrop::OnFileDragLeave()
{
  if (ParamOn(FileAnalysisPanelOpen))
    return;
  mShownState = kAnalysisIdle;
  reader.status.exchange(kAnalysisIdle);
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(mDragOver);
  mDragOver = false;
}

void DragAndDrop::OnFilesDropped(float x, float, const std::vector<std::string>& paths, const std::vector<int32_t>&)
{
  if (ParamOn(FileAnalysisPanelOpen))
    return;
  const Rect& r = GetDrawRect();
  const bool normalize = x > (r.L + r.R) / 2.f && ParamOn(DragAndDropNormalize);
  AnalyzeFiles(paths, static_cast<ChannelLayoutId>(Param(ChannelLayout)), normalize, false);
}

bool DragAndDrop::IsHit(float, float)
{
  return mDrawn;
}

void DragAndDrop::OnTimerTick()
{
  // Ticks come only while a window exists: from now on the measuring passes leave it time.
  mPacing.store(true, std::memory_order_relaxed);
  ApplyPendingGuiUpdates();
  // A new job state gets at least one frame.
  if (reader.status.load() != mShownState)
    mDrawn = true;
}

bool DragAndDrop::IsDirty()
{
  return mDrawn;
}

void DragAndDrop::Draw(IGraphics*)
{
  // The screen's copy of the job; the overlay itself is drawn by the GUI's panel painter.
  mShownProgress = reader.progress.load();
  mShownState = reader.status.load();
  int32_t* s = mStageProgress;
  switch (mShownState)
  {
  case kAnalysisDecoding:
    s[0] = mShownProgress;
    s[1] = s[2] = s[3] = s[4] = 0;
    break;
  case kAnalysisMeasuring:
    s[2] = mShownProgress;
    s[3] = s[4] = 0;
    s[0] = s[1] = 100;
    break;
  case kAnalysisNormalizing:
    s[3] = mShownProgress;
    s[4] = 0;
    s[0] = s[1] = s[2] = 100;
    break;
  case kAnalysisWriting:
    s[4] = mShownProgress;
    s[0] = s[1] = s[2] = s[3] = 100;
    break;
  case kAnalysisFinished:
    s[0] = s[1] = s[2] = s[3] = s[4] = 100;
    break;
  default:
    break;
  }
  mDrawn = mShownState >= kAnalysisFilesDraggedOver && mShownState <= kAnalysisWriting;
  drawCounter.fetch_add(1);
}
