#pragma once
// The small value types every GUI piece passes around: colours, rectangles, affine transforms,
// gradient patterns and text styles, with the colour helpers that controls use for fades, hovers
// and greyed states. Plain data; any thread may use its own copies.
#include <cstdint>
#include <initializer_list>

// A colour of four int32 components, alpha first; each is meant to lie in 0..255 (255 opaque).
// Construction does not clamp; the helpers below clamp where they say so.
struct Color {
  int32_t A = 255;
  int32_t R = 0;
  int32_t G = 0;
  int32_t B = 0;

  // Stores the four values unchanged.
  constexpr Color(int32_t a = 255, int32_t r = 0, int32_t g = 0, int32_t b = 0) noexcept
      : A(a), R(r), G(g), B(b) {}

  constexpr bool operator==(const Color&) const noexcept = default;
};

// The colours of every default TextStyle.
inline constexpr Color DefaultTextColor{255, 0, 0, 0};
inline constexpr Color DefaultTextEntryBackground{255, 255, 255, 255};
inline constexpr Color DefaultTextEntryTextColor{255, 0, 0, 0};

// Returns the colour whose red, green and blue are bits 16-23, 8-15 and 0-7 of rgb and whose
// alpha is the second argument.
Color ColorFromRgb(int32_t rgb, int32_t alpha) noexcept;

// Returns, per component, from + (to - from) x t (in double precision, truncated towards zero).
// t is not clamped, so values outside 0..1 extrapolate; components are not clamped either.
Color InterpolateColor(const Color& from, const Color& to, double t) noexcept;

// Returns the colour with alpha = opacity clamped to 0..1, times 255, truncated (0.5 gives 127).
Color ColorWithOpacity(const Color& color, float opacity) noexcept;

// Returns the colour moved towards its grey value (saturation below 1) or away from it (above 1);
// each of red, green and blue is clamped to 0..255, alpha is kept. Saturation 1 returns the
// colour unchanged; 0 gives the grey value in all three.
Color ColorWithSaturation(const Color& color, float saturation) noexcept;

// A rectangle in GUI units: left, top, right, bottom. All four exactly 0 counts as empty.
struct Rect {
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  constexpr Rect() noexcept = default;
  // Stores the four values.
  constexpr Rect(float l, float t, float r, float b) noexcept : L(l), T(t), R(r), B(b) {}

  constexpr bool operator==(const Rect&) const noexcept = default;

  // True when all four values are exactly 0.
  constexpr bool Empty() const noexcept { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  constexpr float W() const noexcept { return R - L; }
  constexpr float H() const noexcept { return B - T; }

  // False when either rect is empty; otherwise true when they overlap, where touching the other
  // with this rect's right or bottom edge counts as overlapping and touching with the left or
  // top edge does not: this.R >= other.L, other.R > this.L, this.B >= other.T, other.B > this.T.
  bool Intersects(const Rect& other) const noexcept;

  // Returns b when a is empty, a when b is empty, otherwise the smallest rect holding both.
  static Rect Union(const Rect& a, const Rect& b) noexcept;
};

// An affine transform: (x, y) -> (xx x + xy y + x0, yx x + yy y + y0). Default: identity.
struct Matrix {
  double xx = 1.0;
  double yx = 0.0;
  double xy = 0.0;
  double yy = 1.0;
  double x0 = 0.0;
  double y0 = 0.0;

  constexpr Matrix() noexcept = default;
  constexpr Matrix(double xx_, double yx_, double xy_, double yy_, double x0_, double y0_) noexcept
      : xx(xx_), yx(yx_), xy(xy_), yy(yy_), x0(x0_), y0(y0_) {}

  constexpr bool operator==(const Matrix&) const noexcept = default;

  // Replaces this by this x m (m is applied first, then this). Returns this.
  Matrix& Multiply(const Matrix& m) noexcept;

  // Maps the point (x, y) in place.
  void TransformPoint(double& x, double& y) const noexcept;
};

struct GradientStop {
  Color color{255, 0, 0, 0};
  float offset = 0.f;  // 0..1 along the gradient
};

enum PatternKind : int32_t { kPatternSolid = 0, kPatternLinear = 1, kPatternRadial = 2 };

// A paint description that the graphics base turns into a drawing-context source. In pattern
// space a linear gradient runs from (0, 0), offset 0, to (0, 1), offset 1; a radial one is
// centred on (0, 0) with radius 1. transform maps drawing coordinates to pattern space.
struct Pattern {
  static constexpr int kMaxStops = 16;

  int32_t kind = kPatternSolid;  // solid uses the colour of stop 0
  GradientStop stops[kMaxStops]{};
  int32_t stopCount = 0;  // 0..16
  Matrix transform{};
  bool antialias = true;

  // A linear gradient from (x1, y1) to (x2, y2): (x1, y1) maps to (0, 0) and (x2, y2) to (0, 1).
  // The first 16 stops are kept, the rest ignored. The points must differ (not checked).
  static Pattern MakeLinear(float x1, float y1, float x2, float y2, const GradientStop* stops,
                            int count) noexcept;
  static Pattern MakeLinear(float x1, float y1, float x2, float y2,
                            std::initializer_list<GradientStop> stops) noexcept {
    return MakeLinear(x1, y1, x2, y2, stops.begin(), static_cast<int>(stops.size()));
  }

  // A radial gradient around (cx, cy) with radius r (r must be above 0; not checked). The first
  // 16 stops are kept.
  static Pattern MakeRadial(float cx, float cy, float r, const GradientStop* stops,
                            int count) noexcept;
  static Pattern MakeRadial(float cx, float cy, float r,
                            std::initializer_list<GradientStop> stops) noexcept {
    return MakeRadial(cx, cy, r, stops.begin(), static_cast<int>(stops.size()));
  }
};

enum TextHAlign : int32_t { kHAlignLeft = 0, kHAlignCenter = 1, kHAlignRight = 2 };
enum TextVAlign : int32_t { kVAlignTop = 0, kVAlignMiddle = 1, kVAlignBottom = 2 };

// How a text is drawn. The default font "Roboto-Regular" is deliberately not in the font table:
// text drawn with an unchanged default style finds no font and draws nothing.
struct TextStyle {
  static constexpr int kFontNameSize = 64;

  char font[kFontNameSize] = "Roboto-Regular";
  float size = 14.f;
  Color color = DefaultTextColor;
  Color textEntryBackground = DefaultTextEntryBackground;
  Color textEntryTextColor = DefaultTextEntryTextColor;
  float angle = 0.f;                 // degrees
  int32_t align = kHAlignCenter;     // TextHAlign
  int32_t valign = kVAlignMiddle;    // TextVAlign

  TextStyle() noexcept = default;
  // A style with the given fields; a font name longer than 63 bytes is cut (at a UTF-8
  // character boundary), a null name gives an empty one.
  TextStyle(const char* fontName, float size_, const Color& color_ = DefaultTextColor,
            const Color& entryBackground = DefaultTextEntryBackground,
            const Color& entryText = DefaultTextEntryTextColor, float angle_ = 0.f,
            int32_t align_ = kHAlignCenter, int32_t valign_ = kVAlignMiddle) noexcept;

  // Replaces the font name as the constructor does.
  void SetFont(const char* fontName) noexcept;
};
