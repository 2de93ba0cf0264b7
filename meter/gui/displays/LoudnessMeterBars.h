#pragma once
// The live level meters of the main view on the loudness scale (parameters LoudnessGraphOffset and LoudnessGraphRange): the
// momentary or short-term bar, the realtime-dynamics band that rises from the short-term
// loudness by the PSR, and the two brackets that mark the loudness range. Each reads the engine
// (live, or the selected range) and the parameters afresh at every draw.
#include <cstdint>

#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/MeterBarPainter.h"

class MeterAccess;

// Position on the loudness scale as a fraction from the top edge (0 top, 1 bottom).
double LoudnessScaleFraction(MeterAccess& meter, double value);

class LoudnessMeterBar : public IControl, public MeterBarPainter
{
public:
  // readoutId: 1 momentary or 2 short-term.
  LoudnessMeterBar(MeterAccess& meter, const Rect& rect, int32_t readoutId);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the bars dirty when the engine's values move: they redraw every frame.
  bool IsDirty() override { return true; }
  double GetLastValue() const { return mLastValue; }

private:
  double mLastValue = -120.0;
  int32_t mReadoutId;
};

class DynamicRangeMeter : public IControl, public MeterBarPainter
{
public:
  DynamicRangeMeter(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the bars dirty when the engine's values move: they redraw every frame.
  bool IsDirty() override { return true; }

private:
  double mLastPsr = 0.0;
  double mLastShortTerm = 0.0;
};

class LraMeter : public IControl, public MeterBarPainter
{
public:
  LraMeter(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the bars dirty when the engine's values move: they redraw every frame.
  bool IsDirty() override { return true; }

private:
  double mLastLow = 0.0;
  double mLastHigh = 0.0;
};
