// The drawing interface IGraphics offers to every control: the font table, text with a
// TextStyle, paths, strokes and fills with Pattern paints, Color shortcuts, clipping to the
// control being drawn and the stack of saved transforms. Everything works in GUI units on the
// current DrawContext of the render bindings.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "WDL/IPlug/drawing/PlatformFont.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

namespace {

// The single-precision pi the rotations are specified with.
constexpr double kRotationPi = static_cast<double>(3.1415927f);
// Full-precision pi for PathArc. Rotate and RotatedTextOffset both use the single-precision value
// instead, so a rotated text box is measured with exactly the angle it is drawn with.
constexpr double kPi = 3.14159265358979323846;

// Alignment as the drawing operations read it: 0 and 2 stay, anything else is centre.
int DrawAlign(int32_t a) { return (a == 0 || a == 2) ? a : 1; }

// Builds a one-stop paint for the Color shortcuts. The transform is left at its default because
// ApplyPattern returns for a solid kind before looking at it.
Pattern SolidPattern(const Color& c) {
  Pattern p;
  p.kind = kPatternSolid;
  p.stops[0].color = c;
  p.stops[0].offset = 0.f;
  p.stopCount = 1;
  p.antialias = true;
  return p;
}

// Inverts an affine matrix and returns false, leaving out untouched, when the determinant is zero
// or not finite. out must not be the same object as m, since m is still read after out.xx is
// written. Example: yy = 0.01, y0 = -0.2 with xx = 1 and no skew has determinant 0.01 and gives yy
// = 100, y0 = 20.
bool Invert(const Matrix& m, Matrix& out) {
  const double det = m.xx * m.yy - m.yx * m.xy;
  if (det == 0 || !std::isfinite(det)) return false;
  out.xx = m.yy / det;
  out.yx = -m.yx / det;
  out.xy = -m.xy / det;
  out.yy = m.xx / det;
  // The translation is computed from the inverted linear part, so these two lines have to follow
  // the four above.
  out.x0 = -(out.xx * m.x0 + out.xy * m.y0);
  out.y0 = -(out.yx * m.x0 + out.yy * m.y0);
  return true;
}

void ApplyAntialias(DrawContext* ctx, bool antialias) {
  ctx->SetAntialias(antialias ? CAIRO_ANTIALIAS_BEST : CAIRO_ANTIALIAS_NONE);
}

}  // namespace

void ApplyPattern(DrawContext* ctx, const Pattern& pattern) {
  if (!ctx) return;
  // Set ahead of the early return so that solid paints get the operator as well as gradients.
  ctx->SetOperator(2);
  const GradientStop& first = pattern.stops[0];
  Matrix inv;
  // A gradient whose transform cannot be inverted has no usable geometry, so it is painted flat in
  // the colour of its first stop.
  if (pattern.kind == kPatternSolid || !Invert(pattern.transform, inv)) {
    ctx->SetSourceRGBA(first.color.R / 255.0, first.color.G / 255.0, first.color.B / 255.0,
                       first.color.A / 255.0);
    return;
  }
  std::unique_ptr<DrawPattern> dp;
  // The pattern's transform leads from GUI units into gradient space, so the inverse brings the
  // gradient's ends back to GUI units. With yy = 0.01 and y0 = -0.2 the inverse sends (0, 0) to y
  // = 20 and (0, 1) to y = 120, and the colours run between those two heights.
  if (pattern.kind == kPatternLinear) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 1;
    inv.TransformPoint(x0, y0);
    inv.TransformPoint(x1, y1);
    dp.reset(DrawPattern::CreateLinear(x0, y0, x1, y1));
  } else {
    double cx = 0, cy = 0;
    inv.TransformPoint(cx, cy);
    // Both circles share one centre and the inner radius is 0, so offset 0 lies at the centre and
    // offset 1 on the outer circle. A transform that scales by 0.02 has an inverse yy of 50, hence
    // a radius of 50.
    dp.reset(DrawPattern::CreateRadial(cx, cy, 0, cx, cy, inv.yy));
  }
  // stopCount is clamped to 0..kMaxStops before it indexes the fixed set of stops; a negative
  // count adds no stops.
  const int count = pattern.stopCount < 0 ? 0 : std::min(pattern.stopCount, Pattern::kMaxStops);
  for (int i = 0; i < count; ++i) {
    const GradientStop& s = pattern.stops[i];
    dp->AddColorStop(s.offset, s.color.R / 255.0, s.color.G / 255.0, s.color.B / 255.0,
                     s.color.A / 255.0);
  }
  ctx->SetSource(*dp);
}

