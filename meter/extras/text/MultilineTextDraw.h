#pragma once
// A box of word-wrapped text with a vertical scroll bar when the text is taller than the box:
// drawing, dragging the thumb, clicking the track, the mouse wheel and a hover effect on the
// bar. A control holds one as a member and forwards its pointer events to it (the news panel
// and the pages of wrapped text).
//
// Threads: GUI thread only (drawing and pointer events of the owner control).
#include <string>

#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;
class IControl;
class IGraphics;
class IPlugBase;

class MultilineTextDraw
{
public:
  // graphics: the window the text layout belongs to (may be null).
  explicit MultilineTextDraw(IGraphics* graphics);
  MultilineTextDraw(const MultilineTextDraw&) = delete;
  MultilineTextDraw& operator=(const MultilineTextDraw&) = delete;

  // Wraps text into box (inset by 10; the right edge makes room for the bar one draw after the
  // text stopped fitting), draws it at the scroll position in colour and, when it overflows, the
  // bar. Attaches the hover animation to owner on first use.
  void DrawText(DrawContext* context, IControl* owner, const std::string& text, double fontSize,
                const Color& colour, const Rect& box);

  // Pointer events of the owner. Down on the thumb (grown by 10) starts a drag; down on the
  // track centres the thumb on the pointer. Wheel: three lines per step. All do nothing while
  // the text fits; OnMouseOver (always) moves the bar's hover in or out.
  void OnMouseDown(float x, float y);
  void OnMouseDrag(float x, float y);
  void OnMouseWheel(float delta);
  void OnMouseOver(float x, float y);
  // The pointer left the owner: the bar's hover goes out.
  void OnMouseOut();

  // Registers the hover animation with the window once (owner redrawn while it runs).
  void AttachAnimations(IPlugBase* plug, IControl* owner);

  double GetScroll() const { return mScroll; }
  void SetScroll(double scroll);
  double GetVisibleFraction() const { return mVisibleFraction; }
  bool IsOverflowing() const { return mOverflow; }
  bool IsDragging() const { return mDragging; }
  int GetLineCount() const { return mLineCount; }
  double GetLineHeight() const { return mLineHeight; }
  const Rect& GetThumbRect() const { return mThumb; }
  const Rect& GetTrackRect() const { return mTrack; }
  // The layout of the last draw (its lines are the wrapped text).
  const vgraphics_text& GetLayout() const { return mLayout; }
  AnimationNode& GetHover() { return mHover; }

private:
  Rect GrownThumb() const;

  double mVisibleFraction = 1.0;
  double mScroll = 0.0;
  double mDragStartScroll = 0.0;
  bool mDragging = false;
  double mDragStartY = 0.0;
  double mLineHeight = 0.0;
  int mLineCount = 0;
  bool mOverflow = false;
  vgraphics_text mLayout;
  Rect mThumb;
  Rect mTrack;
  AnimationNode mHover;
};
