// The check boxes: flipping with the 0.5 threshold, where each kind keeps its state (global
// settings, the "Settings" store that wins over the parameter), the GPU switch's back end and its
// one-time error report, the tooltips switch's full redraw, the tick timing, and renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// The message sink is a plain function pointer that carries no state, so the messages go into a
// global. A test that counts them clears it first.
std::vector<std::string> gMessages;
void Collect(const char* caption, const char* text) { gMessages.push_back(std::string(caption) + ": " + text); }

bool Logged(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// The backdrop colour 97, 109, 116 is 0x616D74, the value the render test expects to see through
// an unchecked box.
struct BoxWindow : Window {
  explicit BoxWindow(float s = 1.0f) : Window(s, 200, 60) {
    Attach(new ctltest::FillControl(Rect(0, 0, 200, 60), Color(255, 97, 109, 116)));
  }
  double V(int index) { return h.plug.GetParam(index)->Value(); }
};

TEST(ParameterCheckboxes, AClickFlipsAtHalfAndIsAGuiEditKeptGlobally) {
  BoxWindow w;
  auto* box = w.Attach(new ParameterCheckbox(&w.h.plug, Rect(20, 20, 40, 40), LoudnessTargetAccent));
  // The watch deletes the settings file when it is built, so the first click has to create it
  // again, and that counts as one rewrite.
  knobtest::SettingsFileWatch file(w.h.plug);
  w.h.plug.GetParam(LoudnessTargetAccent)->Set(0.7);  // the parameter's shape keeps it
  // Read back because the parameter may round 0.7 when it is set. Whether it holds 0.7 or 1, it is
  // at or above 0.5, so the first click gives 0 and the second gives 1, not the 0.7 it started
  // from.
  const double before = w.V(LoudnessTargetAccent);
  w.Click(30, 30);
  EXPECT_EQ(w.V(LoudnessTargetAccent), before >= 0.5 ? 0.0 : 1.0);
  EXPECT_TRUE(Logged(w.h.plug.log, "fromgui:" + std::to_string(LoudnessTargetAccent))) << "host informed";
  EXPECT_EQ(file.Rewrites(), 1);
  double kept = -1;
  ASSERT_TRUE(file.Kept(w.h.plug, LoudnessTargetAccent, kept));
  EXPECT_EQ(kept, w.V(LoudnessTargetAccent));
  w.Click(30, 30);
  EXPECT_EQ(w.V(LoudnessTargetAccent), before >= 0.5 ? 1.0 : 0.0);
  w.Over(30, 30);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);
  EXPECT_EQ(box->Hover().GetDirection(), 0);
  w.Leave();
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
}

TEST(ParameterCheckboxes, TheStoreWinsOverThePresetAndTheHost) {
  BoxWindow w;
  UserSettingsStore store(ProductStoreLocation());
  // The store is filled before the box is built, so the box finds a definite value there that
  // differs from the 1 written to the parameter below.
  store.Store().SetBool("Plugin Dark Theme", false, kUserSettingsSection);
  auto* box = w.Attach(new ParameterCheckboxGlobal(&w.h.plug, &store, Rect(20, 20, 40, 40), DarkTheme, "Plugin Dark Theme"));
  knobtest::SettingsFileWatch file(w.h.plug);
  w.SetParam(DarkTheme, 1);  // a preset or the host
  box->SyncFromStore();      // what the core does on every change of the parameter
  EXPECT_EQ(w.V(DarkTheme), 0.0);
  // Setting the parameter may have left entries of its own, so the log is emptied to hold just
  // what the click causes.
  w.h.plug.log.clear();
  w.Click(30, 30);
  EXPECT_EQ(w.V(DarkTheme), 1.0);
  EXPECT_TRUE(store.Store().GetBool("Plugin Dark Theme", false, kUserSettingsSection));
  EXPECT_FALSE(Logged(w.h.plug.log, "fromgui:" + std::to_string(DarkTheme))) << "host not involved";
  EXPECT_EQ(file.Rewrites(), 0) << "nor the global settings";
  // The same conflict the other way round: the click left true in the store, so a parameter set to
  // 0 is pulled back to 1. A sync that merely forced the box off would pass the first half and
  // fail here.
  w.SetParam(DarkTheme, 0);
  box->SyncFromStore();
  EXPECT_EQ(w.V(DarkTheme), 1.0);
}

