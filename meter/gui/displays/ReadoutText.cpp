/*
 * Turns an engine result into a number, unit and colour, and repaints when that look changes.
 * MakeReadoutLook is the one place where the look is decided: Draw paints and stores it, and
 * IsDirty builds it again from the current value and parameters to compare. A click on a
 * held-maximum readout clears the engine's value under the plug lock and starts the ripple, which
 * keeps the control dirty until it has run out and been painted over.
 */
#include "meter/gui/displays/ReadoutText.h"

#include <algorithm>
#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamOn;
using displays::RoundTenth;

namespace {

constexpr Color kTextColour{255, 250, 250, 250};
constexpr Color kOrange{255, 255, 127, 0};
constexpr Color kRed{255, 241, 60, 69};
constexpr int kPillInset = 20;

}  // namespace

// The fallback row is static, so the returned reference stays valid after the call and ReadoutText
// can keep a pointer to it.
const ReadoutDefinition& ReadoutConfigFor(int32_t id)
{
  static constexpr ReadoutDefinition kNoRow{static_cast<ReadoutId>(0), "", nullptr, nullptr, nullptr,
                                            ReadoutUnit::kLoudness, -70, -2, -1, -1, ReadoutSummary::kNone,
                                            nullptr, false};
  const ReadoutDefinition* row = GetReadoutDefinition(id);
  return row ? *row : kNoRow;
}

ReadoutLook MakeReadoutLook(MeterAccess& meter, int32_t readoutId, double value)
{
  const ReadoutDefinition& c = ReadoutConfigFor(readoutId);
  // A threshold without a parameter becomes -999999 or 999999, far outside real levels, so its
  // alert does not fire. Value and thresholds are rounded alike, which makes the colour agree with
  // the printed number: -0.96 against a high limit of -1.0 counts as equal and is not red.
  const double low = RoundTenth(c.alertLowParam >= 0 ? Param(meter, c.alertLowParam) : -999999.0);
  const double high = RoundTenth(c.alertHighParam >= 0 ? Param(meter, c.alertHighParam) : 999999.0);
  const double v = RoundTenth(value);
  const bool relative = ParamOn(meter, RelativeScale);
  const bool difference = c.unit == ReadoutUnit::kDifference;

  ReadoutLook look;
  // A value equal to the floor after rounding also shows the dash; belowFloor keeps its default of
  // true.
  if (v <= c.floor)
  {
    look.number = "-";
  }
  else
  {
    look.belowFloor = false;
    double shown = v;
    // Only loudness values are taken relative to the target: -20.5 with a target of -23.0 shows
    // 2.5 LU. Decibel and difference values keep their number.
    if (relative && c.unit == ReadoutUnit::kLoudness)
      shown -= RoundTenth(Param(meter, LoudnessTarget));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1f", shown);
    look.number = buffer;
    if (c.unit == ReadoutUnit::kDecibel)
      look.unit = "  dB";
    else if (relative || difference)
      look.unit = "  LU";
    else if (ParamOn(meter, LkfsUnit))
      look.unit = "  LKFS";
    else
      look.unit = "  LUFS";
  }

  Color colour = kTextColour;
  // Alerts compare the absolute value v, not the shown one, so switching to the relative scale
  // does not change a colour.
  if (v > -70.0)
  {
    // A difference of 0 or less does not turn orange, however high the low threshold is.
    if (low > v && (!difference || v > 0.0))
      colour = kOrange;
    // Tested after the low alert, so red wins if the thresholds overlap.
    if (v > high)
      colour = kRed;
    // The readout in focus gets a brighter red, with each channel capped at 255: 241, 60, 69
    // becomes 255, 80, 89.
    if (static_cast<int>(Param(meter, ReadoutFocus)) == c.focusRow && v > high)
    {
      colour.R = std::min(255, colour.R + 20);
      colour.G = std::min(255, colour.G + 20);
      colour.B = std::min(255, colour.B + 20);
    }
  }
  look.colour = colour;
  return look;
}

ReadoutText::ReadoutText(MeterAccess& meter, const Rect& rect, int32_t readoutId)
    : IControl(rect, -1), mMeter(meter), mReadoutId(readoutId), mConfig(&ReadoutConfigFor(readoutId))
{
  SetDblAsSingleClick(true);
  displays::SetUpNode(mRipple, this, &meter.Plug(), kEaseQuintOut, 1.5, 1.5);
}

// The two range ends keep the initial mValue of -120, as no engine result is fetched for them.
void ReadoutText::Refresh()
{
  // The range ends are drawn by the loudness-range brackets, not by a readout.
  if (mReadoutId != kReadoutRangeLow && mReadoutId != kReadoutRangeHigh)
    mValue = mMeter.GetEngine().GetReadout(mReadoutId);
  mConfig = &ReadoutConfigFor(mReadoutId);
}

bool ReadoutText::IsDirty()
{
  if (IControl::IsDirty() || !mHasDrawn)
    return true;
  // The fresh value stays local, so mValue remains the one last drawn.
  double value = mValue;
  if (mReadoutId != kReadoutRangeLow && mReadoutId != kReadoutRangeHigh)
    value = mMeter.GetEngine().GetReadout(mReadoutId);
  // mDrawnRipple asks for one more draw after the ripple has ended, to wipe its last painted
  // frame.
  return !(MakeReadoutLook(mMeter, mReadoutId, value) == mDrawnLook) || displays::TextScale(mMeter) != mDrawnScale ||
         !(mDrawRect == mDrawnRect) || !displays::PhaseFinished(mRipple) || mDrawnRipple;
}

