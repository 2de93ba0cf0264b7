// The range recalculation under concurrency: a measurement reset from the audio thread never
// waits for it, a cancelled computation never stores its results, a request after a reset
// computes afresh, and WaitForWorker covers the newest request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "EngineTestHarness.h"

namespace vtrtest {
namespace {

using namespace std::chrono_literals;

// Holds every computation at the point where it decides whether to store, until released.
// Declared before the rig (see GatedRig) so that it outlives the recalculation's worker.
class ComputeGate {
 public:
  void Install(VantrelRecalculate& r) {
    r.beforeStore = [this] { Pass(); };
  }
  // Called by a computation: counts itself in and waits for its release.
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    const int me = ++entered;
    changed.notify_all();
    changed.wait(lock, [&] { return released >= me; });
  }
  // Waits (bounded) until n computations have reached the gate.
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return entered >= n; });
  }
  void Release(int n = 1) {
    std::lock_guard<std::mutex> lock(mutex);
    released += n;
    changed.notify_all();
  }
  void ReleaseAll() { Release(INT_MAX / 2); }
  int Entered() {
    std::lock_guard<std::mutex> lock(mutex);
    return entered;
  }
  ~ComputeGate() { ReleaseAll(); }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  int released = 0;
};

// A 997 Hz sine of -20 dBFS peak on both stereo channels: -20 LUFS.
Signal SteadyTone(double seconds) { return ToneSequence(48000.0, 2, 997.0, {{seconds, -20.0}}); }

// Marks the results so that any store shows.
void MarkResults(VantrelRecalculate& r) {
  r.readouts[kReadoutIntegrated].store(7.0);
  r.readouts[kReadoutMomentaryMax].store(7.0);
  r.readouts[kReadoutDialIntegrated].store(7.0);
  r.dialResults.speechPercentage.store(7.0);
}

void ExpectMarked(VantrelRecalculate& r) {
  EXPECT_EQ(r.readouts[kReadoutIntegrated].load(), 7.0);
  EXPECT_EQ(r.readouts[kReadoutMomentaryMax].load(), 7.0);
  EXPECT_EQ(r.readouts[kReadoutDialIntegrated].load(), 7.0);
  EXPECT_EQ(r.dialResults.speechPercentage.load(), 7.0);
}

// The audio thread's reset: under the plug lock, as the meter's block processing runs it.
std::future<void> ResetOnAudioThread(EngineRig& rig) {
  return std::async(std::launch::async, [&rig] {
    PlugMutexLock lock(rig.owner.mutex);
    rig.engine->ResetWithoutWaiting();
  });
}

// Lets the worker run everything queued so far.
void DrainWorker(VantrelRecalculate& r) { r.pool.PushTask([] {}).wait(); }

// A stereo engine that has measured programme material, its results marked, every computation
// held at the gate. The gate comes first so that it outlives the recalculation's worker.
struct GatedRig {
  explicit GatedRig(uint32_t seed, double seconds = 20.0) {
    rig.Feed(ProgrammeNoise(48000.0, 2, seconds, seed));
    MarkResults(r);
    gate.Install(r);
  }
  ComputeGate gate;
  EngineRig rig{48000.0, kChannelLayoutStereo, 2};
  VantrelRecalculate& r = rig.recalc;
};

TEST(RecalculateConcurrency, AResetDuringARunningComputationNeverBlocksAndStoresNothingStale) {
  GatedRig g(11, 30.0);
  ComputeGate& gate = g.gate;
  EngineRig& rig = g.rig;
  VantrelRecalculate& r = g.r;

  r.Request(500, 2500, rig.engine->gateFactor, true);
  ASSERT_TRUE(gate.WaitEntered(1));  // computed over the old histories, about to store

  std::future<void> reset = ResetOnAudioThread(rig);
  const bool returned = reset.wait_for(20s) == std::future_status::ready;
  EXPECT_EQ(gate.Entered(), 1);
  gate.ReleaseAll();
  reset.wait();
  ASSERT_TRUE(returned) << "the audio thread's reset waited for the computation";
  EXPECT_FALSE(r.HasSelection());
  EXPECT_EQ(rig.engine->HistoryLength10ms(), 0);

  // The measurement goes on from position 0, as after the meter's reset; the overtaken
  // computation ends without storing.
  rig.position = 0;
  rig.Feed(SteadyTone(20.0));
  DrainWorker(r);
  EXPECT_FALSE(r.IsBusy());
  ExpectMarked(r);

  // The same range requested after the reset is computed afresh, over the new histories,
  // queued or synchronously.
  r.Request(500, 1500, rig.engine->gateFactor, true);
  DrainWorker(r);
  EXPECT_FALSE(r.IsBusy());
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -20.0, 0.05);
  EXPECT_NEAR(r.readouts[kReadoutMomentaryMax].load(), -20.0, 0.05);
  EXPECT_NEAR(rig.engine->GetReadout(kReadoutIntegrated), -20.0, 0.05);
  r.ClearSelection();
  MarkResults(r);
  rig.engine->RecalculateSelectionNow(500, 2500);
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -20.0, 0.05);
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), rig.engine->integrated, 0.02);
}

// A queued request that a reset overtakes before it starts never reads or stores.
TEST(RecalculateConcurrency, AQueuedComputationOvertakenByAResetStoresNothing) {
  GatedRig g(12);
  ComputeGate& gate = g.gate;
  EngineRig& rig = g.rig;
  VantrelRecalculate& r = g.r;
  {
    std::unique_lock<std::mutex> busy(r.mutex);  // the worker cannot start it yet
    r.Request(0, 1500, rig.engine->gateFactor, true);
    std::future<void> reset = ResetOnAudioThread(rig);
    EXPECT_EQ(reset.wait_for(20s), std::future_status::ready);
  }
  DrainWorker(r);
  EXPECT_EQ(gate.Entered(), 0);  // it ended before computing anything
  EXPECT_FALSE(r.IsBusy());
  ExpectMarked(r);
}