// ---------------------------------------------------------------------------------------------
// Fonts

int IGraphics::FindFontIndex(const char* name) const {
  // -1 stands for a null name as well as for one that is not registered. Names are compared
  // exactly, including case.
  if (!name) return -1;
  for (size_t i = 0; i < mFonts.size(); ++i)
    if (mFonts[i].name == name) return static_cast<int>(i);
  return -1;
}

// Returns true once the name is in the table, even if the platform loader failed, so the result
// does not say that the font can be drawn. A name that is already known keeps its first entry and
// the new data is ignored.
bool IGraphics::AddFontFromMemory(const char* name, const void* data, int size) {
  if (!name) return false;
  if (FindFontIndex(name) >= 0) return true;
  PlatformFont* font = nullptr;
  // The platform font is needed only while CacheScaledFont runs; it is deleted below, where a null
  // pointer from a failed load does no harm.
  if (LoadPlatformFontFromMemory(&font, name, data, size) && font) CacheScaledFont(name, font);
  FontEntry e;
  e.name = name;
  e.fromMemory = true;
  // Only the pointer and the size are recorded. LoadFonts passes them on again each time a context
  // is bound, so the bytes have to outlive the table entry.
  e.data = data;
  e.size = size;
  mFonts.push_back(std::move(e));
  delete font;
  return true;
}

// Follows the same rules as AddFontFromMemory: the first entry for a name wins, and a failed load
// still records the entry.
bool IGraphics::AddFontFromFile(const char* name, const char* path) {
  if (!name) return false;
  if (FindFontIndex(name) >= 0) return true;
  PlatformFont* font = nullptr;
  if (LoadPlatformFontFromResource(&font, name, path) && font) CacheScaledFont(name, font);
  FontEntry e;
  e.name = name;
  // A std::string must not be built from a null pointer, so a missing path is kept as an empty
  // one.
  e.path = path ? path : "";
  e.fromMemory = false;
  mFonts.push_back(std::move(e));
  delete font;
  return true;
}

bool IGraphics::AddFallbackFont(const char* name, const char* fallbackName, const void* data,
                                int size, const char* path) {
  // The base font has to be registered first; the fallback need not be, and is registered below
  // from its data or, failing that, from its path.
  if (!name || !fallbackName || FindFontIndex(name) < 0) return false;
  if (FindFontIndex(fallbackName) < 0) {
    if (data && size > 0) {
      AddFontFromMemory(fallbackName, data, size);
    } else if (path && *path) {
      AddFontFromFile(fallbackName, path);
    } else {
      return false;
    }
    const int added = FindFontIndex(fallbackName);
    if (added < 0) return false;
    // Marks a font that exists only to back up others, so LoadFonts does not register it on its
    // own. A font that was already registered in its own right does not get here and keeps its
    // flag.
    mFonts[static_cast<size_t>(added)].fallbackOnly = true;
  }
  // The base entry is looked up only now because registering the fallback appends to mFonts, which
  // may move the entries and leave an earlier reference dangling.
  FontEntry& base = mFonts[static_cast<size_t>(FindFontIndex(name))];
  // Naming the same fallback twice for one font counts as success and adds nothing.
  for (const std::string& f : base.fallbacks)
    if (f == fallbackName) return true;
  base.fallbacks.emplace_back(fallbackName);
  return true;
}

// Prefers the text layout given to BindDrawing; without one it creates its own on first use and
// keeps it for later calls. The caller never owns the result.
vgraphics_text* IGraphics::DrawingText() {
  if (mRenderText) return mRenderText;
  if (!mOwnDrawingText) mOwnDrawingText = std::make_unique<vgraphics_text>(this);
  return mOwnDrawingText.get();
}

