// The App Settings dialog's model against the audio host and a meter in this process, without
// any audio server: choosing another driver and then Cancel changes nothing of the measurement
// on screen (a file analysed before, paused as an analysis leaves it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AppSettingsModel.h"
#include "app/AppState.h"
#include "app/AudioHost.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

// Five seconds of a stereo 1 kHz tone at -23 dBFS at the meter's rate, then paused.
void Analyse(Vantrel_Loudness_Meter& meter)
{
  const int rate = static_cast<int>(meter.GetSampleRate());
  std::vector<double> a(512), b(512);
  double* in[2] = {a.data(), b.data()};
  for (int done = 0; done < 5 * rate; done += 512)
  {
    for (int i = 0; i < 512; ++i)
      a[i] = b[i] = 0.0707946 * std::sin(2 * M_PI * 1000.0 * (done + i) / rate);
    PlugMutexLock lock(meter.GetMutex());
    meter.FeedMeter(in, 512, 2);
  }
  meter.SetParamAndNotify(static_cast<int>(ParameterIndex::MeasurementRunning), 0.0, kParamChangeFromGui);
}

}  // namespace

TEST(AppSettingsModel, AnotherDriverChosenAndCancelledLeavesTheMeasurementAlone)
{
  for (const int32_t driver : {kDriverAlsa, kDriverPulseMonitor})
  {
    SCOPED_TRACE(AppDriverName(driver));
    AppState state;
    std::vector<std::string> messages;
    AudioHost host(state, [&](const std::string& t, const std::string& c) { messages.push_back(c + ": " + t); });
    Vantrel_Loudness_Meter meter;
    meter.SetParamAndNotify(static_cast<int>(ParameterIndex::ChannelLayout), kChannelLayoutStereo, kParamChangeFromGui);
    host.SetMeter(&meter);
    host.CreateAudioApi();  // driver "None": the meter without a stream
    host.OpenAudioFromState();
    Analyse(meter);
    const LoudnessEngine& e = meter.GetEngine();
    const double integrated = e.GetReadout(kReadoutIntegrated);
    ASSERT_NEAR(integrated, -23.0, 0.1);
    const int64_t history = e.HistoryLength10ms();
    const double rate = meter.GetSampleRate();

    AppSettingsModel model(state, host, [] {});
    model.Open();
    model.Select(AppSettingsModel::kDriverList, driver);
    model.Cancel();
    EXPECT_EQ(state.driver, kDriverNone);
    EXPECT_EQ(meter.GetSampleRate(), rate);
    EXPECT_EQ(e.GetReadout(kReadoutIntegrated), integrated);
    EXPECT_EQ(e.HistoryLength10ms(), history);
    EXPECT_EQ(meter.GetParam(static_cast<int>(ParameterIndex::MeasurementRunning))->Int(), 0);
  }
}
