/*
 * The audio thread writes one flag per block; the GUI tick smooths it and turns it and the running
 * parameter into two fades. Those fades then decide whether the control may show, which buttons
 * can be hit and what is drawn. The pause overlay takes precedence over the warning in the hit
 * test, the mouse handlers and Draw alike, with the same 0.001 threshold. Draw also places the
 * button boxes that the mouse code reads.
 */
#include "meter/gui/controls/PausedMeasurementsDraw.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/engine/ChannelLayouts.h"

using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);
const Color kGreyFill(76, 200, 200, 200);

void SetupFade(AnimationNode& node, IControl& owner)
{
  AttachNodeTo(node, owner);
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(0.3);
  node.SetOutDuration(0.3);
}

}  // namespace

PausedMeasurementsDraw::PausedMeasurementsDraw(IPlugBase*, const Rect& rect)
    : IControl(rect, -1), mResumeBox(0, 0, 0, 0), mDismissBox(0, 0, 0, 0), mSwitchBox(0, 0, 0, 0)
{
  // The given rect stays as the draw rect for the layout; IsHit goes by the button boxes instead.
  mTargetRect = Rect(0, 0, 0, 0);
  mSmoother.SetTimes(60.0, 12000.0, 5000.0, true);
}

double PausedMeasurementsDraw::Param(int index) const
{
  const IParam* p = mPlug ? mPlug->GetParam(index) : nullptr;
  // A missing parameter reads as 0, which OnTimerTick takes as measuring paused.
  return p ? p->Value() : 0.0;
}

void PausedMeasurementsDraw::Prepare()
{
  SetupFade(mPausedFade, *this);
  SetupFade(mWarningFade, *this);
  SetupFade(mOverlayHover, *this);
}

void PausedMeasurementsDraw::SetHidden(bool hidden) { mRequestedHidden = hidden; }

void PausedMeasurementsDraw::RestartWarning()
{
  mSmoother.SetTimes(60.0, 12000.0, 5000.0, true);
  mIncoming.store(0);
}

void PausedMeasurementsDraw::DetectIncomingAudio(const HostTimeInfo& transport, double** inputs, int frames)
{
  int32_t flag = 0;
  // Each break leaves the flag at 0, and the store after the loop runs in every case, so a failed
  // condition also clears an earlier 1.
  do {
    if (Param(SpareParam208) >= 0.5) break;
    // Evaluated again until one of the four positions is not negative, then it stays 1. While it
    // is 0 the running flag is ignored and cannot suppress the detection.
    if (mTransportKnown <= 0)
      mTransportKnown = (transport.samplePos < 0 && transport.ppqPos < 0 && transport.cycleStart < 0 && transport.cycleEnd < 0) ? 0 : 1;
    if (static_cast<int>(Param(HistogramMode)) == 3) break;
    if (mTransportKnown == 1 && transport.transportIsRunning) break;
    if (!mPlug || !inputs) break;
    int connected = 0;
    const int channels = mPlug->NInChannels();
    // If channel 0 is reported unconnected, all channels are taken. Otherwise the unbroken run of
    // connected channels from 0 counts: on, on, off, on gives 2.
    if (channels > 0 && !mPlug->IsInChannelConnected(0)) {
      connected = channels;
    } else {
      while (connected < channels && mPlug->IsInChannelConnected(connected)) ++connected;
    }
    const int layout = ChannelCountForLayout(*mPlug, static_cast<ChannelLayoutId>(static_cast<int>(Param(ChannelLayout))));
    const int n = std::min(layout, connected);
    // The inner break leaves one channel, and !flag skips the rest. A level of 0.001 is -60 dB
    // relative to 1.0.
    for (int c = 0; c < n && !flag; ++c) {
      const double* in = inputs[c];
      if (!in) continue;
      for (int i = 0; i < frames; ++i)
        if (std::fabs(in[i]) > 0.001) { flag = 1; break; }
    }
  } while (false);
  mIncoming.store(flag);
}

void PausedMeasurementsDraw::OnTimerTick()
{
  if (!mGraphics) return;
  Prepare();
  const double x = mIncoming.load();
  // One-pole smoothing: the coefficient is the share of the old distance that is kept. From 0 with
  // x = 1, n ticks give 1 - attack^n, so a burst too short to pass 0.5 shows no warning.
  mSmoother.value = x + (mSmoother.value - x) * (x > mSmoother.value ? mSmoother.attack : mSmoother.release);
  FollowCondition(mWarningFade, mSmoother.value > 0.5);
  FollowCondition(mPausedFade, Param(MeasurementRunning) < 0.5);
  // Unless hiding was requested, the control stays shown until both fades are fully out, so the
  // closing animation is seen. The base SetHidden is named because the override just records the
  // request.
  if (mPausedFade.GetValue() > 0.0 || mWarningFade.GetValue() > 0.0) {
    if (mHidden != mRequestedHidden) IControl::SetHidden(mRequestedHidden);
  } else {
    if (!mHidden) IControl::SetHidden(true);
    StartOutIfIn(mOverlayHover);
  }
}

bool PausedMeasurementsDraw::IsHit(float x, float y)
{
  if (mPausedFade.GetValue() > 0.001) return vtrdraw::Contains(mResumeBox, x, y);
  if (mWarningFade.GetValue() > 0.001) return vtrdraw::Contains(mDismissBox, x, y) || vtrdraw::Contains(mSwitchBox, x, y);
  return false;
}

