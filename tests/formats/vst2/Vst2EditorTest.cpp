// The editor as a VST2 host on Linux opens it: a child of the host's X window, driven by the
// host's idle calls on its GUI thread, on a private X server. The painted window is written as
// a PNG under the build folder.
#include <gtest/gtest.h>

#define KeyCode XlibKeyCode
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyCode
#include <cairo/cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/XvfbServer.h"
#include "tests/formats/vst2/Vst2ModuleHost.h"

using namespace vst2;
using namespace vst2test;

namespace {

// Idles the editor as a host does (about 60 times a second) while feeding a stereo tone.
void IdleWithAudio(Instance& plug, int rounds)
{
  std::vector<float> l(512), r(512), ol(512), orr(512);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  static int64_t t = 0;
  for (int k = 0; k < rounds; ++k)
  {
    for (int b = 0; b < 2; ++b)
    {
      for (int i = 0; i < 512; ++i, ++t)
        l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] =
            static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(t) / 48000.0));
      plug.Effect()->processReplacing(plug.Effect(), in, out, 512);
    }
    EXPECT_EQ(plug.Call(effEditIdle), 0);
    usleep(16000);
  }
}

}  // namespace

TEST(Vst2Editor, OpensInTheHostWindowAndPaintsFromIdleCalls)
{
  vtrtest::XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  ASSERT_NE(Module(), nullptr) << dlerror();
  setenv("DISPLAY", server.Name().c_str(), 1);

  HostState host;
  Instance plug(host);
  ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  ERect* rect = nullptr;
  ASSERT_EQ(plug.Call(effEditGetRect, 0, 0, &rect), 1);
  const int editorWidth = rect->right - rect->left;
  const int editorHeight = rect->bottom - rect->top;
  ASSERT_GT(editorWidth, 100);
  ASSERT_GT(editorHeight, 100);

  // The host's parent window, on the host's own connection.
  Display* d = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(d, nullptr);
  const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(editorWidth),
                                            static_cast<unsigned>(editorHeight), 0, 0, 0xFF00FF);
  XMapWindow(d, parent);
  XSync(d, False);

  void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
  ASSERT_EQ(plug.Call(effEditOpen, 0, reinterpret_cast<intptr_t>(d), handle), 1);
  // Parameter changes from another thread reach the window through the idle calls.
  AEffect* e = plug.Effect();
  std::thread audio([e] {
    for (int i = 0; i < 20; ++i)
      e->setParameter(e, 5, (i % 2) ? 1.0f : 0.0f);
  });
  audio.join();
  IdleWithAudio(plug, 90);

  // The plug-in's window is a child of the parent.
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(d, parent, &root, &up, &children, &count));
  EXPECT_EQ(count, 1u);
  if (children)
    XFree(children);

  XSync(d, False);
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, parent, &attributes);
  ASSERT_EQ(attributes.map_state, IsViewable);
  // Hosts ask for the size again after opening: the window restored its stored size.
  ASSERT_EQ(plug.Call(effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, attributes.width);
  EXPECT_EQ(rect->bottom - rect->top, attributes.height);
  // What the test server's screen shows of it.
  const int width = std::min(attributes.width, DisplayWidth(d, 0));
  const int height = std::min(attributes.height, DisplayHeight(d, 0));
  XImage* image = XGetImage(d, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  std::set<unsigned long> colours;
  int magenta = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>(p);
      if (colours.size() < 64)
        colours.insert(p);
      magenta += p == 0xFF00FF;
    }
  cairo_surface_mark_dirty(png);
  const std::string path = std::string(VTR_BINARY_DIR) + "/tests/vst2-editor.png";
  EXPECT_EQ(cairo_surface_write_to_png(png, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);
  // The plug-in's window covers the whole parent: none of the parent's magenta shows. (The
  // window holds only the closed drop-down menus, so what it paints is the window's clear.)
  EXPECT_EQ(magenta, 0);
  EXPECT_GE(colours.size(), 1u);
  XDestroyImage(image);

  // Closing and opening again, as hosts do when the user toggles the editor.
  EXPECT_EQ(plug.Call(effEditClose), 1);
  IdleWithAudio(plug, 3);
  ASSERT_EQ(plug.Call(effEditOpen, 0, 0, handle), 1);
  IdleWithAudio(plug, 5);
  EXPECT_EQ(plug.Call(effEditClose), 1);

  XDestroyWindow(d, parent);
  XCloseDisplay(d);
}

// The editor opened under another client's window (a host's tooltip over the scale labels as
// the editor opens, then one over the whole editor, through two more reopenings) ends with the
// pixels of an opening that nothing covered: what the window uncovers is painted again, and each
// opening paints the whole window. The host drives it with idle calls only.
TEST(Vst2Editor, OpenedUnderAnotherWindowItIsPaintedWholeOnceUncovered)
{
  vtrtest::XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  ASSERT_NE(Module(), nullptr) << dlerror();
  setenv("DISPLAY", server.Name().c_str(), 1);

  HostState host;
  Instance plug(host);
  ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  IdleWithAudio(plug, 1);
  Display* d = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(d, nullptr);
  ERect* rect = nullptr;
  ASSERT_EQ(plug.Call(effEditGetRect, 0, 0, &rect), 1);
  const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(rect->right - rect->left),
                                            static_cast<unsigned>(rect->bottom - rect->top), 0, 0, 0xFF00FF);
  XMapWindow(d, parent);
  XSync(d, False);
  void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));

  // Opens the editor with a red override-redirect window over cover while it opens (none for an
  // empty one), idles without audio until the cover went, and returns the parent's pixels.
  int width = 0, height = 0;
  auto open = [&](XRectangle cover) {
    Window tooltip = 0;
    if (cover.width > 0)
    {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.background_pixel = 0xFF0000;
      tooltip = XCreateWindow(d, DefaultRootWindow(d), cover.x, cover.y, cover.width, cover.height, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(d, tooltip);
      XSync(d, False);
    }
    std::vector<uint32_t> pixels;
    if (plug.Call(effEditOpen, 0, reinterpret_cast<intptr_t>(d), handle) != 1)
      return pixels;
    for (int i = 0; i < 60; ++i, usleep(16000))
      plug.Call(effEditIdle);
    if (tooltip)
    {
      XDestroyWindow(d, tooltip);
      XSync(d, False);
    }
    for (int i = 0; i < 30; ++i, usleep(16000))
      plug.Call(effEditIdle);
    XWindowAttributes wa{};
    XGetWindowAttributes(d, parent, &wa);
    width = std::min(wa.width, DisplayWidth(d, 0));
    height = std::min(wa.height, DisplayHeight(d, 0));
    if (XImage* image = XGetImage(d, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap))
    {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
      XDestroyImage(image);
    }
    plug.Call(effEditClose);
    return pixels;
  };

  const std::vector<uint32_t> clean = open(XRectangle{0, 0, 0, 0});
  ASSERT_FALSE(clean.empty());
  EXPECT_EQ(std::count(clean.begin(), clean.end(), 0xFF00FFu), 0) << "the editor covers its parent";
  const XRectangle covers[] = {{40, 60, 50, 46}, {0, 0, 1200, 700}, {200, 120, 50, 46}};
  for (const XRectangle& cover : covers)
  {
    SCOPED_TRACE("cover at " + std::to_string(cover.x) + "," + std::to_string(cover.y));
    const std::vector<uint32_t> shown = open(cover);
    ASSERT_EQ(shown.size(), clean.size());
    int red = 0, differingUnderCover = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
      {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        red += shown[i] == 0xFF0000;
        differingUnderCover += shown[i] != clean[i] && x >= cover.x && x < cover.x + cover.width && y >= cover.y &&
                               y < cover.y + cover.height;
      }
    EXPECT_EQ(red, 0);
    EXPECT_EQ(differingUnderCover, 0);
  }
  XDestroyWindow(d, parent);
  XCloseDisplay(d);
}
