#include "WDL/IPlug/drawing/vgraphics_text.h"

#include <algorithm>
#include <cmath>

#include <cairo/cairo.h>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "resources/EmbeddedFonts.h"

namespace {

constexpr double kLineHeightFactor = 1.215;
constexpr int kMaxFallbackRounds = 8191;
constexpr size_t kMaxLines = 65536;
const char kTab[] = "    ";
const char kEllipsis[] = "...";

// One conversion of text to glyphs of the current font, at (x, y): what both the coverage check
// and the drawing of a run use, so a run's characters are looked up once.
struct Conversion {
  cairo_glyph_t* glyphs = nullptr;
  int numGlyphs = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int numClusters = 0;
  bool converted = false;  // false: the text could not be converted (nothing is renderable)
  size_t prefixBytes = 0;  // the longest prefix whose every glyph the face has...
  int prefixGlyphs = 0;    // ...and its glyphs
  Conversion() = default;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
  }
};

// Converts text in `face` (the current font when null) at (x, y) and finds the longest prefix
// that face renders completely (every glyph present), cut at cluster (character) boundaries.
void ConvertRun(cairo_t* cr, cairo_font_face_t* face, const char* text, size_t len, double x,
                double y, Conversion& c) {
  if (face) cairo_set_font_face(cr, face);
  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
  cairo_text_cluster_flags_t flags = static_cast<cairo_text_cluster_flags_t>(0);
  const cairo_status_t st =
      cairo_scaled_font_text_to_glyphs(sf, x, y, text, static_cast<int>(len), &c.glyphs,
                                       &c.numGlyphs, &c.clusters, &c.numClusters, &flags);
  c.converted = st == CAIRO_STATUS_SUCCESS;
  if (!c.converted) return;
  int g = 0;
  for (int k = 0; k < c.numClusters; ++k) {
    bool all = true;
    for (int i = 0; i < c.clusters[k].num_glyphs && g + i < c.numGlyphs; ++i)
      if (c.glyphs[g + i].index == 0) all = false;
    if (!all) break;
    g += c.clusters[k].num_glyphs;
    c.prefixBytes += static_cast<size_t>(c.clusters[k].num_bytes);
  }
  c.prefixBytes = std::min(c.prefixBytes, len);
  c.prefixGlyphs = std::min(g, c.numGlyphs);
}

// Adds the extents of one run to the record as text measurement does: widths and advances add
// up, heights take the maximum, bearings keep the more extreme value.
void Accumulate(TextExtents& rec, const cairo_text_extents_t& run) {
  rec.width += run.width;
  rec.xAdvance += run.x_advance;
  rec.height = std::max(rec.height, run.height);
  rec.yAdvance = std::max(rec.yAdvance, run.y_advance);
  rec.xBearing = run.x_bearing < 0 ? std::min(rec.xBearing, run.x_bearing)
                                   : std::max(rec.xBearing, run.x_bearing);
  rec.yBearing = run.y_bearing < 0 ? std::min(rec.yBearing, run.y_bearing)
                                   : std::max(rec.yBearing, run.y_bearing);
}

// The pen position a run starts at: the current point when drawing (the origin when there is
// none), the origin when measuring.
void RunOrigin(cairo_t* cr, bool measuring, double& x, double& y) {
  x = y = 0;
  if (measuring) return;
  if (!cairo_has_current_point(cr)) cairo_move_to(cr, 0, 0);
  cairo_get_current_point(cr, &x, &y);
}

// Draws (out == nullptr) or measures glyphs placed at the run's origin in the current font of
// cr; drawing then advances the current point by the run's advance.
void EmitGlyphs(DrawContext* ctx, const cairo_glyph_t* glyphs, int n, TextExtents* out, double x,
                double y) {
  cairo_t* cr = ctx->cairo;
  cairo_text_extents_t ext;
  cairo_scaled_font_glyph_extents(cairo_get_scaled_font(cr), glyphs, n, &ext);
  if (out) {
    Accumulate(*out, ext);
  } else {
    ctx->ShowGlyphs(glyphs, n);
    cairo_move_to(cr, x + ext.x_advance, y + ext.y_advance);
  }
}

