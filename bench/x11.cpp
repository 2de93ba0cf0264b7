// The window's frame cost on a private Xvfb server (skipped without Xvfb): one idle frame tick
// with nothing dirty (collect, no paint), one tick that paints and presents a typical dirty
// meter region (two level bars, 2 x 40 x 400 pixels at scale 1), and one that repaints the whole
// 1390 x 630 window (a scrolling graph's worth). The presenting runs take the way as argument:
// 0 frames drawn in the MIT-SHM segment, 1 drawn apart and copied into the segment per rect,
// 2 a server without MIT-SHM (plain XPutImage).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "tests/kit/XvfbServer.h"

namespace {

class Bar : public IControl {
 public:
  explicit Bar(const Rect& r) : IControl(r) {}
  void Draw(IGraphics* g) override {
    const Rect& r = GetDrawRect();
    level = level > 0.95f ? 0.05f : level + 0.01f;
    g->FillRect(Color(255, 16, 18, 20), r);
    g->FillRect(Color(255, 60, 200, 90), Rect(r.L, r.B - r.H() * level, r.R, r.B));
  }
  float level = 0.2f;
};

class Background : public IControl {
 public:
  explicit Background(const Rect& r) : IControl(r) {}
  void Draw(IGraphics* g) override { g->FillRect(Color(255, 30, 32, 36), GetDrawRect()); }
};

enum Presentation : int { kDrawInSegment = 0, kCopyIntoSegment = 1, kPlainPutImage = 2 };

std::vector<std::string> ServerArgs(int way) {
  if (way == kPlainPutImage) return {"-extension", "MIT-SHM"};
  return {};
}

const char* Label(int way) {
  switch (way) {
    case kDrawInSegment: return "MIT-SHM, drawn in the segment";
    case kCopyIntoSegment: return "MIT-SHM, copied into the segment";
    default: return "XPutImage";
  }
}

struct Window {
  vtrtest::XvfbServer server;
  IGraphicsX11 gui{nullptr};
  Bar* left = nullptr;
  Bar* right = nullptr;
  bool ok = false;
  explicit Window(int way = kDrawInSegment) : server(ServerArgs(way)) {
    if (!vtrtest::XvfbServer::Available() || server.Name().empty()) return;
    gui.SetDisplayName(server.Name());
    gui.SetCopyIntoSharedMemory(way == kCopyIntoSegment);
    gui.Resize(1390, 630);
    gui.AttachControl(new Background(Rect(0, 0, 1390, 630)));
    for (int i = 0; i < 40; ++i)
      gui.AttachControl(new Background(Rect(100.0f + i * 20, 500, 115.0f + i * 20, 600)));
    left = static_cast<Bar*>(gui.AttachControl(new Bar(Rect(20, 100, 60, 500))));
    right = static_cast<Bar*>(gui.AttachControl(new Bar(Rect(60, 100, 100, 500))));
    ok = gui.OpenWindow(nullptr) != nullptr;
    for (int i = 0; i < 10 && ok; ++i) {
      gui.PumpEvents();
      gui.OnFrameTimer();
    }
  }
};

void BM_IdleFrameTick(benchmark::State& state) {
  Window w;
  if (!w.ok) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return;
  }
  const int paints = w.gui.GetPaintCount();
  for (auto _ : state) w.gui.OnFrameTimer();
  if (w.gui.GetPaintCount() != paints) state.SkipWithError("an idle tick painted");
}
BENCHMARK(BM_IdleFrameTick);

// The way's label, or an error when the server did not give the way asked for.
bool CheckWay(benchmark::State& state, Window& w, int way) {
  if (!w.ok) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return false;
  }
  const bool shm = w.gui.IsUsingSharedMemory(), inSegment = w.gui.IsDrawingIntoSharedMemory();
  if ((way == kPlainPutImage) == shm || (way == kDrawInSegment) != inSegment) {
    state.SkipWithError("the server does not offer this way of presenting");
    return false;
  }
  state.SetLabel(Label(way));
  return true;
}

void BM_PresentDirtyMeterRegion(benchmark::State& state) {
  const int way = static_cast<int>(state.range(0));
  Window w(way);
  if (!CheckWay(state, w, way)) return;
  for (auto _ : state) {
    w.left->SetDirty(false);
    w.right->SetDirty(false);
    w.gui.OnFrameTimer();  // collect, paint 80 x 400 pixels, present and wait for the server
  }
}
BENCHMARK(BM_PresentDirtyMeterRegion)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PresentWholeWindow(benchmark::State& state) {
  const int way = static_cast<int>(state.range(0));
  Window w(way);
  if (!CheckWay(state, w, way)) return;
  for (auto _ : state) {
    w.gui.Invalidate();
    w.gui.OnFrameTimer();  // paint and present all 1390 x 630 pixels
  }
}
BENCHMARK(BM_PresentWholeWindow)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
