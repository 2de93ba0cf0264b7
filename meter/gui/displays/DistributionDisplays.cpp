/*
 * Shows three count histograms as curves on the GUI thread and decides when each is worth
 * repainting. A redraw request reaches a display through its model's atomic flag, which IsDirty
 * takes and clears on each poll; Draw then copies the counts once and paints from that copy. The
 * loudness and dynamics displays also keep what they drew last, so a request that finds the same
 * picture ends in IsDirty. The true-peak display repaints on each request and feeds its normalised
 * counts through a smoother it keeps from frame to frame.
 */
#include "meter/gui/displays/DistributionDisplays.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/core/MeterModels.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamInt;
using displays::ParamOn;

namespace {

// Shared by Draw and CurveOf: the curve that IsDirty compares has to be computed with the width
// the painter gets.
constexpr double kLoudnessLineWidth = 2.0;
// White at alpha 20 of 255, about 8 percent, as the colour takes alpha first.
constexpr Color kFaintLines{20, 255, 255, 255};

GraphRect PainterRect(const Rect& r) { return GraphRect{r.L, r.T, r.R, r.B}; }

}  // namespace

// With offset 0 and range 40, first is (0 - 40 + 70) * 10 = 300, the bin of -40 LUFS, and count is
// 700 - 301 = 399. A range reaching below -70 LUFS makes first negative, so users of the span must
// not index with it unchecked.
BinSpan LoudnessVisibleBins(int32_t offset, double range)
{
  BinSpan s;
  s.first = static_cast<int32_t>((offset - range + 70) * 10);
  s.count = (offset + 70) * 10 - (s.first + 1);
  return s;
}

// Five bins per dB: top 0 and range 60 give first = 90 * 5 = 450 and count = 750 - 451 = 299.
BinSpan TruePeakVisibleBins(int32_t top, int32_t range)
{
  BinSpan s;
  s.first = static_cast<int32_t>((top - range + 150) * 5);
  s.count = (top + 150) * 5 - (s.first + 1);
  return s;
}

void ClearModelCounts(DistributionModel& model)
{
  for (size_t i = 0; i < model.counts.size(); ++i)
    model.SetCount(i, 0.0f);
  // Raised after the zeros are stored, so the next IsDirty poll sees the request and the emptied
  // histogram gets drawn.
  model.redraw.store(true, std::memory_order_relaxed);
}

void ReadCounts(const DistributionModel& model, std::vector<float>& out)
{
  out.resize(model.counts.size());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = model.Count(i);
}

void DrawnDistribution::Take(const std::vector<float>& counts, const IPlugBase* plug, const Rect& rect)
{
  mTaken = true;
  mCounts = counts;
  mRect = rect;
  mParams.Take(plug);
}

// The cheap rect and size tests come first; the size test also keeps the index loop inside both
// vectors. The counts are read live from the model, without a copy.
bool DrawnDistribution::Differs(const DistributionModel& model, const IPlugBase* plug, const Rect& rect) const
{
  if (!mTaken || !(rect == mRect) || model.counts.size() != mCounts.size())
    return true;
  for (size_t i = 0; i < mCounts.size(); ++i)
    if (model.Count(i) != mCounts[i])
      return true;
  return mParams.Differs(plug);
}

bool DrawnDistribution::LookDiffers(const IPlugBase* plug, const Rect& rect) const
{
  return !mTaken || !(rect == mRect) || mParams.Differs(plug);
}

// ---- Loudness ----

LoudnessDistributionDisplay::LoudnessDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), GraphsDraw(meter), ScaleDraw(meter), mMeter(meter)
{
}

DistributionModel& LoudnessDistributionDisplay::Model() { return mMeter.GetLoudnessDistribution(); }

// Tests run from cheap to costly: the base flag, a request with changed counts or look, then the
// curve itself. The flag is taken before anything else, so a request arriving later stays set for
// the next poll.
bool LoudnessDistributionDisplay::IsDirty()
{
  // The meter asks for a redraw at every new history point, counted or not (silence is not):
  // only a changed picture is repainted.
  const bool requested = Model().redraw.exchange(false, std::memory_order_relaxed);
  if (IControl::IsDirty())
    return true;
  if (!requested || !mDrawn.Differs(Model(), GetPlug(), mDrawRect))
    return false;
  // A new rect or parameter needs a repaint even if the curve points agree, since a colour change
  // does not move them. Past this test only the counts can have changed.
  if (mDrawn.LookDiffers(GetPlug(), mDrawRect))
    return true;
  ReadCounts(Model(), mLatest);
  const std::vector<double> latest = CurveOf(mLatest);
  if (latest.size() != mDrawnCurve.size())
    return true;
  // Once most counts sit in a few bins, every new point moves the rest of the curve by a small
  // fraction of a pixel (it is relative to a maximum that keeps growing). Such a move changes no
  // pixel by more than a few levels, so the drawn curve stands until some point has moved further
  // from it; the shifts add up against the drawn curve, never against the previous counts.
  const double tolerance = displays::InvisibleShift(*this);
  for (size_t j = 0; j < latest.size(); ++j)
    if (std::fabs(latest[j] - mDrawnCurve[j]) > tolerance)
      return true;
  return false;
}

