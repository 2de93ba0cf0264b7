#pragma once
// Controls that only inform: the circled i beside the preset menu whose panel lists the targets
// and alerts of the current settings while the pointer is over it (PresetTargetsInfo), the text
// block with facts about the running build for support requests (DebugInfo), and the tint over
// the readout column while the readouts are frozen on a recalculated selection
// (RecalculateReadoutsBackground). None binds a parameter or takes clicks.
//
// Threads: GUI thread only.
#include <array>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

// One group of the preset panel: five "\n"-joined texts (labels, minimum values, maximum values,
// minimum units, maximum units). Group 0 holds the hold/integrated alerts, group 1 the
// short-term and realtime dynamics alerts. A row whose two alerts are off is left out; a value
// at the end of its range that means "off" is left empty.
struct PresetInfoGroup {
  std::string labels, minValues, maxValues, minUnits, maxUnits;
  bool Empty() const { return labels.empty(); }
};
std::array<PresetInfoGroup, 2> BuildPresetInfoGroups(IPlugBase& plug);

// The helper text of DebugInfo (the operating-system word is "Linux").
std::string DebugInfoText(IPlugBase& plug, const DrawContext* ctx, const DrawSurface* surface);

class PresetTargetsInfo : public IControl, public VantrelIGraphicsGlobal
{
public:
  PresetTargetsInfo(IPlugBase* plug, const Rect& rect);
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& HoverNode() { return mHover; }
  // The panel's content area of the last draw (empty while hidden).
  const Rect& PanelRect() const { return mPanel; }

private:
  void Prepare();
  Color mSymbol{255, 29, 31, 35};
  Color mPanelColor{255, 250, 250, 250};
  Color mText{255, 29, 31, 35};
  AnimationNode mHover;
  AnimationNode mSlide;
  Rect mPanel;
};

class DebugInfo : public IControl
{
public:
  DebugInfo(IPlugBase* plug, const Rect& rect);
  void Draw(IGraphics* graphics) override;
};

class RecalculateReadoutsBackground : public IControl, public VantrelIGraphicsGlobal
{
public:
  RecalculateReadoutsBackground(IPlugBase* plug, const Rect& rect);
  void OnInit() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Tint() { return mTint; }

private:
  AnimationNode mTint;
};
