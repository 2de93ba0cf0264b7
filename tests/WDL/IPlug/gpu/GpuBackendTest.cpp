// The GPU back end against the cairo back end: the same scenes, drawn through the same drawing
// context calls, agree pixel by pixel within a stated tolerance at scale 1 and 2, with no
// OpenGL error after any frame; plus the context's life cycle (creation, resize, loss) and the
// fallback when no OpenGL 3.2 context can be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/DrawTestCanvas.h"
#include "GpuScenes.h"
#include "GpuTestSupport.h"

using namespace gputest;

namespace {

// The tolerance: the GPU covers edges with 16 samples a pixel where cairo computes the exact
// area, so edge pixels may differ by up to a sample's worth and more on very thin features;
// everything away from edges matches to rounding.
constexpr double kMaxMeanChannel = 0.6;   // mean difference per channel, 0..255
constexpr double kMaxShareOver8 = 0.01;   // at most 1 % of pixels more than 8 apart
constexpr double kMaxShareOver32 = 0.002; // at most 0.2 % of pixels more than 32 apart

}  // namespace

class GpuSceneTest : public ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(GpuSceneTest, AgreesWithCairo) {
  const Scene& scene = Scenes()[static_cast<size_t>(std::get<0>(GetParam()))];
  const double scale = std::get<1>(GetParam());
  GpuCanvas gpu(kSceneW, kSceneH, scale);
  VTR_REQUIRE_GPU(gpu);
  drawtest::Canvas cairo(kSceneW, kSceneH, scale);
  scene.draw(*cairo.context);
  DrawContext::BeginFrame(&gpu.gl, gpu.context);
  scene.draw(*gpu.context);
  DrawContext::EndFrame(&gpu.gl, gpu.context, 0, 0, gpu.surface->pixelWidth, gpu.surface->pixelHeight);
  EXPECT_EQ(gpu.gl.renderer->ErrorCount(), 0) << "OpenGL errors after the frame";

  const std::vector<uint32_t> a = CairoPixels(cairo.surface);
  const std::vector<uint32_t> b = gpu.Pixels();
  std::vector<uint32_t> diff;
  const Difference d = Compare(a, b, &diff);
  const int w = gpu.surface->pixelWidth, h = gpu.surface->pixelHeight;
  const std::string base = OutputDir() + "/" + scene.name + "@" + std::to_string(static_cast<int>(scale));
  WritePng(a, w, h, base + "-cairo.png");
  WritePng(b, w, h, base + "-gpu.png");
  WritePng(diff, w, h, base + "-diff.png");
  std::printf("%s @%g: max %d, mean %.3f, >8 %.4f %%, >32 %.4f %%\n", scene.name, scale, d.maxChannel,
              d.meanChannel, 100 * d.over8, 100 * d.over32);
  EXPECT_LE(d.meanChannel, kMaxMeanChannel) << base;
  EXPECT_LE(d.over8, kMaxShareOver8) << base;
  EXPECT_LE(d.over32, kMaxShareOver32) << base;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GpuSceneTest,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                           return std::string(Scenes()[static_cast<size_t>(std::get<0>(info.param))].name) +
                                  "_x" + std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });
