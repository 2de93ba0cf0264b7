// Every text of the window fits the rectangle it is drawn in: the whole meter GUI is built
// headless at GUI scale 1 and 2, each view (the window with every overlay closed, every settings
// page and tab, every export page and tab, the FILES window, also with long paths in its rows,
// and the changelog) is drawn, and
// then the pointer rests on every control that has a tooltip, so that the tooltip bar draws each
// tooltip. The text layer reports every line it draws with its measured width and its
// rectangle; none may be wider than its rectangle, except a tooltip too long for the bar, which
// is drawn whole and scrolls its end into view. Every view is also drawn at each TEXT SCALING
// step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/DrawnTextRecorder.h"
#include "kit/GuiTestFixtures.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/panel/DragAndDropFileBrowse.h"
#include "meter/gui/controls/ToolTipControl.h"
#include "tests/meter/layout/LayoutTestWindow.h"

namespace {

// Rounding of the glyph outlines: a text this much wider than its rectangle still fits it.
constexpr double kSlack = 0.01;

std::string Describe(const DrawnTextLine& line)
{
  char b[160];
  std::snprintf(b, sizeof b, "width %.2f in (%.1f, %.1f, %.1f, %.1f), %.2f wide", line.width, line.rect.L, line.rect.T,
                line.rect.R, line.rect.B, line.rect.W());
  return "\"" + line.text + "\": " + b;
}

class TextFitScan : public ::testing::TestWithParam<int>
{
};

TEST_P(TextFitScan, NoTextIsWiderThanItsRectangleInAnyViewOrTooltip)
{
  const float scale = static_cast<float>(GetParam());
  layouttest::MeterWindow w(scale);
  layouttest::PinDesignWindow(*w.meter, scale);
  IGraphicsHeadless* gui = w.gui;

  vtrtest::DrawnTextRecorder recorder;
  // Each text that does not fit, once, with the first view it was seen in.
  std::map<std::string, std::string> tooWide;
  size_t checked = 0, tooltips = 0;
  ToolTipControl* bar = nullptr;
  for (int i = 0; i < gui->GetControlCount() && !bar; ++i)
    bar = dynamic_cast<ToolTipControl*>(gui->GetControl(i));
  ASSERT_NE(bar, nullptr);
  // A tooltip wider than the bar's text space is drawn whole and scrolls: it may reach past its
  // rectangle by the bar's overflow, which the scroll brings into view.
  const auto scrolls = [&](const DrawnTextLine& line) {
    return bar->GetOverflow() > 0.0f && line.text == bar->GetText() && line.rect.T == bar->GetDrawRect().T &&
           line.width <= line.rect.W() + bar->GetOverflow() + kSlack;
  };
  const auto check = [&](const std::string& where) {
    for (const DrawnTextLine& line : recorder.lines)
    {
      ++checked;
      if (line.width > line.rect.W() + kSlack && !scrolls(line))
        tooWide.emplace(Describe(line), where);
    }
    recorder.lines.clear();
  };
  const Rect whole(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height()));
  for (const layouttest::View& view : layouttest::Views())
  {
    SCOPED_TRACE(view.name);
    layouttest::ShowView(*w.meter, *gui, w.clock, view);
    recorder.lines.clear();
    gui->SetAllControlsDirty(false);
    gui->Paint(whole);
    check(view.name);
    if (view.name == "window_file_analysis")
    {
      // The rows with paths far longer than they are.
      std::string path = "/home/user/Music/Sessions";
      for (int i = 0; i < 12; ++i)
        path += "/a folder with a rather long name " + std::to_string(i);
      int rows = 0;
      DragAndDropFileBrowse* panel = w.meter->GetLayoutControls().fileBrowsePanel.get();
      ASSERT_NE(panel, nullptr);
      for (int32_t k = 0; k < panel->RowCount(); ++k, ++rows)
        panel->Row(k)->SetPath(path + "/take " + std::to_string(k + 1) + ".wav");
      EXPECT_GE(rows, 2);
      gui->SetAllControlsDirty(false);
      gui->Paint(whole);
      bool shown = false;
      for (const DrawnTextLine& line : recorder.lines)
        shown = shown || line.text.find("take") != std::string::npos;
      EXPECT_TRUE(shown) << "the rows show their paths";
      if (scale > 1)
        cairo_surface_write_to_png(gui->GetSurface(), (std::string(VTR_BINARY_DIR) + "/layout_renders/text_fit_long_paths.png").c_str());
      check(view.name + " with long paths");
    }

    // The pointer on each control with a tooltip: the bar draws that tooltip.
    for (int i = 1; i < gui->GetControlCount(); ++i)
    {
      IControl* c = gui->GetControl(i);
      const char* tip = c->GetTooltip();
      if (c->IsHidden() || !tip || !*tip)
        continue;
      const Rect& r = c->GetTargetRect();
      const float x = (r.L + r.R) / 2, y = (r.T + r.B) / 2;
      if (x < 0 || y < 0 || x > 1390 || y > 630)
        continue;
      gui->OnMouseOver(x * scale, y * scale, MouseMod());  // pixels
      gui->SetAllControlsDirty(false);
      gui->Paint(whole);
      ++tooltips;
      check(view.name + ", tooltip of control " + std::to_string(i));
    }
    gui->OnMouseLeave();
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(tooltips, 100u);
  for (const auto& [line, where] : tooWide)
    ADD_FAILURE() << "at scale " << scale << ", " << where << ": " << line;
}

// Text that follows TEXT SCALING grows with each of its steps: every view is drawn again at each
// step from 100 % to 125 %, the main window also in each histogram mode, whose time axis labels
// the graph. A text wider than its rectangle loses ink to the control's clip: a scale number
// "-18" cut to "18" reads as a different value.
TEST_P(TextFitScan, NoTextIsWiderThanItsRectangleAtAnyTextScaling)
{
  const float scale = static_cast<float>(GetParam());
  layouttest::MeterWindow w(scale);
  layouttest::PinDesignWindow(*w.meter, scale);
  IGraphicsHeadless* gui = w.gui;
  vtrtest::DrawnTextRecorder recorder;
  std::map<std::string, std::string> tooWide;
  std::filesystem::create_directories(std::string(VTR_BINARY_DIR) + "/layout_renders");
  std::map<int, size_t> scaleNumbers;  // per step, the loudness scale's negative numbers drawn
  const Rect whole(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height()));
  const auto paint = [&](const std::string& where, int step) {
    for (int i = 0; i < 3; ++i)
    {
      w.clock.AdvanceMs(20);
      gui->Tick();
    }
    recorder.lines.clear();
    gui->SetAllControlsDirty(false);
    gui->Paint(whole);
    for (const DrawnTextLine& line : recorder.lines)
    {
      if (line.text == "-18" || line.text == "-23" || line.text == "-27")
        ++scaleNumbers[step];
      if (line.width > line.rect.W() + kSlack)
        tooWide.emplace(Describe(line), where);
    }
  };
  std::vector<layouttest::View> views = layouttest::Views();
  for (int mode = 1; mode <= 3; ++mode)
    views.push_back({"closed, histogram mode " + std::to_string(mode), {{ParameterIndex::HistogramMode, mode}}, false});
  for (const layouttest::View& view : views)
  {
    layouttest::ShowView(*w.meter, *gui, w.clock, view);
    for (int step = 0; step <= 5; ++step)
    {
      w.Set(ParameterIndex::TextScalingIndex, step);
      paint(view.name + " at text scaling " + std::to_string(100 + 5 * step) + " %", step);
      if (step == 5 && view.name == "closed")
        cairo_surface_write_to_png(gui->GetSurface(), (std::string(VTR_BINARY_DIR) + "/layout_renders/text_scaling_125_x" +
                                                       std::to_string(GetParam()) + ".png").c_str());
    }
    w.Set(ParameterIndex::TextScalingIndex, 0);
    w.Set(ParameterIndex::HistogramMode, 0);
  }
  for (int step = 0; step <= 5; ++step)
    EXPECT_GT(scaleNumbers[step], 0u) << "the loudness scale's numbers are drawn at step " << step;
  for (const auto& [line, where] : tooWide)
    ADD_FAILURE() << "at scale " << scale << ", " << where << ": " << line;
}

