// The meter's window: building every control (the builder step of the meter's construction),
// the first full frame of the whole window at 1390 x 630 and GUI scale 1, and a running frame
// in which the meters and the loudness graph are dirty (60 ms of a programme between frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/GradientImages.h"
#include "WDL/IPlug/drawing/ScrollingLayer.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/Signals.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/ParameterTable.h"
#include "meter/layout/GuiLayoutBuilder.h"

using namespace ParameterIndex;

namespace
{

vtrtest::TemporaryHome gHome("vtr-bench-layout");

struct Window
{
  explicit Window(bool peakMeters = true)
  {
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    meter->SetChannelBufferCounts(2, 2);
    meter->SetSampleRate(48000.0);
    meter->ResetDsp();
    meter->SetParamAndNotify(HistogramMode, kHistogramContinuous, kParamChangeFromGui);
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    IGraphicsResize* corner = meter->GetResizeControl();
    gui->OpenWindow(nullptr);
    corner->RestoreWindowSize();
    meter->GuiOpened();
    meter->SetParamAndNotify(ShowPeakMeters, peakMeters ? 1 : 0, kParamChangeFromGui);
    corner->SetWindowSize(1390.0f, 630.0f);
    corner->ApplyWindowSize();
  }
  void Play(const vtrtest::Signal& s, size_t& pos, int frames)
  {
    double* in[2], * out[2];
    std::vector<double> o0(static_cast<size_t>(frames)), o1(static_cast<size_t>(frames));
    const size_t start = pos % (s.Frames() - static_cast<size_t>(frames));
    in[0] = const_cast<double*>(s.channels[0].data() + start);
    in[1] = const_cast<double*>(s.channels[1].data() + start);
    out[0] = o0.data();
    out[1] = o1.data();
    meter->ProcessAudioBlock(in, out, frames);
    pos += static_cast<size_t>(frames);
  }
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  IGraphicsHeadless* gui = nullptr;
};

void BM_BuildGui(benchmark::State& state)
{
  Window w;
  for (auto _ : state)
  {
    state.PauseTiming();
    auto gui = std::make_unique<IGraphicsHeadless>(w.meter.get());
    MeterGroups groups;
    MeterViewControls views;
    MeterLayoutControls controls;
    state.ResumeTiming();
    GuiLayoutBuilder(*w.meter, *gui, groups, views, controls, MeterLayoutActions{}, false).Build();
    state.PauseTiming();
    gui.reset();
    state.ResumeTiming();
  }
  state.SetLabel("controls built once per meter");
}
BENCHMARK(BM_BuildGui)->Unit(benchmark::kMillisecond);

void BM_FirstFullFrame(benchmark::State& state)
{
  Window w;
  const Rect all(0, 0, static_cast<float>(w.gui->Width()), static_cast<float>(w.gui->Height()));
  for (auto _ : state)
  {
    w.gui->SetAllControlsDirty(false);
    w.gui->Paint(all);
  }
  state.SetLabel(std::to_string(w.gui->Width()) + "x" + std::to_string(w.gui->Height()));
}
BENCHMARK(BM_FirstFullFrame)->Unit(benchmark::kMillisecond);

// The very first paint of a new window (cold glyph caches, first layouts of every text).
void BM_FirstFrameOfANewWindow(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    auto w = std::make_unique<Window>();
    const Rect all(0, 0, static_cast<float>(w->gui->Width()), static_cast<float>(w->gui->Height()));
    w->gui->SetAllControlsDirty(false);
    state.ResumeTiming();
    w->gui->Paint(all);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrameOfANewWindow)->Iterations(10)->Unit(benchmark::kMillisecond);

// Feeds the window between frames: the programme itself, zeros of the same length, or nothing.
enum FrameInput { kFeedProgramme, kFeedSilence, kFeedNothing };

// blocks: the 480-frame blocks fed before each frame (6: 60 ms, three frames' worth of the
// program's 60 Hz; 2: 20 ms, about what the program meets at each frame).
void RunFrames(benchmark::State& state, FrameInput input, int blocks = 6)
{
  Window w(state.range(0) != 0);
  w.gui->SetPaintsDirtyRects(state.range(1) != 0);
  const vtrtest::Signal programme = vtrtest::ProgrammeNoise(48000.0, 2, 30, 11);
  vtrtest::Signal silence(48000.0, 2);
  for (auto& channel : silence.channels)
    channel.assign(48000, 0.0);
  const vtrtest::Signal& fed = input == kFeedSilence ? silence : programme;
  size_t pos = 0;
  // Half a minute of history first, so that the graph has something to draw.
  for (int i = 0; i < 1500; ++i)
    w.Play(fed, pos, 480);
  w.gui->SetAllControlsDirty(false);
  w.gui->Tick();
  // A second of frames at the window's pace in the state measured, so that what a newly opened
  // window settles (its opening animations, the first layouts) is not counted.
  for (int i = 0; i < 60; ++i)
  {
    if (input != kFeedNothing)
      for (int b = 0; b < 6; ++b)
        w.Play(fed, pos, 480);
    w.gui->Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(17));
  }
  int painted = 0;
  for (auto _ : state)
  {
    if (input != kFeedNothing)
    {
      state.PauseTiming();
      for (int i = 0; i < blocks; ++i)
        w.Play(fed, pos, 480);
      state.ResumeTiming();
    }
    const int before = w.gui->GetPaintCount();
    w.gui->Tick();
    painted += w.gui->GetPaintCount() - before;
  }
  const Rect& r = w.gui->GetLastPaintRect();
  float pixels = 0.0f;
  for (int k = 0; k < w.gui->GetDirtyRegionCount(); ++k)
    pixels += w.gui->GetDirtyRegions()[k].W() * w.gui->GetDirtyRegions()[k].H();
  state.counters["painted"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
  if (const DrawContext* ctx = w.gui->GetCurrentDrawContext())
    state.counters["gradient_image_MB"] = static_cast<double>(ctx->gradientImages.ImageBytes()) / (1 << 20);
  state.SetLabel("last paint " + std::to_string(static_cast<int>(r.R - r.L)) + "x" + std::to_string(static_cast<int>(r.B - r.T)) +
                 " in " + std::to_string(w.gui->GetDirtyRegionCount()) + " rects of " + std::to_string(static_cast<int>(pixels)) + " px");
}

// range(0): 1 with the peak-meter column, 0 the default columns. range(1): 1 paints the dirty
// rects one by one, as the X window does; 0 their union.
void BM_RunningFrame(benchmark::State& state) { RunFrames(state, kFeedProgramme); }
BENCHMARK(BM_RunningFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Frames at the program's own pace: 20 ms of programme between frames.
void BM_RunningFrameAtTheProgramsPace(benchmark::State& state) { RunFrames(state, kFeedProgramme, 2); }
BENCHMARK(BM_RunningFrameAtTheProgramsPace)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same frames with every gradient composited as a gradient (no images of them kept): what
// the gradient images save.
void BM_RunningFrameDirectGradients(benchmark::State& state)
{
  GradientImages::SetEnabled(false);
  RunFrames(state, kFeedProgramme);
  GradientImages::SetEnabled(true);
}
BENCHMARK(BM_RunningFrameDirectGradients)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same frames with the history graph's curves drawn whole at every frame (no scrolling
// layer): what the layer saves.
void BM_RunningFrameDirectCurves(benchmark::State& state)
{
  ScrollingLayer::SetEnabled(false);
  RunFrames(state, kFeedProgramme);
  ScrollingLayer::SetEnabled(true);
}
BENCHMARK(BM_RunningFrameDirectCurves)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same frames while the input is digital silence: the meters rest at the bottom, the graph
// keeps its history moving.
void BM_RunningFrameSilent(benchmark::State& state) { RunFrames(state, kFeedSilence); }
BENCHMARK(BM_RunningFrameSilent)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// No audio at all between frames (a stopped stream): what is still dirty costs CPU for nothing.
// "painted" counts the frames that painted anything.
void BM_RunningFrameIdle(benchmark::State& state) { RunFrames(state, kFeedNothing); }
BENCHMARK(BM_RunningFrameIdle)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