void ReadoutText::Draw(IGraphics* graphics)
{
  Refresh();
  const ReadoutLook look = MakeReadoutLook(mMeter, mReadoutId, mValue);
  DrawContext* ctx = GetDrawContext();
  const Rect& r = mDrawRect;
  const double w = r.W(), h = r.H();
  // The drawn state is recorded before the early return for the dash, otherwise a readout below
  // its floor would stay dirty.
  mHasDrawn = true;
  mDrawnLook = look;
  mDrawnScale = displays::TextScale(mMeter);
  mDrawnRect = r;
  mDrawnRipple = mConfig->heldMaximum && !displays::PhaseFinished(mRipple);

  if (mConfig->heldMaximum && ctx)
  {
    ctx->NewPath();
    // A corner radius of half the height makes the ends semicircles.
    ctx->RoundedRectangle(r.L + kPillInset, r.T, w - 2 * kPillInset, h, h / 2, h / 2, h / 2, h / 2);
    ctx->SetSourceRGBA(0.21176470588235294, 0.23529411764705882, 0.27058823529411763, 1.0);
    ctx->Fill();
    if (!displays::PhaseFinished(mRipple))
    {
      const double t = mRipple.GetValue();
      // The ripple fades as it grows: alpha is 114 at t = 0, 63 at t = 0.4 and 0 from t = 0.9 on.
      const int alpha = static_cast<int>(std::max(0.9 - t, 0.0) * 0.5000000059604645 * 255.0);
      mRippleColour = Color(alpha, 255, 255, 255);
      ctx->SetSourceRGBA(1.0, 1.0, 1.0, alpha / 255.0);
      if (w * t > 0.0 && alpha > 0)
      {
        ctx->NewPath();
        ctx->RippleRectangle(t, mClickX, mClickY, r.L + kPillInset, r.T, w - 2 * kPillInset, h, h / 2);
        ctx->Fill();
      }
    }
  }

  const double f = displays::TextScale(mMeter);
  TextStyle value = displays::Style("OpenSans-Bold", 22.0 * f, look.colour, kHAlignRight, kVAlignBottom);
  if (look.belowFloor)
  {
    // Overrides the alert colour, so the dash looks the same whatever the thresholds are.
    value.color = kTextColour;
    value.align = kHAlignCenter;
    value.valign = kVAlignMiddle;
    graphics->DrawText(value, "-", r);
    return;
  }
  TextStyle unit = displays::Style("OpenSans-SemiBold", 14.0 * f, look.colour, kHAlignLeft, kVAlignBottom);
  Rect measured = r;
  const float vw = graphics->MeasureText(value, look.number.c_str(), measured);
  measured = r;
  // The unit column takes its width from a fixed text, so the number does not shift when the unit
  // changes. With r.R at 200, uw 50 and vw 60, the number spans 55 to 115 and the unit 115 to 165.
  const float uw = graphics->MeasureText(unit, "--LUFS", measured);
  const float e = r.R - 35.0f;
  const float bottom = static_cast<float>(r.B - 7.0 * f);
  graphics->DrawText(value, look.number.c_str(), Rect(e - uw - vw, r.T, e - uw, bottom));
  graphics->DrawText(unit, look.unit.c_str(), Rect(e - uw, r.T, e, bottom));
}

void ReadoutText::OnMouseDown(float x, float y, const MouseMod& mod)
{
  IPlugBase& plug = mMeter.Plug();
  // Handled first and for every readout, so a right click does not clear a maximum. The page is
  // set before the panel opens, so that it opens on that page.
  if (mod.R)
  {
    plug.SetParamAndNotify(SettingsPage, 2.0, kParamChangeFromGui);
    if (IParam* open = plug.GetParam(SettingsPanelOpen))
      plug.SetParamFromGui(SettingsPanelOpen, open->ToNormalized(1.0));
    return;
  }
  if (!mConfig->heldMaximum)
    return;
  {
    // The inner block limits the lock to the engine writes; the ripple and the repaint need no
    // lock. Where the row asks for it, the channel maxima are cleared under the same lock as the
    // overall one.
    PlugMutexLock lock(mMeter.GetMutex());
    LoudnessEngine& engine = mMeter.GetEngine();
    if (mConfig->clearsChannelPeaks)
      for (auto& peak : engine.channelTruePeakMaxDb)
        peak = -120.0;
    engine.*(mConfig->heldMaximum) = -120.0;
  }
  mClickX = x;
  mClickY = y;
  mRippleColour.A = 255;
  mRipple.StartIn();
  SetDirty(false);
}

void ReadoutText::OnMouseUp(float, float, const MouseMod&) { SetDirty(false); }

void ReadoutText::OnMouseOver(float, float, const MouseMod&)
{
  if (mConfig->heldMaximum && mGraphics)
    mGraphics->SetMouseCursor(kCursorHand);
}

void ReadoutText::OnMouseOut()
{
  if (mConfig->heldMaximum && mGraphics)
    mGraphics->SetMouseCursor(kCursorArrow);
}
