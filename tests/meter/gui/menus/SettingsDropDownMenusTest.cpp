// The settings menus: their items, the effects of a choice, the histogram mode's host default,
// the image-width factors, the GUI scaling menu and the normalisation folder menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/presets/GlobalSettings.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

// Drives the settings menus on a test plug without opening a list: SelectItem stands for the
// user's choice and UpdateFrame for a GUI tick. The tests then read the effect from the
// parameters, the menu's look and captions, the recorded message box requests and the globally
// kept records. Captions, colours and the scale index are refreshed by UpdateFrame, so a test
// calls it after changing what they depend on.
class SettingsMenusTest : public menutest::ProductFolderTest {
protected:
  template <typename Menu, typename... Args>
  Menu* Make(Args... args) {
    // The GUI owns the new menu, so the returned pointer is valid as long as plug. Args are
    // deduced by value, so each extra argument is copied.
    return static_cast<Menu*>(plug.gui->AttachControl(new Menu(&plug, Rect(0, 0, 280, 30), args...)));
  }
  std::vector<int> Ids(const VantrelDropDownMenu& m) {
    std::vector<int> ids;
    // Group headings sit in the same item vector but cannot be chosen, so their ids would spoil
    // the comparison.
    for (const DropDownMenuItem& item : m.GetItems())
      if (!item.IsGroup()) ids.push_back(item.Id);
    return ids;
  }
  std::vector<GlobalSettingRecord> Records() {
    // A new GlobalSettings for each call, so nothing held by an earlier reader can hide a later
    // choice.
    std::vector<GlobalSettingRecord> r;
    GlobalSettings(plug).ReadRecords(r);
    return r;
  }
  MenuTestPlug plug;
};

// Every control of the GUI clean.
void ClearAll(IGraphics& gui) {
  for (int i = 0; i < gui.GetControlCount(); ++i) gui.GetControl(i)->ClearDirty();
}

}  // namespace

TEST_F(SettingsMenusTest, ItemListsAndLooks) {
  auto* peak = Make<AutoResizePeakMeterDropDown>();
  std::vector<int> expected = {0};
  for (int i = 1; i <= 16; ++i) expected.push_back(i);
  // The list jumps from 16 to 24 channels, so ids 17 to 23 must not appear.
  expected.push_back(24);
  EXPECT_EQ(Ids(*peak), expected);
  EXPECT_EQ(peak->FindItem(1)->Label, "1 CHANNEL");
  EXPECT_EQ(peak->FindItem(24)->Label, "24 CHANNELS");
  EXPECT_EQ(peak->GetItems()[0].Label, "PEAK METER CHANNELS");
  EXPECT_EQ(peak->GetLook().Title, "PEAK METER");
  EXPECT_TRUE(peak->GetLook().ShowTitle);
  EXPECT_EQ(peak->GetLook().NoMatchCaption, "ERROR");
  EXPECT_EQ(peak->GetLook().WidthMode, 0);

  auto* fps = Make<TimeCodeFPSDropDownMenu>();
  EXPECT_EQ(Ids(*fps).size(), 19u);
  EXPECT_EQ(Ids(*fps).back(), 18);
  // Id 2 is left out on purpose of the list. Ids are parameter values, so renumbering 3 to close
  // the gap would change what a stored value selects.
  EXPECT_EQ(Ids(*Make<GraphSamplingTypeDropDownMenu>()), (std::vector<int>{0, 1, 3}));
  auto* bars = Make<LoudnessMeterBarTypeDropDownMenu>();
  EXPECT_EQ(bars->FindItem(1)->ShortLabel, "M, D, S");
  EXPECT_EQ(bars->GetLook().ExtraWidth, 50.0f);
  auto* histogram = Make<HistogramModeDropDownMenu>();
  EXPECT_FALSE(histogram->GetLook().ShowTitle);
  EXPECT_EQ(histogram->GetLook().Placement, 0);
  // The cast makes Args deduce int instead of the enum's type.
  auto* colours = Make<GraphColorsDropDownMenu>(static_cast<int>(TruePeakGraphColors));
  EXPECT_EQ(colours->ParamIdx(), TruePeakGraphColors);
  // The value 2 has no item in this menu, so the caption falls back to NoMatchCaption.
  plug.Set(GraphSamplingType, 2);
  EXPECT_EQ(Make<GraphSamplingTypeDropDownMenu>()->ResolveCaption(), "ERROR");
}

