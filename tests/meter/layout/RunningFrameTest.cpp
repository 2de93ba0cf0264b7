// The whole window's running frames: what a frame repaints is only what changed, and what the
// frames leave on the surface is what a full repaint draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/ScrollingLayer.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/displays/ReadoutText.h"
#include "meter/gui/displays/graphs/LoggerDisplay.h"
#include "kit/Signals.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;
using layouttest::MeterWindow;
using layouttest::Screen;
using layouttest::Surface;

namespace
{

// Feeds frames x 60 ms of s (from pos on) and ticks the window after each 60 ms; a screen, when
// given, takes what each paint presents.
void PlayFrames(MeterWindow& w, const vtrtest::Signal& s, size_t& pos, int frames, Screen* screen = nullptr)
{
  std::vector<double> o0(480), o1(480);
  double* out[2] = {o0.data(), o1.data()};
  for (int f = 0; f < frames; ++f)
  {
    for (int b = 0; b < 6; ++b)
    {
      const size_t start = pos % (s.Frames() - 480);
      double* in[2] = {const_cast<double*>(s.channels[0].data() + start), const_cast<double*>(s.channels[1].data() + start)};
      w.meter->ProcessAudioBlock(in, out, 480);
      pos += 480;
    }
    w.clock.AdvanceMs(60);
    const int paints = w.gui->GetPaintCount();
    w.gui->Tick();
    if (screen)
      screen->Present(w, paints);
  }
}

// Pixels where the screen differs from a full repaint of the window's present state (only
// those inside `area`, in device pixels, when given); the first of them in `where`.
size_t DifferingFromAFullRepaint(MeterWindow& w, const Screen& screen, std::string& where,
                                 const Rect* area = nullptr)
{
  w.gui->SetAllControlsDirty(false);
  w.gui->Paint(Rect(0, 0, static_cast<float>(w.gui->Width()), static_cast<float>(w.gui->Height())));
  const std::vector<uint32_t> full = Surface(w);
  if (screen.pixels.size() != full.size())
    return full.size();
  const size_t width = static_cast<size_t>(cairo_image_surface_get_width(w.gui->GetSurface()));
  size_t differing = 0, first = full.size();
  for (size_t i = 0; i < full.size(); ++i)
  {
    const float x = static_cast<float>(i % width), y = static_cast<float>(i / width);
    if (area && (x < area->L || x >= area->R || y < area->T || y >= area->B))
      continue;
    if (screen.pixels[i] != full[i])
    {
      ++differing;
      first = std::min(first, i);
    }
  }
  where = "first at x " + std::to_string(first % width) + ", y " + std::to_string(first / width);
  return differing;
}

// The continuous graph with its gate line, painting rect by rect onto the screen, after 2.4 s
// of a -23 dBFS tone (`at` is where the tone goes on): the gate line stands at the tone's gate.
struct GateLineRun
{
  MeterWindow w;
  Screen screen;
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{3, -23}});
  size_t at = 0;
  GateLineRun()
  {
    w.Set(HistogramMode, kHistogramContinuous);
    w.Set(ShowGateBar, 1);
    w.gui->SetPaintsDirtyRects(true);
    w.Render();
    screen.pixels = Surface(w);
    PlayFrames(w, tone, at, 40, &screen);
  }
};

vtrtest::Signal Silence(double seconds)
{
  vtrtest::Signal s(48000.0, 2);
  for (auto& c : s.channels)
    c.assign(static_cast<size_t>(48000.0 * seconds), 0.0);
  return s;
}

// White noise of `amplitude` peak (1e-4: about -85 dBFS RMS, far below the graph's floor).
vtrtest::Signal NoiseFloor(double seconds, double amplitude)
{
  vtrtest::Signal s(48000.0, 2);
  uint32_t state = 12345u;
  for (auto& c : s.channels)
  {
    c.resize(static_cast<size_t>(48000.0 * seconds));
    for (double& x : c)
    {
      state = state * 1664525u + 1013904223u;
      x = amplitude * (static_cast<double>(state >> 8) / 8388608.0 - 1.0);
    }
  }
  return s;
}

