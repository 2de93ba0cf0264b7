// The reset button: a click clears the engine, the distributions, the peak bars and the
// dropped-file texts, restarts the clock (kept in TIME CODE mode) and makes the graph follow the
// input; it shows no press look when it is new, the press look for seven ticks after a click,
// and the hand cursor with a faint overlay on hover.
#include <gtest/gtest.h>

#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterModels.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DistributionDisplays.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ReadoutText.h"
#include "meter/gui/displays/ResetSwitch.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

// Everything is first moved away from its rest value, then one click has to bring it back. Both
// histogram modes run the same steps, since they differ only in what happens to the position.
TEST(ResetSwitch, AClickClearsEveryMeasurement)
{
  for (int mode : {kHistogramElapsed, kHistogramTimeCode})
  {
    SCOPED_TRACE(mode);
    MeterWindow w;
    w.Set(HistogramMode, mode);
    // Following is switched off first, so that the 1 read after the click can only come from the
    // reset.
    w.Set(GraphFollowsInput, 0);
    auto* bars = w.Attach(new VantrelPeakMeterBars(*w.meter, Rect(0, 0, 160, 410)));
    auto* loudness = w.Attach(new LoudnessDistributionDisplay(*w.meter, Rect(200, 0, 260, 300)));
    auto* button = w.Attach(new ResetSwitch(*w.meter, bars, Rect(300, 0, 330, 30)));
    // The bars are handed over in the constructor but the loudness distribution through this
    // setter, so it must be called before the click.
    button->SetLoudnessDistributionDisplay(loudness);
    auto* integrated = w.Attach(new ReadoutText(*w.meter, Rect(400, 0, 640, 44), kReadoutIntegrated));
    bars->ResetLevels();

    LoudnessEngine& e = w.meter->GetEngine();
    e.integrated = -20.0;
    e.shortTermMax = -10.0;
    e.channelTruePeakDb[0] = -3.0;
    e.channelTruePeakMaxDb[0] = -2.0;
    // One filled bin in each of the three models is enough, as the check after the click walks
    // over all their bins.
    w.meter->GetLoudnessDistribution().SetCount(470, 5.0f);
    w.meter->GetDynamicsDistribution().SetCount(80, 5.0f);
    w.meter->GetTruePeakDistribution().SetCount(700, 5.0f);
    w.meter->GetDropPanel().infoLine = "file.wav";
    w.meter->GetTransport().position = 48000;
    // Drawing before the click makes the bars take over the -3.0 from the engine. Without it the
    // records would still be at rest and the later check of the held value would prove nothing.
    w.Render(640, 410, 1);
    EXPECT_EQ(bars->Record(0).displayed, -3.0);

    button->OnMouseDown(315, 15, MouseMod(true));
    w.Render(640, 410, 1);
    // The check goes through the value the readout shows, not the engine value, so a readout that
    // kept its old number after the reset would fail.
    EXPECT_EQ(MakeReadoutLook(*w.meter, kReadoutIntegrated, integrated->GetShownValue()).number, "-");
    EXPECT_EQ(e.shortTermMax.Get(), -120.0);
    EXPECT_EQ(e.channelTruePeakMaxDb[0].Get(), -120.0);
    // ASSERT ends the test at the first bin that is not empty, which avoids a long list of equal
    // failures.
    for (const DistributionModel* m : {&w.meter->GetLoudnessDistribution(), &w.meter->GetDynamicsDistribution(), &w.meter->GetTruePeakDistribution()})
      for (size_t i = 0; i < m->counts.size(); ++i)
        ASSERT_EQ(m->Count(i), 0.0f);
    EXPECT_EQ(bars->Record(0).held, -120.0);
    EXPECT_EQ(w.meter->GetDropPanel().infoLine, "");
    EXPECT_EQ(w.meter->GetParam(GraphFollowsInput)->Value(), 1.0);
    EXPECT_EQ(w.meter->GetGraphView().scrollPosition, 0);
    if (mode == kHistogramTimeCode)
      EXPECT_EQ(w.meter->GetTransport().position, 48000) << "TIME CODE keeps the position";
    else
      EXPECT_EQ(w.meter->GetTransport().position, 0);
    // Engine and transport must agree in both modes, at 48000 in TIME CODE and at 0 otherwise; a
    // difference would place new measurements at the wrong point of the graph.
    EXPECT_EQ(e.position, w.meter->GetTransport().position);
  }
}

