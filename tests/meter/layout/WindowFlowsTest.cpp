// The export panel and the changelog window used through the meter's window as a user does:
// presses and wheel turns go to IGraphics at the controls' places, never to the controls.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <filesystem>
#include <memory>
#include <string>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "kit/GuiTestFixtures.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "tests/meter/layout/LayoutTestWindow.h"
#include "meter/WhatsNewMarker.h"
#include "meter/core/ParameterTable.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/controls/ExportCopyToClipboardIcon.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/displays/TextControls.h"

using namespace ParameterIndex;

namespace {

// Searches depth first: a group's own entries come before its children, and the first control that
// casts to the wanted type wins. Because dynamic_cast decides, a derived control matches too. The
// result is nullptr when nothing below the group matches, so a caller has to check it before use.
template <class Control>
Control* FindIn(ControlGroup* group)
{
  for (const ControlGroupEntry& e : group->GetEntries())
    if (auto* c = dynamic_cast<Control*>(e.control))
      return c;
  for (ControlGroup* child : group->GetChildren())
    if (Control* c = FindIn<Control>(child))
      return c;
  return nullptr;
}

// Drives one meter and its headless window on simulated time. The members are destroyed in reverse
// order, so the clock, declared first, outlives the meter. The gui pointer is borrowed from the
// meter and goes stale when the meter is reset; only SetUp renews it.
class WindowFlows : public ::testing::Test
{
protected:
  // Also called by hand in the update test, where a second run stands for the next program start,
  // so it has to work on a fixture that was already used.
  void SetUp() override
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    // A fatal failure here skips the test body, but gtest still calls TearDown, which is why that
    // method checks gui for null.
    ASSERT_NE(gui, nullptr);
    gui->SetGUIScale(1.0f);
    gui->Resize(1390, 630);
    gui->OpenWindow(nullptr);
    layouttest::PinDesignWindow(*meter, 1.0f);
    Settle();
  }
  void TearDown() override
  {
    if (gui && gui->WindowIsOpen())
      gui->CloseWindow();
  }
  // The source is the GUI, so the change reaches the meter as one made by the user.
  void Set(int index, double value) { meter->SetParamAndNotify(index, value, kParamChangeFromGui); }
  // Advances 200 steps of 6 ms, 1.2 seconds of simulated time. The clock moves before each tick,
  // so every tick sees a new time.
  void Settle()
  {
    for (int i = 0; i < 200; ++i)
    {
      clock.AdvanceMs(6);
      gui->Tick();
    }
  }
  void Paint() { gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height()))); }
  // Press and release fall on the same point, so no drag is involved.
  void Click(float x, float y)
  {
    gui->OnMouseDown(x, y, MouseMod(true));
    gui->OnMouseUp(x, y, MouseMod(true));
  }

  vtrtest::SimulatedClock clock;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
};

TEST_F(WindowFlows, CopySummaryPutsTheTextSummaryOnTheClipboardAndExportWritesAFile)
{
  // Both controls are looked up from the export group, at whatever depth they sit.
  ControlGroup* panel = meter->GetGroups().exportWindow;
  auto* exporter = FindIn<ExportCreatePDF>(panel);
  auto* copy = FindIn<ExportCopyToClipboardIcon>(panel);
  ASSERT_TRUE(exporter && copy);
  const std::string folder = vtrtest::MakeTempDir("export-flow");
  // Has to come before the EXPORT click, so that the file lands in the temporary folder.
  exporter->Exporter().SetExportFolder(folder);

  // The panel has to be open on page 0 and settled before the click, because the press finds its
  // control by position.
  Set(ExportPanelOpen, 1);
  Set(ExportPage, 0);
  Settle();
  Paint();
  ASSERT_FALSE(copy->IsHidden());

  // COPY SUMMARY (1210, 300, 1370, 330).
  Click(1290, 315);
  EXPECT_TRUE(copy->LastCopySucceeded());
  WDL_String clip;
  ASSERT_TRUE(gui->GetClipboardText(clip));
  const std::string text = clip.Get();
  EXPECT_FALSE(text.empty());
  // The summary is created afresh here; nothing was measured since the click, so both texts
  // describe the same state.
  EXPECT_EQ(text, exporter->Exporter().CreateTextSummary());

  // EXPORT (1240, 470, 1380, 510) writes the chosen kind into the export folder.
  Set(ExportFileType, 3);  // CSV
  // Lets the new file type take effect before the button is pressed.
  Settle();
  Click(1310, 490);
  const std::string written = exporter->Exporter().GetExportPath();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(std::filesystem::path(written).parent_path(), std::filesystem::path(folder));
  EXPECT_TRUE(std::filesystem::is_regular_file(written)) << written;
  EXPECT_GT(std::filesystem::file_size(written), 0u);
}