TEST(ParameterCheckboxes, GpuSwitchChoosesTheBackEndAndReportsAFailedStartOnce) {
  // The sink is shared by the whole process, so the previous one is put back at the end. The inner
  // block destroys the window and the store before that, which keeps messages from their teardown
  // in gMessages too.
  const MessageBoxSink previous = SetMessageBoxSink(&Collect);
  gMessages.clear();
  {
    BoxWindow w;
    UserSettingsStore store(ProductStoreLocation());
    auto* gpu = w.Attach(new GUIHardwareAccerelation(&store, &w.h.plug, nullptr, Rect(20, 20, 40, 40)));
    gpu->OnInit();
    EXPECT_EQ(w.gui().GetRenderTarget()->GetRenderMode(), kRenderModeGPU) << "no key: GPU";
    // OnInit chooses the render mode from the store, and SyncFromStore carries the stored choice
    // over to the parameter that the box shows.
    gpu->SyncFromStore();
    EXPECT_EQ(w.V(GpuRendering), 1.0) << "and shown on";
    gpu->OnPaint(true);
    EXPECT_TRUE(gMessages.empty());
    // The argument tells whether drawing worked. The first failure reports, stores false and
    // clears the parameter; the second must stay silent. The report count belongs to the class,
    // not to this box, so an earlier failure in the same process would leave no message to find
    // here.
    gpu->OnPaint(false);  // the window's drawing could not be made
    gpu->OnPaint(false);
    ASSERT_EQ(gMessages.size(), 1u) << "once per process";
    EXPECT_EQ(gMessages[0], "Error: An error has occurred while initializing GPU accelerated graphics. Please reload the meter to reset the graphics to software rendering mode.");
    // The default passed is the opposite of the expected value, so a missing key would fail the
    // check. The read after the click below uses false as its default for the same reason.
    EXPECT_FALSE(store.Store().GetBool(GUIHardwareAccerelation::kKey, true, kUserSettingsSection));
    EXPECT_EQ(w.V(GpuRendering), 0.0);
    EXPECT_EQ(GUIHardwareAccerelation::ReportedGpuErrors(), 1);
    gpu->OnInit();
    EXPECT_EQ(w.gui().GetRenderTarget()->GetRenderMode(), kRenderModeImage) << "the next start draws in software";
    // A click writes the opposite and asks for a reload.
    w.Click(30, 30);
    EXPECT_TRUE(store.Store().GetBool(GUIHardwareAccerelation::kKey, false, kUserSettingsSection));
    EXPECT_EQ(w.V(GpuRendering), 1.0);
    ASSERT_EQ(gMessages.size(), 2u);
    EXPECT_EQ(gMessages[1], "Info: Please reload the meter to initialize the new graphics backend.");
    w.gui().GetRenderTarget()->SetRenderMode(kRenderModeImage);
  }
  SetMessageBoxSink(previous);
}

TEST(ParameterCheckboxes, TooltipsSwitchRedrawsTheWindowWithoutTellingTheHost) {
  BoxWindow w;
  auto* other = w.Attach(new ctltest::FillControl(Rect(100, 10, 150, 50), Color(255, 0, 0, 0)));
  w.Attach(new TooltipsParameterCheckbox(&w.h.plug, Rect(20, 20, 40, 40)));
  // Repainting clears the dirty flags. The other control does not overlap the box, so it can
  // become dirty again just through a redraw of the whole window.
  w.RepaintAll();
  ASSERT_FALSE(other->IsDirty());
  const double before = w.V(EnableTooltips);
  w.h.plug.log.clear();
  w.Click(30, 30);
  EXPECT_NE(w.V(EnableTooltips), before);
  EXPECT_TRUE(other->IsDirty()) << "every control redraws";
  EXPECT_FALSE(Logged(w.h.plug.log, "changed:" + std::to_string(EnableTooltips)));
  EXPECT_FALSE(Logged(w.h.plug.log, "fromgui:" + std::to_string(EnableTooltips)));
}

TEST(ParameterCheckboxes, TickTimingAndRenders) {
  for (float s : {1.0f, 2.0f}) {
    BoxWindow w(s);
    auto* off = w.Attach(new ParameterCheckbox(&w.h.plug, Rect(20, 20, 40, 40), LoudnessFillGraph));
    auto* on = w.Attach(new ParameterCheckbox(&w.h.plug, Rect(60, 20, 80, 40), TruePeakFillGraph));
    w.SetParam(LoudnessFillGraph, 0);
    w.SetParam(TruePeakFillGraph, 1);
    w.RepaintAll();
    w.RunMs(72);
    // 72 of 150 ms is 0.48 of the way, hence the tolerance around one half. The next 120 ms bring
    // the total to 192, past the end.
    EXPECT_NEAR(on->Tick().GetValue(), 0.5, 0.08) << "the short leg takes the first half";
    w.RunMs(120);
    EXPECT_DOUBLE_EQ(on->Tick().GetValue(), 1.0) << "0.15 s in all";
    EXPECT_DOUBLE_EQ(off->Tick().GetValue(), 0.0);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("checkboxes" + suffix);
    EXPECT_EQ(ctltest::RgbDistance(w.Rgb(64, 36), 0x6594F5), 0) << "the on box is solid blue";
    // The centre of the unchecked box shows the window's backdrop unchanged, so its inside is not
    // filled.
    EXPECT_EQ(w.Rgb(30, 30), 0x616D74u) << "the off box is a frame";
    // x = 22.3 is just inside the left edge at 20. The frame line may cover that pixel in part,
    // depending on the scale, so the colour is compared by distance and not exactly.
    EXPECT_LT(ctltest::RgbDistance(w.Rgb(22.3f, 30), 0xFAFAFA), 40) << "its near-white edge";
    EXPECT_EQ(off->BoxColor().R, 250);
    // 101 is 0x65, the red part of the blue 0x6594F5, and 250 above is 0xFA, that of the
    // near-white frame.
    EXPECT_EQ(on->BoxColor().R, 101);
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "checkboxes"), 0.01); }
  }
}

}  // namespace
