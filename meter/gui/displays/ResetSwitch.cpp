/*
 * Clears the measurements on a click and shows the press for a few timer ticks. The press look
 * runs through mValue: Draw reads it to steer the press animation and then sets it to 0, while
 * OnTimerTick raises it to 1 again until mPressCounter reaches kPressTicks. Hovering has its own
 * animation, driven by the mouse events.
 */
#include "meter/gui/displays/ResetSwitch.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterModels.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/DistributionDisplays.h"
#include "meter/gui/displays/PeakMeterBars.h"

using namespace ParameterIndex;

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

ResetSwitch::ResetSwitch(MeterAccess& meter, VantrelPeakMeterBars* peakBars, const Rect& rect)
    : IControl(rect, -1), mMeter(meter), mPeakBars(peakBars)
{
  SetDblAsSingleClick(true);
  SetTooltip("Click this button to clear all measurements.");
  displays::SetUpNode(mHover, this, &meter.Plug(), kEaseQuintOut, 0.3, 0.6);
  displays::SetUpNode(mPress, this, &meter.Plug(), kEaseQuintOut, 0.3, 0.6);
}

void ResetSwitch::OnMouseDown(float, float, const MouseMod&)
{
  // Held to the end of the method, so other holders of the plug lock do not meet half-cleared
  // measurements.
  PlugMutexLock lock(mMeter.GetMutex());
  mValue = 1.0;
  mPressCounter = 0;

  // The meter's measurement reset: clock, engine (its selection with it), distributions,
  // dropped-file texts, graph view and display buffers, the peak bars on their next frame.
  mMeter.ResetMeasurements();
  // The distribution displays arrive through setters, and one that was not set is skipped.
  if (mLoudness)
    mLoudness->ClearDistributionBins();
  if (mDynamics)
    mDynamics->ClearDistributionBins();
  if (mTruePeak)
    mTruePeak->ClearCounts();
  GraphViewModel& view = mMeter.GetGraphView();
  // Leaves a request in the view instead of scrolling here.
  view.scrollResetRequested.store(true);
  mMeter.SetParamAndNotify(GraphFollowsInput, 1.0, kParamChangeFromGui);
  if (mPeakBars)
    mPeakBars->ResetLevels();
  mMeter.Plug().ParamChanged(ResetGraphCommand, 0);
  SetDirty(false);
}

void ResetSwitch::OnMouseOver(float, float, const MouseMod&)
{
  if (mGraphics)
    mGraphics->SetMouseCursor(kCursorHand);
  // Direction 1 means out and 0 means in; the test keeps repeated mouse events from restarting a
  // running animation.
  if (mHover.GetDirection() == 1)
    mHover.StartIn();
}

void ResetSwitch::OnMouseOut()
{
  if (mGraphics)
    mGraphics->SetMouseCursor(kCursorArrow);
  if (mHover.GetDirection() == 0)
    mHover.StartOut();
}

void ResetSwitch::OnTimerTick()
{
  // A click sets the counter to 0, so the next seven ticks renew the press; after that the 0 left
  // by Draw stands and the release can start.
  if (mPressCounter < kPressTicks)
  {
    mValue = 1.0;
    SetDirty(false);
    ++mPressCounter;
  }
}

void ResetSwitch::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx)
    return;
  // Each branch also tests the direction, so an animation starts once per change and not on every
  // draw.
  if (mValue < 0.5 && mPress.GetDirection() == 0)
    mPress.StartOut();
  else if (mValue >= 0.5 && mPress.GetDirection() == 1)
    mPress.StartIn();
  const double p = mPress.GetValue();
  const Rect& r = mDrawRect;
  const double cx = (r.L + r.R) / 2.0, cy = (r.T + r.B) / 2.0, radius = r.H() / 2.0;
  ctx->NewPath();
  ctx->Arc(cx, cy, radius, 0.0, 2.0 * kPi);
  // Goes from 201, 120, 120 at rest to 255, 178, 178 when fully pressed.
  displays::SetSource(ctx, Color(255, static_cast<int>(201 + 54 * p), static_cast<int>(120 + 58 * p),
                                 static_cast<int>(120 + 58 * p)));
  // Keeps the circle's path, which the hover tint below fills a second time.
  ctx->FillPreserve();
  ctx->SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2 * mHover.GetValue());
  ctx->Fill();

  // The cross stays a quarter of the width inside the rect: 5 on each side for a width of 20.
  const double q = r.W() / 4.0;
  ctx->NewPath();
  ctx->MoveTo(r.L + q, r.T + q);
  ctx->LineTo(r.R - q, r.B - q);
  ctx->MoveTo(r.R - q, r.T + q);
  ctx->LineTo(r.L + q, r.B - q);
  displays::SetSource(ctx, Color(255, 229, 229, 229));
  displays::SetLineCap(ctx, 1);
  displays::SetLineWidth(ctx, 2.0);
  ctx->Stroke();
  // The context is shared with other controls, so the cap is set back to 0.
  displays::SetLineCap(ctx, 0);
  mValue = 0.0;
}
