// What reaches the screen, on a server with MIT-SHM (frames drawn straight into the shared
// segment) and on one without it (plain XPutImage): the first frame, a later frame of one
// changed control, and the frame after a resize, each pixel for pixel as the window drew it.
#include <gtest/gtest.h>

#include <filesystem>

#include "WDL/IPlug/gui/FontTable.h"
#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

class Swatch : public IControl {
 public:
  Swatch(const Rect& r, const Color& c, const char* label) : IControl(r), color(c), mLabel(label) {}
  void Draw(IGraphics* g) override {
    g->FillRect(color, GetDrawRect());
    if (!mLabel.empty())
      g->DrawText(TextStyle("OpenSans-SemiBold", 14, Color(255, 255, 255, 255)), mLabel.c_str(), GetDrawRect());
  }
  Color color;

 private:
  std::string mLabel;
};

struct PresentCase {
  bool sharedMemory;
  const char* name;
};

class X11PresentTest : public ::testing::TestWithParam<PresentCase> {};

// Pixels of the window's top-left w x h on the screen that differ from what its surface holds.
int DifferingPixels(const std::string& display, IGraphicsX11* gui, int w, int h, const std::string& png) {
  cairo_surface_t* shot = Screenshot(display, png);
  if (!shot) return -1;
  cairo_surface_t* drawn = gui->GetSurface();
  int differing = 0;
  if (!drawn || cairo_image_surface_get_width(drawn) < w || cairo_image_surface_get_height(drawn) < h) {
    differing = -1;
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (PixelAt(shot, x, y) != PixelAt(drawn, x, y)) ++differing;
  }
  cairo_surface_destroy(shot);
  return differing;
}

uint32_t ScreenPixel(const std::string& display, int x, int y, const std::string& png) {
  cairo_surface_t* shot = Screenshot(display, png);
  if (!shot) return 0xFFFFFFFFu;
  const uint32_t v = PixelAt(shot, x, y);
  cairo_surface_destroy(shot);
  return v;
}

TEST_P(X11PresentTest, FirstFrameLaterFramesAndResizeReachTheScreenUnchanged) {
  const PresentCase c = GetParam();
  XvfbServer server(c.sharedMemory ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "MIT-SHM"});
  VTR_REQUIRE_XVFB(server);
  std::filesystem::create_directories(OutputPath(""));
  const std::string png = OutputPath(std::string("x11_present_") + c.name + ".png");

  X11Gui x(server.Name());
  FontTable fonts;
  fonts.RegisterFonts(*x.gui);
  x.gui->Resize(200, 120);
  x.gui->AttachControl(new Swatch(Rect(0, 0, 400, 300), Color(255, 20, 24, 28), ""));
  auto* readout = static_cast<Swatch*>(x.gui->AttachControl(new Swatch(Rect(10, 10, 110, 50), Color(255, 200, 40, 40), "-23.0")));
  x.gui->AttachControl(new Swatch(Rect(10, 60, 190, 110), Color(255, 30, 60, 200), "Integrated"));
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > 0; }));
  x.Run(100);
  EXPECT_EQ(x.gui->IsUsingSharedMemory(), c.sharedMemory);
  EXPECT_EQ(x.gui->IsDrawingIntoSharedMemory(), c.sharedMemory);
  EXPECT_EQ(DifferingPixels(server.Name(), x.gui, 200, 120, png), 0) << "first frame";

  // One control changes: only its rect is drawn and presented, over the frame before it.
  readout->color = Color(255, 40, 180, 60);
  readout->SetDirty(false);
  int painted = x.gui->GetPaintCount();
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > painted; }));
  x.Run(50);
  EXPECT_EQ(ScreenPixel(server.Name(), 12, 12, png), 0x28B43Cu);
  EXPECT_EQ(DifferingPixels(server.Name(), x.gui, 200, 120, png), 0) << "a later frame";

  // A larger window: new pixels (and, with MIT-SHM, a new segment) at the new size.
  painted = x.gui->GetPaintCount();
  x.gui->Resize(320, 200);
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > painted; }));
  x.Run(100);
  ASSERT_NE(x.gui->GetSurface(), nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(x.gui->GetSurface()), 320);
  EXPECT_EQ(x.gui->IsDrawingIntoSharedMemory(), c.sharedMemory);
  EXPECT_EQ(ScreenPixel(server.Name(), 310, 190, png), 0x14181Cu);
  EXPECT_EQ(DifferingPixels(server.Name(), x.gui, 320, 200, png), 0) << "after the resize";

  // And a frame after the resize still arrives.
  readout->color = Color(255, 200, 40, 40);
  readout->SetDirty(false);
  painted = x.gui->GetPaintCount();
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > painted; }));
  x.Run(50);
  EXPECT_EQ(ScreenPixel(server.Name(), 12, 12, png), 0xC82828u);
  x.gui->CloseWindow();
}

INSTANTIATE_TEST_SUITE_P(Servers, X11PresentTest,
                         ::testing::Values(PresentCase{true, "shared_memory"}, PresentCase{false, "plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