TEST_F(SettingsMenusTest, ChoiceEffects) {
  auto* text = Make<TextSizeDropDownMenu>();
  auto* content = Make<ExportContentDownMenu>();
  auto* other = Make<ExcelTimeIntervalDropDownMenu>();
  // Flags left over from attaching the menus would otherwise pass for an effect of the choice.
  ClearAll(*plug.gui);
  EXPECT_TRUE(content->SelectItem(4));
  EXPECT_FALSE(other->IsDirty()) << "export content redraws only itself";
  EXPECT_EQ(plug.Value(ExportContent), 4);
  ClearAll(*plug.gui);
  EXPECT_TRUE(text->SelectItem(3));
  EXPECT_TRUE(other->IsDirty()) << "text scaling redraws every control";
  // Kept globally unless excluded.
  auto records = Records();
  // Two choices have been made, so there are two records, with the later one, text scaling, in
  // second place.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].parameterIndex, TextScalingIndex);
  EXPECT_TRUE(Make<DialGateDownMenu>()->SelectItem(1));
  EXPECT_EQ(Records().size(), 2u) << "the DIAL gate is never kept globally";
}

TEST_F(SettingsMenusTest, GateChoiceSetsGateParametersBeforeThePush) {
  auto* gate = Make<LoudnessGateDownMenu>();
  std::vector<std::pair<double, double>> seenAtPush;
  // Records what a listener sees at the moment IntegratedGate changes. The two gate parameters
  // must already hold their new values then, or the listener would work with the old gate.
  plug.onChange = [&](int index, int) {
    if (index == IntegratedGate) seenAtPush.emplace_back(plug.Value(GateDisabled), plug.Value(RelativeGateLu));
  };
  // Starts from the opposite value, so the 0 seen at the push can only come from the choice.
  plug.Set(GateDisabled, 1);
  EXPECT_TRUE(gate->SelectItem(1));
  ASSERT_EQ(seenAtPush.size(), 1u);
  // Choice 1 gives gate enabled and -8 LU. Below, choice 0 disables the gate and puts the
  // threshold back to -10, and choice 2 enables it at -10.
  EXPECT_EQ(seenAtPush[0], std::make_pair(0.0, -8.0));
  EXPECT_EQ(plug.Value(GateDisabled), 0);
  EXPECT_EQ(plug.Value(RelativeGateLu), -8);
  EXPECT_EQ(plug.Value(IntegratedGate), 1);
  EXPECT_EQ(plug.Count(GateDisabled, kParamChangeFromGui), 0) << "set directly, no handler";
  EXPECT_TRUE(gate->SelectItem(0));
  EXPECT_EQ(plug.Value(GateDisabled), 1);
  EXPECT_EQ(plug.Value(RelativeGateLu), -10);
  EXPECT_TRUE(gate->SelectItem(2));
  EXPECT_EQ(plug.Value(GateDisabled), 0);
  EXPECT_EQ(plug.Value(RelativeGateLu), -10);
  EXPECT_TRUE(Records().empty());
}

TEST_F(SettingsMenusTest, ReadoutFocusTextsFollowDialReadouts) {
  auto* focus = Make<ReadoutFocusDropDownMenu>();
  focus->UpdateFrame();
  EXPECT_EQ(focus->FindItem(4)->Label, "DYNAMICS (PSR)");
  plug.Set(DialReadouts, 1);
  // This parameter decides item 1: INTEGRATED when it is 1, SHORT TERM when it is 0. DialReadouts
  // stays at 1 for both checks.
  plug.Set(PersistentIntegratedReadout, 1);
  focus->UpdateFrame();
  EXPECT_EQ(focus->FindItem(1)->Label, "INTEGRATED");
  EXPECT_EQ(focus->FindItem(2)->Label, "INTEGRATED DIAL");
  EXPECT_EQ(focus->FindItem(4)->ShortLabel, "LOUDNESS RANGE DIAL");
  plug.Set(PersistentIntegratedReadout, 0);
  focus->UpdateFrame();
  EXPECT_EQ(focus->FindItem(1)->Label, "SHORT TERM");
  EXPECT_EQ(focus->FindItem(5)->Label, "AVERAGE DYNAMICS (PLR)");
}

TEST_F(SettingsMenusTest, ExportWidthFactors) {
  // Ids 3, 4 and 11 narrow the image, while 12 and 20 widen it. The neighbours 21 and -1 fall back
  // to 1, so an unexpected id leaves the width unchanged.
  const std::pair<int, double> cases[] = {{0, 1},     {1, 1},      {2, 1},     {3, 0.5},  {4, 0.2},
                                          {11, 0.001}, {12, 2},    {20, 10},   {21, 1},   {-1, 1}};
  for (const auto& [id, factor] : cases) EXPECT_DOUBLE_EQ(ExportWidthFactor(id), factor) << id;
}

TEST_F(SettingsMenusTest, ThemeColours) {
  auto* menu = Make<GUIRefreshRateDownMenu>();
  auto* histogram = Make<HistogramModeDropDownMenu>();
  plug.Set(DarkTheme, 1);
  menu->UpdateFrame();
  histogram->UpdateFrame();
  // Alpha comes first in Color, so 38 means a fill of about 15 percent opacity.
  EXPECT_EQ(menu->GetLook().ItemText, Color(255, 250, 250, 250));
  EXPECT_EQ(menu->GetLook().ButtonFill, Color(38, 250, 250, 250));
  EXPECT_EQ(histogram->GetLook().ButtonText, Color(255, 250, 250, 250));
  plug.Set(DarkTheme, 0);
  menu->UpdateFrame();
  histogram->UpdateFrame();
  EXPECT_EQ(menu->GetLook().ItemText, Color(255, 29, 31, 35));
  EXPECT_EQ(menu->GetLook().ButtonFill, Color(38, 250, 250, 250)) << "settings buttons keep their fill";
  EXPECT_EQ(histogram->GetLook().ButtonFill, Color(38, 29, 31, 35));
}

