// The drop-down button and the shared list driven through the graphics object's mouse entry
// points, as the window drives them: opening, layout, hover, groups, scrolling, choosing and
// closing, and headless renders at GUI scale 1 and 2 checked by probe pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlsTestSupport.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/VantrelDropDownMenu.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

namespace {

using namespace ParameterIndex;

// A menu of `count` items 0..count-1 on a parameter, optionally under two groups.
class PlainMenu : public VantrelDropDownMenuControlBase {
public:
  PlainMenu(IPlugBase* plug, const Rect& r, int param, int count, bool groups = false)
      : VantrelDropDownMenuControlBase(r, param) {
    mMenuPlug = plug;
    for (int i = 0; i < count; ++i) {
      if (groups && (i == 0 || i == count / 2)) AddGroup(i == 0 ? "FIRST" : "SECOND");
      AddItem(i, "ITEM " + std::to_string(i));
    }
    mLook.ButtonFill = Color(255, 40, 40, 40);
    mLook.ListBackground = Color(255, 250, 250, 250);
  }
  bool OnItemChosen(int id) override {
    ++chosen;
    return !refuse;
  }
  int chosen = 0;
  bool refuse = false;
};

// Share of the window's pixels that differ by more than 24 in a channel from the reference PNG
// under tests/meter/gui/menus/reference/ (1 when it is missing or of another size).
double ShareDifferingFromMenuReference(ctltest::Window& w, const std::string& name) {
  const std::string path = std::string(VTR_SOURCE_DIR) + "/tests/meter/gui/menus/reference/" + name + ".png";
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path.c_str());
  cairo_surface_t* now = w.gui().GetSurface();
  cairo_surface_flush(now);
  double share = 1.0;
  if (cairo_surface_status(ref) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(ref) == cairo_image_surface_get_width(now) &&
      cairo_image_surface_get_height(ref) == cairo_image_surface_get_height(now)) {
    const int width = cairo_image_surface_get_width(now), height = cairo_image_surface_get_height(now);
    long differing = 0;
    for (int y = 0; y < height; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) + y * cairo_image_surface_get_stride(ref));
      const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(now) + y * cairo_image_surface_get_stride(now));
      for (int x = 0; x < width; ++x)
        for (int shift = 0; shift < 24; shift += 8)
          if (std::abs(static_cast<int>((a[x] >> shift) & 0xFF) - static_cast<int>((b[x] >> shift) & 0xFF)) > 24) {
            ++differing;
            break;
          }
    }
    share = static_cast<double>(differing) / (static_cast<double>(width) * height);
  }
  cairo_surface_destroy(ref);
  return share;
}

uint32_t Rgb(const Color& c) { return (static_cast<uint32_t>(c.R) << 16) | (c.G << 8) | c.B; }

struct ListWindow : ctltest::Window {
  ctltest::FillControl* under;
  VantrelDropDownMenuGlobal* list = nullptr;
  explicit ListWindow(float scale = 1.0f, int width = 1390, int height = 630) : Window(scale, width, height) {
    under = Attach(new ctltest::FillControl(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), Color(255, 26, 28, 32)));
  }
  void AddList(const Rect& r) { list = Attach(new VantrelDropDownMenuGlobal(r)); }
};

