// The peak meter bars and the true-peak channel indicator: how many bars, names and numbers
// show for the layout and the channel choice (never more than the 24 measured channels), the
// held maximum against the target, the fall of the bars and the reset, and the indicator's
// list of channels over the target; rendered at both scales.
#include <gtest/gtest.h>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

constexpr int kLayout51 = 3;

void PeakScale(MeterWindow& w)
{
  w.Set(TruePeakScaleType, 2);
  w.Set(PeakMeterTop, 6);
  w.Set(PeakMeterRange, 70);
  w.Set(TruePeakMaxTarget, -1.0);
  w.Set(TruePeakMaxAlertMin, -20.0);
}

TEST(PeakMeterBars, BarsNamesAndNumbersFollowTheLayoutAndTheChannelChoice)
{
  MeterWindow w;
  auto* bars = w.Attach(new VantrelPeakMeterBars(*w.meter, Rect(0, 0, 700, 400)));
  struct Case { int layout; int choice; int bars; size_t names; };
  const Case cases[] = {
    {kLayout51, 0, 6, 6}, {kChannelLayoutStereo, 8, 8, 2}, {kChannelLayoutStereo, 0, 2, 2},
    {kLayout51, 1000, 24, 6}, {kLayout51, 25, 24, 6}, {kLayout51, -1, 6, 6},
  };
  for (const Case& c : cases)
  {
    w.Set(ChannelLayout, c.layout);
    w.Set(PeakMeterChannels, c.choice);
    EXPECT_EQ(bars->ChannelsShown(), c.bars) << c.layout << " " << c.choice;
    EXPECT_EQ(bars->ChannelNames().size(), c.names);
  }
  w.Set(ChannelLayout, kLayout51);
  w.Set(PeakMeterChannels, 1000);
  w.Render(700, 400, 1);  // drawing 24 bars with 6 names reads no record beyond the 24
}

TEST(PeakMeterBars, RendersBarsHoldLinesAndNumbers)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    PeakScale(w);
    w.Set(ChannelLayout, kChannelLayoutStereo);
    w.Set(PeakMeterChannels, 4);
    auto* bars = w.Attach(new VantrelPeakMeterBars(*w.meter, Rect(0, 0, 160, 410)));
    bars->ResetLevels();
    LoudnessEngine& e = w.meter->GetEngine();
    e.channelTruePeakDb[0] = -30.0;
    e.channelTruePeakMaxDb[0] = -10.0;
    e.channelTruePeakDb[1] = -4.0;
    e.channelTruePeakMaxDb[1] = -0.99;  // reads -1.0 but lies above the target -1.0: red
    e.channelTruePeakDb[2] = -10.0;
    e.channelTruePeakMaxDb[2] = -3.0;
    w.Render(160, 410, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("peak_bars_" + tag, Rect(0, 0, 160, 410));

    // Bars span 30 .. 380 (5 px per dB from +6): bar 0 from -30 (y = 210) down.
    const float b0 = bars->BarLeft(0) + 5;
    EXPECT_EQ(w.Ink(Rect(b0 - 2, 150, b0 + 2, 200)), 0);
    EXPECT_TRUE(disptest::Near(w.At(b0, 300), 81, 94, 96)) << "below the alert minimum: grey " << disptest::Describe(w.At(b0, 300));
    // Bar 1 from -4 (y = 80): the base colour between the alert minimum and the target.
    const float b1 = bars->BarLeft(1) + 5;
    EXPECT_TRUE(disptest::Near(w.At(b1, 120), 216, 219, 226)) << disptest::Describe(w.At(b1, 120));
    // Hold line of bar 0 at -10 (y = 110) in white.
    EXPECT_TRUE(disptest::Near(w.StrongestNear(b0, 110), 250, 250, 250, 8)) << disptest::Describe(w.StrongestNear(b0, 110));
    // Hold line of bar 1 at -0.99 (y = 64.95), above the target: red.
    EXPECT_TRUE(disptest::Near(w.StrongestNear(b1, 65), 255, 0, 0, 8)) << disptest::Describe(w.StrongestNear(b1, 65));
    // Names and numbers for the two layout channels only; four bars.
    EXPECT_GT(w.Ink(Rect(bars->BarLeft(0) - 5, 382, bars->BarLeft(0) + 15, 400), 120), 0);
    EXPECT_GT(w.Ink(Rect(bars->BarLeft(1) - 5, 10, bars->BarLeft(1) + 15, 28), 120), 0);
    EXPECT_EQ(w.Ink(Rect(bars->BarLeft(2) - 2, 382, bars->BarLeft(2) + 12, 400), 120), 0);
    EXPECT_EQ(w.Ink(Rect(bars->BarLeft(2) - 2, 10, bars->BarLeft(2) + 12, 28), 120), 0);
    EXPECT_GT(w.Ink(Rect(bars->BarLeft(2) + 2, 250, bars->BarLeft(2) + 8, 370), 120), 0) << "third bar drawn";
    EXPECT_EQ(w.Ink(Rect(bars->BarLeft(4) + 2, 40, bars->BarLeft(4) + 8, 370), 120), 0) << "no fifth bar";
    int red = 0;
    for (float x = bars->BarLeft(1) - 5; x < bars->BarLeft(1) + 15; x += 0.5f)
      for (float y = 10; y < 28; y += 0.5f)
        if (disptest::Near(w.At(x, y), 255, 0, 0, 30))
          ++red;
    EXPECT_GT(red, 3) << "the -1.0 over the target is red";
    EXPECT_LT(w.DifferenceFromReference("peak_bars_" + tag, Rect(0, 0, 160, 410)), 0.01);
  }
}

