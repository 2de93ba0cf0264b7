// The text controls: the unit under the meter, the DIAL caption, the title's short form, the
// grey-out fade of labels, the click sequence of the version text, and their renders.
#include <gtest/gtest.h>

#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/TextControls.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

// The cases share one control, and each text differs from the one before it. The dirty check
// relies on this: a case that repeated the previous text would leave the control clean after the
// first tick and fail.
TEST(TextControls, UnitUnderTheMeterFollowsUnitAndRelativeScale)
{
  MeterWindow w;
  auto* unit = w.Attach(new TextDrawBelowMeter(*w.meter, 12, Color(255, 250, 250, 250), Rect(0, 0, 60, 20)));
  struct Case { double lkfs, relative; const char* text; };
  for (const Case& c : {Case{0, 0, "LUFS"}, Case{0, 1, "LU"}, Case{1, 0, "LKFS"}, Case{1, 1, "LK"}})
  {
    w.Set(LkfsUnit, c.lkfs);
    w.Set(RelativeScale, c.relative);
    unit->ClearDirty();
    unit->OnTimerTick();
    EXPECT_EQ(unit->GetUnitText(), c.text);
    EXPECT_TRUE(unit->IsDirty());
    unit->ClearDirty();
    unit->OnTimerTick();
    EXPECT_FALSE(unit->IsDirty()) << "dirty only when the text changes";
  }
}

// Speech at 42.9 percent must read 42%, so the fraction is cut off, not rounded.
TEST(TextControls, DialCaptionTitleAndGreyOut)
{
  MeterWindow w;
  auto* dial = w.Attach(new TextDrawPercentageDI(*w.meter, 12, Color(255, 250, 250, 250), Rect(0, 0, 200, 20)));
  w.meter->GetEngine().dialogue.speechPercent = 42.9;
  auto* label = w.Attach(new TextDraw(*w.meter, "SHORT TERM", 12, Color(255, 250, 250, 250), Rect(0, 30, 200, 50), 1, 1, true, false, false));
  auto* title = w.Attach(new TitleDraw(*w.meter, Rect(0, 60, 1000, 100)));
  auto* narrow = w.Attach(new TitleDraw(*w.meter, Rect(0, 110, 700, 150)));
  w.Render(1000, 160, 1);
  EXPECT_EQ(dial->GetText(), "INTEGRATED DIAL 42%");
  // The argument is the width of the product words, and the full title needs more than 600 plus
  // that width. At 220 the limit is 820: the title 1000 wide shows the long form and the one 700
  // wide the short form. At 400 the limit is 1000, which a width of 1000 does not exceed, so the
  // same control turns short.
  EXPECT_EQ(title->Words(220.0f).second, "LOUDNESS METER 2");
  EXPECT_EQ(narrow->Words(220.0f).first, "V");
  EXPECT_EQ(narrow->Words(220.0f).second, "TR 2");
  EXPECT_EQ(title->Words(400.0f).second, "TR 2") << "at most 600 plus the product words' width";

  // Greyed, the label fades out within about 0.3 s and back within 0.6 s.
  label->SetGrayed(true);
  w.Frame();
  // The fade is measured on the window's own clock, which the test moves by hand, so no real
  // waiting is needed.
  w.clock.AdvanceMs(300);
  w.Frame();
  w.Frame();
  EXPECT_GT(label->GetGreyOut().GetValue(), 0.99);
  // Fully greyed, the label stays readable: its brightest pixel keeps over a third of the text's
  // lift above the background.
  w.Render(1000, 160, 1);
  int brightest = 0;
  for (int y = 30; y < 50; ++y)
    for (int x = 0; x < 200; ++x)
      brightest = std::max(brightest, w.At(static_cast<float>(x), static_cast<float>(y)).r);
  // Both sides are lifts above the background in red. With a background red of 26, the bound is
  // (250 - 26) / 3 = 74 in whole numbers, so the brightest pixel has to reach at least 101.
  EXPECT_GT(brightest - MeterWindow::kBackground.R, (250 - MeterWindow::kBackground.R) / 3);
  // The way back is slower than the way in. The same 300 ms that completed the greying must leave
  // a rest here, and a further 310 ms, 610 in all, must finish it.
  label->SetGrayed(false);
  w.Frame();
  w.clock.AdvanceMs(300);
  w.Frame();
  EXPECT_GT(label->GetGreyOut().GetValue(), 0.01) << "still fading back";
  w.clock.AdvanceMs(310);
  w.Frame();
  w.Frame();
  EXPECT_LT(label->GetGreyOut().GetValue(), 0.01);
}