// The command-line build's AUTO entry, "    AUTO - (UNAVAILABLE)", is the caption of the bottom
// bar's channel button and longer than it: it is cut from the end, a whole character at a time,
// with no ellipsis, and reads "    AUTO - (U".
TEST_P(TextFitScan, TheChannelButtonsCaptionIsCutFromTheEndWithoutAnEllipsis)
{
  const float scale = static_cast<float>(GetParam());
  layouttest::MeterWindow w(scale);
  layouttest::PinDesignWindow(*w.meter, scale);
  vtrtest::DrawnTextRecorder recorder;
  w.Render();
  int captions = 0;
  for (const DrawnTextLine& line : recorder.lines)
  {
    if (line.text.rfind("    AUTO", 0) != 0)
      continue;
    ++captions;
    SCOPED_TRACE(Describe(line));
    EXPECT_EQ(line.text, "    AUTO - (U");
    EXPECT_LE(line.width, line.rect.W() + kSlack);
  }
  EXPECT_GE(captions, 1);
  std::filesystem::create_directories(std::string(VTR_BINARY_DIR) + "/layout_renders");
  w.WritePng(std::string(VTR_BINARY_DIR) + "/layout_renders/channel_button_x" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextFitScan, ::testing::Values(1, 2));

}  // namespace
