/*
 * Measures, draws and shortens single lines of text. FitToWidth relies on TextWidth and measures
 * again after each character it removes.
 */
#include "meter/gui/menus/DropDownText.h"

#include "WDL/IPlug/drawing/DrawContext.h"

namespace vtrmenu {
namespace {

bool SelectFont(vgraphics_text& layout, DrawContext* ctx, const std::string& font, float size) {
  if (!ctx) return false;
  layout.SetFontId(ctx->fonts.Find(font));
  if (!layout.ApplyFont(ctx)) return false;
  layout.SetFontSize(ctx, size);
  return true;
}

// Length of the UTF-8 character that ends just before byte `end` (at least 1).
size_t LastCharLength(const std::string& text, size_t end) {
  // Steps back over continuation bytes to the lead byte, four bytes at most. For the two bytes C3
  // A9 with end 2, A9 is a continuation byte, so n becomes 2.
  size_t n = 1;
  while (n < end && n < 4 && (static_cast<unsigned char>(text[end - n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

float TextWidth(vgraphics_text& layout, DrawContext* ctx, const std::string& font, float size,
                const std::string& text) {
  // A failed font selection measures 0, which FitToWidth takes as fitting, so the text then comes
  // back uncut.
  if (text.empty() || !SelectFont(layout, ctx, font, size)) return 0.0f;
  ::TextExtents te;
  layout.TextExtents(ctx, text, te);
  return static_cast<float>(te.xAdvance);
}

void DrawLine(vgraphics_text& layout, DrawContext& ctx, const std::string& font, float size,
              const Color& color, const Rect& rect, int hAlign, const std::string& text) {
  if (text.empty()) return;
  layout.SetFontId(ctx.fonts.Find(font));
  layout.DrawText(&ctx, text, size, color, rect, hAlign, 1);
}

std::string FitToWidth(vgraphics_text& layout, DrawContext* ctx, const std::string& font,
                       float size, const std::string& text, float width) {
  // Cut from the end, a whole character at a time, with no ellipsis.
  std::string cut = text;
  while (!cut.empty() && TextWidth(layout, ctx, font, size, cut) > width)
    cut.erase(cut.size() - LastCharLength(cut, cut.size()));
  return cut.empty() ? text : cut;
}

}  // namespace vtrmenu
