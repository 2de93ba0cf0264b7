/*
 * Draws each symbol in one self-contained routine: save the context, set a scale from the
 * animation value, build paths, paint them and restore. Some shapes are written in a fixed design
 * box and scaled to the rectangle's height, others are computed directly from the rectangle and
 * the line width. No state is kept between calls, so the caller supplies the animation value every
 * time. Within a routine the order matters, since a transform acts on the path points added after
 * it and a later fill or stroke covers an earlier one.
 */
#include "meter/gui/controls/VectorIcons.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/gui/controls/ControlDrawing.h"

using namespace vtrdraw;

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void DrawImportIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover)
{
  // Only the height sets the size, so the symbol sits in a square at the rectangle's left edge and
  // extra width stays empty.
  const double h = rect.H();
  const double cx = rect.L + h / 2.0, cy = rect.T + h / 2.0;
  ctx.Save();
  ScaleAbout(ctx, cx, cy, 0.5 + 0.075 * hover);
  SetSource(ctx, color);
  SetLine(ctx, 2.5, kCapRound, kJoinRound);
  ctx.NewPath();
  // The points are fractions of the height: with h = 20, (0.5, 0.66) lies 10 right of and 13.2
  // below the corner, before the scaling about the centre.
  Polyline(ctx, {{0.5, 0.0}, {0.5, 0.66}}, rect.L, rect.T, h);
  Polyline(ctx, {{0.335, 0.495}, {0.5, 0.66}, {0.665, 0.495}}, rect.L, rect.T, h);
  Polyline(ctx, {{0.25, 0.25}, {0.0, 0.25}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.25}, {0.75, 0.25}}, rect.L,
           rect.T, h);
  // All three lines are stroked as one path, so a translucent colour does not darken where the
  // arrow's shaft and head meet.
  ctx.Stroke();
  ctx.Restore();
}

void DrawStarIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover)
{
  const double h = rect.H();
  // Written this way the test also rejects a NaN height; a height of zero would make the line
  // width below a division by zero.
  if (!(h > 0.0))
    return;
  ctx.Save();
  ctx.Translate(rect.L, rect.T);
  ctx.Scale(h / 48.0, h / 48.0);
  // The pivot is the middle of the 48-unit box, so the star grows in place on hover.
  ScaleAbout(ctx, 24.0, 24.0, 0.65 + 0.075 * hover);
  ctx.NewPath();
  // Inner and outer corners alternate, starting at the inner one at the bottom; ClosePath supplies
  // the tenth edge.
  Polyline(ctx,
           {{24, 34.54}, {36.36, 42}, {33.09, 27.94}, {44, 18.49}, {29.62, 17.25}, {24, 4}, {18.38, 17.25},
            {4, 18.49}, {14.91, 27.94}, {11.64, 42}},
           0.0, 0.0, 1.0);
  ctx.ClosePath();
  SetSource(ctx, color);
  SetAntialias(ctx, true);
  ctx.FillPreserve();
  // The width 48 / h cancels the scale h / 48 above, so the outline does not thicken with a taller
  // rectangle.
  SetLine(ctx, 48.0 / h, kCapRound, kJoinRound);
  ctx.Stroke();
  ctx.Restore();
}

void DrawCircularArrowIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover)
{
  const double h = rect.H();
  if (!(h > 0.0))
    return;
  ctx.Save();
  // The shift of 2 comes before the scale, so it is the same distance at any height.
  ctx.Translate(rect.L + 2.0, rect.T);
  ctx.Scale(h / 8.0, h / 8.0);
  ScaleAbout(ctx, 4.0, 4.0, 0.45 + 0.075 * hover);
  ctx.NewPath();
  ctx.MoveTo(5, 0);
  ctx.LineTo(5, 2);
  ctx.CurveTo(1, 2, 0, 4.05, 0, 6.5);
  ctx.CurveTo(0.52, 5.02, 2, 4, 4, 4);
  ctx.LineTo(5, 4);
  ctx.LineTo(5, 6);
  ctx.LineTo(8, 2.84);
  // The outline returns to its start by a plain line, so the stroke has two ends there; their
  // round caps look like the round joins elsewhere.
  ctx.LineTo(5, 0);
  SetSource(ctx, color);
  SetAntialias(ctx, true);
  ctx.FillPreserve();
  // One unit on screen, whatever the height.
  SetLine(ctx, 8.0 / h, kCapRound, kJoinRound);
  ctx.Stroke();
  ctx.Restore();
}

