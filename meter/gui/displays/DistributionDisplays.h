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
#include "meter/gui/displays/MeterBarPainter.h"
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

// The histogram curve of the shown bins: the maxima of every three bins interpolated back to
// the bin resolution (so a single bin shows as a bump, not a spike), resampled to `points`
// values; `maximum` receives the largest envelope value over all bins, so that scrolling the
// shown span does not rescale the curve.
std::vector<float> DistributionCurve(const std::vector<float>& counts, int32_t first, int32_t count, int points,
                                     double& maximum);

// Curve painting shared by the three displays.
class DistributionPainter : public MeterBarPainter
{
public:
  explicit DistributionPainter(MeterAccess& meter) : MeterBarPainter(meter) {}

  void PaintLoudnessDistribution(DrawContext* context, const std::vector<float>& counts, int32_t first,
                                 int32_t count, const Rect& r, double lineWidth);
  void PaintTruePeakDistribution(DrawContext* context, const std::vector<float>& counts, int32_t first,
                                 int32_t count, const Rect& r, double lineWidth);
  void PaintMirroredDistribution(DrawContext* context, const std::vector<float>& counts, int32_t count,
                                 double rowRange, const Rect& r, double lineWidth, double fillOpacity);
  // The colour-zone backgrounds behind a graph.
  void DrawLoudnessColorBackground(DrawContext* context, const Rect& r);
  void DrawTruePeakColorBackground(DrawContext* context, const Rect& r);

private:
  void PaintCurve(DrawContext* context, const std::vector<float>& counts, int32_t first, int32_t count,
                  const Rect& r, const ColourZones& zones, double transition, double lineWidth, bool fill,
                  double fillOpacity);
  void PaintZoneBackground(DrawContext* context, const Rect& r, const ColourZones& zones, double transition,
                           double opacity);
};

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

class LoudnessDistributionDisplay : public IControl, public DistributionPainter, public ScaleDraw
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
  std::vector<float> mShown;
  std::vector<float> mLatest;
  std::vector<double> mDrawnCurve;
  DrawnDistribution mDrawn;
};

class PlrDistributionDisplay : public IControl, public DistributionPainter, public ScaleDraw
{
public:
  PlrDistributionDisplay(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  void ClearDistributionBins();
  DistributionModel& Model();

private:
  std::vector<float> mShown;
  DrawnDistribution mDrawn;
};

class TruePeakDistributionDisplay : public IControl, public DistributionPainter, public ScaleDraw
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
  std::vector<float> mCounts;
  std::vector<float> mShape;
  vantrel_array_smooth mSmoother;
};
