// The AAX GUI as our test host opens it: the meter's window inside the host's view (a child of
// the host's X window) on a private X server, driven by the host's timer calls, with the
// screen's picture taken by `import` and written under the build folder.
#include <gtest/gtest.h>

#include <cairo/cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "WDL/IPlug/platform/ChildProcess.h"
#include "tests/WDL/IPlug/AAX/AaxTestHost.h"
#include "tests/kit/XvfbServer.h"

// Xlib last: its macros would rewrite names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace aaxtest;

namespace {

// The host's view: its X window, which follows the sizes the plug-in asks for.
class TestViewContainer final : public AAX_IViewContainer
{
public:
  TestViewContainer(Display* display, Window window) : mDisplay(display), mWindow(window) {}
  void* GetPtr() override { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  AAX_Result SetViewSize(const AAX_Point& size) override
  {
    sizes.push_back(size);
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
    XSync(mDisplay, False);
    return AAX_SUCCESS;
  }
  std::vector<AAX_Point> sizes;

private:
  Display* mDisplay;
  Window mWindow;
};

// Timer calls of the host (about 60 a second) while a stereo tone is rendered.
void Wake(AAX_IEffectGUI& gui, Instance& plug, int rounds)
{
  std::vector<std::vector<float>> in(2, std::vector<float>(512)), out(2, std::vector<float>(512));
  static int64_t t = 0;
  for (int k = 0; k < rounds; ++k)
  {
    for (int b = 0; b < 2; ++b)
    {
      for (int i = 0; i < 512; ++i, ++t)
        in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] =
            static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(t) / 48000.0));
      plug.Render(in, out, 512);
    }
    EXPECT_EQ(gui.TimerWakeup(), AAX_SUCCESS);
    usleep(16000);
  }
}

}  // namespace

TEST(AaxGui, OpensInTheHostViewAndPaints)
{
  vtrtest::XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  ASSERT_NE(TheModule().handle, nullptr) << dlerror();
  ASSERT_EQ(Description().effects.size(), 1u);
  setenv("DISPLAY", server.Name().c_str(), 1);

  Instance plug;
  ASSERT_TRUE(plug.Ok());
  TestEffect& effect = *Description().effects.front().second;
  auto create = reinterpret_cast<AAX_CreateEffectGUIProc>(effect.procs[AAX_eProcPtrID_Create_EffectGUI]);
  ASSERT_NE(create, nullptr);
  Owned<AAX_IEffectGUI> gui(create());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(gui->Initialize(plug.Params()), AAX_SUCCESS);
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  const int width = static_cast<int>(size.horz);
  const int height = static_cast<int>(size.vert);
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 100);

  // The host's view window, on the host's own connection.
  Display* d = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(d, nullptr);
  const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, 0xFF00FF);
  XMapWindow(d, parent);
  XSync(d, False);
  TestViewContainer container(d, parent);
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  Wake(*gui, plug, 90);

  // The plug-in's window is the view's one child and fills it.
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(d, parent, &root, &up, &children, &count));
  ASSERT_EQ(count, 1u);
  XWindowAttributes child{};
  XGetWindowAttributes(d, children[0], &child);
  XFree(children);
  EXPECT_EQ(child.map_state, IsViewable);
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(static_cast<int>(size.horz), child.width);
  EXPECT_EQ(static_cast<int>(size.vert), child.height);
  // A size the window asks for reached the view as {height, width}.
  for (const AAX_Point& s : container.sizes)
  {
    EXPECT_EQ(static_cast<int>(s.vert), child.height);
    EXPECT_EQ(static_cast<int>(s.horz), child.width);
  }

  // The screen's picture of the view, taken as a user would take it.
  XSync(d, False);
  const std::string png = std::string(VTR_BINARY_DIR) + "/tests/aax-editor.png";
  if (ProgramExists("import"))
  {
    const ChildResult shot =
        RunChildProcess({"import", "-display", server.Name(), "-window", std::to_string(parent), png}, false, 30000);
    ASSERT_TRUE(shot.exited);
    ASSERT_EQ(shot.exitCode, 0);
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    EXPECT_EQ(w, child.width);
    EXPECT_EQ(h, child.height);
    // The meter's window covers the view: none of the view's magenta shows.
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    int magenta = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        magenta += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == 0xFF00FF;
    EXPECT_EQ(magenta, 0);
    cairo_surface_destroy(image);
  }

  // Closing the view and opening it again, as hosts do when the user toggles the window.
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  Wake(*gui, plug, 3);
  ASSERT_TRUE(XQueryTree(d, parent, &root, &up, &children, &count));
  if (children)
    XFree(children);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  Wake(*gui, plug, 5);
  gui.reset();  // Release closes the window
  XDestroyWindow(d, parent);
  XCloseDisplay(d);
}
