/*
 * Renders the loudness, true-peak and dynamics graphs into an in-memory Cairo surface and checks
 * them by pixel colours, reference images, hover values and simulated mouse gestures. GraphWindow
 * measures a generated signal with a real engine, sets the graph parameters, attaches one graph
 * kind and opens the headless window. Tests then adjust parameters, call Render to produce a
 * frame, and either read the surface or drive the graph's mouse handlers and look at the scroll
 * position, selection or scale parameters. Pixel checks therefore depend on a Render after the
 * last parameter change. The remaining tests call the hover formatting functions directly, without
 * a window.
 */
#include "meter/gui/displays/graphs/LoggerDisplay.h"

#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineTestHarness.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/displays/graphs/TruePeakDisplay.h"
#include "meter/gui/displays/graphs/PLRDisplayHorizontal.h"
#include "resources/EmbeddedFonts.h"
#include "tests/kit/FakeMeterAccess.h"
#include "tests/kit/GuiTestFixtures.h"

using namespace ParameterIndex;

namespace
{
// Graph size in GUI units. The surface holds these values times the GUI scale, so 600 x 200 at
// scale 1 and 1200 x 400 at scale 2.
constexpr float kW = 600, kH = 200;

// A headless window with the loudness graph over a measured programme: a stereo 1 kHz tone of
// 10 s at -33 dBFS, 10 s at -23 dBFS and 10 s at -13 dBFS (short-term -33, -23, -13 LUFS).
struct GraphWindow
{
  // Declaration order matters from here on: members are constructed top to bottom, transport takes
  // the plug inside window, access takes both window and rig, and selection takes access.
  vtrtest::EngineRig rig{48000.0, kChannelLayoutStereo, 2};
  vtrtest::HeadlessGui window;
  HostTransportTracker transport{&window.plug};
  GraphViewModel model;
  // Routes the transport, graph view and recalculation getters to this fixture's own objects, so a
  // test can change them and the controls see the same state.
  struct Access : vtrtest::FakeMeterAccess
  {
    Access(GraphWindow& w) : FakeMeterAccess(w.window.plug, w.rig.owner, *w.rig.engine, nullptr), g(w) {}
    HostTransportTracker& GetTransport() override { return g.transport; }
    GraphViewModel& GetGraphView() override { return g.model; }
    VantrelRecalculate& GetRecalculate() override { return g.rig.recalc; }
    GraphWindow& g;
  };
  Access access{*this};
  DisplayProperties* view = nullptr;
  GraphSelection selection{access};
  LoggerDisplay* graph = nullptr;

