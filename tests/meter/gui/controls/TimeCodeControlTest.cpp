// The time-code fields: typed fields normalised and limited to the measured time in every
// display kind, unreadable entries, the seconds display's rounding, the time reference, frame
// rates outside the menu's choices, the edit decoration, and renders.
#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/TimeCodeControl.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// Types into the fields of a time-code control and compares the text shown with the seconds stored
// in ExportStartTimeCode. An entry is combined with the other fields, converted at the rate chosen
// by TimeCodeFps, shifted by the time reference if that is on, limited to 0 through ElapsedSeconds
// and then stored. Type performs the whole entry from click to tick, and Shown repaints before
// reading, so tests can set parameters freely between the two. The defaults are 25 fps, 48000
// samples per second and 10000 s measured.
struct TcWindow : Window {
  explicit TcWindow(float s = 1.0f) : Window(s, 200, 70) {
    Attach(new ctltest::FillControl(Rect(0, 0, 200, 70), Color(255, 97, 109, 116)));
    tc = Attach(new TimeCodeControl(&h.plug, Rect(20, 20, 165, 50), ExportStartTimeCode));
    SetParam(SampleRate, 48000);
    SetParam(ElapsedSeconds, 10000);
    SetParam(TimeCodeFps, 2);
  }
  double Stored() { return h.plug.GetParam(ExportStartTimeCode)->Value(); }
  std::string Shown() {
    RepaintAll();
    return tc->ShownText();
  }
  // Clicks a field, types and commits.
  void Type(TimeCodeControl::Box box, const char* text) {
    // The repaint lays out the boxes for the current display kind, which a test may have just
    // changed.
    RepaintAll();
    const Rect& r = tc->BoxRect(box);
    // A field without width cannot be clicked. A failed ASSERT leaves just this helper, so the
    // calling test carries on with its own checks.
    ASSERT_GT(r.W(), 0.0f);
    Click((r.L + r.R) / 2, (r.T + r.B) / 2);
    ASSERT_TRUE(gui().HasTextEntry());
    gui().SetTextEntryText(text);
    gui().CommitTextEntry();
    // Callers read the parameter right after Type, so the tick that follows a commit is run here.
    gui().Tick();
  }
  TimeCodeControl* tc;
};

TEST(TimeCodeControl, TypedFieldsAreNormalisedAndLimited) {
  TcWindow w;
  w.SetParam(ExportStartTimeCode, 10);
  EXPECT_EQ(w.Shown(), "00:00:10:00");
  // 99 min and 10 s are 99 x 60 + 10 = 5950 s, which is shown as 1 h 39 min 10 s.
  w.Type(TimeCodeControl::kMinutesBox, "99");
  EXPECT_EQ(w.Shown(), "01:39:10:00");
  EXPECT_DOUBLE_EQ(w.Stored(), 5950);
  w.SetParam(ExportStartTimeCode, 10);
  // At 25 fps, 30 frames are 1 s and 5 frames, so 10 s becomes 11 s and 5 frames.
  w.Type(TimeCodeControl::kFramesBox, "30");
  EXPECT_EQ(w.Shown(), "00:00:11:05") << "frames carry into the seconds";
  // 5 h are 18000 s, above the 10000 s measured.
  w.Type(TimeCodeControl::kHoursBox, "5");
  EXPECT_DOUBLE_EQ(w.Stored(), 10000) << "beyond the measured time: the measured time";
  // The field takes only digits, two at most.
  w.RepaintAll();
  const Rect& m = w.tc->BoxRect(TimeCodeControl::kMinutesBox);
  w.Click((m.L + m.R) / 2, (m.T + m.B) / 2);
  // The letters are dropped, leaving 1234, and the limit of two digits cuts that to 12.
  w.gui().TypeTextEntry("a1b234");
  EXPECT_EQ(w.gui().GetTextEntryText(), "12");
  w.gui().CancelTextEntry();
  w.gui().Tick();
}

TEST(TimeCodeControl, BeforeAnyMeasurementEveryEntryStoresZero) {
  for (int fps : {2, 4, 16, 17, 18}) {
    TcWindow w;
    w.SetParam(ElapsedSeconds, 0);
    w.SetParam(TimeCodeFps, fps);
    // The sample display (18) is a single number typed into the frames box; the other kinds here
    // have a seconds box.
    w.Type(fps == 18 ? TimeCodeControl::kFramesBox : TimeCodeControl::kSecondsBox, "30");
    EXPECT_EQ(w.Stored(), 0.0) << fps;
    if (fps == 2) { EXPECT_EQ(w.Shown(), "00:00:00:00"); }
  }
  // Beyond the measured time in the seconds and sample displays.
  TcWindow w;
  w.SetParam(ElapsedSeconds, 12.5);
  w.SetParam(TimeCodeFps, 18);
  // 48000000 samples at 48000 per second are 1000 s, far beyond the 12.5 s measured.
  w.Type(TimeCodeControl::kFramesBox, "48000000");
  EXPECT_DOUBLE_EQ(w.Stored(), 12.5);
  w.SetParam(TimeCodeFps, 17);
  w.Type(TimeCodeControl::kSecondsBox, "99");
  EXPECT_DOUBLE_EQ(w.Stored(), 12.5);
}