TEST(DropDownList, OpensGrowsOutOfTheButtonChoosesAndCloses) {
  ListWindow w;
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(100, 100, 300, 130), GraphSamplingType, 3));
  w.AddList(Rect(0, 0, 1390, 605));
  w.SetParam(GraphSamplingType, 1);
  w.RepaintAll();
  EXPECT_TRUE(w.list->IsHidden());

  w.Click(150, 115);
  ASSERT_TRUE(w.list->IsOpen());
  EXPECT_TRUE(menu->IsListOpen());
  EXPECT_EQ(w.list->GetOwner(), menu);
  // Three rows of 2 x 15 under the button's top: placement 2, width mode 1.
  EXPECT_FLOAT_EQ(w.list->GetRowHeight(), 30.0f);
  EXPECT_FLOAT_EQ(w.list->GetListRect().T, 100.0f);
  EXPECT_FLOAT_EQ(w.list->GetListRect().B, 190.0f);
  EXPECT_FLOAT_EQ(w.list->GetListRect().L, 100.0f);
  EXPECT_FALSE(w.list->IsScrollbarShown());
  EXPECT_EQ(w.list->GetSelectedRow(), 1);
  // The panel grows in 0.3 s (an animation shows its first step one frame after it starts).
  w.Frame(6);
  w.Frame(6);
  const float early = w.list->GetOpenAmount();
  EXPECT_GT(early, 0.0f);
  EXPECT_LT(early, 1.0f);
  w.RunMs(400);
  EXPECT_FLOAT_EQ(w.list->GetOpenAmount(), 1.0f);
  EXPECT_FLOAT_EQ(menu->GetOpenAmount(), 1.0f);

  // Hover reports the row to the owner and shows the hand.
  const Rect row2 = menu->GetItemRowRect(2);
  EXPECT_FLOAT_EQ(row2.T, 160.0f);
  w.Over(120, 175);
  EXPECT_EQ(menu->GetHoveredRow(), 2);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);

  w.Click(120, 175);
  EXPECT_EQ(menu->chosen, 1);
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(GraphSamplingType)->Value(), 2.0);
  EXPECT_FALSE(w.list->IsOpen());
  EXPECT_FALSE(menu->IsListOpen());
  EXPECT_EQ(menu->GetLook().Caption, "ITEM 2");
  w.RunMs(600);
  EXPECT_TRUE(w.list->IsHidden());
}

TEST(DropDownList, PressOutsideOnlyClosesAndRefusedChoiceStaysOpen) {
  ListWindow w;
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(100, 100, 300, 130), GraphSamplingType, 3));
  auto* other = w.Attach(new PlainMenu(&w.h.plug, Rect(600, 100, 800, 130), TimeCodeFps, 3));
  w.AddList(Rect(0, 0, 1390, 605));
  w.RepaintAll();
  w.Click(150, 115);
  w.RunMs(300);
  // A press on the other button closes the list and does not open it for that button.
  w.Click(650, 115);
  EXPECT_FALSE(w.list->IsOpen());
  EXPECT_FALSE(other->IsListOpen());
  EXPECT_EQ(menu->chosen, 0);
  w.RunMs(600);
  EXPECT_TRUE(w.list->IsHidden());

  menu->refuse = true;
  w.SetParam(GraphSamplingType, 0);
  w.Click(150, 115);
  w.RunMs(300);
  w.Click(120, 145);  // ITEM 1
  EXPECT_EQ(menu->chosen, 1);
  EXPECT_TRUE(w.list->IsOpen());
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(GraphSamplingType)->Value(), 0.0);
}

TEST(DropDownList, GroupHeadersCollapseAndExpand) {
  ListWindow w;
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(100, 100, 300, 130), GraphSamplingType, 6, true));
  w.AddList(Rect(0, 0, 1390, 605));
  w.RepaintAll();
  w.Click(150, 115);
  // 2 headers + 6 items.
  EXPECT_FLOAT_EQ(w.list->GetListRect().H(), 8 * 30.0f);
  w.Click(120, 115);  // FIRST header
  EXPECT_EQ(menu->GetItems()[0].Kind, DropDownItemKind::GroupCollapsed);
  EXPECT_FLOAT_EQ(w.list->GetListRect().H(), 5 * 30.0f);
  EXPECT_EQ(menu->GetGroupStates(), (std::vector<int16_t>{0, 1}));
  EXPECT_TRUE(w.list->IsOpen());
  EXPECT_TRUE(menu->GetItemRowRect(1).Empty());
  w.Click(120, 115);
  EXPECT_FLOAT_EQ(w.list->GetListRect().H(), 8 * 30.0f);
  EXPECT_EQ(menu->chosen, 0);
}