// Frames of a programme, each painting the union of its dirty rects or (as the X window does)
// the rects one by one, leave on screen exactly what a full repaint of the same state paints:
// no control that changed was left out of a frame's dirty region (an animation's last step
// included), and no layer kept out of painting drew anything.
TEST(RunningFrame, IncrementalFramesLeaveWhatAFullRepaintPaints)
{
  struct Case
  {
    bool perRect;
    bool peakMeters;
    // The programme stops: the meters fall back to rest, the graph keeps scrolling. The peak
    // bars step at each draw while they move, so a repaint of moving bars draws them further.
    bool silentTail;
  };
  for (const Case c : {Case{true, false, false}, Case{false, false, false}, Case{true, true, true}, Case{false, true, true}})
  {
    SCOPED_TRACE(testing::Message() << "per rect " << c.perRect << ", peak meters " << c.peakMeters << ", silent tail "
                                    << c.silentTail);
    MeterWindow w;
    w.Set(HistogramMode, kHistogramContinuous);
    w.Set(ShowPeakMeters, c.peakMeters ? 1 : 0);
    w.gui->SetPaintsDirtyRects(c.perRect);
    w.Render();
    Screen screen;
    screen.pixels = Surface(w);
    const vtrtest::Signal programme = vtrtest::ProgrammeNoise(48000.0, 2, 12, 5);
    size_t pos = 0;
    PlayFrames(w, programme, pos, 60, &screen);
    if (c.silentTail)
    {
      size_t quiet = 0;
      PlayFrames(w, Silence(10.0), quiet, 160, &screen);
    }
    // One more frame without audio or time: whatever it repaints must already be settled.
    const int paints = w.gui->GetPaintCount();
    w.gui->Tick();
    screen.Present(w, paints);
    std::string where;
    EXPECT_EQ(DifferingFromAFullRepaint(w, screen, where), 0u) << where;
  }
}

// Silence scrolling through a graph that shows none of its curves brings nothing new to draw,
// be it digital silence or a noise floor below the graph:
// the frames leave the graph alone (the timeline under it still moves; the gate line of the
// tone before stands where it is), the screen shows what a full repaint paints, and the frame
// that brings in the first loud entries draws the graph.
TEST(RunningFrame, SilenceScrollingThroughAnEmptyGraphLeavesItAlone)
{
  struct Case
  {
    const char* what;
    vtrtest::Signal quiet;
    bool still;
    bool gateLine;
  };
  // Without the gate line, only the curves' own entries tell whether the tone is drawn.
  const Case cases[] = {{"digital silence", Silence(20.0), true, true},
                        {"a noise floor below the graph", NoiseFloor(20.0, 1e-4), true, false},
                        {"noise that the graph shows (about -40 LUFS)", NoiseFloor(20.0, 1e-2), false, true},
                        // Under the graph, but above the absolute gate: the gate line moves.
                        {"noise that moves the gate line (about -66 LUFS)", NoiseFloor(20.0, 5e-4), false, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    GateLineRun run;
    MeterWindow& w = run.w;
    if (!c.gateLine)
      w.Set(ShowGateBar, 0);
    Screen& screen = run.screen;
    size_t& at = run.at;
    // 15 s: the tone's curves leave the graph's window, and the quiet ones scroll in their layer.
    size_t pos = 0;
    const vtrtest::Signal& silence = c.quiet;
    PlayFrames(w, silence, pos, 250, &screen);
    const MeterViewControls& views = w.meter->GetViewControls();
    ASSERT_NE(views.graphs[0], nullptr);
    const float s = w.gui->GetGUIScale();
    const Rect g = views.graphs[0]->GetDrawRect();
    const Rect graph(g.L * s, g.T * s, g.R * s, g.B * s);
    const auto graphPainted = [&] {
      for (int k = 0; k < w.gui->GetLastPaintRectCount(); ++k)
        if (w.gui->GetLastPaintRects()[k].Intersects(graph))
          return true;
      return false;
    };
    int graphFrames = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
      const int paints = w.gui->GetPaintCount();
      PlayFrames(w, silence, pos, 1, &screen);
      EXPECT_GT(w.gui->GetPaintCount(), paints) << "the timeline scrolls";
      graphFrames += graphPainted() ? 1 : 0;
    }
    // Noise in view changes the curves at every entry, noise that the gate takes in moves the
    // gate line with every block: the graph is drawn as it moves on. (The meters that follow
    // it stand up to 1/32 pixel off while they move: no screen to compare.)
    if (!c.still)
    {
      EXPECT_GE(graphFrames, 5) << graphFrames;
      continue;
    }
    EXPECT_EQ(graphFrames, 0);
    std::string where;
    EXPECT_EQ(DifferingFromAFullRepaint(w, screen, where), 0u) << where;
    // A redraw request (a loaded state, a scale change) draws it whatever it shows.
    w.meter->GetGraphView().redrawRequested.store(true);
    PlayFrames(w, silence, pos, 1, &screen);
    EXPECT_TRUE(graphPainted()) << "a requested redraw";

    at = 0;
    bool drawn = false;
    for (int frame = 0; frame < 10 && !drawn; ++frame)
    {
      PlayFrames(w, run.tone, at, 1, &screen);
      drawn = graphPainted();
    }
    EXPECT_TRUE(drawn) << "the tone's entries are drawn";
    // Quiet again, so that the meters and distributions, which stand up to 1/32 pixel off
    // while they move, come to rest.
    PlayFrames(w, run.tone, at, 10, &screen);
    PlayFrames(w, silence, pos, 60, &screen);
    EXPECT_EQ(DifferingFromAFullRepaint(w, screen, where), 0u) << where;
  }
}