TEST(TimeCodeControl, UnreadableEntriesLeaveTheFieldButQuantise) {
  TcWindow w;
  // 10.013 s x 25 = 250.325 frames; the fraction is dropped, and 250 frames are 10.0 s. The empty
  // entry changes no field, yet the commit still stores the quantised time.
  w.SetParam(ExportStartTimeCode, 10.013);
  w.Type(TimeCodeControl::kSecondsBox, "");
  EXPECT_DOUBLE_EQ(w.Stored(), 10.0) << "quantised to whole frames";
  EXPECT_EQ(w.Shown(), "00:00:10:00");
  // The sample field is long enough for a number beyond the 32-bit range.
  w.SetParam(TimeCodeFps, 18);
  w.SetParam(ExportStartTimeCode, 10.00002);
  w.Type(TimeCodeControl::kFramesBox, "2147483648");
  // 10.00002 s are 480000.96 samples, cut to 480000 rather than rounded up. Had the typed number
  // been read, the limit would have stored 10000 s instead.
  EXPECT_DOUBLE_EQ(w.Stored(), 480000 / 48000.0) << "quantised to whole samples";
  EXPECT_EQ(w.Shown(), "480000");
}

TEST(TimeCodeControl, DisplayKinds) {
  // Seconds are rounded to four decimals, while frames are cut: at index 0, 100 s x 23.976 =
  // 2397.6 gives 2397 frames, or 99 s and 21 frames at 24 labels per second. At the 25 fps
  // fallback, 10.5 s are 262.5 frames, shown as 10 s and 12 frames.
  const struct { double fps; double seconds; const char* shown; } cases[] = {
      {17, 1.99996, "2.0000"}, {17, 12.25, "12.2500"}, {18, 1.5, "72000"}, {16, 1.25, "00:00:01.250"},
      {15, 1.5, "00:00:01:060"}, {4, 60.0 + 2.0 / 30.0, "00:01:00;02"}, {0, 100, "00:01:39:21"},
      // Rates outside the menu's choices show as 25 fps.
      {-1, 10.5, "00:00:10:12"}, {19, 10.5, "00:00:10:12"}, {1000, 10.5, "00:00:10:12"}};
  for (const auto& c : cases) {
    TcWindow w;
    w.SetParam(TimeCodeFps, c.fps);
    w.SetParam(ExportStartTimeCode, c.seconds);
    EXPECT_EQ(w.Shown(), c.shown) << c.fps;
    // Compared with the constrained value, since the parameter may limit an odd rate itself; the
    // point is that drawing did not write to it.
    EXPECT_EQ(w.h.plug.GetParam(TimeCodeFps)->Value(), w.h.plug.GetParam(TimeCodeFps)->Constrain(c.fps)) << "unchanged";
    EXPECT_EQ(w.Stored(), w.h.plug.GetParam(ExportStartTimeCode)->Constrain(c.seconds)) << "formatting stores nothing";
  }
  TcWindow w;
  w.SetParam(TimeCodeFps, 1000);
  w.SetParam(ExportStartTimeCode, 10);
  // 13 frames at 25 fps are 0.52 s.
  w.Type(TimeCodeControl::kFramesBox, "13");
  EXPECT_DOUBLE_EQ(w.Stored(), 10.52) << "converted at 25 fps";
}

TEST(TimeCodeControl, TimeReferenceShiftsTheShownTime) {
  TcWindow w;
  w.SetParam(BwfTimeReferenceFromFile, 1);
  w.SetParam(TimeCodeOffset, 3600);
  w.SetParam(ExportStartTimeCode, 0);
  EXPECT_EQ(w.Shown(), "01:00:00:00");
  w.Type(TimeCodeControl::kMinutesBox, "30");  // 01:30:00:00: 30 min after the reference
  // The typed time is 5400 s, minus the 3600 s reference.
  EXPECT_DOUBLE_EQ(w.Stored(), 1800);
  w.Type(TimeCodeControl::kHoursBox, "0");  // 00:30:00:00: before the reference
  // 1800 s - 3600 s is negative, so the lower limit of 0 applies.
  EXPECT_EQ(w.Stored(), 0.0);
  EXPECT_EQ(w.Shown(), "01:00:00:00");
}

TEST(TimeCodeControl, EditDecoration) {
  TcWindow w;
  w.RepaintAll();
  const Rect m = w.tc->BoxRect(TimeCodeControl::kMinutesBox);
  // Held by reference, so the animation values below are read live as time passes.
  TextEditBase& edit = w.tc->Field(TimeCodeControl::kMinutesBox).edit;
  EXPECT_DOUBLE_EQ(edit.Pencil().GetValue(), 0.3926);
  w.Over((m.L + m.R) / 2, (m.T + m.B) / 2);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorIBeam);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(edit.Pencil().GetValue(), 0.589);
  EXPECT_DOUBLE_EQ(edit.Hover().GetValue(), 0.1);
  w.Click((m.L + m.R) / 2, (m.T + m.B) / 2);
  w.Frame();
  EXPECT_DOUBLE_EQ(edit.Focus().GetValue(), 0.1) << "at once";
  w.gui().SetTextEntryText("1");
  w.gui().CommitTextEntry();
  w.gui().Tick();
  // Half of the fade-out; with the next 400 ms the total of 700 ms lies past its end.
  w.RunMs(300);
  EXPECT_GT(edit.Focus().GetValue(), 0.0);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(edit.Focus().GetValue(), 0.0) << "fades over 0.6 s";
}

TEST(TimeCodeControl, Renders) {
  for (float s : {1.0f, 2.0f}) {
    TcWindow w(s);
    // 3723.16 s are 1 h 2 min 3 s plus 0.16 x 25 = 4 frames, so each field shows a different
    // number.
    w.SetParam(ExportStartTimeCode, 3723.16);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("timecode" + suffix);
    EXPECT_EQ(w.tc->ShownText(), "01:02:03:04");
    // The background: (250, 250, 250) at 0.2 over the page colour.
    EXPECT_LE(ctltest::RgbDistance(w.Rgb(22, 22), ctltest::Argb(128, 137, 143) & 0xFFFFFF), 1) << suffix;
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "timecode"), 0.01); }
  }
}

}  // namespace