  enum Kind
  {
    kLoudness,
    kTruePeak,
    kDynamics
  };
  // Parameters must exist before Set can reach them, and the signal is fed before any control is
  // attached. The controls come next, with the view first because each graph kind takes a
  // reference to it.
  explicit GraphWindow(float scale, Kind kind = kLoudness)
  {
    InitParameterTable(window.plug);
    int count = 0;
    const vtr_resources::EmbeddedFont* fonts = vtr_resources::EmbeddedFontList(&count);
    for (int i = 0; i < count; ++i)
      window.gui->AddFontFromMemory(fonts[i].name, fonts[i].data, fonts[i].size);
    if (kind == kDynamics)
      rig.Feed(vtrtest::ProgrammeNoise(48000.0, 2, 30, 7));
    else
      rig.Feed(vtrtest::ToneSequence(48000.0, 2, 1000.0, {{10, -33}, {10, -23}, {10, -13}}));
    // Index -1 goes with the custom length below. 30 s are 3000 points at 100 points per second,
    // so on 600 px one pixel covers 5 points and one second covers 20 px.
    Set(GraphTimeRangeIndex, -1);
    Set(CustomGraphWindowSeconds, 30);  // the whole programme fills the graph
    Set(GraphRefreshRateIndex, 6);
    view = static_cast<DisplayProperties*>(window.gui->AttachControl(new DisplayProperties(access, nullptr)));
    graph = static_cast<LoggerDisplay*>(window.gui->AttachControl(
        kind == kTruePeak   ? new TruePeakDisplay(access, *view, selection, Rect(0, 0, kW, kH))
        : kind == kDynamics ? static_cast<LoggerDisplay*>(new PLRDisplayHorizontal(access, *view, selection, Rect(0, 0, kW, kH)))
                            : new LoggerDisplay(access, *view, selection, Rect(0, 0, kW, kH))));
    window.gui->SetGUIScale(scale);
    window.gui->Resize(static_cast<int>(kW * scale), static_cast<int>(kH * scale));
    window.gui->OpenWindow(nullptr);
  }
  void Set(int index, double v) { window.plug.GetParam(index)->Set(v); }
  // Produces one complete frame. The redraw request sits between two view ticks, and all controls
  // are marked dirty, so a frame is painted even if no parameter changed since the last one. Paint
  // takes device pixels, hence the scaled rectangle.
  void Render()
  {
    view->Tick();
    view->view.redrawRequest = true;
    view->Tick();
    window.gui->SetAllControlsDirty(false);
    window.gui->Tick();
    const float s = window.gui->GetGUIScale();
    window.gui->Paint(Rect(0, 0, kW * s, kH * s));
  }
  struct Px
  {
    int a = 0, r = 0, g = 0, b = 0;
  };
  // Un-premultiplied colour at GUI point (x, y).
  Px At(float x, float y) const
  {
    Px p;
    cairo_surface_t* surface = window.gui->GetSurface();
    // Cairo requires a flush before the pixel memory is read directly, otherwise pending drawing
    // might not have reached it.
    cairo_surface_flush(surface);
    const float s = window.gui->GetGUIScale();
    const int px = static_cast<int>(x * s), py = static_cast<int>(y * s);
    // The stride counts bytes and can exceed 4 x width, so the row offset is added to the byte
    // pointer before the cast, and the pixel index is applied after it.
    const uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                         py * cairo_image_surface_get_stride(surface))[px];
    // In RGB24 the top byte is unused, so it can't serve as alpha and the pixel counts as opaque.
    // For other formats the channels are stored multiplied by alpha: a stored 90 at alpha 128
    // becomes 90 * 255 / 128 = 179. At alpha 0 the colour stays 0, which also avoids the division.
    p.a = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(v >> 24);
    if (p.a > 0)
    {
      p.r = static_cast<int>(((v >> 16) & 0xff) * 255 / p.a);
      p.g = static_cast<int>(((v >> 8) & 0xff) * 255 / p.a);
      p.b = static_cast<int>((v & 0xff) * 255 / p.a);
    }
    return p;
  }
  // Share of pixels differing by more than 8 in a channel from the reference PNG of that name.
  double DifferenceFromReference(const std::string& name) const
  {
    const std::string ref = std::string(VTR_SOURCE_DIR) + "/tests/meter/gui/displays/graphs/reference/" + name + ".png";
    cairo_surface_t* b = cairo_image_surface_create_from_png(ref.c_str());
    cairo_surface_t* a = window.gui->GetSurface();
    cairo_surface_flush(a);
    // Starts as "everything differs", so a reference that is absent, unreadable or of another size
    // gives 1.0 and fails the comparison instead of being skipped.
    double share = 1.0;
    if (cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
        cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b))
    {
      const int width = cairo_image_surface_get_width(a), height = cairo_image_surface_get_height(a);
      int differing = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
          const uint32_t pa = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a))[x];
          const uint32_t pb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b))[x];
          // Shifts 0, 8 and 16 visit blue, green and red. The break makes a pixel count once even
          // if several channels differ, which keeps the share within 0 to 1.
          for (int shift = 0; shift < 24; shift += 8)  // colour channels (the window is opaque)
            if (std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)) > 8)
            {
              ++differing;
              break;
            }
        }
      // With the usual limit of 0.01, a 600 x 200 frame must have fewer than 1200 differing
      // pixels, and a 1200 x 400 frame fewer than 4800.
      share = static_cast<double>(differing) / (width * height);
    }
    // Needed after a failed load too: Cairo then returns an error surface, not null, and
    // destroying that is allowed.
    cairo_surface_destroy(b);
    return share;
  }
  // Saves the current frame under the build directory and returns its path, so the call can be
  // streamed straight into a failure message.
  std::string Write(const std::string& name) const
  {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "graph-renders";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    cairo_surface_write_to_png(window.gui->GetSurface(), path.c_str());
    return path;
  }
};
} // namespace

