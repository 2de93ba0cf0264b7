/*
 * Draws the scales beside the meters and the triangle that points at a loudness. Each scale
 * control hands one ScaleDraw operation to Keep, which runs it through a kept picture, so the
 * controls differ only in operation, rectangle and flags. The triangle draws directly and uses a
 * snapshot of its reading to tell when it must repaint.
 */
#include "meter/gui/displays/MeterScaleControls.h"

#include <algorithm>

#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;

ScaleControlBase::ScaleControlBase(MeterAccess& meter, const Rect& rect) : IControl(rect, -1), ScaleDraw(meter)
{
  mTargetRect = Rect();
}

Rect ScaleControlBase::Inset(double inset, double fraction) const
{
  Rect r = mDrawRect;
  r.T = static_cast<float>(r.T + inset);
  r.B = static_cast<float>(r.B - inset);
  // Taken once from the height left after the first inset, before either edge moves again, so both
  // edges move equally. For a height of 200, an inset of 5 and a fraction of 0.025, 190 remain and
  // each edge moves 5 + 4.75 = 9.75 in all.
  const double more = r.H() * fraction;
  r.T = static_cast<float>(r.T + more);
  r.B = static_cast<float>(r.B - more);
  return r;
}

void MeterLines::Draw(IGraphics*) { Keep([&] { DrawLoudnessScaleLines(GetDrawContext(), kScaleColour, 1.0, mDrawRect, false, false, false); }); }
// The Top variants of lines and text share the fraction 0.025; the text adds a fixed inset to it.
// Change the fraction in both or their scales no longer match.
void MeterLinesTop::Draw(IGraphics*) { Keep([&] { DrawLoudnessScaleLines(GetDrawContext(), kScaleColour, 1.0, Inset(0, 0.025), false, false, false); }); }
void MeterText::Draw(IGraphics*) { Keep([&] { DrawLoudnessScaleText(GetDrawContext(), kScaleColour, 15.0, Inset(10, 0)); }); }
void MeterTextTop::Draw(IGraphics*) { Keep([&] { DrawLoudnessScaleText(GetDrawContext(), kScaleColour, 15.0, Inset(5, 0.025)); }); }
void MeterLinesTP::Draw(IGraphics*) { Keep([&] { DrawTruePeakScaleLines(GetDrawContext(), kScaleColour, mDrawRect, 1.0, false, false); }); }
void MeterTextTP::Draw(IGraphics*) { Keep([&] { DrawTruePeakScaleText(GetDrawContext(), kScaleColour, 15.0, Inset(10, 0)); }); }
// The final flag has to agree with that of PLRText; the Top pair passes false in both.
void PLRLines::Draw(IGraphics*) { Keep([&] { DrawPlrScaleLines(GetDrawContext(), kScaleColour, 1.0, mDrawRect, true); }); }
void PLRLinesTop::Draw(IGraphics*) { Keep([&] { DrawPlrScaleLines(GetDrawContext(), kScaleColour, 1.0, Inset(0, 0.025), false); }); }
void PLRText::Draw(IGraphics*) { Keep([&] { DrawPlrScaleText(GetDrawContext(), kScaleColour, 15.0, Inset(10, 0), true); }); }
void PLRTextTop::Draw(IGraphics*) { Keep([&] { DrawPlrScaleText(GetDrawContext(), kScaleColour, 15.0, Inset(5, 0.025), false); }); }

MeterTriangle::MeterTriangle(MeterAccess& meter, const Rect& rect, float size)
    : IControl(rect, -1), mMeter(meter), mSize(size)
{
}

// Uses the offset and range stored by the last Draw, or the initial 0 and 60 before it. On a
// height of 300 those put -20 at 100 below the top.
double MeterTriangle::TipY(double value) const
{
  const Rect& r = mDrawRect;
  const double y = r.T + (r.B - r.T) / mRange * (mOffset - value);
  // Keeps the lower half of the triangle inside the rectangle for very low values. There is no
  // such limit at the top.
  return std::min(y, r.B - mSize / 2.0);
}

bool MeterTriangle::IsDirty()
{
  const double range = displays::Param(mMeter, LoudnessGraphRange);
  return IControl::IsDirty() || mDrawn.Differs(*this, {mMeter.GetEngine().GetReadout(mReadoutId)},
                                               displays::InvisibleValueStep(*this, range, mDrawRect.H()));
}

void MeterTriangle::Draw(IGraphics*)
{
  mDrawn.Take(*this, {mMeter.GetEngine().GetReadout(mReadoutId)});
  DrawContext* ctx = GetDrawContext();
  mValue = mMeter.GetEngine().GetReadout(mReadoutId);
  mOffset = displays::ParamInt(mMeter, LoudnessGraphOffset);
  mRange = displays::Param(mMeter, LoudnessGraphRange);
  // TipY divides by the range, so zero, negative and NaN ranges stop here.
  if (!ctx || !(mRange > 0.0))
    return;
  const double y = TipY(mValue);
  const Rect& r = mDrawRect;
  ctx->NewPath();
  // The tip is on the left edge and the base, mSize tall, on the right edge.
  ctx->MoveTo(r.L, y);
  ctx->LineTo(r.R, y - mSize / 2.0);
  ctx->LineTo(r.R, y + mSize / 2.0);
  ctx->ClosePath();
  displays::SetSource(ctx, mColour);
  // The path is kept after the fill because the stroke below outlines the same triangle.
  ctx->FillPreserve();
  ctx->SetLineJoin(1);
  displays::SetLineWidth(ctx, 1.0);
  ctx->Stroke();
}
