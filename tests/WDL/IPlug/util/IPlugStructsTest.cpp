/*
 * Checks the value types used for drawing (colours, rectangles, matrices, gradient patterns, text
 * styles) and a few global tables. Each test builds its own values and compares results with
 * numbers worked out by hand, so the exact rounding, clamping and edge rules are pinned. The
 * pattern tests also lean on the matrix code, since a gradient carries a transform from drawing
 * coordinates to its unit space. Only the last test reads shared global data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/util/StandaloneStaticData.h"

namespace {

TEST(Color, HelpersFollowTheirRoundingAndClamping) {
  EXPECT_EQ(ColorFromRgb(0x1F2023, 255), Color(255, 31, 32, 35));
  const Color black(255, 0, 0, 0), white(255, 255, 255, 255);
  // 255 * 0.5 is 127.5, and the fraction is dropped rather than rounded, giving 127.
  EXPECT_EQ(InterpolateColor(black, white, 0.5), Color(255, 127, 127, 127));
  EXPECT_EQ(InterpolateColor(black, white, 1.5), Color(255, 382, 382, 382));  // not clamped
  EXPECT_EQ(InterpolateColor(black, white, -0.5), Color(255, -127, -127, -127));  // towards 0

  const Color c(200, 10, 20, 30);
  EXPECT_EQ(ColorWithOpacity(c, -1.f), Color(0, 10, 20, 30));
  EXPECT_EQ(ColorWithOpacity(c, 2.f), Color(255, 10, 20, 30));
  // The opacity replaces the old alpha instead of scaling it: 0.5 * 255 is cut to 127, whereas
  // scaling 200 would give 100.
  EXPECT_EQ(ColorWithOpacity(c, 0.5f), Color(127, 10, 20, 30));

  const Color s(255, 200, 100, 50);
  // The grey level is the weighted sum 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, cut to 124
  // in each channel.
  EXPECT_EQ(ColorWithSaturation(s, 0.f), Color(255, 124, 124, 124));
  EXPECT_EQ(ColorWithSaturation(s, 1.f), s);
  // Each channel moves to twice its distance from the grey 124.2: red reaches 275.8 and blue
  // -24.2, so both are clamped to 0..255 here, unlike in InterpolateColor.
  const Color strong = ColorWithSaturation(s, 2.f);
  EXPECT_EQ(strong.R, 255);
  EXPECT_EQ(strong.B, 0);
  EXPECT_EQ(strong.G, 75);  // 200 - 124.2
  EXPECT_EQ(strong.A, 255);
}

TEST(Rect, IntersectsCountsRightAndBottomTouchesOnly) {
  struct Case {
    Rect a, b;
    bool expected;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // touches with its right edge
      {{10, 0, 20, 10}, {0, 0, 10, 10}, false},  // touches with its left edge
      {{0, 0, 10, 10}, {0, 10, 10, 20}, true},   // bottom edge
      {{0, 10, 10, 20}, {0, 0, 10, 10}, false},  // top edge
      {{0, 0, 10, 10}, {2, 2, 5, 5}, true},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {0, 0, 0, 0}, false},
      {{0, 0, 0, 0}, {-5, -5, 5, 5}, false},
  };
  for (const Case& c : cases) {
    // The call is not symmetric for touching rects, so the order of a and b matters; the first two
    // cases are the same pair swapped.
    EXPECT_EQ(c.a.Intersects(c.b), c.expected)
        << c.a.L << "," << c.a.T << "," << c.a.R << "," << c.a.B << " vs " << c.b.L << "," << c.b.T
        << "," << c.b.R << "," << c.b.B;
  }
}

TEST(Rect, UnionTreatsAllZeroAsEmpty) {
  const Rect r(5, 6, 7, 8);
  EXPECT_EQ(Rect::Union(Rect(), r), r);
  EXPECT_EQ(Rect::Union(r, Rect()), r);
  // Each edge is taken separately: the smaller left and top (-1, 6), the larger right and bottom
  // (7, 12).
  EXPECT_EQ(Rect::Union(Rect(-1, 10, 3, 12), r), Rect(-1, 6, 7, 12));
  // A zero-size rect away from the origin is not empty.
  EXPECT_EQ(Rect::Union(Rect(20, 20, 20, 20), r), Rect(5, 6, 20, 20));
}

TEST(Matrix, MultiplyAppliesTheArgumentFirst) {
  Matrix translate(1, 0, 0, 1, 10, 0);
  const Matrix scale(2, 0, 0, 2, 0, 0);
  translate.Multiply(scale);  // scale, then translate
  double x = 1, y = 1;
  translate.TransformPoint(x, y);
  // 1 * 2 + 10 = 12; the opposite order would give (1 + 10) * 2 = 22.
  EXPECT_DOUBLE_EQ(x, 12.0);
  EXPECT_DOUBLE_EQ(y, 2.0);
}

TEST(Pattern, LinearMapsEndPointsToTheUnitSegment) {
  std::vector<GradientStop> stops(20);
  for (int i = 0; i < 20; ++i) stops[i] = GradientStop{Color(255, i, 0, 0), i / 20.f};
  const Pattern p = Pattern::MakeLinear(0, 0, 0, 100, stops.data(), 20);
  EXPECT_EQ(p.kind, kPatternLinear);
  EXPECT_TRUE(p.antialias);
  // Of the 20 stops passed in, the first 16 are kept and the rest dropped, so the last slot holds
  // red 15.
  EXPECT_EQ(p.stopCount, 16);
  EXPECT_EQ(p.stops[15].color.R, 15);
  // The segment is 100 long, so one unit of drawing space becomes 1 / 100 of the gradient.
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.xx), 0.01f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.yy), 0.01f);
  EXPECT_NEAR(p.transform.yx, 0.0, 1e-9);
  EXPECT_NEAR(p.transform.xy, 0.0, 1e-9);
  EXPECT_NEAR(p.transform.x0, 0.0, 1e-9);
  EXPECT_NEAR(p.transform.y0, 0.0, 1e-9);

  // Any direction: start maps to (0, 0), end to (0, 1).
  const Pattern q = Pattern::MakeLinear(30, 40, 130, -60, {{Color(), 0.f}, {Color(), 1.f}});
  EXPECT_EQ(q.stopCount, 2);
  double x = 30, y = 40;
  q.transform.TransformPoint(x, y);
  EXPECT_NEAR(x, 0.0, 1e-5);
  EXPECT_NEAR(y, 0.0, 1e-5);
  x = 130, y = -60;
  q.transform.TransformPoint(x, y);
  EXPECT_NEAR(x, 0.0, 1e-5);
  EXPECT_NEAR(y, 1.0, 1e-5);
}

TEST(Pattern, RadialAndFreshSlots) {
  const Pattern p = Pattern::MakeRadial(50, 50, 25, {{Color(255, 1, 2, 3), 0.5f}});
  EXPECT_EQ(p.kind, kPatternRadial);
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.xx), 0.04f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.yy), 0.04f);
  // The centre must land on the origin: 50 * 0.04 - 2 = 0, and a point one radius away, x = 75,
  // lands on 1.
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.x0), -2.f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.transform.y0), -2.f);
  EXPECT_EQ(p.stopCount, 1);
  EXPECT_EQ(p.stops[1].color, Color(255, 0, 0, 0));  // unused slots stay opaque black at 0
  EXPECT_EQ(p.stops[1].offset, 0.f);
}

TEST(TextStyle, DefaultsAndBoundedFontName) {
  const TextStyle d;
  EXPECT_STREQ(d.font, "Roboto-Regular");
  EXPECT_EQ(d.size, 14.f);
  EXPECT_EQ(d.color, DefaultTextColor);
  EXPECT_EQ(d.textEntryBackground, Color(255, 255, 255, 255));
  EXPECT_EQ(d.textEntryTextColor, Color(255, 0, 0, 0));
  EXPECT_EQ(d.align, kHAlignCenter);
  EXPECT_EQ(d.valign, kVAlignMiddle);

  // 62 ASCII bytes and a two-byte character: cut before the character, never inside it.
  std::string longName(62, 'a');
  // The hex escape ends at the t because that is no hex digit; text starting with a to f or a
  // digit would be swallowed into it.
  longName += "\xC3\xA9tail";
  const TextStyle t(longName.c_str(), 15.f);
  EXPECT_EQ(std::strlen(t.font), 62u);
  // A null name gives an empty font name, not the default one.
  const TextStyle n(nullptr, 10.f);
  EXPECT_STREQ(n.font, "");
}

TEST(StandaloneStaticData, Tables) {
  const char* expected[] = {"64", "128", "256", "512", "1024", "2048", "4096", "8192"};
  for (int i = 0; i < kBufferSizeTextCount; ++i) EXPECT_STREQ(BufferSizeTexts[i], expected[i]);
  for (const auto& v : AudioChannelVectors) EXPECT_TRUE(v.empty());
  // This holds only for a true array; a pointer would yield the pointer's size.
  EXPECT_EQ(sizeof(SettingsPathBuffer), 1024u);
}

}  // namespace
