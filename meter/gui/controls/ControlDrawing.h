#pragma once
// Small drawing steps the controls share on top of the DrawContext: a solid source from a
// Color, stroke settings, rotation, polylines, and the rectangle centre. The drawing context carries the
// opacity, saturation and brightness of its own state; these helpers pass colours through it.
//
// Threads: the thread that owns the context (the GUI thread).
#include <cairo/cairo.h>

#include <initializer_list>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/IPlugStructs.h"

namespace vtrdraw {

// Line caps and joins as the stroke options number them.
enum : int { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };
enum : int { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };

// Solid source: the colour's red, green and blue with alpha = its own alpha / 255 x alphaScale.
inline void SetSource(DrawContext& ctx, const Color& c, double alphaScale = 1.0)
{
  ctx.SetSourceRGBA(c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * alphaScale);
}

// Solid source of the colour's red, green and blue at an explicit alpha (0..1).
inline void SetSourceAlpha(DrawContext& ctx, const Color& c, double alpha)
{
  ctx.SetSourceRGBA(c.R / 255.0, c.G / 255.0, c.B / 255.0, alpha);
}

// Line width, cap and join for the following strokes (miter limit 10).
inline void SetLine(DrawContext& ctx, double width, int cap = kCapButt, int join = kJoinMiter)
{
  ctx.SetLineWidth(width);
  ctx.SetLineCap(cap == kCapRound ? 1 : cap == kCapSquare ? 2 : 0);
  ctx.SetMiterLimit(10.0);
  ctx.SetLineJoin(join);
}

// Rotates the current transform by radians (clockwise on screen).
inline void Rotate(DrawContext& ctx, double radians)
{
  ctx.Rotate(radians);
}

// Scales the current transform by s about (cx, cy).
inline void ScaleAbout(DrawContext& ctx, double cx, double cy, double s)
{
  ctx.Translate(cx, cy);
  ctx.Scale(s, s);
  ctx.Translate(-cx, -cy);
}

// A point of a polyline, in design units.
struct PathPoint
{
  double x, y;
};

// Adds the points to the current path as one open polyline: a move to the first, lines to the
// rest, each point placed at (ox + x * unit, oy + y * unit). The caller closes, fills or strokes.
inline void Polyline(DrawContext& ctx, std::initializer_list<PathPoint> points, double ox = 0.0, double oy = 0.0,
                     double unit = 1.0)
{
  bool first = true;
  for (const PathPoint& p : points)
  {
    if (first)
      ctx.MoveTo(ox + p.x * unit, oy + p.y * unit);
    else
      ctx.LineTo(ox + p.x * unit, oy + p.y * unit);
    first = false;
  }
}

// Anti-aliasing of fills: the best the back end has, or none.
inline void SetAntialias(DrawContext& ctx, bool on)
{
  ctx.SetAntialias(on ? CAIRO_ANTIALIAS_BEST : CAIRO_ANTIALIAS_NONE);
}

// Alpha 0..1 rounded down to a multiple of 1/255 (clamped to 0..1 first).
inline double QuantisedAlpha(double a)
{
  if (!(a > 0.0))
    return 0.0;
  if (a > 1.0)
    a = 1.0;
  return static_cast<double>(static_cast<int>(a * 255.0)) / 255.0;
}

// The window in GUI units: the pixel size divided by the GUI scale and the screen scale,
// truncated. Empty without a graphics object.
inline Rect WindowGuiRect(const IGraphics* graphics)
{
  if (!graphics)
    return Rect();
  float s = graphics->GetGUIScale() * graphics->GetScreenScale();
  if (!(s > 0.0f))
    s = 1.0f;
  return Rect(0.0f, 0.0f, static_cast<float>(static_cast<int>(graphics->Width() / s)),
              static_cast<float>(static_cast<int>(graphics->Height() / s)));
}

// Left and top inclusive, right and bottom exclusive; an all-zero rect contains nothing.
inline bool Contains(const Rect& r, float x, float y)
{
  return !r.Empty() && x >= r.L && x < r.R && y >= r.T && y < r.B;
}

// The backdrop of a modal box: `veil` filled over `dimmed` (a rectangle path), then the box's
// soft shadow (corner 5) with an edge of `blur`, straight down, at 0.3 x opacity.
inline void DrawModalBackdrop(IGraphics& graphics, DrawContext& ctx, const Rect& dimmed, const Color& veil,
                              const Rect& box, float blur, float opacity)
{
  ctx.NewPath();
  ctx.Rectangle(dimmed.L, dimmed.T, dimmed.W(), dimmed.H());
  SetSource(ctx, veil);
  ctx.Fill();
  DropShadowStyle shadow;
  shadow.opacity = 0.3f * opacity;
  shadow.blur = blur;
  shadow.distance = 0.0f;
  shadow.angle = 90.0f;
  DrawDropShadow(shadow, graphics, box, 5.0f);
}

inline double MidX(const Rect& r) { return (r.L + r.R) * 0.5; }
inline double MidY(const Rect& r) { return (r.T + r.B) * 0.5; }

}  // namespace vtrdraw
