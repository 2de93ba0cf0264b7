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

}  // namespace

float TextWidth(vgraphics_text& layout, DrawContext* ctx, const std::string& font, float size,
                const std::string& text) {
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
  if (text.empty() || !SelectFont(layout, ctx, font, size)) return text;
  return layout.FitWithEllipsis(ctx, text, width);
}

}  // namespace vtrmenu