TEST(DropDownList, LongListScrollsOneRowPerWheelUnitAndShowsTheCurrentRow) {
  // A box of 20 rows of 15 (the list's rect inset by 10) and 40 items.
  ListWindow w(1.0f, 400, 320);
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(20, 20, 200, 35), ChannelLayout, 40));
  w.AddList(Rect(0, 0, 400, 320));
  w.SetParam(ChannelLayout, 30);
  w.RepaintAll();
  w.Click(50, 25);
  ASSERT_TRUE(w.list->IsScrollbarShown());
  EXPECT_FLOAT_EQ(w.list->GetListRect().T, 10.0f);
  EXPECT_FLOAT_EQ(w.list->GetListRect().B, 310.0f);
  // The current row (30) ends at the bottom of the view.
  const Rect current = menu->GetItemRowRect(30);
  EXPECT_NEAR(current.B, 310.0f, 0.01f);
  const float before = w.list->GetScrollOffset();
  w.gui().OnMouseWheel(50, 100, MouseMod(), 1.0f);
  EXPECT_NEAR(before - w.list->GetScrollOffset(), 15.0f, 0.01f);
  EXPECT_EQ(menu->GetHoveredRow(), -1);
  for (int i = 0; i < 40; ++i) w.gui().OnMouseWheel(50, 100, MouseMod(), 1.0f);
  EXPECT_DOUBLE_EQ(w.list->GetScrollPosition(), 0.0);
  // The thumb moves with a drag.
  const Rect thumb = w.list->GetThumbRect();
  w.gui().OnMouseDown((thumb.L + thumb.R) / 2, thumb.T + 2, MouseMod(true));
  w.gui().OnMouseDrag((thumb.L + thumb.R) / 2, thumb.T + 2 + 75, MouseMod(true));
  w.gui().OnMouseUp((thumb.L + thumb.R) / 2, thumb.T + 77, MouseMod(true));
  // Track 300 - 15 high, thumb half of it: 75 / 142.5 of the range.
  EXPECT_NEAR(w.list->GetScrollPosition(), 75.0 / 142.5, 0.001);
  EXPECT_TRUE(w.list->IsOpen());
}

// The open list takes the keys wherever the pointer is: Up and Down step through the rows that
// can be chosen (headers too when groups fold), Home and End jump, Enter chooses as a click
// does (a header folds), Escape closes without choosing. A closed list takes no key.
TEST(DropDownList, KeysStepChooseFoldAndEscapeCloses) {
  ListWindow w;
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(100, 100, 300, 130), GraphSamplingType, 6, true));
  w.AddList(Rect(0, 0, 1390, 605));
  w.SetParam(GraphSamplingType, 1);
  w.RepaintAll();
  w.Click(150, 115);
  ASSERT_TRUE(w.list->IsOpen());
  w.Leave();
  // Items: 0 FIRST, 1 ITEM 0, 2 ITEM 1 (current), 3 ITEM 2, 4 SECOND, 5 ITEM 3, 6 ITEM 4, 7 ITEM 5.
  const struct { int key; int hovered; } steps[] = {
      {kKeyDownArrow, 3}, {kKeyDownArrow, 4}, {kKeyDownArrow, 5}, {kKeyHome, 0}, {kKeyUpArrow, 0},
      {kKeyEnd, 7},       {kKeyDownArrow, 7}, {kKeyUpArrow, 6}};
  for (const auto& s : steps) {
    EXPECT_TRUE(w.gui().PressKey(s.key));
    EXPECT_EQ(menu->GetHoveredRow(), s.hovered) << "key " << s.key;
  }
  EXPECT_TRUE(w.gui().PressKey(kKeyEnter));
  EXPECT_EQ(menu->chosen, 1);
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(GraphSamplingType)->Value(), 4.0);
  EXPECT_FALSE(w.list->IsOpen());
  EXPECT_EQ(w.gui().GetKeyFocusControl(), nullptr);
  EXPECT_FALSE(w.gui().PressKey(kKeyEscape)) << "a closed list leaves Escape to the host";

  w.RunMs(600);
  w.Click(150, 115);
  ASSERT_TRUE(w.list->IsOpen());
  EXPECT_TRUE(w.gui().PressKey(kKeyHome));
  EXPECT_TRUE(w.gui().PressKey(kKeyEnter));
  EXPECT_EQ(menu->GetItems()[0].Kind, DropDownItemKind::GroupCollapsed);
  EXPECT_TRUE(w.list->IsOpen());
  EXPECT_TRUE(w.gui().PressKey(kKeyDownArrow));
  EXPECT_EQ(menu->GetHoveredRow(), 4) << "the folded rows are skipped";
  EXPECT_FALSE(w.gui().PressKey(kKeyA)) << "other keys are not taken";
  EXPECT_TRUE(w.gui().PressKey(kKeyEscape));
  EXPECT_FALSE(w.list->IsOpen());
  EXPECT_EQ(menu->chosen, 1);
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(GraphSamplingType)->Value(), 4.0);
  w.RunMs(600);
  EXPECT_TRUE(w.list->IsHidden());
}