// Draws or measures glyph 0 (the current font's replacement box) once.
void EmitReplacement(DrawContext* ctx, TextExtents* out) {
  double x = 0, y = 0;
  RunOrigin(ctx->cairo, out != nullptr, x, y);
  const cairo_glyph_t one = {0, x, y};
  EmitGlyphs(ctx, &one, 1, out, x, y);
}

// The code point of the UTF-8 character at text (its lead byte's bits for a broken sequence).
uint32_t DecodeCodePoint(const char* text, size_t len) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
  if (len == 0) return 0;
  uint32_t cp = u[0];
  size_t more = 0;
  if ((cp & 0xE0) == 0xC0) {
    cp &= 0x1F;
    more = 1;
  } else if ((cp & 0xF0) == 0xE0) {
    cp &= 0x0F;
    more = 2;
  } else if ((cp & 0xF8) == 0xF0) {
    cp &= 0x07;
    more = 3;
  }
  for (size_t k = 1; k <= more && k < len; ++k) cp = (cp << 6) | (u[k] & 0x3F);
  return cp;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

DrawnTextObserver gDrawnTextObserver = nullptr;
void* gDrawnTextUser = nullptr;

}  // namespace

void SetDrawnTextObserver(DrawnTextObserver observer, void* user) {
  gDrawnTextObserver = observer;
  gDrawnTextUser = user;
}

bool DrawnTextObserved() { return gDrawnTextObserver != nullptr; }

bool IsValidUtf8(const char* text, size_t length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t more;
    if ((c & 0xE0) == 0xC0) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if ((c & 0xF8) == 0xF0) more = 3;
    else return false;
    if (i + more >= length) return false;  // cut off by the end
    if (c == 0xED && (s[i + 1] & 0xA0) == 0xA0) return false;  // encoded surrogate
    for (size_t k = 1; k <= more; ++k)
      if (!IsContinuation(s[i + k])) return false;
    i += more + 1;
  }
  return true;
}

size_t Utf8CharLength(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  size_t n = 1;
  if ((c & 0xE0) == 0xC0) n = 2;
  else if ((c & 0xF0) == 0xE0) n = 3;
  else if ((c & 0xF8) == 0xF0) n = 4;
  n = std::min(n, text.size() - pos);
  // Stop early at a byte that is not a continuation byte (a cut-off sequence).
  for (size_t k = 1; k < n; ++k)
    if (!IsContinuation(static_cast<unsigned char>(text[pos + k]))) return k;
  return n;
}

vgraphics_text::vgraphics_text(IGraphics* owner)
    : mTextExtents(std::make_unique<::TextExtents>()),
      mFontExtents(std::make_unique<::FontExtents>()),
      mTextOwner(owner) {}

vgraphics_text::~vgraphics_text() = default;

// ---------------------------------------------------------------------------------------------
// Fonts

bool vgraphics_text::AddFontFromMemory(DrawContext* ctx, const char* name, const void* data,
                                       int size) {
  if (!ctx || !name || !data || size <= 0) return false;
  return ctx->fonts.AddFromMemory(name, data, static_cast<size_t>(size)) >= 0;
}

bool vgraphics_text::AddFontFromFile(DrawContext* ctx, const char* name, const char* path) {
  if (!ctx || !name || !path || !*path) return false;
  return ctx->fonts.AddFromFile(name, path) >= 0;
}

bool vgraphics_text::LoadFontResource(DrawContext* ctx, const char* name) {
  if (!ctx || !name) return false;
  if (ctx->fonts.Find(name) >= 0) return true;
  const vtr_resources::EmbeddedFont* f = vtr_resources::FindEmbeddedFont(name);
  if (!f) return false;
  return AddFontFromMemory(ctx, name, f->data, f->size);
}

