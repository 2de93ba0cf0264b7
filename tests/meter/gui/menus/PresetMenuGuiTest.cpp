// The preset menu driven through its open list with the mouse: the footer's SAVE PRESET,
// IMPORT and SET DEFAULT, the export, rename and delete buttons of user-preset rows, the
// questions answered through the message box, and renders of the open list with user presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"
#include "meter/presets/BuiltInPresets.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

class PresetMenuGuiTest : public menutest::ProductFolderTest {
protected:
  void Build(float scale = 1.0f) {
    this->scale = scale;
    plug = std::make_unique<MenuTestPlug>();
    store = std::make_unique<UserSettingsStore>(ProductStoreLocation());
    IGraphicsHeadless& g = *plug->gui;
    if (WindowRenderTarget* t = g.GetRenderTarget()) {
      t->SetFontName("OpenSans-SemiBold");
      t->SetRenderMode(kRenderModeImage);
    }
    fonts.RegisterFonts(g);
    g.SetGUIScale(scale);
    g.Resize(static_cast<int>(1390 * scale), static_cast<int>(630 * scale));
    g.OpenWindow(nullptr);
    g.SetMouseOverEvents(true);
    menu = plug->MakeMenu(store.get());
    list = static_cast<VantrelDropDownMenuGlobal*>(g.AttachControl(new VantrelDropDownMenuGlobal(Rect(0, 0, 1390, 605))));
    Frames(3);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.AdvanceMs(6);
      plug->gui->Tick();
    }
  }
  void Click(float x, float y) {
    plug->gui->OnMouseDown(x * scale, y * scale, MouseMod(true));
    plug->gui->OnMouseUp(x * scale, y * scale, MouseMod(true));
  }
  // Opens the list, scrolls to its end (the user presets) and lets it grow fully (the footer
  // buttons are laid out when drawn).
  void OpenList() {
    if (!list->IsOpen()) Click(200, 580);
    ASSERT_TRUE(list->IsOpen());
    for (int i = 0; i < 60; ++i) plug->gui->OnMouseWheel(300 * scale, 300 * scale, MouseMod(), -1.0f);
    Frames(70);
  }
  Rect FooterButton(int i) { return menu->GetFooterButtonRect(i); }
  void ClickCentre(const Rect& r) { Click((r.L + r.R) / 2, (r.T + r.B) / 2); }
  // Row button k of the row of id: laid out leftwards from a quarter row inside the row's end.
  Rect RowButton(int id, int k) {
    const Rect row = menu->GetItemRowRect(id);
    const float right = row.R - list->GetRowHeight() / 4 - 28.0f * (2 - k);
    return Rect(right - 28.0f, row.T, right, row.B);
  }
  // Types into the open name entry and presses Enter.
  void Type(const std::string& text) {
    ASSERT_TRUE(plug->gui->HasTextEntry());
    plug->gui->SetTextEntryText(text.c_str());
    plug->gui->CommitTextEntry();
    plug->gui->Tick();
  }
  void SaveThroughFooter(const std::string& name) {
    OpenList();
    ClickCentre(FooterButton(2));
    EXPECT_TRUE(menu->IsNameEntryOpen());
    Type(name);
  }
  std::vector<std::string> UserNames() {
    std::vector<std::string> names;
    for (const UserPresetEntry& e : menu->GetUserPresets()) names.push_back(e.name);
    return names;
  }
  uint32_t Rgb(float x, float y) {
    cairo_surface_t* s = plug->gui->GetSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(data + static_cast<int>(y * scale) * cairo_image_surface_get_stride(s))
               [static_cast<int>(x * scale)] & 0xFFFFFFu;
  }

  vtrtest::SimulatedClock clock;
  FontTable fonts;
  float scale = 1.0f;
  std::unique_ptr<MenuTestPlug> plug;
  std::unique_ptr<UserSettingsStore> store;
  StandardDropDownMenu* menu = nullptr;
  VantrelDropDownMenuGlobal* list = nullptr;
};

TEST_F(PresetMenuGuiTest, SaveWithADuplicateNameThroughTheFooterForEachAnswer) {
  Build();
  OpenList();
  // The list ends at the button's bottom with the footer under the rows.
  EXPECT_FLOAT_EQ(list->GetFooterRect().B, 595.0f);
  EXPECT_FLOAT_EQ(list->GetRowHeight(), 26.0f);
  SaveThroughFooter("Show");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Show"}));
  EXPECT_EQ(plug->Value(PresetIndex), 500);

  plug->Set(LoudnessTarget, -12);
  SaveThroughFooter("Show");
  ASSERT_EQ(plug->box->open, 1);
  EXPECT_EQ(plug->box->Last().text, "A preset with this name already exists. Do you want to replace the existing preset?");
  plug->box->Answer(kMBResultCancel);
  EXPECT_EQ(UserNames().size(), 1u);
  SaveThroughFooter("Show");
  plug->box->Answer(kMBResultNo);
  menu->BuildPresetList();
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Show", "Show (1)"}));
  SaveThroughFooter("Show");
  plug->box->Answer(kMBResultYes);
  menu->BuildPresetList();
  EXPECT_EQ(UserNames().size(), 2u);
  EXPECT_EQ(plug->Value(PresetIndex), 500);
  // Choosing the replaced preset by its row gives back the values it was saved with.
  plug->Set(LoudnessTarget, -23);
  OpenList();
  const Rect row = menu->GetItemRowRect(500);
  Click(row.L + 10, (row.T + row.B) / 2);
  EXPECT_EQ(plug->Value(LoudnessTarget), -12);
}

