// The knob base: drag gearing and the unclamped drag position, fine drags, the wheel, resets,
// typed values (filter, 7-character limit, relative entries, bool texts), and when an edit is
// kept in "Settings-Global".
#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using knobtest::Drag;
using knobtest::SettingsFileWatch;
using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);
const Color kAccent(255, 128, 220, 126);
const Rect kKnobRect(100, 100, 220, 130);  // 30 high

struct KnobWindow : Window {
  explicit KnobWindow(int param, double gearing = 18, bool absolute = true, float scale = 1.0f)
      : Window(scale, 400, 300) {
    knob = Attach(new LoudnessKnob(&h.plug, kKnobRect, kWhite, kAccent, param, gearing, absolute, false, false));
  }
  double Value(int index) { return h.plug.GetParam(index)->Value(); }
  // Double-click, type and commit.
  void Type(const char* typed) {
    gui().OnMouseDblClick(160 * scale, 115 * scale, MouseMod(true));
    ASSERT_TRUE(gui().HasTextEntry());
    gui().TypeTextEntry(typed);
    gui().CommitTextEntry();
    gui().Tick();
  }
  LoudnessKnob* knob;
};

TEST(KnobBase, DragGearingSweepsTheRangeAndFineDragIsTenTimesSlower) {
  for (float scale : {1.0f, 2.0f}) {
    KnobWindow w(ShortTermAlertMax, 18, true, scale);  // -70..30
    w.SetParam(ShortTermAlertMax, -70);
    Drag(w, 160, 115, -270, 5);  // half of 18 x 30
    EXPECT_NEAR(w.Value(ShortTermAlertMax), -20.0, 1e-9) << scale;
    Drag(w, 160, 115, -270, 5);
    EXPECT_NEAR(w.Value(ShortTermAlertMax), 30.0, 1e-9);
    w.SetParam(ShortTermAlertMax, -70);
    Drag(w, 160, 115, -2700, 50, MouseMod(true, false, false, true));  // Ctrl
    EXPECT_NEAR(w.Value(ShortTermAlertMax), -20.0, 1e-9);
    Drag(w, 160, 115, -2700, 50, MouseMod(true, false, true, false));  // Shift
    EXPECT_NEAR(w.Value(ShortTermAlertMax), 30.0, 1e-9);
  }
}

TEST(KnobBase, DraggingPastAnEndKeepsCountingUntilThePointerComesBack) {
  KnobWindow w(ShortTermAlertMax);
  w.SetParam(ShortTermAlertMax, 20);  // 54 points from the top
  w.gui().OnMouseDown(160, 115, MouseMod(true));
  for (int i = 0; i < 15; ++i) w.gui().OnMouseDrag(160, 115 - 10.0f * (i + 1), MouseMod(true));  // 150 up
  EXPECT_DOUBLE_EQ(w.Value(ShortTermAlertMax), 30.0);
  EXPECT_GT(w.knob->GetAccumulator(), 1.0) << "not clamped";
  for (int i = 0; i < 5; ++i) w.gui().OnMouseDrag(160, 115 - 150 + 10.0f * (i + 1), MouseMod(true));  // 50 back
  EXPECT_DOUBLE_EQ(w.Value(ShortTermAlertMax), 30.0) << "still beyond the end";
  for (int i = 0; i < 6; ++i) w.gui().OnMouseDrag(160, 115 - 100 + 10.0f * (i + 1), MouseMod(true));  // 60 more
  // 150 up, 50 and 60 back: 40 points above the start, 20 + 40 / 540 x 100.
  EXPECT_NEAR(w.Value(ShortTermAlertMax), 27.4, 1e-9);
  w.gui().OnMouseUp(160, 121, MouseMod(true));
  // The next press re-seeds the drag position from the parameter.
  w.gui().OnMouseDown(160, 115, MouseMod(true));
  EXPECT_NEAR(w.knob->GetAccumulator(), w.h.plug.GetParam(ShortTermAlertMax)->GetNormalized(), 1e-12);
  w.gui().OnMouseUp(160, 115, MouseMod(true));
}