bool vgraphics_text::AddFallbackFont(DrawContext* ctx, const char* base, const char* fallback,
                                     const void* data, int size, const char* resourceOrPath) {
  if (!ctx || !base || !fallback) return false;
  const int baseId = ctx->fonts.Find(base);
  if (baseId < 0) return false;
  int fbId = ctx->fonts.Find(fallback);
  if (fbId < 0) {
    if (data && size > 0) {
      fbId = ctx->fonts.AddFromMemory(fallback, data, static_cast<size_t>(size));
    } else if (resourceOrPath && *resourceOrPath) {
      if (const vtr_resources::EmbeddedFont* f = vtr_resources::FindEmbeddedFont(resourceOrPath))
        fbId = ctx->fonts.AddFromMemory(fallback, f->data, static_cast<size_t>(f->size));
      else
        fbId = ctx->fonts.AddFromFile(fallback, resourceOrPath);
    }
  }
  if (fbId < 0) return false;
  FontFaceEntry* e = ctx->fonts.Get(baseId);
  if (std::find(e->fallbacks.begin(), e->fallbacks.end(), fallback) == e->fallbacks.end())
    e->fallbacks.emplace_back(fallback);
  return true;
}

bool vgraphics_text::ApplyFont(DrawContext* ctx) {
  if (!ctx || mFontId < 0 || mFontId >= ctx->fonts.Count()) return false;
  if (ctx->cairo) {
    const FontFaceEntry* e = ctx->fonts.Get(mFontId);
    if (e->cairoFace) cairo_set_font_face(ctx->cairo, e->cairoFace);
  }
  return true;
}

void vgraphics_text::SetFontSize(DrawContext* ctx, double size) {
  if (ctx && ctx->cairo) cairo_set_font_size(ctx->cairo, size);
  mFontSize = size;
}

// ---------------------------------------------------------------------------------------------
// Measuring

void vgraphics_text::RunFallback(DrawContext* ctx, const std::string& text, ::TextExtents* out) {
  if (text.empty() || !ctx || ctx->fonts.Count() == 0 || !ctx->cairo) return;
  cairo_t* cr = ctx->cairo;
  FontFaceEntry* primary = ctx->fonts.Get(mFontId);
  cairo_font_face_t* primaryFace = primary ? primary->cairoFace : nullptr;
  if (!primaryFace) {
    primaryFace = cairo_get_font_face(cr);
  }
  cairo_font_face_reference(primaryFace);
  const bool measuring = out != nullptr;

  const char* s = text.data();
  const size_t len = text.size();
  size_t pos = 0;
  for (int round = 0; round < kMaxFallbackRounds && pos < len; ++round) {
    const char* rest = s + pos;
    const size_t restLen = len - pos;
    double x = 0, y = 0;
    RunOrigin(cr, measuring, x, y);
    bool primaryConverted = false;
    {
      // Usually the primary face has every character: one conversion, drawn as it is.
      Conversion c;
      ConvertRun(cr, primaryFace, rest, restLen, x, y, c);
      if (c.prefixBytes > 0) {
        EmitGlyphs(ctx, c.glyphs, c.prefixGlyphs, out, x, y);
        pos += c.prefixBytes;
        continue;
      }
      primaryConverted = c.converted;
    }
    // The character at pos is not in the primary face. Which fallback has it is remembered per
    // character (one conversion run with one cluster per character): the fallbacks are tried in
    // order only the first time, and not at all for a character none of them has.
    bool drawn = false;
    if (primary) {
      if (primary->fallbackChoiceCount != primary->fallbacks.size()) {
        primary->fallbackChoice.clear();  // a fallback was added: what none had may be drawn now
        primary->fallbackChoiceCount = primary->fallbacks.size();
      }
      const uint32_t cp = DecodeCodePoint(rest, restLen);
      // Nothing is remembered from a text that did not convert (the rest may hold broken UTF-8).
      const auto known = primaryConverted ? primary->fallbackChoice.find(cp) : primary->fallbackChoice.end();
      bool allConverted = primaryConverted;
      int chosen = -1;
      const int count = static_cast<int>(primary->fallbacks.size());
      const int first = known != primary->fallbackChoice.end() ? known->second : 0;
      const int last = known != primary->fallbackChoice.end() ? known->second : count - 1;
      for (int k = std::max(0, first); k <= last && k < count; ++k) {
        const FontFaceEntry* fb = ctx->fonts.Get(ctx->fonts.Find(primary->fallbacks[static_cast<size_t>(k)]));
        if (!fb || !fb->cairoFace) continue;
        Conversion c;
        ConvertRun(cr, fb->cairoFace, rest, restLen, x, y, c);
        allConverted = allConverted && c.converted;
        if (c.prefixBytes > 0) {
          EmitGlyphs(ctx, c.glyphs, c.prefixGlyphs, out, x, y);
          pos += c.prefixBytes;
          drawn = true;
          chosen = k;
          break;
        }
      }
      if (known == primary->fallbackChoice.end() && allConverted) primary->fallbackChoice[cp] = chosen;
      cairo_set_font_face(cr, primaryFace);
    }
    if (!drawn) {
      // No font has this character: show the primary font's replacement box in its place and
      // go on with the rest of the text; the fallback registration will be asked for.
      ctx->missingGlyph = true;
      EmitReplacement(ctx, out);
      pos += std::max<size_t>(1, Utf8CharLength(text, pos));
    }
  }
  cairo_set_font_face(cr, primaryFace);
  cairo_font_face_destroy(primaryFace);
}

