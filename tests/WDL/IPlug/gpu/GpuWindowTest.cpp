// The GPU back end in the program's X window: the window draws through an OpenGL 3.2 core
// context, follows resizes, makes a new context after losing its own, and falls back to the
// image surface, silently, when no context can be had; a framebuffer that cannot be made at a
// later size leaves the target not ready (the GPU switch then reports the failure).
#include <gtest/gtest.h>

#include <filesystem>

#include "GpuTestSupport.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/platform/X11TestSupport.h"

using namespace gputest;

namespace {

class BoxControl : public IControl {
 public:
  BoxControl(const Rect& r, const Color& c, const char* label) : IControl(r), mColor(c), mLabel(label) {}
  void Draw(IGraphics* g) override {
    g->FillRoundRect(mColor, GetDrawRect(), 6);
    if (!mLabel.empty())
      g->DrawText(TextStyle("OpenSans-SemiBold", 14, Color(255, 255, 255, 255)), mLabel.c_str(), GetDrawRect());
  }
  void OnPaint(bool ready) override { lastReady = ready; }
  bool lastReady = true;

 private:
  Color mColor;
  std::string mLabel;
};

BoxControl* AddBoxes(IGraphics* g) {
  g->AttachControl(new BoxControl(Rect(0, 0, 200, 120), Color(255, 20, 24, 28), ""));
  g->AttachControl(new BoxControl(Rect(10, 10, 90, 50), Color(255, 200, 40, 40), "-23.0"));
  g->AttachControl(new BoxControl(Rect(100, 10, 190, 50), Color(255, 40, 160, 60), "LUFS"));
  return static_cast<BoxControl*>(
      g->AttachControl(new BoxControl(Rect(10, 60, 190, 110), Color(255, 30, 60, 200), "Integrated")));
}

bool OnGpu(WindowRenderTarget* t) {
  return t && t->IsGpuActive() && t->GetDrawSurface() && t->GetDrawSurface()->kind == kDrawSurfaceGL &&
         t->GetDrawContext() && t->GetDrawContext()->backend == kDrawBackendNanoVG;
}

// A device that never has a context, as on a machine without OpenGL 3.2.
class NoContextDevice : public GpuDevice {
 public:
  bool CreateContext(GLContext*, void*) override { return false; }
  void DestroyContext(GLContext*) override {}
  bool MakeCurrent(GLContext*) override { return false; }
  void ReleaseCurrent(GLContext*) override {}
  void SwapBuffers(GLContext*) override {}
};

}  // namespace

TEST(GpuWindow, DrawsTheHeadlessRenderAndFollowsResizes) {
  GlxServer& server = GlxServer::Get();
  if (!server.display()) GTEST_SKIP() << server.Problem();
  vtrtest::X11Gui x(server.Name());
  FontTable fonts;
  fonts.RegisterFonts(*x.gui);
  x.gui->Resize(200, 120);
  AddBoxes(x.gui);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  WindowRenderTarget* target = x.gui->GetRenderTarget();
  if (!OnGpu(target)) GTEST_SKIP() << "no GLX OpenGL 3.2 core context for the window";
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > 0; }));
  x.Run(100);

  vtrtest::HeadlessGui headless;
  FontTable hfonts;
  hfonts.RegisterFonts(*headless.gui);
  headless.gui->Resize(200, 120);
  AddBoxes(headless.gui);
  headless.gui->OpenWindow(nullptr);
  headless.Settle();
  headless.gui->Paint(Rect(0, 0, 200, 120));

  std::filesystem::create_directories(OutputDir());
  cairo_surface_t* shot = vtrtest::Screenshot(server.Name(), OutputDir() + "/window-gpu.png");
  ASSERT_NE(shot, nullptr);
  cairo_surface_t* ref = headless.gui->GetSurface();
  int far = 0;
  for (int yy = 0; yy < 120; ++yy)
    for (int xx = 0; xx < 200; ++xx) {
      const uint32_t a = vtrtest::PixelAt(shot, xx, yy), b = vtrtest::PixelAt(ref, xx, yy);
      for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 0xff) - static_cast<int>((b >> s) & 0xff)) > 24) {
          ++far;
          break;
        }
    }
  EXPECT_LE(far, 24) << "pixels of the window far from the software render";
  EXPECT_EQ(vtrtest::PixelAt(shot, 12, 30), 0xC82828u);
  cairo_surface_destroy(shot);
  EXPECT_EQ(target->GetGLContext()->renderer->ErrorCount(), 0);

  // A bigger window: a new framebuffer of the new size on the same context.
  x.gui->Resize(300, 180);
  x.gui->Invalidate();
  const int painted = x.gui->GetPaintCount();
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > painted; }));
  ASSERT_TRUE(OnGpu(target));
  EXPECT_EQ(target->GetDrawSurface()->pixelWidth, 300);
  EXPECT_EQ(target->GetDrawSurface()->pixelHeight, 180);
  EXPECT_EQ(target->GetGLContext()->renderer->ErrorCount(), 0);
  x.gui->CloseWindow();
}

