// Text engine: metrics, alignment, wrapping and ellipsis at character boundaries, and font
// fallback with replacement boxes, on image surfaces with the carried fonts.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/DrawTestCanvas.h"
#include "WDL/IPlug/gui/FontTable.h"

using drawtest::Canvas;

namespace {

constexpr const char* kFont = "OpenSans-Regular";

double Advance(vgraphics_text& t, DrawContext* ctx, const std::string& s) {
  TextExtents te;
  t.TextExtents(ctx, s, te);
  return te.xAdvance;
}

double InkWidth(vgraphics_text& t, DrawContext* ctx, const std::string& s) {
  TextExtents te;
  t.TextExtents(ctx, s, te);
  return te.width;
}

}  // namespace

TEST(vgraphics_text, LineHeightAndWrappedPitch) {
  Canvas c(200, 100);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  t.SetFontSize(c.context, 10);
  FontExtents fe;
  t.FontExtents(c.context, fe);
  EXPECT_DOUBLE_EQ(fe.height, 12.15);
  EXPECT_GT(fe.ascent, 0);
  EXPECT_GT(fe.descent, 0);

  double w = 0, h = 0;
  int lines = 0;
  t.MeasureWrapped(c.context, "one\ntwo\nthree", 10, Rect(0, 0, 200, 100), w, h, lines);
  EXPECT_EQ(lines, 3);
  EXPECT_NEAR(h, 3 * 14.58, 1e-9);
  EXPECT_NEAR(w, InkWidth(t, c.context, "three"), 1e-9);

  vgraphics_text line;
  line.SetFontId(t.GetFontId());
  line.SetText("Loudness");
  line.MeasureLine(c.context, line, 20, w, h);
  EXPECT_NEAR(h, 24.3, 1e-9);
  EXPECT_GT(w, 50);

  // Without a font nothing is measured.
  vgraphics_text none;
  none.MeasureWrapped(c.context, "x", 10, Rect(0, 0, 10, 10), w, h, lines);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(h, 0);
}

TEST(vgraphics_text, LayoutAlignsByAdvanceAndFontMetrics) {
  Canvas c(300, 100);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  t.SetFontSize(c.context, 20);
  t.SetText("Peak");
  const double adv = Advance(t, c.context, "Peak");
  FontExtents fe;
  t.FontExtents(c.context, fe);
  const Rect r(10, 20, 210, 80);
  struct Case {
    int h, v;
    double x, y;
  } cases[] = {
      {0, 0, 10, 20 + fe.ascent},
      {1, 1, 10 + (200 - adv) / 2, 80 - (60 - fe.height) / 2 - fe.descent},
      {2, 2, 210 - adv, 80},
      {7, 7, 0, 0},
  };
  for (const Case& k : cases) {
    t.Layout(c.context, t, r, k.h, k.v);
    EXPECT_NEAR(t.GetX(), k.x, 1e-9) << k.h;
    EXPECT_NEAR(t.GetY(), k.y, 1e-9) << k.v;
  }
  // A text wider than its rect stays centred on cairo (overflowing both sides).
  t.SetText("A much longer line of text than fits");
  t.Layout(c.context, t, Rect(100, 0, 120, 40), 1, 1);
  EXPECT_LT(t.GetX(), 100);
}

TEST(vgraphics_text, DrawTextPutsInkInsideTheAlignedBox) {
  Canvas c(300, 60);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, "OpenSans-Bold"));
  t.DrawText(c.context, "LUFS", 30, Color(255, 0, 0, 0), Rect(0, 0, 300, 60), 2, 1);
  EXPECT_EQ(c.Ink(0, 0, 200, 60), 0);   // right-aligned: nothing on the left
  EXPECT_GT(c.Ink(200, 0, 300, 60), 100);
  EXPECT_FALSE(c.context->missingGlyph);
}

