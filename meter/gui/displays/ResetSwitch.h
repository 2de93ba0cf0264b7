#pragma once
// The round RESET button of the main view: a click clears every measurement at once under the
// plug lock (engine results and histories, the three distributions, the peak bars, the dropped
// file's texts, the graph view and the transport clock) and sets the graph back to following
// the input. It draws a circle with a cross and animates hover and press.
#include <cstdint>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class LoudnessDistributionDisplay;
class MeterAccess;
class PlrDistributionDisplay;
class TruePeakDistributionDisplay;
class VantrelPeakMeterBars;

class ResetSwitch : public IControl
{
public:
  // The press look lasts this many timer ticks after a click.
  static constexpr int32_t kPressTicks = 7;

  ResetSwitch(MeterAccess& meter, VantrelPeakMeterBars* peakBars, const Rect& rect);

  void SetLoudnessDistributionDisplay(LoudnessDistributionDisplay* d) { mLoudness = d; }
  void SetPlrDistributionDisplay(PlrDistributionDisplay* d) { mDynamics = d; }
  void SetTruePeakDistributionDisplay(TruePeakDistributionDisplay* d) { mTruePeak = d; }

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;

  int32_t GetPressCounter() const { return mPressCounter; }
  const AnimationNode& GetHover() const { return mHover; }
  const AnimationNode& GetPress() const { return mPress; }

private:
  MeterAccess& mMeter;
  VantrelPeakMeterBars* mPeakBars;
  LoudnessDistributionDisplay* mLoudness = nullptr;
  PlrDistributionDisplay* mDynamics = nullptr;
  TruePeakDistributionDisplay* mTruePeak = nullptr;
  // Starts at the end of the press look, so that a new button does not flash pressed.
  int32_t mPressCounter = kPressTicks;
  AnimationNode mHover;
  AnimationNode mPress;
};