TEST(PeakMeterBars, BarsFallOneDbPerFrameAndResetAtOnce)
{
  MeterWindow w;
  PeakScale(w);
  w.Set(ChannelLayout, kChannelLayoutStereo);
  w.Set(PeakMeterChannels, 0);
  auto* bars = w.Attach(new VantrelPeakMeterBars(*w.meter, Rect(0, 0, 160, 410)));
  bars->ResetLevels();
  LoudnessEngine& e = w.meter->GetEngine();
  e.channelTruePeakDb[0] = -6.0;
  e.channelTruePeakMaxDb[0] = -100.0;
  w.Render(160, 410, 1);
  EXPECT_EQ(bars->Record(0).displayed, -6.0) << "rises at once";
  e.channelTruePeakDb[0] = -60.0;
  for (int i = 0; i < 3; ++i)
  {
    bars->SetDirty(false);
    w.Frame();
  }
  EXPECT_EQ(bars->Record(0).displayed, -9.0) << "falls 1 dB per frame";
  EXPECT_EQ(w.Ink(Rect(bars->BarLeft(0) - 5, 10, bars->BarLeft(0) + 15, 28), 24) > 0, true) << "the \"-\" of -100";

  bars->ResetLevels();
  EXPECT_EQ(bars->Record(0).displayed, -120.0);
  EXPECT_EQ(bars->Record(0).smoothing.value, -120.0);
  EXPECT_FALSE(bars->Record(0).smoothing.mode);
}

TEST(ClippingChannelIndicator, ListsTheChannelsOverTheRoundedTarget)
{
  MeterWindow w;
  PeakScale(w);
  w.Set(ChannelLayout, kChannelLayoutStereo);
  auto* ind = w.Attach(new ClippingChannelIndicator(*w.meter, Rect(0, 0, 240, 20)));
  LoudnessEngine& e = w.meter->GetEngine();
  e.channelTruePeakMaxDb[0] = -0.99;  // rounds to -1.0: not over
  e.channelTruePeakMaxDb[1] = -3.0;
  EXPECT_EQ(ind->ChannelListText(), "");
  e.channelTruePeakMaxDb[0] = -0.9;
  e.channelTruePeakMaxDb[1] = 0.5;
  EXPECT_EQ(ind->ChannelListText(), " (L R)");
  e.channelTruePeakMaxDb[2] = 3.0;  // not a channel of the layout
  EXPECT_EQ(ind->ChannelListText(), " (L R)");
  w.Render(240, 20, 2);
  w.WritePng("clip_indicator_x2", Rect(0, 0, 240, 20));
  int red = 0;
  for (float x = 120; x < 240; x += 0.5f)
    for (float y = 2; y < 18; y += 0.5f)
      if (disptest::Near(w.At(x, y), 241, 60, 69, 30))
        ++red;
  EXPECT_GT(red, 5) << "the names in red right of the caption";
  EXPECT_EQ(ind->GetOverflow(), 0.0f);

  // A list wider than the control scrolls back and forth.
  w.Set(ChannelLayout, kLayout51);
  for (int i = 0; i < 6; ++i)
    e.channelTruePeakMaxDb[i] = 1.0;
  auto* narrow = w.Attach(new ClippingChannelIndicator(*w.meter, Rect(0, 30, 60, 50)));
  w.Render(240, 60, 1);
  EXPECT_GT(narrow->GetOverflow(), 0.0f);
  w.Frame();
  EXPECT_EQ(narrow->GetScroll().GetDirection(), 0) << "scrolling in";
}

}  // namespace
