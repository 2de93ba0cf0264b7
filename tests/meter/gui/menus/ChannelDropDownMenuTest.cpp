// The channel-configuration menu: its 97 layouts in six groups, the AUTO item that names the
// detected layout, its colours and what it keeps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "meter/core/ParameterTable.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/presets/GlobalSettings.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {
// GoogleTest builds a new fixture for each test, so parameters, host layout and attached menus
// never carry over from one test to the next.
class ChannelMenuTest : public menutest::ProductFolderTest {
protected:
  // The downcast holds because the control handed to AttachControl is the ChannelDropDownMenu
  // created in the same expression.
  ChannelDropDownMenu* Make(int param, int colourMode, bool cli = false) {
    return static_cast<ChannelDropDownMenu*>(
        plug.gui->AttachControl(new ChannelDropDownMenu(&plug, Rect(0, 0, 120, 30), param, colourMode, cli)));
  }
  MenuTestPlug plug;
};
}  // namespace

TEST_F(ChannelMenuTest, ListsAutoThenEveryLayoutOnceInSixGroups) {
  ChannelDropDownMenu* menu = Make(ChannelLayout, -1);
  const auto& items = menu->GetItems();
  // AUTO, six group headers and 97 layouts share one list, 104 rows in all, so a row's position is
  // not its id.
  ASSERT_EQ(items.size(), 1u + 6u + 97u);
  EXPECT_EQ(items[0].Id, 1000);
  EXPECT_EQ(items[0].Label, "AUTO");
  EXPECT_EQ(items[1].Label, "MONO-STEREO");
  EXPECT_EQ(items[1].Kind, DropDownItemKind::GroupExpanded);
  EXPECT_EQ(items[2].Id, 0);
  EXPECT_EQ(items[2].Label, "MONO - (C)");
  EXPECT_EQ(items[2].ShortLabel, "MONO");
  // FindItem looks up by id, not position: id 3 is the 5.1 ITU row, which stands at items[7].
  EXPECT_EQ(menu->FindItem(1)->Label, "STEREO - (L,R)");
  EXPECT_EQ(menu->FindItem(3)->Label, "5.1 ITU - (L,R,C,LFE,Ls,Rs)");
  EXPECT_EQ(menu->FindItem(93)->Label, "10.2 ITU - (C,L,R,LH,RH,LS,RS,LB,RB,CH,LFE1,LFE2)");
  std::set<int> ids;
  std::vector<std::string> headers;
  for (const DropDownMenuItem& item : items) {
    if (item.IsGroup()) {
      headers.push_back(item.Label);
    } else if (item.Id != 1000) {
      // A repeated id makes insert return false in second, so a layout listed under two groups
      // fails here and is named by its id.
      EXPECT_TRUE(ids.insert(item.Id).second) << item.Id;
    }
  }
  EXPECT_EQ(ids.size(), 97u);
  EXPECT_EQ(*ids.rbegin(), 96);
  EXPECT_EQ(headers, (std::vector<std::string>{"MONO-STEREO", "5.1 SURROUND", "7.1 SURROUND", "7.1.2 DOLBY ATMOS",
                                               "7.1.4 DOLBY ATMOS", "OTHER CHANNEL CONFIGURATIONS"}));
  // "5.1 SURROUND" lists DTS, FILM, ITU; "7.1 SURROUND" starts with DOLBY 1, ends with ST SDDS.
  EXPECT_EQ(items[5].ShortLabel, "5.1 DTS");
  // Row 4 is the "5.1 SURROUND" header, rows 5 to 7 its three layouts and row 8 the next header,
  // so the thirteen 7.1 layouts fill rows 9 to 21.
  EXPECT_EQ(items[7].ShortLabel, "5.1 ITU");
  EXPECT_EQ(items[9].ShortLabel, "7.1 DOLBY 1");
  EXPECT_EQ(items[21].ShortLabel, "7.1 ST SDDS");
  EXPECT_EQ(menu->GetGroupStates().size(), 6u);
  EXPECT_EQ(menu->GetLook().ExtraWidth, 340.0f);
  EXPECT_FALSE(menu->GetLook().ShowTitle);
}

