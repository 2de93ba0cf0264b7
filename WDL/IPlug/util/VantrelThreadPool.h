#pragma once
// A first-in-first-out task queue with exactly one worker thread. Because there is one worker,
// the tasks of one pool never overlap and always run in push order; the range recalculation and
// the file analysis panel each own a pool and rely on that.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class VantrelThreadPool {
public:
  // Starts the one worker thread. When the system refuses the thread, its error text and a line
  // end are written to standard output and the pool stays without a worker (every push is then
  // refused). Never throws. Construct on the owner's thread.
  VantrelThreadPool();
  // Stops the pool (as Stop: every queued task still runs) and frees it. Must not run on the
  // pool's own worker.
  ~VantrelThreadPool();

  VantrelThreadPool(const VantrelThreadPool&) = delete;
  VantrelThreadPool& operator=(const VantrelThreadPool&) = delete;
  VantrelThreadPool(VantrelThreadPool&&) = delete;
  VantrelThreadPool& operator=(VantrelThreadPool&&) = delete;

  // Queues a call of f with copies of args (a member function takes the object pointer first)
  // and returns the future of its result; an exception thrown by the task is stored in that
  // future, never lost into the worker. Throws std::runtime_error "VantrelThreadPool: PushTask
  // on stopped" after Stop, and "VantrelThreadPool: No threads available" when the worker never
  // started; nothing is queued then. Any thread, a task of this pool included.
  template <class F, class... Args>
  auto PushTask(F&& f, Args&&... args)
      -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    using Result = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [fn = std::decay_t<F>(std::forward<F>(f)),
         bound = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable -> Result {
          return std::apply(fn, bound);
        });
    std::future<Result> future = task->get_future();
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopped) throw std::runtime_error("VantrelThreadPool: PushTask on stopped");
      if (threads.empty()) throw std::runtime_error("VantrelThreadPool: No threads available");
      tasks.emplace_back([task]() { (*task)(); });
    }
    condition.notify_one();
    return future;
  }

  // Refuses further pushes, lets the worker run every task already queued, and waits until it
  // has ended. A second call returns at once. Must not be called from a task of this pool (a
  // thread cannot wait for itself: std::system_error "resource deadlock would occur"). Owner's
  // thread.
  void Stop();

private:
  void WorkerLoop();

  std::vector<std::thread> threads;
  std::deque<std::function<void()>> tasks;
  std::mutex mutex;  // guards tasks and stopped
  std::condition_variable condition;
  bool stopped = false;
};