// The parameter is the GUI scale. Tests using this fixture pick their image names by it.
class LoggerDisplayRender : public ::testing::TestWithParam<float>
{
};

TEST_P(LoggerDisplayRender, MatchesTheReferenceInTheDefaultLook)
{
  GraphWindow w(GetParam());
  w.Render();
  const std::string name = GetParam() == 1.0f ? "loudness_graph_x1" : "loudness_graph_x2";
  // GoogleTest evaluates the streamed part only when the check fails, so the image is written just
  // for a mismatch.
  EXPECT_LT(w.DifferenceFromReference(name), 0.01) << w.Write(name);
}

TEST_P(LoggerDisplayRender, ToneStepsShowAtTheirLevels)
{
  GraphWindow w(GetParam());
  w.Set(LoudnessGraphColors, 0);  // one colour, 180, 180, 180
  w.Set(LoudnessFillGraph, 0);
  w.Render();
  w.Write(GetParam() == 1.0f ? "loudness_graph_plain_x1" : "loudness_graph_plain_x2");
  // Short-term at -33, -23 and -13 LUFS on the 0 .. -60 scale: y = 110, 76.7 and 43.3 of 200.
  const int top = w.graph->PInt(LoudnessGraphOffset), span = w.graph->PInt(LoudnessGraphRange);
  // The scale must be exact before any pixel is read, since the expected rows below derive from it
  // and span is a divisor.
  ASSERT_EQ(top, 0);
  ASSERT_EQ(span, 60);
  // At 20 px per second these columns lie 7.5 s, 17.5 s and 27.5 s into the programme, each 7.5 s
  // after its step began, so the 3 s short-term window holds a single level.
  const struct
  {
    float x;
    double lufs;
  } steps[] = {{150, -33}, {350, -23}, {550, -13}};
  for (const auto& s : steps)
  {
    const float y = static_cast<float>((top - s.lufs) / span * kH);
    const auto on = w.At(s.x, y);
    EXPECT_NEAR(on.r, 180, 12) << s.x;
    EXPECT_NEAR(on.g, 180, 12) << s.x;
    EXPECT_NEAR(on.b, 180, 12) << s.x;
    EXPECT_LT(w.At(s.x, y - 6).r, 60) << s.x;  // nothing above the curve but the scale lines
  }
}

// Covers the tests of this suite defined further down as well, because GoogleTest expands the
// parameters when the tests are started, not at this point in the file.
INSTANTIATE_TEST_SUITE_P(Scales, LoggerDisplayRender, ::testing::Values(1.0f, 2.0f));

TEST(LoggerDisplay, HoverReadsTheDrawnValues)
{
  GraphWindow w(1.0f);
  w.Render();
  // Well inside the loud and the middle step (the short-term window is 3 s).
  w.graph->OnMouseOver(500, 100, MouseMod{});
  // The hover fields are checked after another frame, which gives the graph a chance to read the
  // values under the pointer. x = 500 is 5 s into the loud step and x = 300 is 5 s into the middle
  // one.
  w.Render();
  EXPECT_NEAR(w.graph->hoverShortTerm, -13.0f, 0.3f);
  EXPECT_NEAR(w.graph->hoverTruePeak, -13.0f, 0.3f);
  w.graph->OnMouseOver(300, 100, MouseMod{});
  w.Render();
  EXPECT_NEAR(w.graph->hoverShortTerm, -23.0f, 0.3f);
}

