#include "meter/extras/text/MultilineTextDraw.h"

#include <gtest/gtest.h>

#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/extras/support/ExtrasGuiSupport.h"

namespace {

using extrastest::Window;

// A control that shows a text through the mix-in and forwards its pointer events to it.
class TextBox : public IControl, public MultilineTextDraw {
public:
  TextBox(IGraphics* gui, const Rect& r, std::string text, double size = 17.0)
      : IControl(r, -1), MultilineTextDraw(gui), text(std::move(text)), size(size) {}
  void Draw(IGraphics*) override {
    MultilineTextDraw::DrawText(GetDrawContext(), this, text, size, Color(255, 250, 250, 250), mDrawRect);
  }
  void OnMouseDown(float x, float y, const MouseMod&) override { MultilineTextDraw::OnMouseDown(x, y); }
  void OnMouseDrag(float x, float y, float, float, const MouseMod&) override { MultilineTextDraw::OnMouseDrag(x, y); }
  void OnMouseWheel(float, float, const MouseMod&, float d) override { MultilineTextDraw::OnMouseWheel(d); }
  void OnMouseOver(float x, float y, const MouseMod&) override { MultilineTextDraw::OnMouseOver(x, y); }
  std::string text;
  double size;
};

// The line height of the box's text at size 17: 17 x 1.215 x 1.2.
constexpr double kLine17 = 17.0 * 1.215 * 1.2;

std::string Lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + (i < n ? "\n" : "");
  return s;
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

}  // namespace

TEST(MultilineTextDraw, WrapsAndCutsOnlyAtCharacterBoundaries) {
  const std::string text =
      "Grüße aus Köln – naïve façade, Ωμέγα und ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß; "
      "日本語のテキストは空白なしで続きます日本語のテキストは空白なしで続きます "
      "emoji 🎧🎚️🎛️ end";
  for (float width : {60.f, 90.f, 150.f, 260.f, 500.f}) {
    Window w;
    TextBox* box = w.Attach(new TextBox(w.gui, Rect(10, 10, 10 + width + 20, 590), text));
    w.RepaintAll();
    const auto& lines = box->GetLayout().GetLines();
    ASSERT_FALSE(lines.empty()) << width;
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_TRUE(IsValidUtf8(line)) << width << ": " << line;
      joined += line;
    }
    EXPECT_EQ(WithoutBlanks(joined), WithoutBlanks(text)) << width;
    if (width < 100.f) { EXPECT_GT(lines.size(), 8u) << width; }
  }
}

TEST(MultilineTextDraw, ThirtyLinesInABoxOfTenScrollByWheelTrackAndDrag) {
  Window w;
  const float boxH = static_cast<float>(10 * kLine17 + 20.0);
  TextBox* box = w.Attach(new TextBox(w.gui, Rect(100, 50, 500, 50 + boxH), Lines(30)));
  w.RepaintAll();
  ASSERT_TRUE(box->IsOverflowing());
  EXPECT_EQ(box->GetLineCount(), 30);
  EXPECT_NEAR(box->GetVisibleFraction(), 1.0 / 3.0, 1e-3);
  const Rect track = box->GetTrackRect();
  EXPECT_NEAR(box->GetThumbRect().H(), track.H() / 3.0, 0.01);
  EXPECT_FLOAT_EQ(track.L, 500 - 17.5f);
  EXPECT_FLOAT_EQ(track.T, 50 + 20.f);

  // One wheel step down moves a tenth of the scroll range.
  w.gui->OnMouseWheel(300 * w.scale, 100 * w.scale, MouseMod(), -1.f);
  EXPECT_NEAR(box->GetScroll(), 0.1, 1e-9);
  w.gui->OnMouseWheel(300 * w.scale, 100 * w.scale, MouseMod(), 5.f);
  EXPECT_EQ(box->GetScroll(), 0.0);

  // A click on the track centres the thumb on the pointer.
  w.RepaintAll();
  const float thumbH = box->GetThumbRect().H();
  const float y = track.T + thumbH / 2.f + 0.5f * (track.H() - thumbH);
  box->MultilineTextDraw::OnMouseDown(((track.L + track.R) / 2.f), y);
  EXPECT_NEAR(box->GetScroll(), 0.5, 1e-3);
  EXPECT_FALSE(box->IsDragging());

  // Dragging the thumb beyond the ends clamps at 0 and 1.
  w.RepaintAll();
  const Rect thumb = box->GetThumbRect();
  box->MultilineTextDraw::OnMouseDown(((thumb.L + thumb.R) / 2.f), (thumb.T + thumb.B) / 2.f);
  ASSERT_TRUE(box->IsDragging());
  box->MultilineTextDraw::OnMouseDrag(((thumb.L + thumb.R) / 2.f), thumb.T + 2000.f);
  EXPECT_EQ(box->GetScroll(), 1.0);
  box->MultilineTextDraw::OnMouseDrag(((thumb.L + thumb.R) / 2.f), thumb.T - 2000.f);
  EXPECT_EQ(box->GetScroll(), 0.0);

  // The bar's hover widens the thumb while the pointer is over the track.
  box->MultilineTextDraw::OnMouseOver(((track.L + track.R) / 2.f), track.T + 5.f);
  EXPECT_EQ(box->GetHover().GetDirection(), 0);
  box->MultilineTextDraw::OnMouseOver(200.f, 100.f);
  EXPECT_EQ(box->GetHover().GetDirection(), 1);
}

TEST(MultilineTextDraw, TextThatFitsHasNoBarAndIgnoresScrolling) {
  Window w;
  TextBox* box = w.Attach(new TextBox(w.gui, Rect(100, 50, 500, 400), Lines(3)));
  w.RepaintAll();
  EXPECT_FALSE(box->IsOverflowing());
  EXPECT_EQ(box->GetVisibleFraction(), 1.0);
  box->SetScroll(0.4);
  box->MultilineTextDraw::OnMouseWheel(-1.f);
  box->MultilineTextDraw::OnMouseDown(490.f, 200.f);
  EXPECT_EQ(box->GetScroll(), 0.4);  // stays as it was

  // Growing past the box: the text reflows to the narrower width on the following draw.
  box->text = Lines(3) + "\n" + std::string(400, 'w') + "\n" + Lines(40);
  w.RepaintAll();
  EXPECT_TRUE(box->IsOverflowing());
  EXPECT_FLOAT_EQ(box->GetLayout().GetWrapRect().R, 500 - 10.f);  // this draw still had the full width
  w.RepaintAll();
  EXPECT_FLOAT_EQ(box->GetLayout().GetWrapRect().R, 500 - 17.5f);  // room for the bar
}

TEST(MultilineTextDraw, DrawsTheBarInTheTextColour) {
  for (float scale : {1.f, 2.f}) {
    Window w(scale);
    w.Attach(new TextBox(w.gui, Rect(100, 50, 500, 50 + static_cast<float>(10 * kLine17 + 20.0)), Lines(30)));
    w.RepaintAll();
    w.RepaintAll();
    w.WritePng(std::string("multiline-text-") + (scale == 1.f ? "1x" : "2x"));
    // The thumb at the top of the track is drawn at full alpha; the track below it faintly.
    EXPECT_EQ(w.Rgb(500 - 10.f, 50 + 25.f), extrastest::Rgb(250, 250, 250));
    const uint32_t faint = w.Rgb(500 - 10.f, 50 + 200.f);
    EXPECT_GT(faint & 0xFF, 40u);
    EXPECT_LT(faint & 0xFF, 120u);
  }
}
