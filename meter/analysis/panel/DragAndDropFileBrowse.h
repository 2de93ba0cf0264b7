#pragma once
// The quick-analysis browse panel of the file-analysis window: one row per channel of the
// configuration chosen for file analysis (parameter FileAnalysisChannelLayout), each a file
// chooser. The user picks one mono file per row (a multi-mono set) or one multichannel file in
// any row, which then fills as many rows as it has channels; files can also be dropped on the
// panel. "CLEAR ALL" empties every row; "CONTINUE" checks the selection and starts the analysis
// through the drop panel (DragAndDrop::AnalyzeFiles).
//
// The panel is the inner control of a scroll page: only the page is attached to the GUI. It
// reaches the meter through the plug-in it is attached to.
//
// Threads: GUI thread only; the analysis runs on the drop panel's worker.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/analysis/panel/FileBrowseButtons.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class DragAndDrop;
class MeterAccess;

class DragAndDropFileBrowse : public IControl, public VantrelIGraphicsGlobal
{
public:
  static constexpr int32_t kRowCapacity = 24;
  static constexpr const char* kMsgSelectionNotValid = "The file selection is not valid.";
  static constexpr const char* kMsgChannelNumber = "The channel number is incorrect.";
  static constexpr const char* kMsgMultiMonoNotValid = "The multi-mono file selection is not valid.";
  static constexpr const char* kMsgCannotOpen = "The file could not be opened.";
  static constexpr const char* kMsgNoMatch = "The dropped files do not match the current channel preset.";

  explicit DragAndDropFileBrowse(const Rect& rect);
  ~DragAndDropFileBrowse() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnFileDragOver(float x, float y) override;
  void OnFileDragLeave() override;
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<int32_t>& isDirectory) override;
  void OnTimerTick() override;
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  void OnInit() override;
  void SetStateStack(GlobalDrawingStateStack* stack) override;

  // The selection model: a row reports its file (channels 0 when none could be decoded).
  void OnRowFileChosen(const std::string& path, int32_t row, bool decoded, int32_t channels);
  // Checks the selection; a failure shows the error overlay.
  bool ValidateSelection();
  // Shows text in the error overlay (restarted) and fades the drop overlay out.
  void ShowError(const std::string& text);
  // Empties every row (CLEAR ALL).
  void ClearAll();

  // ---- State ----
  int32_t RowCount() const { return mRowCount; }
  int32_t SelectionMode() const { return mMode; }
  int32_t FilledRows() const { return mFilledRows; }
  const std::vector<std::string>& SelectionList() const { return mSelection; }
  const std::string& ErrorText() const { return mErrorText; }
  BrowseAudioFilePanel* Row(int32_t index) { return mRows[static_cast<size_t>(index)].get(); }
  double ErrorOverlay() const { return mErrorOverlay.GetValue(); }
  double DropOverlay() const { return mDropOverlay.GetValue(); }
  // The meter this panel works for (null until it is attached to the meter's plug-in).
  MeterAccess* Meter() const { return mMeter; }

private:
  // Rows and channel names follow the configuration; the row animation restarts on a change.
  void FollowConfiguration();
  bool PanelOpen() const;
  void DrawOverlays(IGraphics& graphics, DrawContext& ctx);

  MeterAccess* mMeter = nullptr;
  std::string mErrorText;
  int32_t mRowCount = 2;
  int32_t mPreviousRowCount = 2;
  int32_t mMode = 0;
  int32_t mFilledRows = 0;
  std::vector<std::string> mChannelNames;
  std::array<std::unique_ptr<BrowseAudioFilePanel>, kRowCapacity> mRows;
  std::array<uint8_t, kRowCapacity> mRowHover{};
  std::vector<std::string> mSelection;
  AnimationNode mRowAnimation;
  AnimationNode mDropOverlay;
  AnimationNode mErrorOverlay;
  bool mInitialised = false;
};

class DragAndDropFileBrowseClearButton : public IControl, public VantrelIGraphicsGlobal, public VKnobDesignVG
{
public:
  explicit DragAndDropFileBrowseClearButton(const Rect& rect);
  void SetBrowsePanel(DragAndDropFileBrowse* panel) { mPanel = panel; }

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  DragAndDropFileBrowse* mPanel = nullptr;
};

class DragAndDropFileBrowseContinueButton : public IControl, public VantrelIGraphicsGlobal, public VKnobDesignVG
{
public:
  explicit DragAndDropFileBrowseContinueButton(const Rect& rect);
  void SetBrowsePanel(DragAndDropFileBrowse* panel) { mPanel = panel; }
  void SetDragAndDrop(DragAndDrop* dragAndDrop) { mDragAndDrop = dragAndDrop; }

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  void OnInit() override;

private:
  void PrepareNodes();

  DragAndDropFileBrowse* mPanel = nullptr;
  DragAndDrop* mDragAndDrop = nullptr;
  AnimationNode mArrow;
  AnimationNode mGrey;
};
