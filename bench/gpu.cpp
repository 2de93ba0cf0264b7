// Frame times of the two back ends on the same scenes (the vector icons, a meter column, a
// history graph of 10,000 points, text in every face, gradients, clips), at scale 1 and 2. Each
// iteration draws the scene once through cairo and once through the GPU back end (the GPU frame
// is read back, so it is complete); the counters give both times and their ratio. Under Xvfb the
// GPU is Mesa's software rasteriser, so the ratio says little about real graphics hardware.
#include <benchmark/benchmark.h>

#include <chrono>

#include "kit/DrawTestCanvas.h"
#include "tests/WDL/IPlug/gpu/GpuScenes.h"
#include "tests/WDL/IPlug/gpu/GpuTestSupport.h"

using namespace gputest;

namespace {

void BM_SceneGpuOverCairo(benchmark::State& state) {
  const Scene& scene = Scenes()[static_cast<size_t>(state.range(0))];
  const double scale = static_cast<double>(state.range(1));
  GpuCanvas gpu(kSceneW, kSceneH, scale);
  if (!gpu.Ready()) {
    state.SkipWithError(gpu.Problem());
    return;
  }
  drawtest::Canvas cairo(kSceneW, kSceneH, scale);
  std::vector<uint32_t> px(static_cast<size_t>(gpu.surface->pixelWidth) * gpu.surface->pixelHeight);
  double cairoSeconds = 0, gpuSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    scene.draw(*cairo.context);
    cairo_surface_flush(cairo.surface->cairoSurface);
    auto t1 = std::chrono::steady_clock::now();
    DrawContext::BeginFrame(&gpu.gl, gpu.context);
    scene.draw(*gpu.context);
    DrawContext::EndFrame(&gpu.gl, gpu.context, 0, 0, gpu.surface->pixelWidth, gpu.surface->pixelHeight);
    gpu.gl.renderer->ReadPixels(gpu.surface, px.data(), gpu.surface->pixelWidth * 4);
    auto t2 = std::chrono::steady_clock::now();
    cairoSeconds += std::chrono::duration<double>(t1 - t0).count();
    gpuSeconds += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(px.data());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cairo_ms"] = 1000 * cairoSeconds / n;
  state.counters["gpu_ms"] = 1000 * gpuSeconds / n;
  state.counters["gpu_over_cairo"] = cairoSeconds > 0 ? gpuSeconds / cairoSeconds : 0;
  state.SetLabel(scene.name);
}

}  // namespace

BENCHMARK(BM_SceneGpuOverCairo)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