// The histogram mode's host default: (api, host, MiscParam75, state version) -> mode and 75.
TEST_F(SettingsMenusTest, HistogramHostDefault) {
  // Each case starts with HistogramMode at 1, so a final 3 shows that the default was written and
  // a final 1 that the mode was kept. The field chosen is the starting MiscParam75, misc75 its
  // expected end value.
  struct Case {
    int api;
    HostId host;
    double chosen;
    int version;
    double mode, misc75;
    // True also where the mode is kept: the decision has been made and is not repeated. Only the
    // kHostUninit case leaves it open.
    bool applied;
  };
  const Case cases[] = {
      {kAPIStandalone, kHostUnknown, 1, 20515, 3, 1, true},
      {kAPIVST3, kHostWaveLab, 1, 20515, 3, 1, true},
      {kAPIVST3, kHostMediaComposer, 0, 20515, 3, 0, true},
      {kAPIVST3, kHostUnknown, 0, 20515, 3, 0, true},
      {kAPIVST3, kHostUnknown, 1, 20515, 1, 1, true},   // the user picked a mode
      {kAPIVST3, kHostUnknown, 0, 20000, 1, 1, true},   // an older state keeps its mode
      {kAPIVST3, kHostUninit, 0, 20515, 1, 0, false},   // host not known yet: try again later
      {kAPIVST3, static_cast<HostId>(41), 0, 20515, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.api << "/" << c.host << "/" << c.chosen << "/" << c.version);
    // A new plug for each case, because the applied flag and the changed parameter default would
    // carry over to the next one.
    MenuTestPlug p(true, c.api);
    p.SetHost(c.host);
    p.Set(HistogramMode, 1);
    p.Set(MiscParam75, c.chosen);
    auto* menu = static_cast<HistogramModeDropDownMenu*>(
        p.gui->AttachControl(new HistogramModeDropDownMenu(&p, Rect(0, 0, 160, 30))));
    // The version must be set before ApplyHostDefault, which uses it to tell an older state from a
    // current one: 20000 keeps mode 1 where 20515 gives 3.
    menu->SetStateVersion(c.version);
    menu->ApplyHostDefault();
    EXPECT_EQ(p.Value(HistogramMode), c.mode);
    EXPECT_EQ(p.Value(MiscParam75), c.misc75);
    EXPECT_EQ(menu->IsHostDefaultApplied(), c.applied);
    if (c.mode == 3) {
      EXPECT_EQ(p.Default(HistogramMode), 3) << "the audio path writes the default too";
      EXPECT_EQ(p.Count(HistogramMode, 3), 1);
    }
    // Once applied it never runs again.
    p.Set(HistogramMode, 0);
    menu->ApplyHostDefault();
    // The case with the unknown host is left out because its default is still pending.
    if (c.applied) {
      EXPECT_EQ(p.Value(HistogramMode), 0);
    }
  }
}

TEST_F(SettingsMenusTest, HistogramChoiceMarksTheModeAsChosen) {
  auto* menu = Make<HistogramModeDropDownMenu>();
  // Cleared first, so the 1 found afterwards comes from the choice.
  plug.Set(MiscParam75, 0);
  EXPECT_TRUE(menu->SelectItem(1));
  EXPECT_EQ(plug.Value(MiscParam75), 1);
  EXPECT_EQ(plug.Count(MiscParam75, kParamChangeFromGui), 1);
  EXPECT_EQ(plug.Value(HistogramMode), 1);
  EXPECT_TRUE(Records().empty()) << "the histogram mode is never kept globally";
  // The GUI path writes the value only.
  plug.Set(HistogramMode, 0);
  const double def = plug.Default(HistogramMode);
  plug.SetHost(kHostUnknown);
  menu->UpdateFrame();
  EXPECT_EQ(plug.Value(HistogramMode), 3);
  // ApplyHostDefault also moves the parameter's default to 3, whereas UpdateFrame must leave it as
  // it was.
  EXPECT_EQ(plug.Default(HistogramMode), def);
  EXPECT_TRUE(menu->IsHostDefaultAppliedInGui());
}