TEST_F(PresetMenuGuiTest, RenameAndDeleteTheDefaultThroughRowButtons) {
  Build();
  SaveThroughFooter("One");
  SaveThroughFooter("Two");
  OpenList();
  menu->BuildPresetList();
  // Rename "One" (500) through its middle button.
  ClickCentre(RowButton(500, 1));
  EXPECT_EQ(menu->GetRenamePresetId(), 500);
  EXPECT_TRUE(list->IsOpen()) << "a row button does not choose the row";
  Type("Uno");
  menu->BuildPresetList();
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Two", "Uno"}));

  // SET DEFAULT on "Two" (501, the current preset after its save), then delete it.
  OpenList();
  ASSERT_EQ(plug->Value(PresetIndex), 501);
  ClickCentre(FooterButton(0));
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 501);
  EXPECT_TRUE(menu->FindItem(501)->Marked);
  ClickCentre(RowButton(501, 2));
  ASSERT_EQ(plug->box->open, 1);
  EXPECT_EQ(plug->box->Last().text, "Do you want to delete \"Two\" preset?");
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), kDefaultPresetId);
  EXPECT_EQ(menu->GetDefaultPresetId(), kDefaultPresetId);
  EXPECT_EQ(plug->Value(PresetIndex), kDefaultPresetId);
  for (const DropDownMenuItem& item : menu->GetItems()) EXPECT_FALSE(item.Marked) << item.Label;
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Uno"}));
}

TEST_F(PresetMenuGuiTest, DamagedImportIsRefusedAndUnwritableExportIsReported) {
  Build();
  SaveThroughFooter("Keep");
  const std::string outside = vtrtest::MakeTempDir("gui-import");
  menutest::PutFile(outside + "/broken.vtrpreset", "20515\nBroken\n00000000\nnot a preset");
  const std::vector<double> before = plug->Values();
  plug->gui->nextPath = outside + "/broken.vtrpreset";
  OpenList();
  ClickCentre(FooterButton(1));
  EXPECT_EQ(plug->gui->lastAction, 0);
  EXPECT_EQ(plug->box->Last().text, "An error occurred while importing the preset.");
  menu->BuildPresetList();
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Keep"}));
  EXPECT_EQ(plug->Values(), before);

  // Export to a path below a plain file.
  menutest::PutFile(outside + "/plain", "file");
  plug->gui->nextPath = outside + "/plain/out.vtrpreset";
  OpenList();
  ClickCentre(RowButton(500, 0));
  EXPECT_EQ(plug->gui->lastAction, 1);
  EXPECT_EQ(plug->gui->proposedName, "Keep.vtrpreset");
  EXPECT_EQ(plug->box->Last().text, "A new file could not be created. Please try again.");
}

}  // namespace

// Renders at scale 1 and 2: the open list with two user presets, the first the default and
// hovered on its delete button.
class PresetMenuRenderTest : public PresetMenuGuiTest, public ::testing::WithParamInterface<float> {};

TEST_P(PresetMenuRenderTest, OpenListWithUserPresets) {
  const float s = GetParam();
  Build(s);
  plug->Set(DarkTheme, 1);
  SaveThroughFooter("Evening News");
  SaveThroughFooter("A very long preset name that runs past the row");
  OpenList();
  ASSERT_TRUE(menu->SelectItem(500));
  ClickCentre(FooterButton(0));
  OpenList();
  const Rect del = RowButton(500, 2);
  plug->gui->OnMouseOver((del.L + del.R) / 2 * s, (del.T + del.B) / 2 * s, MouseMod());
  Frames(60);
  plug->gui->SetAllControlsDirty(true);
  plug->gui->Tick();
  const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "control-renders";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / ("menu-preset-open-scale" + std::to_string(static_cast<int>(s)) + ".png")).string();
  cairo_surface_write_to_png(plug->gui->GetSurface(), path.c_str());

  const DropDownLook& L = menu->GetLook();
  const uint32_t background = (L.ListBackground.R << 16) | (L.ListBackground.G << 8) | L.ListBackground.B;
  const uint32_t selected = (L.SelectedRowFill.R << 16) | (L.SelectedRowFill.G << 8) | L.SelectedRowFill.B;
  const uint32_t hovered = (L.HoverRowFill.R << 16) | (L.HoverRowFill.G << 8) | L.HoverRowFill.B;
  // The list was opened on the last saved preset (501, the long name); the pointer is on 500.
  const Rect current = menu->GetItemRowRect(501);
  EXPECT_EQ(Rgb(current.L + 2, current.B - 3), selected) << path;
  const Rect row = menu->GetItemRowRect(500);
  EXPECT_EQ(Rgb(row.L + 2, row.B - 3), hovered) << path;
  // A built-in row above the header, right of its text.
  EXPECT_EQ(Rgb(current.R - 40, current.T - 39), background) << path;
  // The hovered delete button's disc turned to the accent blue (left of its icon).
  EXPECT_EQ(Rgb((del.L + del.R) / 2 - 0.35f * del.H(), (del.T + del.B) / 2), 0x6594F5u) << path;
  // The footer button frame is the dark fill.
  const Rect setDefault = FooterButton(0);
  EXPECT_EQ(Rgb(setDefault.L + 4, setDefault.B - 4), 0x1D1F23u) << path;
}

INSTANTIATE_TEST_SUITE_P(Scales, PresetMenuRenderTest, ::testing::Values(1.0f, 2.0f));