void vgraphics_text::TextExtents(DrawContext* ctx, const std::string& text, ::TextExtents& out) {
  out = ::TextExtents();
  RunFallback(ctx, text, &out);
}

void vgraphics_text::FontExtents(DrawContext* ctx, ::FontExtents& out) {
  out = ::FontExtents();
  if (ctx && ctx->cairo) {
    cairo_font_extents_t fe;
    cairo_font_extents(ctx->cairo, &fe);
    out.ascent = fe.ascent;
    out.descent = fe.descent;
    out.height = fe.height;
    out.maxXAdvance = fe.max_x_advance;
    out.maxYAdvance = fe.max_y_advance;
  }
  out.height = mFontSize * kLineHeightFactor;
}

// ---------------------------------------------------------------------------------------------
// Lines

void vgraphics_text::Layout(DrawContext* ctx, vgraphics_text& source, const Rect& rect,
                            int hAlign, int vAlign) {
  mLayoutRect = rect;
  mHAlign = hAlign;
  mVAlign = vAlign;
  ::FontExtents& fe = *mFontExtents;
  ::TextExtents& te = *mTextExtents;
  FontExtents(ctx, fe);
  TextExtents(ctx, source.mText, te);
  const double L = rect.L, T = rect.T, R = rect.R, B = rect.B;
  switch (hAlign) {
    case 0: mX = L; break;
    case 1: mX = L + (R - L - te.xAdvance) / 2; break;
    case 2: mX = R - te.xAdvance; break;
    default: mX = 0; break;
  }
  switch (vAlign) {
    case 0: mY = T + fe.ascent; break;
    case 1: mY = B - (B - T - fe.height) / 2 - fe.descent; break;
    case 2: mY = B; break;
    default: mY = 0; break;
  }
}

void vgraphics_text::ShowSnapped(DrawContext* ctx, const std::string& text) {
  cairo_t* cr = ctx->cairo;
  cairo_surface_t* target = cairo_get_target(cr);
  double ds = 1, dsy = 1;
  cairo_surface_get_device_scale(target, &ds, &dsy);
  if (!(ds > 0)) ds = 1;
  ::FontExtents fe;
  FontExtents(ctx, fe);
  ::TextExtents te;
  TextExtents(ctx, text, te);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const double sx = std::fabs(ctm.xx), sy = std::fabs(ctm.yy);
  // A margin on the left keeps glyph parts left of the pen position (negative bearings).
  const double margin = std::ceil(fe.height * 0.25 * sx * ds);
  const int w = std::max(
      1, static_cast<int>(std::lround((te.xAdvance + fe.height) * sx * ds + margin)));
  const int h = std::max(1, static_cast<int>(std::lround(fe.height * sy * ds)));
  cairo_surface_t* img = cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    cairo_move_to(cr, mX, mY);
    RunFallback(ctx, text, nullptr);
    return;
  }
  cairo_surface_set_device_scale(img, ds, ds);
  cairo_t* c2 = cairo_create(img);
  cairo_font_face_t* face = cairo_get_font_face(cr);
  cairo_set_font_face(c2, face);
  cairo_matrix_t fm;
  cairo_get_font_matrix(cr, &fm);
  cairo_set_font_matrix(c2, &fm);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_get_font_options(cr, fo);
  cairo_set_font_options(c2, fo);
  cairo_font_options_destroy(fo);
  cairo_set_source(c2, cairo_get_source(cr));
  cairo_matrix_t noTranslate = ctm;
  noTranslate.x0 = 0;
  noTranslate.y0 = 0;
  cairo_set_matrix(c2, &noTranslate);

  // Baseline on a whole device pixel inside the image.
  const double baseDev = std::round((fe.height - fe.descent) * sy * ds);
  cairo_move_to(c2, margin / (sx * ds), baseDev / (sy * ds));
  // Draw with the same font list: temporarily swap the context's cairo context.
  cairo_t* saved = ctx->cairo;
  ctx->cairo = c2;
  RunFallback(ctx, text, nullptr);
  ctx->cairo = saved;
  cairo_destroy(c2);
  cairo_surface_flush(img);

  // Place the image at x and the line's top, rounded to whole device pixels.
  double dx = mX, dy = mY - (fe.height - fe.descent);
  cairo_user_to_device(cr, &dx, &dy);
  dx = std::round(dx);
  dy = std::round(dy);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, img, (dx - margin) / ds, dy / ds);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
}

