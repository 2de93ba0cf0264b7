// Transport and tracking controls: the toggles write their parameter through the GUI, a second
// click reverses the morph from where it is, the direction arrow grays in TIME CODE and SYSTEM
// TIME modes and points left in TIME CODE mode, SYNC fills the export range, and renders.
#include <gtest/gtest.h>

#include <algorithm>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/TimeCodeControl.h"
#include "meter/gui/controls/TransportControls.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// Buttons are reached by fixed window coordinates, so these rectangles and the click points in the
// tests belong together. A click at (105, 25) hits play, (22, 25) tracking, (62, 25) syncPaused,
// (150, 22) invert and (250, 75) sync.
struct TransportWindow : Window {
  explicit TransportWindow(float s = 1.0f) : Window(s, 300, 100) {
    Attach(new ctltest::FillControl(Rect(0, 0, 300, 100), Color(255, 40, 44, 52)));
    tracking = Attach(new TrackingSwitch(&h.plug, Rect(10, 10, 35, 40)));
    syncPaused = Attach(new TrackingSyncPausedSwitch(&h.plug, Rect(50, 20, 75, 30)));
    play = Attach(new PlayPauseSwitch(&h.plug, Rect(90, 10, 120, 40)));
    invert = Attach(new InvertTimeCodeButton(&h.plug, Rect(140, 15, 160, 30)));
    start = Attach(new TimeCodeControl(&h.plug, Rect(10, 50, 100, 70), ExportStartTimeCode));
    end = Attach(new TimeCodeControl(&h.plug, Rect(110, 50, 200, 70), ExportEndTimeCode));
    // The sync button is given the two time code controls, so both have to exist before it is
    // built.
    sync = Attach(new SyncTimeCode(&h.plug, Rect(210, 60, 295, 90), start, end));
    // Hands the current value of the four toggle parameters to the controls in normalized form, so
    // the tests start with controls and parameters in agreement.
    for (int index : {GraphFollowsInput, SyncPlayheadWhenPaused, MeasurementRunning, InvertTimeCount})
      h.gui->SetControlsFromPlug(index, h.plug.GetParam(index)->GetNormalized(), true);
  }
  // Returns the plain parameter value, not the normalized one, so seconds and mode numbers can be
  // compared directly.
  double V(int i) { return h.plug.GetParam(i)->Value(); }
  TrackingSwitch* tracking;
  TrackingSyncPausedSwitch* syncPaused;
  PlayPauseSwitch* play;
  InvertTimeCodeButton* invert;
  TimeCodeControl* start;
  TimeCodeControl* end;
  SyncTimeCode* sync;
};

TEST(TransportControls, TogglesWriteAtOnceAndReverseTheMorph) {
  TransportWindow w;
  w.RepaintAll();
  const double before = w.V(MeasurementRunning);
  // Emptied just before the click, so an entry found below can only come from the click or what
  // followed it.
  w.h.plug.log.clear();
  w.Click(105, 25);
  EXPECT_NE(w.V(MeasurementRunning), before);
  EXPECT_NE(std::find(w.h.plug.log.begin(), w.h.plug.log.end(), "fromgui:56"), w.h.plug.log.end());
  w.RepaintAll();
  w.RunMs(100);
  // Read right before the second click. One frame later the value must still be within 0.15 of it;
  // a morph that jumped to the far end before turning back would miss that.
  const double mid = w.play->StateNode().GetValue();
  w.Click(105, 25);
  EXPECT_EQ(w.V(MeasurementRunning), before);
  w.RepaintAll();
  w.Frame();
  EXPECT_NEAR(w.play->StateNode().GetValue(), mid, 0.15) << "reverses from where it is";
  for (float x : {22.0f, 62.0f}) w.Click(x, 25);
  // The fixture only reads this parameter, so it still holds its default before the click, and one
  // flip of a 0/1 value gives 1 minus the default.
  EXPECT_EQ(w.V(GraphFollowsInput), 1 - w.h.plug.GetParam(GraphFollowsInput)->GetDefault());
}

TEST(TransportControls, DirectionArrowFollowsTheMode) {
  TransportWindow w;
  w.SetParam(HistogramMode, 1);  // TIME CODE
  // InvertTimeCount stays 0 until the last click. The arrow ends at 0.0 in mode 1 and at 1.0 in
  // mode 0 with that same value, which shows that the mode alone turns it here.
  w.SetParam(InvertTimeCount, 0);
  w.Frame();
  EXPECT_TRUE(w.invert->IsGrayed());
  const double before = w.V(InvertTimeCount);
  w.Click(150, 22);
  EXPECT_EQ(w.V(InvertTimeCount), before) << "grayed: no clicks";
  w.RepaintAll();
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.invert->Direction().GetValue(), 0.0) << "points left in TIME CODE mode";
  w.SetParam(HistogramMode, 2);
  w.Frame();
  EXPECT_TRUE(w.invert->IsGrayed());
  w.SetParam(HistogramMode, 0);
  w.Frame();
  EXPECT_FALSE(w.invert->IsGrayed());
  w.RepaintAll();
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.invert->Direction().GetValue(), 1.0) << "forward count";
  // The same point that was ignored while grayed now flips the parameter from 0 to 1.
  w.Click(150, 22);
  EXPECT_EQ(w.V(InvertTimeCount), 1.0);
}

TEST(TransportControls, SyncFillsTheExportRange) {
  TransportWindow w;
  // Start and end begin at nonzero values, so the zeros expected after the first click prove that
  // both were written.
  w.SetParam(ExportStartTimeCode, 5);
  w.SetParam(ExportEndTimeCode, 7);
  w.SetParam(ElapsedSeconds, 0);
  w.RepaintAll();
  w.Click(250, 75);
  EXPECT_EQ(w.V(ExportStartTimeCode), 0.0);
  EXPECT_EQ(w.V(ExportEndTimeCode), 0.0) << "before anything was measured";
  w.SetParam(ElapsedSeconds, 123.5);
  w.Click(250, 75);
  EXPECT_NEAR(w.V(ExportEndTimeCode), 123.5, 1e-6);
  // Read straight after the second click with no frame in between, so the spin has had no time to
  // get far.
  EXPECT_LT(w.sync->Spin().GetValue(), 0.5) << "the icon turns from 0";
}

TEST(TransportControls, Renders) {
  for (float s : {1.0f, 2.0f}) {
    TransportWindow w(s);
    w.SetParam(GraphFollowsInput, 1);
    w.gui().SetControlsFromPlug(GraphFollowsInput, 1, true);
    w.RepaintAll();
    w.RunMs(700);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("transport" + suffix);
    EXPECT_EQ(w.tracking->IconColor().R, 229) << "orange while tracking";
    // The distance must be 0, so the sampled point has to lie in a flat part of the icon, away
    // from blended edges. Nothing here sets MeasurementRunning; the blue relies on the value it
    // has in a new window.
    EXPECT_EQ(ctltest::RgbDistance(w.Rgb(96, 25), 0x6594F5), 0) << "blue while measuring" << suffix;
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "transport"), 0.01); }
  }
}

}  // namespace
