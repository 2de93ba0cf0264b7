// The displays on the meter object itself: a 5.1 meter fed a tone through its audio block shows
// six peak bars named after the layout's channels with the engine's per-channel maxima, the
// readouts show the engine's results (the EBU Tech 3341 tone reads -23.0 LUFS), and a reset of
// the measurements empties them.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <memory>
#include <vector>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ReadoutText.h"
#include "kit/Signals.h"

using namespace ParameterIndex;

namespace {

constexpr double kRate = 48000.0;
constexpr int kChannels = 6;
constexpr int kLayout51 = 3;

void Play(Vantrel_Loudness_Meter& meter, const vtrtest::Signal& s, int block = 512)
{
  std::vector<std::vector<double>> in(kChannels, std::vector<double>(block)), out(kChannels, std::vector<double>(block));
  std::vector<double*> inPtr, outPtr;
  for (int c = 0; c < kChannels; ++c)
  {
    inPtr.push_back(in[c].data());
    outPtr.push_back(out[c].data());
  }
  for (size_t pos = 0; pos < s.Frames(); pos += block)
  {
    const int n = static_cast<int>(std::min<size_t>(block, s.Frames() - pos));
    for (int c = 0; c < kChannels; ++c)
      std::copy_n(s.channels[c].begin() + static_cast<long>(pos), n, in[c].begin());
    meter.ProcessAudioBlock(inPtr.data(), outPtr.data(), n);
  }
}

// The window's background under the displays, so that each paint starts from it.
class Backdrop : public IControl
{
public:
  explicit Backdrop(const Rect& r) : IControl(r) {}
  void Draw(IGraphics* g) override { g->FillRect(Color(255, 26, 28, 32), mDrawRect); }
};

// Device pixels in a GUI box that differ clearly from black.
int Ink(IGraphicsHeadless* gui, const Rect& box)
{
  cairo_surface_t* s = gui->GetSurface();
  cairo_surface_flush(s);
  const float k = gui->GetGUIScale();
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int n = 0;
  for (int y = static_cast<int>(box.T * k); y < static_cast<int>(box.B * k); ++y)
    for (int x = static_cast<int>(box.L * k); x < static_cast<int>(box.R * k); ++x)
    {
      const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
      if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) > 150)
        ++n;
    }
  return n;
}

TEST(MeterDisplays, FiveOneToneShowsSixNamedBarsAndTheEngineReadoutsUntilAReset)
{
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  meter->SetChannelBufferCounts(kChannels, kChannels);
  meter->SetHostLayout(kChannels);
  meter->SetSampleRate(kRate);
  meter->ResetDsp();
  meter->SetParamAndNotify(ChannelLayout, kLayout51, kParamChangeFromGui);
  meter->SetParamAndNotify(PeakMeterChannels, 0, kParamChangeFromGui);
  meter->SetParamAndNotify(HistogramMode, kHistogramContinuous, kParamChangeFromGui);

  MeterAccess& access = *meter;
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(gui, nullptr);
  auto* bars = new VantrelPeakMeterBars(access, Rect(400, 0, 600, 410));
  auto* integrated = new ReadoutText(access, Rect(0, 0, 240, 44), kReadoutIntegrated);
  auto* tpMax = new ReadoutText(access, Rect(0, 50, 240, 94), kReadoutTruePeakMax);
  gui->AttachControl(new Backdrop(Rect(0, 0, 4000, 4000)));
  gui->AttachControl(bars);
  gui->AttachControl(integrated);
  gui->AttachControl(tpMax);
  bars->ResetLevels();
  gui->OpenWindow(nullptr);
  gui->Tick();

  // EBU Tech 3341 case 1 on L and R of the 5.1 layout: 1 kHz at -23 dBFS for 20 s.
  const vtrtest::Signal tone =
    vtrtest::ToneSequence(kRate, kChannels, 1000.0, {{20.0, -23.0, {-23.0, -23.0, -300.0, -300.0, -300.0, -300.0}}});
  Play(*meter, tone);
  for (int i = 0; i < 3; ++i)
    gui->Tick();
  gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));

  const LoudnessEngine& e = meter->GetEngine();
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -23.0, 0.1);
  EXPECT_EQ(integrated->GetShownValue(), e.GetReadout(kReadoutIntegrated));
  EXPECT_EQ(MakeReadoutLook(access, kReadoutIntegrated, integrated->GetShownValue()).number, "-23.0");
  EXPECT_EQ(tpMax->GetShownValue(), e.GetReadout(kReadoutTruePeakMax));
  EXPECT_NEAR(tpMax->GetShownValue(), -23.0, 0.1);

  ASSERT_EQ(bars->ChannelsShown(), 6);
  EXPECT_EQ(bars->ChannelNames(), (std::vector<std::string>{"L", "R", "C", "LFE", "Ls", "Rs"}));
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(bars->Record(i).held, e.channelTruePeakMaxDb[i].Get()) << i;
    // Every bar carries its name below it.
    EXPECT_GT(Ink(gui, Rect(bars->BarLeft(i) - 5, 382, bars->BarLeft(i) + 15, 400)), 0) << i;
  }
  EXPECT_NEAR(bars->Record(0).held, -23.0, 0.1);
  EXPECT_EQ(bars->Record(2).held, -120.0);
  EXPECT_GT(Ink(gui, Rect(bars->BarLeft(0) + 1, 160, bars->BarLeft(0) + 9, 370)), 0) << "L is lit";
  EXPECT_EQ(Ink(gui, Rect(bars->BarLeft(6) - 5, 382, bars->BarLeft(6) + 15, 400)), 0) << "no seventh bar";

  // A reset of the measurements empties them.
  meter->ResetMeasurements();
  bars->ResetLevels();
  gui->Tick();
  gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  EXPECT_EQ(integrated->GetShownValue(), -120.0);
  EXPECT_EQ(MakeReadoutLook(access, kReadoutIntegrated, integrated->GetShownValue()).number, "-");
  EXPECT_EQ(tpMax->GetShownValue(), -120.0);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(bars->Record(i).held, -120.0);
    EXPECT_EQ(bars->Record(i).displayed, -120.0);
  }
  EXPECT_EQ(Ink(gui, Rect(bars->BarLeft(0) + 1, 160, bars->BarLeft(0) + 9, 370)), 0) << "L is dark";
  gui->CloseWindow();
}

// The clipping-channel indicator the window keeps redraws after a block's distribution update
// that changes its channel list (maxima over the target), and only then.
TEST(MeterDisplays, TheClippingIndicatorRedrawsWhenAnUpdateChangesItsChannels)
{
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  meter->SetChannelBufferCounts(kChannels, kChannels);
  meter->SetSampleRate(kRate);
  meter->ResetDsp();
  ClippingChannelIndicator* indicator = meter->GetLayoutControls().clipIndicator;
  ASSERT_NE(indicator, nullptr);
  auto* gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
  ASSERT_NE(gui, nullptr);
  gui->OpenWindow(nullptr);
  gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  indicator->IsDirty();  // takes a request left by the start
  indicator->ClearDirty();
  EXPECT_FALSE(indicator->IsDirty());
  Play(*meter, vtrtest::ToneSequence(kRate, kChannels, 1000.0, {{0.2, -60.0}}));
  EXPECT_FALSE(indicator->IsDirty()) << "quiet audio leaves the list empty";
  Play(*meter, vtrtest::ToneSequence(kRate, kChannels, 1000.0, {{0.2, 0.0}}));
  EXPECT_TRUE(indicator->IsDirty()) << "a full-scale tone puts channels on the list";
}

}  // namespace