void vgraphics_text::ShowText(DrawContext* ctx, vgraphics_text& source) {
  const std::string& text = source.mText;
  if (text.empty() || !ctx || !ctx->cairo ||
      (ctx->backend != kDrawBackendCairo && ctx->backend != kDrawBackendNanoVG)) {
    mSnap = false;
    return;
  }
  cairo_t* cr = ctx->cairo;
  if (gDrawnTextObserver) {
    DrawnTextLine line;
    line.text = text;
    ::TextExtents te;
    TextExtents(ctx, text, te);
    line.width = te.width;
    line.rect = mLayoutRect;
    gDrawnTextObserver(gDrawnTextUser, line);
  }
  bool snap = mSnap;
  mSnap = false;
  if (snap) {
    // Pixel snapping needs pixels and an axis-aligned transform; vector targets keep their text.
    const int kind = ctx->target ? ctx->target->kind : kDrawSurfaceNone;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if ((kind != kDrawSurfaceImage && kind != kDrawSurfaceWindow && kind != kDrawSurfaceGL) ||
        m.yx != 0 || m.xy != 0)
      snap = false;
  }
  if (snap && ctx->backend == kDrawBackendNanoVG) {
    // The GPU draws glyphs on whole device pixels already: only the line moves, to the place
    // the snapped image of the cairo path would put it (left edge and baseline on whole pixels).
    ::FontExtents fe;
    FontExtents(ctx, fe);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    double ds = 1, dsy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &ds, &dsy);
    if (!(ds > 0)) ds = 1;
    const double sy = std::fabs(ctm.yy);
    double dx = mX, dy = mY - (fe.height - fe.descent);
    cairo_user_to_device(cr, &dx, &dy);
    dx = std::round(dx);
    dy = std::round(dy) + std::round((fe.height - fe.descent) * sy * ds);
    // (dx, dy) is where the cairo path puts the pen in device pixels.
    cairo_matrix_t toUser;
    ctx->GetDeviceMatrix(toUser);
    if (cairo_matrix_invert(&toUser) == CAIRO_STATUS_SUCCESS)
      cairo_matrix_transform_point(&toUser, &dx, &dy);
    cairo_move_to(cr, dx, dy);
    RunFallback(ctx, text, nullptr);
    return;
  }
  if (snap) {
    ShowSnapped(ctx, text);
    return;
  }
  cairo_move_to(cr, mX, mY);
  RunFallback(ctx, text, nullptr);
}

void vgraphics_text::DrawText(DrawContext* ctx, const std::string& text, double size,
                              const Color& color, const Rect& rect, int hAlign, int vAlign) {
  if (!ApplyFont(ctx)) return;
  SetFontSize(ctx, size);
  mText = mFit ? FitWithEllipsis(ctx, text, rect.W()) : text;
  mUsedArea = rect;
  Layout(ctx, *this, rect, hAlign, vAlign);
  ctx->SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  ShowText(ctx, *this);
}