TEST(LoggerDisplay, HoverRowAndTimeRules)
{
  // Red marks a value at the maximum, with -10.04 still counting as -10, and orange one below the
  // minimum. Values at -70 or lower stay normal even though they are below the minimum.
  const struct
  {
    double value, max, min;
    HoverRowState state;
  } rows[] = {{-10, -10, -70, kHoverRowRed},    {-10.04, -10, -70, kHoverRowRed}, {-20, -10, -30, kHoverRowNormal},
              {-35, -10, -30, kHoverRowOrange}, {-70, -10, -30, kHoverRowNormal}, {-80, 30, -70, kHoverRowNormal}};
  for (const auto& r : rows)
    EXPECT_EQ(ShortTermHoverState(r.value, r.max, r.min), r.state) << r.value;
  // The texts drop fractions of a second. For the time code, 2999 - 100 = 2899 points are 28.99 s
  // and read 00:00:28. For system time, 3600 s plus 29.99 s read 01:00:29. The inverted elapsed
  // row gives 2999 - 1500 = 1499 points, so 14s.
  const struct
  {
    int32_t mode;
    bool inv;
    int32_t k;
    const char* text;
  } times[] = {{kHistogramElapsed, false, 0, "0s"},    {kHistogramElapsed, false, 6500, "1m 4s"},
               {kHistogramElapsed, true, 1500, "14s"}, {kHistogramTimeCode, false, 100, "00:00:28"},
               {kHistogramSystemTime, false, 0, "01:00:29"}, {kHistogramContinuous, true, 2999, "0s"}};
  for (const auto& t : times)
    EXPECT_EQ(HoverTimeText(t.mode, t.inv, t.k, 2999, 3000, 0, 3600), t.text) << t.mode << " " << t.k;
  // The cut-off is tested on the unrounded value: -69.97 still prints as -70.0, while -70.0 and
  // below print a dash. The offset is subtracted, so -18 - (-23) gives 5.0.
  const struct
  {
    double value, offset;
    const char* text;
  } values[] = {{-69.97, 0, "-70.0 LUFS"}, {-70.0, 0, "- LUFS"}, {-70.04, 0, "- LUFS"}, {-18.0, -23, "5.0 LUFS"}};
  for (const auto& v : values)
    EXPECT_EQ(HoverValueText(v.value, v.offset, " LUFS"), v.text) << v.value;
}

TEST(LoggerDisplay, EveryHorizontalDragStepScrollsByItsOwnDistance)
{
  GraphWindow w(1.0f);
  w.Set(GraphFollowsInput, 0);
  w.Render();
  const Rect& t = w.graph->GetTargetRect();
  // History points per pixel: 3000 / 600 = 5. The 20 px step must therefore scroll by 100 points
  // and the following 10 px step by 50 more.
  const double perPixel = w.view->view.window / (t.R - t.L);
  const int32_t before = w.view->GetScrollPosition();
  w.graph->OnMouseDown(400, 100, MouseMod(true));
  // The first step decides the direction: it scrolls by its own distance, no extra point.
  w.graph->OnMouseDrag(420, 101, 20, 1, MouseMod(true));
  const int32_t first = w.view->GetScrollPosition();
  EXPECT_EQ(first, before + static_cast<int32_t>(std::trunc(perPixel * 20)));
  w.graph->OnMouseDrag(430, 101, 10, 0, MouseMod(true));
  EXPECT_EQ(w.view->GetScrollPosition(), first + static_cast<int32_t>(std::trunc(perPixel * 10)));
  w.graph->OnMouseUp(430, 101, MouseMod(true));
}

