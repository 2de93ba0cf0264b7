// The window size knob: typed lengths in every notation, the custom length giving way to the
// table next to it, wheel and drag steps, the reset, the scroll rescale, what is kept in
// "Settings-Global", texts and renders in both themes.
#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/MeterModels.h"
#include "meter/gui/controls/WindowSizeKnob.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// The tests follow a typed window length from its text to the parameters of the plug-in and on to
// the length in use. Two parameters share the job: a custom length in seconds, which wins while it
// is not zero, and an index into a table of fixed lengths, which applies otherwise. Typing sets
// the first; the wheel, a drag or a reset clears it and falls back on the table. Typed and custom
// lengths are in seconds, while the lengths in use are in hundredths of a second.
TEST(WindowSizeKnob, ParsesTypedLengths) {
  // A number alone means minutes, so "5" is 300 s, but one left over after a unit is dropped, so
  // "5m30" is also 300. Colon fields are read from the left when there are three, and a fourth is
  // ignored: "1:2:3:4" is 3600 + 120 + 3 = 3723. Spaces do not separate digits, so "1 5m" is 15
  // minutes.
  const struct { const char* text; long long seconds; } ok[] = {
      {"1h 15m 53s", 4553}, {"1H15M53S", 4553}, {"01:15:53", 4553}, {"15:53", 953}, {"5", 300},
      {"90s", 90}, {"5m30", 300}, {"2h", 7200}, {"1:2:3:4", 3723}, {"0", 0}, {"30 s", 30}, {"1 5m", 900}};
  for (const auto& c : ok) {
    // The start value -1 is no valid length, so a parser that returned true without setting the
    // result would be noticed.
    long long s = -1;
    EXPECT_TRUE(ParseWindowLength(c.text, s)) << c.text;
    EXPECT_EQ(s, c.seconds) << c.text;
  }
  // Refused are units without a number, even after a good part as in "5h m", empty colon fields
  // and numbers that are too large. Zero is not among them, as it is a valid length.
  for (const char* bad : {"h5", "", "m", "15:", ":30", "::", "99999999999", "5h m", "1:99999999999"}) {
    long long s = -1;
    EXPECT_FALSE(ParseWindowLength(bad, s)) << bad;
  }
}

TEST(WindowSizeKnob, EntryTextsAndShownTexts) {
  const struct { int centiseconds; const char* entry; } cases[] = {
      {3000, "30s"}, {30000, "5m"}, {720000, "2h"}, {455300, "1h 15m 53s"}, {6500, "1m 5s"}};
  // Parts that are zero are left out: 720000 hundredths are 7200 s, written "2h" and not "2h 0m
  // 0s".
  for (const auto& c : cases) EXPECT_EQ(WindowLengthEntryText(c.centiseconds), c.entry);
  EXPECT_EQ(FormatDuration(GraphTimeRangeLength(60, 0)), "11h 30m");
  EXPECT_EQ(FormatDuration(GraphTimeRangeLength(61, 0)), "13 hrs");
}

struct SizeWindow : Window {
  explicit SizeWindow(float s = 1.0f, const Color& background = Color(255, 240, 240, 240)) : Window(s, 300, 100) {
    Attach(new ctltest::FillControl(Rect(0, 0, 300, 100), background));
    knob = Attach(new WindowSizeKnob(&h.plug, &view, Rect(90, 35, 210, 65), Color(255, 250, 250, 250),
                                     Color(255, 128, 220, 126), 16));
  }
  int Index() { return h.plug.GetParam(GraphTimeRangeIndex)->Int(); }
  int Custom() { return h.plug.GetParam(CustomGraphWindowSeconds)->Int(); }
  void Type(const char* text) {
    // The graphics object takes mouse positions in pixels, so the knob's centre at (150, 50) is
    // multiplied by the scale; the render test types at scale 2 as well.
    gui().OnMouseDblClick(150 * scale, 50 * scale, MouseMod(true));
    gui().SetTextEntryText(text);
    gui().CommitTextEntry();
    gui().Tick();
  }
  GraphViewModel view;
  WindowSizeKnob* knob;
};