TEST(KnobBase, WheelStepsRoundToTheParameterStep) {
  KnobWindow w(LoudnessGraphOffset);  // -60..30 step 1
  w.SetParam(LoudnessGraphOffset, 0);
  w.gui().OnMouseWheel(160, 115, MouseMod(), 1.0f);
  EXPECT_DOUBLE_EQ(w.Value(LoudnessGraphOffset), 1.0) << "0.01 x 90 = 0.9, rounded";
  w.gui().OnMouseWheel(160, 115, MouseMod(false, false, false, true), 1.0f);
  w.gui().OnMouseWheel(160, 115, MouseMod(false, false, false, true), 1.0f);
  EXPECT_DOUBLE_EQ(w.Value(LoudnessGraphOffset), 1.0) << "fine steps never accumulate";
  w.gui().OnMouseWheel(160, 115, MouseMod(), -3.0f);
  EXPECT_DOUBLE_EQ(w.Value(LoudnessGraphOffset), -2.0);
}

TEST(KnobBase, RightClickAndCtrlDoubleClickReset) {
  KnobWindow w(ShortTermAlertMax);
  w.SetParam(ShortTermAlertMax, -10);
  w.gui().OnMouseDown(160, 115, MouseMod(false, true));
  EXPECT_DOUBLE_EQ(w.Value(ShortTermAlertMax), 30.0) << "at once, before the release";
  w.gui().OnMouseUp(160, 115, MouseMod(false, true));
  w.SetParam(ShortTermAlertMax, -10);
  w.gui().OnMouseDblClick(160, 115, MouseMod(true, false, false, true));
  EXPECT_DOUBLE_EQ(w.Value(ShortTermAlertMax), 30.0);
  EXPECT_FALSE(w.gui().HasTextEntry()) << "no text field";
  // The plug-in saw the pushes as GUI changes.
  EXPECT_NE(std::find(w.h.plug.log.begin(), w.h.plug.log.end(), "fromgui:34"), w.h.plug.log.end());
}

TEST(KnobBase, TypedValues) {
  struct Case {
    int param;
    bool relativeScale;
    double start;
    const char* shown;   // text the field opens with
    const char* typed;   // what the user types (through the field's filter)
    const char* inField; // what the field then holds
    double stored;
  };
  const Case cases[] = {
      {ShortTermAlertMax, false, -20, "-20.0", "12.34", "12.34", 12.3},
      {ShortTermAlertMax, false, -20, "-20.0", "-", "-", -20},          // no number: unchanged
      {ShortTermAlertMax, false, -20, "-20.0", "abc", "-20.0", -20},     // letters are refused
      {ShortTermAlertMax, false, -20, "-20.0", "99", "99", 30},          // clamped
      {ShortTermAlertMax, false, -20, "-20.0", "123456789", "1234567", 30},  // 7 characters
      {ShortTermAlertMax, true, -20, "3.0", "5", "5", -18},              // relative to -23
      {LoudnessGraphOffset, true, -20, "3", "5", "5", -18},              // int, relative
      {LoudnessGraphOffset, false, 4, "4", "-7.9", "-79", -60},          // "." refused; clamped
      {LoudnessGraphOffset, false, 4, "4", "3000000000", "3000000", 30}, // in range after the cut
  };
  for (const Case& c : cases) {
    KnobWindow w(c.param, 20, /*absolute*/ false);
    w.SetParam(RelativeScale, c.relativeScale ? 1 : 0);
    w.SetParam(LoudnessTarget, -23);
    w.SetParam(c.param, c.start);
    w.gui().OnMouseDblClick(160, 115, MouseMod(true));
    ASSERT_TRUE(w.gui().HasTextEntry());
    EXPECT_EQ(w.gui().GetTextEntryText(), c.shown) << c.typed;
    EXPECT_EQ(w.gui().GetTextEntryStyle().size, 15.0f);
    EXPECT_EQ(w.gui().GetTextEntryRect().L, kKnobRect.L) << "the field covers the knob";
    w.gui().TypeTextEntry(c.typed);
    EXPECT_EQ(w.gui().GetTextEntryText(), c.inField) << c.typed;
    w.gui().CommitTextEntry();
    w.gui().Tick();
    EXPECT_NEAR(w.Value(c.param), c.stored, 1e-9) << c.typed;
  }
}