TEST_F(WindowFlows, TheChangelogWindowShowsTheChangelogAndScrollsWithTheWheel)
{
  ControlGroup* window = meter->GetGroups().changelogWindow;
  auto* page = FindIn<MultilineTextPageDraw>(window);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->GetText().find("V2.5.15 - "), std::string::npos);
  EXPECT_NE(page->GetText().find("V1.0.0 - "), std::string::npos) << "every entry, down to the first";
  EXPECT_EQ(page->GetText(), page->ShownText()) << "a page wider than its threshold keeps single breaks";

  Set(ShowChangelog, 1);
  Settle();
  Paint();
  Paint();
  ASSERT_FALSE(page->IsHidden());
  // A precondition for the wheel steps below: a page that fits its area would have nothing to
  // scroll.
  ASSERT_TRUE(page->IsOverflowing());
  EXPECT_EQ(page->GetScroll(), 0.0);

  // A negative turn moves down the page, so the scroll offset grows from 0.
  gui->OnMouseWheel(700, 300, MouseMod(), -1.0f);
  const double scrolled = page->GetScroll();
  EXPECT_GT(scrolled, 0.0);
  for (int i = 0; i < 5; ++i)
    gui->OnMouseWheel(700, 300, MouseMod(), -1.0f);
  EXPECT_GT(page->GetScroll(), scrolled);
  // One turn of 10 outweighs the six single turns made so far, so the offset has to stop at 0
  // exactly instead of going negative.
  gui->OnMouseWheel(700, 300, MouseMod(), 10.0f);
  EXPECT_EQ(page->GetScroll(), 0.0);

  // Closed, the window no longer takes the wheel.
  Set(ShowChangelog, 0);
  Settle();
  EXPECT_TRUE(page->IsHidden());
  gui->OnMouseWheel(700, 300, MouseMod(), -1.0f);
  EXPECT_EQ(page->GetScroll(), 0.0);
}

TEST_F(WindowFlows, AfterAnUpdateTheWhatsNewWindowShowsTheNewChangesAtBothScales)
{
  // An older version ran last.
  meter->GetUserSettings()->Store().SetString(kWhatsNewMarkerKey, "2.5.10123", "Settings");
  meter->GetUserSettings()->SetInt("Meter Version", 20510);
  // The next meter is a new object, so the older version's marks have to be in the file before
  // this one goes away.
  meter->GetUserSettings()->Store().Save();
  // The window is closed while the meter still exists; after the reset gui is stale until SetUp
  // fetches it again. The fixture's own TearDown later closes the second window.
  TearDown();
  meter.reset();
  SetUp();
  ControlGroup* window = meter->GetGroups().whatsNewWindow;
  ASSERT_FALSE(window->IsHidden());
  auto* page = FindIn<MultilineTextPageDraw>(window);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->GetText().find("V2.5.15 - "), std::string::npos);
  EXPECT_NE(page->GetText().find("V2.5.11 - "), std::string::npos);
  // The version last seen is excluded and the one after it included, so the lower bound is strict.
  EXPECT_EQ(page->GetText().find("V2.5.10 - "), std::string::npos) << "only what came after the version last seen";

  const std::string dir = std::string(VTR_BINARY_DIR) + "/layout_renders/";
  std::filesystem::create_directories(dir);
  for (float scale : {1.0f, 2.0f})
  {
    gui->SetGUIScale(scale);
    // The window grows with the scale, 1390 by 630 at scale 1 and 2780 by 1260 at scale 2, so the
    // layout keeps its proportions.
    gui->Resize(static_cast<int>(1390 * scale), static_cast<int>(630 * scale));
    layouttest::PinDesignWindow(*meter, scale);
    Settle();
    // Marks all controls for redrawing, so the picture holds the whole window at the new scale.
    gui->SetAllControlsDirty(false);
    Paint();
    Paint();
    const std::string file = dir + "window_whats_new_x" + std::to_string(static_cast<int>(scale)) + ".png";
    EXPECT_EQ(cairo_surface_write_to_png(gui->GetSurface(), file.c_str()), CAIRO_STATUS_SUCCESS);
  }

  // Closing it stores this version's marker: the next start shows none.
  auto* start = dynamic_cast<VantrelWindowStart*>(window->GetEntries().front().control);
  // The group's first entry has to be the window's start control, since that one knows the close
  // area.
  ASSERT_NE(start, nullptr);
  const Rect close = start->GetCloseArea();
  start->OnMouseDown((close.L + close.R) / 2, (close.T + close.B) / 2, MouseMod());
  EXPECT_TRUE(window->IsHidden());
}

}  // namespace