// Frames drawn between clicks take back part of the progress. With none between them five clicks
// are enough; with five frames between them six clicks fall short and seven reveal the target;
// with twenty frames even thirty clicks get nowhere.
TEST(TextControls, VersionTextRevealsTheGameAfterQuickClicks)
{
  struct Case { int framesApart; int clicks; bool revealed; };
  for (const Case& c : {Case{5, 6, false}, Case{5, 7, true}, Case{0, 5, true}, Case{20, 30, false}})
  {
    SCOPED_TRACE(c.framesApart);
    MeterWindow w;
    // The control is given the address of the string, so it has to be a named object and not a
    // temporary.
    const std::string version = "VERSION 2.5.15";
    auto* text = w.Attach(new VersionInfoText(*w.meter, &version, 12, Rect(0, 0, 200, 20)));
    // A plain backdrop stands in for the game. It starts hidden, so the only thing the test has to
    // read is whether the clicks have made it visible.
    auto* game = w.Attach(new disptest::Backdrop(Rect(0, 30, 10, 40), Color(255, 0, 0, 0)));
    game->SetHidden(true);
    text->SetRevealTarget(game);
    for (int click = 0; click < c.clicks; ++click)
    {
      text->OnMouseDown(10, 10, MouseMod(true));
      for (int f = 0; f < c.framesApart; ++f)
        w.Frame();
    }
    EXPECT_EQ(!game->IsHidden(), c.revealed) << c.clicks << " clicks";
  }
}

TEST(TextControls, RendersLabelsTitleAndVersionProgress)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    w.meter->GetEngine().dialogue.speechPercent = 42.9;
    w.Attach(new TextDraw(*w.meter, "SHORT TERM", 12, Color(255, 250, 250, 250), Rect(0, 0, 200, 20), 1, 1, true, false, false));
    w.Attach(new TextDrawPercentageDI(*w.meter, 12, Color(255, 250, 250, 250), Rect(0, 20, 200, 40)));
    w.Attach(new TitleDraw(*w.meter, Rect(0, 40, 200, 80)));
    const std::string version = "VERSION 2.5.15";
    auto* v = w.Attach(new VersionInfoText(*w.meter, &version, 12, Rect(0, 80, 200, 100)));
    // The handler is called directly on the control, but the position is still in window
    // coordinates: y = 85 lies inside its 80 to 100 band.
    v->OnMouseDown(5, 85, MouseMod(true));
    w.Render(200, 100, scale);
    w.meter->GetParam(DarkTheme)->Set(1.0);
    v->OnMouseDown(5, 85, MouseMod(true));  // 0.6 less the frames drawn since
    w.Render(200, 100, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("texts_" + tag, Rect(0, 0, 200, 100));
    EXPECT_GT(w.Ink(Rect(60, 2, 140, 18), 120), 0);
    EXPECT_EQ(w.Ink(Rect(0, 2, 40, 18), 120), 0) << "centred";
    EXPECT_GT(w.Ink(Rect(70, 45, 130, 75), 120), 0) << "short title, centred ";
    EXPECT_GT(w.Ink(Rect(125, 82, 160, 98), 120), 0) << "right part of the version in white";
    // Progress is a share of the control's 200-point width, so 0.5 would put the edge of the dark
    // part at x = 100. The assertion above 60 keeps the rectangle checked below, from 20 to dark -
    // 1, from being empty. Two clicks give at most 0.6, an edge at 120, which leaves the white
    // check from 125 on clear of the dark part.
    const float dark = static_cast<float>(v->GetProgress() * 200);  // the last draw's clip, less 0.01
    ASSERT_GT(dark, 60.0f);
    EXPECT_EQ(w.Ink(Rect(20, 82, dark - 1, 98), 360), 0) << "left part dark (edges of the white text beneath may show faintly)";
    EXPECT_LT(w.DifferenceFromReference("texts_" + tag, Rect(0, 0, 200, 100)), 0.01);
  }
}

}  // namespace

