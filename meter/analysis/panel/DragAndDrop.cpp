#include "meter/analysis/panel/DragAndDrop.h"

#include <algorithm>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/controls/ExportSelectors.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

// ---- Construction -----------------------------------------------------------------------------

DragAndDrop::DragAndDrop(MeterAccess& meter, const Rect& rect, DragAndDropFileText* fileText,
                         ExportCreatePDF* exporter, ExportFileNameSelector* fileNameEditor)
    : IControl(rect, -1),
      mMeter(meter),
      mFileText(fileText),
      mFileNameEditor(fileNameEditor),
      mJob(std::make_unique<FileAnalysisJob>(meter))
{
  SetExporter(exporter);
  mCloseRect = Rect(rect.R - 50.f, rect.T + 10.f, rect.R - 10.f, rect.T + 50.f);
  // The panel takes the pointer only through IsHit, while it is visible.
  mTargetRect = Rect();
  // Runs on the worker: the exporter only takes the request; its own tick exports.
  mJob->SetAutoExportHandler([this]() {
    if (mExporter)
      mExporter->SetAutoExportPending();
  });
}

DragAndDrop::~DragAndDrop()
{
  mJob->Shutdown();
  // While the window's controls go, the exporter may be gone already; it goes with them and
  // needs no unlinking.
  const IGraphics* gui = GetGUI();
  if (gui && gui->IsTearingDown())
    return;
  if (mExporter && mExporter->Exporter().GetDragAndDrop() == mJob.get())
    mExporter->SetDragAndDrop(nullptr);
}

void DragAndDrop::SetExporter(ExportCreatePDF* exporter)
{
  mExporter = exporter;
  if (mExporter)
    mExporter->SetDragAndDrop(mJob.get());
}

void DragAndDrop::OnShutdown()
{
  mJob->Shutdown();
}

// ---- Entry ------------------------------------------------------------------------------------

bool DragAndDrop::AnalyzeFiles(const std::vector<std::string>& paths, ChannelLayoutId layout, bool normalize,
                               bool keepFileOrder)
{
  IGraphics* gui = mMeter.GetGUI();
  // The browse panel closes.
  if (gui)
    gui->SetControlsFromPlug(FileAnalysisPanelOpen, 0.0, false);
  PrepareNodes();
  StartOutIfIn(mNodes[kNodeAnalyzeHover]);
  StartOutIfIn(mNodes[kNodeNormalizeHover]);
  if (!paths.empty())
  {
    mStageProgress[0] = mStageProgress[1] = mStageProgress[2] = 0;
    mAnimationsReset = false;
  }
  const bool graphMemory = paths.size() == 1 && IsGraphMemoryFileName(ExtractDroppedFilePath(paths.front()));
  const bool queued = mJob->AnalyzeFiles(paths, layout, normalize, keepFileOrder);
  if (graphMemory)
  {
    OnFileDragLeave();
    return queued;
  }
  // The whole window follows.
  if (queued || !paths.empty())
    if (gui)
      gui->SetAllControlsDirty(false);
  return queued;
}

// ---- GUI-thread work left by the worker -------------------------------------------------------

bool DragAndDrop::ApplyPendingGuiUpdates()
{
  bool any = false;
  IGraphics* gui = mMeter.GetGUI();
  if (mJob->TakePendingTimeCodeSync())
  {
    any = true;
    if (gui)
      for (int index : {static_cast<int>(ExportStartTimeCode), static_cast<int>(ExportEndTimeCode)})
        if (const IParam* p = mMeter.GetParam(index))
          gui->SetControlsFromGui(index, p->GetNormalized());
  }
  std::string name;
  if (mJob->TakePendingExportName(name))
  {
    any = true;
    // The editor shows the name and keeps it as the meter's one export name.
    if (mFileNameEditor)
      mFileNameEditor->SetFileName(name);
    else if (mExporter)
      mExporter->SetExportName(name);
  }
  if (mJob->TakePendingAllDirty())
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
  if (!vtrdraw::Contains(mCloseRect, x, y))
    return;
  // Cancels a running job; on the failure screen it ends the hold so that the screen fades.
  mJob->RequestCancel();
  PrepareNodes();
  AnimationNode& failure = mNodes[kNodeFailure];
  failure.InTween().delayRemainingMs = 0.0;
  failure.OutTween().delayRemainingMs = 0.0;
  failure.SetOutDelay(0.0);
  failure.Update(true);
}

