#pragma once
// The narrow displays beside the history graphs that show how often each value occurred during
// the measurement: the loudness distribution (short-term loudness, 0.1 LU bins from -70 LUFS),
// the dynamics distribution (PSR, 0.1 LU bins from 0, mirrored about the middle) and the
// true-peak distribution (0.2 dB bins from -150 dBTP, normalised and smoothed between frames).
// The histograms are the meter's distribution models; the meter's per-block update fills them
// and asks for a redraw, a reset clears them. The visible part becomes a smooth curve standing
// on its side (count growing leftwards from the right edge) in the zone colours, with the
// matching faint scale lines over it.
//
// Threads: GUI thread. Counts are read as relaxed atomics without the plug lock (the vectors
// never change size); the clear operations run with the plug lock held.
#include <cstdint>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/ArraySmooth.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/GraphsDraw.h"
#include "meter/gui/displays/ScaleDraw.h"

struct DistributionModel;

// The visible bins of the loudness display: first bin and count, bottom to top.
struct BinSpan
{
  int32_t first = 0;
  int32_t count = 0;
};
BinSpan LoudnessVisibleBins(int32_t offset, double range);
BinSpan TruePeakVisibleBins(int32_t top, int32_t range);

// Sets every count of a model to 0 (the vector keeps its size). Plug lock held.
void ClearModelCounts(DistributionModel& model);
// A snapshot of a model's counts, each read as a relaxed atomic.
void ReadCounts(const DistributionModel& model, std::vector<float>& out);

// What a distribution display drew last: the counts, every parameter value (the scale, colours
// and fill follow many of them) and the rect. A redraw request that finds the same picture
// repaints nothing.
class DrawnDistribution
{
public:
  void Take(const std::vector<float>& counts, const IPlugBase* plug, const Rect& rect);
  bool Differs(const DistributionModel& model, const IPlugBase* plug, const Rect& rect) const;
  // Whatever the counts: another rect or parameter (or nothing drawn yet).
  bool LookDiffers(const IPlugBase* plug, const Rect& rect) const;

private:
  bool mTaken = false;
  std::vector<float> mCounts;
  displays::ParamSnapshot mParams;
  Rect mRect;
};

class LoudnessDistributionDisplay : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  LoudnessDistributionDisplay(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  // Sets every count to 0 (plug lock held by the caller).
  void ClearDistributionBins();
  DistributionModel& Model();

private:
  // The x of every point of the curve the counts give under the current look: new counts that
  // leave every point where it is (a steady tone adds to the same bins, and the curve is
  // relative to its maximum) change nothing on screen.
  std::vector<double> CurveOf(const std::vector<float>& counts);
  MeterAccess& mMeter;
  std::vector<float> mShown;
  std::vector<float> mLatest;
  std::vector<double> mDrawnCurve;
  DrawnDistribution mDrawn;
};

class PlrDistributionDisplay : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  PlrDistributionDisplay(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  void ClearDistributionBins();
  DistributionModel& Model();

private:
  MeterAccess& mMeter;
  std::vector<float> mShown;
  DrawnDistribution mDrawn;
};

class TruePeakDistributionDisplay : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  TruePeakDistributionDisplay(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  void ClearCounts();
  DistributionModel& Model();
  // The counts scaled to 0..1 and smoothed, as last drawn.
  const std::vector<float>& GetShape() const { return mShape; }

private:
  MeterAccess& mMeter;
  std::vector<float> mCounts;
  std::vector<float> mShape;
  vantrel_array_smooth mSmoother;
};
