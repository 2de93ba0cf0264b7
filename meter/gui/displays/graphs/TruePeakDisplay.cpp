/*
 * Draws the true-peak history with its scale and hover readout, and shifts the top of the scale on
 * a vertical drag. Draw refreshes the top and span from the parameters before DrawContent paints,
 * and the playhead, selection and hover follow last.
 */
#include "meter/gui/displays/graphs/TruePeakDisplay.h"

#include <algorithm>
#include <cstdio>

#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"

using namespace ParameterIndex;

void TruePeakDisplay::Draw(IGraphics* graphics)
{
  Frame f;
  if (!BeginFrame(graphics, f))
    return;
  DrawContext& ctx = *GetDrawContext();
  mTop = PInt(PeakMeterTop);
  mSpan = PInt(PeakMeterRange);
  DrawContent(graphics, ctx, f);
  DrawPlayheadSelectionAndHover(graphics, ctx, f, true);
}

void TruePeakDisplay::DrawContent(IGraphics*, DrawContext& ctx, const Frame& f)
{
  const Rect& R = f.r;
  // Painted first and over the full width, so the clipped graph lies on top of it.
  if (POn(TruePeakColoredBackground))
    DrawTruePeakColorBackground(ctx, GraphRect{R.L, R.T, R.R, R.B});
  ctx.Save();
  ctx.Clip(f.g.xs, R.T, f.g.clipEnd - f.g.xs, R.B - R.T);
  DrawTruePeakGraph(ctx, f.a, f.b, GraphRect{f.g.xs, R.T, f.g.xe, R.B}, 2, kResampleNone, POn(TruePeakAlerts), true,
                    false);
  ctx.Restore();
  DrawTruePeakScaleLines(&ctx, Color(255, 250, 250, 250), Rect(R.L + 55, R.T, R.R, R.B), 0.078, true,
                         POn(TruePeakTargetAccent));
}

void TruePeakDisplay::DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& R, int32_t pos)
{
  double x0 = 0, x1 = 0;
  DrawBoxFrame(ctx, R, 50, x0, x1);
  const double tp = RoundToTenth(hoverTruePeak);
  char value[32];
  if (tp <= -70)
    std::snprintf(value, sizeof value, "-");
  else
    std::snprintf(value, sizeof value, "%0.1f dB", tp);
  double row = R.T + 10;
  const Color text(255, 250, 250, 250);
  DrawBoxRow(graphics, x0, x1, row, "POS", PointerTimeText(R, pos), text);
  // Only a rounded value above the target turns red: with a target of -1.0, -0.96 stays plain and
  // -0.94 does not.
  DrawBoxRow(graphics, x0, x1, row, "TP", value,
             tp > RoundToTenth(P(TruePeakMaxTarget)) ? Color(255, 255, 0, 0) : text);
}

void TruePeakDisplay::DragScale(float dy, double height)
{
  // The peak scale's top stays within -70 .. 30 whatever its span.
  mTopAtPress += P(PeakMeterRange) / height * dy;
  mTopAtPress = std::clamp(mTopAtPress, -70.0, 30.0);
  MoveScaleParameter(PeakMeterTop, mTopAtPress);
}
