#include "WDL/IPlug/util/VantrelThreadPool.h"

#include <cstdio>
#include <exception>

VantrelThreadPool::VantrelThreadPool() {
  try {
    threads.emplace_back(&VantrelThreadPool::WorkerLoop, this);
  } catch (const std::exception& e) {
    std::fputs(e.what(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
}

VantrelThreadPool::~VantrelThreadPool() { Stop(); }

void VantrelThreadPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
  }
  condition.notify_all();
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

void VantrelThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex);
      condition.wait(lock, [this] { return stopped || !tasks.empty(); });
      // A stop request ends the worker only once the queue is drained.
      if (stopped && tasks.empty()) return;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    // The packaged task keeps any exception in its future, so the worker goes on.
    task();
  }
}