void IGraphics::LoadFonts(DrawContext* ctx) {
  // Windowless drawing (reports, the command-line tool) has no render target; the fonts are
  // registered through the GUI's own text layout then.
  if (!ctx) return;
  vgraphics_text* t = DrawingText();
  for (const FontEntry& e : mFonts) {
    // Fallback-only fonts reach the layout through their base font in the second loop.
    if (e.fallbackOnly) continue;
    if (e.fromMemory)
      t->AddFontFromMemory(ctx, e.name.c_str(), e.data, e.size);
    else
      t->AddFontFromFile(ctx, e.name.c_str(), e.path.c_str());
  }
  // A second pass, so that every base font is registered before any fallback is attached to it.
  for (const FontEntry& e : mFonts) {
    if (e.fallbackOnly) continue;
    for (const std::string& fbName : e.fallbacks) {
      const int idx = FindFontIndex(fbName.c_str());
      if (idx < 0) continue;
      const FontEntry& fb = mFonts[static_cast<size_t>(idx)];
      if (fb.fromMemory)
        t->AddFallbackFont(ctx, e.name.c_str(), fb.name.c_str(), fb.data, fb.size, nullptr);
      else
        t->AddFallbackFont(ctx, e.name.c_str(), fb.name.c_str(), nullptr, 0, fb.path.c_str());
    }
  }
}

void IGraphics::BindDrawing(DrawContext* context, vgraphics_text* textLayout) {
  // The members are set before LoadFonts runs because it asks DrawingText for the layout, which
  // depends on mRenderText. A null context unbinds: path and paint calls then return early, while
  // the transform members go on working.
  mDrawContext = context;
  mDrawSurface = context ? context->target : nullptr;
  mRenderText = textLayout;
  if (context) LoadFonts(context);
}

// ---------------------------------------------------------------------------------------------
// Text

void IGraphics::RotatedTextOffset(const TextStyle& style, const Rect& anchor, Rect& textRect,
                                  float& dx, float& dy) {
  // Unrotated text leaves textRect, dx and dy as they came in, so callers must set dx and dy to 0
  // beforehand.
  if (style.angle == 0.f) return;
  const double a = static_cast<double>(style.angle) * kRotationPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double xs[4] = {textRect.L, textRect.R, textRect.R, textRect.L};
  const double ys[4] = {textRect.T, textRect.T, textRect.B, textRect.B};
  // Rotates the four corners about the origin and takes their bounding box. A box of 100 by 20 at
  // the origin turned by 90 degrees has corners (0, 0), (0, 100), (-20, 100) and (-20, 0), so the
  // result is L = -20, T = 0, R = 0, B = 100.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = xs[i] * c - ys[i] * s;
    const double y = xs[i] * s + ys[i] * c;
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  textRect = Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX),
                  static_cast<float>(maxY));
  // The shift brings the rotated box back to the aligned edge or centre of the anchor. In the 90
  // degree example, left alignment to an anchor at L = 0 gives dx = 0 - (-20) = 20. A value
  // outside 0 to 2 leaves the offset alone, whereas DrawAlign would read it as centre.
  switch (style.align) {
    case 0: dx = anchor.L - textRect.L; break;
    case 1: dx = (anchor.L + anchor.R) / 2 - (textRect.L + textRect.R) / 2; break;
    case 2: dx = anchor.R - textRect.R; break;
    default: break;
  }
  switch (style.valign) {
    case 0: dy = anchor.T - textRect.T; break;
    case 1: dy = (anchor.T + anchor.B) / 2 - (textRect.T + textRect.B) / 2; break;
    case 2: dy = anchor.B - textRect.B; break;
    default: break;
  }
}