// The graph is left alone only while what its curves would draw cannot change, and that
// follows the curves' style: after a noise floor far under the graph (no ink in it), a louder
// one a few dB under its floor leaves the default curves still, while a wider line reaches
// into the graph from there and is drawn as the noise moves on; the screen shows what a full
// repaint paints.
TEST(RunningFrame, TheStillGraphFollowsTheCurveStyle)
{
  const struct
  {
    const char* what;
    double lineWidth;
    bool still;
  } cases[] = {{"the default style", 2.0, true}, {"a line 60 units wide", 60.0, false}};
  // About -90 and -64 LUFS, under the graph's floor of -60.
  const vtrtest::Signal farUnder = NoiseFloor(20.0, 3e-5), nearUnder = NoiseFloor(20.0, 6e-4);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    MeterWindow w;
    w.Set(ShowMomentaryGraph, 1);  // the momentary curve follows the louder noise at once
    const MeterViewControls& views = w.meter->GetViewControls();
    auto* graph = dynamic_cast<LoggerDisplay*>(views.graphs[0]);
    ASSERT_NE(graph, nullptr);
    graph->curveStyle.ink.lineWidth = c.lineWidth;
    w.gui->SetPaintsDirtyRects(true);
    w.Render();
    Screen screen;
    screen.pixels = Surface(w);
    // 15 s: the quiet curves fill the graph's window and scroll in their layer.
    size_t pos = 0;
    PlayFrames(w, farUnder, pos, 250, &screen);
    const float s = w.gui->GetGUIScale();
    const Rect g = graph->GetDrawRect();
    const Rect area(g.L * s, g.T * s, g.R * s, g.B * s);
    int graphFrames = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
      PlayFrames(w, nearUnder, pos, 1, &screen);
      for (int k = 0; k < w.gui->GetLastPaintRectCount(); ++k)
        if (w.gui->GetLastPaintRects()[k].Intersects(area))
        {
          ++graphFrames;
          break;
        }
    }
    if (c.still)
      EXPECT_EQ(graphFrames, 0);
    else
      EXPECT_GE(graphFrames, 8);
    // The meters stand up to 1/32 pixel off while they move: only the graph is compared.
    std::string where;
    EXPECT_EQ(DifferingFromAFullRepaint(w, screen, where, &area), 0u) << where;
  }
}