// In a list longer than the view the highlighted row is scrolled into view.
TEST(DropDownList, KeysScrollTheHighlightedRowIntoView) {
  ListWindow w(1.0f, 400, 320);
  auto* menu = w.Attach(new PlainMenu(&w.h.plug, Rect(20, 20, 200, 35), ChannelLayout, 40));
  w.AddList(Rect(0, 0, 400, 320));
  w.SetParam(ChannelLayout, 30);
  w.RepaintAll();
  w.Click(50, 25);
  ASSERT_TRUE(w.list->IsScrollbarShown());
  const Rect& l = w.list->GetListRect();
  auto inView = [&](int id) {
    const Rect r = menu->GetItemRowRect(id);
    return r.T >= l.T - 0.01f && r.B <= l.B + 0.01f;
  };
  EXPECT_TRUE(w.gui().PressKey(kKeyEnd));
  EXPECT_EQ(menu->GetHoveredRow(), 39);
  EXPECT_TRUE(inView(39));
  EXPECT_DOUBLE_EQ(w.list->GetScrollPosition(), 1.0);
  EXPECT_TRUE(w.gui().PressKey(kKeyHome));
  EXPECT_TRUE(inView(0));
  EXPECT_DOUBLE_EQ(w.list->GetScrollPosition(), 0.0);
  for (int i = 0; i < 25; ++i) w.gui().PressKey(kKeyDownArrow);
  EXPECT_EQ(menu->GetHoveredRow(), 25);
  EXPECT_TRUE(inView(25));
  EXPECT_NEAR(menu->GetItemRowRect(25).B, l.B, 0.01f) << "scrolled the least: the row ends at the bottom";
  EXPECT_TRUE(w.gui().PressKey(kKeyEnter));
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(ChannelLayout)->Value(), 25.0);
}

TEST(DropDownList, ChannelMenuOpensScrolledAndChoosesALayout) {
  ListWindow w;
  auto* menu = w.Attach(new ChannelDropDownMenu(&w.h.plug, Rect(20, 565, 140, 595), ChannelLayout, -1, false));
  w.AddList(Rect(0, 0, 1390, 605));
  w.RepaintAll();
  w.Click(60, 580);
  ASSERT_TRUE(w.list->IsOpen());
  EXPECT_TRUE(w.list->IsScrollbarShown());
  EXPECT_FLOAT_EQ(w.list->GetListRect().T, 10.0f);
  // Wheel down to the end, then choose the last visible row.
  for (int i = 0; i < 200; ++i) w.gui().OnMouseWheel(60, 300, MouseMod(), -1.0f);
  EXPECT_DOUBLE_EQ(w.list->GetScrollPosition(), 1.0);
  w.RunMs(400);
  const Rect& l = w.list->GetListRect();
  const int hit = w.list->HitRow(l.L + 5, l.B - 5);
  ASSERT_GE(hit, 0);
  const int id = menu->GetItems()[static_cast<size_t>(hit)].Id;
  w.Click(l.L + 5, l.B - 5);
  EXPECT_FALSE(w.list->IsOpen());
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(ChannelLayout)->Value(), static_cast<double>(id));
}

// Renders: a settings menu open at scale 1 and 2, and the channel list scrolled.
class DropDownRenders : public ::testing::TestWithParam<float> {};

