/*
 * Draws soft rectangle shadows from gradients, computes the motion of elastic scrolling and
 * shortens text to a width. Both shadow functions share the same offset and piece geometry, one
 * drawing straight through a context and the other through the graphics object's patterns. In
 * scrolling, each momentum update advances the raw position, hands it to the elastic part for
 * damping and, once the fling has run out, lets a spring shrink the overshoot. The text caches
 * remember their inputs and measure again only when one of them differs.
 */
#include "WDL/IPlug/gui/DrawingHelpers.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle is mirrored before the usual cosine and sine, with y growing downwards. An angle of 45
// and a distance of 10 give about (-7.07, 7.07), which is left and down.
void ShadowOffset(double angleDeg, double distance, double& ox, double& oy) {
  const double g = (1 - angleDeg / 180.0) * kPi;
  ox = std::cos(g) * distance;
  oy = std::sin(g) * distance;
}

// Negative when `to` lies before `from`, so the callers limit the result themselves.
double ElapsedMs(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Byte offsets at which a character starts, plus the end.
bool IsBoundary(const std::string& s, size_t i) {
  // UTF-8 continuation bytes have the top bits 10; a byte with other top bits starts a character.
  return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// The eight pieces of a blurred rectangle shadow around (L, T, R, B) with blur b and corner
// size m, computed in the caller's precision. Edges (the first four: left, top, right, bottom)
// fade along the gradient (g0 -> g1) from clear outside to solid at the rect; corners (the last
// four: top-left, top-right, bottom-left, bottom-right) are radial around (g0) with radius m + b.
template <class T>
struct ShadowPiece {
  T x0, y0, x1, y1;  // the area filled
  T gx0, gy0, gx1, gy1;
};

// The inner lines stop at the centre, so opposite pieces of a small rect do not overlap. With L =
// 0, R = 100, m = 10 and b = 20 they lie at 10 and 90 and the outer ones at -30 and 130. The outer
// lines include m as well as b so that a corner circle of radius m + b still fits when its centre
// is pulled in towards the edge. The middle of the rect is left unfilled.
template <class T>
void ShadowPieces(T L, T Tp, T R, T B, T b, T m, ShadowPiece<T> (&out)[8]) {
  const T cx = (L + R) / 2, cy = (Tp + B) / 2;
  const T xIn0 = std::min(cx, L + m), yIn0 = std::min(cy, Tp + m);
  const T xIn1 = std::max(cx, R - m), yIn1 = std::max(cy, B - m);
  const T xOut0 = L - b - m, yOut0 = Tp - b - m, xOut1 = R + b + m, yOut1 = B + b + m;
  out[0] = {xOut0, yIn0, xIn0, yIn1, L - b, Tp, L, Tp};
  out[1] = {xIn0, yOut0, xIn1, yIn0, L, Tp - b, L, Tp};
  out[2] = {xIn1, yIn0, xOut1, yIn1, R + b, Tp, R, Tp};
  out[3] = {xIn0, yIn1, xIn1, yOut1, L, B + b, L, B};
  out[4] = {xOut0, yOut0, xIn0, yIn0, xIn0, yIn0, xIn0, yIn0};
  out[5] = {xIn1, yOut0, xOut1, yIn0, xIn1, yIn0, xIn1, yIn0};
  out[6] = {xOut0, yIn1, xIn0, yOut1, xIn0, yIn1, xIn0, yIn1};
  out[7] = {xIn1, yIn1, xOut1, yOut1, xIn1, yIn1, xIn1, yIn1};
}

float Measured(IGraphics& g, const TextStyle& style, const std::string& text) {
  Rect r;
  g.MeasureText(style, text.c_str(), r);
  return r.R - r.L;
}

}  // namespace

void DrawShadow(vgraphics_panel_shadow& sh, DrawContext* ctx, const Rect& rect, double size) {
  if (!ctx) return;
  const double L = rect.L, T = rect.T, R = rect.R, B = rect.B;
  const double b = sh.mShadowBlur;
  if (R - L == 0 || B - T == 0 || !(b > 0)) return;
  ShadowOffset(sh.mShadowAngle, sh.mShadowDistance, sh.mShadowOffsetX, sh.mShadowOffsetY);
  const double m = size / 2;
  // Fades the shadow of rects narrower or lower than twice the blur, rounded down to a step of
  // 1/255. A width of 20 with blur 20 halves the opacity, so 0.3 becomes 38/255.
  const double alpha =
      std::floor(sh.mShadowOpacity * std::min({1.0, (R - L) / 2 / b, (B - T) / 2 / b}) * 255) /
      255;
  ctx->Save();
  ctx->Translate(sh.mShadowOffsetX, sh.mShadowOffsetY);
  ShadowPiece<double> pieces[8];
  ShadowPieces(L, T, R, B, b, m, pieces);

  // Takes ownership of the pattern and frees it only after the fill that uses it as source.
  auto piece = [&](DrawPattern* p, double x0, double y0, double x1, double y1) {
    ctx->SetSource(*p);
    ctx->Rectangle(x0, y0, x1 - x0, y1 - y0);
    ctx->Fill();
    delete p;
  };
  auto edge = [&](double gx0, double gy0, double gx1, double gy1) {
    DrawPattern* p = DrawPattern::CreateLinear(gx0, gy0, gx1, gy1);
    p->AddColorStop(0, 0, 0, 0, 0);
    p->AddColorStop(1, 0, 0, 0, alpha);
    return p;
  };
  for (int k = 0; k < 4; ++k) {
    const ShadowPiece<double>& q = pieces[k];
    piece(edge(q.gx0, q.gy0, q.gx1, q.gy1), q.x0, q.y0, q.x1, q.y1);
  }

  // Share of the corner radius that stays solid before the fade starts: m = 10 and b = 20 give
  // 1/3, matching the point where the straight edges turn solid.
  const double inner = m / (m + b);
  if (inner < 1) {
    auto corner = [&](double px, double py) {
      DrawPattern* p = DrawPattern::CreateRadial(px, py, 0, px, py, m + b);
      p->AddColorStop(inner, 0, 0, 0, alpha);
      p->AddColorStop(1, 0, 0, 0, 0);
      return p;
    };
    for (int k = 4; k < 8; ++k) {
      const ShadowPiece<double>& q = pieces[k];
      piece(corner(q.gx0, q.gy0), q.x0, q.y0, q.x1, q.y1);
    }
  }
  ctx->Restore();
}

void DrawDropShadow(DropShadowStyle& st, IGraphics& g, const Rect& rect, float size) {
  const float L = rect.L, T = rect.T, R = rect.R, B = rect.B;
  const float b = st.blur;
  if (R - L == 0 || B - T == 0 || !(b > 0)) return;
  double ox, oy;
  ShadowOffset(st.angle, st.distance, ox, oy);
  st.offsetX = static_cast<float>(ox);
  st.offsetY = static_cast<float>(oy);
  // Here the full size is the corner size, whereas DrawShadow takes half of it.
  const float m = size;
  const int alpha = static_cast<int>(std::clamp(st.opacity, 0.f, 1.f) * 255.f);
  const Color solid(alpha, 0, 0, 0), clear(0, 0, 0, 0);

  DrawContext* ctx = g.GetCurrentDrawContext();
  if (ctx) ctx->Save();
  g.SaveTransform();
  Matrix t = g.GetTransform();
  t.Multiply(Matrix(1, 0, 0, 1, st.offsetX, st.offsetY));
  g.SetTransform(t);

  ShadowPiece<float> pieces[8];
  ShadowPieces(L, T, R, B, b, m, pieces);
  FillOptions fill;
  fill.fillRule = 0;

  auto rectPiece = [&](Pattern p, float x0, float y0, float x1, float y1) {
    // With antialiasing, the shared borders of neighbouring pieces could be blended twice and show
    // as thin lines.
    p.antialias = false;
    g.NewPath();
    g.PathRect(Rect(x0, y0, x1, y1));
    g.PathFill(p, fill);
  };
  auto edge = [&](float gx0, float gy0, float gx1, float gy1) {
    return Pattern::MakeLinear(gx0, gy0, gx1, gy1, {{clear, 0.f}, {solid, 1.f}});
  };
  for (int k = 0; k < 4; ++k) {
    const ShadowPiece<float>& q = pieces[k];
    rectPiece(edge(q.gx0, q.gy0, q.gx1, q.gy1), q.x0, q.y0, q.x1, q.y1);
  }

  const float inner = m / (m + b);
  if (inner < 1) {
    auto corner = [&](float px, float py, float x0, float y0, float x1, float y1) {
      Pattern p = Pattern::MakeRadial(px, py, m + b, {{solid, inner}, {clear, 1.f}});
      p.antialias = false;
      g.NewPath();
      if (DrawContext* c = g.GetCurrentDrawContext()) {
        c->MoveTo(x0, y0);
        c->LineTo(x1, y0);
        c->LineTo(x1, y1);
        c->LineTo(x0, y1);
        c->ClosePath();
      }
      g.PathFill(p, fill);
    };
    for (int k = 4; k < 8; ++k) {
      const ShadowPiece<float>& q = pieces[k];
      corner(q.gx0, q.gy0, q.x0, q.y0, q.x1, q.y1);
    }
  }
  if (ctx)
    g.Restore();
  else
    g.SetTransform(Matrix());
}

double ElasticScrollPosition::Set(double x) {
  double shown = x;
  if (x > 1)
    shown = (x - 1) * factor + 1;
  else if (x < 0)
    shown = x * factor;
  displayed = shown;
  // Once the spring runs, ScrollMomentum drives the overshoot, so it must not be overwritten here.
  // Before that, x = 1.4 with factor 0.25 stores a raw overshoot of 0.4 and returns 1.1.
  if (!springActive) {
    rawOvershoot = x > 1 ? x - 1 : (x < 0 ? x : 0);
    overshoot = springStartOvershoot = rawOvershoot * factor;
  }
  if (shown > 1) return overshoot + 1;
  if (shown < 0) return overshoot;
  return shown;
}

void ScrollMomentum::Update() { Update(std::chrono::steady_clock::now()); }

void ScrollMomentum::Update(std::chrono::steady_clock::time_point now) {
  if (paused || !active) return;
  const double T = duration > 0 ? duration : 1;
  const double S = springDuration > 0 ? springDuration : 1;
  auto startSpring = [&] {
    if (!elastic.springActive) {
      elastic.springStart = now;
      elastic.springActive = true;
    }
  };
  if (position < 0 || position > 1) {
    if (!overshootStarted) overshootStart = now;
    // Beyond an end, the progress made so far is frozen and the rest runs off within a third of
    // the spring time. Leaving at 300 of 600 ms starts at 0.5; with a 400 ms spring the step
    // reaches 0 about 67 ms later.
    double p = std::min(T, ElapsedMs(flingStart, overshootStart)) / T +
               std::min(S / 3, ElapsedMs(overshootStart, now)) / (S / 3);
    p = std::max(0.0, p);
    const double step = std::pow(1 - std::min(p, 1.0), exponent) * amount;
    position += step;
    elastic.Set(position);
    // The exact comparison works because progress is capped at 1, where the power of 0 is exactly
    // 0 for a positive exponent.
    if (step == 0) startSpring();
    overshootStarted = true;
  } else {
    // A step per call, not per millisecond, so the distance covered depends on the frame rate.
    // Halfway through, exponent 2 leaves a quarter of amount.
    const double step =
        std::pow(1 - std::min(T, std::max(0.0, ElapsedMs(flingStart, now))) / T, exponent) *
        amount;
    position += step;
    elastic.Set(position);
    if (step == 0) startSpring();
  }
  if (elastic.springActive) {
    const double t = std::clamp(ElapsedMs(elastic.springStart, now) / S, 0.0, 1.0);
    elastic.overshoot = std::pow(1 - t, 5) * elastic.springStartOvershoot;
  }
  // The damped position decides which end applies, and the overshoot decides the distance from it.
  // When the spring is done this gives exactly 1 or 0, although position itself stays beyond the
  // end.
  if (elastic.displayed > 1)
    displayed = elastic.overshoot + 1;
  else if (elastic.displayed < 0)
    displayed = elastic.overshoot;
  else
    displayed = elastic.displayed;
}

std::string FitTextToWidth(IGraphics& g, const TextStyle& style, const std::string& text,
                           float width) {
  if (text.empty()) return text;
  // Tries the longest prefix first, so the first one that fits is the answer. Each try costs a
  // measurement.
  for (size_t n = text.size(); n >= 1; --n) {
    if (!IsBoundary(text, n)) continue;  // never cut inside a character
    const std::string prefix = text.substr(0, n);
    if (Measured(g, style, prefix) <= width) return prefix;
  }
  return text;
}

std::string ElideTextToWidth(IGraphics& g, const TextStyle& style, const std::string& text,
                             float width, float split) {
  const size_t length = text.size();
  if (text.empty() || length < 2 || Measured(g, style, text) <= width) return text;
  split = std::clamp(split, 0.f, 0.99f);
  const long d = static_cast<long>((length - 1) * static_cast<double>(split));
  size_t i = static_cast<size_t>(d) + 1;
  // Head bytes dropped for each tail byte, so the gap grows around the split in proportion: 0.5
  // gives 1 and 0.75 gives 3. The limit of 0.99 above keeps the divisor from reaching 0.
  const double e = split / (1.0 - split);
  double sum = 0;
  while (i < length) {
    sum += e;
    const long h = d - static_cast<long>(sum);
    if (h < 0 || h >= static_cast<long>(length)) break;
    ++i;
    if (i >= length) break;
    // Move both cut points to character boundaries: the head keeps whole characters only,
    // the tail starts at a character.
    size_t headEnd = static_cast<size_t>(h) + 1;
    while (headEnd > 0 && !IsBoundary(text, headEnd)) --headEnd;
    size_t tail = i;
    while (tail < length && !IsBoundary(text, tail)) ++tail;
    const std::string candidate = text.substr(0, headEnd) + "..." + text.substr(tail);
    if (Measured(g, style, candidate) <= width) return candidate;
  }
  return text;
}

bool FittedTextCacheKey::TakeInputs(const TextStyle& style, const std::string& text, float w,
                                    float s) {
  // Of the style, only the size is compared. The new inputs are stored before the result exists,
  // so a caller that gets true has to recompute it at once.
  if (text == source && style.size == fontSize && w == width && s == split) return false;
  source = text;
  fontSize = style.size;
  width = w;
  split = s;
  return true;
}

void FittedTextCache::Update(IGraphics& g, const TextStyle& style, const std::string& text,
                             float w, float s) {
  if (!TakeInputs(style, text, w, s)) return;
  result = ElideTextToWidth(g, style, text, w, s);
}

void FittedTextLinesCache::Update(IGraphics& g, const TextStyle& style, const std::string& text,
                                  float w, float s) {
  if (!TakeInputs(style, text, w, s)) return;
  result.clear();
  if (text.empty()) return;
  size_t start = 0;
  // Line breaks are copied as they are, so empty lines and a final break survive and the line
  // count stays the same.
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    result += ElideTextToWidth(g, style, line, w, s);
    if (nl == std::string::npos) break;
    result += '\n';
    start = nl + 1;
  }
}
