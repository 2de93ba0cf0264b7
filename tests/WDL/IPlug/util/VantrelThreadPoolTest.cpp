#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/VantrelThreadPool.h"
#include "support/TestEnv.h"

namespace {

using namespace std::chrono_literals;

// Records the order of runs and whether two runs ever overlapped.
struct Recorder {
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};

  void Run(int id) {
    if (running.fetch_add(1) != 0) overlapped = true;
    std::this_thread::sleep_for(2ms);
    {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(id);
    }
    running.fetch_sub(1);
  }
};

// An owner that binds a member function with (start, end, gate factor), as the recalculation does.
struct RangeJob {
  std::atomic<double> result{0.0};
  void Compute(int start, int end, double gate) { result = (end - start) * gate; }
};

TEST(VantrelThreadPool, RunsTasksOneAtATimeInPushOrder) {
  Recorder rec;
  {
    VantrelThreadPool pool;
    for (int i = 0; i < 20; ++i) pool.PushTask([&rec, i] { rec.Run(i); });
  }  // the destructor runs every queued task
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(rec.order, expected);
  EXPECT_FALSE(rec.overlapped.load());
}

TEST(VantrelThreadPool, BindsMemberFunctionsAndReturnsTheFuture) {
  VantrelThreadPool pool;
  RangeJob job;
  auto done = pool.PushTask(&RangeJob::Compute, &job, 10, 110, 0.5);
  done.get();
  EXPECT_DOUBLE_EQ(job.result.load(), 50.0);
  auto sum = pool.PushTask([](int x, int y) { return x + y; }, 2, 40);
  EXPECT_EQ(sum.get(), 42);
}

TEST(VantrelThreadPool, StopRunsQueuedWorkThenRefusesPushes) {
  VantrelThreadPool pool;
  std::atomic<int> ran{0};
  for (int i = 0; i < 10; ++i) {
    pool.PushTask([&ran] {
      std::this_thread::sleep_for(1ms);
      ++ran;
    });
  }
  pool.Stop();
  EXPECT_EQ(ran.load(), 10);
  try {
    pool.PushTask([] {});
    FAIL() << "push after Stop must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "VantrelThreadPool: PushTask on stopped");
  }
  pool.Stop();  // a second Stop returns at once; so does the destructor after it
}

TEST(VantrelThreadPool, ThrowingTaskKeepsTheWorkerGoing) {
  VantrelThreadPool pool;
  auto bad = pool.PushTask([]() -> int { throw std::runtime_error("job failed"); });
  std::atomic<bool> nextRan{false};
  auto next = pool.PushTask([&nextRan] { nextRan = true; });
  next.get();
  EXPECT_TRUE(nextRan.load());
  EXPECT_THROW(bad.get(), std::runtime_error);
}

TEST(VantrelThreadPool, TaskMayPushOntoItsOwnPool) {
  std::atomic<int> stage{0};
  {
    VantrelThreadPool pool;
    pool.PushTask([&] {
      pool.PushTask([&stage] { stage = 2; });
      stage.store(std::max(stage.load(), 1));
    });
    // Wait for the first task's push, so that it happens before Stop.
    while (stage.load() == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(stage.load(), 2);
}

TEST(VantrelThreadPool, DestroyWaitsForTheRunningTask) {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  {
    VantrelThreadPool pool;
    pool.PushTask([&] {
      started = true;
      std::this_thread::sleep_for(30ms);
      finished = true;
    });
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(finished.load());
}

TEST(VantrelThreadPool, StopFromItsOwnTaskIsADeadlockError) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer aborts on a thread joining itself";
#endif
  VantrelThreadPool pool;
  std::string error;
  auto f = pool.PushTask([&] {
    try {
      pool.Stop();
    } catch (const std::system_error& e) {
      error = e.what();
    }
  });
  f.get();
  EXPECT_NE(error.find("deadlock"), std::string::npos) << error;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VTR_NO_ADDRESS_LIMIT 1
#endif

// A pool whose worker the system refuses: the error goes to standard output, pushes are refused.
// (Unused where sanitizers rule the limit out.)
[[maybe_unused]] void PoolWithoutThread(const std::string& outPath) {
  // Standard output into a file, so that the child can check what the pool wrote.
  if (!std::freopen(outPath.c_str(), "w", stdout)) _exit(10);
  struct rlimit limit;
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  // Room for small allocations, none for a thread stack.
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
  int code = 0;
  {
    VantrelThreadPool pool;
    try {
      pool.PushTask([] {});
      code = 12;
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "VantrelThreadPool: No threads available") code = 13;
    }
  }
  std::fflush(stdout);
  std::ifstream in(outPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string printed = text.str();
  if (code == 0 && (printed.size() < 2 || printed.back() != '\n')) code = 14;
  _exit(code);
}

TEST(VantrelThreadPoolDeathTest, RefusedWorkerIsReportedAndPushesFail) {
#ifdef VTR_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "address-space limits do not mix with sanitizers";
#else
  const std::string dir = vtrtest::MakeTempDir("pool");
  ASSERT_FALSE(dir.empty());
  EXPECT_EXIT(PoolWithoutThread(dir + "/stdout.txt"), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