void IGraphics::DrawText(const TextStyle& style, const char* text, const Rect& rect) {
  if (!text || !*text) return;
  DrawContext* ctx = mDrawContext;
  // Pushed even when the text is not rotated, because the end of the method always pops one entry.
  // Nothing between the two may return early.
  SaveTransform();
  if (style.angle != 0.f) {
    Rect r = rect;
    float dx = 0, dy = 0;
    RotatedTextOffset(style, rect, r, dx, dy);
    // The shift was computed for a box already rotated about the origin, so it has to be
    // multiplied in before the rotation; the other order would put the text elsewhere.
    mTransform.Multiply(Matrix(1, 0, 0, 1, dx, dy));
    SetTransform(mTransform);
    Rotate(style.angle);
  }
  if (ctx && FindFontIndex(style.font) >= 0) {
    vgraphics_text* t = DrawingText();
    t->SetFontId(ctx->fonts.Find(style.font));
    // If the font cannot be applied, nothing is drawn, but the transform is still put back below.
    if (t->ApplyFont(ctx)) {
      t->SetFontSize(ctx, style.size);
      t->SetText(text);
      // The layout gets the unrotated rect, as the rotation is already in the context's matrix.
      t->Layout(ctx, *t, rect, DrawAlign(style.align), DrawAlign(style.valign));
      ctx->SetSourceRGBA(style.color.R / 255.0, style.color.G / 255.0, style.color.B / 255.0,
                         style.color.A / 255.0);
      // Passes true when the translation has a fractional part: x0 = 10.5 differs from its floor
      // 10, while x0 = 10 with y0 = 20 passes false.
      t->SetSnap(mTransform.x0 != std::floor(mTransform.x0) ||
                 mTransform.y0 != std::floor(mTransform.y0));
      t->ShowText(ctx, *t);
    }
  }
  // Pops the matrix by hand instead of calling Restore, which would also restore the context's own
  // state although this method never saved it.
  if (!mSavedTransforms.empty()) {
    mTransform = mSavedTransforms.back();
    mSavedTransforms.pop_back();
  }
  SetTransform(mTransform);
}

std::string IGraphics::FitText(const TextStyle& style, const std::string& text, float width) {
  DrawContext* ctx = mDrawContext;
  // Without a context or a registered font the width cannot be measured, so the text comes back
  // unshortened.
  if (text.empty() || !ctx || FindFontIndex(style.font) < 0) return text;
  vgraphics_text* t = DrawingText();
  t->SetFontId(ctx->fonts.Find(style.font));
  if (!t->ApplyFont(ctx)) return text;
  t->SetFontSize(ctx, style.size);
  return t->FitWithEllipsis(ctx, text, width);
}

// Returns the advance width and replaces rect by the text's box. On an early return of 0 rect
// keeps its incoming value, so callers should test the result before using it.
float IGraphics::MeasureText(const TextStyle& style, const char* text, Rect& rect) {
  DrawContext* ctx = mDrawContext;
  if (!text || !*text || !ctx || FindFontIndex(style.font) < 0) return 0.f;
  vgraphics_text* t = DrawingText();
  t->SetFontId(ctx->fonts.Find(style.font));
  if (!t->ApplyFont(ctx)) return 0.f;
  t->SetFontSize(ctx, style.size);
  ::TextExtents te;
  ::FontExtents fe;
  t->TextExtents(ctx, text, te);
  t->FontExtents(ctx, fe);
  const double w = te.xAdvance;
  double ax = 0, ay = 0;
  switch (style.align) {
    case 0: ax = rect.L; break;
    case 1: ax = (rect.L + rect.R) / 2.0; break;
    case 2: ax = rect.R; break;
    default: break;
  }
  switch (style.valign) {
    case 0: ay = rect.T; break;
    // Half the descent is taken off the middle: for T = 0, B = 40 and a descent of 6 this gives 20
    // - 3 = 17.
    case 1: ay = (rect.T + rect.B) / 2.0 - fe.descent / 2; break;
    case 2: ay = rect.B; break;
    default: break;
  }
  // The box starts at the alignment anchor of the incoming rect (callers pass an all-zero
  // rect, so the box is relative to the origin).
  const Rect incoming = rect;
  // The box extends right and down from the anchor whatever the alignment. Centred text of width
  // 30 in a rect from 0 to 100 gets ax = 50 and a box from 50 to 80.
  rect = Rect(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(ax + w),
              static_cast<float>(ay + fe.height));
  float dx = 0, dy = 0;
  RotatedTextOffset(style, incoming, rect, dx, dy);
  rect = Rect(rect.L + dx, rect.T + dy, rect.R + dx, rect.B + dy);
  // This is the width along the text line, also when rect now holds the larger or smaller box of
  // rotated text.
  return static_cast<float>(w);
}

void IGraphics::DrawTextWrapped(Rect& area, const TextStyle& style, const char* text,
                                const Rect& rect, float lineSpacing) {
  // Cleared first so that every early return reports an empty area. For the same reason area must
  // not be the same object as rect.
  area = Rect();
  DrawContext* ctx = mDrawContext;
  if (!text || !*text || !ctx || FindFontIndex(style.font) < 0) return;
  vgraphics_text* t = DrawingText();
  t->SetFontId(ctx->fonts.Find(style.font));
  if (!t->ApplyFont(ctx)) return;  // the used area would be the last call's
  t->SetLineSpacing(lineSpacing);
  t->DrawTextWrapped(ctx, text, style.size, style.color, rect, DrawAlign(style.align),
                     DrawAlign(style.valign));
  area = t->GetUsedArea();
}