std::string vgraphics_text::FitWithEllipsis(DrawContext* ctx, const std::string& text,
                                            double width) {
  ::TextExtents te;
  TextExtents(ctx, text, te);
  if (width > te.width) return text;
  std::string best;
  bool tried = false;
  // Candidates end at character boundaries only, so no character is ever cut.
  for (size_t n = Utf8CharLength(text, 0); n > 0 && n < text.size();
       n += Utf8CharLength(text, n)) {
    if (!IsValidUtf8(text.data(), n)) continue;
    std::string candidate = text.substr(0, n) + kEllipsis;
    TextExtents(ctx, candidate, te);
    if (!(width > te.width)) {
      if (!tried) return std::string();
      return best;
    }
    tried = true;
    best = std::move(candidate);
  }
  return tried ? best : std::string(kEllipsis);
}

// ---------------------------------------------------------------------------------------------
// Wrapped blocks

void vgraphics_text::WrapLines(DrawContext* ctx, const std::string& text, const Rect& rect) {
  if (rect == mWrapRect && text == mWrappedText && !mLines.empty() && mWrapFontId == mFontId &&
      mWrapFontSize == mFontSize)
    return;
  mWrapFontId = mFontId;
  mWrapFontSize = mFontSize;
  mLines.assign(1, std::string());
  const double maxW = rect.W();
  ::TextExtents te;
  auto advance = [&](const std::string& s) {
    TextExtents(ctx, s, te);
    return te.xAdvance;
  };
  const std::string tab = kTab;
  const double tabW = advance(tab);
  const double spaceW = advance(" ");
  std::string word;
  double lineW = 0;
  int tabs = 0;

  auto newLine = [&] {
    lineW = 0;
    mLines.emplace_back();
    for (int i = 0; i < tabs; ++i) mLines.back() += tab;
    lineW = tabs * tabW;
  };
  auto flush = [&](bool force) {
    if (word.empty()) return;
    if (!force && !IsValidUtf8(word)) return;  // a character still arriving
    const double wordW = advance(word);
    if (lineW + wordW > maxW) {
      if (tabs * tabW + wordW > maxW) {
        // Too wide for any line: split it between characters, never inside one.
        for (size_t i = 0; i < word.size();) {
          const size_t n = std::max<size_t>(1, Utf8CharLength(word, i));
          const std::string ch = word.substr(i, n);
          const double cw = advance(ch);
          if (lineW + cw > maxW && lineW > tabs * tabW) newLine();
          mLines.back() += ch;
          lineW += cw;
          i += n;
          if (mLines.size() > kMaxLines) break;
        }
      } else {
        newLine();
        mLines.back() += word;
        lineW += wordW;
      }
    } else {
      mLines.back() += word;
      lineW += wordW;
    }
    word.clear();
  };

  for (size_t i = 0; i < text.size() && mLines.size() <= kMaxLines; ++i) {
    const char c = text[i];
    if (c == '\n') {
      flush(false);
      tabs = 0;
      lineW = 0;
      mLines.emplace_back();
    } else if (c == '\t') {
      flush(false);
      ++tabs;
      if (lineW + tabW > maxW) newLine();
      mLines.back() += tab;
      lineW += tabW;
    } else if (c == ' ') {
      flush(false);
      if (lineW + spaceW <= maxW) {
        mLines.back() += ' ';
        lineW += spaceW;
      }
    } else if (c == '\0') {
      flush(false);
    } else {
      word += c;
    }
  }
  // Whatever is left is shown, even a damaged sequence at the very end.
  if (mLines.size() <= kMaxLines) flush(true);
  if (mLines.size() > kMaxLines) mLines.resize(kMaxLines);
}

void vgraphics_text::MeasureLine(DrawContext* ctx, vgraphics_text& source, double size,
                                 double& width, double& height) {
  width = height = 0;
  if (!ApplyFont(ctx)) return;
  SetFontSize(ctx, size);
  height = size * kLineHeightFactor;
  ::TextExtents te;
  TextExtents(ctx, source.mText, te);
  width = te.width;
}

