// A measurement reset on the audio thread (the host starts its transport with auto reset on)
// never waits for the range recalculation's worker, and loses nothing: the block is measured,
// and a later range request computes its results afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/VantrelRecalculate.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

class ScriptedMeter : public Vantrel_Loudness_Meter
{
public:
  void GetTimeInfo(HostTimeInfo& out) override { out = info; }
  // A plug-in in a host the meter recognises and does not list: the histogram-mode host
  // default leaves the mode the test chose alone.
  int GetAPI() override { return kAPIVST3; }
  HostId GetHost() override { return kHostReaper; }
  HostTimeInfo info;
};

struct Rig
{
  Rig()
  {
    meter.SetChannelBufferCounts(2, 2);
    meter.SetHostLayout(2);
    meter.SetSampleRate(kRate);
    meter.ResetDsp();
    meter.SetParamAndNotify(ParameterIndex::HistogramMode, kHistogramElapsed, kParamChangeFromGui);
    left.resize(kBlock);
    right.resize(kBlock);
  }
  // One block of a 997 Hz sine of 0.1 peak (-20 LUFS in stereo) at host position pos.
  void Block(double pos, bool running)
  {
    for (int i = 0; i < kBlock; ++i, ++phase)
      left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
          0.1 * std::sin(2.0 * 3.14159265358979323846 * 997.0 * static_cast<double>(phase) / kRate);
    meter.info.samplePos = pos;
    meter.info.ppqPos = pos / 24000.0;
    meter.info.transportIsRunning = running ? 1 : 0;
    double* in[2] = {left.data(), right.data()};
    meter.ProcessAudioBlock(in, nullptr, kBlock);
  }
  ScriptedMeter meter;
  std::vector<double> left, right;
  int64_t phase = 0;
};

TEST(MeterAudioThreadReset, APendingResetDoesNotWaitForARunningRecalculation)
{
  Rig rig;
  for (int b = 0; b < 500; ++b)
    rig.Block(b * kBlock, true);  // 5 s measured
  rig.Block(500 * kBlock, false);  // the host stops

  VantrelRecalculate& r = rig.meter.GetRecalculate();
  r.selectionStart.store(10);
  r.selectionEnd.store(300);
  // A computation is running: the worker holds the recalculation's mutex.
  std::unique_lock<std::mutex> computing(r.mutex);
  r.running.store(true);

  // The host starts again: the audio thread resets the measurement in its next block.
  std::future<void> block = std::async(std::launch::async, [&] { rig.Block(0, true); });
  const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  computing.unlock();  // the running computation ends (and lets a blocked audio thread go on)
  block.wait();
  EXPECT_TRUE(finished) << "the audio thread waited for the recalculation worker";

  // The reset happened and the block after it was measured.
  const LoudnessEngine& e = rig.meter.GetEngine();
  EXPECT_FALSE(r.HasSelection());
  EXPECT_EQ(rig.meter.GetTransport().position, kBlock);
  EXPECT_EQ(e.shortTermHistory.Length(), 1);
  EXPECT_EQ(rig.meter.GetParam(ParameterIndex::SelectionStart)->Int(), -1);

  // Nothing is lost: the measurement goes on, and a range request is computed afresh.
  for (int b = 1; b < 600; ++b)
    rig.Block(b * kBlock, true);
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -20.0, 0.05);
  r.Request(100, 500, e.gateFactor, false);
  EXPECT_TRUE(r.HasSelection());
  EXPECT_NEAR(e.GetReadout(kReadoutIntegrated), -20.0, 0.05);
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -20.0, 0.05);
}

TEST(MeterAudioThreadReset, AQueuedRecalculationIsDroppedByTheReset)
{
  Rig rig;
  for (int b = 0; b < 300; ++b)
    rig.Block(b * kBlock, true);
  rig.Block(300 * kBlock, false);

  VantrelRecalculate& r = rig.meter.GetRecalculate();
  const double before = r.readouts[kReadoutIntegrated].load();
  {
    // Queued while the worker is busy: it starts only after the reset.
    std::unique_lock<std::mutex> computing(r.mutex);
    r.Request(0, 200, rig.meter.GetEngine().gateFactor, true);
    std::future<void> block = std::async(std::launch::async, [&] { rig.Block(0, true); });
    const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    computing.unlock();
    block.wait();
    EXPECT_TRUE(finished) << "the audio thread waited for the recalculation worker";
    EXPECT_FALSE(r.HasSelection());
  }
  // The queued computation finds a newer generation and stores nothing.
  r.pool.PushTask([] {}).wait();
  EXPECT_DOUBLE_EQ(r.readouts[kReadoutIntegrated].load(), before);
  EXPECT_FALSE(r.HasSelection());
}

// A computation that has finished reading the old histories and is about to store when the
// host starts again: the audio thread's reset does not wait for it, and its results, which
// belong to the cleared measurement, never appear.
TEST(MeterAudioThreadReset, AComputationOvertakenByTheResetNeverStores)
{
  struct Hold
  {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
  } hold;
  Rig rig;
  for (int b = 0; b < 500; ++b)
    rig.Block(b * kBlock, true);
  rig.Block(500 * kBlock, false);

  VantrelRecalculate& r = rig.meter.GetRecalculate();
  r.readouts[kReadoutIntegrated].store(7.0);
  r.readouts[kReadoutDialIntegrated].store(7.0);
  r.beforeStore = [&hold] {
    std::unique_lock<std::mutex> l(hold.m);
    hold.entered = true;
    hold.cv.notify_all();
    hold.cv.wait(l, [&] { return hold.released; });
  };
  r.Request(10, 300, rig.meter.GetEngine().gateFactor, true);
  {
    std::unique_lock<std::mutex> l(hold.m);
    ASSERT_TRUE(hold.cv.wait_for(l, std::chrono::seconds(20), [&] { return hold.entered; }));
  }
  std::future<void> block = std::async(std::launch::async, [&] { rig.Block(0, true); });
  const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  {
    std::lock_guard<std::mutex> l(hold.m);
    hold.released = true;
    hold.cv.notify_all();
  }
  block.wait();
  r.pool.PushTask([] {}).wait();
  EXPECT_TRUE(finished) << "the audio thread waited for the recalculation worker";
  EXPECT_FALSE(r.HasSelection());
  EXPECT_FALSE(r.IsBusy());
  EXPECT_EQ(r.readouts[kReadoutIntegrated].load(), 7.0);
  EXPECT_EQ(r.readouts[kReadoutDialIntegrated].load(), 7.0);

  // The same range, requested again over the new measurement, is computed afresh.
  for (int b = 1; b < 600; ++b)
    rig.Block(b * kBlock, true);
  r.Request(10, 300, rig.meter.GetEngine().gateFactor, false);
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -20.0, 0.05);
}

}  // namespace
