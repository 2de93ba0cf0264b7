// The colour-threshold bars: hit testing by band, dragging with the ordering of enabled
// neighbours, the fine drag without a jump, resets, zone switches, the threshold knobs' texts,
// gray mixes and pass-through, the graph-fill adjustment, and renders.
#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/ColorThresholdBars.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

const Rect kBar(20, 10, 80, 350);  // 60 x 340

// A loudness bar with three of its threshold knobs and the reset button, in one window. The bar is
// attached before the knobs and the button because they take its pointer, and edits through a knob
// obey the bar's ordering. Split indices run from the bottom up: 0 is gray, 1 purple, 2 blue and 3
// green. The red knob gets -1 for its parameters, as it has no split.
struct BarWindow : Window {
  explicit BarWindow(float s = 1.0f) : Window(s, 400, 400) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 400), Color(255, 97, 109, 116)));
    bar = Attach(new LoudnessColorKnob(&h.plug, kBar));
    blue = Attach(new ColorThreshKnob(&h.plug, bar, Rect(100, 100, 220, 130), Color(255, 120, 152, 203), "BLUE",
                                      LoudnessColorThresholdBlue, LoudnessColorBlueEnabled, -1, 20, true));
    green = Attach(new ColorThreshKnob(&h.plug, bar, Rect(100, 60, 220, 90), Color(255, 128, 220, 126), "GREEN",
                                       LoudnessColorThresholdGreen, LoudnessColorGreenEnabled, -1, 20, true));
    red = Attach(new ColorThreshKnob(&h.plug, bar, Rect(100, 20, 220, 50), Color(255, 191, 86, 73), "RED", -1, -1, -1, 20, true));
    reset = Attach(new ResetColorKnob(Rect(80, 330, 100, 350), bar));
    RepaintAll();
  }
  double V(int index) { return h.plug.GetParam(index)->Value(); }
  // The window y of a split's handle.
  float HandleY(int split) {
    // The layout is refreshed first so that a parameter set since the last frame counts. Positions
    // run from 0 at y 349 to 1 at y 11, one point inside the bar's edges.
    bar->UpdateLayout();
    return static_cast<float>(349.0 - bar->DrawnPosition(split) * 338.0);
  }
  LoudnessColorKnob* bar;
  ColorThreshKnob* blue;
  ColorThreshKnob* green;
  ColorThreshKnob* red;
  ResetColorKnob* reset;
};

TEST(ColorThresholdBars, APointerInsideABandSelectsTheSplitAtItsTop) {
  BarWindow w;  // default switches: gray (always) and blue
  // Gray is raised from its default of -70 so that there is room below its handle to point at.
  w.SetParam(LoudnessColorThresholdGray, -50);
  // Window y grows downwards: this is 13.6 points below the handle, and the next probe is 3.4
  // points above it.
  w.Over(50, w.HandleY(0) + 0.04f * 340);
  EXPECT_EQ(w.bar->SelectedSplit(), 0) << "below gray";
  w.Over(50, w.HandleY(0) - 0.01f * 340);
  EXPECT_EQ(w.bar->SelectedSplit(), 0) << "within the tolerance above gray";
  EXPECT_EQ(w.gui().GetCursorType(), kCursorSizeNS);
  w.Over(50, w.HandleY(2) + 20);
  EXPECT_EQ(w.bar->SelectedSplit(), 2) << "the band below blue (purple is off)";
  w.Over(50, w.HandleY(2) - 20);
  EXPECT_EQ(w.bar->SelectedSplit(), -1) << "above the last enabled split";
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
  // The previous move cleared the selection, so the pointer has to return before the handle can
  // grow from 2 to 4.
  w.Over(50, w.HandleY(2) + 20);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.bar->Handle(2).GetValue(), 4.0) << "the selected handle grows";
  EXPECT_DOUBLE_EQ(w.bar->Handle(0).GetValue(), 2.0);
}