TEST(WindowSizeKnob, TypedLengthsSetTheCustomSeconds) {
  SizeWindow w;
  w.gui().OnMouseDblClick(150, 50, MouseMod(true));
  ASSERT_TRUE(w.gui().HasTextEntry());
  EXPECT_EQ(w.gui().GetTextEntryText(), "10s");
  w.gui().SetTextEntryText("12345678901234567890");
  EXPECT_EQ(w.gui().GetTextEntryText(), "1234567890123456") << "16 characters at most";
  w.gui().SetTextEntryText("1h 15m 53s!?+x");  // the filter keeps digits, h, m, s, ":" and " "
  EXPECT_EQ(w.gui().GetTextEntryText(), "1h 15m 53s");
  w.gui().CommitTextEntry();
  w.gui().Tick();
  EXPECT_EQ(w.Custom(), 4553);
  EXPECT_EQ(w.knob->CurrentLength(), 455300);
  w.Type("h5");
  EXPECT_EQ(w.Custom(), 4553) << "a void entry changes nothing";
  // 30 hours are 108000 s, above the limit of 86400, and the entry is cut to that limit instead of
  // being refused.
  w.Type("30:00:00");
  EXPECT_EQ(w.Custom(), 86400) << "clamped to 24 hours";
  // Zero is not a length of its own but switches the custom one off, so the 10 s of the untouched
  // table index return as 1000 hundredths.
  w.Type("0");
  EXPECT_EQ(w.Custom(), 0);
  EXPECT_EQ(w.knob->CurrentLength(), 1000) << "the table applies again";
}

TEST(WindowSizeKnob, ACustomLengthGivesWayToTheNeighbouringTableLength) {
  const struct { float delta; int shownMinutes; } wheel[] = {{1.0f, 8}, {-1.0f, 7}};
  for (const auto& c : wheel) {
    SizeWindow w;
    // 450 s falls between the table's 7 and 8 minutes, so each direction has a different neighbour
    // to go to.
    w.Type("7m 30s");
    ASSERT_EQ(w.Custom(), 450);
    w.gui().OnMouseWheel(150, 50, MouseMod(), c.delta);
    // The custom length must be cleared as the index moves, since it would otherwise go on
    // overriding the table.
    EXPECT_EQ(w.Custom(), 0);
    EXPECT_EQ(w.knob->CurrentLength(), c.shownMinutes * 6000);
  }
  // Wheel steps move the index by one; fine steps not at all.
  SizeWindow w;
  w.gui().OnMouseWheel(150, 50, MouseMod(), 1.0f);
  EXPECT_EQ(w.Index(), 2);
  // Control in one step and shift in the other make the steps fine, and neither is enough to reach
  // another index.
  w.gui().OnMouseWheel(150, 50, MouseMod(false, false, false, true), 1.0f);
  w.gui().OnMouseWheel(150, 50, MouseMod(false, false, true, false), -1.0f);
  EXPECT_EQ(w.Index(), 2);
  // Dragging down from a custom length starts at 7 min; up at 8 min.
  w.Type("7m 30s");
  knobtest::Drag(w, 150, 50, 1, 1);
  EXPECT_EQ(w.knob->CurrentLength(), 7 * 6000) << "a small step stays on the index";
  w.Type("7m 30s");
  knobtest::Drag(w, 150, 50, -1, 1);
  EXPECT_EQ(w.knob->CurrentLength(), 8 * 6000);
  // A long drag is clamped: coming back moves at once.
  knobtest::Drag(w, 150, 50, -1000, 10);
  // 72 is the upper end of the index, where the long drag stops however far it goes on.
  EXPECT_EQ(w.Index(), 72);
  knobtest::Drag(w, 150, 50, 30.0f * 16 / 73 * 1.2f, 2);
  EXPECT_EQ(w.Index(), 71);
}

