// The parameter switches: the toggle through the GUI (every bound control follows, the host is
// told), double clicks, what is kept in the global settings, gray looks that take no clicks,
// the inverted button, the slide switch's fill, and renders.
#include <gtest/gtest.h>

#include <algorithm>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// Clicks, repaints and samples six parameter-bound switches laid out in one 400 x 60 window. The
// tests reach the controls by fixed window coordinates, so the rects in the constructor and the
// points in the tests have to change together. To set a state, a test writes the parameter with
// SetParam and then hands the same value to the controls with SetControlsFromPlug. A click runs
// the other way, from control to parameter, and is checked through the parameter, the plug's log
// or the settings file.
struct SwitchWindow : Window {
  explicit SwitchWindow(float s = 1.0f) : Window(s, 400, 60) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 60), Color(255, 40, 40, 40)));
    letter = Attach(new DisplaySwitch(&h.plug, Rect(10, 15, 35, 45), ShowShortTermGraph, "S"));
    slide = Attach(new MaterialDesignSwitch(&h.plug, Rect(50, 15, 100, 45), ShowPeakMeters));
    // Bound to the same parameter as slide, so a click on one can be checked on the other.
    twin = Attach(new MaterialDesignSwitch(&h.plug, Rect(110, 15, 160, 45), ShowPeakMeters));
    // The last argument inverts the look: this button is blue at value 0 and grey-blue at 1, while
    // AUTO, built with false, is blue at 1.
    intLra = Attach(new ToogleButton(&h.plug, Rect(180, 20, 240, 40), PauseIntegratedAndLra, "INT-LRA", true));
    autoReset = Attach(new ToogleButton(&h.plug, Rect(250, 20, 310, 40), AutoReset, "AUTO", false));
    bars = Attach(new HideTopBottomBarsButton(&h.plug, Rect(330, 10, 370, 40)));
    // The meter hands every control its parameter's value when the GUI opens.
    for (int index : {ShowShortTermGraph, ShowPeakMeters, PauseIntegratedAndLra, AutoReset, HideTopBottomBars})
      h.gui->SetControlsFromPlug(index, h.plug.GetParam(index)->GetNormalized(), true);
  }
  double V(int index) { return h.plug.GetParam(index)->Value(); }
  // The wait comes before the repaint so that the pixels sampled afterwards show final colours,
  // not a transition.
  void Settle() { RunMs(700); RepaintAll(); }
  DisplaySwitch* letter;
  MaterialDesignSwitch* slide;
  MaterialDesignSwitch* twin;
  ToogleButton* intLra;
  ToogleButton* autoReset;
  HideTopBottomBarsButton* bars;
};

TEST(ParameterSwitches, AClickTogglesEveryBoundControlAndTellsTheHost) {
  SwitchWindow w;
  w.SetParam(ShowPeakMeters, 0);
  w.gui().SetControlsFromPlug(ShowPeakMeters, 0, true);
  // Emptied after the setup, so a "fromgui:" entry found below can only come from the click.
  w.h.plug.log.clear();
  w.Click(75, 30);
  EXPECT_EQ(w.V(ShowPeakMeters), 1.0);
  EXPECT_EQ(w.twin->GetValue(), 1.0) << "the other switch on the same parameter follows";
  EXPECT_NE(std::find(w.h.plug.log.begin(), w.h.plug.log.end(), "fromgui:" + std::to_string(ShowPeakMeters)), w.h.plug.log.end());
  // A double click toggles twice.
  w.gui().OnMouseDown(75, 30, MouseMod(true));
  w.gui().OnMouseUp(75, 30, MouseMod(true));
  // The value goes from 1 to 0 on the first press and back to 1 on the double click. A switch that
  // ignored the second press would end at 0.
  w.gui().OnMouseDblClick(75, 30, MouseMod(true));
  w.gui().OnMouseUp(75, 30, MouseMod(true));
  EXPECT_EQ(w.V(ShowPeakMeters), 1.0);
  w.Click(22, 30);
  w.Click(210, 30);
  w.Click(350, 25);
  EXPECT_EQ(w.V(HideTopBottomBars), 1.0);
}