TEST(ColorThresholdBars, DraggingStopsAtTheNextEnabledSplit) {
  {
    BarWindow w;
    // Two points below the handle lies in the band that blue tops, so the press picks blue.
    const float y = w.HandleY(2) + 2;
    // 34 of 340 points is 0.1 of the bar, and the bar spans 60 LU: -23 + 6 = -17.
    knobtest::Drag(w, 50, y, -34, 2);  // a tenth of the bar: 6 LU
    EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -17);
    // The handle has moved, so its y is read again. 400 points are worth about 70 LU, far past the
    // maximum from -17.
    knobtest::Drag(w, 50, w.HandleY(2) + 2, -400, 10);
    EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), 30) << "only the parameter maximum limits it";
  }
  {
    BarWindow w;
    w.SetParam(LoudnessColorGreenEnabled, 1);  // green at -20
    knobtest::Drag(w, 50, w.HandleY(2) + 2, -400, 10);
    EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -20) << "exactly at green, never above";
    // Blue and green now share one position; pressing just below it still picks blue, the lower
    // split.
    knobtest::Drag(w, 50, w.HandleY(2) + 2, 400, 10);
    EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -70) << "down to gray";
  }
}

TEST(ColorThresholdBars, CtrlDuringADragNeverJumpsAndMovesAtAQuarter) {
  BarWindow w;
  const float y0 = w.HandleY(2) + 2;
  w.gui().OnMouseDown(50, y0, MouseMod(true));
  w.gui().OnMouseDrag(50, y0 - 34, MouseMod(true));
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -17);
  // Applying the quarter gearing to the whole travel since the press would give 35 / 340 x 60 / 4,
  // about 1.5 LU, and drop the value back to about -21.5. The value reached so far has to be kept
  // when the modifier changes.
  w.gui().OnMouseDrag(50, y0 - 35, MouseMod(true, false, false, true));  // Ctrl pressed
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -17) << "no jump";
  // 68 / 340 x 60 is 12 LU, a quarter of it 3, added to -17.
  w.gui().OnMouseDrag(50, y0 - 35 - 68, MouseMod(true, false, false, true));  // 0.2 of the bar
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -14) << "a quarter: 3 LU";
  // The same rule in the other direction: full gearing over all 104 points would leap to about
  // -4.6.
  w.gui().OnMouseDrag(50, y0 - 35 - 69, MouseMod(true));  // Ctrl released
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -14);
  w.gui().OnMouseUp(50, y0 - 104, MouseMod(true));
}

TEST(ColorThresholdBars, ResetsAndZoneSwitches) {
  BarWindow w;
  w.SetParam(LoudnessColorThresholdBlue, -10);
  w.SetParam(LoudnessColorThresholdGray, -40);
  w.gui().OnMouseDblClick(50, w.HandleY(2) + 10, MouseMod(true));
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -23) << "only the split at the top of the band";
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdGray), -40);
  // Near the bottom of the bar the pointer is below gray's handle, so gray is the split reset, on
  // the press and without a release.
  w.gui().OnMouseDown(50, 345, MouseMod(false, true));  // right click acts as a double-click
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdGray), -70);

  knobtest::SettingsFileWatch file(w.h.plug);
  w.SetParam(LoudnessColorThresholdBlue, 0);
  // Orange is switched off here, which shows that the reset button also covers splits whose zones
  // are off.
  w.SetParam(LoudnessColorThresholdOrange, 20);
  w.Click(90, 340);
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -23) << "R resets all six";
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdOrange), -14);
  EXPECT_EQ(file.Rewrites(), 0) << "and keeps nothing";

  // A zone switched on with its split out of order: the splits are put back in order from the
  // bottom up, each bounded by its enabled neighbours (blue comes down to green).
  w.SetParam(LoudnessColorThresholdGreen, -30);
  w.SetParam(LoudnessColorGreenEnabled, 1);
  // Called directly because no frame runs after the parameters are set. Blue stands at -23, above
  // green's -30, and has to give way.
  w.bar->UpdateFromParams();
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -30);
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdGreen), -30);
}

