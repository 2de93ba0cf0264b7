// The drop-down item model: items and groups, caption resolution, the choice with its refusal
// path, and the group states the saved state keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"
#include "meter/presets/GlobalSettings.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

// A menu on TextScalingIndex (0..5) that can refuse and records what it saw.
class TestMenu : public VantrelDropDownMenuControlBase {
public:
  TestMenu() : VantrelDropDownMenuControlBase(Rect(0, 0, 280, 30), TextScalingIndex) {}
  bool OnItemChosen(int id) override {
    // Both values are taken inside the hook to fix the order of a choice: the control already
    // holds the new value while the parameter still has the old one. The result returned here
    // decides whether the choice stands.
    seenControlValue = GetValue();
    seenParamValue = MenuPlug()->GetParam(TextScalingIndex)->Value();
    chosen.push_back(id);
    return accept;
  }
  void SaveToGlobalSettings() override {
    ++saves;
    // Counting alone would not show what was kept, so the real save runs too and tests can read
    // the record back from the file.
    SaveParamToGlobalSettings();
  }
  bool accept = true;
  int saves = 0;
  // Neither a normalized value nor this parameter can be -1, so a hook that did not run cannot
  // pass for one that saw 0.
  double seenControlValue = -1, seenParamValue = -1;
  std::vector<int> chosen;
};

class DropDownMenuTest : public menutest::ProductFolderTest {
protected:
  void SetUp() override {
    ProductFolderTest::SetUp();
    menu = static_cast<TestMenu*>(plug.gui->AttachControl(new TestMenu()));
    menu->AddGroup("TEXT SCALING");
    // Items 0 to 3 leave the parameter values 4 and 5 without a row, which the caption test needs
    // for its fallback text.
    for (int i = 0; i < 4; ++i) menu->AddItemWithShortLabel(i, "LABEL " + std::to_string(i), "S" + std::to_string(i));
  }
  MenuTestPlug plug;
  TestMenu* menu = nullptr;
};

}  // namespace

TEST_F(DropDownMenuTest, ItemsGroupsAndTexts) {
  // The heading counts as an item, so one group and four choices make five.
  ASSERT_EQ(menu->GetItems().size(), 5u);
  EXPECT_EQ(menu->GetItems()[0].Kind, DropDownItemKind::GroupExpanded);
  EXPECT_EQ(menu->GetItems()[0].Id, -1);
  EXPECT_EQ(menu->GetItems()[0].ShortLabel, "TEXT SCALING");
  menu->SetItemTexts(2, "NEW", "N");
  menu->SetItemText(3, "BOTH");
  menu->SetItemTexts(77, "NOBODY", "X");  // no such id: nothing changes
  EXPECT_EQ(menu->FindItem(2)->Label, "NEW");
  EXPECT_EQ(menu->FindItem(2)->ShortLabel, "N");
  EXPECT_EQ(menu->FindItem(3)->ShortLabel, "BOTH");
  EXPECT_EQ(menu->FindItem(77), nullptr);
  // AddGroup returns the index of the new heading. The five existing items fill 0 to 4, so it is
  // 5, and that index is used next to collapse the group.
  EXPECT_EQ(menu->AddGroup("SECOND"), 5);
  menu->GetItems()[5].Kind = DropDownItemKind::GroupCollapsed;
  // There is one state for each heading, in list order: 1 for expanded and 0 for collapsed. Choice
  // rows add nothing.
  EXPECT_EQ(menu->GetGroupStates(), (std::vector<int16_t>{1, 0}));
  EXPECT_EQ(menu->GetItemRowRect(2).R, 0.0f) << "closed list: no row";
  menu->ClearItems();
  EXPECT_TRUE(menu->GetItems().empty());
  EXPECT_TRUE(menu->GetGroupStates().empty());
}

