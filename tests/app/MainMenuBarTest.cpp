// The program's main menu bar on the meter's window-less GUI, the animations on a simulated
// clock: the File and Help titles stay under the VIEW panel while it is open and while it fades
// out after its close, and come back once it is gone.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "app/MainMenuBar.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"

namespace {

using namespace ParameterIndex;

class MenuBarOverTheViewPanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    ASSERT_NE(gui, nullptr);
    gui->Resize(1390, 630);
    gui->OpenWindow(nullptr);
    bar = new MainMenuBar([](int) {});
    bar->SetCoveredTest([this](const Rect& r) { return meter->ViewPanelCovers(r); });
    gui->AttachControl(bar);
    // A panel never opened covers nothing, from the first frame on: the program's first clicks
    // come before the panel's animation has ticked.
    EXPECT_FALSE(meter->ViewPanelCovers(bar->GetDrawRect()));
    RunMs(500);
  }
  void TearDown() override
  {
    if (gui)
      gui->CloseWindow();
  }
  void RunMs(int ms, int step = 16)
  {
    for (int t = 0; t < ms; t += step)
    {
      clock.AdvanceMs(step);
      gui->Tick();
    }
  }
  void ClickAt(float x, float y)
  {
    gui->OnMouseDown(x, y, MouseMod(true));
    gui->OnMouseUp(x, y, MouseMod(true));
  }
  // The File title's pill, left of its text, as the window shows it.
  uint32_t FilePill()
  {
    cairo_surface_t* s = gui->GetSurface();
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + 25 * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[53] & 0xFFFFFFu;
  }
  void WritePng(const std::string& name)
  {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "app-renders";
    std::filesystem::create_directories(dir);
    cairo_surface_write_to_png(gui->GetSurface(), (dir / (name + ".png")).c_str());
  }

  vtrtest::SimulatedClock clock;  // before the meter: its animations start on the simulated clock
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
  MainMenuBar* bar = nullptr;
  static constexpr uint32_t kPill = 0x24272D;  // the titles' dark pill, 36 39 45
};

TEST_F(MenuBarOverTheViewPanel, TheTitlesStayHiddenUntilTheClosingPanelIsGone)
{
  EXPECT_EQ(FilePill(), kPill) << "the titles show on the top bar";
  ClickAt(25, 24);  // the view button
  RunMs(1000);
  EXPECT_TRUE(bar->IsCovered());
  EXPECT_NE(FilePill(), kPill) << "the titles show on the open panel";

  // The close cross: every frame of the fade (0.45 s) leaves the panel's header without them.
  ClickAt(160, 25);
  int frames = 0;
  for (int t = 0; t < 440; t += 16, ++frames)
  {
    RunMs(16);
    if (t == 80)
      WritePng("view-panel-closing-96ms");
    ASSERT_NE(FilePill(), kPill) << "a full-strength File pill at " << t + 16 << " ms of the close";
    ASSERT_TRUE(bar->IsCovered()) << "at " << t + 16 << " ms of the close";
  }
  EXPECT_GT(frames, 20);

  // Once the panel has gone they are back, and take clicks again.
  RunMs(600);
  EXPECT_FALSE(bar->IsCovered());
  EXPECT_EQ(FilePill(), kPill) << "the titles did not come back";
  ClickAt(68, 25);
  EXPECT_EQ(bar->OpenMenu(), 0);
}

}  // namespace