TEST(ColorThresholdBars, ThresholdKnobs) {
  BarWindow w;
  w.SetParam(RelativeScale, 1);
  w.SetParam(LoudnessTarget, -23);
  w.SetParam(LoudnessColorThresholdBlue, -20);
  // Shown relative to the target: -20 - (-23) = 3. The entry below goes the other way: 5 + (-23) =
  // -18.
  EXPECT_EQ(w.blue->ValueText(), "3");
  w.gui().OnMouseDblClick(160, 115, MouseMod(true));
  EXPECT_EQ(w.gui().GetTextEntryText(), "3");
  w.gui().SetTextEntryText("5");
  w.gui().CommitTextEntry();
  w.gui().Tick();
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -18) << "typed relative to the target";
  // A knob edit keeps the order: blue cannot pass an enabled green.
  w.SetParam(LoudnessColorGreenEnabled, 1);
  w.SetParam(LoudnessColorThresholdGreen, -15);
  w.gui().OnMouseWheel(160, 115, MouseMod(), 10.0f);
  EXPECT_DOUBLE_EQ(w.V(LoudnessColorThresholdBlue), -15);
  // An off zone passes clicks through and turns gray.
  w.SetParam(LoudnessColorGreenEnabled, 0);
  // The hit test follows the switch at once, while the colour needs the frames run below to fade
  // to gray, whose red channel is 81.
  EXPECT_FALSE(w.green->IsHit(160, 75));
  EXPECT_FALSE(w.red->IsHit(160, 35)) << "no split: never hit";
  EXPECT_TRUE(w.blue->IsHit(160, 115));
  w.RepaintAll();
  w.RunMs(400);
  EXPECT_EQ(w.green->CurrentColor().R, 81);
  // The graph-fill contrast brightens every channel.
  w.SetParam(GraphFillContrast, 30);
  // Each channel gains 76, which matches 30 percent of 255 cut to a whole number; blue would reach
  // 279 and stops at 255.
  const Color c = GraphFillAdjusted(&w.h.plug, Color(255, 120, 152, 203));
  EXPECT_EQ(c.R, 196);
  EXPECT_EQ(c.G, 228);
  EXPECT_EQ(c.B, 255);
}

// The follow switch takes the place of the -1 passed for the loudness knobs. While it is on, the
// knob shows its own value unshifted even with RelativeScale set, refuses hits, and fades halfway
// to gray: red goes from 191 to 136.
TEST(ColorThresholdBars, DynamicsKnobsFollowingTheTargetAreHalfGrayAndIgnoreTheMouse) {
  Window w(1.0f, 300, 200);
  PLRColorKnob* bar = w.Attach(new PLRColorKnob(&w.h.plug, Rect(10, 10, 70, 190)));
  ColorThreshKnob* knob = w.Attach(new ColorThreshKnob(&w.h.plug, bar, Rect(100, 50, 220, 80), Color(255, 191, 86, 73),
                                                       "RED", PlrColorThresholdRed, PlrColorRedEnabled,
                                                       PlrColorsFollowDrTarget, 48, false));
  w.SetParam(PlrColorsFollowDrTarget, 1);
  w.SetParam(RelativeScale, 1);
  w.SetParam(PlrColorThresholdRed, 8.25);
  EXPECT_EQ(knob->ValueText(), "8.3") << "plain values";
  EXPECT_FALSE(knob->IsHit(160, 65));
  w.RepaintAll();
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(knob->AutomaticFade().GetValue(), 0.5);
  const Color c = knob->CurrentColor();
  EXPECT_EQ(c.R, (191 - 81) / 2 + 81);
}

TEST(ColorThresholdBars, Renders) {
  for (float s : {1.0f, 2.0f}) {
    BarWindow w(s);
    w.SetParam(LoudnessColorGreenEnabled, 1);
    w.SetParam(LoudnessColorYellowEnabled, 1);
    // Raising gray makes its band tall enough for the probe at y 330 to land in it.
    w.SetParam(LoudnessColorThresholdGray, -50);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("color-bar" + suffix);
    // Band colours at 0.7 over (26, 28, 32): gray at the bottom, green between blue and yellow.
    const uint32_t grayBand = w.Rgb(50, 330);
    EXPECT_LT(ctltest::RgbDistance(grayBand, ctltest::Argb(static_cast<int>(81 * 0.7 + 26 * 0.3), static_cast<int>(94 * 0.7 + 28 * 0.3), static_cast<int>(96 * 0.7 + 32 * 0.3)) & 0xFFFFFF), 6) << suffix;
    // Green at -20 and blue at -23 are about 17 points apart, so the midpoint is some 8 points
    // from either handle.
    const float greenY = (w.HandleY(3) + w.HandleY(2)) / 2;
    EXPECT_LT(ctltest::RgbDistance(w.Rgb(50, greenY), ctltest::Argb(static_cast<int>(128 * 0.7 + 26 * 0.3), static_cast<int>(220 * 0.7 + 28 * 0.3), static_cast<int>(126 * 0.7 + 32 * 0.3)) & 0xFFFFFF), 6);
    EXPECT_EQ(w.Rgb(21, 11), 0x616D74u) << "the corner takes the page colour";
    // Compared at scale 1 only: the comparison returns 1 when the sizes differ, so one reference
    // image cannot serve both scales.
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "color-bar"), 0.01); }
  }
}

}  // namespace
