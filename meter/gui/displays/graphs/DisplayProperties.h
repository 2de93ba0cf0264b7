#pragma once
// The invisible control that carries the history graphs' shared view (GraphViewState) and the
// display buffers through the GUI's timer: every tick it saves the key/value stores, takes the
// meter's requests (reset view, rebuild, redraw, A/B switch), updates the buffers from the
// engine and refreshes the live edge and the visible range at the rate of parameter 73. The
// scroll glide back to the live edge is its animation node (0 to 1, quintic ease-out, 0.3 s).
// It also registers the fallback fonts with the window the first time it draws.
//
// One per meter, attached before every graph control, which hold a pointer to it. GUI thread.
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/DisplayBuffers.h"
#include "meter/gui/displays/graphs/GraphViewState.h"

class FontFallbackList;
class MeterAccess;

class DisplayProperties : public IControl, public DisplayBuffers
{
public:
  DisplayProperties(MeterAccess& meter, FontFallbackList* fallbacks);
  ~DisplayProperties() override;

  void OnTimerTick() override { Tick(); }
  void Draw(IGraphics* graphics) override;
  void OnWindowOpen() override;
  void OnInit() override;

  void Tick();
  int32_t GetScrollPosition();
  void SetScrollPosition(int32_t v);
  void ResetView();
  void UpdateVisibleRange() { view.UpdateVisibleRange(historyStart, displayRatio); }
  void Refresh();
  // Every history graph redraws while this is set (one tick per redraw request).
  bool Dirty() const { return view.dirty; }
  void RequestRedraw()
  {
    view.redrawRequest = true;
    ++view.generation;
  }

  GraphViewState view;
  AnimationNode scroll;

private:
  void SyncGlide();
  void EndGlide();
  GraphViewState::Inputs ReadInputs();
  double P(int index) const;

  MeterAccess& mMeter;
  FontFallbackList* mFallbacks;
  bool mSwitched = false;
};

// What a control drew from the view: the view's picture generation, its rect, every parameter
// value and the control's own state that its draw shows (hover, presses, its animations). A
// dirty view tick that changed none of these has nothing new for the control to draw.
class DrawnFromView
{
public:
  void Take(const DisplayProperties& view, const IControl& control, std::vector<double> own)
  {
    mTaken = true;
    mGeneration = view.view.generation;
    mRequests = view.view.generation - view.view.refreshGenerations;
    mRect = control.GetDrawRect();
    mParams.Take(control.GetPlug());
    mOwn = std::move(own);
  }
  bool Differs(const DisplayProperties& view, const IControl& control, const std::vector<double>& own) const
  {
    return !mTaken || mGeneration != view.view.generation || !SameDraw(control, own);
  }
  // Whether the view only moved on since (its refreshes alone raised the generation): the same
  // rect, parameters and own state, and no redraw request, rebuild or A/B switch.
  bool OnlyMovedOn(const DisplayProperties& view, const IControl& control, const std::vector<double>& own) const
  {
    return mTaken && mRequests == view.view.generation - view.view.refreshGenerations && SameDraw(control, own);
  }

private:
  bool SameDraw(const IControl& control, const std::vector<double>& own) const
  {
    return mRect == control.GetDrawRect() && mOwn == own && !mParams.Differs(control.GetPlug());
  }

  bool mTaken = false;
  uint64_t mGeneration = 0, mRequests = 0;
  Rect mRect;
  displays::ParamSnapshot mParams;
  std::vector<double> mOwn;
};