// Time moves only through the test clock, in steps of 17 ms, about one frame at 60 per second.
// Counted frames and elapsed time therefore advance together.
TEST(ResetSwitch, PressLookHoverAndRender)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    // The button is made without peak bars, so the click below also covers the null case.
    auto* button = w.Attach(new ResetSwitch(*w.meter, nullptr, Rect(10, 10, 50, 50)));
    // The counter runs up to kPressTicks and rests there. Starting at the end value is what keeps
    // a new button from looking pressed.
    EXPECT_EQ(button->GetPressCounter(), ResetSwitch::kPressTicks) << "no press look when new";
    w.Render(60, 60, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("reset_" + tag, Rect(0, 0, 60, 60));
    // The circle is centred on (30, 30) with a radius of at most 20: (30, 14) is 16 away and lies
    // on its face, while (12, 12) is about 25 away and shows the background.
    EXPECT_TRUE(disptest::Near(w.At(30, 14), 201, 120, 120)) << disptest::Describe(w.At(30, 14));
    EXPECT_TRUE(disptest::Near(w.At(30, 30), 229, 229, 229, 20)) << "the cross " << disptest::Describe(w.At(30, 30));
    EXPECT_TRUE(disptest::Near(w.At(12, 12), 26, 28, 32)) << "outside the circle";
    EXPECT_LT(w.DifferenceFromReference("reset_" + tag, Rect(0, 0, 60, 60)), 0.01);

    button->OnMouseDown(30, 30, MouseMod(true));
    // Direction 0 has to hold through all the ticks of the counter, and only after them may the
    // animation turn round.
    for (int i = 0; i < ResetSwitch::kPressTicks; ++i)
    {
      w.clock.AdvanceMs(17);
      w.Frame();
      EXPECT_EQ(button->GetPress().GetDirection(), 0) << "pressed while the counter runs";
    }
    w.clock.AdvanceMs(17);
    w.Frame();
    w.Frame();
    EXPECT_EQ(button->GetPress().GetDirection(), 1) << "then the press look runs out";
    // 45 frames of 17 ms are 765 ms, enough for the press look to fade fully, so the next line can
    // expect the rest colour again.
    for (int i = 0; i < 45; ++i)  // 0.75 s of frames
    {
      w.clock.AdvanceMs(17);
      w.Frame();
    }
    EXPECT_TRUE(disptest::Near(w.At(30, 14), 201, 120, 120)) << disptest::Describe(w.At(30, 14));

    button->OnMouseOver(30, 30, MouseMod());
    EXPECT_EQ(w.gui->GetCursorType(), kCursorHand);
    // 21 frames of 17 ms are 357 ms, a little more than the 0.3 s of the fade.
    for (int i = 0; i < 21; ++i)  // 0.36 s of frames
    {
      w.clock.AdvanceMs(17);
      w.Frame();
    }
    EXPECT_GT(button->GetHover().GetValue(), 0.99) << "the overlay fades in over 0.3 s";
    const disptest::Pixel hovered = w.At(30, 14);
    // The expected colour matches white laid over the rest colour at about 19 %: 201 + 0.19 * 54
    // is about 211, and 120 + 0.19 * 135 about 146.
    EXPECT_TRUE(disptest::Near(hovered, 211, 146, 146, 4)) << disptest::Describe(hovered);
    button->OnMouseOut();
    EXPECT_EQ(w.gui->GetCursorType(), kCursorArrow);
  }
}

}  // namespace
