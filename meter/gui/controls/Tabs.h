#pragma once
// Tab controls: the text tab strip of the panels with its sliding selection pill (MultiTabs,
// which also records the direction of the last switch for the page slide), the three animated
// view icons of the graph area (HistogramViewSwitch), and the "A"/"B" tabs that switch between
// two measurements kept side by side (ABTabs, which also runs the swap the switch asks for at
// the next GUI tick).
//
// Threads: GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/KeptControlPicture.h"
#include "meter/core/ParameterTable.h"

class StateChunk;

class MultiTabs : public IControl
{
public:
  MultiTabs(IPlugBase* plug, const Rect& rect, int paramIdx, std::vector<std::string> labels);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  // +1 when the last switch went right, -1 left, 0 before the first.
  int SwitchDirection() const { return mDirection; }
  int CurrentTab() const { return mCurrent; }
  int PreviousTab() const { return mPrevious; }
  AnimationNode& Selection(int i) { return *mSelection[static_cast<size_t>(i)]; }

private:
  void Bookkeep(int v);
  void Layout();
  void Prepare();
  int Count() const { return static_cast<int>(mLabels.size()); }

  int mPrevious = 0;
  int mCurrent = 0;
  int mDirection = 0;
  std::vector<Rect> mTabs;
  std::vector<std::string> mLabels;
  std::vector<std::unique_ptr<AnimationNode>> mHover;
  std::vector<std::unique_ptr<AnimationNode>> mSelection;
};

class HistogramViewSwitch : public IControl
{
public:
  HistogramViewSwitch(IPlugBase* plug, const Rect& rect, int paramIdx);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  int HoveredIcon() const { return mHovered; }
  AnimationNode& Wave(int i) { return mWaves[static_cast<size_t>(i)]; }
  AnimationNode& Zigzag() { return mZigzag; }

private:
  void Prepare();
  void Layout();
  void DrawIcons(DrawContext& ctx);
  Rect mIcons[3];
  int mHovered = -1;
  // Kept, as the switch lies over the history graph, which repaints at every frame.
  KeptControlPicture mPicture{ParameterIndex::ElapsedSeconds};
  AnimationNode mHoverNodes[3];
  AnimationNode mSelection[3];
  AnimationNode mWaves[3];
  AnimationNode mZigzag;
  bool mPrepared = false;
};

class ABTabs : public IControl
{
public:
  // slotA, slotB: the meter's stored-measurement buffers (only their used size is read).
  // runSwap: runs a swap that a switch asked for (MeterAccess::RunPendingAbSwap); may be empty.
  ABTabs(IPlugBase* plug, StateChunk& slotA, StateChunk& slotB, const Rect& rect, std::function<bool()> runSwap = {});
  void OnInit() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // Runs a swap that a switch asked for.
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;

  // A slot counts as holding a measurement when its used size exceeds this.
  void SetStoredStateThreshold(int32_t bytes) { mThreshold = bytes; }
  bool SlotHoldsMeasurement(int slot) const;
  AnimationNode& Dot(int slot) { return slot == 0 ? mDotA : mDotB; }

private:
  void Prepare();
  StateChunk& mSlotA;
  StateChunk& mSlotB;
  std::function<bool()> mRunSwap;
  int mSelection = 0;
  Rect mA;
  Rect mB;
  int32_t mThreshold = 0;
  AnimationNode mSelectionNode;
  AnimationNode mHoverA;
  AnimationNode mHoverB;
  AnimationNode mDotA;
  AnimationNode mDotB;
  AnimationNode mTheme;
};
