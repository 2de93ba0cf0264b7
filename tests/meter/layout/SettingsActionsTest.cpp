// What the HELP page's buttons and the what's-new window do on the meter object: CHANGELOG opens
// the changelog window through its parameter (again after it was closed), RESET ALL SETTINGS
// restores the defaults only on YES, and the what's-new window shows once per newer version.
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/WhatsNewMarker.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/Buttons.h"
#include "meter/gui/controls/PopupWindows.h"

using namespace ParameterIndex;

namespace {

// An in-window message box that records the request and answers with a chosen button.
class AnsweringBox : public IControl
{
public:
  AnsweringBox() : IControl(Rect(), -1) {}
  void Draw(IGraphics*) override {}
  void ShowMessageBox(const char* text, const char* caption, MessageBoxType type, MessageBoxCallback callback) override
  {
    lastText = text;
    lastCaption = caption;
    lastType = type;
    texts.push_back(text);
    ++shown;
    if (callback)
      callback(answer);
  }
  MessageBoxResult answer = kMBResultNo;
  std::string lastText, lastCaption;
  MessageBoxType lastType = kMBOk;
  int shown = 0;
  std::vector<std::string> texts;
};

// The HELP page's buttons, in attach order: CHANGELOG, RESET ALL SETTINGS.
std::vector<ButtonGeneric*> HelpButtons(MeterGroups& groups)
{
  std::vector<ButtonGeneric*> buttons;
  for (const ControlGroupEntry& e : groups.settingsPages[7]->GetEntries())
    if (auto* b = dynamic_cast<ButtonGeneric*>(e.control))
      buttons.push_back(b);
  return buttons;
}

void Press(IGraphicsHeadless& gui, IControl& c)
{
  const Rect& r = c.GetTargetRect();
  c.OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  gui.Tick();
}

TEST(SettingsActions, ChangelogOpensItsWindowEveryTimeItIsPressed)
{
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(gui, nullptr);
  std::vector<ButtonGeneric*> buttons = HelpButtons(meter->GetGroups());
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->ParamIdx(), ShowChangelog);
  EXPECT_EQ(buttons[1]->ParamIdx(), ResetAllSettings);

  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    ASSERT_LT(meter->GetParam(ShowChangelog)->Value(), 0.5);
    Press(*gui, *buttons[0]);
    EXPECT_EQ(meter->GetParam(ShowChangelog)->Value(), 1.0);
    // Every control bound to the parameter shows it, the window's opener included.
    int bound = 0;
    gui->ForEachControl([&](IControl* c) {
      if (c->ParamIdx() == ShowChangelog)
      {
        ++bound;
        EXPECT_EQ(c->GetValue(), 1.0);
      }
    });
    EXPECT_EQ(bound, 2);
    // Closing the window puts the parameter back.
    meter->SetParamAndNotify(ShowChangelog, 0.0, kParamChangeFromGui);
  }
}

TEST(SettingsActions, ResetAllSettingsAsksAndRestoresOnlyOnYes)
{
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(gui, nullptr);
  AnsweringBox box;
  gui->SetMessageBoxControl(&box);
  gui->SetUseMessageBoxControl(true);
  IControl* reset = HelpButtons(meter->GetGroups())[1];
  IParam* target = meter->GetParam(LoudnessTarget);
  const double def = target->GetDefault();
  const double changed = def == -18.0 ? -16.0 : -18.0;

  for (MessageBoxResult answer : {kMBResultNo, kMBResultCancel})
  {
    meter->SetParamAndNotify(LoudnessTarget, changed, kParamChangeFromGui);
    box.answer = answer;
    Press(*gui, *reset);
    EXPECT_EQ(target->Value(), changed) << "answer " << answer << " changes nothing";
  }
  EXPECT_EQ(box.lastText, "Would you like to restore all settings to their default values?");
  EXPECT_EQ(box.lastCaption, "Warning");
  EXPECT_EQ(box.lastType, kMBYesNo);

  box.answer = kMBResultYes;
  Press(*gui, *reset);
  EXPECT_EQ(target->Value(), def);
  // Each press asked once (other parts of the window may ask their own questions meanwhile).
  EXPECT_EQ(std::count(box.texts.begin(), box.texts.end(),
                       std::string("Would you like to restore all settings to their default values?")),
            3);
  gui->SetMessageBoxControl(nullptr);
}

TEST(SettingsActions, WhatsNewShowsOncePerNewerVersionAndClosingStoresTheMarker)
{
  // A fresh installation (no marker stored): no window, and the marker is stored for the next
  // start.
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    meter->GetUserSettings()->Store().SetString(kWhatsNewMarkerKey, "", "Settings");
    meter->GetUserSettings()->Store().Save();
  }
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    EXPECT_TRUE(meter->GetGroups().whatsNewWindow->IsHidden());
    ASSERT_NE(meter->GetUserSettings(), nullptr);
    EXPECT_FALSE(meter->GetUserSettings()->Store().GetString(kWhatsNewMarkerKey, "", "Settings").empty());
  }
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    EXPECT_TRUE(meter->GetGroups().whatsNewWindow->IsHidden()) << "same version again";
    // An older version ran last: its marker and version are stored.
    meter->GetUserSettings()->Store().SetString(kWhatsNewMarkerKey, "2.5.10123", "Settings");
    meter->GetUserSettings()->SetInt("Meter Version", 20510);
    meter->GetUserSettings()->Store().Save();
  }
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    ControlGroup* window = meter->GetGroups().whatsNewWindow;
    EXPECT_FALSE(window->IsHidden()) << "a newer version with new changes";
    auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    gui->Resize(1390, 630);
    gui->OpenWindow(nullptr);
    vtrtest::SimulatedClock clock;
    for (int i = 0; i < 150; ++i)
    {
      clock.AdvanceMs(6);
      gui->Tick();
    }
    // The close cross of the window.
    auto* start = dynamic_cast<VantrelWindowStart*>(window->GetEntries().front().control);
    ASSERT_NE(start, nullptr);
    const Rect close = start->GetCloseArea();
    start->OnMouseDown((close.L + close.R) / 2, (close.T + close.B) / 2, MouseMod());
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(meter->GetUserSettings()->Store().GetString(kWhatsNewMarkerKey, "", "Settings"), meter->WhatsNewMarker());
  }
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    EXPECT_TRUE(meter->GetGroups().whatsNewWindow->IsHidden()) << "acknowledged";
  }
}

}  // namespace
