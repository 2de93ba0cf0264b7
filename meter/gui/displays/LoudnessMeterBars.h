#pragma once
// The live level meters of the main view on the loudness scale (parameters LoudnessGraphOffset and LoudnessGraphRange): the
// momentary or short-term bar, the realtime-dynamics band that rises from the short-term
// loudness by the PSR, and the two brackets that mark the loudness range. Each reads the engine
// (live, or the selected range) and the parameters afresh at every draw.
#include <cstdint>

#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/DisplayCommon.h"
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
  // Nothing else marks the bars dirty when the engine's values move: they compare what they
  // would draw with what they drew at every frame.
  bool IsDirty() override;
  double GetLastValue() const { return mLastValue; }

private:
  std::vector<double> Readings() const;
  double mLastValue = -120.0;
  int32_t mReadoutId;
  displays::DrawnReadings mDrawn;
};

class DynamicRangeMeter : public IControl, public MeterBarPainter
{
public:
  DynamicRangeMeter(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the bars dirty when the engine's values move: they compare what they
  // would draw with what they drew at every frame.
  bool IsDirty() override;

private:
  std::vector<double> Readings() const;
  double mLastPsr = 0.0;
  double mLastShortTerm = 0.0;
  displays::DrawnReadings mDrawn;
};

class LraMeter : public IControl, public MeterBarPainter
{
public:
  LraMeter(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the bars dirty when the engine's values move: they compare what they
  // would draw with what they drew at every frame.
  bool IsDirty() override;

private:
  std::vector<double> Readings() const;
  double mLastLow = 0.0;
  double mLastHigh = 0.0;
  displays::DrawnReadings mDrawn;
};