void IGraphics::MeasureTextWrapped(Rect& area, const TextStyle& style, const char* text,
                                   const Rect& rect, float lineSpacing) {
  area = Rect();
  DrawContext* ctx = mDrawContext;
  if (!text || !*text || !ctx || FindFontIndex(style.font) < 0) return;
  vgraphics_text* t = DrawingText();
  t->SetFontId(ctx->fonts.Find(style.font));
  t->SetLineSpacing(lineSpacing);
  t->MeasureWrappedArea(ctx, text, style.size, rect, DrawAlign(style.align),
                        DrawAlign(style.valign), area);
}

// ---------------------------------------------------------------------------------------------
// Paths and paints

void IGraphics::NewPath() {
  if (mDrawContext) mDrawContext->NewPath();
}

void IGraphics::PathRect(const Rect& r) {
  DrawContext* c = mDrawContext;
  if (!c) return;
  // The corners run in one fixed direction, which matters under the winding rule: a second rect
  // nested in the same path adds to the fill and does not cut a hole.
  c->MoveTo(r.L, r.T);
  c->LineTo(r.R, r.T);
  c->LineTo(r.R, r.B);
  c->LineTo(r.L, r.B);
  c->ClosePath();
}

void IGraphics::PathRoundRect(const Rect& r, float tl, float tr, float br, float bl) {
  if (!mDrawContext) return;
  // One positive radius is enough to take the rounded route; only when no corner is rounded does
  // the plain rectangle replace it.
  if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
    PathRect(r);
    return;
  }
  // The context takes its radii as top-left, top-right, bottom-left, bottom-right.
  mDrawContext->RoundedRectangle(r.L, r.T, r.W(), r.H(), tl, tr, bl, br);
}

void IGraphics::PathArc(float cx, float cy, float r, float startDeg, float endDeg) {
  if (!mDrawContext) return;
  // Degrees count from the top: 0 becomes -pi/2, which points up, and 90 becomes 0, which points
  // right.
  mDrawContext->Arc(cx, cy, r, (startDeg - 90.0) / 180.0 * kPi, (endDeg - 90.0) / 180.0 * kPi);
}

void IGraphics::PathCircle(float cx, float cy, float r) {
  if (!mDrawContext) return;
  // Starts at the top, exactly where PathArc begins for 0 degrees, so no stray line leads from an
  // earlier point to the circle.
  mDrawContext->MoveTo(cx, cy - r);
  PathArc(cx, cy, r, 0.f, 360.f);
  mDrawContext->ClosePath();
}

void IGraphics::PathStroke(const Pattern& pattern, float width, const StrokeOptions& o) {
  DrawContext* c = mDrawContext;
  if (!c) return;
  ApplyAntialias(c, pattern.antialias);
  // An unknown cap value falls back to butt. Cap, miter limit, width and join are set for every
  // stroke because the context keeps them from the one before.
  c->SetLineCap(o.cap == 1 || o.cap == 2 ? o.cap : 0);
  c->SetMiterLimit(o.miterLimit);
  c->SetLineWidth(width);
  c->SetLineJoin(o.join);
  ApplyPattern(c, pattern);
  if (o.preserve)
    c->StrokePreserve();
  else
    c->Stroke();
}

void IGraphics::PathStroke(const Pattern& pattern, float width) {
  PathStroke(pattern, width, StrokeOptions());
}

// Without preserve the path is consumed by the fill, so filling and then stroking one shape needs
// preserve on the first call.
void IGraphics::PathFill(const Pattern& pattern, const FillOptions& o) {
  DrawContext* c = mDrawContext;
  if (!c) return;
  ApplyAntialias(c, pattern.antialias);
  c->SetFillRule(o.fillRule == 1 ? 1 : 0);
  ApplyPattern(c, pattern);
  if (o.preserve)
    c->FillPreserve();
  else
    c->Fill();
}