// An unchanged readout is not repainted; one whose value changes is dirty in the next frame.
TEST(RunningFrame, ReadoutsAreDirtyExactlyWhenWhatTheyShowChanges)
{
  MeterWindow w;
  w.Render();
  const MeterLayoutControls& c = w.meter->GetLayoutControls();
  const std::vector<ReadoutText*> readouts = {c.topShortTerm, c.loudnessRange, c.integrated, c.psr,
                                              c.plr, c.momentaryMax, c.shortTermMax, c.truePeakMax};
  for (ReadoutText* r : readouts)
  {
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsDirty()) << "drawn and unchanged: " << r->GetReadoutId();
  }
  // Half a second of silence changes nothing that a readout shows.
  size_t pos = 0;
  PlayFrames(w, Silence(1.0), pos, 8);
  for (ReadoutText* r : readouts)
    EXPECT_FALSE(r->IsDirty()) << "silence: " << r->GetReadoutId();

  // A tone: momentary and short-term values appear; the frame after the change repaints them.
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -23.0}});
  std::vector<double> o0(480), o1(480);
  double* out[2] = {o0.data(), o1.data()};
  for (size_t p = 0; p + 480 <= tone.Frames(); p += 480)
  {
    double* in[2] = {const_cast<double*>(tone.channels[0].data() + p), const_cast<double*>(tone.channels[1].data() + p)};
    w.meter->ProcessAudioBlock(in, out, 480);
  }
  EXPECT_TRUE(c.topShortTerm->IsDirty());
  EXPECT_TRUE(c.momentaryMax->IsDirty());
  EXPECT_TRUE(c.truePeakMax->IsDirty());
  w.clock.AdvanceMs(60);
  w.gui->Tick();
  EXPECT_FALSE(c.topShortTerm->IsDirty()) << "drawn in the frame that followed";
  EXPECT_FALSE(c.truePeakMax->IsDirty());

  // A look change without a value change (the unit) repaints as well.
  w.Set(LkfsUnit, 1);
  EXPECT_TRUE(c.integrated->IsDirty() || c.shortTermMax->IsDirty());
}

// In the continuous mode silence keeps the history graph scrolling, and nothing else: the
// audio thread's writes of the elapsed time must not make the meters and distributions, which
// do not show it, repaint at every frame.
TEST(RunningFrame, SilenceInTheContinuousModeRepaintsOnlyTheScrollingGraph)
{
  MeterWindow w;
  w.Set(HistogramMode, kHistogramContinuous);
  w.gui->SetPaintsDirtyRects(true);
  size_t pos = 0;
  const vtrtest::Signal silence = Silence(2.0);
  PlayFrames(w, silence, pos, 40);
  const MeterViewControls& views = w.meter->GetViewControls();
  ASSERT_NE(views.graphs[0], nullptr);
  const float graphLeft = views.graphs[0]->GetDrawRect().L;
  for (int frame = 0; frame < 5; ++frame)
  {
    const int paints = w.gui->GetPaintCount();
    PlayFrames(w, silence, pos, 1);
    EXPECT_EQ(w.gui->GetPaintCount(), paints + 1) << "the graph scrolls";
    for (int k = 0; k < w.gui->GetLastPaintRectCount(); ++k)
      EXPECT_GE(w.gui->GetLastPaintRects()[k].L, graphLeft) << "frame " << frame << ": a rect left of the graph";
  }
}

// Closed pop-ups' end markers and the idle drop panel take no part in painting; an open
// pop-up's end marker and a drag over the window bring them back.
TEST(RunningFrame, IdleFullWindowLayersStayOutOfPaintingUntilShown)
{
  MeterWindow w;
  w.Render();
  std::vector<VantrelWindowEnd*> ends;
  for (int i = 0; i < w.gui->GetControlCount(); ++i)
    if (auto* end = dynamic_cast<VantrelWindowEnd*>(w.gui->GetControl(i)))
      ends.push_back(end);
  ASSERT_EQ(ends.size(), 3u);
  for (VantrelWindowEnd* end : ends)
  {
    EXPECT_TRUE(end->IsOutOfPaint());
    EXPECT_FALSE(end->IsHidden()) << "the end's hidden flag never changes";
  }
  DragAndDrop* drop = w.meter->GetLayoutControls().dropPanel;
  ASSERT_NE(drop, nullptr);
  EXPECT_TRUE(drop->IsOutOfPaint());

  // The file-analysis pop-up opens: its end closes the bracket again.
  w.Set(FileAnalysisPanelOpen, 1);
  w.Render();
  int inPaint = 0;
  for (VantrelWindowEnd* end : ends)
    inPaint += end->IsOutOfPaint() ? 0 : 1;
  EXPECT_EQ(inPaint, 1);
  w.Set(FileAnalysisPanelOpen, 0);
  w.Render();
  w.Render();  // closing fades for 0.6 s
  for (VantrelWindowEnd* end : ends)
    EXPECT_TRUE(end->IsOutOfPaint());

  // A drag over the window shows the drop panel; it paints from the next frame on, and leaves
  // painting again once the drag left and its fade ended.
  w.gui->OnFileDragOver(400.0f, 300.0f);
  w.clock.AdvanceMs(16);
  w.gui->Tick();
  EXPECT_FALSE(drop->IsOutOfPaint());
  w.gui->OnFileDragLeave();
  w.Render();
  EXPECT_TRUE(drop->IsOutOfPaint());
}