void DragAndDrop::OnMouseOver(float x, float y, const MouseMod&)
{
  PrepareNodes();
  IGraphics* gui = GetGUI();
  if (vtrdraw::Contains(mCloseRect, x, y) && N(kNodeClose) > 0.0)
  {
    if (gui)
      gui->SetMouseCursor(kCursorHand);
    StartInIfOut(mNodes[kNodeCloseHover]);
  }
  else
  {
    StartOutIfIn(mNodes[kNodeCloseHover]);
    if (gui)
      gui->SetMouseCursor(kCursorArrow);
  }
}

void DragAndDrop::OnMouseUp(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}

void DragAndDrop::OnFileDragOver(float x, float)
{
  if (mMeter.ParamValue(FileAnalysisPanelOpen) >= 0.5)
    return;
  PrepareNodes();
  const Rect& r = GetDrawRect();
  const bool analyze = x < (r.L + r.R) / 2.f || mMeter.ParamValue(DragAndDropNormalize) < 0.5;
  StartInIfOut(mNodes[analyze ? kNodeAnalyzeHover : kNodeNormalizeHover]);
  StartOutIfIn(mNodes[analyze ? kNodeNormalizeHover : kNodeAnalyzeHover]);
  mShownState = kAnalysisFilesDraggedOver;
  mJob->reader.status.exchange(kAnalysisFilesDraggedOver);
  // Any new drag cancels a job that is still running.
  mJob->RequestCancel();
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(!mDragOver);
  mDragOver = true;
  mAnimationsReset = false;
}

void DragAndDrop::OnFileDragLeave()
{
  if (mMeter.ParamValue(FileAnalysisPanelOpen) >= 0.5)
    return;
  mShownState = kAnalysisIdle;
  mJob->reader.status.exchange(kAnalysisIdle);
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(mDragOver);
  mDragOver = false;
  PrepareNodes();
  StartOutIfIn(mNodes[kNodeAnalyzeHover]);
  StartOutIfIn(mNodes[kNodeNormalizeHover]);
}

void DragAndDrop::OnFilesDropped(float x, float, const std::vector<std::string>& paths, const std::vector<int32_t>&)
{
  if (mMeter.ParamValue(FileAnalysisPanelOpen) >= 0.5)
    return;
  const Rect& r = GetDrawRect();
  const bool normalize = x > (r.L + r.R) / 2.f && mMeter.ParamValue(DragAndDropNormalize) >= 0.5;
  AnalyzeFiles(paths, static_cast<ChannelLayoutId>(mMeter.ParamValue(ChannelLayout)), normalize, false);
}

bool DragAndDrop::IsHit(float, float)
{
  return mVisibility > 0.0;
}

void DragAndDrop::OnTimerTick()
{
  // Ticks come only while a window exists: from now on the measuring passes leave it time.
  mJob->SetPacing(true);
  ApplyPendingGuiUpdates();
  UpdateAnimations(mShownState);
  mOrbAlpha = mMeter.ParamValue(ShowHistogramGraph) >= 0.5 ? std::max(N(kNodePrompt), N(kNodeProgress))
                                                           : N(kNodeProgress);
  mVisibility = std::max({N(kNodeFailure), N(kNodeZoom), N(kNodeSuccess)});
  if (mVisibility > 0.0)
    mDrawn = true;
  // A new job state gets at least one frame, so that Draw takes it for the screen.
  const int32_t status = mJob->reader.status.load(std::memory_order_acquire);
  if (status != mShownState)
    mDrawn = true;
  // Idle (nothing shown, no drag, no job under way) the panel draws nothing visible: it stays
  // out of painting, so that its full-window rect is not drawn in every frame. Drops and the
  // pointer reach it as before (broadcasts and IsHit).
  const bool busy = status >= kAnalysisOpening && status <= kAnalysisWriting;
  SetOutOfPaint(mVisibility <= 0.0 && !mDrawn && !mDragOver && !busy && mShownState == status);
}

bool DragAndDrop::IsDirty()
{
  return mDrawn;
}
