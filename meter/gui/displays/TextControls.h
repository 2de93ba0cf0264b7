#pragma once
// The static and semi-static texts of the window: labels, the DIAL caption with the speech
// percentage, the unit under a meter, pages of wrapped, scrollable text, the title and the version text that, clicked quickly
// several times, uncovers the hidden game control; and the set-up of the drop hint that the
// history graphs draw. Labels and the unit fade out while greyed.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/KeptControlPicture.h"
#include "meter/core/ParameterTable.h"
#include "meter/extras/text/MultilineTextDraw.h"

class MeterAccess;

class TextDraw : public IControl
{
public:
  // Alignments 0 near, 1 centre, 2 far. scaleWithText follows the text-scaling choice (and
  // shortens a text wider than the rect); wrap word-wraps it into the rect.
  TextDraw(MeterAccess& meter, const std::string& text, double size, const Color& colour, const Rect& rect,
           int hAlign, int vAlign, bool scaleWithText, bool wrap, bool extraBold);
  void Draw(IGraphics* graphics) override;

  const std::string& GetText() const { return mText; }
  void SetText(const std::string& text) { mText = text; }
  const AnimationNode& GetGreyOut() const { return mGreyOut; }

protected:
  MeterAccess& mMeter;
  std::string mText;

private:
  double mSize;
  Color mColour;
  int mHAlign, mVAlign;
  bool mScaleWithText, mWrap, mExtraBold;
  AnimationNode mGreyOut;
  // Labels lie on readouts and meters that repaint often; the text they were kept with.
  KeptControlPicture mPicture{ParameterIndex::ElapsedSeconds};
  std::string mKeptText;
};

// "INTEGRATED DIAL " with the speech percentage of the dialogue gate (live, or the selection's).
class TextDrawPercentageDI : public TextDraw
{
public:
  TextDrawPercentageDI(MeterAccess& meter, double size, const Color& colour, const Rect& rect);
  void Draw(IGraphics* graphics) override;
};

// The unit under a meter: LUFS, LU, LKFS or LK by the unit and relative-scale choices.
class TextDrawBelowMeter : public IControl
{
public:
  TextDrawBelowMeter(MeterAccess& meter, double size, const Color& colour, const Rect& rect);
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  const std::string& GetUnitText() const { return mUnit; }

private:
  MeterAccess& mMeter;
  std::string mUnit;
  double mSize;
  Color mColour;
  AnimationNode mGreyOut;
};

// A page of word-wrapped text that scrolls when it is taller than the control (the changelog
// and what's-new windows). With a width threshold at least the control's width the text is
// drawn with every line break doubled, so that a narrow page keeps its entries apart.
class MultilineTextPageDraw : public IControl, public MultilineTextDraw
{
public:
  MultilineTextPageDraw(MeterAccess& meter, const Rect& rect, const std::string& text, double widthThreshold);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  const std::string& GetText() const { return mText; }
  // The text the next draw shows (the spaced or the plain one, by the threshold).
  const std::string& ShownText() const;

private:
  std::string mText;
  std::string mSpacedText;
  double mWidthThreshold;
};

// The product title; the short form when the control is narrow.
class TitleDraw : public IControl
{
public:
  TitleDraw(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // The maker and product words for a product-words width.
  std::pair<std::string, std::string> Words(float productWidth) const;

private:
  MeterAccess& mMeter;
  int mSideMargin = 300;
};

// The version text. Every click after 1 April 2018 adds a fifth to the reveal progress, which
// falls back by 0.01 per frame; at 1 the reveal target (the hidden game) is shown.
class VersionInfoText : public IControl
{
public:
  VersionInfoText(MeterAccess& meter, const std::string* versionText, double size, const Rect& rect);
  void SetRevealTarget(IControl* control) { mRevealTarget = control; }
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  bool IsDirty() override { return mCounting || IControl::IsDirty(); }
  void Draw(IGraphics* graphics) override;
  double GetProgress() const { return mProgress; }

private:
  const std::string* mVersionText;
  double mSize;
  double mProgress = 0.0;
  double mStep = 0.2;
  bool mCounting = false;
  IControl* mRevealTarget = nullptr;
};

// The drop hint of a history graph: a fade node attached to its owner and a text layout.
class DragAndDropTextVG
{
public:
  DragAndDropTextVG(MeterAccess& meter, IControl* owner);
  AnimationNode& GetNode() { return mNode; }
  vgraphics_text& GetLayout() { return mLayout; }

private:
  AnimationNode mNode;
  vgraphics_text mLayout;
};
