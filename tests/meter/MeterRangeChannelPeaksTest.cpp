// A selected range shows its own per-channel true-peak maxima: the TRUE PEAK MAX readout, the
// number above every peak bar and the caption's list of channels over the target all follow
// the range; a state saved with the selection and reloaded shows the range again and, once it
// is cleared, the whole measurement's values.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "kit/Signals.h"

using namespace ParameterIndex;

namespace {

constexpr double kRate = 48000.0;

// 10 s quiet, 10 s with a loud left channel, 10 s with a loud right channel (1 kHz sines, so
// each channel's true peak is the sine's peak level). Target -10 dBTP.
struct Step {
  double seconds, left, right;
};
const std::vector<Step> kSteps = {{10.0, -30.0, -36.0}, {10.0, -4.0, -14.0}, {10.0, -20.0, -6.0}};
constexpr double kTarget = -10.0;

vtrtest::Signal Programme()
{
  std::vector<vtrtest::ToneStep> steps;
  for (const Step& s : kSteps)
    steps.push_back({s.seconds, std::max(s.left, s.right), {s.left, s.right}});
  return vtrtest::ToneSequence(kRate, 2, 997.0, steps);
}

// The channels' peak levels over the 10 ms blocks first..last, straight from the steps.
std::vector<double> DirectMaxima(int32_t first, int32_t last)
{
  std::vector<double> m(2, -120.0);
  double t = 0.0;
  for (const Step& s : kSteps)
  {
    const double from = t, to = t + s.seconds;
    t = to;
    if (last * 0.01 + 0.01 <= from || first * 0.01 >= to)
      continue;
    m[0] = std::max(m[0], s.left);
    m[1] = std::max(m[1], s.right);
  }
  return m;
}

std::string DirectList(const std::vector<double>& maxima)
{
  std::string list;
  const char* names[] = {"L", "R"};
  for (size_t i = 0; i < maxima.size(); ++i)
    if (maxima[i] > kTarget)
      list += (list.empty() ? " (" : " ") + std::string(names[i]);
  return list.empty() ? list : list + ")";
}

struct MeterWithBars
{
  std::unique_ptr<Vantrel_Loudness_Meter> meter = std::make_unique<Vantrel_Loudness_Meter>();
  VantrelPeakMeterBars* bars = nullptr;
  ClippingChannelIndicator* caption = nullptr;
  IGraphicsHeadless* gui = nullptr;

  MeterWithBars()
  {
    meter->SetSampleRate(kRate);
    meter->ResetDsp();
    meter->SetParamAndNotify(HistogramMode, kHistogramContinuous, kParamChangeFromGui);
    meter->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
    meter->SetParamAndNotify(TruePeakMaxTarget, kTarget, kParamChangeFromGui);
    meter->SetParamAndNotify(GraphSaving, 1, kParamChangeFromGui);
    meter->ResetMeasurements();
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    bars = new VantrelPeakMeterBars(*meter, Rect(400, 0, 600, 410));
    caption = new ClippingChannelIndicator(*meter, Rect(0, 0, 300, 20));
    gui->AttachControl(bars);
    gui->AttachControl(caption);
    gui->OpenWindow(nullptr);
  }

  void Select(int32_t start, int32_t end)
  {
    meter->SetParameterValue(SelectionStart, start);
    meter->SetParameterValue(SelectionEnd, end);
    meter->GetEngine().RecalculateSelectionNow(start, end);
    gui->Tick();
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  }

  std::vector<double> Held() const { return {bars->Record(0).held, bars->Record(1).held}; }