namespace {

// Paragraphs long enough to overflow a 300 x 200 page.
std::string LongText()
{
  // The numbers make each paragraph different, so a scrolled page can be told from an unscrolled
  // one in the written image.
  std::string text;
  for (int i = 1; i <= 12; ++i)
    text += "V2." + std::to_string(i) + " - change number " + std::to_string(i) +
            " with enough words to wrap onto a second line of the page\n";
  return text;
}

TEST(MultilineTextPage, ThresholdChoosesTheSpacedText)
{
  MeterWindow w;
  struct Case { float width; double threshold; bool spaced; };
  // Text is spaced when the page is no wider than the threshold: 300 and 400 against 400 are, 650
  // is not, and a threshold of 0 turns spacing off for a page of 300. Spacing doubles each line
  // break, so the two between b and c become four, while GetText keeps returning the original.
  for (const Case& c : {Case{300, 0.0, false}, Case{300, 400.0, true}, Case{650, 400.0, false}, Case{400, 400.0, true}})
  {
    SCOPED_TRACE(c.width);
    auto* page = w.Attach(new MultilineTextPageDraw(*w.meter, Rect(0, 0, c.width, 200), "a\nb\n\nc", c.threshold));
    EXPECT_EQ(page->GetText(), "a\nb\n\nc");
    EXPECT_EQ(page->ShownText(), c.spaced ? "a\n\nb\n\n\n\nc" : "a\nb\n\nc");
  }
}

TEST(MultilineTextPage, WrapsOverflowsAndScrollsThroughTheWindowsEvents)
{
  MeterWindow w;
  const Rect box(20, 20, 320, 220);
  auto* page = w.Attach(new MultilineTextPageDraw(*w.meter, box, LongText(), 0.0));
  w.Render(340, 240, 1);
  w.Render(340, 240, 1);  // the second draw makes room for the bar
  ASSERT_TRUE(page->IsOverflowing());
  EXPECT_GT(page->GetLineCount(), 12) << "long lines wrap";
  EXPECT_EQ(page->GetScroll(), 0.0);

  // The wheel scrolls down (negative delta) and back up; it stops at the ends.
  w.gui->OnMouseWheel(150, 120, MouseMod(), -1.0f);
  const double afterOne = page->GetScroll();
  EXPECT_GT(afterOne, 0.0);
  EXPECT_TRUE(page->IsDirty());
  w.gui->OnMouseWheel(150, 120, MouseMod(), 1.0f);
  EXPECT_DOUBLE_EQ(page->GetScroll(), 0.0);
  // A hundred steps are far more than the page needs, so the exact 1.0 shows that scrolling is
  // clamped at the end.
  for (int i = 0; i < 100; ++i)
    w.gui->OnMouseWheel(150, 120, MouseMod(), -1.0f);
  EXPECT_DOUBLE_EQ(page->GetScroll(), 1.0);

  // A press on the track centres the thumb there; dragging the thumb moves the text.
  page->SetScroll(0.0);
  w.Render(340, 240, 1);
  const Rect track = page->GetTrackRect();
  const float x = (track.L + track.R) / 2;
  // The press is 2 points above the bottom of the track. The thumb cannot be centred that low
  // without leaving the track, so it ends up at or near the end.
  w.gui->OnMouseDown(x, track.B - 2, MouseMod(true));
  w.gui->OnMouseUp(x, track.B - 2, MouseMod(true));
  EXPECT_GT(page->GetScroll(), 0.9);
  // The thumb has moved with the press, so the page is drawn again before its rectangle is read;
  // the drag must start on the thumb itself.
  w.Render(340, 240, 1);
  const Rect thumb = page->GetThumbRect();
  const float y = (thumb.T + thumb.B) / 2;
  w.gui->OnMouseDown(x, y, MouseMod(true));
  EXPECT_TRUE(page->IsDragging());
  w.gui->OnMouseDrag(x, track.T - 50, MouseMod(true));
  EXPECT_DOUBLE_EQ(page->GetScroll(), 0.0);
  w.gui->OnMouseUp(x, track.T - 50, MouseMod(true));

  // Hovering the bar brings its highlight in; leaving the page takes it out.
  w.gui->OnMouseOver(x, y, MouseMod());
  // Direction 0 means the highlight is coming in and 1 that it is going out. The checks look at
  // the direction because no time passes between these events.
  EXPECT_EQ(page->GetHover().GetDirection(), 0);
  w.gui->OnMouseOver(600, 600, MouseMod());
  EXPECT_EQ(page->GetHover().GetDirection(), 1);
}

TEST(MultilineTextPage, Renders)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    const Rect box(20, 20, 320, 220);
    auto* page = w.Attach(new MultilineTextPageDraw(*w.meter, box, LongText(), 0.0));
    // The page is drawn twice, as only the second draw lays the text out beside the scroll bar.
    w.Render(340, 240, scale);
    w.Render(340, 240, scale);
    w.WritePng(scale == 1.0f ? "text_page_x1" : "text_page_x2", Rect(0, 0, 340, 240));
    EXPECT_GT(w.Ink(Rect(30, 30, 200, 50), 120), 0) << "first line, left-aligned inside the inset";
    // The box starts at x = 20 and the inset ends at 30; the strip checked stops one point before
    // that.
    EXPECT_EQ(w.Ink(Rect(20, 20, 29, 220), 120), 0) << "nothing in the 10-point inset";
    const Rect thumb = page->GetThumbRect();
    EXPECT_GT(w.Ink(thumb, 60), 0) << "the scroll bar";
  }
}

}  // namespace