TEST(vgraphics_text, WrappingKeepsSpacesTabsAndLineFeeds) {
  Canvas c(400, 200);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  t.SetFontSize(c.context, 14);
  const double hello = Advance(t, c.context, "Hello");
  const double space = Advance(t, c.context, " ");
  const double all = Advance(t, c.context, "Hello world");
  const float width = static_cast<float>((hello + space + all) / 2);
  ASSERT_LT(width, all);
  ASSERT_GT(width, hello + space);
  t.WrapLines(c.context, "Hello world", Rect(0, 0, width, 100));
  ASSERT_EQ(t.GetLines().size(), 2u);
  EXPECT_EQ(t.GetLines()[0], "Hello ");
  EXPECT_EQ(t.GetLines()[1], "world");

  // The cache knows the size: the same text in the same rect wraps again when it grows.
  t.SetWrapRect(Rect(0, 0, width, 100));
  t.SetWrappedText("Hello world");
  t.WrapLines(c.context, "Hello world", Rect(0, 0, width, 100));
  EXPECT_EQ(t.GetLines().size(), 2u);
  t.SetFontSize(c.context, 40);
  t.WrapLines(c.context, "Hello world", Rect(0, 0, width, 100));
  EXPECT_GT(t.GetLines().size(), 2u);
  t.SetFontSize(c.context, 14);

  t.WrapLines(c.context, "a\tb", Rect(0, 0, 400, 100));
  ASSERT_EQ(t.GetLines().size(), 1u);
  EXPECT_EQ(t.GetLines()[0], "a    b");

  t.WrapLines(c.context, "\n\n", Rect(0, 0, 400, 100));
  ASSERT_EQ(t.GetLines().size(), 3u);
  for (const auto& l : t.GetLines()) EXPECT_TRUE(l.empty());
}

TEST(vgraphics_text, WrappingAndEllipsisNeverCutInsideACharacter) {
  Canvas c(400, 200);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  t.SetFontSize(c.context, 14);
  // One long word of two-byte characters, split over several lines.
  std::string word;
  for (int i = 0; i < 30; ++i) word += "\xC3\xA4";  // a with diaeresis
  const double one = Advance(t, c.context, "\xC3\xA4");
  t.WrapLines(c.context, word, Rect(0, 0, static_cast<float>(one * 4.5), 100));
  ASSERT_GT(t.GetLines().size(), 5u);
  std::string joined;
  for (const auto& l : t.GetLines()) {
    EXPECT_TRUE(IsValidUtf8(l)) << l;
    EXPECT_LE(l.size(), 8u);
    joined += l;
  }
  EXPECT_EQ(joined, word);

  // Ellipsis: ABCDEF into a width where only AB... fits.
  const double ab = InkWidth(t, c.context, "AB...");
  const double abc = InkWidth(t, c.context, "ABC...");
  EXPECT_EQ(t.FitWithEllipsis(c.context, "ABCDEF", (ab + abc) / 2), "AB...");
  EXPECT_EQ(t.FitWithEllipsis(c.context, "ABCDEF", 1), "");
  EXPECT_EQ(t.FitWithEllipsis(c.context, "ABCDEF", 1000), "ABCDEF");
  // Multi-byte text is cut between characters only.
  const std::string cjk = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC";
  for (double w = 5; w < InkWidth(t, c.context, cjk); w += 3) {
    const std::string fitted = t.FitWithEllipsis(c.context, cjk, w);
    EXPECT_TRUE(IsValidUtf8(fitted)) << w;
  }
  t.SetFit(true);
  t.DrawText(c.context, "ABCDEFGHIJKLMNOP", 14, Color(), Rect(0, 0, 60, 20), 0, 1);
  EXPECT_EQ(t.GetText().substr(t.GetText().size() - 3), "...");
}

TEST(vgraphics_text, IsValidUtf8Table) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"plain", true},        {"\xC3\xA4", true},   {"\xE2\x82\xAC", true},
               {"\xF0\x9F\x98\x80", true}, {"\xC3", false},      {"\xE2\x82", false},
               {"\x80", false},        {"\xED\xA0\x80", false}, {"\xF8\x88\x80\x80", false},
               {"a\xC3(", false}};
  for (const Case& k : cases) EXPECT_EQ(IsValidUtf8(k.text), k.valid) << k.text;
}

