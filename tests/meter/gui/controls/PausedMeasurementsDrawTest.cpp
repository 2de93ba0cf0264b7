// The paused overlay and the incoming-audio warning: when each shows, what the buttons do, that
// only the buttons take clicks, the detection rules (dismissed, CONTINUOUS, host playing, hosts
// without transport positions, silence), and renders.
#include <gtest/gtest.h>

#include <vector>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/controls/PausedMeasurementsDraw.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// Feeds constant-level audio blocks to the paused overlay and checks its detection flag, its
// smoothed level, its buttons and its pixels. Block calls DetectIncomingAudio directly, and the
// frames run between blocks let the smoothed level rise until the warning shows. A logging control
// lies under the whole overlay and records the clicks that the overlay lets through. The defaults
// set here (stereo, HistogramMode 0) are those under which a loud block counts as incoming audio,
// so each test changes just the condition it is about.
struct OverlayWindow : Window {
  explicit OverlayWindow(float s = 1.0f) : Window(s, 600, 405) {
    Attach(new ctltest::FillControl(Rect(0, 0, 600, 405), Color(255, 40, 44, 52)));
    below = h.Add("histogram", Rect(0, 0, 600, 405));
    overlay = Attach(new PausedMeasurementsDraw(&h.plug, Rect(0, 0, 600, 405)));
    h.plug.SetChannelBufferCounts(2, 2);
    SetParam(ChannelLayout, kChannelLayoutStereo);
    SetParam(HistogramMode, 0);
    left.assign(512, 0.0);
    right.assign(512, 0.0);
  }
  double V(int i) { return h.plug.GetParam(i)->Value(); }
  void Block(double level, bool playing = false, bool positions = true) {
    std::fill(left.begin(), left.end(), level);
    std::fill(right.begin(), right.end(), level);
    double* in[2] = {left.data(), right.data()};
    HostTimeInfo t;
    t.transportIsRunning = playing ? 1 : 0;
    // Without positions samplePos keeps the default of HostTimeInfo, which stands for a host that
    // reports no transport position.
    if (positions) t.samplePos = 0;
    overlay->DetectIncomingAudio(t, in, 512);
  }
  vtrtest::LogControl* below;
  PausedMeasurementsDraw* overlay;
  std::vector<double> left, right;
};

TEST(PausedMeasurementsDraw, PausedOverlayResumesAndLetsTheHistogramBeUsed) {
  OverlayWindow w;
  w.SetParam(MeasurementRunning, 0);
  // Gives the overlay time to fade in before its state and box are read.
  w.RunMs(400);
  w.RepaintAll();
  EXPECT_FALSE(w.overlay->IsHidden());
  const Rect b = w.overlay->ResumeBox();
  EXPECT_EQ(b.W(), 90.0f);
  w.h.log.clear();
  w.Click(50, 50);  // beside the button: the histogram below takes it
  EXPECT_NE(std::find(w.h.log.begin(), w.h.log.end(), "down:histogram"), w.h.log.end());
  // The middle of the 600 x 405 window, which lies on the RESUME button.
  w.Over(300, 202);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.overlay->OverlayHover().GetValue(), 1.0) << "RESUME shows";
  w.Click(300, 202);
  EXPECT_EQ(w.V(MeasurementRunning), 1.0);
  w.RunMs(400);
  EXPECT_TRUE(w.overlay->IsHidden()) << "hidden once both fades are out";
}

TEST(PausedMeasurementsDraw, DetectionRules) {
  OverlayWindow w;
  // The baseline: a level of 0.1 with a stopped host is detected, so each 0 below is due to the
  // one condition changed before it.
  w.Block(0.1);
  EXPECT_EQ(w.overlay->IncomingAudio(), 1);
  w.Block(0.0005);
  EXPECT_EQ(w.overlay->IncomingAudio(), 0) << "below 0.001";
  w.Block(0.1, true);
  EXPECT_EQ(w.overlay->IncomingAudio(), 0) << "the host plays";
  w.SetParam(HistogramMode, 3);
  w.Block(0.1);
  EXPECT_EQ(w.overlay->IncomingAudio(), 0) << "CONTINUOUS";
  // Back to 0 first; otherwise CONTINUOUS alone would explain the next result and the dismissal
  // would go untested.
  w.SetParam(HistogramMode, 0);
  w.SetParam(SpareParam208, 1);
  w.Block(0.1);
  EXPECT_EQ(w.overlay->IncomingAudio(), 0) << "dismissed";
  // A fresh window, because the first one is already dismissed and would report 0 whatever the
  // host says.
  OverlayWindow none;
  none.Block(0.1, true, false);
  EXPECT_EQ(none.overlay->IncomingAudio(), 1) << "no transport positions: the playing flag is not trusted";
}

TEST(PausedMeasurementsDraw, WarningAppearsAfterSmoothingAndItsButtonsWork) {
  for (bool viaSwitch : {false, true}) {
    OverlayWindow w;
    int ticks = 0;
    // The limit of 2000 ends the loop if the level never passes 0.5; the check on the tick count
    // then fails instead of the test hanging.
    while (w.overlay->Smoothed() <= 0.5 && ticks < 2000) {
      w.Block(0.1);
      w.Frame(16);
      ++ticks;
    }
    EXPECT_NEAR(ticks, 500, 5) << "about 500 ticks";
    w.RunMs(400);
    w.RepaintAll();
    EXPECT_FALSE(w.overlay->IsHidden());
    w.WritePng(viaSwitch ? "paused-warning@1x" : "paused-warning-dismiss@1x");
    // The click point is derived from the box the overlay reports, so the test does not depend on
    // where the buttons are placed.
    const Rect b = viaSwitch ? w.overlay->SwitchBox() : w.overlay->DismissBox();
    w.Click((b.L + b.R) / 2, (b.T + b.B) / 2);
    // Both buttons dismiss the warning and reset the smoothed level; the switch button also sets
    // HistogramMode to 3.
    EXPECT_EQ(w.V(SpareParam208), 1.0);
    EXPECT_EQ(w.overlay->Smoothed(), 0.0);
    EXPECT_EQ(w.V(HistogramMode), viaSwitch ? 3.0 : 0.0);
    w.Block(0.1);
    EXPECT_EQ(w.overlay->IncomingAudio(), 0) << "never returns";
  }
}

TEST(PausedMeasurementsDraw, Renders) {
  for (float s : {1.0f, 2.0f}) {
    OverlayWindow w(s);
    w.SetParam(MeasurementRunning, 0);
    w.RunMs(400);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("paused" + suffix);
    bool white = false;
    // Scans the row in half-unit steps for one near-white pixel, since a single fixed point could
    // fall between two letters.
    for (float x = 270; x < 330; x += 0.5f) white |= ctltest::RgbDistance(w.Rgb(x, 202), 0xFAFAFA) < 30;
    EXPECT_TRUE(white) << "the PAUSED label" << suffix;
  }
}

}  // namespace
