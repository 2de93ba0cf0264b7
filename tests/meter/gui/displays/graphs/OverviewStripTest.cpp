#include "meter/gui/displays/graphs/LoggerDisplayControl.h"

#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cstdlib>
#include <filesystem>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineTestHarness.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/displays/graphs/LoggerDisplay.h"
#include "meter/gui/displays/graphs/LoggerText.h"
#include "meter/gui/displays/graphs/RecalculateLoadingAnimation.h"
#include "resources/EmbeddedFonts.h"
#include "tests/kit/DrawTestCanvas.h"
#include "tests/kit/FakeMeterAccess.h"
#include "tests/kit/GuiTestFixtures.h"

using namespace ParameterIndex;

namespace
{
constexpr float kW = 600;
constexpr float kGraphB = 200, kAxisT = 205, kAxisB = 225, kStripT = 230, kStripB = 270, kH = 280;

// A headless window with the loudness graph, the time axis and the overview strip under it over
// a measured programme: a stereo 1 kHz tone of 10 s at -33, -23 and -13 dBFS (30 s in all).
struct StripWindow
{
  vtrtest::EngineRig rig{48000.0, kChannelLayoutStereo, 2};
  vtrtest::HeadlessGui window;
  HostTransportTracker transport{&window.plug};
  GraphViewModel model;
  struct Access : vtrtest::FakeMeterAccess
  {
    Access(StripWindow& w) : FakeMeterAccess(w.window.plug, w.rig.owner, *w.rig.engine, nullptr), g(w) {}
    HostTransportTracker& GetTransport() override { return g.transport; }
    GraphViewModel& GetGraphView() override { return g.model; }
    VantrelRecalculate& GetRecalculate() override { return g.rig.recalc; }
    StripWindow& g;
  };
  Access access{*this};
  DisplayProperties* view = nullptr;
  GraphSelection selection{access};
  LoggerDisplay* graph = nullptr;
  LoggerText* axis = nullptr;
  LoggerDisplayControl* strip = nullptr;
  RecalculateLoadingAnimation* spinner = nullptr;

  explicit StripWindow(float scale, int windowSeconds = 10)
  {
    InitParameterTable(window.plug);
    int count = 0;
    const vtr_resources::EmbeddedFont* fonts = vtr_resources::EmbeddedFontList(&count);
    for (int i = 0; i < count; ++i)
      window.gui->AddFontFromMemory(fonts[i].name, fonts[i].data, fonts[i].size);
    rig.Feed(vtrtest::ToneSequence(48000.0, 2, 1000.0, {{10, -33}, {10, -23}, {10, -13}}));
    Set(GraphTimeRangeIndex, -1);
    Set(CustomGraphWindowSeconds, windowSeconds);
    Set(GraphRefreshRateIndex, 6);
    transport.mode = static_cast<int32_t>(window.plug.GetParam(HistogramMode)->Value());
    view = static_cast<DisplayProperties*>(window.gui->AttachControl(new DisplayProperties(access, nullptr)));
    graph = static_cast<LoggerDisplay*>(
        window.gui->AttachControl(new LoggerDisplay(access, *view, selection, Rect(0, 0, kW, kGraphB))));
    axis = static_cast<LoggerText*>(window.gui->AttachControl(new LoggerText(access, *view, Rect(0, kAxisT, kW, kAxisB))));
    strip = static_cast<LoggerDisplayControl*>(
        window.gui->AttachControl(new LoggerDisplayControl(access, *view, selection, Rect(0, kStripT, kW, kStripB))));
    spinner = static_cast<RecalculateLoadingAnimation*>(
        window.gui->AttachControl(new RecalculateLoadingAnimation(Rect(560, 5, 595, 40), selection)));
    window.gui->SetGUIScale(scale);
    window.gui->Resize(static_cast<int>(kW * scale), static_cast<int>(kH * scale));
    window.gui->OpenWindow(nullptr);
  }
  void Set(int index, double v) { window.plug.GetParam(index)->Set(v); }
  void Render()
  {
    view->Tick();
    view->view.redrawRequest = true;
    view->Tick();
    window.gui->SetAllControlsDirty(false);
    window.gui->Tick();
    // Nothing here paints a window background: start every frame from black.
    cairo_t* cr = cairo_create(window.gui->GetSurface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const float s = window.gui->GetGUIScale();
    window.gui->Paint(Rect(0, 0, kW * s, kH * s));
  }
  struct Px
  {
    int r = 0, g = 0, b = 0;
  };
  uint32_t Raw(int x, int y) const
  {
    cairo_surface_t* surface = window.gui->GetSurface();
    cairo_surface_flush(surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             y * cairo_image_surface_get_stride(surface))[x];
  }
  // Colour at GUI point (x, y) (the window is opaque).
  Px At(float x, float y) const
  {
    const float s = window.gui->GetGUIScale();
    const uint32_t v = Raw(static_cast<int>(x * s), static_cast<int>(y * s));
    return Px{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
  }
  // Share of pixels differing by more than `tolerance` in a colour channel from the reference.
  double DifferenceFromReference(const std::string& name, int tolerance = 8) const
  {
    const std::string ref = std::string(VTR_SOURCE_DIR) + "/tests/meter/gui/displays/graphs/reference/" + name + ".png";
    cairo_surface_t* b = cairo_image_surface_create_from_png(ref.c_str());
    cairo_surface_t* a = window.gui->GetSurface();
    cairo_surface_flush(a);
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
          const uint32_t pa = Raw(x, y);
          const uint32_t pb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                                y * cairo_image_surface_get_stride(b))[x];
          for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)) > tolerance)
            {
              ++differing;
              break;
            }
        }
      share = static_cast<double>(differing) / (width * height);
    }
    cairo_surface_destroy(b);
    return share;
  }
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