  // Whether the name under bar i is drawn in pure red (the channel is over the target).
  bool RedName(int i) const
  {
    cairo_surface_t* s = gui->GetSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int x0 = static_cast<int>(bars->BarLeft(i)) - 5, x1 = x0 + 20;
    for (int y = 382; y < 400; ++y)
      for (int x = x0; x < x1; ++x)
      {
        const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        if (((v >> 16) & 0xFF) > 200 && ((v >> 8) & 0xFF) < 60 && (v & 0xFF) < 60)
          return true;
      }
    return false;
  }
};

TEST(MeterRangeChannelPeaks, ReadoutBarsAndChannelListFollowTheRangeAcrossASaveAndReload)
{
  MeterWithBars a;
  const vtrtest::Signal s = Programme();
  std::vector<double*> ptrs(2);
  for (size_t i = 0; i < s.Frames(); i += 512)
  {
    const size_t n = std::min<size_t>(512, s.Frames() - i);
    for (size_t c = 0; c < 2; ++c)
      ptrs[c] = const_cast<double*>(s.channels[c].data() + i);
    a.meter->FeedMeter(ptrs.data(), static_cast<int>(n), 2);
  }
  const int32_t last = static_cast<int32_t>(a.meter->GetEngine().HistoryLength10ms()) - 1;
  ASSERT_GE(last, 2990);
  a.Select(-1, -1);
  const std::vector<double> whole = a.Held();
  for (size_t i = 0; i < 2; ++i)
    ASSERT_NEAR(whole[i], DirectMaxima(0, last)[i], 0.05) << "bar " << i;

  struct Case
  {
    const char* name;
    int32_t start, end;
  };
  const Case cases[] = {{"quiet start", 100, 900}, {"loud middle", 1100, 1900}, {"whole history", 0, last}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<double> direct = DirectMaxima(c.start, c.end);
    a.Select(c.start, c.end);
    const std::vector<double> held = a.Held();
    for (size_t i = 0; i < 2; ++i)
    {
      EXPECT_NEAR(held[i], direct[i], 0.05) << "bar " << i;
      EXPECT_EQ(a.RedName(static_cast<int>(i)), direct[i] > kTarget) << "name of bar " << i;
    }
    EXPECT_NEAR(a.meter->GetEngine().GetReadout(kReadoutTruePeakMax), std::max(direct[0], direct[1]), 0.05);
    EXPECT_EQ(a.caption->ChannelListText(), DirectList(direct));

    // Saved with the selection and reloaded, the range comes back. A state keeps no per-channel
    // history but the whole measurement's maxima: every restored block counts for each channel
    // with that channel's maximum, capped by the block's true peak. So the range's loudest
    // channel is exact, no channel shows less than its real maximum, a range over the whole
    // history is exact throughout, and the caption follows the bars.
    StateChunk chunk(4096);
    ASSERT_TRUE(a.meter->SaveState(chunk));
    MeterWithBars b;
    ASSERT_EQ(b.meter->LoadState(chunk, 0), chunk.Size());
    const int32_t s0 = static_cast<int32_t>(b.meter->GetParam(SelectionStart)->Value());
    const int32_t e0 = static_cast<int32_t>(b.meter->GetParam(SelectionEnd)->Value());
    EXPECT_EQ(s0, c.start);
    EXPECT_EQ(e0, c.end);
    b.Select(s0, e0);
    const std::vector<double> reloaded = b.Held();
    EXPECT_EQ(*std::max_element(reloaded.begin(), reloaded.end()), *std::max_element(held.begin(), held.end()));
    for (size_t i = 0; i < 2; ++i)
      EXPECT_GE(reloaded[i], held[i]) << "bar " << i;
    if (c.end == last)
      EXPECT_EQ(reloaded, held);
    EXPECT_EQ(b.meter->GetEngine().GetReadout(kReadoutTruePeakMax), a.meter->GetEngine().GetReadout(kReadoutTruePeakMax));
    EXPECT_EQ(b.caption->ChannelListText(), DirectList(reloaded));
    // Cleared, the range gives way to the whole measurement's maxima, as in the session that
    // saved it.
    b.Select(-1, -1);
    EXPECT_EQ(b.Held(), whole);
    EXPECT_EQ(b.caption->ChannelListText(), DirectList(whole));
  }
}

}  // namespace
