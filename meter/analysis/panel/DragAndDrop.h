#pragma once
// The drag-and-drop panel: the full-window overlay on which files are dropped, and the window's
// view of the offline analysis job it owns (FileAnalysisJob). Drops, the close button and the
// browse panel start and cancel jobs; the panel carries out on the GUI thread what the job's
// worker left for the window, and takes the job's state for the screen.
//
// Invisible while nothing happens; files dragged over the window fade in a dark backdrop with
// the drop target(s) and a prompt; a running job shows a busy orb, its step, progress and
// remaining time and a close button that cancels it; its end shows a success or an error screen
// that fades out. Every animation is an AnimationNode advanced by the GUI's tick.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/analysis/job/FileAnalysisJob.h"

class DrawContext;
class DragAndDropFileText;
class ExportCreatePDF;
class ExportFileNameSelector;
class MeterAccess;

class DragAndDrop : public IControl
{
public:
  static constexpr const char* kMsgCannotLoad = FileAnalysisJob::kMsgCannotLoad;

  // A panel over rect for meter (which must outlive it), with its own analysis job. fileText
  // (the caption under the graphs), exporter (the report exporter, for automatic exports; it is
  // handed the job as the source of the analysed file) and fileNameEditor (the export file-name
  // editor, which takes the name an analysed file gives) may be null. GUI thread.
  DragAndDrop(MeterAccess& meter, const Rect& rect, DragAndDropFileText* fileText = nullptr,
              ExportCreatePDF* exporter = nullptr, ExportFileNameSelector* fileNameEditor = nullptr);
  // Cancels a running job and waits for the worker to finish it. GUI thread.
  ~DragAndDrop() override;

  // Links the exporter both ways: automatic exports go to it, and it reads the analysed file
  // from the job. GUI thread.
  void SetExporter(ExportCreatePDF* exporter);
  // The panel's analysis job.
  FileAnalysisJob& Job() { return *mJob; }
  const FileAnalysisJob& Job() const { return *mJob; }

  // Every start of a job from the window: the browse panel's controls close, the job starts
  // (FileAnalysisJob::AnalyzeFiles), the whole window follows. Returns true when a job was
  // queued. GUI thread.
  bool AnalyzeFiles(const std::vector<std::string>& paths, ChannelLayoutId layout, bool normalize,
                    bool keepFileOrder);

  // Carries out what the worker left for the GUI thread: the export time-code controls, the
  // export name, every control marked dirty. Returns true when something was pending. GUI thread.
  bool ApplyPendingGuiUpdates();

  // ---- Control operations (GUI thread) ----

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnFileDragOver(float x, float y) override;
  void OnFileDragLeave() override;
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<int32_t>& isDirectory) override;
  bool IsHit(float x, float y) override;
  void OnTimerTick() override;
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  void OnShutdown() override;

  // The screen's copy of the job (GUI thread).
  int32_t ShownState() const { return mShownState; }
  const int32_t* StageProgress() const { return mStageProgress; }
  const Rect& CloseButtonRect() const { return mCloseRect; }
  // Visibility 0..1 (the panel takes the pointer while it is above 0).
  double Visibility() const { return mVisibility; }
  bool IsFinishStarted() const { return mFinish; }

  // The panel's animations, for the window's tests.
  enum Node
  {
    kNodePrompt,
    kNodeProgress,
    kNodeFailure,
    kNodeSuccess,
    kNodeWave,
    kNodeZoom,
    kNodeOrb,
    kNodeClose,
    kNodeCloseHover,
    kNodeAnalyzeHover,
    kNodeNormalizeHover,
    kNodeCount
  };
  const AnimationNode& GetNode(Node node) const { return mNodes[node]; }

private:
  // Attaches the nodes to the GUI once it exists (they are advanced by its tick).
  void PrepareNodes();
  double N(Node node) const { return mNodes[node].GetValue(); }
  // The screen's animations for a shown state.
  void UpdateAnimations(int32_t shownState);
  void ResetAnimations();
  void HideAtOnce(AnimationNode& node);

  // Drawing steps (visibility above 0); each returns nothing and draws in the panel's context.
  double DrawDropTargets(DrawContext& ctx, bool twoTargets);
  void DrawBusyOrb(DrawContext& ctx);
  void DrawResultIcons(DrawContext& ctx);
  void DrawCloseButton(DrawContext& ctx);
  void DrawTexts(DrawContext& ctx, bool twoTargets);

  MeterAccess& mMeter;
  DragAndDropFileText* mFileText = nullptr;
  ExportCreatePDF* mExporter = nullptr;
  ExportFileNameSelector* mFileNameEditor = nullptr;

  // Screen state (GUI thread).
  int32_t mShownState = 0;
  int32_t mShownProgress = 0;
  int32_t mStageProgress[5] = {0, 0, 0, 0, 0};
  Rect mCloseRect;
  bool mDragOver = false;
  bool mAnimationsReset = false;
  bool mFinish = false;
  bool mDrawn = false;
  bool mNodesAttached = false;
  double mVisibility = 0.0;
  double mOrbAlpha = 0.0;
  double mWavePhase = 0.0;
  double mRingPhase = 0.0;
  // Boxes of the last Draw (empty while invisible).
  Rect mTitleBand, mDescriptionBand, mProgressBox;
  double mIconBottom = 0.0;
  AnimationNode mNodes[kNodeCount];

  // Last member: destroyed first, so the job's worker has ended before the panel goes.
  std::unique_ptr<FileAnalysisJob> mJob;
};