TEST_F(DropDownMenuTest, CaptionFollowsTheParameter) {
  plug.Set(TextScalingIndex, 3);
  EXPECT_EQ(menu->ResolveCaption(), "S3");
  // An override wins over the selected item's short label until it is cleared. After that the
  // caption follows the parameter again.
  menu->GetLook().CaptionOverride = "OVERRIDE";
  EXPECT_EQ(menu->ResolveCaption(), "OVERRIDE");
  menu->GetLook().CaptionOverride.clear();
  plug.Set(TextScalingIndex, 5);  // no item 5
  EXPECT_EQ(menu->ResolveCaption(), "Choose your option");
  EXPECT_EQ(menu->GetLook().CaptionSize, 15.0f);
  EXPECT_EQ(menu->GetLook().TitleSize, 7.5f);
  EXPECT_TRUE(menu->GetDblAsSingleClick());
}

TEST_F(DropDownMenuTest, AcceptedChoiceIsWrittenAndKept) {
  plug.Set(TextScalingIndex, 0);
  // Setting up the parameter may have recorded changes as well. Clearing them leaves just those
  // made by SelectItem to be counted.
  plug.changes.clear();
  EXPECT_TRUE(menu->SelectItem(2));
  EXPECT_EQ(menu->seenParamValue, 0.0) << "the hook runs before the parameter is written";
  EXPECT_DOUBLE_EQ(menu->seenControlValue, plug.GetParam(TextScalingIndex)->ToNormalized(2));
  EXPECT_EQ(plug.Value(TextScalingIndex), 2);
  EXPECT_EQ(plug.Count(TextScalingIndex, kParamChangeFromGui), 1);
  EXPECT_EQ(menu->saves, 1);
  const auto records = [&] {
    std::vector<GlobalSettingRecord> r;
    // A separate GlobalSettings object reads the records, so the check covers what reached the
    // file and not a value held by the menu.
    GlobalSettings(plug).ReadRecords(r);
    return r;
  }();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].parameterIndex, TextScalingIndex);
  EXPECT_EQ(records[0].value, 2.0);
}

// A choice that cannot be kept stands, and the user is told it will not come back; a menu
// whose parameter is never kept writes nothing and says nothing.
TEST_F(DropDownMenuTest, AChoiceThatCannotBeKeptIsReported) {
  const std::string path = GlobalSettings(plug).GetPath();
  ASSERT_FALSE(path.empty());
  // Creating a folder below the settings path turns the path itself into a folder that is not
  // empty, so the save fails while the choice still succeeds.
  std::filesystem::create_directories(path + "/occupied");  // no file can replace a folder
  EXPECT_TRUE(menu->SelectItem(2));
  EXPECT_EQ(plug.Value(TextScalingIndex), 2);
  ASSERT_EQ(plug.box->requests.size(), 1u);
  EXPECT_EQ(plug.box->Last().caption, "Error");
  EXPECT_EQ(plug.box->Last().text,
            "The setting could not be saved in the global settings file. It will not be kept for the next start.");

  auto* histogram = static_cast<HistogramModeDropDownMenu*>(
      plug.gui->AttachControl(new HistogramModeDropDownMenu(&plug, Rect(0, 40, 160, 70))));
  EXPECT_TRUE(histogram->SelectItem(1));
  // The count is still the one message from the first menu, although the settings path is blocked
  // for this menu as well.
  EXPECT_EQ(plug.box->requests.size(), 1u);
}

TEST_F(DropDownMenuTest, RefusedChoiceIsWrittenBackAndNotKept) {
  plug.Set(TextScalingIndex, 1);
  plug.changes.clear();
  // The hook refuses, so SelectItem has to undo a value it has already written to the control.
  menu->accept = false;
  EXPECT_FALSE(menu->SelectItem(3));
  EXPECT_EQ(plug.Value(TextScalingIndex), 1);
  EXPECT_DOUBLE_EQ(menu->GetValue(), plug.GetParam(TextScalingIndex)->ToNormalized(1));
  // Listeners see 3 and then 1. The write back goes out as a change from the window too, so
  // whatever followed the new value is returned to the old one.
  EXPECT_EQ(plug.Count(TextScalingIndex, kParamChangeFromGui), 2) << "new value, then old value";
  EXPECT_EQ(menu->saves, 0);
  std::vector<GlobalSettingRecord> r;
  GlobalSettings(plug).ReadRecords(r);
  EXPECT_TRUE(r.empty());
}