TEST_P(DropDownRenders, SettingsMenuOpenAndChannelListScrolled) {
  const float scale = GetParam();
  const std::string suffix = scale > 1.5f ? "scale2" : "scale1";
  {
    ListWindow w(scale);
    w.SetParam(DarkTheme, 1);
    auto* menu = w.Attach(new GUIRefreshRateDownMenu(&w.h.plug, Rect(20, 165, 300, 195)));
    w.AddList(Rect(0, 0, 1390, 605));
    w.SetParam(GraphRefreshRateIndex, 3);
    w.RepaintAll();
    // The closed button: the pill in the button fill over the background, the caption in text.
    const std::string closed = w.WritePng("menu-settings-closed-" + suffix);
    if (scale == 1.0f) { EXPECT_LT(ShareDifferingFromMenuReference(w, "menu-settings-closed-scale1"), 0.002) << closed; }
    w.Click(100, 180);
    w.RunMs(400);
    w.Over(100, 240);
    w.RunMs(400);
    w.RepaintAll();
    const std::string path = w.WritePng("menu-settings-open-" + suffix);
    if (scale == 1.0f) { EXPECT_LT(ShareDifferingFromMenuReference(w, "menu-settings-open-scale1"), 0.002) << path; }
    const DropDownLook& L = menu->GetLook();
    const Rect list = w.list->GetListRect();
    // Selected row (NORMAL, 3) and hovered row (VERY LOW, 1) bands.
    const Rect sel = menu->GetItemRowRect(3);
    EXPECT_EQ(w.Rgb(sel.R - 4, sel.T + 2), Rgb(L.SelectedRowFill)) << path;
    const int hovered = w.list->GetHoveredRow();
    ASSERT_GE(hovered, 0);
    const Rect hov = menu->GetItemRowRect(menu->GetItems()[static_cast<size_t>(hovered)].Id);
    EXPECT_EQ(w.Rgb(hov.R - 4, hov.T + 2), Rgb(L.HoverRowFill)) << path;
    // A row that is neither: the list background.
    EXPECT_EQ(menu->GetItems()[static_cast<size_t>(hovered)].Id, 1);
    const Rect plain = menu->GetItemRowRect(5);
    EXPECT_EQ(w.Rgb(plain.R - 4, plain.T + 2), Rgb(L.ListBackground)) << path;
    // Outside the list: what lies below.
    EXPECT_EQ(w.Rgb(list.R + 40, list.T + 5), 0x1A1C20u) << path;
  }
  {
    ListWindow w(scale);
    auto* menu = w.Attach(new ChannelDropDownMenu(&w.h.plug, Rect(20, 565, 140, 595), ChannelLayout, -1, false));
    w.AddList(Rect(0, 0, 1390, 605));
    w.RepaintAll();
    w.Click(60, 580);
    for (int i = 0; i < 30; ++i) w.gui().OnMouseWheel(60, 300, MouseMod(), -1.0f);
    w.RunMs(400);
    w.RepaintAll();
    const std::string path = w.WritePng("menu-channel-scrolled-" + suffix);
    const Rect thumb = w.list->GetThumbRect();
    EXPECT_GT(thumb.T, w.list->GetTrackRect().T) << path;
    // The thumb line in the item text colour at its centre.
    EXPECT_EQ(w.Rgb((thumb.L + thumb.R) / 2, (thumb.T + thumb.B) / 2), Rgb(menu->GetLook().ItemText)) << path;
  }
}