// Once the window settled with no audio arriving, a frame finds nothing dirty and paints
// nothing, in either paint mode and whatever the graph mode; a value that moves is painted again.
TEST(RunningFrame, AnIdleSettledWindowPaintsNothing)
{
  for (const bool continuous : {false, true})
  {
    SCOPED_TRACE(continuous ? "continuous graph" : "default graph mode");
    MeterWindow w;
    if (continuous)
      w.Set(HistogramMode, kHistogramContinuous);
    w.Set(ShowPeakMeters, 1);
    w.gui->SetPaintsDirtyRects(true);
    size_t pos = 0;
    PlayFrames(w, vtrtest::ProgrammeNoise(48000.0, 2, 4, 3), pos, 40);
    // The bars fall back at one step per frame, the opening animations end.
    for (int i = 0; i < 200; ++i)
    {
      w.clock.AdvanceMs(17);
      w.gui->Tick();
    }
    const int paints = w.gui->GetPaintCount();
    for (int i = 0; i < 30; ++i)
    {
      w.clock.AdvanceMs(17);
      Rect r;
      EXPECT_FALSE(w.gui->CollectDirtyRect(r)) << "tick " << i;
    }
    EXPECT_EQ(w.gui->GetPaintCount(), paints);

    // Audio again: the meters move and the next frame paints them.
    PlayFrames(w, vtrtest::ProgrammeNoise(48000.0, 2, 1, 4), pos, 1);
    EXPECT_GT(w.gui->GetPaintCount(), paints);
  }
}

}  // namespace

// The zone gradients of the graphs, distributions and meters come from images of themselves
// once a frame has used them: the window looks as it does with the gradients painted directly,
// in every graph view and at both GUI scales.
TEST(RunningFrame, GradientsPaintedFromImagesLookAsTheGradientsThemselves)
{
  // The history graph's curves draw directly here, so that their gradients are compared too.
  ScrollingLayer::SetEnabled(false);
  struct LayersBack
  {
    ~LayersBack() { ScrollingLayer::SetEnabled(true); }
  } layersBack;
  for (const float scale : {1.0f, 2.0f})
    for (const int view : {0, 1, 2})
    {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", view " << view);
      MeterWindow w(scale);
      w.Set(HistogramMode, kHistogramContinuous);
      w.Set(HistogramView, view);
      w.Render();
      const vtrtest::Signal programme = vtrtest::ProgrammeNoise(48000.0, 2, 12, 5);
      size_t pos = 0;
      PlayFrames(w, programme, pos, 20);
      const Rect all(0, 0, static_cast<float>(w.gui->Width()), static_cast<float>(w.gui->Height()));
      // Repaints until a repaint changes nothing: the distributions' smoothing moves on at
      // every draw.
      std::vector<uint32_t> last;
      int repaints = 0;
      for (; repaints < 400; ++repaints)
      {
        w.gui->SetAllControlsDirty(false);
        w.gui->Paint(all);
        std::vector<uint32_t> now = Surface(w);
        if (now == last)
          break;
        last = std::move(now);
      }
      ASSERT_LT(repaints, 400) << "the window settles";
      ASSERT_NE(w.gui->GetCurrentDrawContext(), nullptr);
      EXPECT_GT(w.gui->GetCurrentDrawContext()->gradientImages.ImageCount(), 0u);
      const std::vector<uint32_t> fromImages = Surface(w);
      GradientImages::SetEnabled(false);
      w.gui->SetAllControlsDirty(false);
      w.gui->Paint(all);
      const std::vector<uint32_t> direct = Surface(w);
      GradientImages::SetEnabled(true);
      ASSERT_EQ(fromImages.size(), direct.size());
      // pixman blends an image source and a gradient source by different steps where a
      // translucent fill meets an antialiased edge: a unit of rounding at most, and two where a
      // distribution curve's stroke covers the edge of its own fill (each composite rounds).
      int worst = 0, overOne = 0;
      for (size_t i = 0; i < direct.size(); ++i)
      {
        int pixel = 0;
        for (int shift = 0; shift < 32; shift += 8)
          pixel = std::max(pixel, std::abs(static_cast<int>((fromImages[i] >> shift) & 255u) -
                                           static_cast<int>((direct[i] >> shift) & 255u)));
        worst = std::max(worst, pixel);
        overOne += pixel > 1 ? 1 : 0;
      }
      EXPECT_LE(worst, 2);
      EXPECT_LE(overOne, 8) << "only a few edge pixels of fill and stroke";
    }
}