TEST(WindowSizeKnob, ResetAndScrollRescale) {
  SizeWindow w;
  w.view.scrollPosition = -1000;
  w.gui().OnMouseWheel(150, 50, MouseMod(), 1.0f);  // 10 s -> 20 s
  // The position scales with the length, so the doubled window turns -1000 into -2000. Only a view
  // scrolled back, with a negative position, is changed.
  EXPECT_EQ(w.view.scrollPosition, -2000);
  w.view.scrollPosition = 50;
  w.gui().OnMouseWheel(150, 50, MouseMod(), 1.0f);
  EXPECT_EQ(w.view.scrollPosition, 50) << "a live view is left alone";
  w.Type("1h");
  w.gui().OnMouseDblClick(150, 50, MouseMod(true, false, false, true));  // Ctrl
  // With Ctrl held the double click resets the knob, so the text entry that a plain one opens must
  // not appear.
  EXPECT_FALSE(w.gui().HasTextEntry());
  EXPECT_EQ(w.Custom(), 0);
  EXPECT_EQ(w.Index(), 1);
  EXPECT_EQ(w.knob->CurrentLength(), 1000);
  // The index is moved away from its default of 1 first, so that the right click has something to
  // reset.
  w.SetParam(GraphTimeRangeIndex, 30);
  w.gui().OnMouseDown(150, 50, MouseMod(false, true));  // right click
  w.gui().OnMouseUp(150, 50, MouseMod(false, true));
  EXPECT_EQ(w.Index(), 1);
}

TEST(WindowSizeKnob, OnlyTheCustomLengthIsKept) {
  SizeWindow w;
  knobtest::SettingsFileWatch file(w.h.plug);
  w.gui().OnMouseWheel(150, 50, MouseMod(), 1.0f);
  w.Frame();
  EXPECT_EQ(file.Rewrites(), 0) << "the table index is on the exclusion list";
  w.Type("15:53");
  EXPECT_EQ(file.Rewrites(), 1);
  double kept = 0;
  ASSERT_TRUE(file.Kept(w.h.plug, CustomGraphWindowSeconds, kept));
  // The value is kept in seconds: 15 * 60 + 53 = 953.
  EXPECT_EQ(kept, 953);
  EXPECT_FALSE(file.Kept(w.h.plug, GraphTimeRangeIndex, kept));
  w.gui().OnMouseWheel(150, 50, MouseMod(), 1.0f);  // clears the custom length
  EXPECT_EQ(file.Rewrites(), 1);
  // Clearing has to reach the settings too, or the old 953 would stay there although the table is
  // in use again.
  ASSERT_TRUE(file.Kept(w.h.plug, CustomGraphWindowSeconds, kept));
  EXPECT_EQ(kept, 0);
}

TEST(WindowSizeKnob, RendersInBothThemes) {
  for (float s : {1.0f, 2.0f})
    for (bool dark : {false, true}) {
      // The background is chosen to suit the theme, and its plain grey is what the last probe
      // expects inside the outline: 30 is 0x1E and 240 is 0xF0.
      SizeWindow w(s, dark ? Color(255, 30, 30, 30) : Color(255, 240, 240, 240));
      w.SetParam(DarkTheme, dark ? 1 : 0);
      w.Type("1h 15m 53s");
      w.RepaintAll();
      const std::string name = std::string("window-size-knob-") + (dark ? "dark" : "light") + (s == 1.0f ? "@1x" : "@2x");
      w.WritePng(name);
      // The outline's left edge (1 inside the rectangle) in the theme's colour.
      EXPECT_LT(ctltest::RgbDistance(w.Rgb(91.25f, 50), dark ? 0xD2D2D2 : 0x1D1F23), 40) << name;
      EXPECT_EQ(w.Rgb(100, 40), dark ? 0x1E1E1Eu : 0xF0F0F0u) << "inside, above the text";
    }
}

}  // namespace