TEST(TimeAxis, LabelStepFollowsTheWindowLength)
{
  const struct
  {
    int32_t window, seconds;
  } steps[] = {{100, 1},        {599, 1},        {600, 2},        {3000, 5},       {6099, 15},      {12000, 30},
               {54099, 60},     {60000, 120},    {270099, 300},   {360000, 600},   {720099, 900},   {1440099, 1800},
               {4320099, 3600}, {4320100, 7200}, {8640000, 7200}, {8640100, 18000}};
  for (const auto& s : steps)
    EXPECT_EQ(TimelineDraw::LabelStepFor(s.window), s.seconds) << s.window;
}

TEST(TimeAxis, LabelsOfEachFormAtTheLiveEdgeAndScrolledBack)
{
  StripWindow w(1.0f, 30);  // 30 s window: a label every 5 s, 100 px apart on 600 px
  w.Render();
  ASSERT_EQ(w.view->view.window, 3000);
  const int32_t live = w.view->view.liveEdge;
  ASSERT_GT(live, 2900);
  struct Case
  {
    TimelineDraw::LabelForm form;
    int32_t pos;
    double firstX;
    const char* first;
    const char* second;
  };
  const int32_t tcRem = live % 500;  // the live edge as a host position: labels at whole 5 s
  const Case cases[] = {
      {TimelineDraw::kElapsed, 0, 600, "0s", "5s"},
      {TimelineDraw::kElapsed, 250, 650, "0s", "5s"},    // 2.5 s back: "0s" lies past the right edge
      {TimelineDraw::kElapsed, 750, 650, "5s", "10s"},
      {TimelineDraw::kTimeCode, 0, 600 - tcRem * 0.2, "", ""},
      {TimelineDraw::kTimeCode, live + 100, 620, "00:00:00", "-00:00:05"},
  };
  for (const Case& c : cases)
  {
    w.view->SetScrollPosition(c.pos);
    const auto labels = w.axis->Labels(c.form, 0, 600);
    ASSERT_GE(labels.size(), 6u) << c.pos;
    EXPECT_NEAR(labels[0].x, c.firstX, 1e-6) << c.pos;
    EXPECT_NEAR(labels[0].x - labels[1].x, 100, 1) << c.pos;
    if (*c.first)
    {
      EXPECT_EQ(labels[0].text, c.first) << c.pos;
      EXPECT_EQ(labels[1].text, c.second) << c.pos;
    }
    EXPECT_LT(labels.back().x, 0.0);
    EXPECT_GE(labels.back().x, -100.0);
  }
  // Time code at the live edge: the first label is the live position rounded down to 5 s.
  w.view->SetScrollPosition(0);
  const auto tc = w.axis->Labels(TimelineDraw::kTimeCode, 0, 600);
  char text[16];
  std::snprintf(text, sizeof text, "00:00:%02d", live / 500 * 5);
  EXPECT_EQ(tc[0].text, text);
  // Counted from the history start: the same places, the time since the start.
  const auto fromStart = w.axis->Labels(TimelineDraw::kElapsedFromStart, 0, 600);
  const int32_t span = w.view->view.length - w.view->historyStart;
  std::snprintf(text, sizeof text, "%ds", span / 500 * 5);
  EXPECT_EQ(fromStart[0].text, text);
  EXPECT_NEAR(fromStart[0].x, 600 - (span % 500) * 0.2, 1e-6);
}

