#include "meter/gui/displays/LoudnessMeterBars.h"

#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;

double LoudnessScaleFraction(MeterAccess& meter, double value)
{
  const int range = displays::ParamInt(meter, LoudnessGraphRange);
  return range > 0 ? (displays::ParamInt(meter, LoudnessGraphOffset) - value) / range : 1.0;
}

LoudnessMeterBar::LoudnessMeterBar(MeterAccess& meter, const Rect& rect, int32_t readoutId)
    : IControl(rect, -1), MeterBarPainter(meter), mReadoutId(readoutId)
{
}

void LoudnessMeterBar::Draw(IGraphics*)
{
  mLastValue = mPainterMeter.GetEngine().GetReadout(mReadoutId);
  DrawLoudnessMeterBar(GetDrawContext(), mDrawRect, mLastValue);
}

DynamicRangeMeter::DynamicRangeMeter(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), MeterBarPainter(meter)
{
}

void DynamicRangeMeter::Draw(IGraphics*)
{
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  mLastShortTerm = engine.GetReadout(kReadoutShortTerm);
  mLastPsr = engine.GetReadout(kReadoutPsr);
  Rect r = mDrawRect;
  r.L += 3;
  r.R -= 3;
  DrawDynamicsMeterBar(GetDrawContext(), r, mLastPsr, mLastShortTerm);
}

LraMeter::LraMeter(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), MeterBarPainter(meter) {}

void LraMeter::Draw(IGraphics*)
{
  mTargetRect = Rect();
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  mLastLow = engine.GetReadout(kReadoutRangeLow);
  mLastHigh = engine.GetReadout(kReadoutRangeHigh);
  if (std::fabs(mLastLow - mLastHigh) < 0.0000001)
    return;
  DrawLoudnessRangeBrackets(GetDrawContext(), mDrawRect, Color(255, 180, 180, 180),
                            LoudnessScaleFraction(mPainterMeter, mLastHigh), LoudnessScaleFraction(mPainterMeter, mLastLow));
}