// What the user guide promises: a drag with Ctrl or with both buttons selects a range, the right
// button alone selects nothing; a plain click keeps the range, a Ctrl+click or a double click
// clears it.
TEST(LoggerDisplay, RangeIsSelectedByCtrlOrBothButtonsAndClearedByCtrlClickOrDoubleClick)
{
  GraphWindow w(1.0f);
  const MouseMod left(true), right(false, true), both(true, true), ctrl(true, false, false, true);
  // Equal start and end positions make a gesture without movement, which stands for a click.
  auto drag = [&](const MouseMod& mod, float from, float to) {
    w.Render();  // a frame between two gestures, as the window draws them
    w.graph->OnMouseDown(from, 100, mod);
    w.graph->OnMouseDrag(to, 100, to - from, 0, mod);
    w.graph->OnMouseUp(to, 100, mod);
  };
  // The gestures build on each other: the plain click needs the range left by the Ctrl+drag, and
  // the double click needs the one made with both buttons. Reordering them would make some checks
  // pass or fail for the wrong reason.
  drag(right, 200, 400);
  EXPECT_FALSE(w.selection.HasSelection()) << "right button alone";
  drag(ctrl, 200, 400);
  EXPECT_TRUE(w.selection.HasSelection()) << "Ctrl+drag";
  drag(left, 300, 300);
  EXPECT_TRUE(w.selection.HasSelection()) << "a plain click keeps the range";
  drag(ctrl, 300, 300);
  EXPECT_FALSE(w.selection.HasSelection()) << "Ctrl+click";
  drag(both, 200, 400);
  EXPECT_TRUE(w.selection.HasSelection()) << "both buttons";
  w.graph->OnMouseDblClick(300, 100, left);
  EXPECT_FALSE(w.selection.HasSelection()) << "double click";
}

TEST(LoggerDisplay, WheelZoomAtTheLeftEdgeShiftsByTheWholeChange)
{
  GraphWindow w(1.0f);
  // Turns the custom length off so that the window length comes from the range index, which the
  // wheel can step.
  w.Set(CustomGraphWindowSeconds, 0);
  w.Set(GraphTimeRangeIndex, 5);
  w.Set(GraphFollowsInput, 0);
  w.Render();
  const int32_t before = w.view->GetScrollPosition();
  const int32_t window = w.view->view.window;
  w.graph->OnMouseWheel(0, 100, MouseMod{}, 1);
  const int32_t after = w.view->view.window;
  // Without a real change of length the next check would hold trivially.
  EXPECT_NE(after, window);
  // The position counts points back from the live edge, so keeping the left edge in place means
  // adding what the window loses: shrinking from 6000 to 3000 points would raise it by 3000.
  EXPECT_EQ(w.view->GetScrollPosition(), before - (after - window));
}

TEST_P(LoggerDisplayRender, TruePeakGraphShowsThePeaksOnThePeakScale)
{
  GraphWindow w(GetParam(), GraphWindow::kTruePeak);
  w.Set(TruePeakGraphColors, 0);  // one colour, 180, 180, 180
  w.Set(TruePeakFillGraph, 0);
  w.Render();
  w.Write(GetParam() == 1.0f ? "true_peak_graph_x1" : "true_peak_graph_x2");
  if (GetParam() == 1.0f)
  {
    EXPECT_LT(w.DifferenceFromReference("true_peak_graph_x1"), 0.01);
  }
  // Read from the parameters rather than assumed, so the expected rows follow whatever peak scale
  // is set.
  const double top = w.graph->PInt(PeakMeterTop), span = w.graph->PInt(PeakMeterRange);
  const struct
  {
    float x;
    double db;
  } steps[] = {{150, -33}, {350, -23}, {550, -13}};
  for (const auto& s : steps)
  {
    const float y = static_cast<float>((top - s.db) / span * kH);
    // Levels outside the scale, or within 2 units of its top or bottom, have no dependable curve
    // pixel to sample.
    if (y < 2 || y > kH - 2)
      continue;
    const auto on = w.At(s.x, y);
    EXPECT_NEAR(on.r, 180, 40) << s.x << " y " << y;
    EXPECT_NEAR(on.g, 180, 40) << s.x << " y " << y;
  }
}

