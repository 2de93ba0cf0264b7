/*
 * Draws the dynamics band, its scale and target lines and the hover readout, and turns vertical
 * drags into a new dynamics range. Draw gets the frame geometry from BeginFrame and passes it to
 * DrawContent, then puts the playhead, selection and hover on top. For dragging, OnMouseDown
 * stores the starting range and DragScale keeps updating that stored value.
 */
#include "meter/gui/displays/graphs/PLRDisplayHorizontal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"

using namespace ParameterIndex;

void PLRDisplayHorizontal::Draw(IGraphics* graphics)
{
  Frame f;
  if (!BeginFrame(graphics, f))
    return;
  DrawContext& ctx = *GetDrawContext();
  DrawContent(graphics, ctx, f);
  DrawPlayheadSelectionAndHover(graphics, ctx, f, false);
}

void PLRDisplayHorizontal::DrawContent(IGraphics*, DrawContext& ctx, const Frame& f)
{
  const Rect& R = f.r;
  const GraphRect band{f.g.xs, R.T, f.g.xe, R.B};
  ctx.Save();
  // The clip holds for the band alone; the shading and lines below are drawn after it is restored.
  ctx.Clip(f.g.xs, R.T, f.g.clipEnd - f.g.xs, R.B - R.T);
  ctx.Save();
  DrawPlrGraph(ctx, f.a, f.b, band, R.R - R.L, 2, kResampleNone);
  ctx.Restore();
  ctx.Restore();
  DrawFlagShading(ctx, f.a, f.b, band, kResampleNone, false);
  if (f.timeCode)
    DrawUnmeasuredShading(ctx, f.a, f.b, band, kResampleNone);
  DrawPlrScaleLines(&ctx, Color(20, 255, 255, 255), 1, Rect(R.L + 45, R.T, R.R, R.B), true);
  if (POn(ShowDynamicRangeTargets))
  {
    // Two lines symmetric about the middle, target / span of the half height away from it.
    const double m = (R.T + R.B) / 2.0;
    // With a half height near 90 pixels, target 9 and span 30, the lines lie about 27 pixels from
    // the middle. The second rectangle ends above its start, which makes the same call measure
    // upwards.
    const double target = std::trunc(P(DynamicRangeTarget)), span = P(DynamicsGraphRange);
    DrawDashedLevelLine(ctx, GraphRect{R.L + 45, m, R.R, R.B - 0.5}, target, span, 0, 1.5);
    DrawDashedLevelLine(ctx, GraphRect{R.L + 45, m, R.R, R.T + 1}, target, span, 0, 1.5);
  }
}

void PLRDisplayHorizontal::DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& R, int32_t pos)
{
  double x0 = 0, x1 = 0;
  DrawBoxFrame(ctx, R, 50, x0, x1);
  // Rounded before the comparisons so that the colour agrees with the printed digits: 7.96 prints
  // as 8.0 and meets a limit of 8.0.
  const double dr = RoundToTenth(hoverDynamics);
  char value[32];
  if (dr <= -70)
    std::snprintf(value, sizeof value, "- LU");
  else
    std::snprintf(value, sizeof value, "%0.1f LU", dr);
  Color c(255, 250, 250, 250);
  const double alertMin = RoundToTenth(P(PsrAlertMin));
  // The upper limit is tested first and wins; a lower limit of zero switches the orange warning
  // off.
  if (dr >= RoundToTenth(P(PsrAlertMax)))
    c = Color(255, 255, 0, 0);
  else if (dr <= alertMin && alertMin > 0)
    c = Color(255, 255, 127, 0);
  double row = R.T + 10;
  DrawBoxRow(graphics, x0, x1, row, "POS", PointerTimeText(R, pos), Color(255, 250, 250, 250));
  DrawBoxRow(graphics, x0, x1, row, "DR", value, c);
}

void PLRDisplayHorizontal::OnMouseDown(float x, float y, const MouseMod& mod)
{
  LoggerDisplay::OnMouseDown(x, y, mod);
  if (mod.L && !mod.C && !mod.R)
    mRangeAtPress = P(DynamicsGraphRange);
}

void PLRDisplayHorizontal::OnMouseUp(float, float, const MouseMod&)
{
  mPressed = mDecided = mHorizontal = mVertical = false;
  mSelection.EndDrag();
  if (!mSelection.HasSelection() && mSelection.restoreFollow)
    SetParam(GraphFollowsInput, 1);
  // Cleared whether or not it was used, so a later release cannot switch following back on.
  mSelection.restoreFollow = false;
}

void PLRDisplayHorizontal::DragScale(float dy, double height)
{
  // Near 10 LU the range still moves by at least 0.05 LU per pixel.
  const double step = std::max(0.05, (mRangeAtPress - 10) / (height * 0.5));
  mRangeAtPress = std::clamp(mRangeAtPress + step * dy, 10.0, 70.0);
  MoveScaleParameter(DynamicsGraphRange, mRangeAtPress);
}