TEST_F(SettingsMenusTest, GuiScaleChoiceAsksAndNoRestores) {
  auto* resize = new IGraphicsResize(&plug, plug.gui);
  // The limits are in percent, while SetGuiScale and GetGuiScale use a factor: 1.5 is 150%.
  resize->SetScaleLimits(50.0f, 400.0f);
  plug.SetResizeControl(resize);
  plug.gui->AttachControl(resize);
  auto* menu = Make<SetGUIScaleDropDownMenu>();
  menu->UpdateFrame();
  EXPECT_EQ(plug.Value(GuiScaleIndex), 2);
  EXPECT_EQ(menu->ResolveCaption(), "100%");

  EXPECT_TRUE(menu->SelectItem(2));
  EXPECT_EQ(plug.box->requests.size(), 0u) << "100% asks nothing";
  EXPECT_TRUE(menu->SelectItem(4));
  // The new scale takes effect before the question is answered, so the user judges it on screen.
  // The pending flag marks it as not yet confirmed.
  EXPECT_FLOAT_EQ(resize->GetGuiScale(), 1.5f);
  EXPECT_TRUE(resize->GetApplyPending());
  ASSERT_EQ(plug.box->requests.size(), 1u);
  EXPECT_EQ(plug.box->Last().text, "Would you like to keep the GUI scaling of 150% ?");
  EXPECT_EQ(plug.box->Last().caption, "WARNING");
  menu->UpdateFrame();  // the GUI ticks while the question is shown
  // The index is derived from the current scale on each update, so it must show 150% here and not
  // fall back while the answer is open.
  EXPECT_EQ(plug.Value(GuiScaleIndex), 4);
  plug.box->Answer(kMBResultNo);
  // NO brings back the scale from before the choice, 1.5 to 1.0. The index follows at the next
  // UpdateFrame.
  EXPECT_FLOAT_EQ(resize->GetGuiScale(), 1.0f);
  menu->UpdateFrame();
  EXPECT_EQ(plug.Value(GuiScaleIndex), 2);

  resize->SetGuiScale(1.37f);
  menu->UpdateFrame();
  // 1.37 matches no item, so the index becomes 255 and the caption is made from the scale itself:
  // 137%. The 0.85 below has an item again, id 12.
  EXPECT_EQ(plug.Value(GuiScaleIndex), 255);
  EXPECT_EQ(menu->ResolveCaption(), "137%");
  resize->SetGuiScale(0.85f);
  menu->UpdateFrame();
  EXPECT_EQ(plug.Value(GuiScaleIndex), 12);
  EXPECT_TRUE(Records().empty());
}

TEST_F(SettingsMenusTest, NormalizationFolderIsStored) {
  UserSettingsStore store(ProductStoreLocation());
  auto* menu = static_cast<NormalizationPathSelection*>(plug.gui->AttachControl(
      new NormalizationPathSelection(&plug, &store.Store(), plug.gui, Rect(0, 0, 280, 30))));
  EXPECT_TRUE(menu->SelectItem(1));
  // The stored text is a marker, not a folder. Item 2 gives a path instead, hence the check that
  // it does not begin with an asterisk.
  EXPECT_EQ(store.Store().GetString(kNormalizationExportPathKey, "", "Settings"), "***SUBDIR***");
  EXPECT_EQ(plug.Count(NormalizationExportPathIndex, kParamChangeFromGui), 2) << "handler, then the push";
  EXPECT_TRUE(menu->SelectItem(2));
  EXPECT_FALSE(menu->GetExportPath().empty());
  EXPECT_NE(menu->GetExportPath()[0], '*');
  // CUSTOM with a cancelled chooser: empty path, the item text, no title.
  EXPECT_TRUE(menu->SelectItem(4));
  menu->UpdateFrame();
  EXPECT_EQ(menu->GetExportPath(), "");
  EXPECT_EQ(menu->ResolveCaption(), "CUSTOM");
  EXPECT_FALSE(menu->GetLook().ShowTitle);
  // A new menu reads the stored path; the index is kept globally.
  plug.Set(NormalizationExportPathIndex, 1);
  // Written straight to the store and before the next menu is built, since the earlier menu's own
  // path is empty by now.
  store.Store().SetString(kNormalizationExportPathKey, "/tmp/x/", "Settings");
  auto* again = static_cast<NormalizationPathSelection*>(plug.gui->AttachControl(
      new NormalizationPathSelection(&plug, &store.Store(), plug.gui, Rect(0, 0, 280, 30))));
  // Index 4 is CUSTOM. With a path present its caption is that path, where the empty one above
  // showed the item text.
  plug.Set(NormalizationExportPathIndex, 4);
  again->UpdateFrame();
  EXPECT_EQ(again->ResolveCaption(), "/tmp/x/");
  EXPECT_EQ(Records().back().parameterIndex, NormalizationExportPathIndex);
}