TEST_F(ChannelMenuTest, AutoNamesTheDetectedLayout) {
  plug.autoLayouts = true;
  // Host layout numbers are not menu ids: 6 resolves to 5.1 ITU, id 3, and 2 to STEREO, id 1.
  plug.SetHostLayout(6);
  ChannelDropDownMenu* menu = Make(ChannelLayout, -1);
  plug.Set(ChannelLayout, 1000);
  menu->UpdateFrame();
  EXPECT_EQ(menu->FindItem(1000)->Label, "    AUTO:  5.1 ITU - (L,R,C,LFE,Ls,Rs)");
  // The button uses the short label behind "(A)", while the AUTO row spells out the full label.
  EXPECT_EQ(menu->ResolveCaption(), "(A) 5.1 ITU");
  plug.SetHostLayout(2);
  menu->UpdateFrame();
  EXPECT_EQ(menu->ResolveCaption(), "(A) STEREO");
  // An arrangement that maps to no layout: the meter measures in stereo.
  plug.autoLayouts = false;
  plug.SetHostLayout(77);
  menu->UpdateFrame();
  EXPECT_EQ(menu->FindItem(1000)->Label, "    DEFAULT: STEREO - (L,R)");
  EXPECT_EQ(menu->ResolveCaption(), "STEREO");
  // No item has id 500. The caption changes without another UpdateFrame, so ResolveCaption works
  // from the parameter's current value.
  plug.Set(ChannelLayout, 500);
  EXPECT_EQ(menu->ResolveCaption(), "ERROR");
}

TEST_F(ChannelMenuTest, CommandLineAutoIsUnavailable) {
  plug.autoLayouts = true;
  plug.SetHostLayout(6);
  // The host setup matches the previous test, yet the command-line flag keeps the detected layout
  // out of the label.
  ChannelDropDownMenu* menu = Make(ChannelLayout, -1, true);
  menu->UpdateFrame();
  EXPECT_EQ(menu->FindItem(1000)->Label, "    AUTO - (UNAVAILABLE)");
  EXPECT_EQ(menu->FindItem(1000)->Kind, DropDownItemKind::Unselectable);
}

TEST_F(ChannelMenuTest, ColoursAndGlobalSettings) {
  ChannelDropDownMenu* main = Make(ChannelLayout, -1);
  ChannelDropDownMenu* analysis = Make(FileAnalysisChannelLayout, 0);
  // The theme is set after both menus are built, so UpdateFrame has to bring in the colours. Mode
  // -1 follows the theme and turns dark on light; mode 0 keeps its light colours.
  plug.Set(DarkTheme, 0);
  main->UpdateFrame();
  analysis->UpdateFrame();
  EXPECT_EQ(main->GetLook().ButtonFill, Color(38, 29, 31, 35));
  EXPECT_EQ(main->GetLook().ButtonText, Color(255, 29, 31, 35));
  EXPECT_EQ(analysis->GetLook().ButtonFill, Color(38, 250, 250, 250));
  EXPECT_EQ(analysis->GetLook().ButtonText, Color(255, 250, 250, 250));
  EXPECT_TRUE(main->SelectItem(3));
  // The two menus get different ids, so a choice written to the other menu's parameter would show.
  EXPECT_TRUE(analysis->SelectItem(4));
  EXPECT_EQ(plug.Value(ChannelLayout), 3);
  EXPECT_EQ(plug.Value(FileAnalysisChannelLayout), 4);
  // Both layouts are on the global settings' exclusion list: neither is kept there.
  std::vector<GlobalSettingRecord> records;
  GlobalSettings(plug).ReadRecords(records);
  EXPECT_TRUE(records.empty());
}