// A knob on a bool parameter takes the bool texts.
TEST(KnobBase, BoolEntriesAcceptOnlyTheBoolTexts) {
  const struct { const char* typed; double stored; } cases[] = {
      {"TRUE", 1}, {"true", 1}, {"1", 1}, {"False", 0}, {"0", 0}, {"10", -1}, {"rue", -1}, {"", -1}};
  for (const auto& c : cases)
    for (double start : {0.0, 1.0}) {
      KnobWindow w(DarkTheme);
      w.SetParam(DarkTheme, start);
      w.gui().OnMouseDblClick(160, 115, MouseMod(true));
      EXPECT_EQ(w.gui().GetTextEntryText(), start ? "true" : "false");
      w.gui().SetTextEntryText(c.typed);
      w.gui().CommitTextEntry();
      w.gui().Tick();
      EXPECT_DOUBLE_EQ(w.Value(DarkTheme), c.stored < 0 ? start : c.stored) << c.typed;
    }
}

TEST(KnobBase, EachGestureRewritesTheGlobalSettingsOnceWhenItEnds) {
  KnobWindow w(ShortTermAlertMax);
  SettingsFileWatch file(w.h.plug);
  w.SetParam(ShortTermAlertMax, -20);
  double kept = 0;

  // A plain click keeps the current value.
  w.Click(160, 115);
  EXPECT_EQ(file.Rewrites(), 1);
  ASSERT_TRUE(file.Kept(w.h.plug, ShortTermAlertMax, kept));
  EXPECT_DOUBLE_EQ(kept, -20);

  // A drag writes nothing while it runs and once on release, with the final value.
  w.gui().OnMouseDown(160, 115, MouseMod(true));
  for (int i = 1; i <= 20; ++i) {
    w.gui().OnMouseDrag(160, 115 - 2.0f * i, MouseMod(true));
    w.Frame();
  }
  EXPECT_EQ(file.Rewrites(), 0) << "nothing before the release";
  w.gui().OnMouseUp(160, 75, MouseMod(true));
  EXPECT_EQ(file.Rewrites(), 1);
  ASSERT_TRUE(file.Kept(w.h.plug, ShortTermAlertMax, kept));
  EXPECT_DOUBLE_EQ(kept, w.Value(ShortTermAlertMax));
  EXPECT_NEAR(kept, -20 + 40 * 100.0 / 540.0, 0.06);

  // Wheel steps between two ticks are kept once, at the tick.
  for (int i = 0; i < 3; ++i) w.gui().OnMouseWheel(160, 115, MouseMod(), 1.0f);
  EXPECT_EQ(file.Rewrites(), 0);
  w.Frame();
  EXPECT_EQ(file.Rewrites(), 1);
  ASSERT_TRUE(file.Kept(w.h.plug, ShortTermAlertMax, kept));
  EXPECT_DOUBLE_EQ(kept, w.Value(ShortTermAlertMax));
  w.Frame();
  EXPECT_EQ(file.Rewrites(), 0) << "nothing more without an edit";

  // A committed entry is kept at once.
  w.Type("-5");
  EXPECT_EQ(file.Rewrites(), 1);
  ASSERT_TRUE(file.Kept(w.h.plug, ShortTermAlertMax, kept));
  EXPECT_DOUBLE_EQ(kept, -5);
}

TEST(KnobBase, ExcludedParametersAreNeverKept) {
  KnobWindow w(LoudnessGraphOffset);  // preset-controlled view state
  SettingsFileWatch file(w.h.plug);
  Drag(w, 160, 115, -30, 5);
  w.gui().OnMouseWheel(160, 115, MouseMod(), 1.0f);
  w.Frame();
  EXPECT_EQ(file.Rewrites(), 0);
}

}  // namespace