void DrawSyncIcon(DrawContext& ctx, const Rect& rect, const Color& color, double turn)
{
  const double h = rect.H();
  ctx.Save();
  ctx.Translate(rect.L, rect.T);
  ctx.Scale(h / 24.0, h / 24.0);
  // Moving the centre to the origin, turning and moving back makes the arrows spin in place; a
  // turn of 0.25 is 90 degrees.
  ctx.Translate(12, 12);
  Rotate(ctx, turn * 2.0 * kPi);
  ctx.Translate(-12, -12);
  ctx.NewPath();
  ctx.MoveTo(12, 6);
  ctx.LineTo(12, 7.79);
  ctx.CurveTo(12, 8.24, 12.54, 8.46, 12.85, 8.14);
  ctx.LineTo(15.64, 5.35);
  ctx.CurveTo(15.84, 5.15, 15.84, 4.84, 15.64, 4.64);
  ctx.LineTo(12.85, 1.85);
  ctx.CurveTo(12.54, 1.54, 12, 1.76, 12, 2.21);
  ctx.LineTo(12, 4);
  ctx.CurveTo(7.58, 4, 4, 7.58, 4, 12);
  ctx.CurveTo(4, 13.04, 4.2, 14.04, 4.57, 14.95);
  ctx.CurveTo(4.84, 15.62, 5.7, 15.8, 6.21, 15.29);
  ctx.CurveTo(6.48, 15.02, 6.59, 14.61, 6.44, 14.25);
  ctx.CurveTo(6.15, 13.56, 6, 12.79, 6, 12);
  ctx.CurveTo(6, 8.69, 8.69, 6, 12, 6);
  ctx.ClosePath();
  // This second arrow is the first one turned by half a circle: a point (x, y) becomes (24 - x, 24
  // - y), up to rounding, as (12, 6) becomes (12, 18). A change to one arrow needs the mirrored
  // change here.
  ctx.MoveTo(17.79, 8.71);
  ctx.CurveTo(17.52, 8.98, 17.41, 9.4, 17.56, 9.75);
  ctx.CurveTo(17.84, 10.45, 18, 11.21, 18, 12);
  ctx.CurveTo(18, 15.31, 15.31, 18, 12, 18);
  ctx.LineTo(12, 16.21);
  ctx.CurveTo(12, 15.76, 11.46, 15.54, 11.15, 15.86);
  ctx.LineTo(8.36, 18.65);
  ctx.CurveTo(8.16, 18.85, 8.16, 19.16, 8.36, 19.36);
  ctx.LineTo(11.15, 22.15);
  ctx.CurveTo(11.46, 22.46, 12, 22.24, 12, 21.8);
  ctx.LineTo(12, 20);
  ctx.CurveTo(16.42, 20, 20, 16.42, 20, 12);
  ctx.CurveTo(20, 10.96, 19.8, 9.96, 19.43, 9.05);
  ctx.CurveTo(19.16, 8.38, 18.3, 8.2, 17.79, 8.71);
  ctx.ClosePath();
  SetSource(ctx, color);
  SetAntialias(ctx, true);
  ctx.Fill();
  ctx.Restore();
}

void DrawInfoIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lw, double p)
{
  ctx.Save();
  ScaleAbout(ctx, MidX(rect), MidY(rect), 0.9 + 0.1 * p);
  // The inset keeps the ring inside the rectangle, as its stroke reaches only 0.375 lw beyond the
  // circle. The radius comes from the width and the letter from the height, so the rectangle
  // should be square.
  const Rect inner(rect.L + lw / 2.0, rect.T + lw / 2.0, rect.R - lw / 2.0, rect.B - lw / 2.0);
  const double cx = MidX(inner), cy = MidY(inner);
  SetSource(ctx, color);
  ctx.NewPath();
  ctx.Arc(cx, cy, inner.W() / 2.0, 0.0, 2.0 * kPi);
  SetLine(ctx, 0.75 * lw);
  ctx.Stroke();
  // For a rectangle of 80 and lw = 8 the inner side is 72 and a is 11.2. The dot is centred 22.4
  // below the inner top, and the stem runs from 37.6 to 49.6, plus 4 at both ends for the round
  // caps.
  const double a = 0.1 * inner.H() + lw / 2.0;
  ctx.NewPath();
  ctx.Arc(cx, inner.T + 2.0 * a, lw / 2.0, 0.0, 2.0 * kPi);
  ctx.Fill();
  ctx.NewPath();
  ctx.MoveTo(cx, inner.T + 3.0 * a + lw / 2.0);
  ctx.LineTo(cx, inner.B - 2.0 * a);
  SetLine(ctx, lw, kCapRound);
  ctx.Stroke();
  ctx.Restore();
}

void DrawClipboardIcon(DrawContext& ctx, const Rect& rect, const Color& fill, const Color& line,
                       double lw, double hover)
{
  ctx.Save();
  ScaleAbout(ctx, MidX(rect), MidY(rect), 0.9 + 0.1 * hover);
  // Taking off one line width leaves room for the outer half of the outline at top and bottom.
  // With a height of 42 and lw = 2, m is 40, the page is 30.9 wide and the cut corner takes 10.3.
  const double m = rect.H() - lw;
  const double width = 0.773 * m;
  const double left = MidX(rect) - width / 2.0, right = left + width;
  const double top = MidY(rect) - m / 2.0, bottom = top + m;
  const double w = width / 3.0;
  ctx.NewPath();
  ctx.MoveTo(left, top);
  ctx.LineTo(right - w, top);
  ctx.LineTo(right, top + w);
  ctx.LineTo(right, bottom);
  ctx.LineTo(left, bottom);
  ctx.ClosePath();
  SetSource(ctx, fill);
  // The fill comes first; painted later it would cover the inner half of the outline.
  ctx.FillPreserve();
  SetSource(ctx, line);
  SetLine(ctx, lw);
  ctx.Stroke();
  const double k = 0.2 * m;
  // The first line starts below the cut corner and the second lies midway between the others: with
  // m = 40 they are about 18.3, 25.2 and 32 below the top.
  const double y1 = top + w + k, y3 = bottom - k, y2 = (y1 + y3) / 2.0;
  ctx.NewPath();
  for (double y : {y1, y2, y3})
  {
    ctx.MoveTo(left + k, y);
    ctx.LineTo(right - k, y);
  }
  SetLine(ctx, lw / 2.0);
  ctx.Stroke();
  ctx.Restore();
}

void DrawFileIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lw, double hover)
{
  ctx.Save();
  const double cx = MidX(rect), cy = MidY(rect);
  ScaleAbout(ctx, cx, cy, 1.0 + 0.1 * hover);
  // A height of 40 gives a page 26 high and 21.7 wide, with a corner cut of 5.2.
  const double c = 0.65 * rect.H();
  const double e = c / 1.2;
  const double d = 0.2 * c;
  const double bx = cx - e / 2.0, by = cy - c / 2.0;
  SetSource(ctx, color);
  SetLine(ctx, lw);
  ctx.NewPath();
  // The outline is left open at the bottom right, from c / 2 before the corner to c / 2 above it,
  // where the badge sits.
  ctx.MoveTo(bx + e - c / 2.0, by + c);
  ctx.LineTo(bx, by + c);
  ctx.LineTo(bx, by + d);
  ctx.LineTo(bx + d, by);
  ctx.LineTo(bx + e, by);
  ctx.LineTo(bx + e, by + c / 2.0);
  ctx.Stroke();
  ctx.NewPath();
  ctx.MoveTo(bx + 0.01 * c, by + d + 0.01 * c);
  ctx.LineTo(bx + d + 0.01 * c, by + 0.01 * c);
  ctx.LineTo(bx + d + 0.01 * c, by + d + 0.01 * c);
  ctx.ClosePath();
  ctx.Fill();

  // The badge slides into place as hover reaches 1.
  const double ox = cx + (hover - 1.0) * 0.1 * c;
  const double oy = cy - c / 8.0 + (hover - 1.0) * 0.05 * c;
  // The radius stops shrinking at 4, which takes effect once c is below 20.
  const double r = std::max(0.2 * c, 4.0);
  const double ax = ox + e / 2.0, ay = oy + c / 2.0;
  SetLine(ctx, 0.75 * lw, kCapSquare, kJoinMiter);
  ctx.NewPath();
  ctx.Arc(ax, ay, r, 0.0, 2.0 * kPi);
  ctx.Stroke();
  ctx.NewPath();
  // The shaft starts 0.13125 r below the tip, inside the head, which is 0.375 r tall, leaving its
  // square end room before the point.
  ctx.MoveTo(ax, ay - 0.45 * r + 0.13125 * r);
  ctx.LineTo(ax, ay + 0.45 * r);
  ctx.Stroke();
  ctx.NewPath();
  ctx.MoveTo(ax - 0.375 * r, ay - 0.45 * r + 0.375 * r);
  ctx.LineTo(ax, ay - 0.45 * r);
  ctx.LineTo(ax + 0.375 * r, ay - 0.45 * r + 0.375 * r);
  ctx.ClosePath();
  ctx.Fill();
  ctx.Restore();
}

void DrawCrossIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lw, double p)
{
  ctx.Save();
  const double s = std::min(rect.W(), rect.H());
  const double cx = MidX(rect), cy = MidY(rect);
  // This is 0.3 of the side, so s = 20 gives arms reaching 6 sideways and 6 up or down at full
  // progress.
  const double half = s / 2.0 - s / 5.0;  // half side of the inner square
  SetSource(ctx, color);
  SetLine(ctx, lw);
  ctx.NewPath();
  for (const PathPoint& corner :
       {PathPoint{-half, -half}, PathPoint{half, -half}, PathPoint{half, half}, PathPoint{-half, half}})
  {
    ctx.MoveTo(cx, cy);
    ctx.LineTo(cx + p * corner.x, cy + p * corner.y);
  }
  ctx.Stroke();
  if (p > 0.0)
  {
    ctx.NewPath();
    // The ring starts at angle 0 and grows towards negative angles, a quarter at p = 0.25. Its
    // radius exceeds half the side, 12.7 against 10 for s = 20, so it needs space around the
    // rectangle.
    ctx.Arc(cx, cy, s / 1.57, -2.0 * kPi * p, 0.0);
    SetLine(ctx, 1.21 * lw);
    ctx.Stroke();
  }
  ctx.Restore();
}

void DrawSpinner(DrawContext& ctx, const Rect& rect, const Color& ring, const Color& arc, double lw,
                 double o, double t)
{
  ctx.Save();
  const double cx = MidX(rect), cy = MidY(rect), r = rect.H() / 2.0;
  ctx.NewPath();
  ctx.Arc(cx, cy, r, 0.0, 2.0 * kPi);
  SetSourceAlpha(ctx, Color(255, 26, 28, 32), QuantisedAlpha(0.2 * o));
  SetLine(ctx, 2.0 * lw);
  ctx.Stroke();
  ctx.NewPath();
  ctx.Arc(cx, cy, r, 0.0, 2.0 * kPi);
  SetSourceAlpha(ctx, ring, QuantisedAlpha(o));
  SetLine(ctx, lw);
  ctx.Stroke();
  ctx.NewPath();
  // Angles are in units of pi, so the start makes one turn as t grows by 2, while the length
  // swings between 0.2 and 0.8 pi. The sine takes t itself, so wrapping t at 2 would make the
  // length jump from about 0.77 to 0.5. The line width is still the ring's.
  ctx.Arc(cx, cy, r, t * kPi, (t + 0.5 + 0.3 * std::sin(t)) * kPi);
  SetSourceAlpha(ctx, arc, QuantisedAlpha(o));
  ctx.Stroke();
  ctx.Restore();
}
