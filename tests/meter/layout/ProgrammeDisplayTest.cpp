// The whole window while the meter is fed a programme through its audio block: the readouts,
// the loudness bar, the distribution and the loudness graph show what the engine measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/LoudnessMeterBars.h"
#include "meter/gui/displays/ReadoutText.h"
#include "kit/Signals.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;
using layouttest::MeterWindow;

namespace
{

void Play(Vantrel_Loudness_Meter& meter, const vtrtest::Signal& s, MeterWindow& w, int block = 480)
{
  std::vector<std::vector<double>> in(2, std::vector<double>(block)), out(2, std::vector<double>(block));
  double* inPtr[2] = {in[0].data(), in[1].data()};
  double* outPtr[2] = {out[0].data(), out[1].data()};
  int blocks = 0;
  for (size_t pos = 0; pos < s.Frames(); pos += block)
  {
    const int n = static_cast<int>(std::min<size_t>(block, s.Frames() - pos));
    for (int c = 0; c < 2; ++c)
      std::copy_n(s.channels[c].begin() + static_cast<long>(pos), n, in[c].begin());
    meter.ProcessAudioBlock(inPtr, outPtr, n);
    // The window draws as the programme plays, one frame every 60 ms of audio.
    if (++blocks % 6 == 0)
    {
      w.clock.AdvanceMs(60);
      w.gui->Tick();
    }
  }
}

// The topmost row in column x (GUI points, between top and bottom) where a and b differ.
float TopmostChange(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int stride, float x, float top,
                    float bottom)
{
  for (float y = top; y < bottom; y += 1.0f)
  {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x);
    if (a[i] != b[i])
      return y;
  }
  return -1.0f;
}

std::vector<uint32_t> Snapshot(MeterWindow& w)
{
  std::vector<uint32_t> px;
  for (int y = 0; y < static_cast<int>(w.Height()); ++y)
    for (int x = 0; x < static_cast<int>(w.Width()); ++x)
      px.push_back(w.Pixel(static_cast<float>(x), static_cast<float>(y)));
  return px;
}

TEST(ProgrammeDisplay, ReadoutsBarsDistributionAndGraphShowTheEngine)
{
  MeterWindow w;
  w.Set(HistogramMode, kHistogramContinuous);
  w.Render();
  const std::vector<uint32_t> before = Snapshot(w);

  // EBU Tech 3341 case 1: 1 kHz at -23 dBFS on both channels for 20 s reads -23.0 LUFS.
  Play(*w.meter, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{20.0, -23.0}}), w);
  w.Render();
  w.WritePng("layout-programme@1x");
  const LoudnessEngine& e = w.meter->GetEngine();
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -23.0, 0.1);

  const MeterLayoutControls& c = w.meter->GetLayoutControls();
  for (const ReadoutText* r : {c.topShortTerm, c.loudnessRange, c.integrated, c.psr, c.plr, c.momentaryMax,
                               c.shortTermMax, c.truePeakMax})
    EXPECT_EQ(r->GetShownValue(), e.GetReadout(r->GetReadoutId())) << r->GetReadoutId();
  EXPECT_NEAR(c.integrated->GetShownValue(), -23.0, 0.1);
  EXPECT_NEAR(c.truePeakMax->GetShownValue(), -23.0, 0.2);

  // The graph: its curve stands at the -23 line of its scale at the newest end, and the
  // distribution gained its peak; both were blank before.
  const MeterGroups& g = w.meter->GetGroups();
  const Rect graph = g.historyGraph->GetBounds();
  const std::vector<uint32_t> after = Snapshot(w);
  const int stride = static_cast<int>(w.Width());
  const float curve = TopmostChange(before, after, stride, graph.R - 40, 62, 460);
  // The scale maps 0 .. -60 LU over the graph's 60 .. 465: -23 lies at 60 + 23 / 60 x 405.
  EXPECT_NEAR(curve, 60.0f + 23.0f / 60.0f * 405.0f, 8.0f);
  const Rect dist = g.distribution->GetBounds();
  EXPECT_GE(TopmostChange(before, after, stride, (dist.L + dist.R) / 2, 62, 460), 0.0f);
}

}  // namespace
