/*
 * Does the colour mixing, rectangle tests, affine maths, gradient set-up and font-name copying
 * behind the GUI's value types. The functions work on their arguments alone and share no state.
 * The gradient makers build a Matrix that brings drawing coordinates into a unit pattern space,
 * then take in the stops through CopyStops.
 */
#include "WDL/IPlug/util/IPlugStructs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Color ColorFromRgb(int32_t rgb, int32_t alpha) noexcept {
  return Color(alpha, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

Color InterpolateColor(const Color& from, const Color& to, double t) noexcept {
  // Going from 0 to 255 at t = 0.5 gives 127.5, cut to 127.
  auto mix = [t](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<double>(b - a) * t + static_cast<double>(a));
  };
  return Color(mix(from.A, to.A), mix(from.R, to.R), mix(from.G, to.G), mix(from.B, to.B));
}

Color ColorWithOpacity(const Color& color, float opacity) noexcept {
  // NaN falls through both comparisons; treat it as transparent rather than converting it.
  if (!(opacity >= 0.f)) opacity = 0.f;
  if (opacity > 1.f) opacity = 1.f;
  return Color(static_cast<int32_t>(opacity * 255.f), color.R, color.G, color.B);
}

Color ColorWithSaturation(const Color& color, float s) noexcept {
  if (s == 1.f) return color;
  // The weights add up to 1, so a grey colour stays at its level, give or take rounding. Pure red
  // (255, 0, 0) at s = 0 becomes 76 in all three channels.
  const float grey = (0.587f * static_cast<float>(color.G) + 0.299f * static_cast<float>(color.R) +
                      0.114f * static_cast<float>(color.B)) *
                     (1.f - s);
  auto apply = [s, grey](int32_t c) {
    float v = static_cast<float>(c) * s + grey;
    // Clamp before converting so that no out-of-range float reaches the integer conversion.
    if (!(v > 0.f)) return 0;
    if (v >= 255.f) return 255;
    return static_cast<int32_t>(v);
  };
  return Color(color.A, apply(color.R), apply(color.G), apply(color.B));
}

bool Rect::Intersects(const Rect& o) const noexcept {
  if (Empty() || o.Empty()) return false;
  return R >= o.L && o.R > L && B >= o.T && o.B > T;
}

Rect Rect::Union(const Rect& a, const Rect& b) noexcept {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect(std::min(a.L, b.L), std::min(a.T, b.T), std::max(a.R, b.R), std::max(a.B, b.B));
}

Matrix& Matrix::Multiply(const Matrix& m) noexcept {
  // The old values are copied first because later lines still need xx and xy after they have been
  // overwritten.
  const Matrix t = *this;
  xx = t.xx * m.xx + t.xy * m.yx;
  yx = t.yx * m.xx + t.yy * m.yx;
  xy = t.xx * m.xy + t.xy * m.yy;
  yy = t.yx * m.xy + t.yy * m.yy;
  // The offset of m passes through this matrix's linear part before this matrix's own offset is
  // added, as m acts first.
  x0 = t.xx * m.x0 + t.xy * m.y0 + t.x0;
  y0 = t.yx * m.x0 + t.yy * m.y0 + t.y0;
  return *this;
}

void Matrix::TransformPoint(double& x, double& y) const noexcept {
  const double px = x;
  const double py = y;
  x = xx * px + xy * py + x0;
  y = yx * px + yy * py + y0;
}

namespace {
void CopyStops(Pattern& p, const GradientStop* stops, int count) noexcept {
  int n = 0;
  // A null list or a count of zero or less leaves the pattern without stops.
  if (stops && count > 0) n = std::min(count, Pattern::kMaxStops);
  for (int i = 0; i < n; ++i) p.stops[i] = stops[i];
  p.stopCount = n;
}

inline double Single(double v) noexcept { return static_cast<double>(static_cast<float>(v)); }
}  // namespace

Pattern Pattern::MakeLinear(float x1, float y1, float x2, float y2, const GradientStop* stops,
                            int count) noexcept {
  Pattern p;  // every slot opaque black at offset 0, no stops, antialiased
  p.kind = kPatternLinear;
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  // The angle is measured from the y axis (dx comes first), so the gradient direction is turned
  // onto y; dividing by the length then scales it to 1. For (10, 0) to (20, 0), c is about 0, s is
  // 0.1 and y0 is -1, so x = 20 maps to y = 2 - 1 = 1.
  const double angle = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
  const double c = std::cos(angle) / length;
  const double s = std::sin(angle) / length;
  p.transform = Matrix(Single(c), Single(s), Single(-s), Single(c), Single(-(x1 * c - y1 * s)),
                       Single(-(y1 * c + x1 * s)));
  CopyStops(p, stops, count);
  return p;
}

Pattern Pattern::MakeRadial(float cx, float cy, float r, const GradientStop* stops,
                            int count) noexcept {
  Pattern p;
  p.kind = kPatternRadial;
  const float k = 1.f / r;
  // For centre (50, 50) and radius 10, k is 0.1 and both offsets are -5, so (60, 50) maps to (1,
  // 0) on the unit circle.
  p.transform = Matrix(k, 0.0, 0.0, k, -(k * cx), -(k * cy));
  CopyStops(p, stops, count);
  return p;
}

TextStyle::TextStyle(const char* fontName, float size_, const Color& color_,
                     const Color& entryBackground, const Color& entryText, float angle_,
                     int32_t align_, int32_t valign_) noexcept
    : size(size_),
      color(color_),
      textEntryBackground(entryBackground),
      textEntryTextColor(entryText),
      angle(angle_),
      align(align_),
      valign(valign_) {
  SetFont(fontName);
}

void TextStyle::SetFont(const char* fontName) noexcept {
  std::memset(font, 0, sizeof(font));
  if (!fontName) return;
  size_t n = strnlen(fontName, kFontNameSize);
  // No terminator within 64 bytes means the name is too long. The cut goes to byte 63 and steps
  // back over continuation bytes: a two-byte character at bytes 62 and 63 is dropped whole,
  // leaving n = 62. The cleared array supplies the terminator.
  if (n >= static_cast<size_t>(kFontNameSize)) {
    n = kFontNameSize - 1;
    // Do not leave half of a multi-byte character at the end.
    while (n > 0 && (static_cast<unsigned char>(fontName[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(font, fontName, n);
}
