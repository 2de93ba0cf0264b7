#pragma once
// The meter's small symbols, drawn as vector paths at run time (there are no bitmap icons).
// Each routine takes a rectangle, colours, usually a line width and an animation value (hover
// 0..1, or a progress), draws on the given context and leaves its transform and drawing state
// as it found them. Shapes given in a design box are scaled from that box to the rectangle's
// height. Strokes use the colour (with its own alpha) as a solid source, miter limit 10.
//
// Threads: the thread that owns the context (the GUI thread).
#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;

// Tray with a downward arrow, half size at hover 0, 57.5 % at hover 1.
void DrawImportIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover);
// Five-pointed star, 65 % to 72.5 % of its 48-unit design box.
void DrawStarIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover);
// Curved arrow in an 8-unit design box.
void DrawCircularArrowIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover);
// Two circular arrows, turned by turn x 360 degrees.
void DrawSyncIcon(DrawContext& ctx, const Rect& rect, const Color& color, double turn);
// Information sign: a letter i in a circle, 90 % to 100 % by progress.
void DrawInfoIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lineWidth,
                  double progress);
// Page with a folded corner and three text lines.
void DrawClipboardIcon(DrawContext& ctx, const Rect& rect, const Color& fill, const Color& line,
                       double lineWidth, double hover);
// Page with a cut corner and an upload badge that slides into place with hover.
void DrawFileIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lineWidth,
                  double hover);
// Cross growing out of its centre inside a ring that closes as progress reaches 1.
void DrawCrossIcon(DrawContext& ctx, const Rect& rect, const Color& color, double lineWidth,
                   double progress);
// Ring with a travelling arc (phase t), at opacity o.
void DrawSpinner(DrawContext& ctx, const Rect& rect, const Color& ring, const Color& arc,
                 double lineWidth, double opacity, double phase);