TEST(vgraphics_text, WrappedBlockPlacementAndArea) {
  Canvas c(300, 300);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  const Rect r(0, 0, 300, 300);
  Rect area;
  t.MeasureWrappedArea(c.context, "top\nbottom", 10, r, 0, 2, area);
  EXPECT_NEAR(area.B, 300, 1e-4);
  EXPECT_NEAR(area.T, 300 - 2 * 14.58, 1e-4);
  EXPECT_EQ(area.L, 0);
  t.MeasureWrappedArea(c.context, "top\nbottom", 10, r, 0, 1, area);
  EXPECT_NEAR(area.T, 150 - 14.58, 1e-4);
  t.MeasureWrappedArea(c.context, "", 10, r, 0, 0, area);
  EXPECT_NEAR(area.B, 14.58, 1e-4);

  // Placement bottom: the last line sits in the bottom slot.
  t.DrawTextWrapped(c.context, "aaaa\nb", 20, Color(255, 0, 0, 0), r, 0, 2);
  const int lineH = static_cast<int>(20 * 1.215 * 1.2);
  const int bottomInk = c.Ink(0, 300 - lineH, 300, 300);
  const int upperInk = c.Ink(0, 300 - 2 * lineH, 300, 300 - lineH);
  EXPECT_GT(bottomInk, 0);
  EXPECT_GT(upperInk, bottomInk);  // "aaaa" has more ink than "b"
  EXPECT_NEAR(t.GetUsedArea().T, 300 - 2 * 20 * 1.215 * 1.2, 1e-3);
}

