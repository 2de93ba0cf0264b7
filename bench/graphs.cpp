// A frame of the loudness history graph over 24 hours of 10 ms history: the incremental
// display-buffer update after new points arrived, then the curves, clip marks and shading drawn
// from the buffers into a 600 x 200 graph at scale 1. And, for comparison, the full rebuild of
// a display buffer from the whole history (a window-length or sampling change).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "meter/core/ParameterTable.h"
#include "meter/engine/HistorySeries.h"
#include "meter/gui/displays/GraphsDraw.h"
#include "tests/kit/DrawTestCanvas.h"
#include "tests/kit/GuiTestFixtures.h"

namespace
{
constexpr int64_t kDay = 24 * 3600 * 100;  // 10 ms points
constexpr double kBufferPoints = 500.0;

struct Day
{
  FloatHistorySeries shortTerm, momentary, truePeak;
  ByteHistorySeries paused;
  Day()
  {
    shortTerm.Reserve(kDay + 100000);
    momentary.Reserve(kDay + 100000);
    truePeak.Reserve(kDay + 100000);
    paused.Reserve(kDay + 100000);
    for (int64_t i = 0; i < kDay; ++i)
      Append(i);
  }
  void Append(int64_t i)
  {
    const float v = -23.0f + 8.0f * static_cast<float>(std::sin(static_cast<double>(i) * 1e-4));
    shortTerm.Append(v);
    momentary.Append(v + static_cast<float>((i * 7919) % 100) * 0.05f);
    truePeak.Append(v + 12.0f);
    paused.Append(static_cast<uint8_t>((i / 360000) % 7 == 3));
  }
};

Day& History()
{
  static Day day;
  return day;
}

void BM_LoudnessGraphFrame24h(benchmark::State& state)
{
  Day& day = History();
  vtrtest::RecordingPlug plug;
  InitParameterTable(plug);
  plug.GetParam(ParameterIndex::LoudnessGraphColors)->Set(state.range(0));
  plug.GetParam(ParameterIndex::LoudnessFillGraph)->Set(1);
  GraphsDraw draw(plug);
  drawtest::Canvas canvas(600, 200, 1.0);
  const double ratio = std::min(1.0, (kBufferPoints - 1) / static_cast<double>(kDay - 1));
  std::vector<float> st, mo, tp;
  std::vector<int8_t> pa;
  ResampleBookkeeping book;
  int64_t previous = -1;
  auto update = [&](int64_t newest) {
    ResampleDisplaySeries(ratio, kSamplingMaxAndSilence, day.shortTerm, st, newest, previous, 0, book, true);
    ResampleDisplaySeries(ratio, kSamplingMaxAndSilence, day.momentary, mo, newest, previous, 0, book, true);
    ResampleDisplaySeries(ratio, kSamplingMaxAndSilence, day.truePeak, tp, newest, previous, 0, book, true);
    ResampleDisplayFlagSeries(ratio, kSamplingMaxAndSilence, day.paused, pa, newest, previous, 0, book);
    previous = newest;
  };
  update(day.shortTerm.Length() - 1);  // the buffers as the window opening builds them
  const GraphRect r{0, 0, 600, 200};
  int64_t drawn = 0;
  for (auto _ : state)
  {
    // Two new points per frame (a 60 Hz GUI over 10 ms points keeps up with 1.7).
    for (int k = 0; k < 2; ++k)
      day.Append(day.shortTerm.Length());
    update(day.shortTerm.Length() - 1);
    if (state.range(1) == 0)
      continue;
    const int64_t b = static_cast<int64_t>(st.size());
    draw.DrawLoudnessColorBackground(*canvas.context, r);
    draw.DrawLoudnessGraph(*canvas.context, st, 0, b, r, 2.0, kResampleNone);
    drawn = std::max(drawn, draw.lastPathPoints);
    draw.DrawLoudnessOverlay(*canvas.context, mo, 0, b, r, 2.0, kResampleNone, Color(255, 180, 180, 180));
    draw.DrawTruePeakGraph(*canvas.context, tp, 0, b, r, 2.0, kResampleNone, true, false, false);
    draw.PaintFlagRuns(*canvas.context, pa, 0, b, r, kResampleNone, Color(25, 255, 255, 255));
    cairo_surface_flush(canvas.surface->cairoSurface);
  }
  state.counters["points_drawn"] = static_cast<double>(drawn);
  state.counters["buffer_entries"] = static_cast<double>(st.size());
}
// Arguments: colour mode (parameter 173), and 0 = the buffer update alone, 1 = the whole frame.
BENCHMARK(BM_LoudnessGraphFrame24h)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_DisplayBufferRebuild24h(benchmark::State& state)
{
  Day& day = History();
  const double ratio = std::min(1.0, (kBufferPoints - 1) / static_cast<double>(kDay - 1));
  for (auto _ : state)
  {
    std::vector<float> st;
    ResampleBookkeeping book;
    ResampleDisplaySeries(ratio, kSamplingMaxAndSilence, day.shortTerm, st, day.shortTerm.Length() - 1, -1, 0, book, true);
    benchmark::DoNotOptimize(st.data());
  }
}
BENCHMARK(BM_DisplayBufferRebuild24h)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