TEST(TruePeakDisplay, ScaleDragStopsAtItsLimitsWhateverTheSpan)
{
  GraphWindow w(1.0f, GraphWindow::kTruePeak);
  w.Render();
  MouseMod left;
  left.L = true;
  w.graph->OnMouseDown(300, 100, left);
  // The dY arguments add up to 2000 px, ten graph heights, so the drag runs well into the limit.
  // The later steps check that the value stays there.
  for (int i = 0; i < 50; ++i)
    w.graph->OnMouseDrag(300, 100 + 4.0f * (i + 1), 0, 40, left);  // far down: the top rises
  EXPECT_EQ(w.graph->P(PeakMeterTop), 30);
  w.graph->OnMouseUp(300, 100, left);
  w.Render();
  w.graph->OnMouseDown(300, 100, left);
  for (int i = 0; i < 50; ++i)
    w.graph->OnMouseDrag(300, 100 - 4.0f * (i + 1), 0, -40, left);
  EXPECT_EQ(w.graph->P(PeakMeterTop), -70);
}

TEST_P(LoggerDisplayRender, DynamicsBandIsMirroredAboutTheMiddle)
{
  GraphWindow w(GetParam(), GraphWindow::kDynamics);
  w.Render();
  w.Write(GetParam() == 1.0f ? "dynamics_graph_x1" : "dynamics_graph_x2");
  if (GetParam() == 1.0f)
  {
    EXPECT_LT(w.DifferenceFromReference("dynamics_graph_x1"), 0.01);
  }
  w.Set(ShowDynamicRangeTargets, 0);  // the dashes are not pixel-symmetric
  w.Render();
  // Away from the start (the windows fill), rows at the same distance above and below the
  // middle line show the same band; the band has some height.
  // Band pixels are coloured; the grey scale lines are not compared.
  auto coloured = [](const GraphWindow::Px& p) { return std::abs(p.r - p.g) + std::abs(p.g - p.b) > 40; };
  int inside = 0;
  for (float x = 200; x < 590; x += 37)
    for (float d = 4; d < 90; d += 9)
    {
      // Device row r mirrors onto row 2 m s - 1 - r.
      const auto up = w.At(x, kH / 2 - d), down = w.At(x, kH / 2 + d - 1.0f / GetParam());
      // Points outside the band on both sides say nothing about symmetry. If just one side is
      // coloured, the loop goes on and the check below fails.
      if (!coloured(up) && !coloured(down))
        continue;
      ++inside;
      EXPECT_TRUE(coloured(up) && coloured(down)) << x << " " << d;
      EXPECT_NEAR(up.r, down.r, 40) << x << " " << d;
      EXPECT_NEAR(up.g, down.g, 40) << x << " " << d;
    }
  // Up to 110 pairs are sampled. This keeps an empty graph, where all of them are skipped, from
  // passing.
  EXPECT_GT(inside, 10);
}

TEST(PLRDisplayHorizontal, RangeDragStaysWithinTenToSeventy)
{
  GraphWindow w(1.0f, GraphWindow::kDynamics);
  w.Render();
  MouseMod left;
  left.L = true;
  w.graph->OnMouseDown(300, 100, left);
  // 80 steps of 20 px make 1600 px, eight graph heights, so the range is pushed past its upper
  // limit. The second drag starts from 70 and has to cross the full range down to 10.
  for (int i = 0; i < 80; ++i)
    w.graph->OnMouseDrag(300, 100 + 2.0f * (i + 1), 0, 20, left);
  EXPECT_EQ(w.graph->P(DynamicsGraphRange), 70);
  w.graph->OnMouseUp(300, 100, left);
  w.graph->OnMouseDown(300, 100, left);
  for (int i = 0; i < 80; ++i)
    w.graph->OnMouseDrag(300, 100 - 2.0f * (i + 1), 0, -20, left);
  EXPECT_EQ(w.graph->P(DynamicsGraphRange), 10);
}
