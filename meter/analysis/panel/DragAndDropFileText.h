#pragma once
// The two-line caption under the graphs that tells which file the meter shows after an offline
// analysis: the information line (extension, configuration, multi-mono, normalized or
// incomplete) on top, the file name below, and a pop-up listing the file of every channel.
//
// The texts live in the meter (its drop-panel record, saved with its state and emptied by every
// measurement reset); the job fills them at its end. This control shows them: the caption fades
// in while there is one, and the pop-up fades with the pointer over the info icon.
//
// Threads: GUI thread; the texts are copied under the plug lock.
#include <cstdint>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class DrawContext;
class MeterAccess;

// The caption's texts at one moment.
struct DropFileTexts
{
  std::string fileName;          // bottom line
  std::string infoLine;          // top line
  std::string channelNames;      // one channel name per line (pop-up, right column)
  std::string fileList;          // the file of each channel, one per line (pop-up, left column)
  std::string configurationName; // pop-up title
  int32_t lineCount = 0;         // lines of fileList
};

class DragAndDropFileText : public IControl, public VantrelIGraphicsGlobal
{
public:
  // A caption over rect showing meter's drop-panel texts (meter must outlive it). GUI thread.
  DragAndDropFileText(MeterAccess& meter, const Rect& rect);

  // Empties the five texts (the reset button; a measurement reset does the same). GUI thread.
  void ClearTexts();
  // A copy of the texts (plug lock taken). Any thread.
  DropFileTexts GetTexts() const;
  // True when there is a caption to show (both lines present).
  bool HasCaption() const;

  // The theme colours of the pop-up (parameter DarkTheme).
  const Color& TextColor() const { return mTextColor; }
  const Color& BackgroundColor() const { return mBackgroundColor; }

  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;

  // State of the last Draw.
  const Rect& IconBox() const { return mIconBox; }
  bool IsPopupShown() const { return mPopup; }
  const Rect& PopupBox() const { return mPopupBox; }
  const std::string& FittedFileList() const { return mFittedList; }
  double HoverValue() const { return mHoverNode.GetValue(); }
  double ShowValue() const { return mShowNode.GetValue(); }

private:
  void PrepareNodes();
  void DrawPopup(IGraphics& graphics, DrawContext& ctx);

  MeterAccess& mMeter;
  DropFileTexts mShown;  // the texts the last Draw took
  bool mNewTexts = true;
  std::string mFittedList;
  Rect mFittedListBox;
  Rect mTopHalf, mBottomHalf, mIconBox, mPopupBox;
  FittedTextCache mNameCache;
  FittedTextLinesCache mListCache;
  AnimationNode mHoverNode;
  AnimationNode mShowNode;
  bool mPopup = false;
  Color mTextColor{255, 29, 31, 35};
  Color mBackgroundColor{255, 250, 250, 250};
};
