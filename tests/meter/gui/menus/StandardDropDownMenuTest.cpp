// The preset menu's list, captions, default star, selected name and theme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {
// Builds the preset menu through MenuTestPlug on the product folder of the shared fixture and
// checks what the menu offers after it is made. User presets are written straight into the folder
// as numbered files, so the menu has to rebuild its list before it shows them. Other tests change
// a parameter or a stored setting, run the menu's update and then read back its caption, marks,
// colours or rectangles.
class PresetMenuTest : public menutest::ProductFolderTest {};

std::vector<int> Ids(const StandardDropDownMenu& menu) {
  std::vector<int> ids;
  for (const DropDownMenuItem& item : menu.GetItems()) ids.push_back(item.Id);
  return ids;
}
}  // namespace

TEST_F(PresetMenuTest, ListHoldsTheBuiltInPresetsInMenuOrder) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  // Each -1 is a group heading. The three headings stand at indexes 1, 12 and 31, which is why
  // items[12] and items.back() are headings below and why three group states are expected.
  const std::vector<int> expected = {29, -1, 0, 1, 13, 2, 38, 3, 4, 5, 11, 12, -1, 36, 37, 6, 35,
                                     7,  25, 8, 9, 24, 10, 30, 28, 31, 32, 26, 27, 33, 34, -1};
  EXPECT_EQ(Ids(*menu), expected);
  const auto& items = menu->GetItems();
  EXPECT_EQ(items[0].Label, "    DEFAULT");
  EXPECT_EQ(items[0].ShortLabel, "DEFAULT");
  EXPECT_EQ(items[1].Label, "FILM - TV - GAMING");
  EXPECT_EQ(items[12].Label, "ONLINE STREAMING");
  EXPECT_EQ(items.back().Label, "CUSTOM PRESETS") << "present even with no user presets";
  EXPECT_EQ(menu->FindItem(0)->ShortLabel, "BS.1770-4");
  EXPECT_EQ(menu->FindItem(26)->Label, "AMAZON MUSIC");
  EXPECT_EQ(menu->FindItem(26)->ShortLabel, "AMAZ MUSIC");
  // Ids 14 to 23 have no row, so looking one up must give null rather than a neighbouring preset.
  for (int legacy = 14; legacy <= 23; ++legacy) EXPECT_EQ(menu->FindItem(legacy), nullptr);
  EXPECT_EQ(menu->GetGroupStates(), (std::vector<int16_t>{1, 1, 1}));
  EXPECT_EQ(menu->GetLook().NoMatchCaption, "ERROR");
  EXPECT_EQ(menu->GetLook().RowButtonWidths, (std::vector<float>{28, 28, 28}));
  EXPECT_EQ(menu->GetTextEntryLength(), 32);
}

TEST_F(PresetMenuTest, UserPresetsAreSortedByNameBytes) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  PresetStore& store = menu->GetPresetStore();
  // The first argument is the name stored in the file and the second is its path. The list id is
  // 500 plus the file number, so file 5 becomes 505 whatever its name is.
  ASSERT_TRUE(store.SaveParamsFile("B", Presets() + "/0"));
  ASSERT_TRUE(store.SaveParamsFile("A", Presets() + "/5"));
  ASSERT_TRUE(store.SaveParamsFile("a lower", Presets() + "/2"));
  menutest::PutFile(Presets() + "/7", "garbage");
  menu->BuildPresetList();
  std::vector<int> users;
  std::vector<std::string> names;
  bool inCustom = false;
  for (const DropDownMenuItem& item : menu->GetItems()) {
    if (item.Label == "CUSTOM PRESETS") inCustom = true;
    else if (inCustom) {
      users.push_back(item.Id);
      names.push_back(item.Label);
    }
  }
  // The damaged file is listed with an empty label (first in byte order).
  EXPECT_EQ(users, (std::vector<int>{507, 505, 500, 502}));
  // Bytes are compared, not letters without case: 'B' is 0x42 and 'a' is 0x61, so "a lower" comes
  // after "B" although its file number is smaller than A's.
  EXPECT_EQ(names, (std::vector<std::string>{"", "A", "B", "a lower"}));
  // There is one animation entry for each user row and none for built-in rows, in list order, so
  // index 1 belongs to "A", id 505.
  EXPECT_EQ(menu->GetRowButtonAnimations().size(), 4u);
  EXPECT_EQ(menu->GetRowButtonAnimations()[1].id, 505);
}

