#pragma once
// The invisible control that carries the history graphs' shared view (GraphViewState) and the
// display buffers through the GUI's timer: every tick it saves the key/value stores, takes the
// meter's requests (reset view, rebuild, redraw, A/B switch), updates the buffers from the
// engine and refreshes the live edge and the visible range at the rate of parameter 73. The
// scroll glide back to the live edge is its animation node (0 to 1, quintic ease-out, 0.3 s).
// It also registers the fallback fonts with the window the first time it draws.
//
// One per meter, attached before every graph control, which hold a pointer to it. GUI thread.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/graphs/DisplayBuffers.h"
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
  void RequestRedraw() { view.redrawRequest = true; }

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
