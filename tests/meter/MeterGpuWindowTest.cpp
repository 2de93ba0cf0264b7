// The whole meter window drawn on the GPU back end (OpenGL 3.2 core under a private Xvfb with
// Mesa's software rasteriser) at GUI scale 1 and 2, against the same window drawn by cairo.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "WDL/IPlug/gpu/GpuTestSupport.h"

namespace {

IGraphicsHeadless* OpenMeterWindow(vtrtest::SimulatedClock& clock, Vantrel_Loudness_Meter& meter, float scale, void* display,
                                   void* window) {
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter.GetGUI());
  if (!gui) return nullptr;
  const int w = gui->Width(), h = gui->Height();
  gui->SetGUIScale(scale);
  gui->Resize(static_cast<int>(w * scale), static_cast<int>(h * scale));
  if (window) {
    gui->SetNativeWindow(display, window);
    gui->GetRenderTarget()->SetRenderMode(kRenderModeGPU);
    gui->GetRenderTarget()->SetGpuActive(true);
  } else {
    gui->GetRenderTarget()->SetRenderMode(kRenderModeImage);
    gui->GetRenderTarget()->SetGpuActive(false);
  }
  gui->OpenWindow(nullptr);
  // The meter arranges its window to the stored size when it opens: both renders use the whole
  // design window.
  if (IGraphicsResize* corner = meter.GetResizeControl()) {
    corner->SetWindowSize(1390.0f, 630.0f);
    corner->SetGuiScale(scale);
    corner->ApplyWindowSize();
  }
  // Every animation runs to its end on the simulated clock, so both windows show the same state.
  for (int i = 0; i < 100; ++i) {
    clock.AdvanceMs(6);
    gui->Tick();
  }
  gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  return gui;
}

}  // namespace

class MeterGpuWindow : public ::testing::TestWithParam<float> {};

TEST_P(MeterGpuWindow, DrawsTheWholeWindowAsCairoDoes) {
  using namespace gputest;
  const float scale = GetParam();
  GlxServer& server = GlxServer::Get();
  if (!server.display()) GTEST_SKIP() << server.Problem();
  GlxDevice device(server.display());
  SetGpuDevice(&device);

  vtrtest::SimulatedClock clock;  // before the meters: their animations start on it
  auto soft = std::make_unique<Vantrel_Loudness_Meter>();
  IGraphicsHeadless* cairoGui = OpenMeterWindow(clock, *soft, scale, nullptr, nullptr);
  ASSERT_NE(cairoGui, nullptr);
  ASSERT_NE(cairoGui->GetSurface(), nullptr);

  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  auto* probe = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(probe, nullptr);
  const int w = static_cast<int>(probe->Width() * scale), h = static_cast<int>(probe->Height() * scale);
  const unsigned long window = MakeWindow(server.display(), w, h);
  IGraphicsHeadless* gui =
      OpenMeterWindow(clock, *meter, scale, server.display(), reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
  WindowRenderTarget* target = gui->GetRenderTarget();
  if (!target->IsGpuActive() || target->GetDrawSurface()->kind != kDrawSurfaceGL) {
    gui->CloseWindow();
    DestroyWindow(server.display(), window);
    SetGpuDevice(nullptr);
    GTEST_SKIP() << "no GLX OpenGL 3.2 core context: " << device.LastError();
  }
  DrawSurface* s = target->GetDrawSurface();
  ASSERT_EQ(s->pixelWidth, w);
  std::vector<uint32_t> gpuPx(static_cast<size_t>(w) * h);
  ASSERT_TRUE(target->GetGLContext()->renderer->ReadPixels(s, gpuPx.data(), w * 4));
  EXPECT_EQ(target->GetGLContext()->renderer->ErrorCount(), 0);

  DrawSurface soft32;  // the cairo render as plain pixels
  soft32.cairoSurface = cairoGui->GetSurface();
  std::vector<uint32_t> cairoPx = CairoPixels(&soft32);
  soft32.cairoSurface = nullptr;
  // The window surface is RGB24 on cairo: compare colour only.
  for (uint32_t& v : cairoPx) v |= 0xff000000u;
  for (uint32_t& v : gpuPx) v |= 0xff000000u;
  std::vector<uint32_t> diff;
  const Difference d = Compare(cairoPx, gpuPx, &diff);
  const std::string base = OutputDir() + "/meter-window@" + std::to_string(static_cast<int>(scale));
  WritePng(gpuPx, w, h, base + "-gpu.png");
  WritePng(cairoPx, w, h, base + "-cairo.png");
  WritePng(diff, w, h, base + "-diff.png");
  std::printf("meter window @%g: max %d, mean %.3f, >8 %.4f %%, >32 %.4f %%\n", scale, d.maxChannel, d.meanChannel,
              100 * d.over8, 100 * d.over32);
  EXPECT_LE(d.meanChannel, 0.6);
  EXPECT_LE(d.over32, 0.002);

  gui->CloseWindow();
  cairoGui->CloseWindow();
  meter.reset();
  soft.reset();
  DestroyWindow(server.display(), window);
  SetGpuDevice(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, MeterGpuWindow, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return std::string("x") + std::to_string(static_cast<int>(info.param)); });