TEST_F(PresetMenuTest, SelectedNameAndCaptions) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  plug.Set(PresetIndex, 29);
  EXPECT_EQ(menu->GetSelectedPresetName(), "DEFAULT");
  plug.Set(PresetIndex, 35);
  EXPECT_EQ(menu->GetSelectedPresetName(), "AES SHORT FORM");
  plug.Set(PresetIndex, 17);  // a legacy id restored from state: no item
  EXPECT_EQ(menu->GetSelectedPresetName(), "");
  menu->UpdateFrame();
  EXPECT_EQ(menu->ResolveCaption(), "ERROR");

  plug.Set(PresetIndex, 13);
  // The modified mark puts a star before the short label and holds it as a caption override until
  // ClearPresetModified removes it.
  menu->UpdateCaption(true, 13);
  EXPECT_EQ(menu->ResolveCaption(), "*EBU S1");
  menu->UpdateCaption(false, 499);
  menu->UpdateCaption(false, 29);
  EXPECT_EQ(menu->ResolveCaption(), "*EBU S1") << "499 and DEFAULT leave the override";
  menu->ClearPresetModified();
  EXPECT_EQ(menu->ResolveCaption(), "EBU S1");
}

TEST_F(PresetMenuTest, DefaultPresetIsStarred) {
  MenuTestPlug plug;
  UserSettingsStore store(ProductStoreLocation());
  StandardDropDownMenu* first = plug.MakeMenu(&store);
  ASSERT_TRUE(first->GetPresetStore().SaveParamsFile("star", Presets() + "/2"));
  auto starred = [](const StandardDropDownMenu& m) {
    std::vector<int> ids;
    for (const DropDownMenuItem& item : m.GetItems())
      if (item.Marked) ids.push_back(item.Id);
    return ids;
  };
  first->BuildPresetList();
  EXPECT_TRUE(starred(*first).empty()) << "DEFAULT is never starred";
  store.SetInt(kDefaultPresetIndexKey, 502);
  StandardDropDownMenu* second = plug.MakeMenu(&store);
  EXPECT_EQ(second->GetDefaultPresetId(), 502);
  EXPECT_EQ(starred(*second), std::vector<int>{502});
  // Id 509 would need file 9, which was not written, so no row can carry the mark.
  store.SetInt(kDefaultPresetIndexKey, 509);  // a preset that no longer exists
  EXPECT_TRUE(starred(*plug.MakeMenu(&store)).empty());
}

TEST_F(PresetMenuTest, ThemeColoursFollowDarkTheme) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  plug.Set(DarkTheme, 0);
  menu->UpdateFrame();
  EXPECT_EQ(menu->GetLook().ListBackground, Color(255, 250, 250, 250));
  EXPECT_EQ(menu->GetLook().ButtonFill, Color(38, 29, 31, 35));
  plug.Set(DarkTheme, 1);
  // IsDirty is called for its side effect: asking whether the menu needs drawing also brings the
  // colours up to date, as UpdateFrame does above.
  menu->IsDirty();
  EXPECT_EQ(menu->GetLook().ListBackground, Color(255, 49, 51, 53));
  EXPECT_EQ(menu->GetLook().HoverRowFill, Color(255, 88, 102, 119));
  EXPECT_EQ(menu->GetLook().ButtonText, Color(255, 250, 250, 250));
}

TEST_F(PresetMenuTest, FooterButtonsAreLaidOutInTheFooter) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  // The rectangles are empty until DrawFooter has run, because the drawing lays them out. A press
  // test must therefore draw the footer first.
  EXPECT_EQ(menu->GetFooterButtonRect(0).R, 0.0f);
  menu->DrawFooter(Rect(0, 100, 300, 139), 1.0f);
  const Rect& setDefault = menu->GetFooterButtonRect(0);
  EXPECT_FLOAT_EQ(setDefault.L, 0.0f);
  EXPECT_FLOAT_EQ(setDefault.R, 110.0f);
  EXPECT_FLOAT_EQ(setDefault.T, 120.5f - 12.5f);
  // The second button starts at 108 while the first ends at 110, so neighbouring rectangles
  // overlap by 2 points.
  EXPECT_FLOAT_EQ(menu->GetFooterButtonRect(1).L, 108.0f);
  EXPECT_FLOAT_EQ(menu->GetFooterButtonRect(2).R, 300.0f);
}