TEST(vgraphics_text, FallbackFontsAndReplacementBoxes) {
  const SystemFontFile dejavu = [] {
    try {
      return LoadSystemFontFile("DejaVu Sans");
    } catch (...) {
      return SystemFontFile();
    }
  }();
  if (dejavu.bytes.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::string smiley = "\xE2\x98\xBA";  // in DejaVu Sans, not in Open Sans
  const std::string hiragana = "\xE3\x81\x82";  // in neither

  Canvas c(300, 60);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  ASSERT_TRUE(t.AddFallbackFont(c.context, kFont, "DejaVu Sans", dejavu.bytes.data(),
                                static_cast<int>(dejavu.bytes.size()), nullptr));
  // Linked once only.
  ASSERT_TRUE(t.AddFallbackFont(c.context, kFont, "DejaVu Sans", nullptr, 0, nullptr));
  EXPECT_EQ(c.context->fonts.Get(t.GetFontId())->fallbacks.size(), 1u);
  EXPECT_FALSE(t.AddFallbackFont(c.context, "Unknown", "DejaVu Sans", nullptr, 0, nullptr));
  ASSERT_TRUE(t.ApplyFont(c.context));

  // The fallback draws the character the primary font lacks.
  t.SetFontSize(c.context, 30);
  const double withFallback = Advance(t, c.context, "A" + smiley + "B");
  EXPECT_GT(withFallback, Advance(t, c.context, "AB") + 10);
  t.DrawText(c.context, smiley, 30, Color(255, 0, 0, 0), Rect(0, 0, 300, 60), 0, 1);
  EXPECT_FALSE(c.context->missingGlyph);
  EXPECT_GT(c.Ink(0, 0, 60, 60), 50);

  // A character no font has: the replacement box is drawn, the flag set, and the rest of the
  // text still appears.
  c.Clear();
  const double a = Advance(t, c.context, "A");
  const double box = Advance(t, c.context, hiragana);
  EXPECT_TRUE(c.context->missingGlyph);
  EXPECT_GT(box, 3);
  c.context->missingGlyph = false;
  t.DrawText(c.context, "A" + hiragana + "B", 30, Color(255, 0, 0, 0), Rect(0, 0, 300, 60), 0, 1);
  EXPECT_TRUE(c.context->missingGlyph);
  const int boxStart = static_cast<int>(a) + 1, bStart = static_cast<int>(a + box) + 1;
  EXPECT_GT(c.Ink(boxStart, 0, bStart - 1, 60), 20);  // the box
  EXPECT_GT(c.Ink(bStart, 0, 300, 60), 50);           // the B after it
}

// The choice of fallback for a character is remembered: every later draw and measurement of the
// same text gives the same pixels and extents as the first, and a fallback added later draws a
// character that had no font before.
TEST(vgraphics_text, FallbackChoiceHoldsOnEveryDrawAndFollowsAnAddedFallback) {
  const SystemFontFile dejavu = [] {
    try {
      return LoadSystemFontFile("DejaVu Sans");
    } catch (...) {
      return SystemFontFile();
    }
  }();
  if (dejavu.bytes.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::string text = "A\xE2\x98\xBA" "B\xE2\x98\xBA";  // smileys: in DejaVu Sans, not in Open Sans
  Canvas c(300, 60);
  vgraphics_text t;
  ASSERT_TRUE(drawtest::UseCarriedFont(c.context, t, kFont));
  ASSERT_TRUE(t.ApplyFont(c.context));
  t.SetFontSize(c.context, 30);
  const auto pixels = [&c] {
    std::vector<uint32_t> all;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 300; ++x) {
        const drawtest::Px p = c.At(x, y);
        all.push_back(static_cast<uint32_t>(p.a) << 24 | static_cast<uint32_t>(p.r) << 16 |
                      static_cast<uint32_t>(p.g) << 8 | p.b);
      }
    return all;
  };
  struct Result {
    std::vector<uint32_t> pixels;
    double advance = 0;
    bool missing = false;
  };
  const auto drawOnce = [&] {
    c.Clear();
    c.context->missingGlyph = false;
    Result r;
    r.advance = Advance(t, c.context, text);
    t.DrawText(c.context, text, 30, Color(255, 0, 0, 0), Rect(0, 0, 300, 60), 0, 1);
    r.missing = c.context->missingGlyph;
    r.pixels = pixels();
    return r;
  };

  // No fallback yet: boxes, the same on every draw.
  const Result boxes = drawOnce();
  EXPECT_TRUE(boxes.missing);
  for (int round = 0; round < 2; ++round) {
    const Result again = drawOnce();
    EXPECT_TRUE(again.missing);
    EXPECT_EQ(again.advance, boxes.advance);
    EXPECT_TRUE(again.pixels == boxes.pixels) << "round " << round;
  }

  // The fallback added: the smileys come from it, the first time and every time after.
  ASSERT_TRUE(t.AddFallbackFont(c.context, kFont, "DejaVu Sans", dejavu.bytes.data(),
                                static_cast<int>(dejavu.bytes.size()), nullptr));
  ASSERT_TRUE(t.ApplyFont(c.context));
  const Result smileys = drawOnce();
  EXPECT_FALSE(smileys.missing);
  EXPECT_FALSE(smileys.pixels == boxes.pixels);
  EXPECT_GT(smileys.advance, Advance(t, c.context, "AB") + 20);
  for (int round = 0; round < 2; ++round) {
    const Result again = drawOnce();
    EXPECT_FALSE(again.missing);
    EXPECT_EQ(again.advance, smileys.advance);
    EXPECT_TRUE(again.pixels == smileys.pixels) << "round " << round;
  }
  // A character neither font has still gets its box next to the smileys.
  c.context->missingGlyph = false;
  EXPECT_GT(Advance(t, c.context, text + "\xE3\x81\x82"), smileys.advance + 3);
  EXPECT_TRUE(c.context->missingGlyph);
}

// Exports render on worker threads while the GUI draws: contexts of their own on several
// threads share the carried font data and the process-wide font library.
TEST(vgraphics_text, ContextsOnSeveralThreadsDrawTheSameText) {
  constexpr int kThreads = 4;
  int ink[kThreads] = {};
  std::vector<std::thread> workers;
  for (int k = 0; k < kThreads; ++k) {
    workers.emplace_back([k, &ink] {
      for (int round = 0; round < 5; ++round) {
        Canvas c(240, 40);
        vgraphics_text t;
        if (!drawtest::UseCarriedFont(c.context, t, kFont)) return;
        t.DrawText(c.context, "Integrated -23.0 LUFS", 14, Color(255, 0, 0, 0),
                   Rect(0, 0, 240, 40), 0, 1);
        ink[k] = c.Ink(0, 0, 240, 40);
      }
    });
  }
  for (auto& w : workers) w.join();
  ASSERT_GT(ink[0], 50);
  for (int k = 1; k < kThreads; ++k) EXPECT_EQ(ink[k], ink[0]) << k;
}