// The history graph keeps its curves in a layer that moves on by whole pixels while the
// programme scrolls them, and draws only what came in: after many windows' worth of frames
// (the layer's ring comes round several times) the graph shows what the same graph drawn
// directly shows, moved by the part of a pixel that the layer's grid stands from the exact
// position, to a few units of rounding.
TEST(RunningFrame, TheScrollingGraphLooksAsTheGraphDrawnDirectly)
{
  struct Case
  {
    float scale;
    int colours;    // the loudness graph's colour mode
    bool momentary; // the momentary curve as well
  };
  for (const Case c : {Case{1.0f, 1, false}, Case{2.0f, 1, false}, Case{1.0f, 2, true}, Case{1.0f, 0, true}})
  {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", colours " << c.colours << ", momentary "
                                    << c.momentary);
    MeterWindow w(c.scale);
    w.Set(HistogramMode, kHistogramContinuous);
    w.Set(ShowMomentaryGraph, c.momentary ? 1 : 0);
    w.Render();
    const vtrtest::Signal programme = vtrtest::ProgrammeNoise(48000.0, 2, 12, 5);
    size_t pos = 0;
    PlayFrames(w, programme, pos, 250);
    // A setting changed while it runs draws the whole layer again, and it moves on from there.
    w.Set(LoudnessGraphColors, c.colours);
    PlayFrames(w, programme, pos, 150);
    LoggerDisplay* graph = nullptr;
    for (int i = 0; i < w.gui->GetControlCount() && !graph; ++i)
      if (auto* d = dynamic_cast<LoggerDisplay*>(w.gui->GetControl(i)); d && !d->IsHidden())
        graph = d;
    ASSERT_NE(graph, nullptr);
    // The curves come from the layer: its grid stands some part of a pixel off their place.
    const double offset = graph->CurveOffset();
    EXPECT_NE(offset, 0.0);
    EXPECT_LE(std::fabs(offset), 0.5);
    const std::vector<uint32_t> layered = Surface(w);

    // The same window with the curves drawn directly, that part of a pixel to the right.
    ScrollingLayer::SetEnabled(false);
    graph->SetDirectCurveOffset(offset);
    w.gui->SetAllControlsDirty(false);
    w.gui->Paint(Rect(0, 0, static_cast<float>(w.gui->Width()), static_cast<float>(w.gui->Height())));
    graph->SetDirectCurveOffset(0);
    ScrollingLayer::SetEnabled(true);
    const std::vector<uint32_t> direct = Surface(w);
    ASSERT_EQ(layered.size(), direct.size());

    // Within the graph, away from its edges. The two pictures place the same points through
    // different sums, which round differently in the last bits: now and then an edge sample of
    // the rasteriser's coarse grid falls the other way, a single pixel some tens of units off.
    // A strip left out, or drawn out of place, changes thousands of pixels by far more.
    const Rect& r = graph->GetDrawRect();
    const int width = cairo_image_surface_get_width(w.gui->GetSurface());
    int outside = 0, worst = 0, compared = 0;
    for (int y = static_cast<int>(r.T * c.scale) + 2; y < static_cast<int>(r.B * c.scale) - 2; ++y)
      for (int x = static_cast<int>(r.L * c.scale) + 2; x < static_cast<int>(r.R * c.scale) - 2; ++x)
      {
        ++compared;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
          d = std::max(d, std::abs(static_cast<int>((layered[i] >> shift) & 255u) -
                                   static_cast<int>((direct[i] >> shift) & 255u)));
        outside += d > 3;
        worst = std::max(worst, d);
      }
    EXPECT_LE(outside, compared / 2000);
    EXPECT_LE(worst, 64);
  }
}

// The gate line's dashes are 12 units long in every picture: a frame and a full repaint draw
// different controls before the graph, and whatever line cap those leave must not reach it.
TEST(RunningFrame, TheGateLineLooksTheSameInFramesAndInAFullRepaint)
{
  GateLineRun run;
  MeterWindow& w = run.w;
  Screen& screen = run.screen;
  size_t pos = 0;
  PlayFrames(w, Silence(3.0), pos, 40, &screen);
  std::string where;
  EXPECT_EQ(DifferingFromAFullRepaint(w, screen, where), 0u) << where;
}
