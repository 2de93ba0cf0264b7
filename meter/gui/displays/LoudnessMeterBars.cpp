/*
 * Shows engine readings as bars, a dynamics band and range brackets, and decides at each frame
 * whether they need a repaint. IsDirty compares fresh Readings with the snapshot kept in mDrawn,
 * and Draw renews that snapshot before it passes the values to the painter base class. Readings
 * must therefore list each engine value that Draw shows, or a change in it would go unnoticed.
 */
#include "meter/gui/displays/LoudnessMeterBars.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;

double LoudnessScaleFraction(MeterAccess& meter, double value)
{
  const int range = displays::ParamInt(meter, LoudnessGraphRange);
  // With offset -10 and range 50, a value of -20 gives 0.2. The result is not clamped: values
  // above the offset come out negative. A range of zero or less gives the bottom edge.
  return range > 0 ? (displays::ParamInt(meter, LoudnessGraphOffset) - value) / range : 1.0;
}

LoudnessMeterBar::LoudnessMeterBar(MeterAccess& meter, const Rect& rect, int32_t readoutId)
    : IControl(rect, -1), MeterBarPainter(meter), mReadoutId(readoutId)
{
}

std::vector<double> LoudnessMeterBar::Readings() const { return {mPainterMeter.GetEngine().GetReadout(mReadoutId)}; }

bool LoudnessMeterBar::IsDirty()
{
  // At least 1, as the span goes into the step that tells visible changes from invisible ones at
  // this bar height.
  const double span = std::max(1, displays::ParamInt(mPainterMeter, LoudnessGraphRange));
  return IControl::IsDirty() ||
         mDrawn.Differs(*this, Readings(), displays::InvisibleValueStep(*this, span, mDrawRect.H()));
}

void LoudnessMeterBar::Draw(IGraphics*)
{
  // The snapshot comes before the reading that is drawn. If the engine moves between the two, the
  // next frame still sees a difference; in the reverse order the newer value could be recorded
  // without being drawn.
  mDrawn.Take(*this, Readings());
  mLastValue = mPainterMeter.GetEngine().GetReadout(mReadoutId);
  DrawLoudnessMeterBar(GetDrawContext(), mDrawRect, mLastValue);
}

DynamicRangeMeter::DynamicRangeMeter(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), MeterBarPainter(meter)
{
}

std::vector<double> DynamicRangeMeter::Readings() const
{
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  return {engine.GetReadout(kReadoutShortTerm), engine.GetReadout(kReadoutPsr)};
}

bool DynamicRangeMeter::IsDirty() { return IControl::IsDirty() || mDrawn.Differs(*this, Readings()); }

void DynamicRangeMeter::Draw(IGraphics*)
{
  mDrawn.Take(*this, Readings());
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  mLastShortTerm = engine.GetReadout(kReadoutShortTerm);
  mLastPsr = engine.GetReadout(kReadoutPsr);
  Rect r = mDrawRect;
  r.L += 3;
  r.R -= 3;
  DrawDynamicsMeterBar(GetDrawContext(), r, mLastPsr, mLastShortTerm);
}

LraMeter::LraMeter(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), MeterBarPainter(meter) {}

std::vector<double> LraMeter::Readings() const
{
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  return {engine.GetReadout(kReadoutRangeLow), engine.GetReadout(kReadoutRangeHigh)};
}

bool LraMeter::IsDirty() { return IControl::IsDirty() || mDrawn.Differs(*this, Readings()); }

void LraMeter::Draw(IGraphics*)
{
  mDrawn.Take(*this, Readings());
  mTargetRect = Rect();
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  mLastLow = engine.GetReadout(kReadoutRangeLow);
  mLastHigh = engine.GetReadout(kReadoutRangeHigh);
  // Equal ends mean there is no range to show. The snapshot is already taken, so the control does
  // not stay dirty because of the early return.
  if (std::fabs(mLastLow - mLastHigh) < 0.0000001)
    return;
  // Fractions grow downwards, so the high end is passed first, as the top of the brackets.
  DrawLoudnessRangeBrackets(GetDrawContext(), mDrawRect, Color(255, 180, 180, 180),
                            LoudnessScaleFraction(mPainterMeter, mLastHigh), LoudnessScaleFraction(mPainterMeter, mLastLow));
}
