// The action buttons: the click function and ripple, the window-size reset (ignored before the
// first draw), and the update-all-presets strip: offered only with a panel open and a preset
// file present, updating the presets on a click, marking the change done after six seconds,
// and passing clicks through once faded out.
#include <gtest/gtest.h>

#include <filesystem>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/Buttons.h"
#include "meter/presets/GlobalSettings.h"
#include "tests/meter/gui/controls/KnobTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// The lambda counts a call only when the control reports ShowChangelog as its parameter, so a
// count proves both that the function ran and that it was handed this button.
TEST(Buttons, GenericButtonRunsItsFunctionAndRipples) {
  Window w(1.0f, 300, 100);
  int clicks = 0;
  auto* b = w.Attach(new ButtonGeneric(&w.h.plug, Rect(50, 30, 210, 55), ShowChangelog, "CHANGELOG",
                                       [&](IControl& c) { clicks += c.ParamIdx() == ShowChangelog; }, 12, true));
  w.RepaintAll();
  w.Click(100, 40);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->RippleSize().GetDirection(), 0);
  // No further press is sent first, so the second count comes from the double-click handler alone.
  w.gui().OnMouseDblClick(100, 40, MouseMod(true));
  EXPECT_EQ(clicks, 2) << "a double click is a second click";
  w.Over(100, 40);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);
  auto* empty = w.Attach(new ButtonGeneric(&w.h.plug, Rect(220, 30, 290, 55), -1, "X", nullptr));
  w.Click(250, 40);  // no function: only the ripple
  EXPECT_EQ(empty->RippleSize().GetDirection(), 0);
  w.RepaintAll();
  w.WritePng("button-generic@1x");
  EXPECT_EQ(w.Rgb(60, 50), 0x6594F5u) << "the filled style is blue";
}

TEST(Buttons, ResetWindowSizeIgnoresClicksBeforeItWasDrawn) {
  Window w(1.0f, 300, 100);
  auto* reset = w.Attach(new ResetWindowSize(&w.h.plug, Rect(100, 30, 220, 70)));
  // The press goes straight to the control and is repeated unchanged below. The repaint in between
  // is what turns it from ignored to accepted; a direction of 0 stands for a started ripple.
  reset->OnMouseDown(150, 50, MouseMod(true));
  EXPECT_NE(reset->RippleSize().GetDirection(), 0) << "nothing happened";
  w.RepaintAll();
  reset->OnMouseDown(150, 50, MouseMod(true));
  EXPECT_EQ(reset->RippleSize().GetDirection(), 0);
}

// A strip over two plain fills, with a presets folder emptied on construction and deleted on
// destruction. A test therefore starts without preset files and has to save one before the strip
// can offer anything.
struct StripWindow : Window {
  StripWindow() : Window(1.0f, 400, 120) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 120), Color(255, 97, 109, 116)));
    under = Attach(new ctltest::FillControl(Rect(0, 50, 400, 120), Color(255, 0, 0, 0)));
    strip = Attach(new UpdateAllPresetsControl(&h.plug, Rect(40, 55, 360, 105), SettingsPanelOpen));
    presets = GlobalSettings(h.plug).GetPresetsFolder();
    std::filesystem::remove_all(presets);
    std::filesystem::create_directories(presets);
    RepaintAll();
  }
  ~StripWindow() { std::filesystem::remove_all(presets); }
  // Saving a parameter leaves DefaultSettingsStored at 1; the strip picks that flag up on a later
  // frame.
  void StoreSetting() { GlobalSettings(h.plug).SaveParam(LoudnessTargetAccent); }
  double V(int index) { return h.plug.GetParam(index)->Value(); }
  ctltest::FillControl* under;
  UpdateAllPresetsControl* strip;
  std::string presets;
};

TEST(Buttons, StripOffersOnlyWithAPanelOpenAndAPresetFile) {
  StripWindow w;
  knobtest::SettingsFileWatch settings(w.h.plug);
  w.SetParam(SettingsPanelOpen, 1);
  w.StoreSetting();
  EXPECT_EQ(w.V(DefaultSettingsStored), 1.0);
  w.Frame();
  EXPECT_EQ(w.V(DefaultSettingsStored), 0.0) << "consumed";
  EXPECT_FALSE(w.strip->IsPending()) << "no preset file: nothing shown";
  EXPECT_TRUE(w.strip->IsHidden());

  ASSERT_TRUE(GlobalSettings(w.h.plug).SaveParamsFile("User", w.presets + "/0"));
  // With the panel closed the flag has to survive the frame. Opening the panel, without a second
  // store, is then enough to bring up the strip.
  w.SetParam(SettingsPanelOpen, 0);
  w.StoreSetting();
  w.Frame();
  EXPECT_EQ(w.V(DefaultSettingsStored), 1.0) << "kept for the next panel opened";
  w.SetParam(SettingsPanelOpen, 1);
  w.Frame();
  EXPECT_TRUE(w.strip->IsPending());
  // This runs 117 frames of 6 ms, 702 ms in all, enough for the fade to reach its end value.
  w.RunMs(700);
  EXPECT_DOUBLE_EQ(w.strip->Fade().GetValue(), 1.0);
  EXPECT_FALSE(w.strip->IsHidden());
  w.RepaintAll();
  w.WritePng("update-all-presets@1x");
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(245, 70), 0x474F55u), 1) << "the light box colour (71, 79, 85)";

  // Clicks beside the button do nothing; the timeout marks the change done, presets untouched.
  knobtest::SettingsFileWatch preset(w.presets + "/0", false);
  w.Click(100, 80);
  EXPECT_TRUE(w.strip->IsPending());
  // 6102 ms pass here, so the six seconds are over whether they count from the offer or from the
  // end of the fade-in.
  w.RunMs(6100);
  EXPECT_FALSE(w.strip->IsPending());
  EXPECT_EQ(preset.Rewrites(), 0);
  std::vector<GlobalSettingRecord> records;
  GlobalSettings(w.h.plug).ReadRecords(records);
  for (const GlobalSettingRecord& r : records) EXPECT_EQ(r.state, kGlobalRecordKept);
  // The pending state ends before the strip is gone, so hiding is checked only after time for the
  // fade-out.
  w.RunMs(700);
  EXPECT_TRUE(w.strip->IsHidden()) << "faded out: no longer hit";
}

TEST(Buttons, StripUpdateWritesTheChangeIntoEveryPreset) {
  StripWindow w;
  knobtest::SettingsFileWatch settings(w.h.plug);
  // The preset is saved before the accent changes, so the file holds the old value when the strip
  // is clicked. The watch follows the save, so the one rewrite expected is the strip's.
  ASSERT_TRUE(GlobalSettings(w.h.plug).SaveParamsFile("User", w.presets + "/0"));
  knobtest::SettingsFileWatch preset(w.presets + "/0", false);
  w.SetParam(SettingsPanelOpen, 1);
  w.SetParam(LoudnessTargetAccent, 1);
  w.StoreSetting();
  w.Frame();
  w.RunMs(700);
  w.RepaintAll();
  const Rect b = w.strip->ButtonRect();
  w.Click((b.L + b.R) / 2, (b.T + b.B) / 2);
  EXPECT_FALSE(w.strip->IsPending());
  EXPECT_EQ(preset.Rewrites(), 1) << "the preset file was rewritten";
  w.RunMs(700);
  EXPECT_TRUE(w.strip->IsHidden());
}

}  // namespace