void IGraphics::PathFill(const Pattern& pattern) { PathFill(pattern, FillOptions()); }

// Saves only the matrix, not the context's state, whereas Restore acts on both.
void IGraphics::SaveTransform() { mSavedTransforms.push_back(mTransform); }

void IGraphics::Restore() {
  // The context is restored first because that also brings back its older matrix; SetTransform
  // then makes it agree with mTransform again. With no saved matrix only the context's state
  // changes.
  if (mDrawContext) mDrawContext->Restore();
  if (!mSavedTransforms.empty()) {
    mTransform = mSavedTransforms.back();
    mSavedTransforms.pop_back();
    SetTransform(mTransform);
  }
}

void IGraphics::Rotate(float degrees) {
  const double a = static_cast<double>(degrees) * kRotationPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // Adds to the current transform instead of replacing it. At 90 degrees c = 0 and s = 1, which
  // turns the x axis onto the y axis, clockwise on a screen where y grows downwards.
  mTransform.Multiply(Matrix(c, s, -s, c, 0, 0));
  SetTransform(mTransform);
}

// The one place that writes the context's matrix, which keeps it equal to mTransform. Without a
// context only the member changes.
void IGraphics::SetTransform(const Matrix& m) {
  mTransform = m;
  if (mDrawContext) mDrawContext->SetMatrix(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
}

void IGraphics::ClipToRect(const Rect& rect) {
  DrawContext* c = mDrawContext;
  if (!c) return;
  // Clips can only shrink by intersection, so the previous one has to be dropped before a new rect
  // is set.
  c->ResetClip();
  Rect r;
  // An empty rect means the whole control. Otherwise the clip is the overlap: 0 to 100 against a
  // control from 50 to 200 leaves 50 to 100. With no overlap r stays a default Rect.
  if (rect.Empty()) {
    r = mControlClipRect;
  } else if (rect.Intersects(mControlClipRect)) {
    r = Rect(std::max(rect.L, mControlClipRect.L), std::max(rect.T, mControlClipRect.T),
             std::min(rect.R, mControlClipRect.R), std::min(rect.B, mControlClipRect.B));
  }
  c->Clip(r.L, r.T, r.W(), r.H());
}

// ---------------------------------------------------------------------------------------------
// Color shortcuts

void IGraphics::DrawLine(const Color& color, float x1, float y1, float x2, float y2,
                         float thickness) {
  // Tested here because the context is used directly; the other shortcuts rely on the path
  // methods' own tests.
  if (!mDrawContext) return;
  // Drops any path left over from a stroke or fill with preserve, which would otherwise be painted
  // along with the line.
  NewPath();
  mDrawContext->MoveTo(x1, y1);
  mDrawContext->LineTo(x2, y2);
  PathStroke(SolidPattern(color), thickness);
}

void IGraphics::DrawRect(const Color& color, const Rect& rect, float thickness) {
  NewPath();
  PathRect(rect);
  PathStroke(SolidPattern(color), thickness);
}

void IGraphics::DrawRoundRect(const Color& color, const Rect& rect, float radius,
                              float thickness) {
  NewPath();
  PathRoundRect(rect, radius, radius, radius, radius);
  PathStroke(SolidPattern(color), thickness);
}

void IGraphics::DrawCircle(const Color& color, float cx, float cy, float r, float thickness) {
  NewPath();
  PathCircle(cx, cy, r);
  PathStroke(SolidPattern(color), thickness);
}

void IGraphics::FillRect(const Color& color, const Rect& rect) {
  NewPath();
  PathRect(rect);
  PathFill(SolidPattern(color));
}

void IGraphics::FillRoundRect(const Color& color, const Rect& rect, float radius) {
  NewPath();
  PathRoundRect(rect, radius, radius, radius, radius);
  PathFill(SolidPattern(color));
}

// The radii go clockwise from the top left; PathRoundRect swaps the bottom two for the context.
void IGraphics::FillRoundRectCorners(const Color& color, const Rect& rect, float tl, float tr,
                                     float br, float bl) {
  NewPath();
  PathRoundRect(rect, tl, tr, br, bl);
  PathFill(SolidPattern(color));
}

void IGraphics::FillCircle(const Color& color, float cx, float cy, float r) {
  NewPath();
  PathCircle(cx, cy, r);
  PathFill(SolidPattern(color));
}
