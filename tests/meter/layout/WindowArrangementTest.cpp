// The column arrangement and the window placement over the groups the builder makes: every
// combination of shown columns at the narrowest, the default and twice the default width keeps
// every shown column inside the window and apart from the others.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/layout/LayoutArrange.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;

namespace
{

TEST(ColumnShrink, FollowsTheBarCountAndStopsAtTheBarsThatExist)
{
  ColumnChoice c;
  c.peakMeters = true;
  const struct
  {
    int n;
    bool readouts;
    float shrink;
  } cases[] = {
    {1, true, 190}, {2, true, 190}, {3, true, 320 - 60 - 75}, {6, true, 320 - 60 - 150}, {24, true, 320 - 60 - 600},
    // A state or host can ask for 1000 bars; only 24 exist.
    {1000, true, 320 - 60 - 600}, {6, false, 0},
  };
  for (const auto& k : cases)
  {
    c.peakChannels = k.n;
    c.readouts = k.readouts;
    EXPECT_FLOAT_EQ(PeakColumnShrink(c), k.shrink) << k.n;
  }
}

}  // namespace

namespace
{

using layouttest::MeterWindow;

// Every shown control of a column lies inside the window (the column's own bounds) and no two
// shown columns share any width; the bars stay in the window.
void ExpectColumnsFit(MeterWindow& w, const char* what)
{
  const MeterGroups& g = w.meter->GetGroups();
  const float width = w.Width();
  const float usable = w.Height() - 25.0f;  // tooltips are on by default
  std::vector<const ControlGroup*> shown;
  for (const ControlGroup* c : {g.peakMeters, g.readouts, g.distribution, g.historyGraph})
    if (!c->IsHidden())
      shown.push_back(c);
  for (size_t i = 0; i < shown.size(); ++i)
  {
    const Rect& b = shown[i]->GetBounds();
    EXPECT_GE(b.L, 0.0f) << what;
    EXPECT_LE(b.R, width + 0.01f) << what << " column " << i;
    EXPECT_LE(b.B, usable + 0.01f) << what;
    if (i > 0)
    {
      EXPECT_LE(shown[i - 1]->GetBounds().R, b.L + 0.01f) << what << " columns " << i - 1 << " and " << i << " overlap";
    }
    for (const ControlGroupEntry& e : shown[i]->GetEntries())
    {
      const Rect& r = e.control->GetDrawRect();
      if (e.control->IsHidden())
        continue;
      EXPECT_GE(r.L, b.L - 0.01f) << what;
      EXPECT_LE(r.R, b.R + 0.01f) << what << " control right " << r.R << " column right " << b.R;
      EXPECT_LE(r.B, w.Height() + 0.01f) << what;
    }
  }
  // The bottom bar and the tooltip bar span the window; the tooltip bar lies below the content.
  const Rect& tooltip = g.tooltipBar->GetBounds();
  EXPECT_FLOAT_EQ(tooltip.T, usable) << what;
  EXPECT_FLOAT_EQ(tooltip.B, w.Height()) << what;
  EXPECT_FLOAT_EQ(tooltip.R, width) << what;
  EXPECT_FLOAT_EQ(g.root->GetBounds().R, width) << what;
}

TEST(WindowArrangement, EveryColumnChoiceFitsAtTheNarrowestDefaultAndDoubleWidth)
{
  MeterWindow w;
  for (int mask = 0; mask < 16; ++mask)
  {
    // Columns switched on first: the meter never lets all four go (the readouts come back).
    const int params[4] = {ShowPeakMeters, ShowReadouts, ShowDistributionGraph, ShowHistogramGraph};
    for (int on : {1, 0})
      for (int i = 0; i < 4; ++i)
        if (((mask >> i) & 1) == on)
          w.Set(params[i], on);
    const bool m = w.meter->GetParam(ShowPeakMeters)->GetBool(), r = w.meter->GetParam(ShowReadouts)->GetBool();
    const bool gr = w.meter->GetParam(ShowHistogramGraph)->GetBool();
    EXPECT_EQ(r, mask == 0 || (mask & 2) != 0) << mask;
    w.Render();
    const float minWidth = w.corner->GetMinWidth();
    EXPECT_EQ(w.corner->GetMaxWidth(), gr ? 10.0f * minWidth : minWidth) << mask;
    for (float width : {minWidth, 1050.0f, 2100.0f})
    {
      w.corner->SetWindowSize(width, 630.0f);
      w.corner->ApplyWindowSize();
      const std::string what = "columns " + std::to_string(mask) + " width " + std::to_string(w.Width());
      EXPECT_GE(w.Width(), minWidth);
      ExpectColumnsFit(w, what.c_str());
      EXPECT_EQ(w.meter->GetGroups().channelMenu->IsHidden(), !(m || r)) << what;
    }
  }
}

TEST(WindowArrangement, OnlyTheGraphStartsAtTenAndItsRangeIsTenfold)
{
  MeterWindow w;
  w.Set(ShowReadouts, 0);
  w.Set(ShowDistributionGraph, 0);
  w.Render();
  const MeterGroups& g = w.meter->GetGroups();
  EXPECT_FLOAT_EQ(g.historyGraph->GetBounds().L, 10.0f);
  EXPECT_FLOAT_EQ(w.corner->GetMinWidth(), 620.0f);
  EXPECT_FLOAT_EQ(w.corner->GetMaxWidth(), 6200.0f);
  // Hidden graph: the window's width range closes to one width.
  w.Set(ShowReadouts, 1);
  w.Set(ShowHistogramGraph, 0);
  w.Render();
  EXPECT_EQ(w.corner->GetMinWidth(), w.corner->GetMaxWidth());
}

TEST(WindowArrangement, StereoPeakColumnNarrowsBy190AndHugeBarCountsStopAt24)
{
  MeterWindow w;
  w.Set(ShowPeakMeters, 1);
  w.Render();
  const MeterGroups& g = w.meter->GetGroups();
  EXPECT_FLOAT_EQ(g.peakMeters->GetBounds().R - g.peakMeters->GetBounds().L, 150.0f);
  EXPECT_FLOAT_EQ(g.readouts->GetBounds().L, 150.0f);
  // A state asking for 1000 bars widens the column by what 24 bars need, not by 25000 points.
  w.Set(PeakMeterChannels, 1000);
  w.Set(ShowPeakMeters, 0);
  w.Set(ShowPeakMeters, 1);
  w.Render();
  EXPECT_FLOAT_EQ(g.peakMeters->GetBounds().R - g.peakMeters->GetBounds().L, 340.0f + 340.0f);
  EXPECT_LT(w.corner->GetMinWidth(), 2000.0f);
}

TEST(WindowArrangement, TooltipsAndSlidOutBarsMoveTheContent)
{
  MeterWindow w;
  w.Render();
  const MeterGroups& g = w.meter->GetGroups();
  EXPECT_FLOAT_EQ(g.root->GetBounds().B, 605.0f);
  EXPECT_FLOAT_EQ(g.tooltipBar->GetBounds().T, 605.0f);
  w.Set(EnableTooltips, 0);
  w.Render();
  EXPECT_FLOAT_EQ(g.root->GetBounds().B, 630.0f);
  EXPECT_FLOAT_EQ(g.tooltipBar->GetBounds().T, 630.0f) << "just below the window";
  w.Set(HideTopBottomBars, 1);
  w.Render();
  EXPECT_FLOAT_EQ(g.root->GetBounds().T, -50.5f);
  EXPECT_FLOAT_EQ(g.root->GetBounds().B, 630.0f + 101.0f);
}

}  // namespace