void vgraphics_text::MeasureWrapped(DrawContext* ctx, const std::string& text, double size,
                                    const Rect& rect, double& width, double& height,
                                    int& lineCount) {
  width = height = 0;
  lineCount = 0;
  if (!ApplyFont(ctx)) return;
  SetFontSize(ctx, size);
  WrapLines(ctx, text, rect);
  mWrapRect = rect;
  mWrappedText = text;
  lineCount = static_cast<int>(mLines.size());
  height = lineCount * size * kLineHeightFactor * mLineSpacing;
  ::TextExtents te;
  for (const std::string& line : mLines) {
    TextExtents(ctx, line, te);
    width = std::max(width, te.width);
  }
}

namespace {
// The band of wrapped line k (0-based) of count lines of pitch h in the box from top T to bottom
// B: placement 0 stacks from the top, 1 centres the block, 2 stacks upwards from the bottom.
void WrappedLineSlot(int placement, size_t k, size_t count, double h, double T, double B,
                     double& top, double& bottom) {
  const double i = static_cast<double>(k + 1);
  if (placement == 2) {
    top = B - i * h;
    bottom = B - (i - 1) * h;
  } else if (placement == 1) {
    const double start = T + (B - T - static_cast<double>(count) * h) / 2;
    top = start + (i - 1) * h;
    bottom = start + i * h;
  } else {
    top = T + (i - 1) * h;
    bottom = T + i * h;
  }
}
}  // namespace

bool vgraphics_text::PrepareWrappedBlock(DrawContext* ctx, const std::string& text, double size,
                                         const Rect& rect, int hAlign, int placement) {
  if (!ApplyFont(ctx)) return false;
  SetFontSize(ctx, size);
  WrapLines(ctx, text, rect);
  mWrapRect = rect;
  mWrappedText = text;
  mBlockHAlign = hAlign;
  mBlockPlacement = placement;
  return true;
}

void vgraphics_text::MeasureWrappedArea(DrawContext* ctx, const std::string& text, double size,
                                        const Rect& rect, int hAlign, int placement, Rect& out) {
  out = Rect();
  if (!PrepareWrappedBlock(ctx, text, size, rect, hAlign, placement)) return;
  const double h = size * kLineHeightFactor * mLineSpacing;
  ::TextExtents te;
  for (size_t k = 0; k < mLines.size(); ++k) {
    TextExtents(ctx, mLines[k], te);
    double top, bottom;
    WrappedLineSlot(placement, k, mLines.size(), h, rect.T, rect.B, top, bottom);
    out = Rect::Union(out, Rect(0.f, static_cast<float>(top), static_cast<float>(te.width),
                                static_cast<float>(bottom)));
  }
}

void vgraphics_text::DrawLines(DrawContext* ctx) {
  const double h = mFontSize * kLineHeightFactor * mLineSpacing;
  mUsedArea = Rect();
  const size_t count = mLines.size();
  const double L = mWrapRect.L, T = mWrapRect.T, R = mWrapRect.R, B = mWrapRect.B;
  const std::vector<std::string> lines = mLines;  // Layout below reuses the text field
  for (size_t k = 0; k < count; ++k) {
    double top, bottom;
    WrappedLineSlot(mBlockPlacement, k, count, h, T, B, top, bottom);
    // Bottom placement stacks upwards from the bottom edge: the last line fills slot 0.
    const size_t lineIndex = mBlockPlacement == 2 ? count - 1 - k : k;
    const Rect slot(static_cast<float>(L), static_cast<float>(top), static_cast<float>(R),
                    static_cast<float>(bottom));
    mUsedArea = Rect::Union(mUsedArea, slot);
    mText = lines[lineIndex];
    Layout(ctx, *this, slot, mBlockHAlign, 1);
    ShowText(ctx, *this);
  }
}

void vgraphics_text::DrawTextWrapped(DrawContext* ctx, const std::string& text, double size,
                                     const Color& color, const Rect& rect, int hAlign,
                                     int placement) {
  if (!PrepareWrappedBlock(ctx, text, size, rect, hAlign, placement)) return;
  ctx->SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  DrawLines(ctx);
}
