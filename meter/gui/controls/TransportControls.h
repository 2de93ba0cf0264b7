#pragma once
// The small controls that steer measuring and the histogram's time axis: the tracking toggle
// (the histogram follows new data), the sync-when-paused toggle (TIME CODE mode only), the
// play/pause toggle, the count-direction arrow (grayed in TIME CODE and SYSTEM TIME modes), and
// SYNC, which sets the export range to the whole measured time. The toggles write their
// parameter through the GUI; their icons morph with short animations.
//
// Threads: GUI thread only.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/KeptControlPicture.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class TimeCodeControl;

class TransportToggle : public IControl
{
public:
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  AnimationNode& HoverNode() { return mHover; }
  AnimationNode& StateNode() { return mState; }

protected:
  TransportToggle(const Rect& rect, int paramIdx);
  void Prepare(AnimationNode& node, double in, double out);
  void PrepareAll();
  double Param(int index) const;
  AnimationNode mHover;
  AnimationNode mState;
};

class TrackingSwitch : public TransportToggle
{
public:
  TrackingSwitch(IPlugBase* plug, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  Color IconColor() const;
};

class TrackingSyncPausedSwitch : public TransportToggle
{
public:
  TrackingSyncPausedSwitch(IPlugBase* plug, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  AnimationNode& GrayNode() { return mGray; }

private:
  AnimationNode mGray;
};

class PlayPauseSwitch : public TransportToggle
{
public:
  PlayPauseSwitch(IPlugBase* plug, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  Color IconColor() const;
};

class InvertTimeCodeButton : public TransportToggle
{
public:
  InvertTimeCodeButton(IPlugBase* plug, const Rect& rect);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // Follows parameter 85 and grays itself in TIME CODE and SYSTEM TIME modes.
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Direction() { return mState; }

private:
  AnimationNode mGray;
  bool mPressed = false;
  // The button lies on the graph's time axis, which repaints at every frame.
  KeptControlPicture mPicture{ParameterIndex::ElapsedSeconds};
};

class SyncTimeCode : public IControl, public GrayOutControl, public VKnobDesignVG
{
public:
  SyncTimeCode(IPlugBase* plug, const Rect& rect, TimeCodeControl* start, TimeCodeControl* end);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Spin() { return mSpin; }

private:
  TimeCodeControl* mStart;
  TimeCodeControl* mEnd;
  AnimationNode mSpin;
};
