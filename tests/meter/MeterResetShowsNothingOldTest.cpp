// After a measurement is cleared (the RESET button, a loaded state, the reset that starts a file
// analysis, the reset command, a change of the channel layout) the window shows nothing of the
// old measurement: no graph selection, no point of the old loudness in any display buffer
// (short graph windows fill their buffers point by point), and the peak bars at their floor on
// the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ResetSwitch.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "kit/Signals.h"

using namespace ParameterIndex;

namespace {

constexpr double kRate = 48000.0;

struct Window
{
  std::unique_ptr<Vantrel_Loudness_Meter> meter = std::make_unique<Vantrel_Loudness_Meter>();
  IGraphicsHeadless* gui = nullptr;
  VantrelPeakMeterBars* bars = nullptr;

  explicit Window(int windowSeconds)
  {
    meter->SetSampleRate(kRate);
    meter->ResetDsp();
    meter->SetParamAndNotify(HistogramMode, kHistogramContinuous, kParamChangeFromGui);
    meter->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
    meter->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
    meter->SetParamAndNotify(GraphRefreshRateIndex, 6, kParamChangeFromGui);
    meter->SetParamAndNotify(GraphTimeRangeIndex, -1, kParamChangeFromGui);
    meter->SetParamAndNotify(CustomGraphWindowSeconds, windowSeconds, kParamChangeFromGui);
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    bars = new VantrelPeakMeterBars(*meter, Rect(0, 0, 200, 410));
    gui->AttachControl(bars);
    bars->ResetLevels();
    gui->OpenWindow(nullptr);
  }

  void Feed(double seconds, double dbfs)
  {
    const vtrtest::Signal s = vtrtest::ToneSequence(kRate, 2, 997.0, {{seconds, dbfs}});
    std::vector<double*> ptrs(2);
    for (size_t i = 0; i < s.Frames(); i += 480)
    {
      const size_t n = std::min<size_t>(480, s.Frames() - i);
      for (size_t c = 0; c < 2; ++c)
        ptrs[c] = const_cast<double*>(s.channels[c].data() + i);
      meter->FeedMeter(ptrs.data(), static_cast<int>(n), 2);
      if (i % 4800 == 0)
        Frame();
    }
    Frame();
  }

  void Frame()
  {
    gui->Tick();
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  }

  DisplayProperties& View() { return *meter->GetLayoutControls().viewState; }
  VantrelPeakMeterBars& Bars() { return *bars; }

  // The loudest entry of the display buffers' loudness series.
  float LoudestShown()
  {
    float m = -200.0f;
    for (const std::vector<float>* v : {&View().momentary, &View().shortTerm, &View().truePeak})
      for (float x : *v)
        m = std::max(m, x);
    return m;
  }

  void ExpectCleared(const char* what, bool thenMeasure)
  {
    SCOPED_TRACE(what);
    EXPECT_EQ(meter->GetParam(SelectionStart)->Value(), -1.0);
    EXPECT_EQ(meter->GetParam(SelectionEnd)->Value(), -1.0);
    EXPECT_FALSE(meter->GetRecalculate().HasSelection());
    EXPECT_FALSE(meter->GetViewControls().selection->HasSelection());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Bars().Record(i).displayed, -120.0) << "bar " << i;
    EXPECT_LT(LoudestShown(), -40.0f);
    // New points at -50 after a clear: nothing near the old -10 level remains. (A loaded state
    // goes on measuring with the running windows it found, so it is checked without them.)
    if (!thenMeasure)
      return;
    Feed(1.0, -50.0);
    EXPECT_LT(LoudestShown(), -40.0f);
  }
};

TEST(MeterResetShowsNothingOld, ResetStateLoadAndAnalysisStartClearSelectionBuffersAndBars)
{
  static constexpr const char* kWays[] = {"RESET", "state load", "analysis start", "reset command",
                                          "channel layout change"};
  // A quiet state to load.
  StateChunk quiet(4096);
  {
    Window q(5);
    q.Feed(2.0, -60.0);
    ASSERT_TRUE(q.meter->SaveState(quiet));
  }
  for (int seconds : {3, 5, 60})
  {
    SCOPED_TRACE(seconds);
    for (int way = 0; way < 5; ++way)
    {
      Window w(seconds);
      w.Feed(6.0, -10.0);
      w.meter->SetParameterValue(SelectionStart, 100);
      w.meter->SetParameterValue(SelectionEnd, 400);
      w.Frame();
      ASSERT_TRUE(w.meter->GetRecalculate().HasSelection());
      ASSERT_GT(w.LoudestShown(), -15.0f);
      ASSERT_GT(w.Bars().Record(0).displayed, -15.0);
      if (way == 0)
        w.meter->GetLayoutControls().reset->OnMouseDown(0, 0, MouseMod(true));
      else if (way == 1)
        ASSERT_EQ(w.meter->LoadState(quiet, 0), quiet.Size());
      else if (way == 2)
        w.meter->ResetMeasurements();  // what a file analysis runs before it starts
      else if (way == 3)
        w.meter->ParamChanged(ResetMeasurementsCommand, kParamChangeFromHost);
      else
        w.meter->SetParamAndNotify(ChannelLayout, 3, kParamChangeFromGui);  // 5.1
      w.Frame();
      w.ExpectCleared(kWays[way], way != 1);
    }
  }
}

}  // namespace