// The GUI scaling, export-directory and channel menus in the light theme: the closed buttons
// (the channel menu in both colour modes) and the open lists, with their texts and colours.
TEST_P(DropDownRenders, ScaleExportDirectoryAndChannelColourModes) {
  const float scale = GetParam();
  const std::string suffix = scale > 1.5f ? "scale2" : "scale1";
  ListWindow w(scale, 700, 420);
  w.SetParam(DarkTheme, 0);
  auto* gui = w.Attach(new SetGUIScaleDropDownMenu(&w.h.plug, Rect(20, 20, 300, 50)));
  auto* dir = w.Attach(new NormalizationPathSelection(&w.h.plug, nullptr, &w.gui(), Rect(20, 70, 300, 100)));
  auto* themed = w.Attach(new ChannelDropDownMenu(&w.h.plug, Rect(20, 370, 140, 400), ChannelLayout, -1, false));
  auto* panel = w.Attach(new ChannelDropDownMenu(&w.h.plug, Rect(160, 370, 300, 400), FileAnalysisChannelLayout, 0, false));
  w.AddList(Rect(0, 0, 700, 420));
  w.SetParam(NormalizationExportPathIndex, 1);
  w.SetParam(ChannelLayout, 1);
  w.SetParam(FileAnalysisChannelLayout, 1);
  w.RepaintAll();
  w.RunMs(20);
  w.RepaintAll();
  const std::string closed = w.WritePng("menu-scale-dir-channel-closed-" + suffix);
  // The GUI scaling button follows the window's scale.
  EXPECT_EQ(gui->GetLook().Caption, scale > 1.5f ? "200%" : "100%") << closed;
  EXPECT_EQ(dir->GetLook().Caption, "INPUT FILE SUBDIR") << closed;
  // The main-window channel button follows the light theme; the analysis panel's stays light on
  // dark: compare the pill fill just inside the left end of each button.
  EXPECT_EQ(themed->GetLook().ButtonFill, Color(38, 29, 31, 35));
  EXPECT_EQ(panel->GetLook().ButtonFill, Color(38, 250, 250, 250));
  EXPECT_EQ(panel->GetLook().ButtonText, Color(255, 250, 250, 250));
  auto over = [](const Color& c, uint32_t below) {
    auto mix = [&](int fg, int bg) { return (fg * c.A + bg * (255 - c.A) + 127) / 255; };
    return static_cast<uint32_t>((mix(c.R, (below >> 16) & 0xFF) << 16) | (mix(c.G, (below >> 8) & 0xFF) << 8) |
                                 mix(c.B, below & 0xFF));
  };
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(40, 372), over(themed->GetLook().ButtonFill, 0x1A1C20u)), 3) << closed;
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(180, 372), over(panel->GetLook().ButtonFill, 0x1A1C20u)), 3) << closed;

  // The scaling list: thirteen rows under its header, 65% and 85% between their neighbours.
  w.Click(100, 35);
  w.RunMs(400);
  w.RepaintAll();
  const std::string scaleOpen = w.WritePng("menu-scale-open-" + suffix);
  ASSERT_TRUE(w.list->IsOpen());
  if (scale == 1.0f) { EXPECT_LT(ShareDifferingFromMenuReference(w, "menu-scale-open-scale1"), 0.002) << scaleOpen; }
  std::vector<std::string> labels;
  for (const DropDownMenuItem& item : gui->GetItems()) labels.push_back(item.Label);
  EXPECT_EQ(labels, (std::vector<std::string>{"GUI SCALING", "50%", "65%", "75%", "85%", "100%", "125%", "150%", "175%",
                                               "200%", "250%", "300%", "350%", "400%"}));
  const Rect sel = gui->GetItemRowRect(scale > 1.5f ? 6 : 2);
  EXPECT_EQ(w.Rgb(sel.R - 4, sel.T + 2), Rgb(gui->GetLook().SelectedRowFill)) << scaleOpen;
  EXPECT_EQ(w.Rgb(sel.R - 4, sel.B + 2 + 30), Rgb(Color(255, 250, 250, 250))) << "light list background " << scaleOpen;
  EXPECT_TRUE(w.gui().PressKey(kKeyEscape));
  w.RunMs(600);

  // The export-directory list, then CUSTOM: the button shows the chosen folder and no title.
  w.Click(100, 85);
  w.RunMs(400);
  w.RepaintAll();
  const std::string dirOpen = w.WritePng("menu-export-dir-open-" + suffix);
  ASSERT_TRUE(w.list->IsOpen());
  w.Click(60, dir->GetItemRowRect(4).T + 5);
  w.RunMs(600);
  w.RepaintAll();
  const std::string custom = w.WritePng("menu-export-dir-custom-" + suffix);
  EXPECT_DOUBLE_EQ(w.h.plug.GetParam(NormalizationExportPathIndex)->Value(), 4.0);
  EXPECT_FALSE(dir->GetLook().ShowTitle) << custom;
  EXPECT_EQ(dir->GetLook().CaptionOverride, dir->GetExportPath()) << custom;

  // A stored folder longer than the button: shown from the store at once, cut to fit before
  // the chevron.
  SettingsStore store;
  store.SetString(kNormalizationExportPathKey, "/home/someone/Music/Projects/2026/Mastering/Normalized Exports/", "Settings");
  auto* longDir = w.Attach(new NormalizationPathSelection(&w.h.plug, &store, &w.gui(), Rect(20, 120, 300, 150)));
  w.RunMs(20);
  w.RepaintAll();
  const std::string cut = w.WritePng("menu-export-dir-long-" + suffix);
  EXPECT_EQ(longDir->GetLook().CaptionOverride, "/home/someone/Music/Projects/2026/Mastering/Normalized Exports/");
}

INSTANTIATE_TEST_SUITE_P(Scales, DropDownRenders, ::testing::Values(1.0f, 2.0f));

}  // namespace