TEST(GpuWindow, ALostContextIsMadeAgainAndAFailedFramebufferLeavesTheTargetNotReady) {
  GlxServer& server = GlxServer::Get();
  if (!server.display()) GTEST_SKIP() << server.Problem();
  vtrtest::X11Gui x(server.Name());
  x.gui->Resize(200, 120);
  BoxControl* box = AddBoxes(x.gui);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  WindowRenderTarget* target = x.gui->GetRenderTarget();
  if (!OnGpu(target)) GTEST_SKIP() << "no GLX OpenGL 3.2 core context for the window";
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > 0; }));

  GlxDevice::LoseContext(target->GetGLContext());
  x.gui->Invalidate();
  int painted = x.gui->GetPaintCount();
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > painted; }));
  EXPECT_TRUE(OnGpu(target));
  EXPECT_TRUE(target->IsValid());
  EXPECT_EQ(target->GetGLContext()->renderer->ErrorCount(), 0);

  // Wider than any framebuffer the driver makes: the surface goes to kind 0, nothing is drawn
  // and the controls learn that the target is not ready.
  x.gui->Resize(40000, 120);
  x.gui->Invalidate();
  x.Run(100);
  EXPECT_EQ(target->GetDrawSurface()->kind, kDrawSurfaceNone);
  EXPECT_FALSE(target->IsValid());
  EXPECT_FALSE(box->lastReady);
  x.gui->CloseWindow();
}

TEST(GpuWindow, WithoutAContextTheWindowDrawsThroughTheImageSurface) {
  // No OpenGL 3.2 context at all: the device refuses, the window silently falls back.
  vtrtest::HeadlessGui headless;
  headless.gui->Resize(200, 120);
  AddBoxes(headless.gui);
  NoContextDevice none;
  SetGpuDevice(&none);
  WindowRenderTarget* target = headless.gui->GetRenderTarget();
  target->SetRenderMode(kRenderModeGPU);
  target->SetGpuActive(true);
  ChooseBackend(target, reinterpret_cast<void*>(1));
  SetGpuDevice(nullptr);
  EXPECT_EQ(target->GetRenderMode(), kRenderModeImage);
  EXPECT_FALSE(target->IsGpuActive());
  ASSERT_NE(target->GetDrawSurface(), nullptr);
  EXPECT_EQ(target->GetDrawSurface()->kind, kDrawSurfaceImage);
  EXPECT_TRUE(target->IsValid());

  // A real server without GLX: the GLX device reports why and makes nothing.
  GlxServer plain(false);
  if (!plain.display()) GTEST_SKIP() << plain.Problem();
  GlxDevice device(plain.display());
  GLContext gl;
  const unsigned long w = MakeWindow(plain.display(), 50, 50);
  EXPECT_FALSE(device.CreateContext(&gl, reinterpret_cast<void*>(static_cast<uintptr_t>(w))));
  EXPECT_STREQ(device.LastError(), "the X server offers no GLX 1.3");
  // A handle that names no window is refused, not fatal.
  GlxDevice onGlx(GlxServer::Get().display());
  if (GlxServer::Get().display()) {
    EXPECT_FALSE(onGlx.CreateContext(&gl, reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffffff))));
    EXPECT_STREQ(onGlx.LastError(), "the window is gone");
  }
  EXPECT_EQ(gl.renderer, nullptr);
  EXPECT_EQ(gl.context, nullptr);
  DestroyWindow(plain.display(), w);
}