TEST(ParameterSwitches, LetterAndSlideSwitchesKeepTheirValueUnlessExcluded) {
  SwitchWindow w;
  knobtest::SettingsFileWatch file(w.h.plug);
  const double before = w.V(ShowShortTermGraph);
  w.Click(22, 30);
  EXPECT_NE(w.V(ShowShortTermGraph), before) << "an excluded parameter still toggles";
  EXPECT_EQ(file.Rewrites(), 0);
  w.Click(75, 30);
  // The expected counts run 0, 1, 0, so each call reports the rewrites since the previous call,
  // not a running total.
  EXPECT_EQ(file.Rewrites(), 1);
  // Neither switch value is -1, so a Kept that succeeded without filling it in would fail the
  // comparison.
  double kept = -1;
  ASSERT_TRUE(file.Kept(w.h.plug, ShowPeakMeters, kept));
  EXPECT_EQ(kept, w.V(ShowPeakMeters));
  w.Click(280, 30);  // the pill buttons keep nothing
  EXPECT_EQ(file.Rewrites(), 0);
}

TEST(ParameterSwitches, LooksFollowTheParameter) {
  for (float s : {1.0f, 2.0f}) {
    SwitchWindow w(s);
    w.SetParam(PauseIntegratedAndLra, 0);
    w.SetParam(AutoReset, 1);
    w.gui().SetControlsFromPlug(PauseIntegratedAndLra, 0, true);
    w.gui().SetControlsFromPlug(AutoReset, 1, true);
    w.SetParam(ShowShortTermGraph, 1);
    w.gui().SetControlsFromPlug(ShowShortTermGraph, 1, true);
    w.SetParam(ShowPeakMeters, 1);
    w.gui().SetControlsFromPlug(ShowPeakMeters, 1, true);
    // Grayed while its parameter is 1, so the missing colour comes from the gray look and not from
    // the off state.
    w.twin->SetGrayed(true);
    w.RepaintAll();
    w.Settle();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("switches" + suffix);
    EXPECT_EQ(w.Rgb(186, 30), 0x6594F5u) << "INT-LRA is blue while measuring" << suffix;
    EXPECT_EQ(w.Rgb(256, 30), 0x6594F5u) << "AUTO is blue while on";
    EXPECT_EQ(w.Rgb(22, 20), 0x6594F5u) << "the letter button is blue while on";
    EXPECT_EQ(w.Rgb(60, 30), 0x6594F5u) << "the slide switch is filled";
    // The grayed twin is dimmed and takes no click.
    const uint32_t gray = w.Rgb(120, 30);
    // Copies the lowest byte into all three channels, e.g. 0x82 gives 0x828282. A neutral gray
    // lies close to its copy; the blue 0x6594F5 would be compared with 0xF5F5F5 and fail.
    EXPECT_LT(ctltest::RgbDistance(gray, (gray & 0xFF) * 0x010101u), 3) << "no colour";
    w.Click(135, 30);
    // A click that got through would have toggled the parameter to 0.
    EXPECT_EQ(w.V(ShowPeakMeters), 1.0);
    // The bars tab: light-theme fill.
    EXPECT_EQ(w.Rgb(350, 25), 0xC7C7C7u);
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "switches"), 0.01); }

    // Both values are flipped to get the opposite looks: the inverted button loses its blue at 1,
    // the letter button at 0.
    w.SetParam(PauseIntegratedAndLra, 1);
    w.gui().SetControlsFromPlug(PauseIntegratedAndLra, 1, true);
    w.SetParam(ShowShortTermGraph, 0);
    w.gui().SetControlsFromPlug(ShowShortTermGraph, 0, true);
    w.Settle();
    EXPECT_EQ(w.Rgb(186, 30), 0x616D74u) << "INT-LRA is grey-blue while paused";
    EXPECT_EQ(w.Rgb(22, 20), 0x616D74u);
  }
}

}  // namespace