void PausedMeasurementsDraw::SetParamThroughGui(int index, double value)
{
  IParam* p = mPlug ? mPlug->GetParam(index) : nullptr;
  if (!p) return;
  // Callers pass plain values; both calls below take the normalised one.
  const double normalised = p->ToNormalized(value);
  if (mGraphics) mGraphics->SetControlsFromPlug(index, normalised, true);
  mPlug->SetParamFromGui(index, normalised);
}

void PausedMeasurementsDraw::DismissWarning()
{
  SetParamThroughGui(SpareParam208, 1.0);
  mIncoming.store(0);
  // Zeroing the smoother lets the fade-out start at the next tick instead of waiting for the
  // release.
  mSmoother.value = 0.0;
}

void PausedMeasurementsDraw::OnMouseDown(float x, float y, const MouseMod&)
{
  if (mPausedFade.GetValue() > 0.001) {
    if (vtrdraw::Contains(mResumeBox, x, y)) SetParamThroughGui(MeasurementRunning, 1.0);
    // Returns on a miss too: the warning boxes keep their last place and must not react under the
    // pause overlay.
    return;
  }
  if (mWarningFade.GetValue() <= 0.001) return;
  if (vtrdraw::Contains(mDismissBox, x, y)) {
    DismissWarning();
  } else if (vtrdraw::Contains(mSwitchBox, x, y) && mPlug) {
    if (IParam* mode = mPlug->GetParam(HistogramMode)) {
      if (mGraphics) mGraphics->SetControlsFromPlug(HistogramMode, 3.0, false);
      // Set before the host call, whose normalised value is read back from the parameter.
      mode->Set(mode->Constrain(3.0));
      mPlug->HostParamChanged(HistogramMode, mode->GetNormalized());
      mPlug->ParamChanged(HistogramMode, 2);
    }
    DismissWarning();
  }
}

void PausedMeasurementsDraw::OnMouseOver(float x, float y, const MouseMod&)
{
  Prepare();
  if (mPausedFade.GetValue() > 0.001) {
    if (vtrdraw::Contains(mResumeBox, x, y)) {
      if (mGraphics) mGraphics->SetMouseCursor(kCursorHand);
      mResumeLook.HoverIn(*this);
    }
    StartInIfOut(mOverlayHover);
  } else if (mWarningFade.GetValue() > 0.001) {
    if (vtrdraw::Contains(mDismissBox, x, y)) {
      if (mGraphics) mGraphics->SetMouseCursor(kCursorHand);
      mDismissLook.HoverIn(*this);
    } else if (vtrdraw::Contains(mSwitchBox, x, y)) {
      if (mGraphics) mGraphics->SetMouseCursor(kCursorHand);
      mSwitchLook.HoverIn(*this);
    }
    StartInIfOut(mOverlayHover);
  } else {
    StartOutIfIn(mOverlayHover);
  }
}

void PausedMeasurementsDraw::OnMouseOut()
{
  Prepare();
  if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
  // All three, as the overlay may have changed since the pointer came in.
  mResumeLook.HoverOut(*this);
  mDismissLook.HoverOut(*this);
  mSwitchLook.HoverOut(*this);
  StartOutIfIn(mOverlayHover);
}

void PausedMeasurementsDraw::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  const float L = mDrawRect.L, T = mDrawRect.T, R = mDrawRect.R;
  const float cx = (mDrawRect.L + mDrawRect.R) / 2, cy = (mDrawRect.T + mDrawRect.B) / 2;
  SetFontId(ctx.fonts.Find("OpenSans-ExtraBold"));
  const double p = mPausedFade.GetValue(), e = mWarningFade.GetValue(), hover = mOverlayHover.GetValue();
  auto alphaOf = [](double a) { return static_cast<int>(std::clamp(a, 0.0, 1.0) * 255.0); };
  if (p > 0.001) {
    mResumeBox = Rect(cx - 45, cy - 15, cx + 45, cy + 15);
    mResumeLook.opacity = hover * p;
    mResumeLook.DrawFrame(ctx, mResumeBox, kGreyFill, false, true, kWhite);
    // The labels cross-fade: hover 0.25 at p = 1 gives PAUSED an alpha of 191 and RESUME 63.
    DrawText(&ctx, "PAUSED", 13, Color(alphaOf((1 - hover) * p), 250, 250, 250), mResumeBox, kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, "RESUME", 13, Color(alphaOf(hover * p), 250, 250, 250), mResumeBox, kHAlignCenter, kVAlignMiddle);
  } else if (e > 0.001) {
    // Two 90 by 30 buttons with a gap of 20 around the centre; the text area ends 20 above them.
    mDismissBox = Rect(cx - 100, cy + 35, cx - 10, cy + 65);
    mSwitchBox = Rect(cx + 10, cy + 35, cx + 100, cy + 65);
    DrawTextWrapped(&ctx, kWarningText, 15, Color(alphaOf(e), 250, 250, 250), Rect(L + 100, T, R - 100, cy + 15), kHAlignCenter, 2);
    mDismissLook.opacity = e;
    mSwitchLook.opacity = e;
    mDismissLook.DrawFrame(ctx, mDismissBox, kGreyFill, false, true, kWhite);
    mSwitchLook.DrawFrame(ctx, mSwitchBox, Color(255, 101, 148, 245), false, true, kWhite);
    DrawText(&ctx, "DISMISS", 13, Color(alphaOf(e), 250, 250, 250), mDismissBox, kHAlignCenter, kVAlignMiddle);
    DrawText(&ctx, "SWITCH", 13, Color(alphaOf(e), 250, 250, 250), mSwitchBox, kHAlignCenter, kVAlignMiddle);
  }
}