// Another thread requesting ranges without the plug lock (as the text-summary export does) can
// never make the audio thread's reset wait.
TEST(RecalculateConcurrency, AResetNeverWaitsWhileAnotherThreadRequestsWithoutThePlugLock) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  VantrelRecalculate& r = rig.recalc;
  rig.Feed(ProgrammeNoise(48000.0, 2, 5.0, 13));

  // A requester that has marked its computation as running and holds the mutex for it, again
  // and again, at any instant of the resets.
  std::atomic<bool> stop{false};
  std::unique_lock<std::mutex> computing(r.mutex);
  std::thread requester([&] {
    while (!stop.load()) r.running.store(true);
  });
  std::future<void> resets = std::async(std::launch::async, [&] {
    for (int i = 0; i < 300; ++i) {
      PlugMutexLock lock(rig.owner.mutex);
      rig.engine->ResetWithoutWaiting();
    }
  });
  const bool returned = resets.wait_for(20s) == std::future_status::ready;
  computing.unlock();
  resets.wait();
  stop.store(true);
  requester.join();
  r.running.store(false);
  EXPECT_TRUE(returned) << "the audio thread's reset waited for the recalculation";
}

// The GUI's reset still waits for a running computation (it empties the histories the
// computation reads), and that computation then stores nothing.
TEST(RecalculateConcurrency, TheWaitingResetWaitsForTheRunningComputation) {
  GatedRig g(14);
  ComputeGate& gate = g.gate;
  EngineRig& rig = g.rig;
  VantrelRecalculate& r = g.r;
  r.Request(100, 1500, rig.engine->gateFactor, true);
  ASSERT_TRUE(gate.WaitEntered(1));
  std::future<void> reset = std::async(std::launch::async, [&] { rig.engine->Reset(); });
  EXPECT_EQ(reset.wait_for(100ms), std::future_status::timeout);
  gate.ReleaseAll();
  reset.wait();
  EXPECT_FALSE(r.IsBusy());
  EXPECT_FALSE(r.HasSelection());
  ExpectMarked(r);
}

// After a no-wait reset, a newer request and the end of the overtaken computation: WaitForWorker
// still waits for the newest request, and nothing is stored after it returns.
TEST(RecalculateConcurrency, WaitForWorkerWaitsForTheNewestRequest) {
  GatedRig g(15);
  ComputeGate& gate = g.gate;
  EngineRig& rig = g.rig;
  VantrelRecalculate& r = g.r;

  r.Request(100, 1500, rig.engine->gateFactor, true);  // C1
  ASSERT_TRUE(gate.WaitEntered(1));
  std::future<void> reset = ResetOnAudioThread(rig);
  ASSERT_EQ(reset.wait_for(20s), std::future_status::ready);
  rig.position = 0;
  rig.Feed(SteadyTone(10.0));

  // A new selection while C1 is still held: its request cancels C1 and queues C2.
  std::future<void> request =
      std::async(std::launch::async, [&] { r.Request(200, 800, rig.engine->gateFactor, true); });
  std::this_thread::sleep_for(20ms);
  gate.Release(1);  // C1 ends (overtaken: stores nothing)
  request.wait();
  ASSERT_TRUE(gate.WaitEntered(2));  // C2 computed, about to store
  EXPECT_TRUE(r.IsBusy());
  ExpectMarked(r);

  std::future<void> waiter = std::async(std::launch::async, [&] { r.WaitForWorker(); });
  EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout) << "WaitForWorker did not wait for C2";
  gate.ReleaseAll();
  waiter.wait();
  EXPECT_FALSE(r.IsBusy());
  const double afterWait = r.readouts[kReadoutIntegrated].load();
  DrainWorker(r);
  EXPECT_EQ(r.readouts[kReadoutIntegrated].load(), afterWait) << "a computation stored after WaitForWorker returned";
  ExpectMarked(r);  // C2 was cancelled by the wait: its results never appear

  // The export that follows computes the selection the cancelled C2 left without results.
  rig.engine->RecalculateSelectionNow(200, 800);
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -20.0, 0.05);
}

// Without cancels, the newest of many requests is the one whose results remain, and a request
// from a second thread while one is running waits for it and then computes its own.
TEST(RecalculateConcurrency, RequestsFromTwoThreadsLeaveTheNewestResults) {
  EngineRig rig(48000.0, kChannelLayoutStereo, 2);
  VantrelRecalculate& r = rig.recalc;
  rig.Feed(ToneSequence(48000.0, 2, 997.0, {{10.0, -20.0}, {10.0, -30.0}}));
  std::future<void> gui = std::async(std::launch::async, [&] {
    for (int i = 0; i < 50; ++i) r.Request(100 + i, 900, rig.engine->gateFactor, true);
  });
  for (int i = 0; i < 50; ++i) {
    r.ClearSelection();
    rig.engine->RecalculateSelectionNow(1100 + i, 1900);
  }
  gui.wait();
  r.ClearSelection();
  rig.engine->RecalculateSelectionNow(1100, 1900);
  r.WaitForWorker();
  DrainWorker(r);
  EXPECT_FALSE(r.IsBusy());
  EXPECT_NEAR(r.readouts[kReadoutIntegrated].load(), -30.0, 0.05);
}

}  // namespace
}  // namespace vtrtest
