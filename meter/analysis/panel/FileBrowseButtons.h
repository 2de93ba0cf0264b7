#pragma once
// The controls with which the user picks audio files for a quick analysis:
// - BrowseFile: the "FILES" button of the top bar; it opens the file-analysis window
//   (parameter FileAnalysisPanelOpen);
// - BrowseFileWithLabel: a one-line file chooser (label, the chosen path shortened to fit, and a
//   "..." button that opens the system's file dialog);
// - BrowseAudioFilePanel: one row of the browse panel; it opens every chosen file to learn its
//   channel count, refuses a file it cannot decode and reports to its owner.
//
// Threads: GUI thread only. The file dialog is modal: it blocks the GUI thread while it is open.
#include <cstdint>
#include <functional>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class MeterAccess;

class BrowseFile : public IControl, public VKnobDesignVG
{
public:
  BrowseFile(MeterAccess& meter, const Rect& rect);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  // The caption's ink of the last Draw.
  const Color& InkColor() const { return mInk; }

private:
  MeterAccess& mMeter;
  AnimationNode mHoverNode;
  Color mInk{255, 250, 250, 250};
};

class BrowseFileWithLabel : public IControl, public VantrelIGraphicsGlobal, public VKnobDesignVG
{
public:
  BrowseFileWithLabel(MeterAccess& meter, const Rect& rect);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // Fades the row out (true) or in (false); the control's own hidden flag stays clear.
  void SetHidden(bool hidden) override;
  void Draw(IGraphics* graphics) override;
  // After the path changed (dialog, drop or owner). Nothing here.
  virtual void OnFileChosen() {}

  const std::string& GetPath() const { return mPath; }
  // A new path marks the row dirty: its owner redraws it at the next frame.
  void SetPath(const std::string& path)
  {
    mPath = path;
    mTextRefresh = true;
    SetDirty(false);
  }
  WDL_String& DialogFolder() { return mDialogFolder; }
  void SetLabel(const std::string& label, float width) { mLabel = label; mLabelWidth = width; }
  const std::string& GetLabel() const { return mLabel; }
  void SetExtensions(const std::string& extensions) { mExtensions = extensions; }
  void MarkTextRefresh() { mTextRefresh = true; }
  double Visibility() const { return mVisibilityNode.GetValue(); }
  AnimationNode& VisibilityNode() { return mVisibilityNode; }

  // Rectangles of the last Draw.
  const Rect& ButtonRect() const { return mButtonRect; }
  const Rect& LabelRect() const { return mLabelRect; }
  const Rect& PathRect() const { return mPathRect; }
  const std::string& FittedPath() const { return mFittedPath; }

protected:
  MeterAccess& mMeter;

private:
  void PrepareNodes();

  Rect mButtonRect, mLabelRect, mPathRect;
  std::string mExtensions;
  std::string mLabel;
  float mLabelWidth = 0.f;
  std::string mFittedPath;
  Rect mFittedRect;
  bool mTextRefresh = true;
  FittedTextCache mFitCache;
  AnimationNode mVisibilityNode;
  bool mDialogOpen = false;
  std::string mPath;
  WDL_String mDialogFolder;
  int32_t mDialogAction = 0;
};

class BrowseAudioFilePanel : public BrowseFileWithLabel
{
public:
  // (path, row index, decoded, channel count); also called for an empty path.
  using Callback = std::function<void(const std::string&, int32_t, bool, int32_t)>;

  BrowseAudioFilePanel(MeterAccess& meter, const Rect& rect) : BrowseFileWithLabel(meter, rect) {}
  ~BrowseAudioFilePanel() override { mCallback = nullptr; }

  // Opens the chosen file to count its channels; an undecodable one empties the row with
  // "The file could not be decoded.". Reports to the callback.
  void OnFileChosen() override;

  void SetRowIndex(int32_t index) { mRowIndex = index; }
  int32_t RowIndex() const { return mRowIndex; }
  void SetCallback(Callback callback) { mCallback = std::move(callback); }
  bool Decoded() const { return mDecoded; }
  int32_t ChannelCount() const { return mChannelCount; }

private:
  int32_t mRowIndex = 0;
  bool mDecoded = false;
  int32_t mChannelCount = 0;
  Callback mCallback;
};
