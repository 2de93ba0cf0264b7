#pragma once
// Text steps shared by the drop-down button and the pop-up list: measuring and drawing one
// line in a named font through a control's own text layout, and cutting a text at the end
// (whole UTF-8 characters, no ellipsis) until it fits a width.
//
// Threads: GUI thread (the thread that owns the drawing context).
#include <string>

#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;

namespace vtrmenu {

// The advance width of text in font at size; 0 without a context or an unknown font.
float TextWidth(vgraphics_text& layout, DrawContext* ctx, const std::string& font, float size,
                const std::string& text);

// One line of text in rect: hAlign 0 left, 1 centre, 2 right; vertically centred.
void DrawLine(vgraphics_text& layout, DrawContext& ctx, const std::string& font, float size,
              const Color& color, const Rect& rect, int hAlign, const std::string& text);

// The longest prefix of text (whole characters) that fits width; the whole text when not even
// one character fits.
std::string FitToWidth(vgraphics_text& layout, DrawContext* ctx, const std::string& font,
                       float size, const std::string& text, float width);

}  // namespace vtrmenu