// Takes the same bins, rect and line width that Draw hands to the painter. Change one without the
// other and IsDirty judges a curve that is not on screen.
std::vector<double> LoudnessDistributionDisplay::CurveOf(const std::vector<float>& counts)
{
  const BinSpan bins = LoudnessVisibleBins(ParamInt(mMeter, LoudnessGraphOffset), Param(mMeter, LoudnessGraphRange));
  return DistributionCurveX(counts, bins.first, bins.count, PainterRect(mDrawRect), kLoudnessLineWidth);
}

void LoudnessDistributionDisplay::ClearDistributionBins() { ClearModelCounts(Model()); }

void LoudnessDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const BinSpan bins = LoudnessVisibleBins(ParamInt(mMeter, LoudnessGraphOffset), Param(mMeter, LoudnessGraphRange));
  // One copy serves the snapshot, the stored curve and the painter. Reading the model again for
  // each could mix in counts added meanwhile, and the record would no longer match the picture.
  ReadCounts(Model(), mShown);
  mDrawn.Take(mShown, GetPlug(), mDrawRect);
  mDrawnCurve = CurveOf(mShown);
  if (ctx)
  {
    if (ParamOn(mMeter, LoudnessColoredBackground))
      DrawLoudnessColorBackground(*ctx, PainterRect(mDrawRect));
    PaintLoudnessDistribution(*ctx, mShown, bins.first, bins.count, PainterRect(mDrawRect), kLoudnessLineWidth);
  }
  DrawLoudnessScaleLines(ctx, kFaintLines, 1.0, mDrawRect, true, false, false);
}

// ---- Dynamics ----

PlrDistributionDisplay::PlrDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), GraphsDraw(meter), ScaleDraw(meter), mMeter(meter)
{
}

DistributionModel& PlrDistributionDisplay::Model() { return mMeter.GetDynamicsDistribution(); }

bool PlrDistributionDisplay::IsDirty()
{
  // Taken on its own line so the request is cleared even when the base class already reports
  // dirty; otherwise it would cause a second look at the next poll.
  const bool requested = Model().redraw.exchange(false, std::memory_order_relaxed);
  return IControl::IsDirty() || (requested && mDrawn.Differs(Model(), GetPlug(), mDrawRect));
}

void PlrDistributionDisplay::ClearDistributionBins() { ClearModelCounts(Model()); }

void PlrDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const double range = Param(mMeter, DynamicsGraphRange);
  ReadCounts(Model(), mShown);
  mDrawn.Take(mShown, GetPlug(), mDrawRect);
  if (ctx)
  {
    ctx->Save();
    // Ten bins per unit of range, starting at bin 0: a range of 20 shows 200 bins. The opacity
    // parameter is a percentage, so 50 becomes 0.5.
    PaintMirroredDistribution(*ctx, mShown, static_cast<int64_t>(range * 10), 0.0, range, PainterRect(mDrawRect), 2.0,
                              Param(mMeter, GraphFillOpacity) / 100.0);
    ctx->Restore();
  }
  DrawPlrScaleLines(ctx, kFaintLines, 1.0, mDrawRect, true);
}

// ---- True peak ----

TruePeakDistributionDisplay::TruePeakDistributionDisplay(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), GraphsDraw(meter), ScaleDraw(meter), mMeter(meter), mCounts(1000, 0.0f), mShape(1000, 0.0f)
{
  mSmoother.Smooth(mShape, mShape, 100, 100, 60);
  mSmoother.Reset(0.0f);
  // Filled last so that GetShape gives zeros until the first Draw, whatever the smoothing pass
  // wrote. The 1000 bins of 0.2 dB cover 200 dB upwards from -150 dBTP.
  std::fill(mShape.begin(), mShape.end(), 0.0f);
}

DistributionModel& TruePeakDistributionDisplay::Model() { return mMeter.GetTruePeakDistribution(); }

bool TruePeakDistributionDisplay::IsDirty()
{
  // The exchange stands left of the || so that it runs on every poll; on the right, a dirty base
  // class would leave the request pending.
  return Model().redraw.exchange(false, std::memory_order_relaxed) || IControl::IsDirty();
}

void TruePeakDistributionDisplay::ClearCounts() { ClearModelCounts(Model()); }

void TruePeakDistributionDisplay::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  ReadCounts(Model(), mCounts);
  // Both vectors are held at 1000 entries, because the loop below indexes mCounts by the size of
  // mShape.
  mCounts.resize(1000, 0.0f);
  mShape.resize(1000, 0.0f);
  const BinSpan bins = TruePeakVisibleBins(ParamInt(mMeter, PeakMeterTop), ParamInt(mMeter, PeakMeterRange));
  // Starting at the smallest normal float rather than 0 keeps an empty histogram at 0 / FLT_MIN =
  // 0 instead of 0 / 0 = NaN. Otherwise the fullest bin becomes 1: counts of 5 and 20 give 0.25
  // and 1.
  float m = FLT_MIN;
  for (float c : mCounts)
    m = std::max(m, c);
  for (size_t i = 0; i < mShape.size(); ++i)
    mShape[i] = mCounts[i] / m;
  mSmoother.Smooth(mShape, mShape, 100, 100, 60);
  if (ctx)
  {
    if (ParamOn(mMeter, TruePeakColoredBackground))
      DrawTruePeakColorBackground(*ctx, PainterRect(mDrawRect));
    PaintTruePeakDistribution(*ctx, mShape, bins.first, bins.count, PainterRect(mDrawRect), 2.0);
  }
  DrawTruePeakScaleLines(ctx, Color(255, 250, 250, 250), mDrawRect, 0.078, false, false);
}