TEST(OverviewStrip, GeometryOfTheHandleAndTheOverflows)
{
  const struct
  {
    const char* what;
    int32_t W, P, L, H0, rem, pos;
    double handleStart, handleEnd, lo, ro;
  } cases[] = {
      // 30 s measured, 10 s window at the live edge: the handle covers the last third.
      {"live edge", 1000, 2999, 3000, 0, 0, 0, 399.8, 599.8, 0.0, 0.0},
      // Scrolled back by 10 s: the middle third.
      {"scrolled", 1000, 2999, 3000, 0, 0, 1000, 199.8, 399.8, 0.0, 0.0},
      // A window longer than the history: the history fills the right part of the strip.
      {"long window", 6000, 2999, 3000, 0, 0, 0, 0.0, 600.0, -300.1, 0.1},
  };
  for (const auto& c : cases)
  {
    const OverviewGeometry g = ComputeOverviewGeometry(0, 0, 600, 40, c.W, c.P, c.L, c.H0, c.rem, c.pos);
    EXPECT_NEAR(g.handleStart, c.handleStart, 0.01) << c.what;
    EXPECT_NEAR(g.handleEnd, c.handleEnd, 0.01) << c.what;
    EXPECT_NEAR(g.leftOverflow, c.lo, 0.01) << c.what;
    EXPECT_NEAR(g.rightOverflow, c.ro, 0.01) << c.what;
    EXPECT_NEAR(g.graph.x0, 0 - c.lo, 0.01) << c.what;
    EXPECT_NEAR(g.graph.x1, 600 + c.ro + 1, 0.01) << c.what;
    EXPECT_EQ(g.span, c.L - c.H0) << c.what;
  }
  // No history: fractions 0, nothing divides by zero.
  const OverviewGeometry empty = ComputeOverviewGeometry(0, 0, 600, 40, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(empty.span, 0);
  EXPECT_TRUE(std::isfinite(empty.leftOverflow) && std::isfinite(empty.rightOverflow));
}

TEST(OverviewStrip, ClickJumpsHandleDragsWheelZooms)
{
  StripWindow w(1.0f);
  w.Render();
  LoggerDisplayControl& s = *w.strip;
  const GraphViewState& v = w.view->view;
  ASSERT_GT(s.geometry.handleEnd - s.geometry.handleStart, 150);
  MouseMod left;
  left.L = true;
  // Inside the handle: only the drag is armed.
  const float inside = static_cast<float>((s.geometry.handleStart + s.geometry.handleEnd) / 2);
  s.OnMouseDown(inside, kStripT + 20, left);
  EXPECT_TRUE(s.handleDrag);
  EXPECT_EQ(w.view->GetScrollPosition(), 0);
  EXPECT_GE(w.window.plug.GetParam(GraphFollowsInput)->Value(), 0.5);
  // Dragging by -30 px moves the view back by max(W, history) / width x 30 points.
  const int32_t span = v.length - w.view->historyStart;
  s.OnMouseDrag(inside - 30, kStripT + 20, -30, 0, left);
  EXPECT_EQ(w.view->GetScrollPosition(), static_cast<int32_t>(std::trunc(std::max(v.window, span) / 600.0 * 30)));
  EXPECT_LT(w.window.plug.GetParam(GraphFollowsInput)->Value(), 0.5);
  s.OnMouseUp(inside - 30, kStripT + 20, left);
  EXPECT_FALSE(s.handleDrag);
  // A click beside the handle brings the clicked point to the middle of the window.
  w.Set(GraphFollowsInput, 1);
  w.Render();
  s.OnMouseDown(100, kStripT + 20, left);
  EXPECT_FALSE(s.handleDrag);
  EXPECT_LT(w.window.plug.GetParam(GraphFollowsInput)->Value(), 0.5);
  const int32_t expected = (v.liveEdge - w.view->historyStart) - v.window / 2 -
                           static_cast<int32_t>(std::trunc(span / 600.0 * (100 + s.geometry.leftOverflow)));
  EXPECT_EQ(w.view->GetScrollPosition(), expected);
  w.Render();
  EXPECT_NEAR((s.geometry.handleStart + s.geometry.handleEnd) / 2, 100, 2);
  // The wheel steps the window index (no pointer anchor); with control it scrolls by W / 10.
  w.Set(CustomGraphWindowSeconds, 0);
  w.Set(GraphTimeRangeIndex, 5);
  s.OnMouseWheel(300, kStripT + 20, MouseMod{}, 1);
  EXPECT_EQ(w.window.plug.GetParam(GraphTimeRangeIndex)->Value(), 4);
  w.Set(ReverseMouseWheel, 1);
  s.OnMouseWheel(300, kStripT + 20, MouseMod{}, 1);
  EXPECT_EQ(w.window.plug.GetParam(GraphTimeRangeIndex)->Value(), 5);
  const int32_t before = w.view->GetScrollPosition();
  MouseMod control;
  control.C = true;
  s.OnMouseWheel(300, kStripT + 20, control, -1);
  EXPECT_EQ(w.view->GetScrollPosition(), before - v.window / 10);
}

class OverviewStripRender : public ::testing::TestWithParam<float>
{
};

TEST_P(OverviewStripRender, StripAndTimeAxisUnderTheGraph)
{
  StripWindow w(GetParam());
  w.Render();
  w.view->SetScrollPosition(1000);  // 10 s back: the handle over the middle step
  w.Set(GraphFollowsInput, 0);
  w.Render();
  const std::string name = GetParam() == 1.0f ? "overview_strip_x1" : "overview_strip_x2";
  const std::string written = w.Write(name);
  EXPECT_LT(w.DifferenceFromReference(name), 0.01) << written;
  // The handle's fill (250, 250, 250 at 0.2 over the strip's curves) over the middle third,
  // brighter than the strip left and right of it at the same height above the curves.
  const auto inHandle = w.At(300, kStripT + 3);
  const auto outside = w.At(100, kStripT + 3);
  EXPECT_GT(inHandle.r, outside.r + 30);
  EXPECT_NEAR(inHandle.r, inHandle.g, 4);
  // Time-axis labels carry ink (250, 250, 250) under the graph, none outside the axis.
  int ink = 0;
  for (float x = 0; x < kW; x += 1)
    for (float y = kAxisT; y < kAxisB; y += 1)
      ink += w.At(x, y).r > 200;
  EXPECT_GT(ink, 30);
}

INSTANTIATE_TEST_SUITE_P(Scales, OverviewStripRender, ::testing::Values(1.0f, 2.0f));

TEST(OverviewStrip, LabelTextScalesWithTheTextSetting)
{
  auto inkHeight = [](int scaling) {
    StripWindow w(1.0f, 30);
    w.Set(TextScalingIndex, scaling);
    w.Render();
    int top = 10000, bottom = -1;
    for (int y = static_cast<int>(kAxisT); y < static_cast<int>(kAxisB); ++y)
      for (int x = 0; x < 600; ++x)
        if (w.At(static_cast<float>(x), static_cast<float>(y)).r > 128)
        {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top;
  };
  EXPECT_GT(inkHeight(5), inkHeight(0));  // 125 % against 100 %
}

TEST(RecalculationSpinner, ShowsOnlyWhileARangeIsRecalculated)
{
  StripWindow w(1.0f);
  w.Render();
  EXPECT_LT(w.spinner->fade.GetValue(), 0.001);
  // Without a selection the spinner stays out whatever the worker does.
  w.spinner->OnTimerTick();
  EXPECT_EQ(w.spinner->fade.GetDirection(), 1);
  // A selection with the recalculation running fades it in; the phase advances every tick.
  w.Set(SelectionStart, 100);
  w.Set(SelectionEnd, 900);
  w.rig.recalc.running = true;
  const double phase = w.spinner->phase;
  w.spinner->OnTimerTick();
  EXPECT_EQ(w.spinner->fade.GetDirection(), 0);
  EXPECT_NEAR(w.spinner->phase, phase + 0.03, 1e-12);
  w.rig.recalc.running = false;
  w.spinner->OnTimerTick();
  EXPECT_EQ(w.spinner->fade.GetDirection(), 1);
  w.Set(SelectionStart, -1);
  w.Set(SelectionEnd, -1);
}

// The vertical colour zones (each column in the zone colour of its loudest value) over the
// whole loudness graph and the strip, filled: the references were painted from the one-row
// column strip, which the repeated strip must match pixel for pixel.
TEST_P(OverviewStripRender, VerticalColourZonesMatchTheColumnStripPaint)
{
  StripWindow w(GetParam(), 30);
  w.Set(LoudnessGraphColors, 2);
  w.Set(LoudnessFillGraph, 1);
  w.Render();
  const std::string name = GetParam() == 1.0f ? "vertical_zones_x1" : "vertical_zones_x2";
  const std::string written = w.Write(name);
  EXPECT_LT(w.DifferenceFromReference(name, 1), 0.0005) << written;
}

TEST(GraphsDrawPainters, MirroredDistributionIsSymmetricAboutItsMiddle)
{
  StripWindow w(1.0f);
  GraphsDraw draw(w.access);
  drawtest::Canvas canvas(100, 201);
  std::vector<float> bins(300, 0.0f);
  bins[100] = 50;  // one occupied bin at 10 LU of a 30 LU range
  draw.PaintMirroredDistribution(*canvas.context, bins, 300, 0, 30, GraphRect{0, 0, 100, 201}, 2, 1.0);
  const int m = 100;  // floor((0 + 201) / 2)
  int ink = 0;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < 100; x += 3)
    {
      const drawtest::Px up = canvas.At(x, y), down = canvas.At(x, 2 * m - 1 - y);
      EXPECT_NEAR(up.a, down.a, 2) << x << "," << y;
      EXPECT_NEAR(up.r, down.r, 2) << x << "," << y;
      ink += up.a > 0;
    }
  EXPECT_GT(ink, 0);
  // The bump spreads over neighbouring bins (a smooth curve, not a spike) and reaches the left
  // edge (the maximum) at its bin: 10 / 30 of the half height above the middle.
  const int bumpRow = m - static_cast<int>(m * 10.0 / 30.0);
  EXPECT_GT(canvas.At(3, bumpRow).a, 0);
  EXPECT_GT(canvas.At(60, bumpRow - 3).a, 0);
  EXPECT_EQ(canvas.At(3, 10).a, 0);
}

TEST(GraphsDrawPainters, MeterBarsDrawThroughTheMeterBoundMixIn)
{
  StripWindow w(1.0f);
  GraphsDraw draw(w.access);
  drawtest::Canvas canvas(20, 200);
  // -30 LUFS on the 0 .. -60 scale: the bar fills the lower half.
  draw.DrawLoudnessMeterBar(*canvas.context, Rect(0, 0, 20, 200), -30);
  EXPECT_EQ(canvas.At(10, 50).a, 0);
  EXPECT_EQ(canvas.At(10, 150).a, 255);
  // Without the meter the mix-in has no meter bars.
  GraphsDraw plain(w.window.plug);
  drawtest::Canvas empty(20, 200);
  plain.DrawLoudnessMeterBar(*empty.context, Rect(0, 0, 20, 200), -30);
  EXPECT_EQ(empty.At(10, 150).a, 0);
}
